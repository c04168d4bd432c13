/*
 * Holds the font entries that other records name by index, and turns an entry plus character
 * attributes into a finished LOGFONTW. The constructor fills slots 0 and 1 from the font service,
 * and later fonts are appended, so existing indexes keep their meaning until a stored table is
 * read. MakeLogFont copies an entry and lets FillLogFontFromAttributes complete the copy, leaving
 * the table itself unchanged. Serialize goes through the element helpers, which check tag and
 * size.
 */
#include "model/fonttable.h"

#include <algorithm>

#include "framework/archive.h"
#include "model/elementio.h"
#include "model/modelhooks.h"
#include "outside/fontsvc/fontsvc.h"

namespace {
uint16_t g_defaultHangulFont = 0;
uint16_t g_defaultLatinFont = 1;

bool StartsWithNoCase(const QString& s, const QString& prefix)
{
    return s.startsWith(prefix, Qt::CaseInsensitive);
}
} // namespace

uint16_t GetDefaultHangulFontIndex() { return g_defaultHangulFont; }
uint16_t GetDefaultLatinFontIndex() { return g_defaultLatinFont; }

// ---- TCLogFont ----

TCLogFont TCLogFont::FromLogFont(const fw::LogFont& lf)
{
    fw::RecordBuffer b(kSize);
    lf.Write(b, 0);
    return TCLogFont(b.data());
}

QString TCLogFont::GetFaceName() const
{
    return fw::RecordView(m_b.data(), kSize).Utf16z(kFaceOffset, kFaceUnits);
}

void TCLogFont::SetFaceName(const QString& face)
{
    // Holding the name to 31 units leaves at least one zero unit at the end, so the field is
    // always terminated.
    const QString f = face.left(int(kFaceUnits) - 1);
    for (size_t i = 0; i < kFaceUnits; ++i)
        fw::PutU16(m_b.data() + kFaceOffset + 2 * i, i < size_t(f.size()) ? f[qsizetype(i)].unicode() : 0);
}

fw::LogFont TCLogFont::ToLogFont() const
{
    return fw::LogFont::Read(fw::RecordView(m_b.data(), kSize), 0);
}

// ---- attribute routines ----

uint16_t ScaleByPercent(uint16_t value, uint16_t percent)
{
    if (percent == 0 || percent == 100)
        return value;
    // For example, 50 percent of 75 is 37.5 and gives 37.
    return uint16_t(int64_t(double(percent) * 0.01 * double(value)));
}

void FillLogFontFromAttributes(TCLogFont& lf, uint16_t size, uint16_t style, uint16_t widthRatio, uint16_t angle)
{
    // The record usually arrives as a copy of a table entry, so these fields are reset before the
    // style bits are applied; face and character set are kept.
    lf.SetWeight(fw::FW_NORMAL);
    lf.SetItalic(0);
    lf.SetUnderline(0);
    lf.SetStrikeOut(0);
    lf.SetEscapement(0);
    lf.SetOrientation(0);
    if (style) {
        if (style & 0x8000)
            lf.SetWeight(fw::FW_BOLD);
        if (style & 0x4000)
            lf.SetItalic(1);
        if (style & 0x2000)
            lf.SetUnderline(1);
        if (style & 0x1000)
            lf.SetStrikeOut(1);
        // Either bit shrinks the size to 60 percent, for example 101 to 60. This comes before
        // height and width are set, so both follow the smaller size.
        if (style & 0x3)
            size = uint16_t(double(size) * 0.6);
    }
    // A LOGFONT height of 0 would mean the default height, so the size is kept at 1 or more.
    if (size <= 1)
        size = 1;
    lf.SetHeight(-int32_t(size));
    const QString face = lf.GetFaceName();
    if (widthRatio != 0 && widthRatio != 100) {
        // Faces of this family are drawn at full width; others take half the size as the base.
        const uint16_t base = StartsWithNoCase(face, QStringLiteral("TOV")) ? size : uint16_t(size / 2);
        // With size 100 and ratio 150 the width is 75, from a base of 50; for a face beginning
        // with "TOV" it is 150.
        lf.SetWidth(ScaleByPercent(base, widthRatio));
    } else {
        // A width of 0 lets the font mapper choose the width that suits the height.
        lf.SetWidth(0);
    }
    if (lf.GetCharSet() == fw::HANGUL_CHARSET && StartsWithNoCase(face, QStringLiteral("영문꾸미기(")))
        lf.SetCharSet(fw::ANSI_CHARSET);
    lf.SetEscapement(angle);
    lf.SetOrientation(angle);
}

