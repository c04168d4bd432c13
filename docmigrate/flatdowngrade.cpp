// The XP document made 4.50: header and tables, pages (their main and page-anchored chains, the
// header and footer objects, the note area), frames as objects with their payloads, text as
// paragraphs of character cells, tables as 4.50 grids, the document's anchored objects and the
// document-end mark.
#include "flatdowngrade.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "flatobjects.h"
#include "flatupgrade.h"
#include "framework/codepage.h"
#include "framework/records.h"

namespace dcmg {

namespace {

// Rebuilds a document record by record: each 4.50 record is a byte array set field by field at
// fixed offsets from an XP record, with measures turned from 1440ths of an inch into millimetres,
// 300ths or 75ths of an inch. Run drives it: BuildHeader clears and fills the header,
// ConvertTables adds shapes, styles and fonts, then ConvertPage and ConvertFrame make the objects
// and ConvertNodes their text cells. Two passes over the finished text, DropAnchorParagraphEnds
// and MarkDocumentEnd, come last. The open-link state, the endnote style and the growing shape and
// font tables are shared between these steps, so their order matters.
float Mm(int64_t x) { return float(x) * 0.017638888f; }
// Turns 1440ths of an inch into 300ths, the unit of the object rectangles: 1440 gives 300.
int32_t D300(int64_t x) { return MulDiv45(x, 300, 1440); }
// Turns 1440ths of an inch into whole millimetres, the unit of the margins: 14400, ten inches,
// gives 254.
int32_t D254(int64_t x) { return MulDiv45(x, 254, 14400); }
// Turns 1440ths of an inch into 75ths, adding a half before the cast cuts the fraction: 240 is
// 12.5 and gives 13.
int32_t R75(int64_t x) { return int32_t(float(x) * 75.0f * 0.00069444446f + 0.5f); }
// The same scale as R75 without the half, so 240 gives 12. The two are not interchangeable:
// character heights and line sizes use this one, indents and tab stops the other.
int32_t T75(int64_t x) { return int32_t(float(x) * 75.0f * 0.00069444446f); }
// Masks off the top byte, so that just the three colour bytes take part in the search for the
// nearest table colour.
uint8_t Colour16(uint32_t c) { return uint8_t(NearestTableColour(c & 0xFFFFFF)); }

// Copies the float's bits through memcpy, since the field lies in a byte array at offsets such as
// 261 that need not be aligned for a float.
void SetF32(Bytes& b, size_t off, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Set32(b, off, u);
}

// The separator and header pen widths: tenths of a millimetre of ten times the pen's width, in
// millimetres; 0.1 is written as 0.2.
float PenMm(const XpElement& pen)
{
    const float v = float(D254(int64_t(10) * int32_t(pen.U32(0)))) * 0.1f;
    // The product is a float, so 0.1 is matched by a narrow band and not by equality. The possible
    // results lie 0.1 apart, so no other width falls into the band.
    return v > 0.099f && v < 0.101f ? 0.2f : v;
}

// The object types in which MarkDocumentEnd looks for the last paragraph. A table, type 15, is not
// among them, so a table at the end of a page is passed over.
bool IsTextFrame(uint8_t t) { return t == 2 || t == 3 || t == 12 || t == 16 || t == 18 || t == 19 || t == 20; }

// The 4.50 special codes of kind 1 sit in the code's high byte: 128 ends a paragraph, 129 a line.
constexpr uint32_t kParagraphEndCode = 128u << 8, kLineEndCode = 129u << 8;

// Whether a 4.50 cell ends a paragraph.
bool IsParagraphEnd(const TC45CellText& t, size_t i)
{
    // A paragraph end has two forms: an ordinary cell of value 10, or a kind 1 cell with one of
    // the two end codes. A line end counts here as well, which DropAnchorParagraphEnds and
    // MarkDocumentEnd rely on.
    const uint8_t k = t.Kind(i);
    const uint16_t c = t.Code(i);
    return (k == 0 && c == 10) || (k == 1 && (c == kParagraphEndCode || c == kLineEndCode));
}

// Appends one cell: the kind in byte 0, the value in bytes 1 to 4, the shape index in bytes 5 and
// 6, the rest zero. An extras entry is added with it, so cells and extras stay in step; code that
// removes cells must shorten both. Callers attach a bookmark block or link to extras.back()
// straight after the call.
void PutCell(TC45CellText& t, uint8_t kind, uint32_t value, uint16_t shape)
{
    const size_t at = t.cells.size();
    t.cells.resize(at + kFlatCharSize, 0);
    t.cells[at] = kind;
    fw::PutU32(t.cells.data() + at + 1, value);
    fw::PutU16(t.cells.data() + at + 5, shape);
    t.extras.emplace_back();
}

} // namespace

int32_t XpLineWidthTo45(uint32_t index)
{
    static const int32_t widths[] = {0, 1, 2, 4, 6, 9, 11, 22, 34, 45, 56};
    // The widths are not evenly spaced (index 3 gives 4, index 6 gives 11), hence the table. An
    // index past its end gives 0, the same as index 0.
    return index < std::size(widths) ? widths[index] : 0;
}

// ---- shapes and styles -----------------------------------------------------------------------

Bytes XpTo45::ParaShape(const XpElement& x)
{
    // The record starts as zeros, so a field that gets no value below, such as the tab kind for an
    // unlisted code, reads as 0.
    Bytes p(kFlatParaShapeSize, 0);
    uint8_t align = x.U8(0) & 0x0F;
    // Both tests work on the same variable and must stay in this order. 5 is first folded into 3,
    // then 3 is split by the top bit of the source byte: 0x85 becomes 3 and then 6, while 0x03
    // becomes 5. Swapped, a source 5 would end as 3.
    if (align == 5)
        align = 3;
    if (align == 3)
        align = (x.U8(0) & 0x80) ? 6 : 5;
    p[0] = align;
    for (size_t i = 0; i < 4; ++i)
        Set16(p, 1 + 2 * i, uint16_t(int16_t(R75(int16_t(x.U16(2 + 2 * i))))));
    // This field holds the sum of the value at 12 and the fourth value of the loop above, read
    // back from offset 7 after scaling, so the loop must have run.
    Set16(p, 9, uint16_t(int16_t(R75(x.U16(12)) + BI16(p, 7))));
    // Tab stops: the given ones, then default stops every d twips after the last.
    size_t slot = 0;
    int32_t last = 0;
    // The first zero ends the list, so a stop after a gap is not taken.
    for (size_t i = 0; i < 10; ++i) {
        const uint16_t t = x.U16(16 + 2 * i);
        if (!t)
            break;
        Set16(p, 11 + 2 * slot++, uint16_t(int16_t(R75(t))));
        last = t;
    }
    // Without a spacing of its own a paragraph gets 600, and this also keeps the division below
    // from dividing by zero.
    const int32_t d = x.U16(66) ? x.U16(66) : 600;
    // The first default stop is the next multiple of the spacing strictly after the last given
    // one: with a spacing of 600, a last stop of 1300 or of 1200 both give 1800. The remaining
    // slots follow at that spacing, so the ten slots are filled.
    int32_t next = last ? (last / d + 1) * d : d;
    for (; slot < 10; ++slot, next += d)
        Set16(p, 11 + 2 * slot, uint16_t(int16_t(R75(next))));
    // The codes change their order between the formats (3 becomes 5, 4 becomes 3, 15 becomes 8, 16
    // becomes 7), so the mapping cannot be put as a formula. Other codes leave 0.
    switch (x.U8(68)) {
    case 1: p[31] = 1; break;
    case 2: p[31] = 2; break;
    case 3: p[31] = 5; break;
    case 4: p[31] = 3; break;
    case 8: p[31] = 4; break;
    case 12: p[31] = 6; break;
    case 15: p[31] = 8; break;
    case 16: p[31] = 7; break;
    case 47: p[31] = 9; break;
    default: break;
    }
    // Two colours share one byte, the first in the upper four bits. This needs Colour16 to give
    // numbers below 16, or the first would overflow and the second spill into it.
    p[32] = uint8_t(Colour16(x.U32(76)) * 16 + Colour16(x.U32(80)));
    p[33] = x.U8(70);
    const uint8_t w = x.U8(69);
    if (w >= 6 && w <= 9) {
        p[34] = uint8_t(w - 1);
    } else if (w <= 5) {
        // The width is compared in hundredths of a millimetre. A width of 20 is about 35, which
        // lies in the 30 to 59 step and gives 2. Widths outside the three steps fall back on the
        // line kind itself, less one.
        const int32_t m = MulDiv45(x.I32(72), 254, 144);
        p[34] = m >= 15 && m < 30 ? 1 : m >= 30 && m < 60 ? 2 : m >= 60 && m < 90 ? 3 : uint8_t(w - 1);
    }
    p[35] = Colour16(x.U32(88));
    p[36] = uint8_t(R75(x.U8(71)));
    return p;
}

// Builds a record from a 40-byte XP entry, whether it comes from the shape table, the defaults or
// a style. FindOrAddCharShape compares such records byte by byte, so equal input must give equal
// bytes; the zero fill sees to that for bytes not set here.
Bytes XpTo45::CharShape(const XpElement& x)
{
    Bytes c(kFlatCharShapeSize, 0);
    Set16(c, 0, x.U16(0));
    Set16(c, 2, x.U16(2));
    // There are two heights in the XP entry and one in the 4.50 record, so the larger is taken:
    // 200 and 240 scale to 10 and 12 and give 12.
    Set16(c, 4, uint16_t(std::max(T75(x.U16(6)), T75(x.U16(8)))));
    Set16(c, 6, x.U16(12));
    c[8] = x.U8(14);
    c[9] = x.U8(16);
    c[10] = x.U8(17);
    Set16(c, 11, uint16_t(int16_t(R75(int16_t(x.U16(18))))));
    Set16(c, 13, uint16_t(int16_t(R75(int16_t(x.U16(20))))));
    c[15] = x.U8(28);
    c[16] = x.U8(29);
    c[17] = x.U8(30);
    c[18] = x.U8(36);
    c[19] = x.U8(32);
    c[20] = x.U8(33);
    c[21] = x.U8(34);
    // One source byte feeds two neighbouring fields of the target.
    c[22] = c[23] = x.U8(37);
    c[24] = x.U8(15);
    return c;
}

// Must run after BuildHeader, whose zero fill would wipe the header fields set here, and before
// the pages, since FindOrAddCharShape appends to the shape and font lists that are cleared and
// filled here. Inside, the styles come before the endnote numbering, which stores the style number
// found among them.
void XpTo45::ConvertTables()
{
    const TCXpAttributes& a = m_xp.m_attributes;
    Bytes& h = m_doc.m_header;
    // The default records carry four bytes in front of the entry proper. They are cut off and the
    // rest is brought to the full entry size, so that a short or missing record reads as zeros.
    const auto entryOf = [](const XpElement& table, size_t size) {
        XpElement e;
        e.fixed.assign(table.fixed.begin() + std::min<size_t>(4, table.fixed.size()), table.fixed.end());
        e.fixed.resize(size, 0);
        return e;
    };
    const Bytes defPara = ParaShape(entryOf(a.m_paraAtts.m_record, 96));
    std::copy(defPara.begin(), defPara.end(), h.begin() + 754);
    // The list keeps the order of the XP items, so the shape indexes held by the text stay valid
    // without translation.
    m_doc.m_paraShapes.clear();
    for (const XpElement& e : a.m_paraAtts.m_items)
        m_doc.m_paraShapes.push_back(ParaShape(e));
    const Bytes defChar = CharShape(entryOf(a.m_textAtts.m_record, 40));
    std::copy(defChar.begin(), defChar.end(), h.begin() + 729);
    m_doc.m_charShapes.clear();
    for (const XpElement& e : a.m_textAtts.m_items)
        m_doc.m_charShapes.push_back(CharShape(e));

    m_doc.m_styles.clear();
    // The style names are held as ANSI bytes, so the name looked for is converted once and
    // compared as bytes.
    const QByteArray endnote = fw::UnicodeToAnsi(QString::fromUtf8("미주"));
    bool endnoteFound = false;
    for (const TCXpStyleAtt& s : a.m_styles.m_styles) {
        // Stops at 255 styles, so that the numbers 0 to 254 fit the one byte that m_endnoteStyle
        // has.
        if (m_doc.m_styles.size() == 255)
            break;
        Bytes st(kFlatStyleSize, 0);
        size_t at = 0;
        // Three names lie one after another in the tail, with their lengths at 2, 4 and 6. Each
        // goes into a 20-byte slot and is cut to 19 bytes, which leaves a closing zero. The
        // position moves on by the stated length, not the cut one, or the next name would start
        // inside this one.
        for (size_t i = 0; i < 3; ++i) {
            const size_t n = s.m_record.U16(2 + 2 * i);
            const size_t have = at < s.m_record.tail.size() ? std::min(n, s.m_record.tail.size() - at) : 0;
            const QByteArray name = QByteArray(reinterpret_cast<const char*>(s.m_record.tail.data()) + at, qsizetype(have));
            const QByteArray cut = name.left(19);
            std::copy(cut.begin(), cut.end(), st.begin() + ptrdiff_t(20 * i));
            // Compares the first name before it is cut, and the first style that matches wins.
            if (i == 0 && !endnoteFound && name == endnote) {
                m_endnoteStyle = uint8_t(m_doc.m_styles.size());
                endnoteFound = true;
            }
            at += n;
        }
        XpElement para, chr;
        // A style holds a whole character entry in bytes 8 to 47 and a paragraph entry in bytes 48
        // to 143. Cut out and padded to 40 and 96 bytes, they pass through the same conversions as
        // the table entries.
        para.fixed.assign(s.m_record.fixed.begin() + std::min<size_t>(48, s.m_record.fixed.size()),
                          s.m_record.fixed.begin() + std::min<size_t>(144, s.m_record.fixed.size()));
        para.fixed.resize(96, 0);
        chr.fixed.assign(s.m_record.fixed.begin() + std::min<size_t>(8, s.m_record.fixed.size()),
                         s.m_record.fixed.begin() + std::min<size_t>(48, s.m_record.fixed.size()));
        chr.fixed.resize(40, 0);
        const Bytes ps = ParaShape(para), cs = CharShape(chr);
        std::copy(ps.begin(), ps.end(), st.begin() + 60);
        std::copy(cs.begin(), cs.end(), st.begin() + 99);
        m_doc.m_styles.push_back(std::move(st));
    }

    // String block: the book binding texts, each with its zero.
    const XpElement& bb = a.m_typeset.m_bookBinding;
    // The count is held to the number of length words the tail has room for, so the reads of the
    // lengths stay inside it.
    const size_t n = std::min<size_t>(bb.U16(0), bb.tail.size() / 2);
    Set16(h, 664, uint16_t(n));
    h[668] = bb.U8(2);
    m_doc.m_stringBlock.clear();
    // The texts start after the table of lengths. With lengths 3 and 2 the table takes 4 bytes,
    // the texts begin at 4 and 7, and the block gets 7 bytes, the two zeros included.
    size_t at = n * 2;
    for (size_t i = 0; i < n; ++i) {
        const size_t len = fw::GetU16(bb.tail.data() + 2 * i);
        const size_t have = at < bb.tail.size() ? std::min(len, bb.tail.size() - at) : 0;
        m_doc.m_stringBlock.insert(m_doc.m_stringBlock.end(), bb.tail.begin() + ptrdiff_t(at), bb.tail.begin() + ptrdiff_t(at + have));
        // Written even for a text that is empty or cut off, so the block has as many zeros as the
        // count in the header says there are texts.
        m_doc.m_stringBlock.push_back(0);
        at += len;
    }

    // Header defaults.
    SetF32(h, 904, 0.1f);
    h[908] = 1;
    h[911] = 1;
    h[912] = 0;
    h[913] = 255;
    Set16(h, 914, 50);
    h[921] = h[922] = h[923] = 255;

    // Page background settings of the slide show.
    if (a.m_present.m_record.present)
        m_doc.m_presentation = PresentSettingsTo45(a.m_present);

    // Fonts.
    const XpElement& f = a.m_fonts.m_record;
    m_doc.m_fonts.clear();
    // Takes no more fonts than there are whole 64-byte entries, whatever the stated count. The
    // order is kept, as the character shapes name their font by its place.
    for (size_t i = 0, count = std::min<size_t>(f.U32(0), f.tail.size() / 64); i < count; ++i) {
        Bytes font(kFlatFontSize, 0);
        const uint8_t* e = f.tail.data() + i * 64;
        // Bytes 60 and 61 of the entry move to the front; the 60 bytes before them follow from
        // offset 4.
        font[2] = e[60];
        font[3] = e[61];
        std::copy_n(e, 60, font.begin() + 4);
        m_doc.m_fonts.push_back(std::move(font));
    }

    // Endnote numbering.
    const XpElement& endnotes = a.m_typeset.m_notes[1];
    Set16(h, 673, endnotes.U16(12));
    m_doc.m_numbering.clear();
    // The block exists only when the count at 12 is not zero. It holds the first and the last
    // number: a start of 5 and a count of 3 give 5 and 7.
    if (endnotes.U16(12)) {
        m_doc.m_numbering.assign(17, 0);
        Set16(m_doc.m_numbering, 8, endnotes.U16(10));
        Set16(m_doc.m_numbering, 10, uint16_t(endnotes.U16(12) + endnotes.U16(10) - 1));
        m_doc.m_numbering[16] = m_endnoteStyle;
    }

    // Label sheet.
    const XpElement& label = a.m_label.m_record;
    if (m_xp.m_record.present && label.present && label.U8(42)) {
        for (size_t i = 0; i < 4; ++i)
            h[398 + i] = label.U8(44 + i);
        h[402] = label.U8(48);
        for (size_t i = 0; i < 16; ++i)
            h[403 + i] = label.U8(i);
        // The mark takes bytes 419 to 421; byte 422 keeps the zero from BuildHeader's fill, and
        // the next field starts at 423.
        h[419] = 'L', h[420] = 'B', h[421] = 'L';
        for (size_t i = 0; i < 24; ++i)
            h[423 + i] = label.U8(16 + i);
    }
}

// Clears the header without resizing it, so it must already reach past offset 958, the last one
// written here. It has to come first in Run: ConvertTables adds to the same bytes, and Run reads
// byte 281 to decide on a second master page.
void XpTo45::BuildHeader()
{
    Bytes& h = m_doc.m_header;
    std::fill(h.begin(), h.end(), uint8_t(0));
    const XpElement& r = m_xp.m_record;
    // One word holds several small settings, taken apart below: bit 2, bits 4 and 5, bits 14 and
    // 15, and bits 16 to 19.
    const uint32_t flags = r.U32(0);
    // The file's own name only: the folders it lies in are nobody's business and no reader
    // takes them.
    const QByteArray name = fw::UnicodeToAnsi(m_fileName).left(259);
    // At most 259 bytes go into the 260 before the next field, so the byte at 259 stays zero and
    // ends the name.
    std::copy(name.begin(), name.end(), h.begin());
    const TCXpPage* first = m_xp.m_bodyPages.m_pages.empty() ? nullptr : m_xp.m_bodyPages.m_pages.front().get();
    // The paper comes from the first body page; in a document with no body pages these fields stay
    // zero. A page lower than it is wide is marked 2, a square one 1.
    if (first) {
        h[260] = first->m_record.U8(8);
        SetF32(h, 261, Mm(first->m_record.I32(0)));
        SetF32(h, 265, Mm(first->m_record.I32(4)));
        h[269] = first->m_record.I32(4) < first->m_record.I32(0) ? 2 : 1;
    }
    Set16(h, 270, 1);
    Set16(h, 272, uint16_t(m_xp.m_bodyPages.m_pages.size()));
    Set16(h, 274, 1);
    h[276] = 1;
    const XpElement& pagination = m_xp.m_attributes.m_pagination.m_record;
    // A second master page only when the document has one.
    h[281] = pagination.U32(0) == 1 && m_xp.m_masterPages.m_pages.size() >= 2 ? 2 : 1;
    h[282] = pagination.U32(4) == 1 ? 1 : 2;
    for (size_t i = 288; i <= 291; ++i)
        h[i] = 1;
    h[292] = uint8_t((flags >> 4) & 3);
    // XP stores left, top, right, bottom, while the 4.50 header wants top, bottom, left, right.
    const int32_t left = r.I32(16), top = r.I32(20), right = r.I32(24), bottom = r.I32(28);
    Set16(h, 293, uint16_t(D254(top)));
    Set16(h, 295, uint16_t(D254(bottom)));
    Set16(h, 297, uint16_t(D254(left)));
    Set16(h, 299, uint16_t(D254(right)));
    const uint16_t marks[] = {0xA1A9, 0xA1DC, 0xA1E1, 0xA2BA, 0xA2D1, 10};
    for (size_t i = 0; i < 6; ++i)
        Set16(h, 301 + 2 * i, marks[i]);
    const uint8_t tail[] = {0, 0, 3, 7, 3, 3, 5, 3};
    std::copy(std::begin(tail), std::end(tail), h.begin() + 313);
    Set16(h, 322, 6);
    h[324] = uint8_t((flags >> 2) & 1);
    h[325] = uint8_t((flags >> 14) & 3);
    const XpElement& foot = m_xp.m_attributes.m_typeset.m_notes[0];
    {
        // Six bytes is the whole room for the format, since the next field starts at 332. A text
        // of full length therefore has no closing zero.
        const size_t len = std::min<size_t>(foot.U16(14), foot.tail.size());
        const QByteArray format = QByteArray(reinterpret_cast<const char*>(foot.tail.data()), qsizetype(len)).left(6);
        std::copy(format.begin(), format.end(), h.begin() + 326);
    }
    h[332] = foot.U8(18);
    SetF32(h, 333, PenMm(m_xp.m_attributes.m_typeset.m_separators[0].m_pen));
    Set16(h, 337, uint16_t(D254(foot.I32(4))));
    Set16(h, 339, uint16_t(D254(foot.I32(0))));
    h[341] = foot.U8(16);
    h[342] = foot.U8(17);
    Set16(h, 343, foot.U16(10));
    Set16(h, 345, foot.U16(12));
    Set16(h, 681, 1);
    Set16(h, 683, 1);
    const XpElement& op = m_xp.m_attributes.m_zelOp.m_record;
    Set32(h, 693, uint32_t(D300(op.I32(28))));
    Set32(h, 697, uint32_t(D300(op.I32(32))));
    Set16(h, 718, 100);
    h[723] = 10;
    // The byte at 32 decides which part of the byte at 34 is kept: from 0x85 either the top bit,
    // 0x80, or the lower seven, 0x05.
    h[940] = r.U8(32) ? uint8_t(r.U8(34) & 0x80) : uint8_t(r.U8(34) & 0x7F);
    h[941] = r.U8(35);
    Set16(h, 942, 1);
    h[944] = uint8_t((flags >> 16) & 15);
    m_doc.m_stringRecord.clear();
    // The record is made only for a text that is not empty. Copying stops at its zero or after 259
    // bytes, so the last of the 260 bytes is zero either way.
    if (r.U8(40)) {
        m_doc.m_stringRecord.assign(260, 0);
        for (size_t i = 0; i < 259 && r.U8(40 + i); ++i)
            m_doc.m_stringRecord[i] = r.U8(40 + i);
    }
    h[958] = 1;
}

// ---- text ------------------------------------------------------------------------------------

bool XpTo45::XpAnchored(uint32_t id) const
{
    // Looks in the XP document's own anchored list, not the pages' lists. It cannot ask the 4.50
    // list, because Run converts the pages before it fills that one.
    const auto& list = m_xp.m_anchoredFrames.m_frames;
    return std::any_of(list.begin(), list.end(), [id](const auto& f) { return f && f->m_record.U32(4) == id; });
}

// Gives the index of a shape equal to the given one but with the old Korean font, adding it if
// need be. New shapes go at the end, so indexes already written into cells stay valid. With an
// index outside the table, no fonts, or no font to be had, the given index comes back unchanged.
uint16_t XpTo45::FindOrAddCharShape(uint16_t index)
{
    const auto& atts = m_xp.m_attributes.m_textAtts.m_items;
    if (index >= atts.size() || m_xp.m_attributes.m_fonts.Count() == 0)
        return index;
    XpElement copy = atts[index];
    // Works on a copy, so the XP document is left as it was. A later call therefore adds the font
    // to a fresh copy again, and the size test below is what keeps it from entering the 4.50 list
    // twice.
    TCXpFontArray fonts = m_xp.m_attributes.m_fonts;
    const uint32_t before = fonts.Count();
    const uint16_t font = fonts.AddOldKoreanFont();
    if (font == 0)
        return index;
    if (fonts.Count() > before && m_doc.m_fonts.size() < fonts.Count()) {
        Bytes f(kFlatFontSize, 0);
        const uint8_t* e = fonts.m_record.tail.data() + size_t(font) * 64;
        if (size_t(font) * 64 + 64 <= fonts.m_record.tail.size()) {
            f[2] = e[60];
            f[3] = e[61];
            std::copy_n(e, 60, f.begin() + 4);
        }
        m_doc.m_fonts.push_back(std::move(f));
    }
    copy.SetU16(0, font);
    const Bytes shape = CharShape(copy);
    // Reuses an equal shape when there is one, so a run of such characters does not add a shape
    // for each.
    for (size_t i = 0; i < m_doc.m_charShapes.size(); ++i)
        if (m_doc.m_charShapes[i] == shape)
            return uint16_t(i);
    m_doc.m_charShapes.push_back(shape);
    return uint16_t(m_doc.m_charShapes.size() - 1);
}

// Reads nodes of eight bytes: kind, flags, a 16-bit shape index and a 32-bit value. Fewer than
// eight bytes at the end are ignored. A node gives one cell or none. The link state is held in
// members and not in locals, as a link may open in one line and close in a later one.
void XpTo45::ConvertNodes(const std::vector<uint8_t>& nodes, TC45CellText& text)
{
    const TCXpAttributes& a = m_xp.m_attributes;
    const uint16_t footStart = a.m_typeset.m_notes[0].U16(10), endStart = a.m_typeset.m_notes[1].U16(10);
    for (size_t at = 0; at + 8 <= nodes.size(); at += 8) {
        const uint8_t kind = nodes[at], flags = nodes[at + 1];
        uint16_t shape = fw::GetU16(nodes.data() + at + 2);
        const uint32_t value = fw::GetU32(nodes.data() + at + 4);
        switch (kind) {
        case 0:
            // Between the start and end of a link, characters take the shape saved at its start
            // instead of their own.
            if (m_hyperlinkOpen)
                shape = m_savedShape;
            // Value 10 is a paragraph or line end only with the right flag. With 16 or 32 the
            // value is kept as a kind 1 special, otherwise it is an ordinary character.
            if (value == 10 && flags == 2)
                PutCell(text, 1, kParagraphEndCode, shape);
            else if (value == 10 && flags == 1)
                PutCell(text, 1, kLineEndCode, shape);
            else
                PutCell(text, flags == 16 || flags == 32 ? 1 : 0, value, shape);
            break;
        case 1:
            // Nodes with either of these bits set leave no cell.
            if (flags & 0x11)
                break;
            if (flags & 2) {
                QByteArray name;
                for (const XpElement& b : a.m_typeset.m_bookmarks.m_bookmarks)
                    if (b.U16(0) == value) {
                        name = QByteArray(reinterpret_cast<const char*>(b.tail.data()), qsizetype(std::min<size_t>(b.U16(2), b.tail.size())));
                        break;
                    }
                // When no bookmark has this number the name is just this zero, so the block after
                // the six leading bytes is never without an end.
                name.append('\0');
                PutCell(text, 8, value, shape);
                Bytes block(6, 0);
                block.insert(block.end(), name.begin(), name.end());
                text.extras.back().dataBlock = std::move(block);
            } else {
                PutCell(text, 0, value, shape);
            }
            break;
        case 2:
            // The note marks with flags 2 and 8 carry the final number: with a start of 5, the
            // third note is written as 5 + 3 - 1 = 7. The note lines made by ConvertLine keep the
            // number counted from 1 instead.
            if (flags == 1)
                PutCell(text, 5, 0, shape);
            else if (flags == 2)
                PutCell(text, 7, uint32_t(footStart + value - 1), shape);
            else if (flags == 4)
                PutCell(text, 4, 0, shape);
            else if (flags == 8)
                PutCell(text, 6, uint32_t(endStart + value - 1), shape);
            else
                PutCell(text, 0, value, shape);
            break;
        case 3:
            // Only frames the document keeps as anchored objects can stand in the text; the
            // others stay on their pages.
            if (XpAnchored(value))
                PutCell(text, 2, value, shape);
            break;
        case 4: {
            if (flags & 1) {
                const auto& fields = a.m_fields.m_fields;
                const auto it = std::find_if(fields.begin(), fields.end(),
                                             [value](const TCXpField& f) { return f.KindTag() == 0x11010307 && f.m_record.U32(4) == value; });
                // A link start with no matching field becomes an ordinary character and opens
                // nothing, so the text after it keeps its own shapes.
                if (it == fields.end()) {
                    PutCell(text, 0, value, shape);
                    break;
                }
                const XpElement& k = it->m_kind;
                Bytes h(835, 0);
                const uint32_t mode = k.U32(0);
                // Mode 1 splits by which texts are there: it becomes 2 when the third is empty and
                // the fourth is not, otherwise 0. Mode 2 becomes 1, mode 3 becomes 2, and other
                // modes 0.
                h[0] = mode == 1 ? ((k.U16(8) || !k.U16(10)) ? 0 : 2) : mode == 2 ? 1 : mode == 3 ? 2 : 0;
                size_t tat = 0;
                for (size_t i = 0; i < 4; ++i) {
                    const size_t len = k.U16(4 + 2 * i);
                    const size_t have = tat < k.tail.size() ? std::min(len, k.tail.size() - tat) : 0;
                    // Three slots of 260 bytes start at 1, 261 and 521, and one of 50 at 781,
                    // which leads up to the object number at 831. Copying stops one byte short of
                    // the slot, so that the text keeps a closing zero.
                    const size_t dest = i == 3 ? 781 : 1 + 260 * i;
                    const size_t room = i == 3 ? 50 : 260;
                    std::copy_n(k.tail.begin() + ptrdiff_t(tat), std::min(have, room - 1), h.begin() + ptrdiff_t(dest));
                    tat += len;
                }
                Set32(h, 831, k.U32(12));
                // A link to an object the document does not keep reads as plain text.
                if (h[261] != 0 && !XpAnchored(k.U32(12)))
                    h[261] = 0;
                m_hyperlinkOpen = true;
                m_savedShape = shape;
                PutCell(text, 10, value, shape);
                text.extras.back().hypertext = std::move(h);
            } else if (flags & 2) {
                // The end of a link writes no cell; it just lets the characters after it use their
                // own shapes again.
                m_hyperlinkOpen = false;
            } else if (!m_hyperlinkOpen) {
                PutCell(text, 0, value, shape);
            }
            break;
        }
        case 5:
            // With flags 1, 2 and 4 the character sits in the upper half of the value: 0x00410000
            // gives 0x41. Flag 4 also asks for the shape with the old Korean font.
            if (flags == 1)
                PutCell(text, 9, value >> 16, shape);
            else if (flags == 2)
                PutCell(text, 0, value >> 16, shape);
            else if (flags == 4)
                PutCell(text, 0, value >> 16, FindOrAddCharShape(shape));
            else
                PutCell(text, 0, value, shape);
            break;
        default:
            PutCell(text, 0, value, shape);
            break;
        }
    }
}

TC45Paragraph XpTo45::ConvertLine(const TCXpLine& line, uint8_t type)
{
    TC45Paragraph p;
    const XpElement& l = line.m_line;
    Set16(p.record, 16, l.U16(16));
    // The style number is turned from counting from 1 to counting from 0, with 0 left alone. The
    // next write starts at byte 20 and so replaces the second byte of this one, leaving one byte
    // at 19. The two must not change places.
    Set16(p.record, 19, l.U16(18) ? uint16_t(l.U16(18) - 1) : 0);
    // -1 is a mark and not a measure, so it passes unscaled. Lines in objects of type 16 are set
    // 12 units further back.
    Set16(p.record, 20, uint16_t(int16_t(l.I32(0) == -1 ? -1 : D300(l.I32(0)) - (type == 16 ? 12 : 0))));
    p.record[24] = 3;
    Set16(p.record, 25, uint16_t(int16_t(R75(l.I32(4)))));
    // Numbers are held counted from 1; the writer adds the numbering start.
    if ((type == 2 || type == 18) && l.U16(20))
        Set16(p.record, 33, l.U16(20));
    // Without this flag the paragraph stays in the list but has no cells.
    if (line.m_line.U8(24))
        ConvertNodes(line.m_nodes.fixed, p.text);
    return p;
}

void XpTo45::ConvertText(const TCXpLineList& lines, TC45Object& o, uint8_t type)
{
    // One XP line makes one paragraph. They are added to what the object already holds, and an
    // object left with none is marked as having no payload.
    for (const TCXpLine& line : lines.m_lines)
        o.paragraphs.push_back(ConvertLine(line, type));
    o.hasPayload = !o.paragraphs.empty();
}

// ---- frames, tables, pages -------------------------------------------------------------------

void Build45Table(const TCXpFrame& frame, TC45Object& o)
{
    if (!frame.m_table)
        return;
    const TCXpTable& t = *frame.m_table;
    const XpElement& x = t.m_record;
    Bytes p(76, 0);
    size_t nameLength = 0;
    // The name is cut at 31 bytes, so it ends by offset 34 and the byte at 35 stays zero before
    // the next field.
    while (nameLength < 31 && x.U8(nameLength))
        ++nameLength;
    for (size_t i = 0; i < nameLength; ++i)
        p[4 + i] = x.U8(i);
    const int32_t rows = std::max(t.Rows(), 0), columns = std::max(t.Columns(), 0);
    Set32(p, 36, x.U32(32));
    Set32(p, 40, uint32_t(rows));
    Set32(p, 44, uint32_t(columns));
    for (size_t i = 0; i < 4; ++i)
        Set32(p, 48 + 4 * i, uint32_t(MulDiv45(x.I32(44 + 4 * i), 300, 1440)));
    Set32(p, 72, x.U32(64));
    Set32(p, 64, x.U32(60));
    o.payload = std::move(p);
    o.cells.clear();
    const size_t count = size_t(rows) * size_t(columns);
    // When there are fewer cells or cell frames than rows times columns, the table is reduced to 0
    // by 0. The payload stays, so ConvertFrame still keeps the object, and the loop below can
    // index both lists freely.
    if (t.m_cells.size() < count || t.m_frames.size() < count) {
        Set32(o.payload, 40, 0);
        Set32(o.payload, 44, 0);
        return;
    }
    const auto scaled = [](int64_t v) { return MulDiv45(v, 300, 1440); };
    // Exchanges the first and third colour bytes and leaves the other two: 0x00112233 becomes
    // 0x00332211.
    const auto swap = [](uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF); };
    for (size_t i = 0; i < count; ++i) {
        const XpElement& xc = t.m_cells[i].m_cell;
        TC45TableCell cell;
        Bytes& c = cell.record;
        const int32_t cx = scaled(xc.I32(0)), cy = scaled(xc.I32(4));
        Set32(c, 0, uint32_t(cx));
        Set32(c, 4, uint32_t(cy));
        // Width and height are differences of scaled edges, not scaled lengths. A cell's right
        // edge then equals the scaled left edge of a neighbour that starts there, and rounding
        // opens no gaps. Height goes to 8 and width to 12, the reverse of the source.
        Set32(c, 12, uint32_t(scaled(int64_t(xc.I32(0)) + xc.I32(12)) - cx));
        Set32(c, 8, uint32_t(scaled(int64_t(xc.I32(4)) + xc.I32(8)) - cy));
        Set32(c, 36, xc.U32(36));
        // Target and source offsets of the five lines. A line takes 12 bytes in the target but
        // lies 16 or more apart in the source; its third word is an index that becomes a width.
        const size_t lines[5][2] = {{24, 20}, {40, 40}, {52, 56}, {64, 72}, {76, 88}};
        for (const auto& [to, from] : lines) {
            Set32(c, to, swap(xc.U32(from)));
            Set32(c, to + 4, xc.U32(from + 4));
            Set32(c, to + 8, uint32_t(XpLineWidthTo45(xc.U32(from + 8))));
        }
        Set32(c, 88, xc.U32(104));
        Set32(c, 92, xc.U32(108) == 3 ? 1 : xc.U32(108));
        for (size_t k = 0; k < 4; ++k)
            Set32(c, 96 + 4 * k, xc.U32(112 + 4 * k));
        const TCXpFrame& cf = *t.m_frames[i];
        // Makes just the cell's text object and its rectangle. ConvertFrame fills in the
        // paragraphs afterwards, because this function has no access to the text conversion.
        auto text = std::make_unique<TC45Object>();
        text->record[0] = 16;
        for (size_t k = 0; k < 4; ++k)
            Set32(text->record, 1 + 4 * k, uint32_t(scaled(cf.m_record.I32(24 + 4 * k))));
        // Fill colour, blue first.
        uint32_t fill = 0xFFFFFF;
        // A cell without a shape, or with a brush whose word at 28 is zero, stays white. Otherwise
        // the byte at 30 chooses between the two brush colours.
        if (cf.m_shape && cf.m_shape->m_brush.U16(28) != 0)
            fill = cf.m_shape->m_brush.U8(30) == 1 ? cf.m_shape->m_brush.U32(24) : cf.m_shape->m_brush.U32(20);
        c[20] = uint8_t(fill >> 16);
        c[21] = uint8_t(fill >> 8);
        c[22] = uint8_t(fill);
        cell.text = std::move(text);
        o.cells.push_back(std::move(cell));
    }
}

