// An XP document made current, record by record: the XP document object's records are rebuilt
// as current-format records in a TC2005Document, widened where the current format is larger, every
// 8-bit text decoded into UTF-16.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "curdocument.h"
#include "xpdocument.h"
#include "xptext.h"

namespace dcmg {

class XpToCurrent {
public:
    XpToCurrent(TCXpDocument& xp, TC2005Document& cur)
        : m_xp(xp), m_cur(cur), m_text(cur.m_attributes.m_textAtts, cur.m_attributes.m_fonts)
    {
    }

    // The "Attribute" stream's records in its order, and the attachment list.
    void ConvertAttributeTables();
    void ConvertAttachments();

    // Record conversions shared with the frame contents.
    static void ConvertGraphicAttributes(const TCXpGrapAtt& from, TC2005GrapAtt& to, bool documentDefault);
    static void ConvertDrawingCommon(const TCXpDrawObj& from, TC2005DrawObj& to);
    static Element ConvertTextAttribute(const Element& from);
    static Element ConvertParagraphAttribute(const Element& from);
    static uint16_t MapLeader(uint16_t c);
    void ConvertBullet(const TCXpBullet& from, TC2005Bullet& to);
    void ConvertField(const TCXpField& from, TC2005Field& to);

    XpTextConverter& Text() { return m_text; }

    // The whole conversion: every record made current, then the current document saved into its
    // root storage. Progress goes to the sink after each step.
    void Run(const std::function<void(int)>& progress = {});

    // Steps of the conversion, also used on their own by tests.
    void ConvertDocumentRecord();
    void ConvertPageList(const TCXpPageArray& from, TC2005PageArray& to, bool master);
    void ConvertPage(const TCXpPage& from, TC2005Page& to, const TCXpPage* nextBodyPage);
    std::unique_ptr<TC2005Frame> ConvertFrame(const TCXpFrame& from, bool pageAnchored = false);
    void ConvertFrameList(const TCXpFrameList& from, TC2005FrameList& to, bool pageAnchored = false);
    void DistributeAnchoredFrames();
    void AppendPageAnchoredFrames();
    void ConvertImageStack();
    static uint32_t MapFrameId(uint32_t id) { return id & 0x003FFFFFu; }
    static uint32_t MapShapeCode(uint32_t code);
    static void ConvertPictureRecord(const TCXpImgObj& from, TC2005ImgObj& to);
    static Element ConvertRecordInfo(const Element& from);
    // A grid table's real cells as rows of current cells; the table frame's rectangle follows.
    void ConvertTable(const TCXpTable& from, TC2005Table& to, Element& frameRecord);
    static void ConvertCell(const TCXpCell& from, TC2005TableCell& to);
    static void ConvertBorderLine(const uint8_t* xp, uint8_t* line);
    // A table continued from an earlier page passes the bottom borders and extents of the
    // areas it continues back to that part.
    void JoinSplitTables();

private:
    void ConvertFrameContents(const TCXpFrame& from, TC2005Frame& to);
    void ConvertShape(const TCXpFrame& from, TC2005Frame& to);
    void MoveReferencedAnchoredFrames(TC2005FrameList& target, bool master);
    void CollectNestedAnchors(const TCXpFrame& frame, AnchorList& nested, int depth);
    std::vector<std::unique_ptr<TCXpFrame>>& XpAnchored() { return m_xp.m_anchoredFrames.m_frames; }

    TCXpDocument& m_xp;
    TC2005Document& m_cur;
    XpTextConverter m_text;
    // Tables continued on a later page: the XP number, the frame number (or earlier header
    // value) of each continuing column, and the column lines.
    struct SplitTable {
        uint32_t number = 0;
        std::vector<uint32_t> continuing;
        std::vector<int32_t> lines;
    };
    std::vector<SplitTable> m_splitTables;
};

} // namespace dcmg
