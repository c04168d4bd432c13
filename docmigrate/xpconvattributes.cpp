// The XP "Attribute" stream and attachment list made current.
#include "xpconvert.h"

#include <algorithm>

#include "framework/records.h"

namespace dcmg {

namespace {

// Proportional values round halves away from zero.
int32_t MulDiv(int64_t a, int64_t b, int64_t c)
{
    // A zero divisor gives -1 instead of a division fault; ConvertTextAttribute checks for a zero
    // size before it calls.
    if (c == 0)
        return -1;
    const int64_t p = a * b;
    const bool negative = (p < 0) != (c < 0);
    // Half the divisor is added to the magnitudes and the sign is put back afterwards. For a = -5,
    // b = 100, c = 200: (500 + 100) / 200 = 3, so the result is -3, where plain division would cut
    // -2.5 to -2.
    const int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
    return int32_t(negative ? -q : q);
}

// A text of the given byte length at the start of bytes (cut at the bytes present), decoded.
QString TextAt(const std::vector<uint8_t>& bytes, size_t at, size_t length, int codePage = 949)
{
    // A start at or past the end gives an empty text, so callers can go on adding stored lengths
    // to their offset after the bytes have run out.
    if (at >= bytes.size())
        return {};
    return DecodeBytes(bytes.data() + at, std::min(length, bytes.size() - at), codePage);
}

// Writes neither a length nor a terminator of its own: the caller must store s.size() in the field
// that belongs to this text, and append texts in the order of those fields.
void Append(std::vector<uint8_t>& tail, const QString& s)
{
    const std::vector<uint8_t> b = Utf16Bytes(s);
    tail.insert(tail.end(), b.begin(), b.end());
}

// Copies the fixed part only, cut or left at FreshCur's values where the sizes differ. The tail is
// left to the caller, because decoded texts change length and cannot be taken over byte for byte.
Element Copy(const Element& from, uint32_t tag, uint32_t size)
{
    Element e = FreshCur(tag, size);
    std::copy_n(from.fixed.begin(), std::min<size_t>(size, from.fixed.size()), e.fixed.begin());
    return e;
}

// Consecutive texts whose byte lengths sit in u16 fields: each decoded into the tail, its field
// given the UTF-16 count.
void ConvertTexts(const Element& from, Element& to, std::initializer_list<size_t> lengthFields, size_t tailAt = 0)
{
    // The offset moves by the stored byte length, not by the decoded one. Lengths 4 and 6 put the
    // texts at tail bytes 0 and 4; if the first holds two double-byte characters, its field
    // becomes 2. The fields must be listed in the order of their texts, and they have the same
    // offsets in both records.
    size_t at = tailAt;
    for (size_t field : lengthFields) {
        const size_t bytes = from.U16(field);
        const QString s = TextAt(from.tail, at, bytes);
        at += bytes;
        to.SetU16(field, uint16_t(s.size()));
        Append(to.tail, s);
    }
}

// A text in a fixed field of width bytes, stored as width UTF-16 units.
void FixedText(const std::vector<uint8_t>& from, size_t at, size_t width, std::vector<uint8_t>& to, size_t toAt)
{
    // The source must hold width bytes from at, and the target 2 * width bytes from toAt. Units
    // after a shorter text are not written, so the target has to be zero-filled beforehand, as the
    // pagination entries are.
    const QString s = DecodeBytes(from.data() + at, width).left(qsizetype(width));
    for (qsizetype i = 0; i < s.size(); ++i)
        fw::PutU16(to.data() + toAt + 2 * size_t(i), s[i].unicode());
}

} // namespace

// Turns seven double-byte leader codes into their Unicode characters. Other values, including ones
// that are already Unicode, come back unchanged, so mapping a value twice does no harm.
uint16_t XpToCurrent::MapLeader(uint16_t c)
{
    switch (c) {
    case 0xA1A3: return 0x3002;
    case 0xA1A4: return 0x00B7;
    case 0xA1A5: return 0x2025;
    case 0xA1A6: return 0x2026;
    case 0xA1A7: return 0x00A8;
    case 0xA6A1: return 0x2500;
    case 0xA6AC: return 0x2501;
    default: return c;
    }
}

// The signed values at 18 and 20 are in the unit of the size at 6 and become percentages of it:
// size 200 and value 50 give 25. With a size of 0 no percentage exists and both values stay as
// copied.
Element XpToCurrent::ConvertTextAttribute(const Element& from)
{
    Element e = Copy(from, 0x11011201, 40);
    const int32_t size = e.U16(6);
    // Stored as percentages of the size.
    for (size_t off : {size_t(18), size_t(20)}) {
        const int16_t v = int16_t(e.U16(off));
        if (v != 0 && size != 0)
            e.SetU16(off, uint16_t(int16_t(MulDiv(v, 100, size))));
    }
    return e;
}

Element XpToCurrent::ConvertParagraphAttribute(const Element& from)
{
    // Fields are moved one by one instead of through Copy, so byte 15 and bytes 92 to 95 of the XP
    // record do not reach the current one and keep what FreshCur put there.
    Element e = FreshCur(0x11011501, 96);
    e.fixed[0] = from.U8(0);
    e.fixed[1] = from.U8(1);
    for (size_t off = 2; off < 12; off += 2)
        e.SetU16(off, from.U16(off));
    // With bit 0 of byte 14 set, the signed value at 8 is an offset in twentieths of a percent
    // around 100: 400 becomes 120 and -200 becomes 90. The division drops the fraction toward
    // zero.
    if (from.U8(14) & 1)
        e.SetU16(8, uint16_t(int16_t(from.U16(8)) / 20 + 100));
    e.SetU16(12, from.U16(12));
    // Only bit 0, the one tested above, is carried over; the other bits of this byte are dropped.
    e.fixed[14] = from.U8(14) & 1;
    for (size_t off = 16; off < 36; ++off)
        e.fixed[off] = from.U8(off);
    // The ten units at 36 to 55 are mapped only up to the first zero. What follows it is copied
    // raw: A1A4, 0, A1A4 becomes 00B7, 0, A1A4.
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
    for (size_t off = 72; off < 92; off += 4)
        e.SetU32(off, from.U32(off));
    return e;
}

// Starts from a reset target and fills only the parts present in the XP object, so nothing from an
// earlier conversion survives. documentDefault is true for the attribute stream's own default and
// false for drawing objects; it changes only the brush.
void XpToCurrent::ConvertGraphicAttributes(const TCXpGrapAtt& from, TC2005GrapAtt& to, bool documentDefault)
{
    to.Reset();
    if (from.m_grapAtt.present)
        to.m_grapAtt = Copy(from.m_grapAtt, kCurGrapAtt, 4);
    if (from.m_pen.present) {
        const Element& x = from.m_pen;
        Element& p = to.m_pen;
        p = FreshCur(kCurPen, kCurPenSize);
        for (size_t off : {0, 4, 8})
            p.SetU32(off, x.U32(off));
        // The current pen has a byte set to 255 at 12 that the XP pen lacks. The XP fields from 12
        // on therefore land two bytes later: 12 to 14, 14 to 16, 16 to 18, 17 to 19 and 19 to 21.
        p.fixed[12] = 255;
        p.SetU16(14, x.U16(12));
        p.SetU16(16, x.U16(14));
        p.fixed[18] = x.U8(16);
        p.SetU16(19, x.U16(17));
        p.fixed[21] = x.U8(19);
    }
    if (from.m_brush.present) {
        const Element& x = from.m_brush;
        Element& b = to.m_brush;
        b = FreshCur(kCurBrush, kCurBrushSize);
        for (size_t off = 0; off < 28; off += 4)
            b.SetU32(off, x.U32(off));
        // As in the pen, a byte of 255 is put in, here at 28, and the fields after it move up by
        // two.
        b.fixed[28] = 255;
        b.SetU16(30, x.U16(28));
        b.fixed[32] = x.U8(30);
        b.fixed[33] = x.U8(31);
        b.tail = x.tail;
        // Brings flag and colour into agreement: flag 1 with FFFFFFFF becomes flag 0 with FFFFFF,
        // and flag 0 with another colour gets FFFFFF. Flag 1 with an ordinary colour is left
        // alone. After this step flag 0 goes with FFFFFF.
        const int16_t flag = int16_t(b.U16(30));
        const uint32_t colour = b.U32(20);
        if (flag == 1 && colour == 0xFFFFFFFFu) {
            b.SetU16(30, 0);
            b.SetU32(20, 0xFFFFFF);
        } else if (flag == 0 && colour != 0xFFFFFF) {
            b.SetU32(20, 0xFFFFFF);
        }
        // Must follow the step above, which can itself produce FFFFFF. In the document default
        // that colour is written as FFFFFFFF, so flag 1 with FFFFFFFF ends as flag 0 with
        // FFFFFFFF.
        if (documentDefault && b.U32(20) == 0xFFFFFF)
            b.SetU32(20, 0xFFFFFFFFu);
    }
    if (from.m_shade.present) {
        const Element& x = from.m_shade;
        Element& s = to.m_shade;
        s = FreshCur(kCurShade, kCurShadeSize);
        s.SetU32(0, x.U32(0));
        // The same shift again: 255 goes in at 4 and the XP fields from 4 to 11 move to 6 to 13.
        s.fixed[4] = 255;
        s.SetU16(6, x.U16(4));
        s.SetU16(8, x.U16(6));
        s.fixed[10] = x.U8(8);
        s.fixed[11] = x.U8(9);
        s.SetU16(12, x.U16(10));
    }
}

void XpToCurrent::ConvertDrawingCommon(const TCXpDrawObj& from, TC2005DrawObj& to)
{
    ConvertGraphicAttributes(from, to, false);
    if (from.m_drawObj.present) {
        // The whole record is taken over, tail included, and then given the current tag and a
        // fixed part of exactly 76 bytes, cut or padded with zeros.
        to.m_drawObj = from.m_drawObj;
        to.m_drawObj.tag = kCurDrawObj;
        to.m_drawObj.fixed.resize(76, 0);
    }
    for (int i = 0; i < 2; ++i)
        if (from.m_arrows[i].present)
            to.m_arrows[i] = Copy(from.m_arrows[i], kCurArrow, 28);
}

// An XP bullet holds one character attribute and two texts for all its levels, while a current
// level carries its own copy of them. The conversion repeats them in each level. The fonts must
// already be converted, because the code page is looked up in the current font table.
void XpToCurrent::ConvertBullet(const TCXpBullet& from, TC2005Bullet& to)
{
    const Element& x = from.m_record;
    to.m_record = FreshCur(0x11011001, 8);
    for (size_t off = 0; off < 4; ++off)
        to.m_record.fixed[off] = x.U8(off);
    to.m_record.SetU32(4, x.U32(4));
    // The bullet's two texts, which every level receives.
    const QString first = TextAt(x.tail, 0, x.U16(52)), second = TextAt(x.tail, x.U16(52), x.U16(54));
    Element att;
    // The character attribute is the 40 bytes from 12 to 51. Both ends are clamped to the bytes
    // held and a short record is filled with zeros.
    att.fixed.assign(x.fixed.begin() + std::min<size_t>(12, x.fixed.size()), x.fixed.begin() + std::min<size_t>(52, x.fixed.size()));
    att.fixed.resize(40, 0);
    const Element curAtt = ConvertTextAttribute(att);
    // The attribute's first u16 is a font index into 96-byte entries whose character set is at
    // byte 23: index 2 reads byte 2 * 96 + 23 = 215. An index past the table falls back to code
    // page 949.
    const size_t fontEntry = size_t(curAtt.U16(0)) * 96;
    const std::vector<uint8_t>& fonts = m_cur.m_attributes.m_fonts.tail;
    const int codePage = fontEntry + 96 <= fonts.size() ? CodePageOfCharset(fonts[fontEntry + 23]) : 949;
    to.m_levels.clear();
    for (const Element& xl : from.m_levels) {
        Element l = FreshCur(0x11011002, 72);
        for (size_t off : {0, 2, 4})
            l.SetU16(off, xl.U16(off));
        // Values below 0x100 and the three listed punctuation marks are already Unicode and are
        // kept; decoding them as double-byte codes would change them. Anything else is decoded in
        // the font's code page.
        const uint16_t c = xl.U16(6);
        l.SetU16(6, c < 0x100 || c == 0x2013 || c == 0x201C || c == 0x201D ? c : DecodeDoubleByte(c, codePage));
        for (size_t off = 8; off < 12; ++off)
            l.fixed[off] = xl.U8(off);
        l.SetU32(24, x.U32(8));
        std::copy(curAtt.fixed.begin(), curAtt.fixed.end(), l.fixed.begin() + 28);
        // The three texts, each counted in UTF-16 units so the counts measure the tail.
        size_t at = 0;
        for (size_t off : {12, 16, 20}) {
            const size_t bytes = xl.U32(off);
            const QString s = TextAt(xl.tail, at, bytes);
            at += bytes;
            l.SetU32(off, uint32_t(s.size()));
            Append(l.tail, s);
        }
        // The shared texts come after the level's own three, so the tail order follows the counts
        // at 12, 16, 20, 68 and 70. A reader finds each text by summing the counts before it.
        l.SetU16(68, uint16_t(first.size()));
        l.SetU16(70, uint16_t(second.size()));
        Append(l.tail, first);
        Append(l.tail, second);
        to.m_levels.push_back(std::move(l));
    }
    // Replaces the byte copied from the XP record with the number of levels really converted, so
    // the count agrees with the list.
    to.m_record.fixed[1] = uint8_t(to.m_levels.size());
}

// The tail holds three texts, then the kind's data, then a final text, with no offsets stored.
// Each part is found by adding up the lengths before it, so the source offset must advance by the
// XP lengths while the new tail grows by the converted ones.
void XpToCurrent::ConvertField(const TCXpField& from, TC2005Field& to)
{
    const Element& x = from.m_record;
    const uint32_t kind = from.KindTag();
    to.m_record = Copy(x, 0x11010301, 24);
    size_t at = 0;
    for (size_t field : {16, 18, 20}) {
        const size_t bytes = x.U16(field);
        const QString s = TextAt(x.tail, at, bytes);
        at += bytes;
        to.m_record.SetU16(field, uint16_t(s.size()));
        Append(to.m_record.tail, s);
    }
    // Kind data: u32 at 8 units; the final text: u32 at 12 units. Neither runs past the bytes
    // the record holds (a damaged length would otherwise ask for gigabytes), and the converted
    // record gives the lengths it carries.
    const size_t dataAt = at;
    const size_t held = x.tail.size() > dataAt ? x.tail.size() - dataAt : 0;
    // Rounded up, so an odd last byte still gets a unit: with 7 bytes held and a stored length of
    // 100, units is 4, and xpByte supplies zero for the eighth byte.
    const size_t units = std::min<size_t>(x.U32(8), (held + 1) / 2);
    to.m_record.SetU32(8, uint32_t(units));
    std::vector<uint8_t> data(units * 2, 0);
    const auto xpByte = [&](size_t i) { return dataAt + i < x.tail.size() ? x.tail[dataAt + i] : uint8_t(0); };
    if (kind == 0x11010304) {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = xpByte(i);
        if (data.size() >= 12) {
            // This kind's data is copied raw except for the leader character at byte 10, which
            // needs the same mapping as the paragraph leaders. Data under 12 bytes has no such
            // field.
            const uint16_t leader = fw::GetU16(data.data() + 10);
            fw::PutU16(data.data() + 10, MapLeader(leader));
        }
    } else if (kind == 0x1101030c || kind == 0x11010310 || kind == 0x11010311) {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = xpByte(i);
    } else {
        // One character per 4 bytes; the converted characters fill the first half.
        for (size_t i = 0; i < units / 2; ++i) {
            // Only the low two bytes of each four are used. Four units are 8 bytes with characters
            // at 0 and 4; they are written at 0 and 2, and bytes 4 to 7 stay zero. The unit count
            // is not halved, so the data keeps its length.
            const uint16_t c = uint16_t(xpByte(4 * i) | xpByte(4 * i + 1) << 8);
            fw::PutU16(data.data() + 2 * i, c < 0x100 ? c : DecodeDoubleByte(c, 949));
        }
    }
    to.m_record.tail.insert(to.m_record.tail.end(), data.begin(), data.end());
    // The final text: u32 at 12 units.
    const size_t finalAt = dataAt + units * 2;
    // Counted from the clamped data length and limited to the bytes left, rounded up: 3 bytes left
    // allow 2 units, and the second, only half there, is stored as 0.
    const size_t finalUnits =
        std::min<size_t>(x.U32(12), x.tail.size() > finalAt ? (x.tail.size() - finalAt + 1) / 2 : 0);
    to.m_record.SetU32(12, uint32_t(finalUnits));
    for (size_t i = 0; i < finalUnits; ++i) {
        const size_t o = finalAt + 2 * i;
        const uint16_t u = o + 2 <= x.tail.size() ? fw::GetU16(x.tail.data() + o) : 0;
        const uint16_t c = (u >> 8) == 0 ? u : DecodeDoubleByte(u, 949);
        to.m_record.tail.push_back(uint8_t(c));
        to.m_record.tail.push_back(uint8_t(c >> 8));
    }

    // Cleared first, so a kind that the switch does not handle ends up with neither a kind record
    // nor nodes.
    to.m_kind = {};
    to.m_nodes = {};
    const Element& k = from.m_kind;
    switch (kind) {
    case 0x11010302:
        // The index settings have a record tag of their own, unlike the other kinds here, whose
        // record tag is the kind itself.
        to.m_kind = Copy(k, 0x11010102, 8);
        ConvertTexts(k, to.m_kind, {0, 2, 4});
        if (k.U8(6) && from.m_nodes.present)
            m_text.ConvertCharNodes(from.m_nodes, to.m_nodes);
        // Set from the nodes actually produced, not from the XP flag: byte 6 announces a node
        // record, and a flag without nodes would promise one that does not follow.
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
    case 0x1101030b: case 0x1101030d:
        to.m_kind = Copy(k, kind, 4);
        ConvertTexts(k, to.m_kind, {0});
        break;
    case 0x1101030e: {
        to.m_kind = Copy(k, kind, 8);
        // Every item has a 2-byte length in the tail: a count past them is cut to those held.
        const uint32_t n = uint32_t(std::min<size_t>(k.U32(0), k.tail.size() / 2));
        to.m_kind.SetU32(0, n);
        std::vector<QString> items;
        // All the lengths stand before the first text: with two items the lengths are at 0 and 2
        // and the texts start at 4.
        size_t textAt = size_t(n) * 2;
        for (uint32_t i = 0; i < n && 2 * size_t(i) + 2 <= k.tail.size(); ++i) {
            const size_t bytes = fw::GetU16(k.tail.data() + 2 * i);
            items.push_back(TextAt(k.tail, textAt, bytes));
            textAt += bytes;
        }
        items.resize(n);
        // Two passes keep that layout in the new tail: every length in UTF-16 units first, then
        // the texts.
        for (const QString& s : items) {
            to.m_kind.tail.push_back(uint8_t(s.size()));
            to.m_kind.tail.push_back(uint8_t(s.size() >> 8));
        }
        for (const QString& s : items)
            Append(to.m_kind.tail, s);
        break;
    }
    case 0x1101030f: {
        to.m_kind = Copy(k, kind, 4);
        const QString s = TextAt(k.tail, 0, k.U32(0));
        to.m_kind.SetU32(0, uint32_t(s.size()));
        Append(to.m_kind.tail, s);
        break;
    }
    default:
        break;
    }
}

// Rebuilds the current tables from the XP ones, clearing each list before refilling it. The order
// matters: the fonts must come before the styles and bullets, because ConvertBullet reads the
// converted font table to choose a code page.
void XpToCurrent::ConvertAttributeTables()
{
    const TCXpAttributes& x = m_xp.m_attributes;
    TC2005Attributes& c = m_cur.m_attributes;

    // Pagination: 176-byte entries become 320-byte ones.
    {
        const Element& p = x.m_pagination.m_record;
        c.m_pagination.m_record = Copy(p, 0x11012100, 8);
        c.m_pagination.m_record.SetU16(4, 320);
        // As many entries as the record holds, as with the fonts below.
        const size_t count = std::min<size_t>(p.U16(2), (p.tail.size() + 175) / 176);
        // Stores the clamped count, rounded up to include a partial entry: 200 bytes give 2
        // entries, the second with 24 bytes of data and zeros after them.
        c.m_pagination.m_record.SetU16(2, uint16_t(count));
        for (size_t i = 0; i < count; ++i) {
            std::vector<uint8_t> in(176, 0), out(320, 0);
            const size_t at = i * 176;
            if (at < p.tail.size())
                std::copy_n(p.tail.begin() + ptrdiff_t(at), std::min<size_t>(176, p.tail.size() - at), in.begin());
            std::copy_n(in.begin(), 32, out.begin());
            // Four fixed texts of 40, 40, 32 and 32 bytes double in width. With the 32 bytes
            // before them that is 176 bytes in and 32 + 80 + 80 + 64 + 64 = 320 out, the entry
            // size stored above.
            FixedText(in, 32, 40, out, 32);
            FixedText(in, 72, 40, out, 112);
            FixedText(in, 112, 32, out, 192);
            FixedText(in, 144, 32, out, 256);
            c.m_pagination.m_record.tail.insert(c.m_pagination.m_record.tail.end(), out.begin(), out.end());
        }
    }

    // Typesetting: bookmarks, notes, captions, book binding.
    {
        const TCXpTypesetInfo& t = x.m_typeset;
        TC2005TypesetInfo& ct = c.m_typeset;
        ct.m_bookmarks.m_record = Copy(t.m_bookmarks.m_record, 0x11010d00, 4);
        ct.m_bookmarks.m_bookmarks.clear();
        for (const Element& b : t.m_bookmarks.m_bookmarks) {
            Element e = Copy(b, 0x11010d01, 4);
            ConvertTexts(b, e, {2});
            ct.m_bookmarks.m_bookmarks.push_back(std::move(e));
        }
        for (int i = 0; i < 2; ++i) {
            ct.m_notes[i].m_record = Copy(t.m_notes[i], 0x11010d02, 20);
            ConvertTexts(t.m_notes[i], ct.m_notes[i].m_record, {14});
            ConvertDrawingCommon(t.m_separators[i], ct.m_notes[i].m_separator);
        }
        ct.m_captions.m_record = Copy(t.m_captionArray, 0x11010e00, 8);
        ct.m_captions.m_items.clear();
        for (const Element& cap : t.m_captions) {
            Element e = Copy(cap, 0x11010d03, 16);
            ConvertTexts(cap, e, {4});
            ct.m_captions.m_items.push_back(std::move(e));
        }
        const Element& bb = t.m_bookBinding;
        ct.m_bookBinding = Copy(bb, 0x11010f00, 4);
        // The count is not cut to the bytes held, but a u16 keeps it small. Each missing length is
        // read as 0 and gives an empty name, so the count copied into the new record still matches
        // the lengths written.
        const size_t n = bb.U16(0);
        std::vector<QString> names;
        size_t at = n * 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t bytes = 2 * i + 2 <= bb.tail.size() ? fw::GetU16(bb.tail.data() + 2 * i) : 0;
            names.push_back(TextAt(bb.tail, at, bytes));
            at += bytes;
        }
        for (const QString& s : names) {
            ct.m_bookBinding.tail.push_back(uint8_t(s.size()));
            ct.m_bookBinding.tail.push_back(uint8_t(s.size() >> 8));
        }
        for (const QString& s : names)
            Append(ct.m_bookBinding.tail, s);
    }

