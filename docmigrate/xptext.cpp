/*
 * Converts a text line by line, copying each line record and its 8-byte character nodes, then
 * rewriting the copied nodes in place. ConvertText calls ConvertLine for every line, and
 * ConvertLine hands a line's nodes to ConvertCharNodes. There the code page is settled from a
 * node's attribute before its code is decoded. The converter carries state between calls: the page
 * in force, the end-mark flag, the gathered anchors, and the shared attribute array, which can be
 * repaired and can grow during conversion. The caller sets m_masterPhase and m_inTable beforehand,
 * since they decide how anchors are recorded.
 */
#include "xptext.h"

#include <algorithm>
#include <utility>

#include "curattributes.h"
#include "framework/codepage.h"
#include "framework/records.h"
#include "hanja.h"
#include "sinoconv/tables.h"

namespace dcmg {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr size_t kMaxRecordedEndMarks = 9;

// (code, character) of a Windows table, sorted by code; the first character of a repeated code.
std::vector<std::pair<uint16_t, uint16_t>> ByCode(const sino::data::Pair* pairs, size_t count)
{
    std::vector<std::pair<uint16_t, uint16_t>> v;
    v.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (pairs[i].code)
            v.emplace_back(pairs[i].code, pairs[i].unicode);
    // The sort has to be stable: equal codes stay in source order, so the lower_bound in Lookup
    // lands on the first of them.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return v;
}

char16_t Lookup(const std::vector<std::pair<uint16_t, uint16_t>>& table, uint16_t code)
{
    const auto it = std::lower_bound(table.begin(), table.end(), code, [](const auto& e, uint16_t c) { return e.first < c; });
    // lower_bound stops at the first entry not below the code, so without the equality check a
    // missing code would return its neighbour's character.
    return it != table.end() && it->first == code ? char16_t(it->second) : kReplacement;
}

} // namespace

bool AnchorList::Contains(uint32_t frame) const { return std::find(frames.begin(), frames.end(), frame) != frames.end(); }

char16_t DecodeDoubleByte(uint16_t code, int codePage)
{
    if (codePage == 932) {
        // Built on the first call for this page and kept, so the sorting is done once.
        static const auto table = ByCode(sino::data::kShiftJis, sino::data::kShiftJisCount);
        return Lookup(table, code);
    }
    if (codePage == 936) {
        static const auto table = ByCode(sino::data::kGbk, sino::data::kGbkCount);
        return Lookup(table, code);
    }
    // The high byte goes first: 0xB0A1 becomes the bytes B0 A1, which decode to U+AC00.
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    const QString s = fw::AnsiToUnicode(QByteArrayView(bytes, 2));
    // Two bytes that are not one character of the page.
    return s.size() == 1 ? char16_t(s[0].unicode()) : kReplacement;
}

int CodePageOfCharset(uint8_t charset) { return charset == 128 ? 932 : charset == 134 ? 936 : 949; }

QString DecodeBytes(const uint8_t* bytes, size_t length, int codePage)
{
    const size_t n = std::find(bytes, bytes + length, uint8_t(0)) - bytes;
    if (codePage != 932 && codePage != 936)
        return fw::AnsiToUnicode(QByteArrayView(reinterpret_cast<const char*>(bytes), qsizetype(n)));
    QString out;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        const bool lead = codePage == 932 ? (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) : b >= 0x81 && b <= 0xFE;
        // A lead byte at the very end has no trail byte; it fails the two tests below as well and
        // becomes U+FFFD.
        if (lead && i + 1 < n) {
            out += QChar(DecodeDoubleByte(uint16_t(b << 8 | bytes[i + 1]), codePage));
            // The trail byte is consumed even when the pair is unmapped, so a bad pair gives one
            // U+FFFD, not two.
            ++i;
        } else if (b < 0x80) {
            out += QChar(b);
        } else if (codePage == 932 && b >= 0xA1 && b <= 0xDF) {
            // The katakana run in the same order in both sets: 0xB1 gives 0xFF61 + 0x10 = U+FF71.
            out += QChar(char16_t(0xFF61 + (b - 0xA1))); // half-width katakana
        } else {
            out += QChar(kReplacement);
        }
    }
    return out;
}