// Makes the object for a frame, or returns null when there is nothing to keep, so callers must
// test the result. The common fields and the border come first, then the frame info, then the
// payload by type. Groups call it again for their members with a greater depth, and frames nested
// beyond the limit are dropped.
std::unique_ptr<TC45Object> XpTo45::ConvertFrame(const TCXpFrame& f, int depth)
{
    if (depth > TC45Document::kMaxDepth)
        return nullptr;
    const XpElement& x = f.m_record;
    const uint32_t fl = x.U32(112);
    auto o = std::make_unique<TC45Object>();
    Bytes& r = o->record;
    r[0] = x.U8(12);
    for (size_t i = 0; i < 4; ++i)
        Set32(r, 1 + 4 * i, uint32_t(D300(x.I32(24 + 4 * i))));
    Set16(r, 17, uint16_t(x.U32(4)));
    r[19] = uint8_t(fl & 3);
    r[20] = uint8_t((fl >> 4) & 3);
    // The same reordering as the header's margins: the sides lie at 40 to 52 in XP, and the 4.50
    // record wants the second, fourth, first and third.
    const size_t margins[4] = {44, 52, 40, 48};
    for (size_t i = 0; i < 4; ++i)
        Set16(r, 21 + 2 * i, uint16_t(int16_t(D254(x.I32(margins[i])))));
    r[29] = x.U8(13);
    r[46] = uint8_t((fl >> 2) & 3);
    const uint8_t type = x.U8(12);
    if (type == 3 || type == 16) {
        // The sum is taken in 64 bits so that two large values cannot overflow. A mean of zero or
        // less leaves the field as it was.
        const int64_t avg = (int64_t(x.I32(56)) + x.I32(64)) / 2;
        if (avg > 0)
            r[48] = uint8_t(T75(avg));
    }
    r[56] = uint8_t((fl >> 8) & 3);
    r[58] = uint8_t((fl >> 21) & 1);
    Set32(r, 59, x.U32(4));
    FrameBorderTo45(f, *o);
    if (x.U8(121) && f.m_recInfo.present && (type == 3 || type == 16)) {
        auto info = std::make_unique<TC45FrameInfo>();
        const XpElement& ri = f.m_recInfo;
        Set16(info->record, 0, 60);
        for (size_t i = 2; i < 32; ++i)
            info->record[i] = ri.U8(i);
        info->record[34] = Colour16(ri.U32(32));
        info->record[35] = ri.U8(38);
        const size_t lengths[4] = {36, 38, 48, 50};
        size_t at = 0;
        for (size_t i = 0; i < 4; ++i) {
            const size_t len = ri.U16(40 + 2 * i);
            const size_t have = at < ri.tail.size() ? std::min(len, ri.tail.size() - at) : 0;
            info->texts[i] = QByteArray(reinterpret_cast<const char*>(ri.tail.data()) + at, qsizetype(have));
            // Stores the number of bytes really taken, not the stated length, so the record agrees
            // with the text kept beside it.
            Set16(info->record, lengths[i], uint16_t(have));
            at += len;
        }
        r[57] = 1;
        o->frameInfo = std::move(info);
        // A text box whose second text holds a bitmap is the embedded bitmap of 4.50 (the reader
        // makes such a text box of it); its text is not taken. The flag also marks any second
        // text, so the data must begin with a bitmap header's size, which no text (ended by a
        // zero byte) can.
        const QByteArray& bitmap = o->frameInfo->texts[1];
        const auto headerSize = [&] { return bitmap.size() >= 40 ? fw::GetU32(reinterpret_cast<const uint8_t*>(bitmap.data())) : 0u; };
        // 40, 108 and 124 are the sizes of the three common Windows bitmap headers: the info
        // header, version 4 and version 5.
        if (type == 3 && (ri.U8(25) & 2) && (headerSize() == 40 || headerSize() == 108 || headerSize() == 124)) {
            r[0] = 13;
            o->hasPayload = true;
            o->data.assign(bitmap.begin(), bitmap.end());
            o->payload.assign(44, 0);
            Set32(o->payload, 0, uint32_t(o->data.size()));
            // No crop; the crop rectangle holds the object's rectangle.
            std::copy_n(r.begin() + 1, 16, o->payload.begin() + 12);
            const auto header = [&](size_t at) { return at + 4 <= o->data.size() ? fw::GetU32(o->data.data() + at) : 0u; };
            // In these headers the width stands at offset 4 and the height at 8; the payload has
            // 16 bits for each. The return just below skips the switch, which would otherwise add
            // the box's text.
            Set16(o->payload, 28, uint16_t(header(4)));
            Set16(o->payload, 30, uint16_t(header(8)));
            Set32(o->payload, 36, 1);
            return o;
        }
    }
    switch (type) {
    case 1:
        if (f.m_group)
            for (const auto& m : f.m_group->m_frames)
                if (m)
                    if (auto member = ConvertFrame(*m, depth + 1))
                        o->members.push_back(std::move(member));
        // Members that have no 4.50 object are left out, and a group with none remaining is
        // dropped as well.
        if (o->members.empty())
            return nullptr;
        o->hasPayload = true;
        break;
    // Type 18 is not handled here because ConvertPage gathers the lines of those frames into the
    // page's own note object.
    case 2: case 3: case 16: case 19: case 20:
        if (f.m_lines)
            ConvertText(*f.m_lines, *o, type);
        break;
    // The flag alone does not prove the frame's class, so the cast is tested first; a flagged
    // frame of another class is treated as a drawing.
    case 5: case 6: case 7:
        if ((fl & 0x8000) && dynamic_cast<const TCXpImgObj*>(&f))
            XpPictureTo45(m_xp.m_images, static_cast<const TCXpImgObj&>(f), *o);
        else
            DrawingTo45(f, *o);
        break;
    case 4: case 8: case 9: case 10: case 21: case 22:
        DrawingTo45(f, *o);
        break;
    case 14:
        if (f.m_oleItem)
            XpOleTo45(m_xp.m_images, f, *f.m_oleItem, *o);
        break;
    case 15: {
        Build45Table(f, *o);
        const TCXpTable* t = f.m_table.get();
        for (size_t i = 0; t && i < o->cells.size() && i < t->m_frames.size(); ++i) {
            m_inCell = true;
            if (t->m_frames[i]->m_lines)
                ConvertText(*t->m_frames[i]->m_lines, *o->cells[i].text, 16);
            m_inCell = false;
            // A cell without text still gets one paragraph holding a single paragraph end, so no
            // cell of the table is left without a paragraph.
            if (o->cells[i].text->paragraphs.empty()) {
                TC45Paragraph p;
                PutCell(p.text, 0, 10, 0);
                o->cells[i].text->paragraphs.push_back(std::move(p));
                o->cells[i].text->hasPayload = true;
            }
            // Cells whose text sits at the top or bottom leave room for the border.
            const uint32_t placement = t->m_cells[i].m_cell.U32(92);
            if (placement == 0 || placement == 2) {
                // Draws the text rectangle in by 12 units on each side, about one millimetre at
                // 300 to the inch. The byte at 48 gives up the same amount but stops at 0 and does
                // not wrap round.
                Bytes& tr = o->cells[i].text->record;
                tr[48] = tr[48] > 12 ? uint8_t(tr[48] - 12) : 0;
                Set32(tr, 1, B32(tr, 1) + 12);
                Set32(tr, 5, B32(tr, 5) + 12);
                Set32(tr, 9, B32(tr, 9) - 12);
                Set32(tr, 13, B32(tr, 13) - 12);
            }
        }
        break;
    }
    default: break;
    }
    const uint8_t out = o->Type();
    // What 4.50 has no object for stays out.
    if (out == 0 || out == 12 || out == 17 || out > 20 || (out == 1 && o->members.empty()))
        return nullptr;
    // A table frame that has no table gets no payload from Build45Table and is dropped here. One
    // reduced to 0 by 0 does have a payload and stays.
    if (out == 15 && o->payload.empty())
        return nullptr;
    // Brings the flag into line with the object: byte 57 must not announce frame info that is not
    // there.
    if (o->HasFrameInfo() && !o->frameInfo)
        r[57] = 0;
    return o;
}

