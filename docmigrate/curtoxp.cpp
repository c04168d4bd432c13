// The current document made XP: the document record, the "Attribute" stream's tables, the text
// (fonts, character and paragraph attributes, lines and their character nodes), the attachment
// list, pages with the anchored frames they show, frames and their contents, tables as regular
// grids and the image store.
#include "curtoxp.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "docmigrate.h"
#include "framework/codepage.h"
#include "framework/gdi/muldiv.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "hanja.h"
#include "sinoconv/tables.h"
#include "xptext.h"

namespace dcmg {

namespace {

// Makes a zeroed element that already counts as present. The converters test present before they
// copy a part, so an element built by hand without it would be taken as absent. A size of 0 suits
// records whose fixed part is filled later, such as character nodes and the sound list.
XpElement Fresh(uint32_t tag, uint32_t size)
{
    XpElement e;
    e.tag = tag;
    e.fixed.assign(size, 0);
    e.present = true;
    return e;
}

// The element's fixed part at size (cut or padded), under the tag; no tail.
XpElement Copy(const Element& from, uint32_t tag, uint32_t size)
{
    // Carrying the bytes over at the same offsets is right only where both formats lay out the
    // range alike; fields that moved must be set by the caller. The tail is left out on purpose,
    // since its texts change length when encoded and have to be rebuilt along with their counts.
    XpElement e = Fresh(tag, size);
    std::copy_n(from.fixed.begin(), std::min<size_t>(size, from.fixed.size()), e.fixed.begin());
    return e;
}

// units UTF-16 units at byte at of bytes (cut at what is held).
QString Units(const std::vector<uint8_t>& bytes, size_t at, size_t units)
{
    // The bound is tested for each unit, so a count read from the file may exceed what is held.
    // With 7 bytes, at 0 and 5 units asked for, units 0 to 2 are read and the fourth, which would
    // need byte 8, ends the loop.
    QString s;
    for (size_t i = 0; i < units && at + 2 * i + 2 <= bytes.size(); ++i)
        s += QChar(char16_t(fw::GetU16(bytes.data() + at + 2 * i)));
    return s;
}

// A zero-ended UTF-16 text of at most units in a fixed field.
QString FixedUnits(const std::vector<uint8_t>& bytes, size_t at, size_t units)
{
    QString s = Units(bytes, at, units);
    const qsizetype end = s.indexOf(QChar(0));
    return end < 0 ? s : s.left(end);
}

void Append(std::vector<uint8_t>& tail, const QByteArray& b) { tail.insert(tail.end(), b.begin(), b.end()); }

// Bytes into a fixed field of width bytes, zero-padded, cut at a character.
void PutFixed(std::vector<uint8_t>& to, size_t at, size_t width, const QString& text, int codePage = 949)
{
    // The vector must already hold at + width bytes; nothing here grows it. A text that fills the
    // width leaves no ending zero, so a caller that needs one passes a width one less than the
    // field, as ConvertDocumentRecord does with 259. The whole field is cleared first so that no
    // old bytes stay behind a shorter text.
    const QByteArray b = CutAtCharacter(EncodeText(text, codePage), width, codePage);
    std::fill(to.begin() + ptrdiff_t(at), to.begin() + ptrdiff_t(at + width), uint8_t(0));
    std::copy(b.begin(), b.end(), to.begin() + ptrdiff_t(at));
}

// Consecutive texts whose UTF-16 unit counts sit in u16 fields: each encoded into the XP tail,
// its field given the byte count.
void ConvertTexts(const Element& from, XpElement& to, std::initializer_list<size_t> lengthFields)
{
    // The fields must be listed in the order in which their texts lie in the tail, because at
    // moves on by each text's stored length. With fields {2, 4} holding 3 and 2 units, the texts
    // are read at bytes 0 and 6. The target's tail should be empty on entry, as Copy leaves it, or
    // the first text would not start it. The cut at 0xFFFF keeps the byte count within its u16
    // field.
    size_t at = 0;
    for (size_t field : lengthFields) {
        const size_t units = from.U16(field);
        const QByteArray b = CutAtCharacter(EncodeText(Units(from.tail, at, units)), 0xFFFF);
        at += 2 * units;
        to.SetU16(field, uint16_t(b.size()));
        Append(to.tail, b);
    }
}

// Besides the syllables and the compatibility letters this takes in the circled numbers ten to
// sixteen. Callers use the answer to force code page 949 on a character whose font belongs to
// another page, so widening the ranges changes which font such text ends up in.
bool IsHangul(uint32_t c) { return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x3130 && c <= 0x318F) || (c >= 0x2469 && c <= 0x246F); }

bool IsLeadByte(uint8_t b, int codePage)
{
    // Code page 932 needs two ranges because the bytes between them, 0xA0 to 0xDF, are single-byte
    // characters there, among them the half-width katakana. Taking those as lead bytes would
    // swallow the byte that follows.
    if (codePage == 932)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return b >= 0x81 && b <= 0xFE;
}

const std::map<uint16_t, uint16_t>& ReverseTable(int codePage)
{
    // Turns a code-to-Unicode list round. Entries with code 0 are passed over, and emplace keeps
    // the first code when several share one Unicode value, so the order of the source list decides
    // which code is written. Both maps are built once, on the first call.
    const auto build = [](const sino::data::Pair* pairs, size_t count) {
        std::map<uint16_t, uint16_t> m;
        for (size_t i = 0; i < count; ++i)
            if (pairs[i].code)
                m.emplace(pairs[i].unicode, pairs[i].code);
        return m;
    };
    static const std::map<uint16_t, uint16_t> jis = build(sino::data::kShiftJis, sino::data::kShiftJisCount);
    static const std::map<uint16_t, uint16_t> gbk = build(sino::data::kGbk, sino::data::kGbkCount);
    return codePage == 932 ? jis : gbk;
}

// One character's code in the page: a double-byte code with the lead byte high, a single byte,
// or "?" when the page has none.
uint16_t CharCode(uint16_t c, int codePage)
{
    if (c < 0x80)
        return c;
    // The two table-driven pages are looked up here; any other page number falls through to the
    // platform-style conversion below, which is not told the page.
    if (codePage == 932 || codePage == 936) {
        const auto& t = ReverseTable(codePage);
        const auto it = t.find(c);
        return it == t.end() ? uint16_t('?') : it->second;
    }
    // The two bytes are joined with the lead byte high, so B0 A1 becomes 0xB0A1. EncodeText relies
    // on this order for the table-driven pages: it writes the high byte first whenever a code
    // exceeds 0xFF.
    const QByteArray b = fw::UnicodeToAnsi(QString(QChar(char16_t(c))));
    if (b.size() == 2)
        return uint16_t(uint8_t(b[0]) << 8 | uint8_t(b[1]));
    return b.isEmpty() ? uint16_t('?') : uint8_t(b[0]);
}

// Turns the Unicode leader characters into their double-byte Korean codes, for instance the
// ellipsis 0x2026 into 0xA1A6. Anything not listed comes back unchanged, so plain ASCII leaders
// such as the full stop pass through. Paragraph tabs and the table of contents share it.
uint16_t MapLeader(uint16_t c)
{
    switch (c) {
    case 0x00A8: return 0xA1A7;
    case 0x00B7: return 0xA1A4;
    case 0x2025: return 0xA1A5;
    case 0x2026: return 0xA1A6;
    case 0x2500: return 0xA6A1;
    case 0x2501: return 0xA6AC;
    case 0x3002: return 0xA1A3;
    default: return c;
    }
}

// The nodes of a line: the fixed part, or the tail of files saved by earlier builds.
const std::vector<uint8_t>& NodesOf(const TC2005Line& line)
{
    return line.m_nodes.fixed.empty() ? line.m_nodes.tail : line.m_nodes.fixed;
}

bool IsTextContentType(uint8_t t) { return t == 2 || t == 3 || t == 16 || t == 18 || t == 19 || t == 20; }

// The cell's rectangle is that of its frame: left, top, right and bottom as i32 at 24, 28, 32 and
// 36. A cell without a frame answers 0 on all four sides, and the grid code in ConvertTable then
// treats it as lying at the origin.
int32_t Left(const TC2005TableCell& c) { return c.m_frame ? c.m_frame->m_record.I32(24) : 0; }
int32_t Top(const TC2005TableCell& c) { return c.m_frame ? c.m_frame->m_record.I32(28) : 0; }
int32_t Right(const TC2005TableCell& c) { return c.m_frame ? c.m_frame->m_record.I32(32) : 0; }
int32_t Bottom(const TC2005TableCell& c) { return c.m_frame ? c.m_frame->m_record.I32(36) : 0; }

} // namespace

QByteArray EncodeText(const QString& text, int codePage)
{
    // Pages other than 932 and 936 are encoded in one go, without regard to the number given. The
    // two table pages are done one UTF-16 unit at a time, with "?" for a unit their table lacks,
    // so a surrogate pair is looked up as two separate units.
    if (codePage != 932 && codePage != 936)
        return fw::UnicodeToAnsi(text);
    QByteArray out;
    for (QChar ch : text) {
        const uint16_t code = CharCode(ch.unicode(), codePage);
        if (code > 0xFF)
            out.append(char(code >> 8));
        out.append(char(code & 0xFF));
    }
    return out;
}

QByteArray CutAtCharacter(const QByteArray& bytes, size_t max, int codePage)
{
    // Walks from the start because a trail byte can look like a lead byte, which makes a cut
    // judged from the end unreliable. For B0 A1 B0 A2 and a maximum of 3, the first pair fits, the
    // second would reach 4, and two bytes are returned. A lead byte at the very end with nothing
    // after it counts as one byte.
    size_t i = 0;
    while (i < size_t(bytes.size())) {
        const size_t step = IsLeadByte(uint8_t(bytes[qsizetype(i)]), codePage) && i + 1 < size_t(bytes.size()) ? 2 : 1;
        if (i + step > max)
            break;
        i += step;
    }
    return bytes.left(qsizetype(i));
}

// ---- shapes and lines ------------------------------------------------------------------------

uint32_t CurrentToXp::MapShapeCode(uint32_t code)
{
    // Each row: the first current code, the count, then the XP codes of the run. Current code
    // 129 (the folded-corner note) is the XP placard 106 that reads back as 129; the circular
    // arrow 128 has no XP shape.
    static const uint16_t rows[][15] = {
        {107, 1, 35}, {125, 1, 28}, {129, 1, 106},
        {200, 13, 1, 2, 3, 4, 5, 22, 26, 30, 31, 32, 33, 34, 9},
        {214, 7, 8, 7, 6, 19, 11, 24, 27},
        {224, 4, 15, 10, 21, 25},
        {230, 2, 13, 17}, {233, 1, 18},
        {235, 5, 23, 16, 12, 20, 14},
        {300, 1, 100}, {303, 3, 401, 404, 101},
        {307, 6, 107, 402, 405, 102, 104, 108},
        {315, 3, 103, 105, 403}, {319, 1, 406},
        {400, 12, 201, 202, 213, 214, 217, 218, 203, 200, 215, 212, 219, 216},
        {424, 4, 205, 206, 209, 210},
        {430, 4, 207, 204, 211, 208},
        {500, 6, 304, 301, 314, 316, 323, 321},
        {507, 6, 302, 303, 313, 315, 324, 322},
        {514, 6, 306, 308, 320, 318, 328, 326},
        {521, 6, 305, 307, 319, 317, 327, 325},
        {528, 2, 311, 309}, {535, 2, 312, 310},
        {600, 1, 329}, {602, 3, 340, 341, 330},
        {606, 13, 339, 342, 334, 332, 344, 345, 333, 331, 343, 346, 335, 338, 347},
        {620, 2, 336, 337},
    };
    // Looks for the run that contains the code and indexes into it. Code 216 falls in the row
    // starting at 214, so entry 2 + 2 is taken, which is 6. Codes in the gaps between runs, such
    // as 213, give 0. The rows are 15 wide, enough for a run of 13; a longer run needs a wider
    // array.
    for (const auto& r : rows)
        if (code >= r[0] && code < uint32_t(r[0]) + r[1])
            return r[2 + (code - r[0])];
    return 0;
}

uint32_t CurrentToXp::LineWidthClass(int32_t w)
{
    // Each entry is the largest width that still belongs to the class of its index. A width of 50
    // exceeds 45 but not 57 and so gives class 6; 6 gives class 1, 7 gives class 2, and anything
    // above 227 gives 10. Zero and negative widths are class 0.
    static const int32_t upper[] = {0, 6, 11, 23, 34, 45, 57, 113, 170, 227};
    if (w <= 0)
        return 0;
    for (uint32_t i = 1; i < std::size(upper); ++i)
        if (w <= upper[i])
            return i;
    return 10;
}

// Reads 20 bytes and writes 16, so the caller must offer buffers of those sizes. The current
// line's second u32 is not carried over, the third is counted from one less in the XP form (1
// becomes 0), and the width is replaced by its class.
void CurrentToXp::ConvertBorderLine(const uint8_t* cur, uint8_t* xp)
{
    fw::PutU32(xp, fw::GetU32(cur));
    fw::PutU32(xp + 4, fw::GetU32(cur + 8) - 1);
    fw::PutU32(xp + 8, LineWidthClass(int32_t(fw::GetU32(cur + 12))));
    fw::PutU32(xp + 12, fw::GetU32(cur + 16));
}