// ---- TCFontArray ----

TCFontArray::TCFontArray()
{
    const uint16_t lang = uint16_t(ModelHooks().uiLanguage ? ModelHooks().uiLanguage() : 1042);
    TCFontEntry hangul;
    if (const uint8_t* e = FsGetDefaultHangulFontEntry(lang))
        hangul = TCFontEntry(e);
    else
        GetDefaultFontEntry(hangul);
    // Without any face service entry the Latin slot repeats the Hangul one.
    TCFontEntry latin = hangul;
    // If the service has no Latin entry, its general default is tried next; the Hangul copy stays
    // only when that fails too.
    if (const uint8_t* e = FsGetDefaultLatinFontEntry(lang))
        latin = TCFontEntry(e);
    else
        GetDefaultFontEntry(latin);
    m_entries = {hangul, latin};
    // These indexes must match the order of the two entries just stored.
    g_defaultHangulFont = 0;
    g_defaultLatinFont = 1;
}

const TCFontEntry* TCFontArray::GetAt(int i) const
{
    if (i < 0 || i >= GetCount())
        return nullptr;
    return &m_entries[size_t(i)];
}

int TCFontArray::GetDefaultFontEntry(TCFontEntry& out)
{
    const uint8_t* e = FsGetFontEntry(nullptr);
    if (!e)
        return 0;
    out = TCFontEntry(e);
    return 1;
}

int TCFontArray::FindOrAddFont(const TCFontEntry& entry)
{
    const QString face = entry.GetFaceName();
    // Only character set and face name are compared, so on a match the existing entry keeps its
    // own flags and remaining fields, and those of the new one are dropped.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].GetCharSet() == entry.GetCharSet() && m_entries[i].GetFaceName() == face)
            return int(i);
    m_entries.push_back(entry);
    return int(m_entries.size() - 1);
}

int TCFontArray::FindOrAddFontEntry(const TCFontEntry* entry)
{
    return entry ? FindOrAddFont(*entry) : 0;
}

int TCFontArray::FindOrAddFontByName(const QString& face)
{
    const uint8_t* e = FsGetFontEntry(reinterpret_cast<const char16_t*>(face.utf16()));
    if (!e)
        return 0;
    const TCFontEntry entry(e);
    return FindOrAddFontEntry(&entry);
}

int TCFontArray::MakeLogFont(TCLogFont* out, int index, uint16_t size, uint16_t style, uint16_t widthRatio,
                             uint16_t angle) const
{
    if (!out || m_entries.empty())
        return 0;
    // A negative index also falls back to entry 0, which exists because the empty table was turned
    // away above.
    const TCFontEntry& e = (index < 0 || index >= GetCount()) ? m_entries[0] : m_entries[size_t(index)];
    *out = e.GetLogFont();
    FillLogFontFromAttributes(*out, size, style, widthRatio, angle);
    return 1;
}

void TCFontArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer fixed(4);
        fixed.U32(0, uint32_t(m_entries.size()));
        std::vector<uint8_t> tail;
        tail.reserve(m_entries.size() * TCFontEntry::kSize);
        for (const TCFontEntry& e : m_entries)
            tail.insert(tail.end(), e.data(), e.data() + TCFontEntry::kSize);
        WriteModelElement(ar, kTag, fixed, tail);
        return;
    }
    ModelElement el;
    if (!ReadModelElement(ar, kTag, 4, el))
        FailModelRead(kReadFailedMessage);
    // The count is widened to 64 bits so the product below cannot wrap; in 32 bits, 0x08000000
    // entries of 96 bytes would come to 0 and match an empty tail.
    const uint64_t count = el.View().U32(0);
    // The tail must hold exactly the entries the count announces; anything else is damage.
    if (count * TCFontEntry::kSize != el.tail.size())
        FailModelRead(kReadFailedMessage);
    // The entries are built aside and moved in last, so a failed read leaves the old table in
    // place. A count of 0 with no tail is accepted and empties the table, after which MakeLogFont
    // returns 0.
    std::vector<TCFontEntry> entries;
    entries.reserve(size_t(count));
    for (size_t i = 0; i < count; ++i)
        entries.emplace_back(el.tail.data() + i * TCFontEntry::kSize);
    m_entries = std::move(entries);
}