std::vector<uint8_t> Utf16Bytes(const QString& text)
{
    std::vector<uint8_t> v;
    v.reserve(size_t(text.size()) * 2);
    for (QChar c : text) {
        v.push_back(uint8_t(c.unicode()));
        v.push_back(uint8_t(c.unicode() >> 8));
    }
    return v;
}

const std::vector<uint16_t>& HangulFaceCodes()
{
    static const std::vector<uint16_t> codes = [] {
        std::vector<uint16_t> v;
        for (size_t i = 0; i < sino::data::kCp949Count; ++i) {
            const sino::data::Pair& p = sino::data::kCp949[i];
            // Single bytes are stored as b × 256: only codes with a trail byte are double-byte.
            if (p.unicode >= 0x80 && p.unicode <= 0xFF && (p.code & 0xFF) != 0)
                v.push_back(p.code);
        }
        // KeepHangulFace uses binary_search, which needs ascending order; unique drops only
        // adjacent repeats, so it must follow the sort.
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }();
    return codes;
}

// Sets m_codePage from the font of the attribute's first face, and replaces unset faces (0xFFFF)
// with 0 in the shared array. An index past the array leaves the page as it was.
void XpTextConverter::SelectCodePage(uint16_t attIndex)
{
    if (attIndex >= m_textAtts.m_items.size())
        return;
    Element& att = m_textAtts.m_items[attIndex];
    if (att.U16(0) == 0xFFFF)
        att.SetU16(0, 0);
    // Returning before the font lookup leaves the page of the preceding nodes in force.
    if (att.U16(2) == 0xFFFF) {
        att.SetU16(2, 0);
        return;
    }
    // Face 1 starts at byte 96, so its charset is byte 119 of the table. A face whose entry is not
    // wholly inside the table counts as charset 0, which gives 949.
    const size_t entry = size_t(att.U16(0)) * 96;
    const uint8_t charset = entry + 96 <= m_fonts.tail.size() ? m_fonts.tail[entry + 23] : 0;
    m_codePage = CodePageOfCharset(charset);
}

// For a code in HangulFaceCodes, points the node at an attribute whose second face equals its
// first, reusing a matching one or appending it. Only the node's index changes; the original
// attribute stays, because other nodes may use it.
void XpTextConverter::KeepHangulFace(uint8_t* node)
{
    const uint16_t code = uint16_t(fw::GetU32(node + 4));
    const std::vector<uint16_t>& codes = HangulFaceCodes();
    if (!std::binary_search(codes.begin(), codes.end(), code))
        return;
    const uint16_t index = fw::GetU16(node + 2);
    if (index >= m_textAtts.m_items.size())
        return;
    Element copy = m_textAtts.m_items[index];
    if (copy.U16(0) == copy.U16(2))
        return;
    copy.fixed.resize(40, 0);
    copy.SetU16(2, copy.U16(0));
    for (size_t i = 0; i < m_textAtts.m_items.size(); ++i) {
        std::vector<uint8_t> held = m_textAtts.m_items[i].fixed;
        // Both sides are padded to 40 bytes, so an attribute stored shorter can still match.
        held.resize(40, 0);
        if (held == copy.fixed) {
            fw::PutU16(node + 2, uint16_t(i));
            return;
        }
    }
    // The node stores its index in 16 bits; when the array is full, the node keeps its old
    // attribute.
    if (m_textAtts.m_items.size() >= 0xFFFF)
        return;
    m_textAtts.m_items.push_back(std::move(copy));
    fw::PutU16(node + 2, uint16_t(m_textAtts.m_items.size() - 1));
}

