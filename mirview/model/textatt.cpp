/*
 * Edits, compares and stores character formatting as raw 40-byte records. An edit runs through
 * MergeTextAttribute, which gathers style changes in a local copy and lets marked text take size
 * changes only. A selection is summed up by calling NarrowCommonMask on one accumulated record for
 * each further record, after ResetCommonShade, because the shadow variant lives in a file-wide
 * variable between calls. The table is stored as one header element followed by one element per
 * entry, and loading replaces its contents only once every entry has been read.
 */
#include "model/textatt.h"

#include <algorithm>

#include "framework/archive.h"
#include "model/attarray_p.h"
#include "model/elementio.h"
#include "model/fonttable.h"

namespace {
int g_commonShade = -1; // bits 8-11 of the first shadowed record, -1 when none yet

bool IsCjkIdeograph(uint32_t c)
{
    // Hangul syllables such as U+AC00 lie outside these ranges, so GetFontForChar leaves them in
    // the character's own face.
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FAF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Sizes are twips, 20 to a point. Unmarked steps land on whole points: 210 goes up to (10 + 1) *
// 20 = 220 and down to (10 - 1) * 20 = 180, with 20 as the floor. Marked text moves by 10: 150
// goes up to int(8.0 * 20) = 160, and 160 comes back down to 150.
uint16_t StepSize(uint16_t v, uint16_t s, bool marked, int mode, uint16_t limit)
{
    int r;
    if (marked) {
        // Marked text sits at half size, so it steps by half points.
        if (mode == 0)
            r = s / 2;
        else if (mode == 1)
            r = int((v * 0.05 + 0.5) * 20);
        else
            r = v * 0.05 > 1.0 ? int((v * 0.05 - 0.5) * 20) : 20;
    } else {
        if (mode == 0)
            r = s;
        else if (mode == 1)
            r = (v / 20 + 1) * 20;
        else
            r = v / 20 > 1 ? (v / 20 - 1) * 20 : 20;
    }
    // Only stepping up is capped. A size already above the limit is pulled down to it: 500 with a
    // limit of 400 becomes 400.
    if (mode == 1 && limit && limit < r)
        r = limit;
    // Stepping 65530 up gives 65540, which would wrap to 4 in 16 bits without this clamp.
    return uint16_t(std::min(r, 0xFFFF));
}
} // namespace

void TCTextAtt::SetDefault()
{
    // Every byte is cleared, including those without a setter, because equality compares all 40
    // and two default records must match.
    m_b.fill(0);
    SetHangulSize(200);
    SetLatinSize(200);
    SetBackColor(0xFFFFFF);
}

void TCTextAtt::CopyRunBasics(const TCTextAtt& run)
{
    // Fields not listed here, such as ratios, spacing, background and mark bytes, keep this
    // record's values.
    SetHangulFace(run.GetHangulFace());
    SetLatinFace(run.GetLatinFace());
    SetHangulSize(run.GetHangulSize());
    SetLatinSize(run.GetLatinSize());
    SetStyle(run.GetStyle());
    SetTextColor(run.GetTextColor());
    m_b[17] = run.m_b[17];
}

void MergeTextAttribute(TCTextAtt& t, const TCTextAtt& s, uint32_t mask, int stepMode, uint16_t sizeLimit)
{
    // The target's own mark bytes decide how it is merged; those of the source are not consulted.
    const bool m = t.GetMarkFlags() & 0x02;
    const bool lowPlacement = t.GetMarkPlacement() <= 1;
    const bool marked = m && lowPlacement;
    // Marked text without the option ignores the whole change, whatever the mask says.
    if (marked && !t.GetMarkOption())
        return;
    if (mask & kTextMaskHangulSize)
        t.SetHangulSize(StepSize(t.GetHangulSize(), s.GetHangulSize(), marked, stepMode, sizeLimit));
    if (mask & kTextMaskLatinSize)
        t.SetLatinSize(StepSize(t.GetLatinSize(), s.GetLatinSize(), marked, stepMode, sizeLimit));
    // Faces, style and colours of marked text stay as they are; the sizes above were its only
    // share of the change.
    if (marked)
        return;
    // Reached by a target with flag 0x02 only at placement 2 or 3; a high nibble of 4 then
    // protects both faces.
    if (!(m && (t.GetMarkFlags() & 0xF0) == 0x40)) {
        if (mask & kTextMaskHangulFace)
            t.SetHangulFace(s.GetHangulFace());
        if (mask & kTextMaskLatinFace)
            t.SetLatinFace(s.GetLatinFace());
    }
    // Style changes collect in o and are written back once, after the position bits have been
    // settled.
    uint16_t o = t.GetStyle();
    const uint16_t r = s.GetStyle();
    // Normal clears styles only if the source has none of bits 6-15 set. Otherwise the request is
    // ignored and the single style bits of the mask apply instead.
    if ((mask & kTextMaskNormal) && !(r & 0xFFC0)) {
        t.SetUnderlineDetail(uint8_t(t.GetUnderlineDetail() & ~0x3E));
        // Bits 0-1 (position) and 4-5 survive, so 0xFFFF becomes 0x0033.
        o &= 0x0033;
    } else {
        auto take = [&](uint32_t bit, uint16_t bits) {
            if (mask & bit)
                o = uint16_t((o & ~bits) | (r & bits));
        };
        take(kTextMaskBold, 0x8000);
        take(kTextMaskItalic, 0x4000);
        take(kTextMaskUnderline, 0x2000);
        // The whole byte travels with the underline bit, whereas the normal branch clears only
        // bits 1-5 of it.
        if (mask & kTextMaskUnderline)
            t.SetUnderlineDetail(s.GetUnderlineDetail());
        take(kTextMaskStrikeOut, 0x1000);
        take(kTextMaskReverse, 0x0040);
        take(kTextMaskOutline, 0x0080);
        take(kTextMaskShadow, 0x0800);
        take(kTextMaskShadowBit10, 0x0400);
        take(kTextMaskShadowBits8to9, 0x0300);
    }
    // Handled after both branches, so position can be combined with normal: 0x0033 with subscript
    // becomes 0x0032.
    if (mask & kTextMaskPosition)
        o = uint16_t((o & ~0x3) | (r & 0x3));
    t.SetStyle(o);
    if (mask & kTextMaskHangulRatio)
        t.SetHangulRatio(s.GetHangulRatio());
    if (mask & kTextMaskLatinRatio)
        t.SetLatinRatio(s.GetLatinRatio());
    if (mask & kTextMaskTextColor)
        t.SetTextColor(s.GetTextColor());
    if (mask & kTextMaskBackColor)
        t.SetBackColor(s.GetBackColor());
    if (mask & kTextMaskBackShown)
        t.SetBackShown(s.GetBackShown());
    if (mask & kTextMaskValue24)
        std::copy(s.data() + 24, s.data() + 26, t.data() + 24);
    if (mask & kTextMaskValue22)
        std::copy(s.data() + 22, s.data() + 24, t.data() + 22);
}

bool TextMaskAffectsLayout(uint32_t mask)
{
    // 0x7F covers the mask bits from Hangul face to italic, and 0x1C000 covers position and both
    // ratios. Renumbering the mask enum means changing these literals too.
    return (mask & 0x7F) || (mask & 0x1C000);
}

void TCTextAtt::ResetCommonShade()
{
    g_commonShade = -1;
}

// Bits are only ever cleared, so the caller starts with every field of interest set and passes the
// same mask along. Of this record only the shadow bits 8-11 may be rewritten.
int TCTextAtt::NarrowCommonMask(const TCTextAtt& b, uint32_t& mask)
{
    TCTextAtt& a = *this;
    if (a.GetHangulFace() != b.GetHangulFace())
        mask &= ~kTextMaskHangulFace;
    if (a.GetLatinFace() != b.GetLatinFace())
        mask &= ~kTextMaskLatinFace;
    if (a.GetHangulSize() != b.GetHangulSize())
        mask &= ~kTextMaskHangulSize;
    if (a.GetLatinSize() != b.GetLatinSize())
        mask &= ~kTextMaskLatinSize;
    // The difference is taken before the shadow block below can alter this record's style.
    const uint16_t sa = a.GetStyle(), sb = b.GetStyle();
    const uint16_t diff = sa ^ sb;
    const uint8_t detailDiff = uint8_t((a.GetUnderlineDetail() ^ b.GetUnderlineDetail()) & 0x3E);
    if ((diff & 0xFFC0) || detailDiff) {
        mask &= ~kTextMaskNormal;
        if (diff & 0x8000)
            mask &= ~(kTextMaskBold | kTextMaskNormal);
        if (diff & 0x4000)
            mask &= ~kTextMaskItalic;
        if ((diff & 0x2000) || detailDiff)
            mask &= ~kTextMaskUnderline;
        if (diff & 0x1000)
            mask &= ~kTextMaskStrikeOut;
        if (diff & 0x0040)
            mask &= ~kTextMaskReverse;
        if (diff & 0x0080)
            mask &= ~kTextMaskOutline;
        if (diff & 0x0800)
            mask &= ~kTextMaskShadow;
    }
    // The first shadowed record passed in fixes the variant, and later ones are measured against
    // it. After 0x0D00, a record of 0x0900 differs by 0x0400, so the bit 10 field drops out while
    // bits 8-9 stay common. Records without shadow have no say in these two fields.
    if (sb & kStyleShadow) {
        if (g_commonShade < 0) {
            g_commonShade = sb & 0x0F00;
            a.SetStyle(uint16_t((a.GetStyle() & ~0x0F00) | g_commonShade));
        }
        if ((sb ^ g_commonShade) & 0x0400)
            mask &= ~kTextMaskShadowBit10;
        if ((sb ^ g_commonShade) & 0x0300)
            mask &= ~kTextMaskShadowBits8to9;
    }
    if (diff & 0x0003)
        mask &= ~kTextMaskPosition;
    // A ratio of 0 counts as 100 here, although the table keeps the two as different records.
    auto ratio = [](uint8_t r) { return r == 100 ? 0 : r; };
    if (ratio(a.GetHangulRatio()) != ratio(b.GetHangulRatio()))
        mask &= ~kTextMaskHangulRatio;
    if (ratio(a.GetLatinRatio()) != ratio(b.GetLatinRatio()))
        mask &= ~kTextMaskLatinRatio;
    if (a.GetTextColor() != b.GetTextColor())
        mask &= ~kTextMaskTextColor;
    if (a.GetBackColor() != b.GetBackColor())
        mask &= ~kTextMaskBackColor;
    if (a.GetBackShown() != b.GetBackShown())
        mask &= ~kTextMaskBackShown;
    if (!std::equal(a.data() + 24, a.data() + 26, b.data() + 24))
        mask &= ~kTextMaskValue24;
    if (!std::equal(a.data() + 22, a.data() + 24, b.data() + 22))
        mask &= ~kTextMaskValue22;
    // On -1 no field is left in common, and narrowing further cannot bring one back.
    return (mask & 0xFFFFFF) ? 1 : -1;
}

uint16_t TCTextAtt::GetFontForChar(const TCFontArray* fonts, uint32_t ch) const
{
    const uint16_t f = GetHangulFace();
    uint8_t toHangul = 0, toLatin = 0;
    if (IsCjkIdeograph(ch)) {
        toHangul = TCFontEntry::kCjkFromHangulDefault;
        toLatin = TCFontEntry::kCjkFromLatinDefault;
    } else if (ch >= 0x2000 && ch <= 0x2FFF) {
        toHangul = TCFontEntry::kSymbolsFromHangulDefault;
        toLatin = TCFontEntry::kSymbolsFromLatinDefault;
    } else {
        return f;
    }
    // Without a table, or with a face the table does not know, the character's own index is
    // returned unchanged.
    const TCFontEntry* e = fonts ? fonts->GetAt(f) : nullptr;
    if (!e)
        return f;
    // If an entry carries both flags, the Hangul default wins.
    if (e->GetFaceFlags() & toHangul)
        return GetDefaultHangulFontIndex();
    if (e->GetFaceFlags() & toLatin)
        return GetDefaultLatinFontIndex();
    return f;
}

TCTextAtt TCTextAtt::Read(const fw::RecordView& v, size_t off)
{
    TCTextAtt a;
    v.Bytes(off, a.m_b.data(), kSize);
    // Offsets 0, 2 and 4 are the three faces; a record stored with 0xFFFF there therefore does not
    // write back byte for byte.
    for (size_t face : {0, 2, 4})
        if (a.U16(face) == 0xFFFF)
            a.PutU16(face, 0);
    return a;
}

void TCTextAtt::Write(fw::RecordBuffer& b, size_t off) const
{
    b.Bytes(off, m_b.data(), kSize);
}

void TCTextAtt::StoreRecord(fw::Archive& ar) const
{
    fw::RecordBuffer b(kSize);
    Write(b, 0);
    WriteModelElement(ar, kItemTag, b);
}

void TCTextAtt::LoadRecord(fw::Archive& ar)
{
    ModelElement e;
    if (!ReadModelElement(ar, kItemTag, kSize, e))
        FailModelRead(TCTextAttArray::kReadFailedMessage);
    *this = Read(e.View(), 0);
}

void TCTextAtt::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring())
        StoreRecord(ar);
    else
        LoadRecord(ar);
}