// ---- text ------------------------------------------------------------------------------------

XpElement CurrentToXp::ConvertTextAtt(const Element& from, bool shiftFonts)
{
    // Makes the 40-byte XP form of a character attribute. shiftFonts has to be the answer
    // ConvertFontTable left in m_prependedFont, for the two font indexes at 0 and 2 point into the
    // XP font table.
    XpElement e = Copy(from, kTagTextAtt, 40);
    const int32_t size = from.U16(6);
    // These two signed values are percentages of the character size at 6 in the current format and
    // absolute amounts in XP. With size 200 a stored -50 becomes -100. The casts through int16_t
    // keep the sign that U16 would lose.
    for (size_t off : {size_t(18), size_t(20)})
        e.SetU16(off, uint16_t(int16_t(fw::MulDiv(int16_t(from.U16(off)), size, 100))));
    // With a font put in front of the table every old index lies one place further on.
    if (shiftFonts) {
        e.SetU16(0, uint16_t(e.U16(0) + 1));
        e.SetU16(2, uint16_t(e.U16(2) + 1));
    }
    return e;
}

// Rebuilds the font table with 64-byte entries and settles m_prependedFont. It has to run before
// any character attribute, style or bullet is converted, because those shift their font indexes by
// that flag.
void CurrentToXp::ConvertFontTable()
{
    const Element& f = m_cur.m_attributes.m_fonts;
    XpElement& x = m_xp.m_attributes.m_fonts.m_record;
    x = Fresh(kTagFontArray, 4);
    // The count is limited to the 96-byte entries really held, so a count too large for its tail
    // cannot lead the loop outside it. With no entries the XP table stays empty and nothing is put
    // in front.
    const size_t n = std::min<size_t>(f.U32(0), f.tail.size() / 96);
    m_prependedFont = false;
    if (n == 0)
        return;
    const QString batang = QString::fromUtf8("바탕");
    // The XP table is to start with this face. If the first entry is already exactly it, the
    // indexes stay as they are; otherwise an entry with only the face filled in goes first and all
    // the others move up by one.
    m_prependedFont = FixedUnits(f.tail, 28, 32) != batang;
    if (m_prependedFont) {
        std::vector<uint8_t> entry(64, 0);
        PutFixed(entry, 28, 32, batang);
        Append(x.tail, QByteArray(reinterpret_cast<const char*>(entry.data()), 64));
    }
    // A 96-byte entry is a wide LOGFONT of 92 bytes and four more. Its first 28 bytes are the same
    // in both forms, the face shrinks from 32 units to 32 bytes, and the last four bytes move from
    // 92 to 60. The face is encoded in the page of its own charset, byte 23, so Japanese and
    // Chinese names survive.
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* in = f.tail.data() + i * 96;
        std::vector<uint8_t> entry(64, 0);
        std::copy_n(in, 28, entry.begin());
        const std::vector<uint8_t> face(in, in + 96);
        PutFixed(entry, 28, 32, FixedUnits(face, 28, 32), CodePageOfCharset(in[23]));
        std::copy_n(in + 92, 4, entry.begin() + 60);
        x.tail.insert(x.tail.end(), entry.begin(), entry.end());
    }
    // Counted from the bytes written, which takes in the entry put in front.
    x.SetU32(0, uint32_t(x.tail.size() / 64));
}

// Converts the table position by position, so an attribute index stored in a character node still
// means the same attribute afterwards. FindOrAddXpTextAtt relies on this when it hands back an
// index unchanged, and adds its own items only behind these.
void CurrentToXp::ConvertTextAttTable()
{
    const TC2005AttArray& c = m_cur.m_attributes.m_textAtts;
    TCXpTextAttArray& x = m_xp.m_attributes.m_textAtts;
    x.m_record = Copy(c.m_record, kTagTextAttArray, 44);
    Element def;
    // The array record carries a default attribute of 40 bytes behind its 4-byte count. It is
    // lifted out into an element of its own so that it goes through the same conversion as the
    // items, then laid back at 4. The resize pads a short record with zeros.
    def.fixed.assign(c.m_record.fixed.begin() + std::min<size_t>(4, c.m_record.fixed.size()), c.m_record.fixed.end());
    def.fixed.resize(40, 0);
    const XpElement d = ConvertTextAtt(def, m_prependedFont);
    std::copy(d.fixed.begin(), d.fixed.end(), x.m_record.fixed.begin() + 4);
    x.m_items.clear();
    for (const Element& item : c.m_items)
        x.m_items.push_back(ConvertTextAtt(item, m_prependedFont));
}

// Gives the attribute as the current document holds it, not its XP copy. Null stands for an index
// outside the table or an item shorter than 40 bytes, so each caller has to test for it. Adding XP
// attributes does not disturb the pointer, since that is another table.
const uint8_t* CurrentToXp::TextAtt(uint16_t index) const
{
    const auto& items = m_cur.m_attributes.m_textAtts.m_items;
    if (index >= items.size() || items[index].fixed.size() < 40)
        return nullptr;
    return items[index].fixed.data();
}

// Goes from the attribute to its first font index and from there to the charset at byte 23 of the
// 96-byte font entry. A missing attribute or font answers 949, the page used for all text without
// a better claim.
int CurrentToXp::CodePageOfAtt(uint16_t index) const
{
    const uint8_t* att = TextAtt(index);
    const Element& fonts = m_cur.m_attributes.m_fonts;
    if (!att)
        return 949;
    const size_t entry = size_t(fw::GetU16(att)) * 96;
    return entry + 96 <= fonts.tail.size() ? CodePageOfCharset(fonts.tail[entry + 23]) : 949;
}

// Gives the index of an attribute equal to the given one but set in the Korean font, for a
// character its own font cannot show. Other pages, a document without that font and an unknown
// attribute all return the index as it came, so the caller can store the result without a test.
uint16_t CurrentToXp::FindOrAddXpTextAtt(int codePage, uint16_t index)
{
    if (codePage != 949)
        return index;
    const Element& fonts = m_cur.m_attributes.m_fonts;
    const size_t n = std::min<size_t>(fonts.U32(0), fonts.tail.size() / 96);
    const QString batang = QString::fromUtf8("바탕");
    // n stands for "not found" here, as no entry can have that index. The search runs over the
    // current table, where the face may be written in Latin or in Korean letters.
    size_t found = n;
    for (size_t i = 0; i < n && found == n; ++i) {
        const QString face = FixedUnits(fonts.tail, i * 96 + 28, 32);
        if (face == QLatin1String("Batang") || face == batang)
            found = i;
    }
    const uint8_t* att = TextAtt(index);
    if (found == n || !att)
        return index;
    Element cur;
    cur.fixed.assign(att, att + 40);
    XpElement e = ConvertTextAtt(cur, m_prependedFont);
    // found is a place in the current font table; the XP one may have an extra entry in front. The
    // value is set after ConvertTextAtt, which has already shifted the old indexes, so it must
    // contain the shift itself.
    const uint16_t font = uint16_t(found + (m_prependedFont ? 1 : 0));
    e.SetU16(0, font);
    e.SetU16(2, font);
    auto& items = m_xp.m_attributes.m_textAtts.m_items;
    // Comparing the whole fixed part lets repeated characters share one attribute instead of
    // adding one per character. It works because the items still hold all their fields at this
    // time; Convert clears two of them only after the last lookup.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].fixed == e.fixed)
            return uint16_t(i);
    items.push_back(std::move(e));
    return uint16_t(items.size() - 1);
}

// Answers the height that the spacing rules of ConvertParaAtt work from. Without bit 0 at 12 the
// two heights stored in the line are simply added; with it the height has to be found from the
// characters.
int32_t CurrentToXp::LineHeight(const TC2005Line& line) const
{
    if (!(line.m_line.U32(12) & 1))
        return line.m_line.I32(4) + line.m_line.I32(8);
    const auto& items = m_cur.m_attributes.m_textAtts.m_items;
    // The height is the largest character size, starting from 6. Anchor nodes are passed over, and
    // an attribute index too high is taken as the last one. The paragraph end counts only while
    // nothing taller than 6 was met: sizes 20 and 30 followed by an end of size 40 give 30, while
    // a line with just that end gives 40.
    int32_t h = 6;
    const std::vector<uint8_t>& n = NodesOf(line);
    for (size_t at = 0; at + 8 <= n.size(); at += 8) {
        if (n[at] == 3 || items.empty())
            continue;
        const size_t i = std::min<size_t>(fw::GetU16(n.data() + at + 2), items.size() - 1);
        const int32_t size = items[i].U16(6);
        if (fw::GetU32(n.data() + at + 4) == 10 && h > 6)
            continue;
        h = std::max(h, size);
    }
    return h;
}

// Makes the 96-byte XP form of a paragraph attribute for one particular line. Because its spacing
// depends on the line's height, the same current attribute can give several XP ones. The flag
// bytes 14 and 15 are used up here and stay zero in the result, so code that needs them must read
// the current attribute, as ConvertLineList does.
XpElement CurrentToXp::ConvertParaAtt(const Element& from, const TC2005Line& line)
{
    XpElement e = Fresh(kTagParaAtt, 96);
    e.fixed[0] = from.U8(0);
    e.fixed[1] = from.U8(1);
    for (size_t off = 2; off <= 12; off += 2)
        e.SetU16(off, from.U16(off));
    for (size_t off = 16; off < 36; ++off)
        e.fixed[off] = from.U8(off);
    // Ten u16 leader characters, ended by the first zero. Up to there they are translated;
    // whatever lies behind the zero is not text and is copied untouched.
    bool ended = false;
    for (size_t off = 36; off < 56; off += 2) {
        const uint16_t c = from.U16(off);
        ended = ended || c == 0;
        e.SetU16(off, ended ? c : MapLeader(c));
    }
    for (size_t off = 56; off < 66; ++off)
        e.fixed[off] = from.U8(off);
    e.SetU16(66, from.U16(66));
    for (size_t off = 68; off < 72; ++off)
        e.fixed[off] = from.U8(off);
    for (size_t off = 72; off <= 88; off += 4)
        e.SetU32(off, from.U32(off));
    const uint8_t flags = from.U8(14);
    if (flags & 2)
        e.SetU16(8, uint16_t(int16_t(int16_t(from.U16(8)) - LineHeight(line))));
    else if (flags & 1)
        e.SetU16(8, uint16_t(int16_t(int64_t(LineHeight(line)) * (int16_t(from.U16(8)) - 100) / 100)));
    // Leaves the spacing just worked out for ConvertContent, which moves a text box's contents by
    // half of it. Bits 3 and 4 of byte 15 reading 01 mark a paragraph that contributes none. Each
    // call overwrites the last one's value.
    if (m_textBoxPending)
        m_textBoxSpacing = (from.U8(15) & 0x18) == 8 ? 0 : int16_t(e.U16(8));
    return e;
}

// Finds or adds the XP paragraph attribute for a line and returns its index. The XP table is
// filled line by line and has no fixed relation to the current one, so a paragraph index must go
// through here before it is written into an XP line.
uint16_t CurrentToXp::FindOrAddXpParaAtt(const TC2005Line& line)
{
    const TC2005AttArray& c = m_cur.m_attributes.m_paraAtts;
    TCXpParaAttArray& x = m_xp.m_attributes.m_paraAtts;
    // The first use empties the table and gives it a record. Convert resets the flag for a new run
    // and makes the table itself if nothing has done so before the pages start.
    if (!m_paraTableMade) {
        x.m_record = Fresh(kTagParaAttArray, 100);
        x.m_items.clear();
        m_paraTableMade = true;
    }
    Element def;
    def.fixed.assign(c.m_record.fixed.begin() + std::min<size_t>(4, c.m_record.fixed.size()), c.m_record.fixed.end());
    def.fixed.resize(96, 0);
    // The default in the array record is fitted to the present line as well and is therefore
    // rewritten on each call. It has to come before the line's own attribute: both calls may set
    // m_textBoxSpacing, and the later one is to count.
    const XpElement d = ConvertParaAtt(def, line);
    std::copy(d.fixed.begin(), d.fixed.end(), x.m_record.fixed.begin() + 4);
    // An index beyond the table takes the last attribute, and an empty table the default. The
    // resize pads short items to the 96 bytes read below.
    Element item = c.m_items.empty() ? def : c.m_items[std::min<size_t>(line.m_line.U16(16), c.m_items.size() - 1)];
    item.fixed.resize(96, 0);
    XpElement e = ConvertParaAtt(item, line);
    for (size_t i = 0; i < x.m_items.size(); ++i)
        if (x.m_items[i].fixed == e.fixed)
            return uint16_t(i);
    x.m_items.push_back(std::move(e));
    return uint16_t(x.m_items.size() - 1);
}

