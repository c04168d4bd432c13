/*
 * Keeps a paragraph's formatting as one packed byte record and stores lists of such records. The
 * setters and tab methods edit bytes at fixed offsets, and the layout queries read tabs and line
 * spacing back from them. Tab stops sit in slots ordered by position, with position 0 marking an
 * empty slot, and the methods that insert or remove stops keep the used slots together at the
 * front. MergeParaAttribute copies chosen fields between records. TCParaAttArray hands out records
 * by index and saves a header element followed by one element per entry.
 */
#include "model/paraatt.h"

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/gdi/muldiv.h"
#include "model/attarray_p.h"
#include "model/elementio.h"
#include "model/line.h"

namespace {
// While this is null, no line counts as holding only tables and GetLineSpacing skips that test.
TCLineOnlyTablesFn g_onlyTables = nullptr;
} // namespace

// Returns the previous test so that a caller can put it back later.
TCLineOnlyTablesFn SetLineOnlyTablesTest(TCLineOnlyTablesFn fn)
{
    TCLineOnlyTablesFn old = g_onlyTables;
    g_onlyTables = fn;
    return old;
}

void TCParaAtt::SetDefault()
{
    // Clearing comes first because the lines below set only the nonzero fields; it also empties
    // every tab slot.
    m_b.fill(0);
    m_b[0] = 0x40;
    SetLineSpacingValue(160);
    m_b[14] = 1;
    SetDefaultTab(600);
    m_b[69] = 1;
    m_b[71] = 60;
    // 20 * 144 / 254 is about 11.3, so 11 is stored.
    fw::PutU32(m_b.data() + 72, uint32_t(fw::MulDiv(20, 144, 254)));
    fw::PutU32(m_b.data() + 80, 0xFFFFFF);
    fw::PutU32(m_b.data() + 84, 0xFFFFFF);
}

// A stop is spread over three parallel arrays: positions from byte 16, fills from byte 36 and
// alignments from byte 56. Slot 3 uses bytes 22, 42 and 59. The slot must lie between 0 and
// kTabSlots - 1.
void TCParaAtt::SetTab(int slot, uint16_t pos, uint16_t fill, uint8_t align)
{
    PutU16(16 + 2 * size_t(slot), pos);
    PutU16(36 + 2 * size_t(slot), fill);
    m_b[56 + size_t(slot)] = align;
}

std::array<uint8_t, 24> TCParaAtt::GetBorderBlock() const
{
    std::array<uint8_t, 24> b;
    std::copy(m_b.begin() + 68, m_b.end(), b.begin());
    return b;
}

void TCParaAtt::SetBorderBlock(const std::array<uint8_t, 24>& block)
{
    std::copy(block.begin(), block.end(), m_b.begin() + 68);
}

namespace {
// Offsets of the length fields a dialog shows in points: signed indents first.
constexpr size_t kSignedPointFields[] = {2, 4, 6};
// Offsets 16 to 34 are tab positions; fills and alignments are not lengths and stay out of the
// conversion.
constexpr size_t kUnsignedPointFields[] = {10, 12, 66, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34};
} // namespace

// There are 20 twips to a point. Indents are read as signed, so -200 becomes -10; read as unsigned
// it would be 65336. Fractions of a point are lost, which is why ToTwips needs the original
// record.
void TCParaAtt::ToPoints()
{
    for (size_t off : kSignedPointFields)
        PutU16(off, uint16_t(int16_t(fw::MulDiv(I16(off), 1, 20))));
    for (size_t off : kUnsignedPointFields)
        PutU16(off, uint16_t(fw::MulDiv(U16(off), 1, 20)));
}

