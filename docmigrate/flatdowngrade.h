// An XP (7.0) document written down as a flat 4.50 document: the header, paragraph and
// character shapes, styles, fonts, pages with their object chains, paragraphs and character
// cells, tables as 4.50 grids and the document's anchored objects.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>

#include "flatdoc.h"
#include "xpdocument.h"

namespace dcmg {

// A 4.50 line width of an XP line-width index.
int32_t XpLineWidthTo45(uint32_t index);
// The 4.50 table of an XP table frame, into the object (type 15) it becomes.
void Build45Table(const TCXpFrame& frame, TC45Object& object);

class XpTo45 {
public:
    // fileName: the destination's own name (no folders), for the header.
    XpTo45(const TCXpDocument& xp, TC45Document& doc, const QString& fileName) : m_xp(xp), m_doc(doc), m_fileName(fileName) {}
    void Run();

    static Bytes ParaShape(const XpElement& entry);
    static Bytes CharShape(const XpElement& entry);

    // Text into an object's paragraphs (also for table cells).
    void ConvertText(const TCXpLineList& lines, TC45Object& object, uint8_t type);

private:
    void BuildHeader();
    void ConvertTables();
    std::unique_ptr<TC45Page> ConvertPage(const TCXpPage& page);
    std::unique_ptr<TC45Object> ConvertFrame(const TCXpFrame& frame, int depth = 0);
    TC45Paragraph ConvertLine(const TCXpLine& line, uint8_t type);
    void ConvertNodes(const std::vector<uint8_t>& nodes, TC45CellText& text);
    uint16_t FindOrAddCharShape(uint16_t index);
    bool XpAnchored(uint32_t id) const;
    void PlaceHeaderFooterByPage(const TCXpPage& page, uint8_t type, TC45Object& object);
    void ShiftColumnsBelowHeaderFooter(const TCXpPage& xp, uint8_t type, const TC45Object& object, TC45Page& page,
                                       const std::vector<TC45Object*>& mainObjects);
    void DropAnchorParagraphEnds();
    void MarkDocumentEnd();

    const TCXpDocument& m_xp;
    TC45Document& m_doc;
    QString m_fileName;
    uint8_t m_endnoteStyle = 0;
    bool m_hyperlinkOpen = false;
    uint16_t m_savedShape = 0;
    bool m_inCell = false;
};

} // namespace dcmg