// Rewrites a line's 8-byte nodes: kind, flags, u16 attribute index, u32 value. Nodes may be
// dropped but not split, so the result is at most as long as the source and may be empty, which
// callers have to expect. The XP attribute table can grow while this runs.
void CurrentToXp::ConvertCharNodes(const std::vector<uint8_t>& from, std::vector<uint8_t>& to)
{
    to.clear();
    const auto& anchored = AnchoredList().m_frames;
    for (size_t at = 0; at + 8 <= from.size(); at += 8) {
        uint8_t node[8];
        std::copy_n(from.data() + at, 8, node);
        const uint8_t kind = node[0], flags = node[1];
        const uint16_t attIndex = fw::GetU16(node + 2);
        const uint32_t value = fw::GetU32(node + 4);
        // Pass 1: what the XP text cannot hold.
        if (kind == 3) {
            // An anchor stays in the text only if its frame is still in the list and bits 8 and 9
            // of its flags are not both clear. Frames with both clear are those MoveAnchoredFrames
            // puts on the page, where they need no anchor; one left in the text would point to a
            // frame that is no longer in the anchored list.
            const auto it = std::find_if(anchored.begin(), anchored.end(), [value](const auto& f) { return f && f->Number() == value; });
            if (it == anchored.end() || !((*it)->m_record.U8(113) & 3))
                continue;
        } else if (const uint8_t* att = TextAtt(attIndex)) {
            // Text marked by bit 1 at 26 is left out when the mode in bits 12 and 13 at 10 is 0 or
            // 1. Modes 2 and 3 stay and turn into plain text, as Convert clears both fields at the
            // end.
            const uint16_t mode = (fw::GetU16(att + 10) >> 12) & 3;
            if ((fw::GetU16(att + 26) & 2) && mode <= 1)
                continue;
        }
        // Pass 2.
        if (kind == 3 || kind == 8 || (kind == 4 && ((flags & 3) || (flags & 0x24) == 0x24))) {
            to.insert(to.end(), node, node + 8);
            continue;
        }
        const uint16_t c = uint16_t(value & 0xFFFF);
        if (c == 9 || c == 10) {
            // A paragraph end has no glyph, but its attribute carries a font. For three Chinese
            // and Japanese faces it is moved to the Korean font; the comparison is made in lower
            // case, so the spelling of the face in the file does not matter.
            if (value == 10 && TextAtt(attIndex)) {
                const Element& fonts = m_cur.m_attributes.m_fonts;
                const size_t entry = size_t(fw::GetU16(TextAtt(attIndex))) * 96;
                if (entry + 96 <= fonts.tail.size()) {
                    const QString face = FixedUnits(fonts.tail, entry + 28, 32).toLower();
                    if (face == QLatin1String("simsun") || face == QLatin1String("ms pgothic") || face == QLatin1String("ms mincho"))
                        fw::PutU16(node + 2, FindOrAddXpTextAtt(949, attIndex));
                }
            }
            to.insert(to.end(), node, node + 8);
            continue;
        }
        int codePage = CodePageOfAtt(attIndex);
        // A Hangul character in a font of another code page has no code there and would come out
        // as "?". Both the page used for the code and the node's attribute are switched, since one
        // without the other would pair a Korean code with a foreign font.
        if (IsHangul(c) && codePage != 949) {
            codePage = 949;
            fw::PutU16(node + 2, FindOrAddXpTextAtt(949, attIndex));
        }
        uint16_t hanjaIndex = 0;
        // A hanja outside the ordinary range becomes a node of kind 5 with flags 2, its value
        // holding the plane in the high half and the extended code in the low half. This comes
        // before the ordinary lookup, which would have to fall back on "?" if the page lacks the
        // character.
        if (c >= 0x4E00 && c <= 0x9FFF && IsExtendedHanja(c, &hanjaIndex)) {
            uint16_t second = 0;
            int16_t plane = 0;
            GetExtendedHanjaCode(hanjaIndex, &second, &plane);
            node[0] = 5;
            node[1] = 2;
            fw::PutU32(node + 4, uint32_t(uint16_t(plane)) << 16 | ExtendedRangeCode(c, hanjaIndex));
            to.insert(to.end(), node, node + 8);
            continue;
        }
        // Values below 256 go over unchanged. From there on only the low half is replaced by the
        // page's code and the high half is kept.
        uint32_t v = value;
        if (c >= 256)
            v = (value & 0xFFFF0000u) | CharCode(c, codePage);
        // The value 10 is what the table code below looks for as the end of a paragraph, so a node
        // with 11 counts as one from here on.
        if (v == 11)
            v = 10;
        fw::PutU32(node + 4, v);
        to.insert(to.end(), node, node + 8);
    }
}

// Converts the lines of one text, giving each its XP paragraph attribute and its translated nodes.
// The steps lean on each other: the paragraph attribute is made from the current line, before it
// is known whether any nodes survive, so a dropped line may still leave an attribute in the table.
void CurrentToXp::ConvertLineList(const TC2005LineList& from, TCXpLineList& to)
{
    to.m_record = Copy(from.m_record, kTagLineList, 4);
    to.m_lines.clear();
    const bool tableLines = !(m_cur.m_record.U32(4) & 0x21);
    for (const TC2005Line& line : from.m_lines) {
        TCXpLine x;
        x.m_line = Copy(line.m_line, kTagLine, 28);
        // Clears the bit that tells LineHeight to measure the characters. The test there reads the
        // current line, not this copy, so clearing it here does not affect the attribute made
        // next.
        x.m_line.SetU32(12, x.m_line.U32(12) & ~1u);
        x.m_line.SetU16(16, FindOrAddXpParaAtt(line));
        x.m_nodes = Fresh(kTagCharNodes, 0);
        if (line.HasNodes())
            ConvertCharNodes(NodesOf(line), x.m_nodes.fixed);
        // A line whose nodes were all dropped, such as one holding nothing but an anchor that
        // moved to the page, disappears. The count in the record is therefore set from what is
        // left.
        if (x.m_nodes.fixed.empty())
            continue;
        x.m_line.fixed[24] = 1;
        const std::vector<uint8_t>& n = x.m_nodes.fixed;
        const auto& paras = m_cur.m_attributes.m_paraAtts.m_items;
        const uint8_t para15 = paras.empty() ? 0 : paras[std::min<size_t>(line.m_line.U16(16), paras.size() - 1)].U8(15);
        // Picks out a line made of a single anchor and the paragraph end: 16 bytes are two nodes,
        // and the second one's value sits at 12. If the anchored frame is a table (type 15), the
        // line gets an attribute with no extra spacing, as the table's height would otherwise be
        // spaced out like text.
        if (tableLines && n.size() == 16 && (n[0] & 3) && (para15 & 0x18) != 8 && fw::GetU32(n.data() + 12) == 10) {
            const uint32_t id = fw::GetU32(n.data() + 4);
            const auto& body = m_cur.m_anchoredFrames.m_frames;
            if (std::any_of(body.begin(), body.end(), [id](const auto& f) { return f && f->Type() == 15 && f->Number() == id; })) {
                auto& items = m_xp.m_attributes.m_paraAtts.m_items;
                // Works on a copy because other lines may share the attribute, and because
                // push_back can move the items. An equal attribute already in the table is used
                // again.
                XpElement own = items[x.m_line.U16(16)];
                own.SetU16(8, 0);
                size_t i = 0;
                while (i < items.size() && items[i].fixed != own.fixed)
                    ++i;
                if (i == items.size())
                    items.push_back(own);
                x.m_line.SetU16(16, uint16_t(i));
            }
        }
        to.m_lines.push_back(std::move(x));
    }
    to.m_record.SetU32(0, uint32_t(to.m_lines.size()));
}

// ---- document-level records ------------------------------------------------------------------

XpElement CurrentToXp::ConvertPen(const Element& c)
{
    // The first 12 bytes agree. The current pen then has two bytes that XP lacks, so everything
    // from 14 on moves down by two, including the unaligned u16 that goes from 19 to 17.
    XpElement p = Fresh(kTagPen, 20);
    for (size_t off = 0; off < 12; ++off)
        p.fixed[off] = c.U8(off);
    p.SetU16(12, c.U16(14));
    p.SetU16(14, c.U16(16));
    p.fixed[16] = c.U8(18);
    p.SetU16(17, c.U16(19));
    p.fixed[19] = c.U8(21);
    return p;
}

XpElement CurrentToXp::ConvertBrush(const Element& c)
{
    // Brings the 36-byte brush down to 32 bytes together with its list of 4-byte entries, whose
    // count sits at 16. The count is lowered to the entries held, so that record and tail agree
    // when written.
    XpElement b = Fresh(kTagBrush, 32);
    for (size_t off = 0; off < 20; ++off)
        b.fixed[off] = c.U8(off);
    // -1 at 20 stands for no value; both that field and its companion at 28 then stay zero in the
    // XP brush.
    if (c.I32(20) != -1) {
        b.SetU32(20, c.U32(20));
        b.SetU16(28, c.U16(30));
    }
    b.SetU32(24, c.U32(24));
    b.fixed[30] = c.U8(32);
    b.fixed[31] = c.U8(33);
    const size_t n = std::min<size_t>(c.U32(16), c.tail.size() / 4);
    b.SetU32(16, uint32_t(n));
    b.tail.assign(c.tail.begin(), c.tail.begin() + ptrdiff_t(n * 4));
    return b;
}

XpElement CurrentToXp::ConvertShade(const Element& c)
{
    // As with the pen, two bytes after the first field are missing in XP, and all that follows
    // moves down by two: 6 to 4, 8 to 6, 10 to 8, 12 to 10.
    XpElement s = Fresh(kTagShade, 12);
    s.SetU32(0, c.U32(0));
    s.SetU16(4, c.U16(6));
    s.SetU16(6, c.U16(8));
    s.fixed[8] = c.U8(10);
    s.fixed[9] = c.U8(11);
    s.SetU16(10, c.U16(12));
    return s;
}

void CurrentToXp::ConvertGraphicAtt(const TC2005GrapAtt& from, TCXpGrapAtt& to)
{
    // The reset comes first so that parts the source does not have are left with the XP defaults
    // instead of whatever the target held before.
    to.Reset();
    if (from.m_grapAtt.present)
        to.m_grapAtt = Copy(from.m_grapAtt, kTagGrapAtt, 4);
    if (from.m_pen.present)
        to.m_pen = ConvertPen(from.m_pen);
    if (from.m_brush.present)
        to.m_brush = ConvertBrush(from.m_brush);
    if (from.m_shade.present)
        to.m_shade = ConvertShade(from.m_shade);
}

// The shared step for shapes, drawing objects, connectors, text art, note separators and
// header/footer graphics. Their own records are converted by the callers.
void CurrentToXp::ConvertDrawingCommon(const TC2005DrawObj& from, TCXpDrawObj& to)
{
    ConvertGraphicAtt(from, to);
    if (from.m_drawObj.present) {
        to.m_drawObj = Copy(from.m_drawObj, kTagDrawObj, 76);
        // The tail is a list of 8-byte entries counted at 68. The smaller of the count and the
        // entries held is written back, and the text art conversion later takes its outline length
        // from this corrected count.
        const size_t n = std::min<size_t>(from.m_drawObj.U32(68), from.m_drawObj.tail.size() / 8);
        to.m_drawObj.SetU32(68, uint32_t(n));
        to.m_drawObj.tail.assign(from.m_drawObj.tail.begin(), from.m_drawObj.tail.begin() + ptrdiff_t(n * 8));
    }
    for (int i = 0; i < 2; ++i)
        if (from.m_arrows[i].present)
            to.m_arrows[i] = Copy(from.m_arrows[i], kTagArrow, 28);
}

// Converts a bullet and its levels. XP keeps one character attribute and two texts in the bullet's
// record, while the current format has them in the levels, so the first level supplies them for
// the whole bullet.
void CurrentToXp::ConvertBullet(const TC2005Bullet& from, TCXpBullet& to)
{
    to.m_record = Fresh(kTagBullet, 56);
    for (size_t off = 0; off < 4; ++off)
        to.m_record.fixed[off] = from.m_record.U8(off);
    to.m_record.SetU32(4, from.m_record.U32(4));
    to.m_levels.clear();
    for (size_t i = 0; i < from.m_levels.size(); ++i) {
        const Element& l = from.m_levels[i];
        XpElement x = Fresh(kTagBulletLevel, 24);
        for (size_t off : {0, 2, 4})
            x.SetU16(off, l.U16(off));
        for (size_t off = 8; off < 12; ++off)
            x.fixed[off] = l.U8(off);
        // The bullet character in the code page of the level's face.
        const uint16_t c = l.U16(6);
        const Element& fonts = m_cur.m_attributes.m_fonts;
        // A level's own character attribute starts at 28, and its first field is the font index;
        // the bullet character has to be encoded in that font's page or it would show as another
        // sign. Hangul again overrides the font's page, and an unknown font means 949.
        const size_t entry = size_t(l.U16(28)) * 96;
        int codePage = entry + 96 <= fonts.tail.size() ? CodePageOfCharset(fonts.tail[entry + 23]) : 949;
        if (IsHangul(c))
            codePage = 949;
        x.SetU16(6, c < 0x100 ? c : CharCode(c, codePage));
        size_t at = 0;
        // Three texts with u32 unit counts follow one another in the level's tail. at keeps the
        // running byte position and is used once more below, where the first level's two further
        // texts begin right behind these.
        for (size_t off : {12, 16, 20}) {
            const size_t units = l.U32(off);
            const QByteArray b = EncodeText(Units(l.tail, at, units));
            at += 2 * units;
            x.SetU32(off, uint32_t(b.size()));
            Append(x.tail, b);
        }
        // The attribute lies at 28 to 67 of the level and goes to 12 of the bullet record, filling
        // it up to 52, where the two text lengths follow. Copying through a resized element pads a
        // short level with zeros.
        if (i == 0) {
            Element att;
            att.fixed.assign(l.fixed.begin() + std::min<size_t>(28, l.fixed.size()), l.fixed.begin() + std::min<size_t>(68, l.fixed.size()));
            att.fixed.resize(40, 0);
            const XpElement xa = ConvertTextAtt(att, m_prependedFont);
            std::copy(xa.fixed.begin(), xa.fixed.end(), to.m_record.fixed.begin() + 12);
            to.m_record.SetU32(8, l.U32(24));
            const QByteArray first = EncodeText(Units(l.tail, at, l.U16(68)));
            const QByteArray second = EncodeText(Units(l.tail, at + 2 * size_t(l.U16(68)), l.U16(70)));
            to.m_record.SetU16(52, uint16_t(first.size()));
            to.m_record.SetU16(54, uint16_t(second.size()));
            Append(to.m_record.tail, first);
            Append(to.m_record.tail, second);
        }
        to.m_levels.push_back(std::move(x));
    }
    to.m_record.fixed[1] = uint8_t(to.m_levels.size());
}