// Fills the page record first, since the note area and the column shift below read margins and
// heights back from it. The frames follow: main chain, page-anchored chain, then headers, footers
// and notes.
std::unique_ptr<TC45Page> XpTo45::ConvertPage(const TCXpPage& xp)
{
    auto page = std::make_unique<TC45Page>();
    Bytes& p = page->record;
    const XpElement& x = xp.m_record;
    Set16(p, 0, x.U16(28));
    p[2] = x.U8(8);
    SetF32(p, 3, Mm(x.I32(0)));
    SetF32(p, 7, Mm(x.I32(4)));
    p[11] = x.I32(4) < x.I32(0) ? 2 : 1;
    p[12] = 1;
    // From these two bases both records hold the same block of page settings in nearly the same
    // order, so the offsets below are given relative to them.
    constexpr size_t B = 132, S = 13;
    for (size_t i = 0; i < 4; ++i)
        Set16(p, S + 1 + 2 * i, uint16_t(D254(x.U16(B + 2 * i))));
    // This and the next line copy six bytes, the number of objects in each of the six columns,
    // which ShiftColumnsBelowHeaderFooter reads from the same place.
    Set32(p, S + 9, x.U32(B + 8));
    Set16(p, S + 13, x.U16(B + 12));
    p[S] = x.U8(B + 14);
    for (size_t i = 0; i < 6; ++i)
        Set16(p, S + 15 + 2 * i, uint16_t(D254(x.U16(B + 16 + 2 * i))));
    for (size_t i = 0; i < 5; ++i)
        Set16(p, S + 27 + 2 * i, uint16_t(D254(x.U16(B + 28 + 2 * i))));
    for (size_t i = 0; i < 48; ++i)
        Set16(p, S + 37 + 2 * i, uint16_t(D254(x.U16(B + 40 + 2 * i))));
    // The source groups lie 16 bytes apart, the target's 14, as only seven words are taken from
    // each: the second group goes from B + 152 to S + 147.
    for (size_t g = 0; g < 6; ++g)
        for (size_t i = 0; i < 7; ++i)
            Set16(p, S + 133 + 14 * g + 2 * i, uint16_t(D254(x.U16(B + 136 + 16 * g + 2 * i))));
    // The column tables, six times eight object places, are bytes in XP and words in 4.50.
    for (size_t i = 0; i < 48; ++i)
        Set16(p, S + 217 + 2 * i, x.U8(B + 232 + i));
    p[S + 313] = x.U8(B + 280);
    p[S + 314] = x.U8(B + 281);
    SetF32(p, S + 315, Mm(x.I32(B + 284)));
    SetF32(p, S + 319, Mm(x.I32(B + 288)));
    const size_t last[6] = {292, 293, 294, 296, 297, 298};
    for (size_t i = 0; i < 6; ++i)
        p[S + 323 + i] = x.U8(B + last[i]);
    const XpElement& vectors = m_xp.m_attributes.m_zelOp.m_vectors;
    // The vectors are ordered by page number counted from 1, so page 3 reads at byte 16. A number
    // of 0 uses the first entry, and a page past the end of the list gets no vector.
    const size_t entry = size_t(std::max(int(x.U16(28)) - 1, 0)) * 8;
    if (entry + 8 <= vectors.tail.size()) {
        Set32(p, 352, uint32_t(D300(int32_t(fw::GetU32(vectors.tail.data() + entry)))));
        Set32(p, 356, uint32_t(D300(int32_t(fw::GetU32(vectors.tail.data() + entry + 4)))));
    }
    p[448] = uint8_t(x.U32(32) & 1);
    p[454] = 1;
    const XpElement& header = xp.m_headerFooter[0].m_record;
    const XpElement& footer = xp.m_headerFooter[1].m_record;
    Set16(p, 481, uint16_t(D254(header.I32(4))));
    Set16(p, 522, uint16_t(D254(header.I32(12))));
    Set16(p, 483, uint16_t(D254(footer.I32(4))));
    Set16(p, 530, uint16_t(D254(footer.I32(12))));
    // Four switches go into one byte, with header and footer bits alternating: a header with both
    // set and a footer with none give 4 + 1 = 5.
    p[517] = uint8_t((header.U8(16) ? 4 : 0) + (header.U8(17) ? 1 : 0) + (footer.U8(16) ? 8 : 0) + (footer.U8(17) ? 2 : 0));
    if (xp.m_headerFooter[0].m_graphic)
        SetF32(p, 518, PenMm(xp.m_headerFooter[0].m_graphic->m_pen));
    if (xp.m_headerFooter[1].m_graphic)
        SetF32(p, 526, PenMm(xp.m_headerFooter[1].m_graphic->m_pen));
    Set32(p, 550, uint32_t(D300(x.I32(0))));
    Set32(p, 554, uint32_t(D300(x.I32(4))));
    PresentPageTo45(*page, xp);

    // The main chain's objects by their 1-based place in the XP list, as the column tables name
    // them (frames that have no 4.50 object leave a gap).
    std::vector<TC45Object*> mainObjects;
    for (const auto& f : xp.m_main.m_frames) {
        TC45Object* made = nullptr;
        if (f)
            if (auto o = ConvertFrame(*f)) {
                // The plain pointer stays good after the object moves into the chain, because the
                // chain takes over ownership without moving the object itself.
                made = o.get();
                page->chains[0].push_back(std::move(o));
            }
        // Added even when it is null, so that place n in the list still means the nth XP frame.
        mainObjects.push_back(made);
    }
    for (const auto& f : xp.m_anchored.m_frames)
        if (f)
            if (auto o = ConvertFrame(*f))
                page->chains[1].push_back(std::move(o));
    // Headers and footers: the object and two empty copies at the front of the page-anchored
    // chain; the note areas into the page's note object.
    std::vector<std::unique_ptr<TC45Object>> front;
    for (const auto& f : xp.m_second.m_frames) {
        if (!f)
            continue;
        const uint8_t type = f->Type();
        if (type == 19 || type == 20) {
            auto o = ConvertFrame(*f);
            if (!o)
                continue;
            const size_t area = type == 19 ? 485 : 501;
            // The final rectangle must be known before the following steps: it is copied into the
            // page record, measured against the margin and repeated in the two copies.
            if (x.U8(B + 14) == 1)
                PlaceHeaderFooterByPage(xp, type, *o);
            for (size_t i = 0; i < 4; ++i)
                Set32(p, area + 4 * i, B32(o->record, 1 + 4 * i));
            ShiftColumnsBelowHeaderFooter(xp, type, *o, *page, mainObjects);
            for (int copy = 0; copy < 2; ++copy) {
                auto c = std::make_unique<TC45Object>();
                c->record = o->record;
                // The copies have the record but not the frame info, so the flag for it is
                // cleared. Setting the right edge to the left one gives them no width.
                c->record[57] = 0;
                Set32(c->record, 9, B32(c->record, 1));
                TC45Paragraph para;
                PutCell(para.text, 0, 10, 0);
                c->paragraphs.push_back(std::move(para));
                c->hasPayload = true;
                front.push_back(std::move(c));
            }
            // The two copies are already at the end of the list, so inserting before them yields
            // the order object, copy, copy.
            front.insert(front.end() - 2, std::move(o));
        } else if (type == 18 && f->m_lines) {
            // The first note frame creates the page's note object; later ones add their lines to
            // it. It starts with no height at the upper edge of the bottom margin and spans the
            // width between the side margins. The margins are read from the page record, so one
            // already raised by a footer earlier in the list counts.
            if (!page->attached) {
                auto note = std::make_unique<TC45Object>();
                Bytes& n = note->record;
                n[0] = 18;
                const int32_t t = int32_t(BF32(p, 7)), w = int32_t(BF32(p, 3));
                Set32(n, 1, uint32_t(D300(MulDiv45(B16(p, 18), 14400, 254))));
                Set32(n, 5, uint32_t(D300(MulDiv45(t - B16(p, 16), 14400, 254))));
                Set32(n, 13, B32(n, 5));
                Set32(n, 9, uint32_t(D300(MulDiv45(w - B16(p, 20), 14400, 254))));
                page->attached = std::move(note);
            }
            for (const TCXpLine& line : f->m_lines->m_lines)
                page->attached->paragraphs.push_back(ConvertLine(line, 18));
            page->attached->hasPayload = !page->attached->paragraphs.empty();
        }
    }
    if (page->attached && page->attached->paragraphs.empty())
        page->attached.reset();
    // They go in front of the page-anchored objects that are already in the chain.
    page->chains[1].insert(page->chains[1].begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    return page;
}

// Mode 1 places headers and footers by the page: the header lies on the body's top edge, the
// footer on its bottom edge, each as tall as its settings say and as wide as the body.
void XpTo45::PlaceHeaderFooterByPage(const TCXpPage& xp, uint8_t type, TC45Object& o)
{
    constexpr size_t B = 132;
    const XpElement& x = xp.m_record;
    const XpElement& settings = xp.m_headerFooter[type == 19 ? 0 : 1].m_record;
    // The sums are done in the source unit and converted once at the end. A height of 16838 with a
    // bottom margin of 1134 and a footer 600 tall puts the footer's top at 15104.
    const int64_t width = x.I32(0), height = x.I32(4);
    const int64_t top = x.U16(B), bottom = x.U16(B + 2), left = x.U16(B + 4), right = x.U16(B + 6);
    const int64_t tall = std::max<int64_t>(settings.I32(4), 0);
    const int64_t from = type == 19 ? top : height - bottom - tall;
    Set32(o.record, 1, uint32_t(D300(left)));
    Set32(o.record, 5, uint32_t(D300(from)));
    Set32(o.record, 9, uint32_t(D300(width - right)));
    Set32(o.record, 13, uint32_t(D300(from + tall)));
}

// A header (footer) reaching into the body of a page with columns in use pushes the body away:
// the page's top (bottom) margin grows by the overlap, the columns' heights shrink by it and the
// column frames' tops (bottoms) move by it. A header inside its margin changes nothing.
void XpTo45::ShiftColumnsBelowHeaderFooter(const TCXpPage& xp, uint8_t type, const TC45Object& o, TC45Page& page,
                                           const std::vector<TC45Object*>& mainObjects)
{
    constexpr size_t B = 132, S = 13;
    const XpElement& x = xp.m_record;
    // Columns in use are counted up to the first one without objects. With none, or with all six
    // in use, nothing is moved.
    size_t used = 0;
    while (used < 6 && x.U8(B + 8 + used) != 0)
        ++used;
    if (used == 0 || used == 6)
        return;
    Bytes& p = page.record;
    const bool header = type == 19;
    const size_t margin = header ? 14 : 16;
    // In the margins' unit (the page record's whole millimetres).
    const int32_t edge = header ? MulDiv45(int32_t(B32(o.record, 13)), 254, 3000)
                                : D254(x.I32(4)) - MulDiv45(int32_t(B32(o.record, 5)), 254, 3000);
    // A header ending at 300 units, one inch, reaches 25 mm down. With a top margin of 20 the
    // overlap is 5: the margin becomes 25, the columns lose 5, and their frames move by 59 units.
    const int32_t overlap = edge - int32_t(B16(p, margin));
    if (overlap <= 0)
        return;
    // The raised margin is written back, so another header on the same page is measured against it
    // and adds only what goes beyond.
    Set16(p, margin, uint16_t(B16(p, margin) + overlap));
    for (size_t j = 0; j < used; ++j) {
        const size_t at = S + 15 + 2 * j;
        Set16(p, at, uint16_t(std::max(int32_t(B16(p, at)) - overlap, 0)));
    }
    const int32_t move = MulDiv45(overlap, 3000, 254);
    for (size_t j = 0; j < used; ++j) {
        // The table has eight places for a column, so a larger count would run into the next
        // column's places.
        const size_t count = std::min<size_t>(x.U8(B + 8 + j), 8);
        for (size_t e = 0; e < count; ++e) {
            const size_t pos = x.U8(B + 232 + 8 * j + e);
            // Places count from 1. A place outside the list, or one whose frame has no 4.50
            // object, is passed over.
            if (pos < 1 || pos > mainObjects.size() || !mainObjects[pos - 1])
                continue;
            Bytes& r = mainObjects[pos - 1]->record;
            const int64_t t = int32_t(B32(r, 5)), b = int32_t(B32(r, 13));
            const auto clamp = [](int64_t v) { return uint32_t(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX))); };
            if (header) {
                const int64_t moved = t + move;
                Set32(r, 5, clamp(moved));
                // When the moved top passes the bottom, the bottom goes along, so the frame ends
                // with no height instead of being turned over. The footer branch does the same
                // from below.
                Set32(r, 13, clamp(std::max(b, moved)));
            } else {
                const int64_t moved = b - move;
                Set32(r, 13, clamp(moved));
                Set32(r, 5, clamp(std::min(t, moved)));
            }
        }
    }
}