// Called on the record edited in points, with the original in twips and its unedited points
// version. A field that still equals pointsRef takes back its exact twips: 605 shows as 30 and
// returns as 605, not 600. Edited to 31, it becomes 620.
void TCParaAtt::ToTwips(const TCParaAtt& twips, const TCParaAtt& pointsRef)
{
    for (size_t off : kSignedPointFields)
        PutU16(off, I16(off) == pointsRef.I16(off) ? twips.U16(off) : uint16_t(int16_t(I16(off) * 20)));
    for (size_t off : kUnsignedPointFields)
        PutU16(off, U16(off) == pointsRef.U16(off) ? twips.U16(off) : uint16_t(U16(off) * 20));
}

// Stops at the first empty slot, so the count is right only while the used slots have no gaps.
int TCParaAtt::GetTabCount() const
{
    for (int i = 0; i < kTabSlots; ++i)
        if (GetTabPos(i) == 0)
            return i;
    return kTabSlots;
}

// Inserts in ascending order and returns the slot used. With stops at 100 and 300, adding 200
// returns 1 and moves 300 to slot 2. A stop at the same position is overwritten. The result is -1
// when every slot is taken by a smaller position.
int TCParaAtt::AddTabStop(uint16_t pos, uint16_t fill, uint8_t align)
{
    if (align > 4)
        align = 0;
    for (int i = 0; i < kTabSlots; ++i) {
        const uint16_t p = GetTabPos(i);
        if (p == 0 || p == pos) {
            SetTab(i, pos, fill, align);
            return i;
        }
        if (p > pos) {
            // Copying from the end keeps each stop from being overwritten before it has moved.
            // When all slots are in use, the last stop drops out.
            for (int j = kTabSlots - 1; j > i; --j)
                SetTab(j, GetTabPos(j - 1), GetTabFill(j - 1), GetTabAlign(j - 1));
            SetTab(i, pos, fill, align);
            return i;
        }
    }
    return -1;
}

void TCParaAtt::SetFirstTabStop(uint16_t pos)
{
    if (pos == 0)
        return;
    SetTab(0, pos, 0, 0);
    // Removes stops that the new first one has reached or passed. It runs downwards because
    // RemoveTabStop shifts later slots into the freed one, and an upward loop would skip the stop
    // that moved in.
    for (int i = kTabSlots - 1; i >= 1; --i)
        if (GetTabPos(i) != 0 && GetTabPos(i) <= pos)
            RemoveTabStop(i);
}

int TCParaAtt::RemoveTabStop(int slot)
{
    if (slot < 0 || slot >= kTabSlots)
        return 0;
    for (int i = slot; i < kTabSlots - 1; ++i)
        SetTab(i, GetTabPos(i + 1), GetTabFill(i + 1), GetTabAlign(i + 1));
    // The shift leaves the last slot duplicated, so it is emptied.
    SetTab(kTabSlots - 1, 0, 0, 0);
    return 1;
}

void TCParaAtt::ClearTabs()
{
    for (int i = 0; i < kTabSlots; ++i)
        SetTab(i, 0, 0, 0);
}

int TCParaAtt::NextTabStop(int x, int limit, int& alignOut) const
{
    alignOut = 0;
    if (x >= limit)
        return limit;
    for (int i = 0; i < kTabSlots; ++i) {
        const int p = GetTabPos(i);
        if (p == 0)
            continue;
        // Stops ascend, so nothing later can fit either. The limit is returned, but with the
        // alignment of the stop beyond it.
        if (p > limit) {
            alignOut = GetTabAlign(i);
            return limit;
        }
        // Bar tabs do not stop the text, so the search passes over them.
        if (p > x && GetTabAlign(i) != kBarTab) {
            alignOut = GetTabAlign(i);
            return p;
        }
    }
    const int d = GetDefaultTab();
    // Past the last stop, default tabs fall on multiples of d, strictly after x: with d = 600,
    // both 600 and 700 lead to 1200. An interval of 0 leaves x where it is.
    const int r = d > 0 ? x + d - x % d : x;
    return r < limit ? r : limit;
}