// Converts a field: its record with three texts, kind data and closing characters in one tail,
// then the extra record its kind calls for. The parts lie one behind the other without offsets, so
// at must move by the source lengths, whatever length the encoded text has.
void CurrentToXp::ConvertField(const TC2005Field& from, TCXpField& to)
{
    const Element& c = from.m_record;
    const uint32_t kind = from.KindTag();
    to.m_record = Copy(c, kTagField, 24);
    size_t at = 0;
    for (size_t field : {16, 18, 20}) {
        const size_t units = c.U16(field);
        QByteArray b = EncodeText(Units(c.tail, at, units));
        at += 2 * units;
        // The second and third texts are written as a single zero byte when empty, with a length
        // of 1. The first may have length 0.
        if (b.isEmpty() && field != 16)
            b = QByteArray(1, '\0');
        to.m_record.SetU16(field, uint16_t(b.size()));
        Append(to.m_record.tail, b);
    }
    // Kind data: the table of contents' units as they are with the leader translated, the
    // formula kinds' units as they are, every other kind one character in four bytes.
    const size_t units = std::min<size_t>(c.U32(8), c.tail.size() > at ? (c.tail.size() - at) / 2 : 0);
    std::vector<uint8_t> data;
    if (kind == 0x11010304 || kind == 0x1101030c || kind == 0x11010310 || kind == 0x11010311) {
        data.assign(c.tail.begin() + ptrdiff_t(at), c.tail.begin() + ptrdiff_t(at + 2 * units));
        // The leader character sits at byte 10 of the table of contents data, so shorter data is
        // left alone. Hyphen, full stop and underscore need no translation.
        if (kind == 0x11010304 && data.size() >= 12) {
            const uint16_t leader = fw::GetU16(data.data() + 10);
            if (leader != 0x2D && leader != 0x2E && leader != 0x5F)
                fw::PutU16(data.data() + 10, MapLeader(leader));
        }
        to.m_record.SetU32(8, uint32_t(units));
    } else {
        // One character takes four bytes here, its code in the first two and zeros behind. The
        // count is kept in two-byte steps and so doubles: 5 characters give 20 bytes and a count
        // of 10.
        for (size_t i = 0; i < units; ++i) {
            const uint16_t u = fw::GetU16(c.tail.data() + at + 2 * i);
            const uint16_t code = u < 0x100 ? u : CharCode(u, 949);
            data.push_back(uint8_t(code));
            data.push_back(uint8_t(code >> 8));
            data.push_back(0);
            data.push_back(0);
        }
        to.m_record.SetU32(8, uint32_t(units * 2));
    }
    to.m_record.tail.insert(to.m_record.tail.end(), data.begin(), data.end());
    at += 2 * units;
    // The closing characters follow the kind data and take two bytes apiece, so their count does
    // not change. Subtracting at only when the tail reaches that far avoids an unsigned wrap on
    // short data.
    const size_t finals = std::min<size_t>(c.U32(12), c.tail.size() > at ? (c.tail.size() - at) / 2 : 0);
    to.m_record.SetU32(12, uint32_t(finals));
    for (size_t i = 0; i < finals; ++i) {
        const uint16_t u = fw::GetU16(c.tail.data() + at + 2 * i);
        const uint16_t code = u < 0x100 ? u : CharCode(u, 949);
        to.m_record.tail.push_back(uint8_t(code));
        to.m_record.tail.push_back(uint8_t(code >> 8));
    }

    to.m_kind = {};
    to.m_nodes = {};
    const Element& k = from.m_kind;
    switch (kind) {
    case 0x11010302:
        to.m_kind = Copy(k, kTagIndexSettings, 8);
        ConvertTexts(k, to.m_kind, {0, 2, 4});
        // The index entry's own nodes go through ConvertCharNodes, which may drop them all. The
        // flag at 6 is therefore set from the outcome and not copied, so it does not announce a
        // node record that has nothing in it.
        if (k.U8(6) && from.m_nodes.present) {
            to.m_nodes = Fresh(kTagCharNodes, 0);
            ConvertCharNodes(from.m_nodes.fixed.empty() ? from.m_nodes.tail : from.m_nodes.fixed, to.m_nodes.fixed);
        }
        to.m_kind.fixed[6] = to.m_nodes.present && !to.m_nodes.fixed.empty() ? 1 : 0;
        break;
    case 0x11010306: to.m_kind = Copy(k, kind, 8); break;
    case 0x11010307:
        to.m_kind = Copy(k, kind, 16);
        ConvertTexts(k, to.m_kind, {4, 6, 8, 10});
        break;
    case 0x11010308:
        to.m_kind = Copy(k, kind, 8);
        ConvertTexts(k, to.m_kind, {2, 4});
        break;
    case 0x1101030a: to.m_kind = Copy(k, kind, 4); break;
    case 0x1101030b:
    case 0x1101030d: {
        to.m_kind = Copy(k, kind, 4);
        // The text is taken from the tail's length and ended at its first zero; the stored count
        // is not used but replaced by the encoded length.
        QString s = Units(k.tail, 0, k.tail.size() / 2);
        if (const qsizetype z = s.indexOf(QChar(0)); z >= 0)
            s.truncate(z);
        const QByteArray b = EncodeText(s);
        to.m_kind.SetU16(0, uint16_t(b.size()));
        Append(to.m_kind.tail, b);
        break;
    }
    case 0x1101030e: {
        to.m_kind = Fresh(kind, 8);
        to.m_kind.SetU32(4, k.U32(4));
        const size_t n = std::min<size_t>(k.U32(0), k.tail.size() / 2);
        std::vector<QByteArray> items;
        // The tail starts with n u16 lengths, and the texts begin behind them at n * 2. The items
        // are collected first because the XP form has the same order, all lengths before all
        // texts. Each text gains a zero byte that its length includes, so two Latin letters are
        // stored with length 3.
        size_t textAt = n * 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t len = fw::GetU16(k.tail.data() + 2 * i);
            QByteArray b = EncodeText(Units(k.tail, textAt, len));
            textAt += 2 * len;
            b.append('\0');
            items.push_back(b);
        }
        to.m_kind.SetU32(0, uint32_t(n));
        for (const QByteArray& b : items) {
            to.m_kind.tail.push_back(uint8_t(b.size()));
            to.m_kind.tail.push_back(uint8_t(b.size() >> 8));
        }
        for (const QByteArray& b : items)
            Append(to.m_kind.tail, b);
        break;
    }
    case 0x1101030f: {
        to.m_kind = Copy(k, kind, 4);
        const QByteArray b = EncodeText(Units(k.tail, 0, k.U32(0)));
        to.m_kind.SetU32(0, uint32_t(b.size()));
        Append(to.m_kind.tail, b);
        break;
    }
    default: break;
    }
}

// Builds the 304-byte document record. Bit 10 of the first flags is cleared and the current u32 at
// 4 has no place in XP, so the fields behind it move down by four.
void CurrentToXp::ConvertDocumentRecord()
{
    const Element& c = m_cur.m_record;
    XpElement& x = m_xp.m_record;
    x = Fresh(0x10000000, 304);
    x.SetU32(0, c.U32(0) & ~0x400u);
    x.SetU32(4, c.U32(8));
    x.SetU32(8, c.U32(12));
    x.SetU32(12, c.U32(16));
    for (size_t i = 0; i < 20; ++i)
        x.fixed[16 + i] = c.U8(20 + i);
    x.SetU16(36, c.U16(40));
    // The document's text in code page 949, cut at a character to fit 259 bytes.
    PutFixed(x.fixed, 40, 259, FixedUnits(c.fixed, 44, 260));
    // The flag is set only if the form grid's record is really there, and the same flag then
    // decides whether the record is copied. This keeps the two in step.
    x.fixed[300] = m_cur.HasFormGrid() && m_cur.m_formGrid.m_record.present ? 1 : 0;
    x.fixed[301] = c.U8(565);
    if (x.fixed[300]) {
        m_xp.m_formGrid.m_record = Copy(m_cur.m_formGrid.m_record, kTagFormGrid, 68);
        m_xp.m_formGrid.m_record.tail = m_cur.m_formGrid.m_record.tail;
    }
}