// ---- TCTextAttArray ----

TCTextAttArray::TCTextAttArray() : m_entries(1) {}

uint16_t TCTextAttArray::FindOrAdd(const TCTextAtt& att)
{
    return attarray::FindOrAdd(m_entries, m_current, att);
}

// Appending may reallocate the vector, so do not hold the returned reference across FindOrAdd or a
// load.
const TCTextAtt& TCTextAttArray::GetAtOrDefault(uint32_t index) const
{
    return index < m_entries.size() ? m_entries[index] : m_default;
}

void TCTextAttArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer b(4 + TCTextAtt::kSize);
        b.U32(0, uint32_t(m_entries.size()));
        m_default.Write(b, 4);
        WriteModelElement(ar, kTag, b);
        for (const TCTextAtt& e : m_entries)
            e.StoreRecord(ar);
        return;
    }
    ModelElement el;
    if (!ReadModelElement(ar, kTag, 4 + TCTextAtt::kSize, el))
        FailModelRead(kReadFailedMessage);
    const uint32_t count = el.View().U32(0);
    // Kept local until the entries are in, so that a failing entry leaves the old default and
    // table in place.
    const TCTextAtt def = TCTextAtt::Read(el.View(), 4);
    m_entries = attarray::ReadEntries<TCTextAtt>(count, kReadFailedMessage, [&] {
        TCTextAtt a;
        a.LoadRecord(ar);
        return a;
    });
    m_default = def;
    // The old index could lie beyond the end of the newly read table.
    m_current = 0;
}