uint16_t TCParaAtt::TabFillAfter(int x) const
{
    for (int i = 0; i < kTabSlots; ++i) {
        // Beyond the last used stop its fill carries on; with no stops the fill is 0.
        if (GetTabPos(i) == 0)
            return i > 0 ? GetTabFill(i - 1) : 0;
        if (GetTabPos(i) > x && GetTabAlign(i) != kBarTab)
            return GetTabFill(i);
    }
    return 0;
}

int TCParaAtt::HasBarTab() const
{
    for (int i = 0; i < kTabSlots; ++i)
        if (GetTabPos(i) != 0 && GetTabAlign(i) == kBarTab)
            return 1;
    return 0;
}

int TCParaAtt::CollectBarTabs(std::vector<int32_t>& out) const
{
    out.clear();
    for (int i = 0; i < kTabSlots; ++i)
        if (GetTabPos(i) != 0 && GetTabAlign(i) == kBarTab)
            out.push_back(GetTabPos(i));
    return int(out.size());
}

// The first line starts at lineStart and the others at lineStart + hanging. For 200 and 300 the
// left indent is 500 and the first indent -300, which puts the first line back at 200.
void TCParaAtt::SetFromRuler(int lineStart, int rightIndent, int hanging, int tabCount, const int* positions,
                             const uint8_t* aligns, int defaultInterval)
{
    SetFirstIndent(int16_t(-hanging));
    SetLeftIndent(int16_t(lineStart + hanging));
    SetRightIndent(int16_t(rightIndent));
    const int n = tabCount < 0 ? 0 : tabCount > kTabSlots ? kTabSlots : tabCount;
    for (int i = 0; i < kTabSlots; ++i) {
        // The ruler supplies no fills, so each slot keeps its own. Slots past the count are
        // cleared, as are all of them when either array is null.
        if (i < n && positions && aligns)
            SetTab(i, uint16_t(positions[i]), GetTabFill(i), aligns[i]);
        else
            SetTab(i, 0, 0, 0);
    }
    if (defaultInterval > 0)
        SetDefaultTab(uint16_t(defaultInterval));
}

// Returns the space to add to a line of height h, not the full line height. In mode 1 the value is
// a percentage: 160 with h = 200 gives 320 - 200 = 120. In mode 2 it is the total height, so the
// result is negative for a taller line. Otherwise it is the extra space itself.
int TCParaAtt::ScaleLineSpacing(int h) const
{
    const int v = GetLineSpacingValue();
    switch (GetLineSpacingMode()) {
    case 1:
        return int(v * h * 0.01 + 0.5 - h);
    case 2:
        return v - h;
    default:
        return v;
    }
}

int TCParaAtt::GetLineSpacing(const TCLine* line, bool onlyForText, const TCParaAttArray* table) const
{
    if (!line)
        return 0;
    if (onlyForText) {
        // The table-line option comes from the line's own paragraph when a table is given, but the
        // spacing returned below is still computed from this record. Option 1 keeps the spacing
        // even for lines holding only tables.
        const int option = table ? table->GetAt(line->GetParaAttIndex()).GetTableLineOption() : GetTableLineOption();
        if (option != 1 && g_onlyTables && g_onlyTables(line))
            return 0;
    }
    return ScaleLineSpacing(line->GetHeight());
}

TCParaAtt TCParaAtt::Read(const fw::RecordView& v, size_t off)
{
    TCParaAtt a;
    v.Bytes(off, a.m_b.data(), kSize);
    const CZelDoc::LoadContext& lc = CZelDoc::GetLoadContext();
    // For a low format level the stored option is overridden, so the load context must be set
    // before any record is read.
    if (lc.lowFormatLevel)
        a.SetTableLineOption(lc.convertedDocument ? 1 : 0);
    return a;
}

void TCParaAtt::Write(fw::RecordBuffer& b, size_t off) const
{
    b.Bytes(off, m_b.data(), kSize);
}

void TCParaAtt::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer b(kSize + 4);
        Write(b, 0);
        WriteModelElement(ar, kItemTag, b);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kItemTag, kSize + 4, e))
        FailModelRead(TCParaAttArray::kReadFailedMessage);
    *this = Read(e.View(), 0);
}