void XpTextConverter::ConvertCharNodes(const Element& from, Element& to)
{
    to = FreshCur(kCurCharNodes, 0);
    // Bytes that do not fill a whole node are dropped: 20 bytes give 2 nodes and 16 copied bytes.
    const size_t count = from.fixed.size() / 8;
    to.fixed.assign(from.fixed.begin(), from.fixed.begin() + ptrdiff_t(count * 8));
    m_codePage = 949;
    // No 16-bit index equals -1, so the first node always goes through SelectCodePage.
    int lastAtt = -1;
    m_lineHasEndMark = false;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* n = to.fixed.data() + i * 8;
        const uint8_t kind = n[0], flags = n[1];
        const uint16_t att = fw::GetU16(n + 2);
        // Compares source indices, read before KeepHangulFace can change the node, so a replaced
        // attribute does not trigger a new selection.
        if (int(att) != lastAtt) {
            SelectCodePage(att);
            lastAtt = att;
        }
        const uint32_t code = fw::GetU32(n + 4);
        if (kind == 5) {
            // Special characters hold their code in the upper half: 0x829F0000 gives 0x829F.
            const uint16_t v = uint16_t(code >> 16);
            uint32_t converted = code;
            switch (flags) {
            case 1: converted = (v >> 8) >= 0xF0 && (v >> 8) <= 0xF9 ? 0xFFFF : DecodeDoubleByte(v, 932); break;
            case 2: {
                // Rows are 238 entries wide and 0x1111 is entry 0: 17 + 238 × 17 − 4063 = 0.
                // 0x1011 gives −238 and is rejected by the range check.
                const int index = int(v & 0xFF) + 238 * int(v >> 8) - 4063;
                converted = index >= 0 && index < ExtendedHanjaCount() ? ExtendedHanjaCharacter(index) : kReplacement;
                break;
            }
            case 4: converted = v; break;
            default: break;
            }
            n[0] = 0;
            n[1] = 0;
            // The node is now an ordinary character with a final code; going on to the steps below
            // would decode it a second time.
            fw::PutU32(n + 4, converted);
            continue;
        }
        // Kind bits 0, 1 and 3 must be clear. With kind bit 2 set, flag bits 0 and 1 must be clear
        // too, and flags 0x04 and 0x20 must not occur together: kind 4 with flags 0x20 is a
        // character, with 0x24 it is not.
        const bool ordinary = (kind & 0x0B) == 0
                              && (!(kind & 0x04) || (!(flags & 0x03) && !((flags & 0x04) && (flags & 0x20))));
        if (ordinary) {
            // Must come before decoding, because the face check looks up the undecoded double-byte
            // code.
            KeepHangulFace(n);
            const uint16_t low = uint16_t(code);
            if (low >= 0x100 && low != 0x2013 && low != 0x201C && low != 0x201D)
                fw::PutU32(n + 4, (code & 0xFFFF0000u) | DecodeDoubleByte(low, m_codePage));
        } else if (kind == 3 || (flags & 0x20)) {
            (m_masterPhase ? m_masterAnchors : m_bodyAnchors).Add(code, m_inTable ? 1 : 0);
        }
        if (kind == 0 && flags == 2)
            m_lineHasEndMark = true;
    }
}

bool XpTextConverter::ConvertLine(const TCXpLine& from, TC2005Line& to)
{
    to.m_line = from.m_line;
    to.m_line.tag = kCurLine;
    // Guarantees that byte 24, written below, exists even when the source record is shorter.
    to.m_line.fixed.resize(28, 0);
    to.m_nodes = {};
    m_lineHasEndMark = false;
    if (from.m_line.U8(24) && from.m_nodes.fixed.size() >= 8)
        ConvertCharNodes(from.m_nodes, to.m_nodes);
    // Byte 24 tells whether the line has nodes, so it is cleared together with them; an empty line
    // never reports an end mark.
    if (to.m_nodes.fixed.empty()) {
        to.m_nodes = {};
        to.m_line.fixed[24] = 0;
        return false;
    }
    to.m_line.fixed[24] = 1;
    return m_lineHasEndMark;
}

void XpTextConverter::ConvertText(const TCXpLineList& from, TC2005LineList& to)
{
    to.m_record = FreshCur(kCurLineList, 4);
    to.m_lines.clear();
    // Holds indices, which stay valid while m_lines grows.
    std::vector<size_t> marked;
    for (const TCXpLine& line : from.m_lines) {
        to.m_lines.emplace_back();
        if (ConvertLine(line, to.m_lines.back()) && marked.size() < kMaxRecordedEndMarks)
            marked.push_back(to.m_lines.size() - 1);
    }
    // One end mark per text, on its last marked line.
    for (size_t i = 0; i + 1 < marked.size(); ++i) {
        std::vector<uint8_t>& nodes = to.m_lines[marked[i]].m_nodes.fixed;
        // Clears the flags byte of the line's last node, offset 9 when there are two nodes, so it
        // relies on the mark being that node. A marked line has at least one node, so the
        // subtraction cannot wrap.
        nodes[nodes.size() - 8 + 1] = 0;
    }
    to.m_record.SetU32(0, uint32_t(to.m_lines.size()));
}

} // namespace dcmg