// Converts the tables that the text and the frames refer to. The order inside matters: the font
// table decides whether indexes shift, the character attributes follow it, and styles, fields and
// bullets come after both since they use the shift or add attributes.
void CurrentToXp::ConvertAttributeTables()
{
    TC2005Attributes& c = m_cur.m_attributes;
    TCXpAttributes& x = m_xp.m_attributes;

    // Page numbering: 320-byte entries become 176-byte ones.
    {
        const Element& p = c.m_pagination.m_record;
        XpElement r = Copy(p, kTagPagination, 8);
        // The record states its own entry size, which must match the entries built below: 32 bytes
        // as they are, then two texts of 40 bytes and two of 32, which makes 176.
        r.SetU16(4, 176);
        const size_t n = std::min<size_t>(p.U16(2), p.tail.size() / 320);
        r.SetU16(2, uint16_t(n));
        for (size_t i = 0; i < n; ++i) {
            std::vector<uint8_t> in(p.tail.begin() + ptrdiff_t(i * 320), p.tail.begin() + ptrdiff_t(i * 320 + 320));
            std::vector<uint8_t> out(176, 0);
            std::copy_n(in.begin(), 32, out.begin());
            // Half the field's width in characters is kept, so that the text fits even if each one
            // takes two bytes: 20 characters need at most 40 bytes.
            PutFixed(out, 32, 40, FixedUnits(in, 32, 40).left(20));
            PutFixed(out, 72, 40, FixedUnits(in, 112, 40).left(20));
            PutFixed(out, 112, 32, FixedUnits(in, 192, 32).left(16));
            PutFixed(out, 144, 32, FixedUnits(in, 256, 32).left(16));
            r.tail.insert(r.tail.end(), out.begin(), out.end());
        }
        x.m_pagination.m_record = std::move(r);
    }

    // Typesetting: bookmarks, notes with their separators, captions, book binding.
    {
        const TC2005TypesetInfo& ct = c.m_typeset;
        TCXpTypesetInfo& t = x.m_typeset;
        t.m_bookmarks.m_record = Copy(ct.m_bookmarks.m_record, kTagBookmarkArray, 4);
        t.m_bookmarks.m_bookmarks.clear();
        for (const Element& b : ct.m_bookmarks.m_bookmarks) {
            XpElement e = Copy(b, kTagBookmark, 4);
            e.tail.clear();
            if (b.U16(2))
                ConvertTexts(b, e, {2});
            t.m_bookmarks.m_bookmarks.push_back(std::move(e));
        }
        for (int i = 0; i < 2; ++i) {
            t.m_notes[i] = Copy(ct.m_notes[i].m_record, kTagNote, 20);
            ConvertTexts(ct.m_notes[i].m_record, t.m_notes[i], {14});
            ConvertDrawingCommon(ct.m_notes[i].m_separator, t.m_separators[i]);
        }
        t.m_captionArray = Copy(ct.m_captions.m_record, kTagCaptionArray, 8);
        t.m_captions.clear();
        for (const Element& cap : ct.m_captions.m_items) {
            XpElement e = Copy(cap, kTagCaption, 16);
            ConvertTexts(cap, e, {4});
            t.m_captions.push_back(std::move(e));
        }
        const Element& bb = ct.m_bookBinding;
        t.m_bookBinding = Copy(bb, kTagBookBinding, 4);
        // The tail holds n u16 lengths and then the texts, so the first text starts at n * 2.
        // Lengths are units on reading and bytes on writing, which is why all texts are encoded
        // before the first length is put out.
        const size_t n = std::min<size_t>(bb.U16(0), bb.tail.size() / 2);
        std::vector<QByteArray> texts;
        size_t at = n * 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t units = fw::GetU16(bb.tail.data() + 2 * i);
            texts.push_back(EncodeText(Units(bb.tail, at, units)));
            at += 2 * units;
        }
        t.m_bookBinding.SetU16(0, uint16_t(n));
        for (const QByteArray& b : texts) {
            t.m_bookBinding.tail.push_back(uint8_t(b.size()));
            t.m_bookBinding.tail.push_back(uint8_t(b.size() >> 8));
        }
        for (const QByteArray& b : texts)
            Append(t.m_bookBinding.tail, b);
    }

    ConvertFontTable();
    ConvertTextAttTable();

    // Styles with their bullets; the character attribute's faces follow the font table.
    x.m_styles.m_record = Copy(c.m_styles.m_record, kTagStyleArray, 4);
    x.m_styles.m_styles.clear();
    for (const TC2005StyleAtt& s : c.m_styles.m_styles) {
        TCXpStyleAtt xs;
        xs.m_record = Copy(s.m_record, kTagStyle, 164);
        // The style holds a character attribute starting at 8, so its two font indexes are at 8
        // and 10. They need the same shift as those in the attribute table.
        if (m_prependedFont) {
            xs.m_record.SetU16(8, uint16_t(xs.m_record.U16(8) + 1));
            xs.m_record.SetU16(10, uint16_t(xs.m_record.U16(10) + 1));
        }
        // A nonzero value at 62 marks the one at 56 as a percentage. It becomes an absolute
        // amount, (160 - 100) * 20 / 10 = 120 for 160, and the mark is cleared so that it is not
        // read as a percentage again.
        if (s.m_record.U16(62)) {
            xs.m_record.SetU16(62, 0);
            xs.m_record.SetU16(56, uint16_t(int16_t(int16_t((int32_t(s.m_record.U16(56)) - 100) * 20) / 10)));
        }
        ConvertTexts(s.m_record, xs.m_record, {2, 4, 6});
        if (s.m_bullet) {
            xs.m_bullet = std::make_unique<TCXpBullet>();
            ConvertBullet(*s.m_bullet, *xs.m_bullet);
        }
        xs.m_record.fixed[158] = xs.m_bullet ? 1 : 0;
        x.m_styles.m_styles.push_back(std::move(xs));
    }

    x.m_fields.m_record = Copy(c.m_fields.m_record, kTagFieldArray, 4);
    x.m_fields.m_fields.clear();
    for (const TC2005Field& f : c.m_fields.m_fields) {
        // A field of the base kind (the array's placeholder) has no XP form.
        if (f.KindTag() < 0x11010302 || f.KindTag() > 0x11010311)
            continue;
        x.m_fields.m_fields.emplace_back();
        ConvertField(f, x.m_fields.m_fields.back());
    }

    if (c.m_grapAtt.m_grapAtt.present)
        ConvertGraphicAtt(c.m_grapAtt, x.m_grapAtt);
    else
        x.m_grapAtt.Reset();

    x.m_bullets.m_record = Copy(c.m_bullets.m_record, kTagBulletArray, 4);
    x.m_bullets.m_bullets.clear();
    for (const TC2005Bullet& b : c.m_bullets.m_bullets) {
        x.m_bullets.m_bullets.emplace_back();
        ConvertBullet(b, x.m_bullets.m_bullets.back());
    }

    x.m_zelOp.m_record = Copy(c.m_zelOp.m_record, kTagZelOp, 48);
    // The vectors have the same contents in both formats and only change their tag. An element
    // that was absent is replaced by an empty one with a count of zero.
    x.m_zelOp.m_vectors = c.m_zelOp.m_vectors;
    x.m_zelOp.m_vectors.tag = kTagVectorArray;
    if (!x.m_zelOp.m_vectors.present)
        x.m_zelOp.m_vectors = Fresh(kTagVectorArray, 4);

    x.m_tableManager.m_record = Copy(c.m_tableManager.m_record, kTagTableManager, 4);

    x.m_label.m_record = Copy(c.m_label.m_record, kTagLabel, 52);
    ConvertTexts(c.m_label.m_record, x.m_label.m_record, {40});

    x.m_namedItems.m_record = Fresh(kTagNamedItemList, 4);

    // Presentation settings and the sound list as one record.
    {
        const Element& p = c.m_present.m_record;
        x.m_present.m_record = p.present ? Copy(p, kTagPresentObj, 76) : Fresh(kTagPresentObj, 76);
        x.m_present.m_record.tail = p.tail;
        // The sounds are packed into one byte list: a count, then for each sound two numbers, a
        // zero-ended name, the data's size and the data. As names vary in length there are no
        // fixed offsets, and the entries can only be read in order.
        std::vector<uint8_t> list(4, 0);
        fw::PutU32(list.data(), uint32_t(c.m_present.m_sounds.size()));
        uint8_t word[4];
        const auto put = [&list, &word](uint32_t v) {
            fw::PutU32(word, v);
            list.insert(list.end(), word, word + 4);
        };
        for (const TC2005PresentObj::Sound& s : c.m_present.m_sounds) {
            put(s.a);
            put(s.b);
            const QByteArray name = EncodeText(s.name);
            list.insert(list.end(), name.begin(), name.end());
            list.push_back(0);
            put(uint32_t(s.data.size()));
            list.insert(list.end(), s.data.begin(), s.data.end());
        }
        x.m_present.m_sounds.m_record = Fresh(kTagSoundList, 0);
        x.m_present.m_sounds.m_record.fixed = std::move(list);
    }
}

// The two name lengths of an attachment are byte counts in the current format too, hence the
// halving to get units. The other tables count in units, so ConvertTexts would read too far here.
void CurrentToXp::ConvertAttachments()
{
    const TC2005AttachArray& c = m_cur.m_attachments;
    TCXpAttachArray& x = m_xp.m_attachments;
    x.m_record = Copy(c.m_record, kTagAttachArray, 4);
    x.m_items.clear();
    for (const Element& a : c.m_items) {
        XpElement e = Copy(a, kTagAttachFile, 12);
        const size_t first = a.U16(8) / 2, second = a.U16(10) / 2;
        const QByteArray b1 = EncodeText(Units(a.tail, 0, first)), b2 = EncodeText(Units(a.tail, 2 * first, second));
        e.SetU16(8, uint16_t(b1.size()));
        e.SetU16(10, uint16_t(b2.size()));
        Append(e.tail, b1);
        Append(e.tail, b2);
        x.m_items.push_back(std::move(e));
    }
}

void CurrentToXp::ConvertImageStore()
{
    m_xp.m_images.m_record = Copy(m_cur.m_images.m_record, kTagImageStack, 4);
    m_xp.m_images.m_items.clear();
    for (const Element& c : m_cur.m_images.m_items) {
        XpElement e = Copy(c, kTagImageItem, 56);
        // The tail is the name followed by the picture's own bytes. The name is encoded and its
        // length at 52 replaced; the rest is carried over as it is from the end of the old name, 2
        // * units.
        const size_t units = std::min<size_t>(c.U16(52), c.tail.size() / 2);
        if (units) {
            const QByteArray name = EncodeText(Units(c.tail, 0, units));
            e.SetU16(52, uint16_t(name.size()));
            Append(e.tail, name);
        }
        e.tail.insert(e.tail.end(), c.tail.begin() + ptrdiff_t(2 * units), c.tail.end());
        m_xp.m_images.m_items.push_back(std::move(e));
    }
    m_xp.m_images.m_record.SetU32(0, uint32_t(m_xp.m_images.m_items.size()));
}

// ---- pages and frames ------------------------------------------------------------------------

void CurrentToXp::AdjustAnchor(uint32_t a, TCXpFrame& to) const
{
    // Settles the anchor kind at byte 14 of a converted frame from the current flags. It expects
    // the byte as ConvertFrame leaves it, with 2 and 3 exchanged. While frames move to a page, a 3
    // becomes 0. Otherwise a 3 without bits 8 and 9 gets bit 8 set, and a frame that has just bit
    // 8 of the two gets kind 0.
    const uint32_t b = a & 0x3FFFFF;
    if (m_moving) {
        if (to.m_record.U8(14) == 3)
            to.m_record.fixed[14] = 0;
    } else if (!(b & 0x300) && to.m_record.U8(14) == 3) {
        to.m_record.SetU32(112, (b & ~0x300u) | 0x100);
    } else if (((a >> 8) & 3) == 1) {
        to.m_record.fixed[14] = 0;
    }
}

void CurrentToXp::ConvertShape(const TC2005Frame& from, TCXpFrame& to)
{
    // Gives the frame an XP shape if its family number at 116 is one XP knows and the source holds
    // a shape. If not, the target has none, and ConvertFrame then clears the family number.
    const uint32_t family = from.m_record.U32(116);
    to.m_shape.reset();
    if (!TCXpTemplate::IsShapeFamily(family) || !from.m_shape)
        return;
    auto shape = std::make_unique<TCXpTemplate>(family);
    const Element& ct = from.m_shape->m_template;
    shape->m_template = Copy(ct, kTagTemplate, 72);
    shape->m_template.SetU32(0, MapShapeCode(ct.U32(0)));
    shape->m_template.tail = ct.tail;
    const Element& cf = from.m_shape->m_familyRecord;
    if (const uint32_t tag = TCXpTemplate::FamilyRecordTag(family)) {
        shape->m_familyRecord = Fresh(tag, TCXpTemplate::FamilyRecordSize(family));
        // A block arrow's own record is 24 bytes and goes over whole; the other families with a
        // record have a single u32 to carry, zero if the source has no record.
        if (family == kTagBlockArrow) {
            for (size_t off = 0; off < 24; ++off)
                shape->m_familyRecord.fixed[off] = cf.U8(off);
        } else {
            shape->m_familyRecord.SetU32(0, cf.present ? cf.U32(0) : 0);
        }
    }
    ConvertDrawingCommon(*from.m_shape, *shape);
    to.m_shape = std::move(shape);
}

namespace {

// The default border shape table cells without a graphic get.
std::unique_ptr<TCXpTemplate> DefaultBorderShape()
{
    auto s = std::make_unique<TCXpTemplate>(kTagBorderShape);
    s->m_template = Fresh(kTagTemplate, 72);
    s->m_template.SetU32(0, 1);
    s->m_grapAtt = Fresh(kTagGrapAtt, 4);
    s->m_drawObj = Fresh(kTagDrawObj, 76);
    s->m_drawObj.SetU16(0, 7);
    s->m_drawObj.fixed[2] = 1;
    for (XpElement& a : s->m_arrows)
        a = Fresh(kTagArrow, 28);
    s->m_pen = Fresh(kTagPen, 20);
    s->m_pen.SetU32(0, 5);
    s->m_pen.SetU32(8, 0xFFFFFF);
    s->m_pen.fixed[16] = 2;
    s->m_brush = Fresh(kTagBrush, 32);
    s->m_brush.SetU32(24, 0xFFFFFF);
    s->m_brush.fixed[30] = 2;
    s->m_shade = Fresh(kTagShade, 12);
    s->m_shade.fixed[8] = 2;
    return s;
}

} // namespace