void XpTo45::DropAnchorParagraphEnds()
{
    // With a table among the document's anchored frames, a paragraph that ends in an anchored
    // object loses its paragraph end, except the very last paragraph of the document's text.
    if (!std::any_of(m_xp.m_anchoredFrames.m_frames.begin(), m_xp.m_anchoredFrames.m_frames.end(),
                     [](const auto& f) { return f && f->Type() == 15; }))
        return;
    // Finds the one exempt paragraph by going back through the body pages, which start at slot 2
    // after the two master slots. It is compared by address, which holds because the walk shortens
    // cell lists but never adds or removes paragraphs.
    const TC45Paragraph* keep = nullptr;
    for (size_t s = m_doc.m_pages.size(); s-- > 2 && !keep;)
        if (const TC45Page* page = m_doc.m_pages[s].get(); page && !page->chains[0].empty() && !page->chains[0].back()->paragraphs.empty())
            keep = &page->chains[0].back()->paragraphs.back();
    // Goes through an object's own paragraphs, its group members and the texts of its table cells,
    // stopping at the same depth limit as ConvertFrame.
    std::function<void(TC45Object&, int)> walk = [&](TC45Object& o, int depth) {
        if (depth > TC45Document::kMaxDepth)
            return;
        for (TC45Paragraph& p : o.paragraphs) {
            const size_t n = p.text.Count();
            // Kind 2 is the cell ConvertNodes writes for an anchored object. Two cells are needed
            // at least, the object and the end after it.
            if (&p != keep && n >= 2 && IsParagraphEnd(p.text, n - 1) && p.text.Kind(n - 2) == 2) {
                p.text.cells.resize((n - 1) * kFlatCharSize);
                p.text.extras.resize(n - 1);
            }
        }
        for (auto& m : o.members)
            walk(*m, depth + 1);
        for (TC45TableCell& c : o.cells)
            if (c.text)
                walk(*c.text, depth + 1);
    };
    for (auto& page : m_doc.m_pages)
        if (page)
            for (auto& chain : page->chains)
                for (auto& o : chain)
                    walk(*o, 0);
    for (auto& o : m_doc.m_anchored)
        walk(*o, 0);
}

