// Text of XP documents made current: lines and their character nodes, the double-byte codes
// decoded by the code page their font asks for (949, 932 or 936), special-character nodes turned
// into ordinary characters, the characters that keep the Hangul face, the anchors the text names
// gathered for the anchored frames, and one end mark per text.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "currecords.h"
#include "xprecords.h"

namespace dcmg {

class TC2005AttArray;

// Frame numbers the text names, each with whether it was named inside a table.
struct AnchorList {
    std::vector<uint32_t> frames;
    std::vector<uint32_t> inTable;
    void Add(uint32_t frame, uint32_t table)
    {
        frames.push_back(frame);
        inTable.push_back(table);
    }
    bool Contains(uint32_t frame) const;
    bool Empty() const { return frames.empty(); }
};

// One UTF-16 unit of a double-byte code (high byte first) of code page 949, 932 or 936; U+FFFD
// for a code the page does not map.
char16_t DecodeDoubleByte(uint16_t code, int codePage);
// The 32 double-byte codes of code page 949 whose characters lie in U+0080-U+00FF, ascending.
const std::vector<uint16_t>& HangulFaceCodes();

class XpTextConverter {
public:
    // The converted character attributes (items of 40 bytes) and font table (entries of 96 bytes)
    // the nodes are read against; the face fix appends to the attributes.
    XpTextConverter(TC2005AttArray& textAtts, const Element& fonts) : m_textAtts(textAtts), m_fonts(fonts) {}

    void ConvertText(const TCXpLineList& from, TC2005LineList& to);
    // Returns whether the line holds an end mark.
    bool ConvertLine(const TCXpLine& from, TC2005Line& to);
    void ConvertCharNodes(const Element& from, Element& to);

    bool m_masterPhase = false;
    uint32_t m_inTable = 0;
    AnchorList m_masterAnchors, m_bodyAnchors;

private:
    void SelectCodePage(uint16_t attIndex);
    void KeepHangulFace(uint8_t* node);
    TC2005AttArray& m_textAtts;
    const Element& m_fonts;
    int m_codePage = 949;
    bool m_lineHasEndMark = false;
};

} // namespace dcmg

namespace dcmg {

// 8-bit text of code page 949, 932 or 936 (other pages: 949, the program's ANSI page) up to its
// first zero byte, as UTF-16; undecodable codes become U+FFFD.
QString DecodeBytes(const uint8_t* bytes, size_t length, int codePage = 949);
// The code page of a Windows character set: 128 → 932, 134 → 936, others → 949.
int CodePageOfCharset(uint8_t charset);
// UTF-16 units as little-endian bytes.
std::vector<uint8_t> Utf16Bytes(const QString& text);

} // namespace dcmg