// Fills in what the frame's type asks for, at most one content. If the type and the holder do not
// match, or nothing is left after conversion, the target stays empty; ConvertFrame reads this back
// to set the content flag.
void CurrentToXp::ConvertContent(const TC2005Frame& from, TCXpFrame& to)
{
    const uint8_t type = from.Type();
    if (type == 1 && from.m_group) {
        to.m_group = std::make_unique<TCXpFrameList>();
        to.m_group->m_record = Fresh(kTagFrameList, 4);
        // Members are whole frames, so this goes back through ConvertFrame and handles groups
        // within groups. Their anchors are settled here because ConvertFrame leaves that to its
        // callers.
        for (const auto& member : from.m_group->m_frames)
            if (member) {
                std::unique_ptr<TCXpFrame> m = ConvertFrame(*member);
                AdjustAnchor(member->m_record.U32(112), *m);
                to.m_group->m_frames.push_back(std::move(m));
            }
    } else if (type >= 4 && type <= 10 && from.m_drawObj) {
        auto obj = std::make_unique<TCXpDrawObj>();
        ConvertDrawingCommon(*from.m_drawObj, *obj);
        to.m_drawObj = std::move(obj);
    } else if (type == 21 && from.m_drawObj) {
        auto linker = std::make_unique<TCXpLinker>();
        ConvertDrawingCommon(*from.m_drawObj, *linker);
        const auto* c = dynamic_cast<const TC2005Linker*>(from.m_drawObj.get());
        linker->m_linker = c ? Copy(c->m_linker, kTagLinker, 40) : Fresh(kTagLinker, 40);
        to.m_drawObj = std::move(linker);
    } else if (type == 22 && from.m_drawObj) {
        auto art = std::make_unique<TCXpTexture>();
        ConvertDrawingCommon(*from.m_drawObj, *art);
        const auto* c = dynamic_cast<const TC2005Texture*>(from.m_drawObj.get());
        XpElement a = Fresh(kTagTextArt, 92);
        if (c) {
            // The face at 52 shrinks from 64 to 32 bytes, so the fields behind it move down by 32:
            // 116 to 84, 118 to 86, 119 to 87, 121 to 89.
            const Element& ca = c->m_textArt;
            for (size_t off = 0; off < 52; ++off)
                a.fixed[off] = ca.U8(off);
            PutFixed(a.fixed, 52, 32, FixedUnits(ca.fixed, 52, 32));
            const size_t units = std::min<size_t>(ca.U16(116), ca.tail.size() / 2);
            const QByteArray text = EncodeText(Units(ca.tail, 0, units));
            a.SetU16(84, uint16_t(text.size()));
            a.fixed[86] = ca.U8(118);
            a.SetU16(87, ca.U16(119));
            a.fixed[89] = ca.U8(121);
            Append(a.tail, text);
            // Behind the text lies one byte for each entry of the drawing record's list. The count
            // is read from the converted drawing record, so ConvertDrawingCommon must have run,
            // and it is limited to the bytes that remain after the text.
            const size_t outline = std::min<size_t>(art->m_drawObj.U32(68), ca.tail.size() - 2 * units);
            a.tail.insert(a.tail.end(), ca.tail.begin() + ptrdiff_t(2 * units), ca.tail.begin() + ptrdiff_t(2 * units + outline));
        }
        art->m_textArt = std::move(a);
        to.m_drawObj = std::move(art);
    } else if (type == 14 && from.m_oleItem) {
        // The object's storage travels in memory and is written with the XP document.
        const TC2005OleItem& c = *from.m_oleItem;
        auto item = std::make_unique<TCXpOleItem>();
        item->m_record = Copy(c.m_record, kTagOleItem, 64);
        // The kinds are numbered differently: 4 becomes 2, 2 becomes 0, and the others keep their
        // number.
        item->m_kind = c.m_kind == 4 ? 2 : c.m_kind == 2 ? 0 : c.m_kind;
        item->m_data = c.m_data;
        if (c.m_storage) {
            item->m_storage = fw::CompoundFile::CreateInMemory();
            CopyStorage(*c.m_storage->Root(), *item->m_storage->Root());
        }
        to.m_oleItem = std::move(item);
    } else if (type == 15 && from.m_table) {
        if (from.m_table->m_record.U32(12) != 0 && !from.m_table->m_rows.empty()) {
            // The former state is put back instead of false, so that a table inside another
            // table's cell does not end the outer one's state too early.
            const bool saved = m_inTable;
            m_inTable = true;
            ConvertTable(from, to);
            m_inTable = saved;
        }
    } else if (IsTextContentType(type) && from.m_lines) {
        if (type == 3) {
            m_textBoxPending = true;
            m_textBoxSpacing = 0;
        }
        auto lines = std::make_unique<TCXpLineList>();
        const bool wasPending = m_textBoxPending;
        // Only the text box's first paragraph gives the spacing.
        ConvertLineList(*from.m_lines, *lines);
        if (!lines->m_lines.empty())
            to.m_lines = std::move(lines);
        // The text box's spacing, gathered by ConvertParaAtt while its lines were converted, is
        // added by half to the fields at 60 and 68. The division drops the remainder, so 15 adds
        // 7.
        if (wasPending && type == 3 && m_textBoxSpacing != 0) {
            to.m_record.SetU32(60, uint32_t(to.m_record.I32(60) + m_textBoxSpacing / 2));
            to.m_record.SetU32(68, uint32_t(to.m_record.I32(68) + m_textBoxSpacing / 2));
        }
        if (type == 3)
            m_textBoxPending = false;
    }
}

// Converts one frame with its shape, presentation and record info and its content. Table cells
// take their own path: they are never picture frames and always end up with a border shape.
// Placement on a page or in the anchored list is left to the caller.
std::unique_ptr<TCXpFrame> CurrentToXp::ConvertFrame(const TC2005Frame& from, bool tableCell)
{
    const uint32_t flags = from.m_record.U32(112);
    const bool picture = (flags & 0x8000) && !tableCell;
    std::unique_ptr<TCXpFrame> to = picture ? std::make_unique<TCXpImgObj>() : std::make_unique<TCXpFrame>();
    if (picture) {
        auto* x = static_cast<TCXpImgObj*>(to.get());
        const auto* c = dynamic_cast<const TC2005ImgObj*>(&from);
        XpElement p = Fresh(kTagPicture, 308);
        if (c) {
            const Element& cp = c->m_picture;
            // The file name goes from 260 units to 260 bytes, so each field behind it moves down
            // by 260: 520 to 260, 536 to 276, 544 to 284.
            PutFixed(p.fixed, 0, 260, FixedUnits(cp.fixed, 0, 260));
            p.SetU32(260, cp.U32(520));
            p.SetU16(264, cp.U16(524));
            p.SetU16(266, cp.U16(526));
            p.SetU32(268, cp.U32(528));
            p.SetU32(272, cp.U32(532));
            for (size_t i = 0; i < 4; ++i)
                p.SetU16(276 + 2 * i, cp.U16(536 + 2 * i));
            for (size_t i = 0; i < 4; ++i)
                p.SetU32(284 + 4 * i, cp.U32(544 + 4 * i));
            if (c->m_animation.present) {
                x->m_animation = Copy(c->m_animation, kTagAnimation, 8);
                for (const Element& f : c->m_animationFrames)
                    x->m_animationFrames.push_back(Copy(f, kTagAnimationFrame, 28));
            }
            // Mirrored pictures: the crop of the side that shows.
            const uint16_t mirror = p.U16(264);
            // The crop values are parts of 100000 measured from one side. When the picture is
            // mirrored, the two of an axis change places and are measured from the other side:
            // 10000 and 70000 become 30000 and 90000. Both are read before either is written.
            if (mirror & 2) {
                const uint32_t a = p.U32(288), b = p.U32(296);
                p.SetU32(288, 100000 - b);
                p.SetU32(296, 100000 - a);
            }
            if (mirror & 1) {
                const uint32_t a = p.U32(284), b = p.U32(292);
                p.SetU32(284, 100000 - b);
                p.SetU32(292, 100000 - a);
            }
        }
        x->m_picture = std::move(p);
    }
    XpElement r = Copy(from.m_record, kTagFrame, 124);
    // The two formats number these two kinds the other way round. AdjustAnchor and the code that
    // moves frames test the exchanged value.
    switch (r.U8(14)) {
    case 2: r.fixed[14] = 3; break;
    case 3: r.fixed[14] = 2; break;
    default: break;
    }
    uint32_t xpFlags = flags & 0x3FFFFF;
    if (tableCell)
        xpFlags &= ~0x8000u;
    r.SetU32(112, xpFlags);
    to->m_record = std::move(r);
    // A cell that was a picture frame becomes an ordinary one with the default border. Its family
    // number is set together with the shape, as the two have to agree.
    if (tableCell && (flags & 0x8000)) {
        to->m_record.SetU32(116, kTagBorderShape);
        to->m_shape = DefaultBorderShape();
    } else {
        ConvertShape(from, *to);
    }
    if (tableCell) {
        if (!to->m_shape) {
            to->m_record.SetU32(116, kTagBorderShape);
            to->m_shape = DefaultBorderShape();
        }
        // The cell's visible lines come from the cell record, which ConvertCell fills, so the
        // shape's pen is set to the same values for all cells whatever the source had. A shape
        // code without an XP counterpart is replaced by 1.
        to->m_shape->m_pen.SetU32(0, 5);
        to->m_shape->m_pen.SetU32(4, 0xFFFFFF);
        to->m_shape->m_pen.SetU32(8, 0xFFFFFF);
        to->m_shape->m_pen.fixed[16] = 2;
        if (to->m_shape->m_template.U32(0) == 0)
            to->m_shape->m_template.SetU32(0, 1);
    }
    // No family number may remain without a shape behind it, since the number announces the
    // shape's records.
    if (!to->m_shape && TCXpTemplate::IsShapeFamily(to->m_record.U32(116)))
        to->m_record.SetU32(116, 0);
    // This flag and the one at 121 are set only if the source both claims the element and holds
    // it, and the element is then copied under the same condition.
    to->m_record.fixed[120] = from.m_record.U8(120) && from.m_presentFrame.present ? 1 : 0;
    if (to->m_record.fixed[120])
        to->m_presentFrame = Copy(from.m_presentFrame, kTagPresentFrame, 24);
    to->m_record.fixed[121] = from.m_record.U8(121) && from.m_recInfo.present ? 1 : 0;
    if (to->m_record.fixed[121]) {
        const Element& c = from.m_recInfo;
        XpElement e = Fresh(kTagFrameRecInfo, 48);
        e.SetU16(0, c.U16(0));
        e.SetU16(2, c.U16(2));
        PutFixed(e.fixed, 4, 21, FixedUnits(c.fixed, 4, 21));
        e.fixed[25] = c.U8(46);
        e.SetU16(26, c.U16(48));
        for (size_t i = 0; i < 4; ++i)
            e.fixed[28 + i] = c.U8(50 + i);
        e.SetU32(32, c.U32(56));
        e.SetU16(36, c.U16(60));
        e.fixed[38] = c.U8(62);
        e.fixed[39] = c.U8(63);
        size_t at = 0;
        // Moves one of the four texts in the tail and writes its new length. Wide ones are counted
        // in units and encoded; the other is counted in bytes and copied as held. The lambda
        // advances at, so the calls below must keep the order of the tail.
        const auto text = [&](size_t curLength, size_t xpLength, bool wide) {
            const size_t n = c.U16(curLength);
            if (wide) {
                const QByteArray b = EncodeText(Units(c.tail, at, n));
                e.SetU16(xpLength, uint16_t(b.size()));
                Append(e.tail, b);
                at += 2 * n;
            } else {
                const size_t have = at < c.tail.size() ? std::min(n, c.tail.size() - at) : 0;
                e.SetU16(xpLength, uint16_t(have));
                e.tail.insert(e.tail.end(), c.tail.begin() + ptrdiff_t(at), c.tail.begin() + ptrdiff_t(at + have));
                at += n;
            }
        };
        text(64, 40, true);
        text(66, 42, false);
        text(68, 44, true);
        text(70, 46, true);
        to->m_recInfo = std::move(e);
    }
    ConvertContent(from, *to);
    to->m_record.SetU32(112, xpFlags);
    // Set from what the target really holds: a table without rows or a text whose lines all
    // vanished leaves the frame marked as empty.
    to->m_record.fixed[122] = to->m_group || to->m_lines || to->m_drawObj || to->m_oleItem || to->m_table ? 1 : 0;
    return to;
}

void CurrentToXp::ConvertFrameList(const TC2005FrameList& from, TCXpFrameList& to)
{
    to.m_record = Fresh(kTagFrameList, 4);
    to.m_frames.clear();
    for (const auto& f : from.m_frames)
        if (f)
            to.m_frames.push_back(ConvertFrame(*f));
}

// Adds the numbers of the frames anchored in these lines and follows each into its own content,
// since an anchored frame can hold text with further anchors.
void CurrentToXp::CollectLineReferences(const TC2005LineList& lines, int depth)
{
    const auto& anchored = AnchoredList().m_frames;
    for (const TC2005Line& line : lines.m_lines) {
        const std::vector<uint8_t>& n = NodesOf(line);
        for (size_t at = 0; at + 8 <= n.size(); at += 8) {
            // Ends the search once there are more references than anchored frames. Without it,
            // frames whose texts refer to each other would be followed again and again.
            if (m_references.size() > anchored.size())
                return;
            if (!(n[at] & 3))
                continue;
            const uint32_t id = fw::GetU32(n.data() + at + 4);
            m_references.push_back(id);
            for (const auto& f : anchored)
                if (f && f->Number() == id && f->HasContent()) {
                    CollectReferences(*f, depth + 1);
                    break;
                }
        }
    }
}

// Follows the kinds of frame that can contain text: groups through their members, text frames
// through their lines, tables through the lines of their cells. The depth limit keeps deep or
// circular nesting from using up the stack.
void CurrentToXp::CollectReferences(const TC2005Frame& frame, int depth)
{
    if (depth > 64)
        return;
    const uint8_t type = frame.Type();
    if (type == 1 && frame.m_group) {
        for (const auto& m : frame.m_group->m_frames)
            if (m)
                CollectReferences(*m, depth + 1);
    } else if (frame.m_lines && (type == 2 || type == 3 || type == 16 || type == 19 || type == 20)) {
        CollectLineReferences(*frame.m_lines, depth);
    } else if (type == 15 && frame.m_table) {
        for (const TC2005TableRow& row : frame.m_table->m_rows)
            for (const TC2005TableCell& cell : row.m_cells)
                if (cell.m_frame && cell.m_frame->m_lines)
                    CollectLineReferences(*cell.m_frame->m_lines, depth);
    }
}