    // Fonts: 64-byte entries become 96-byte ones, the face decoded by its character set.
    {
        const Element& f = x.m_fonts.m_record;
        c.m_fonts = Copy(f, 0x11011600, 4);
        // As many entries as the record holds (a last one cut short is filled with zeros): a count
        // past them would make entries of nothing without end.
        const size_t n = std::min<size_t>(f.U32(0), (f.tail.size() + 63) / 64);
        // The stored count must equal the entries written below, since it is what tells a reader
        // how long the tail is.
        c.m_fonts.SetU32(0, uint32_t(n));
        for (size_t i = 0; i < n; ++i) {
            std::vector<uint8_t> in(64, 0), out(96, 0);
            const size_t at = i * 64;
            if (at < f.tail.size())
                std::copy_n(f.tail.begin() + ptrdiff_t(at), std::min<size_t>(64, f.tail.size() - at), in.begin());
            std::copy_n(in.begin(), 28, out.begin());
            // The character set at byte 23 of the entry selects the code page for its 32-byte
            // face. Faces are cut to 32 units to fit the 64 bytes from 28 to 91.
            const QString face = DecodeBytes(in.data() + 28, 32, CodePageOfCharset(in[23])).left(32);
            for (qsizetype k = 0; k < face.size(); ++k)
                fw::PutU16(out.data() + 28 + 2 * size_t(k), face[k].unicode());
            // The last four bytes move from 60 to 92, behind the widened face.
            std::copy_n(in.begin() + 60, 4, out.begin() + 92);
            c.m_fonts.tail.insert(c.m_fonts.tail.end(), out.begin(), out.end());
        }
    }