void MergeParaAttribute(TCParaAttChange& target, const TCParaAttChange& source, uint32_t mask)
{
    TCParaAtt& t = target.att;
    const TCParaAtt& s = source.att;
    // Replaces only the given bits, because alignment and the two keep options share one byte.
    // Flags 0xC3 merged with 0x04 under 0x0F give 0xC4.
    auto bits0 = [&](uint8_t bits) { t.SetFlags0(uint8_t((t.GetFlags0() & ~bits) | (s.GetFlags0() & bits))); };
    if (mask & kParaMaskAlignment)
        bits0(0x0F);
    if (mask & kParaMaskCharSpacing)
        target.charSpacing = source.charSpacing;
    if (mask & kParaMaskWordSpacing)
        target.wordSpacing = source.wordSpacing;
    if (mask & kParaMaskLineSpacing)
        t.SetLineSpacingValue(s.GetLineSpacingValue());
    if (mask & kParaMaskSpaceBefore)
        t.SetSpaceBefore(s.GetSpaceBefore());
    if (mask & kParaMaskFirstIndent)
        t.SetFirstIndent(s.GetFirstIndent());
    if (mask & kParaMaskLeftIndent)
        t.SetLeftIndent(s.GetLeftIndent());
    if (mask & kParaMaskRightIndent)
        t.SetRightIndent(s.GetRightIndent());
    // All slots are copied, empty ones included, so the target's old stops are replaced and not
    // mixed in.
    if (mask & kParaMaskTabs)
        for (int i = 0; i < TCParaAtt::kTabSlots; ++i)
            t.SetTab(i, s.GetTabPos(i), s.GetTabFill(i), s.GetTabAlign(i));
    if (mask & kParaMaskVerticalAlign)
        t.SetVerticalAlign(s.GetVerticalAlign());
    if (mask & kParaMaskKeepHangul)
        bits0(0x80);
    if (mask & kParaMaskKeepLatin)
        bits0(0x40);
    if (mask & kParaMaskSpaceAfter)
        t.SetSpaceAfter(s.GetSpaceAfter());
    if (mask & kParaMaskDefaultTab)
        t.SetDefaultTab(s.GetDefaultTab());
    if (mask & kParaMaskTableLine)
        t.SetTableLineOption(s.GetTableLineOption());
}

// ---- TCParaAttArray ----

TCParaAttArray::TCParaAttArray() : m_entries(1) {}

uint16_t TCParaAttArray::FindOrAdd(const TCParaAtt& att)
{
    return attarray::FindOrAdd(m_entries, m_current, att);
}

// An index past the end yields the default record. The reference points into the list, so it must
// not be held while entries are added or reloaded.
const TCParaAtt& TCParaAttArray::GetAt(uint32_t index) const
{
    return index < m_entries.size() ? m_entries[index] : m_default;
}

void TCParaAttArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer b(4 + TCParaAtt::kSize + 4);
        // The count goes at offset 0 and the default record at offset 4; loading reads them from
        // the same places.
        b.U32(0, uint32_t(m_entries.size()));
        m_default.Write(b, 4);
        WriteModelElement(ar, kTag, b);
        for (TCParaAtt& e : m_entries)
            e.Serialize(ar);
        return;
    }
    ModelElement el;
    if (!ReadModelElement(ar, kTag, 4 + TCParaAtt::kSize + 4, el))
        FailModelRead(kReadFailedMessage);
    const uint32_t count = el.View().U32(0);
    // The default is held aside until the entries have been read, so an exception while reading
    // them leaves the old default and current position in place.
    const TCParaAtt def = TCParaAtt::Read(el.View(), 4);
    m_entries = attarray::ReadEntries<TCParaAtt>(count, kReadFailedMessage, [&] {
        TCParaAtt a;
        a.Serialize(ar);
        return a;
    });
    m_default = def;
    m_current = 0;
}