// Takes out of the anchored list the frames that XP keeps on the page itself. First come those the
// page's text refers to, then those that name the page by number; both need bits 8 and 9 of the
// flags clear. The frames are erased from the current document, so what is left afterwards is what
// ConvertLeftoverAnchoredFrames handles.
void CurrentToXp::MoveAnchoredFrames(TC2005Page& from, TCXpPage& to)
{
    m_moving = true;
    to.m_anchored.m_record = Fresh(kTagFrameList, 4);
    to.m_anchored.m_frames.clear();
    const std::vector<uint32_t> saved = m_references;
    for (const TC2005FrameList* list : {&from.m_frames, &from.m_secondFrames})
        for (const auto& f : list->m_frames)
            if (f)
                CollectReferences(*f, 0);
    auto& anchored = AnchoredList().m_frames;
    // Enters a moved frame in the page's run-around list: its number, the 16 bytes of its
    // rectangle and two 2-bit settings from bits 4 to 7 of the flags. The record is made on first
    // use, and its count and the page's flag at 432 are kept in step with the entries.
    const auto addWrap = [&to](const TCXpFrame& f, uint32_t flags) {
        if (!to.m_runAround.present)
            to.m_runAround = Fresh(kTagRunAround, 4);
        std::vector<uint8_t> entry(24, 0);
        fw::PutU32(entry.data(), f.m_record.U32(4));
        for (size_t i = 0; i < 16; ++i)
            entry[4 + i] = f.m_record.U8(24 + i);
        entry[20] = uint8_t((flags >> 4) & 3);
        entry[21] = uint8_t((flags >> 6) & 3);
        to.m_runAround.tail.insert(to.m_runAround.tail.end(), entry.begin(), entry.end());
        to.m_runAround.SetU32(0, uint32_t(to.m_runAround.tail.size() / 24));
        to.m_record.fixed[432] = 1;
    };
    for (auto it = anchored.begin(); it != anchored.end();) {
        const TC2005Frame& f = **it;
        const uint32_t flags = f.m_record.U32(112);
        if (std::find(m_references.begin(), m_references.end(), f.Number()) != m_references.end() && !((flags >> 8) & 3)) {
            // The frame is converted before it is erased, because f refers into the list and the
            // conversion of its text looks frames up there. erase returns the next position, so
            // the loop moves on only in the other branch.
            std::unique_ptr<TCXpFrame> x = ConvertFrame(f);
            x->m_record.fixed[14] = 0;
            addWrap(*x, flags);
            to.m_anchored.m_frames.push_back(std::move(x));
            it = anchored.erase(it);
        } else {
            ++it;
        }
    }
    const uint32_t pageNumber = to.m_record.U16(28);
    for (auto it = anchored.begin(); it != anchored.end();) {
        const TC2005Frame& f = **it;
        // The frame's page number may be stored negative, so its absolute value is compared. The
        // widening to 64 bits keeps the smallest i32 from overflowing.
        if (uint32_t(std::llabs(int64_t(f.m_record.I32(0)))) == pageNumber && !(f.m_record.U8(113) & 3)) {
            std::unique_ptr<TCXpFrame> x = ConvertFrame(f);
            if (x->m_record.U8(14) == 3)
                x->m_record.fixed[14] = 0;
            to.m_anchored.m_frames.push_back(std::move(x));
            it = anchored.erase(it);
        } else {
            ++it;
        }
    }
    m_references = saved;
    m_moving = false;
}

// Converts a page record from 652 to 436 bytes, then its optional elements, header/footers and
// frames.
void CurrentToXp::ConvertPage(TC2005Page& from, TCXpPage& to)
{
    const Element& c = from.m_record;
    XpElement r = Fresh(kTagPage, 436);
    std::copy_n(c.fixed.begin(), std::min<size_t>(132, c.fixed.size()), r.fixed.begin());
    constexpr size_t B = 132;
    // From 132 on the layout part shrinks: 16 bytes stay, 108 values go from u32 to u16 and lose
    // their upper half, and the last 48 and 20 bytes move up behind them. The layout then ends at
    // 432, where the run-around and presentation flags sit.
    for (size_t i = 0; i < 16; ++i)
        r.fixed[B + i] = c.U8(B + i);
    for (size_t i = 0; i < 108; ++i)
        r.SetU16(B + 16 + 2 * i, uint16_t(c.U32(B + 16 + 4 * i)));
    for (size_t i = 0; i < 48; ++i)
        r.fixed[B + 232 + i] = c.U8(B + 448 + i);
    for (size_t i = 0; i < 20; ++i)
        r.fixed[B + 280 + i] = c.U8(B + 496 + i);
    to.m_record = std::move(r);

    to.m_runAround = {};
    if (from.m_runAround.present) {
        to.m_runAround = Copy(from.m_runAround, kTagRunAround, 4);
        const size_t n = std::min<size_t>(from.m_runAround.U32(0), from.m_runAround.tail.size() / 24);
        to.m_runAround.SetU32(0, uint32_t(n));
        for (size_t i = 0; i < n; ++i) {
            std::vector<uint8_t> entry(from.m_runAround.tail.begin() + ptrdiff_t(i * 24), from.m_runAround.tail.begin() + ptrdiff_t(i * 24 + 24));
            entry[23] = 0;
            to.m_runAround.tail.insert(to.m_runAround.tail.end(), entry.begin(), entry.end());
        }
        to.m_record.fixed[432] = 1;
    }
    to.m_presentPage.reset();
    if (from.m_presentPage) {
        auto p = std::make_unique<TCXpPresentPage>();
        p->m_record = Copy(from.m_presentPage->m_record, kTagPresentPage, 68);
        for (const Element& s : from.m_presentPage->m_strokes) {
            XpElement e = Copy(s, kTagMouseStroke, 24);
            e.tail = s.tail;
            p->m_strokes.push_back(std::move(e));
        }
        to.m_presentPage = std::move(p);
        to.m_record.fixed[433] = 1;
    }
    for (int i = 0; i < 2; ++i) {
        to.m_headerFooter[i].m_record = Copy(from.m_headerFooter[i].m_record, kTagHeaderFooter, 20);
        to.m_headerFooter[i].m_record.SetU32(8, 1);
        to.m_headerFooter[i].m_graphic = std::make_unique<TCXpDrawObj>();
        to.m_headerFooter[i].m_graphic->Reset();
        ConvertDrawingCommon(from.m_headerFooter[i].m_graphic, *to.m_headerFooter[i].m_graphic);
    }
    // This has to follow the page record and the run-around list, because it reads the page number
    // from the one and appends to the other.
    MoveAnchoredFrames(from, to);
    ConvertFrameList(from.m_frames, to.m_main);
    ConvertFrameList(from.m_secondFrames, to.m_second);
}

void CurrentToXp::ConvertPageArray(TC2005PageArray& from, TCXpPageArray& to, bool master)
{
    // The phase decides which anchored list the frame and text code works with, the master pages'
    // or the body's. It is put back to false at the end so that later steps find the body's.
    m_masterPhase = master;
    to.m_pages.clear();
    for (auto& page : from.m_pages) {
        auto x = std::make_unique<TCXpPage>();
        ConvertPage(*page, *x);
        to.m_pages.push_back(std::move(x));
    }
    m_masterPhase = false;
}

// Converts the anchored frames no page has claimed, so it must run after both page arrays. XP has
// one list for them, filled with the masters' frames first. The entries are used without a null
// test, since Convert removes empty ones before the pages start.
void CurrentToXp::ConvertLeftoverAnchoredFrames()
{
    m_xp.m_anchoredFrames.m_record = Fresh(kTagFrameList, 4);
    m_xp.m_anchoredFrames.m_frames.clear();
    for (bool master : {true, false}) {
        m_masterPhase = master;
        for (const auto& f : AnchoredList().m_frames) {
            std::unique_ptr<TCXpFrame> x = ConvertFrame(*f);
            AdjustAnchor(f->m_record.U32(112), *x);
            m_xp.m_anchoredFrames.m_frames.push_back(std::move(x));
        }
    }
    m_masterPhase = false;
}

// ---- tables ----------------------------------------------------------------------------------

void CurrentToXp::ConvertCell(const TC2005TableCell& from, TCXpCell& to) const
{
    // Fills the target's border lines, diagonal and formula, but not its position, which belongs
    // to the grid. The target's record must already have its 136 bytes, as it is written in place.
    const Element& c = from.m_cell;
    to.m_cell.SetU32(104, (c.U16(4) >> 2) & 1);
    for (size_t i = 0; i < 4; ++i) {
        uint8_t line[20] = {};
        for (size_t k = 0; k < 20; ++k)
            line[k] = c.U8(8 + 20 * i + k);
        ConvertBorderLine(line, to.m_cell.fixed.data() + 40 + 16 * i);
    }
    if (c.U32(88) == 1 && from.m_extra.present) {
        const Element& e = from.m_extra;
        const uint32_t kind = e.U32(40);
        // The extra record holds two diagonal lines of 20 bytes. Kind 2 uses the second line and
        // becomes 1, kind 1 uses the first and becomes 2. Kind 3 stays 3 and takes the first
        // line's style, as XP has room for a single one.
        const size_t source = kind == 2 ? 20 : 0;
        if (kind >= 1 && kind <= 3) {
            to.m_cell.SetU32(36, kind == 2 ? 1 : kind == 1 ? 2 : 3);
            uint8_t line[20] = {};
            for (size_t k = 0; k < 20; ++k)
                line[k] = e.U8(source + k);
            ConvertBorderLine(line, to.m_cell.fixed.data() + 20);
        }
    }
    to.m_cell.fixed[128] = 0;
    to.m_formula = {};
    if (from.m_formula.present && c.U8(92)) {
        to.m_cell.fixed[128] = uint8_t(c.U8(92));
        XpElement f = Fresh(kTagFormula, 512);
        PutFixed(f.fixed, 0, 256, FixedUnits(from.m_formula.fixed, 0, 256));
        QString format = FixedUnits(from.m_formula.fixed, 512, 256);
        // This one number format is replaced by a longer form, and after encoding each of its "\/"
        // pairs turns into the bytes A1 CD. The exchange is limited to this format, since in
        // others a backslash or slash is to stay itself. It comes before the cut, which then
        // treats the pair as one character.
        const bool slashFormat = format == QStringLiteral("\"/\"* #,##0");
        if (slashFormat)
            format = QStringLiteral("\\/#,##0;-\\/#,##0");
        // The euro sign is the byte 0x80; code page 949 has no code for it.
        QByteArray bytes;
        for (qsizetype i = 0; i < format.size();) {
            if (format[i].unicode() == 0x20AC) {
                bytes.append(char(0x80));
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < format.size() && format[j].unicode() != 0x20AC)
                ++j;
            bytes += EncodeText(format.mid(i, j - i));
            i = j;
        }
        if (slashFormat)
            for (char& b : bytes)
                b = b == '\\' ? char(0xA1) : b == '/' ? char(0xCD) : b;
        bytes = CutAtCharacter(bytes, 255);
        std::copy(bytes.begin(), bytes.end(), f.fixed.begin() + 256);
        to.m_formula = std::move(f);
    }
}

// Brings the column edges of a table that runs over several pages into line with its other pieces,
// recognised by the same number at 0. Edges of pieces still in the anchored list are merged in;
// pieces already moved to a page have left that list, so m_gridCache keeps the grid of the first
// one converted.
void CurrentToXp::AlignContinuedGrid(const TC2005Table& table, std::vector<int32_t>& edges, bool continued)
{
    const uint32_t id = table.m_record.U32(0);
    bool shifted = false;
    if (continued) {
        for (const auto& f : m_cur.m_anchoredFrames.m_frames) {
            if (!f || f->Type() != 15 || !f->m_table || f->m_table.get() == &table || f->m_table->m_record.U32(0) != id)
                continue;
            const TC2005Table& other = *f->m_table;
            // If the other piece starts at a different left side, its edges cannot be compared
            // directly. Its cells' widths are then added up from this table's left side.
            const bool shift = !table.m_rows.empty() && !other.m_rows.empty() && !table.m_rows[0].m_cells.empty()
                               && !other.m_rows[0].m_cells.empty() && Left(table.m_rows[0].m_cells[0]) != Left(other.m_rows[0].m_cells[0]);
            shifted = shifted || shift;
            const int32_t start = table.m_rows.empty() || table.m_rows[0].m_cells.empty() ? 0 : Left(table.m_rows[0].m_cells[0]);
            for (const TC2005TableRow& row : other.m_rows) {
                int32_t x = start;
                for (size_t i = 0; i < row.m_cells.size(); ++i) {
                    const TC2005TableCell& c = row.m_cells[i];
                    x = shift ? x + (Right(c) - Left(c)) : Right(c);
                    // An edge is added when it lies more than 5 before the next one; closer ones
                    // count as the same. It goes in at the place that keeps the list ascending,
                    // and beyond the last edge it is appended.
                    if (i < edges.size() && x < edges[i] && std::abs(int64_t(x) - edges[i]) > 5) {
                        edges.insert(edges.begin() + ptrdiff_t(i), x);
                        continue;
                    }
                    bool placed = false;
                    for (size_t k = i + 1; k < edges.size(); ++k)
                        if (edges[k - 1] < x && x < edges[k] && std::abs(int64_t(x) - edges[k]) > 5) {
                            edges.insert(edges.begin() + ptrdiff_t(k), x);
                            placed = true;
                            break;
                        }
                    if (!placed && !edges.empty() && edges.back() < x)
                        edges.push_back(x);
                }
            }
        }
    }
    for (GridCache& cache : m_gridCache) {
        if (cache.table != id)
            continue;
        // With equal counts, edges more than 2 away from the stored ones take the stored value:
        // stored 1000 and 2000 turn 1004 and 2001 into 1000 and 2001. With unequal counts missing
        // edges are filled in, so stored 100, 200, 300 turn 200, 300 into all three.
        if (cache.edges.size() == edges.size()) {
            if (!shifted)
                for (size_t i = 0; i < edges.size(); ++i)
                    if (std::abs(int64_t(edges[i]) - cache.edges[i]) > 2)
                        edges[i] = cache.edges[i];
        } else {
            for (size_t j = 0; j + 1 < cache.edges.size() && j < edges.size(); ++j)
                if (cache.edges[j] < edges[j] && edges[j] <= cache.edges[j + 1])
                    edges.insert(edges.begin() + ptrdiff_t(j), cache.edges[j]);
        }
        return;
    }
    m_gridCache.push_back({id, edges});
}