    // Paragraph and character attributes: the default entry and every item.
    {
        const Element& p = x.m_paraAtts.m_record;
        c.m_paraAtts.m_record = Copy(p, 0x11011500, 100);
        Element def;
        // The table record is 4 bytes followed by a default attribute laid out like an item. It is
        // lifted into a temporary element so the item conversion applies to it too, then written
        // back at 4.
        def.fixed.assign(p.fixed.begin() + std::min<size_t>(4, p.fixed.size()), p.fixed.end());
        const Element d = ConvertParagraphAttribute(def);
        std::copy(d.fixed.begin(), d.fixed.end(), c.m_paraAtts.m_record.fixed.begin() + 4);
        c.m_paraAtts.m_items.clear();
        for (const Element& item : x.m_paraAtts.m_items)
            c.m_paraAtts.m_items.push_back(ConvertParagraphAttribute(item));

        const Element& t = x.m_textAtts.m_record;
        c.m_textAtts.m_record = Copy(t, 0x11011200, 44);
        Element tdef;
        // The same for characters: 4 bytes and a 40-byte default make up the 44-byte record.
        tdef.fixed.assign(t.fixed.begin() + std::min<size_t>(4, t.fixed.size()), t.fixed.end());
        const Element td = ConvertTextAttribute(tdef);
        std::copy(td.fixed.begin(), td.fixed.end(), c.m_textAtts.m_record.fixed.begin() + 4);
        c.m_textAtts.m_items.clear();
        for (const Element& item : x.m_textAtts.m_items)
            c.m_textAtts.m_items.push_back(ConvertTextAttribute(item));
    }