// Turns the last paragraph end of the body text into the special form, kind 1 with the paragraph
// end code, whichever form it had. The cell keeps its shape. It must follow
// DropAnchorParagraphEnds, which could otherwise remove a cell already marked.
void XpTo45::MarkDocumentEnd()
{
    for (size_t s = m_doc.m_pages.size(); s-- > 2;) {
        TC45Page* page = m_doc.m_pages[s].get();
        if (!page)
            continue;
        auto& chain = page->chains[0];
        for (size_t i = chain.size(); i-- > 0;) {
            TC45Object& o = *chain[i];
            // Objects without text are skipped, and so is a text whose last paragraph has no end;
            // the search then goes on to the object before it and to earlier pages.
            if (!IsTextFrame(o.Type()) || o.paragraphs.empty())
                continue;
            TC45CellText& t = o.paragraphs.back().text;
            const size_t n = t.Count();
            if (n && IsParagraphEnd(t, n - 1)) {
                t.cells[(n - 1) * kFlatCharSize] = 1;
                fw::PutU32(t.cells.data() + (n - 1) * kFlatCharSize + 1, kParagraphEndCode);
                return;
            }
        }
    }
}

void XpTo45::Run()
{
    m_hyperlinkOpen = false;
    BuildHeader();
    ConvertTables();
    m_doc.m_pages.clear();
    // Slots: master page 1, master page 2 (when the header says there is one), the body pages.
    const auto& masters = m_xp.m_masterPages.m_pages;
    if (!masters.empty()) {
        m_doc.m_pages.push_back(ConvertPage(*masters[0]));
    } else {
        auto blank = std::make_unique<TC45Page>();
        // With no master page, a blank one is made from a copy of the first body page's record
        // alone. It gets that page's size and margins but none of its frames.
        if (!m_xp.m_bodyPages.m_pages.empty()) {
            TCXpPage copy;
            copy.m_record = m_xp.m_bodyPages.m_pages[0]->m_record;
            blank = ConvertPage(copy);
        }
        m_doc.m_pages.push_back(std::move(blank));
    }
    // Byte 281 is 2 only when BuildHeader has seen at least two master pages, so the index is
    // valid. The empty slot is pushed all the same, because the passes over the text expect the
    // body pages from slot 2 on.
    m_doc.m_pages.push_back(m_doc.m_header[281] == 2 ? ConvertPage(*masters[1]) : nullptr);
    for (const auto& page : m_xp.m_bodyPages.m_pages)
        m_doc.m_pages.push_back(ConvertPage(*page));
    m_doc.m_anchored.clear();
    for (const auto& f : m_xp.m_anchoredFrames.m_frames)
        if (f)
            if (auto o = ConvertFrame(*f))
                m_doc.m_anchored.push_back(std::move(o));
    // The last number is the highest among the anchored objects really made, or 0 when there are
    // none.
    uint32_t lastId = 0;
    for (const auto& o : m_doc.m_anchored)
        lastId = std::max(lastId, o->Id());
    m_doc.m_lastId = lastId;
    DropAnchorParagraphEnds();
    MarkDocumentEnd();
}

} // namespace dcmg