// Lays the rows of cells, which may differ in number and span several places, out as a full grid
// of R by C. It collects the edges, makes an empty cell for each place, puts the current cells in
// with their spans and finally sees to the text. The table must have at least one row, which
// ConvertContent checks.
void CurrentToXp::ConvertTable(const TC2005Frame& from, TCXpFrame& to)
{
    const TC2005Table& t = *from.m_table;
    const auto& rows = t.m_rows;
    const size_t R = rows.size();
    auto x = std::make_unique<TCXpTable>();
    x->m_record = Fresh(kTagTable, 68);
    x->m_record.SetU32(32, t.m_record.U32(0) + 1);
    x->m_record.SetU32(64, t.m_record.U32(4));
    x->m_record.SetU32(60, (t.m_record.U32(8) >> 2) & 1);
    x->m_record.SetU32(36, uint32_t(R));

    // Column edges: the right edges of row 0, then those of later rows inserted in order.
    bool continued = false;
    std::vector<int32_t> cols;
    for (const TC2005TableCell& c : rows[0].m_cells)
        cols.push_back(Right(c));
    // For example, row 0 with right edges 100 and 300 and a later row with 200 and 300 give 100,
    // 200, 300. Equal edges are not entered twice, since the comparisons are strict.
    for (size_t r = 1; r < R; ++r)
        for (size_t j = 0; j < rows[r].m_cells.size(); ++j) {
            const TC2005TableCell& c = rows[r].m_cells[j];
            if (c.m_cell.U16(4) & 3)
                continued = true;
            const int32_t e = Right(c);
            if (j < cols.size() && e < cols[j]) {
                cols.insert(cols.begin() + ptrdiff_t(j), e);
                continue;
            }
            for (size_t k = j + 1; k < cols.size(); ++k)
                if (cols[k - 1] < e && e < cols[k]) {
                    cols.insert(cols.begin() + ptrdiff_t(k), e);
                    break;
                }
        }
    // Row edges.
    std::vector<int32_t> rowEdges(R + 1, 0);
    for (size_t i = 0; i < R; ++i) {
        if (rows[i].m_cells.empty())
            continue;
        // Zero stands for an edge not yet known. One that an earlier row has already put here is
        // kept.
        if (rowEdges[i] == 0)
            rowEdges[i] = Top(rows[i].m_cells[0]);
        for (const TC2005TableCell& c : rows[i].m_cells) {
            const int32_t y = Top(c), z = Bottom(c);
            if (z < rowEdges[i]) {
                for (size_t k = R >= 2 ? R - 2 : 0; k > i && k < R; --k)
                    rowEdges[k] = rowEdges[k - 1];
                rowEdges[i] = z;
            }
            if (i > 0 && y < rowEdges[i - 1]) {
                size_t k = 0;
                for (size_t m = i; m-- > 0;)
                    if (rowEdges[m] == 0 || rowEdges[m] < y) {
                        k = m + 1;
                        break;
                    }
                for (size_t m = R >= 3 ? R - 3 : 0; m > k && m < R; --m)
                    rowEdges[m] = rowEdges[m - 1];
                rowEdges[k] = y;
                if (i + 1 < R)
                    rowEdges[i + 1] = 0;
            }
        }
    }
    if (!rows[R - 1].m_cells.empty())
        rowEdges[R] = Bottom(rows[R - 1].m_cells[0]);
    // Continued tables share one grid.
    const uint32_t id = t.m_record.U32(0);
    // Counts the table itself too when it is in the body's list, so more than one means that
    // another piece exists.
    const size_t pieces = size_t(std::count_if(m_cur.m_anchoredFrames.m_frames.begin(), m_cur.m_anchoredFrames.m_frames.end(),
                                               [id](const auto& f) { return f && f->Type() == 15 && f->m_table && f->m_table->m_record.U32(0) == id; }));
    if (pieces > 1)
        continued = true;
    // This can add columns, so it must come before C is taken and the grid is sized.
    AlignContinuedGrid(t, cols, continued);

    const size_t C = cols.size();
    x->m_record.SetU32(40, uint32_t(C));
    for (size_t i = 0; i < 16; ++i)
        x->m_record.fixed[44 + i] = from.m_record.U8(24 + i);
    // The grid.
    const int32_t tableLeft = rows[0].m_cells.empty() ? 0 : Left(rows[0].m_cells[0]);
    x->m_cells.resize(R * C);
    x->m_frames.resize(R * C);
    // Each place starts with its geometry and an empty text frame (type 16) whose rectangle is
    // just its top left corner. The search further down recognises a place by that corner, so the
    // frames must exist before the first cell is placed.
    for (size_t i = 0; i < R; ++i)
        for (size_t j = 0; j < C; ++j) {
            TCXpCell& cell = x->m_cells[i * C + j];
            cell.m_cell = Fresh(kTagCell, 136);
            const int32_t top = rowEdges[i], left = j == 0 ? tableLeft : cols[j - 1];
            cell.m_cell.SetU32(0, uint32_t(top));
            cell.m_cell.SetU32(4, uint32_t(left));
            cell.m_cell.SetU32(8, uint32_t(cols[j] - left));
            cell.m_cell.SetU32(12, uint32_t(rowEdges[i + 1] - top));
            cell.m_cell.SetU32(16, uint32_t(rowEdges[i + 1] - top));
            auto frame = std::make_unique<TCXpFrame>();
            frame->m_record = Fresh(kTagFrame, 124);
            frame->m_record.fixed[12] = 16;
            frame->m_record.SetU32(24, uint32_t(left));
            frame->m_record.SetU32(32, uint32_t(left));
            frame->m_record.SetU32(28, uint32_t(top));
            frame->m_record.SetU32(36, uint32_t(top));
            x->m_frames[i * C + j] = std::move(frame);
        }
    // The current cells onto the grid, with their spans.
    const auto place = [&](const TC2005TableCell& c, size_t i, size_t j, bool keepRect) {
        TCXpCell& cell = x->m_cells[i * C + j];
        const XpElement geometry = cell.m_cell;
        ConvertCell(c, cell);
        std::copy_n(geometry.fixed.begin(), 20, cell.m_cell.fixed.begin());
        if (c.m_frame) {
            std::unique_ptr<TCXpFrame> f = ConvertFrame(*c.m_frame, true);
            if (keepRect)
                for (size_t off = 24; off < 40; ++off)
                    f->m_record.fixed[off] = x->m_frames[i * C + j]->m_record.U8(off);
            x->m_frames[i * C + j] = std::move(f);
        }
    };
    for (size_t i = 0; i < R; ++i) {
        size_t running = 0;
        for (size_t k = 0; k < rows[i].m_cells.size(); ++k) {
            const TC2005TableCell& c = rows[i].m_cells[k];
            size_t j = k;
            // From the second row on a cell's column is found by comparing its left and top with
            // the corners of the grid, starting at the last column used. A cell that matches no
            // place is left out.
            if (i > 0) {
                j = running;
                while (j < C && !(x->m_frames[i * C + j]->m_record.I32(24) == Left(c) && x->m_frames[i * C + j]->m_record.I32(28) == Top(c)))
                    ++j;
            }
            if (j >= C)
                continue;
            running = j;
            const int32_t e = cols[j], xr = Right(c), f = rowEdges[i + 1], z = Bottom(c);
            size_t l = 0, m = 0;
            // Counts the edges that fall inside the cell. With column edges 100, 200, 300 a cell
            // in column 0 reaching to 300 passes two of them and covers three columns. Rows are
            // counted the same way, and both are limited to the grid.
            for (size_t q = j; q < C && cols[q] < xr; ++q)
                ++l;
            for (size_t q = i + 1; q <= R && rowEdges[q] < z; ++q)
                ++m;
            l = std::min(l, C - 1 - j);
            m = std::min(m, R - 1 - i);
            place(c, i, j, false);
            XpElement& origin = x->m_cells[i * C + j].m_cell;
            if ((e < xr && l) || (f < z && m)) {
                const size_t rowsSpanned = f < z ? m : 0, colsSpanned = e < xr ? l : 0;
                // Marks the merged places: 2 for the top left one, 3 for those below it in its
                // column, 1 for the rest. Each also stores how many rows and columns follow and,
                // as negative numbers, how far it is from the origin. In a merge of 2 rows by 3
                // columns the last place has 0 and 0 to follow and -1 and -2 back.
                for (size_t d = 0; d <= rowsSpanned; ++d)
                    for (size_t cc = 0; cc <= colsSpanned; ++cc) {
                        if (d || cc)
                            place(c, i + d, j + cc, true);
                        XpElement& cell = (d || cc) ? x->m_cells[(i + d) * C + j + cc].m_cell : origin;
                        cell.SetU32(108, d == 0 && cc == 0 ? 2 : cc > 0 ? 1 : 3);
                        cell.SetU32(120, uint32_t(rowsSpanned - d));
                        cell.SetU32(124, uint32_t(colsSpanned - cc));
                        cell.SetU32(112, uint32_t(-int32_t(d)));
                        cell.SetU32(116, uint32_t(-int32_t(cc)));
                    }
                running += colsSpanned;
            }
        }
    }
    // Every grid cell ends in a paragraph end; an empty one gets a line holding only that.
    for (auto& f : x->m_frames) {
        if (f->m_lines && !f->m_lines->m_lines.empty()) {
            std::vector<uint8_t>& n = f->m_lines->m_lines.back().m_nodes.fixed;
            // The last node's value is in the final four bytes and its attribute index two before
            // that, at size - 6. The added end takes the same attribute so that it does not change
            // the look of the line.
            if (n.size() >= 8 && fw::GetU32(n.data() + n.size() - 4) != 10) {
                const uint16_t att = fw::GetU16(n.data() + n.size() - 6);
                const size_t at = n.size();
                n.resize(at + 8, 0);
                fw::PutU16(n.data() + at + 2, att);
                fw::PutU32(n.data() + at + 4, 10);
            }
        } else {
            f->m_record.fixed[12] = 16;
            f->m_record.fixed[122] = 1;
            f->m_lines = std::make_unique<TCXpLineList>();
            f->m_lines->m_record = Fresh(kTagLineList, 4);
            TCXpLine line;
            line.m_line = Fresh(kTagLine, 28);
            line.m_line.fixed[24] = 1;
            line.m_nodes = Fresh(kTagCharNodes, 8);
            line.m_nodes.SetU32(4, 10);
            f->m_lines->m_lines.push_back(std::move(line));
            f->m_lines->m_record.SetU32(0, 1);
        }
    }
    to.m_table = std::move(x);
}

// ---- the driver ------------------------------------------------------------------------------

void CurrentToXp::Convert(fw::Storage* sourceRoot, fw::Storage* destinationRoot)
{
    // Resetting the state here allows another run with the same object. The source is used up on
    // the way, though: anchored frames are taken out of it as the pages claim them.
    m_prependedFont = m_masterPhase = m_moving = m_inTable = m_textBoxPending = m_paraTableMade = false;
    m_textBoxSpacing = 0;
    m_references.clear();
    m_gridCache.clear();

    ConvertDocumentRecord();
    ConvertAttributeTables();
    ConvertAttachments();
    // HTML element frames have no XP form.
    for (TC2005FrameList* list : {&m_cur.m_masterAnchoredFrames, &m_cur.m_anchoredFrames})
        std::erase_if(list->m_frames, [](const std::unique_ptr<TC2005Frame>& f) { return !f || f->Type() == 23; });
    // The paragraph table has to exist even if the document has no text. When a field or page has
    // not yet started it, it is started here, and the pages then add to it.
    if (!m_paraTableMade) {
        m_xp.m_attributes.m_paraAtts.m_record = Fresh(kTagParaAttArray, 100);
        m_xp.m_attributes.m_paraAtts.m_items.clear();
        m_paraTableMade = true;
    }
    // Master pages, body pages, leftovers: the pages take their frames out of the anchored lists,
    // and only then is it known what remains.
    ConvertPageArray(m_cur.m_masterPages, m_xp.m_masterPages, true);
    ConvertPageArray(m_cur.m_bodyPages, m_xp.m_bodyPages, false);
    ConvertLeftoverAnchoredFrames();
    ConvertImageStore();
    // The summary information as it is; a source without one has none to copy.
    const QString summary = QStringLiteral("\x05SummaryInformation");
    if (sourceRoot && destinationRoot && sourceRoot->Exists(summary)) {
        const auto in = sourceRoot->OpenStream(summary);
        std::vector<uint8_t> bytes(size_t(in->GetLength()));
        if (!bytes.empty())
            in->Read(bytes.data(), bytes.size());
        const auto out = destinationRoot->CreateStream(summary);
        if (!bytes.empty())
            out->Write(bytes.data(), bytes.size());
    }
    // The XP format has no marked runs.
    for (XpElement& a : m_xp.m_attributes.m_textAtts.m_items) {
        a.SetU16(10, 0);
        a.SetU16(26, 0);
    }
}

} // namespace dcmg