    // Styles with their bullets.
    c.m_styles.m_record = Copy(x.m_styles.m_record, 0x11011a00, 4);
    c.m_styles.m_styles.clear();
    for (const TCXpStyleAtt& s : x.m_styles.m_styles) {
        TC2005StyleAtt cs;
        cs.m_record = Copy(s.m_record, 0x11011a01, 164);
        ConvertTexts(s.m_record, cs.m_record, {2, 4, 6});
        if (s.m_bullet) {
            cs.m_bullet = std::make_unique<TC2005Bullet>();
            ConvertBullet(*s.m_bullet, *cs.m_bullet);
        }
        // Byte 158 says whether a bullet record follows the style, so it is set from the bullet
        // itself instead of the value Copy brought over.
        cs.m_record.fixed[158] = cs.m_bullet ? 1 : 0;
        c.m_styles.m_styles.push_back(std::move(cs));
    }

    // Fields.
    c.m_fields.m_record = Copy(x.m_fields.m_record, 0x11010300, 4);
    c.m_fields.m_fields.clear();
    for (const TCXpField& f : x.m_fields.m_fields) {
        c.m_fields.m_fields.emplace_back();
        ConvertField(f, c.m_fields.m_fields.back());
    }

    ConvertGraphicAttributes(x.m_grapAtt, c.m_grapAtt, true);

    c.m_bullets.m_record = Copy(x.m_bullets.m_record, 0x11011000, 4);
    c.m_bullets.m_bullets.clear();
    for (const TCXpBullet& b : x.m_bullets.m_bullets) {
        c.m_bullets.m_bullets.emplace_back();
        ConvertBullet(b, c.m_bullets.m_bullets.back());
    }

    c.m_zelOp.m_record = Copy(x.m_zelOp.m_record, 0x14000000, 48);
    // Bit 24 of the u32 at 8 brings bit 28 with it: 0x01000000 becomes 0x11000000. Without bit 24
    // the value is unchanged.
    if (c.m_zelOp.m_record.U32(8) & (1u << 24))
        c.m_zelOp.m_record.SetU32(8, c.m_zelOp.m_record.U32(8) | (1u << 28));
    c.m_zelOp.m_vectors = x.m_zelOp.m_vectors;
    c.m_zelOp.m_vectors.tag = 0x11011b00;
    // When the XP record is absent, an empty vector array replaces the copy, so the current record
    // exists in either case.
    if (!c.m_zelOp.m_vectors.present)
        c.m_zelOp.m_vectors = FreshCur(0x11011b00, 4);

    c.m_tableManager.m_record = Copy(x.m_tableManager.m_record, 0x15000000, 4);

    c.m_label.m_record = Copy(x.m_label.m_record, 0x11011e00, 52);
    ConvertTexts(x.m_label.m_record, c.m_label.m_record, {40});

    // Made fresh and not copied, so no count of dropped items is carried over.
    c.m_namedItems.m_record = FreshCur(0x11011f00, 4);

    // Presentation settings and their sounds.
    {
        const Element& p = x.m_present.m_record;
        Element e = p.present ? Copy(p, 0x20000000, 76) : FreshCur(0x20000000, 76);
        // If either value is 0x800000, both become 0xFFFFFF and bit 0 at 12 is cleared; the two
        // values are never changed separately.
        if (e.U32(16) == 0x800000 || e.U32(20) == 0x800000) {
            e.SetU32(16, 0xFFFFFF);
            e.SetU32(20, 0xFFFFFF);
            e.SetU32(12, e.U32(12) & ~1u);
        }
        e.tail = p.tail;
        c.m_present.m_record = std::move(e);
        c.m_present.m_sounds.clear();
        const std::vector<uint8_t>& s = x.m_present.m_sounds.m_record.fixed;
        const fw::RecordView v(s);
        // After a u32 count, each entry is two u32 values, a zero-terminated name, a u32 size and
        // the data. For a first entry named "a" the values are at 4 and 8, the name at 12, the
        // size at 14 and the data at 18.
        size_t off = 4;
        const uint32_t n = v.Has(0, 4) ? v.U32(0) : 0;
        for (uint32_t i = 0; i < n && v.Has(off, 8); ++i) {
            TC2005PresentObj::Sound sound;
            sound.a = v.U32(off);
            sound.b = v.U32(off + 4);
            off += 8;
            // Without a terminator nameEnd is the end of the list, no size can follow, and the
            // loop stops.
            const size_t nameEnd = std::find(s.begin() + ptrdiff_t(off), s.end(), uint8_t(0)) - s.begin();
            sound.name = DecodeBytes(s.data() + off, nameEnd - off);
            off = nameEnd + 1;
            if (!v.Has(off, 4))
                break;
            const uint32_t size = v.U32(off);
            off += 4;
            // An entry whose data is cut short is dropped, and so is everything after it, since
            // the next start depends on this size. Only whole sounds are added.
            if (!v.Has(off, size))
                break;
            sound.data.assign(s.begin() + ptrdiff_t(off), s.begin() + ptrdiff_t(off + size));
            off += size;
            c.m_present.m_sounds.push_back(std::move(sound));
        }
    }
}

void XpToCurrent::ConvertAttachments()
{
    const TCXpAttachArray& x = m_xp.m_attachments;
    m_cur.m_attachments.m_record = Copy(x.m_record, 0x11011100, 4);
    m_cur.m_attachments.m_items.clear();
    for (const Element& a : x.m_items) {
        Element e = Copy(a, 0x11011101, 12);
        // Leaves UTF-16 unit counts at 8 and 10, which are doubled below: a name of 5 units is
        // stored as 10.
        ConvertTexts(a, e, {8, 10});
        // This record counts the bytes of its UTF-16 texts.
        e.SetU16(8, uint16_t(e.U16(8) * 2));
        e.SetU16(10, uint16_t(e.U16(10) * 2));
        m_cur.m_attachments.m_items.push_back(std::move(e));
    }
}

} // namespace dcmg
