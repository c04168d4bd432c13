// A current-format document saved in the XP (7.0) layout, record by record: the loaded
// TC2005Document's records are rebuilt as XP records in a TCXpDocument, narrowed where the XP
// format is smaller, every UTF-16 text encoded in code page 949 (932 or 936 under Japanese and
// Chinese faces), and the anchored frames moved into the pages that show them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "curdocument.h"
#include "xpdocument.h"

namespace dcmg {

// Text in code page 949 (or 932/936); characters the page has no code for become "?".
QByteArray EncodeText(const QString& text, int codePage = 949);
// The bytes cut to at most max bytes without splitting a double-byte character.
QByteArray CutAtCharacter(const QByteArray& bytes, size_t max, int codePage = 949);

class CurrentToXp {
public:
    CurrentToXp(TC2005Document& cur, TCXpDocument& xp) : m_cur(cur), m_xp(xp) {}

    // Every record converted into the XP document (not yet written). The summary information
    // is copied from source to destination when both are given and the source has it.
    void Convert(fw::Storage* sourceRoot = nullptr, fw::Storage* destinationRoot = nullptr);

    // Steps, also used on their own by tests.
    void ConvertDocumentRecord();
    void ConvertFontTable();
    void ConvertTextAttTable();
    void ConvertAttributeTables();
    void ConvertAttachments();
    void ConvertPageArray(TC2005PageArray& from, TCXpPageArray& to, bool master);
    void ConvertLeftoverAnchoredFrames();
    void ConvertImageStore();

    static uint32_t MapShapeCode(uint32_t code);
    static uint32_t LineWidthClass(int32_t width);
    static XpElement ConvertTextAtt(const Element& from, bool shiftFonts);
    static XpElement ConvertPen(const Element& from);
    static XpElement ConvertBrush(const Element& from);
    static XpElement ConvertShade(const Element& from);
    static void ConvertBorderLine(const uint8_t* cur, uint8_t* xp);

    bool PrependedDefaultFont() const { return m_prependedFont; }

private:
    struct GridCache {
        uint32_t table = 0;
        std::vector<int32_t> edges;
    };

    // Text.
    uint16_t FindOrAddXpTextAtt(int codePage, uint16_t index);
    uint16_t FindOrAddXpParaAtt(const TC2005Line& line);
    XpElement ConvertParaAtt(const Element& from, const TC2005Line& line);
    int32_t LineHeight(const TC2005Line& line) const;
    void ConvertLineList(const TC2005LineList& from, TCXpLineList& to);
    void ConvertCharNodes(const std::vector<uint8_t>& from, std::vector<uint8_t>& to);
    int CodePageOfAtt(uint16_t index) const;
    const uint8_t* TextAtt(uint16_t index) const;

    // Document-level records.
    void ConvertGraphicAtt(const TC2005GrapAtt& from, TCXpGrapAtt& to);
    void ConvertDrawingCommon(const TC2005DrawObj& from, TCXpDrawObj& to);
    void ConvertBullet(const TC2005Bullet& from, TCXpBullet& to);
    void ConvertField(const TC2005Field& from, TCXpField& to);

    // Pages and frames.
    void ConvertPage(TC2005Page& from, TCXpPage& to);
    void MoveAnchoredFrames(TC2005Page& from, TCXpPage& to);
    void CollectReferences(const TC2005Frame& frame, int depth);
    void CollectLineReferences(const TC2005LineList& lines, int depth);
    std::unique_ptr<TCXpFrame> ConvertFrame(const TC2005Frame& from, bool tableCell = false);
    void ConvertFrameList(const TC2005FrameList& from, TCXpFrameList& to);
    void ConvertShape(const TC2005Frame& from, TCXpFrame& to);
    void ConvertContent(const TC2005Frame& from, TCXpFrame& to);
    void AdjustAnchor(uint32_t curFlags, TCXpFrame& to) const;
    TC2005FrameList& AnchoredList() { return m_masterPhase ? m_cur.m_masterAnchoredFrames : m_cur.m_anchoredFrames; }

    // Tables.
    void ConvertTable(const TC2005Frame& from, TCXpFrame& to);
    void ConvertCell(const TC2005TableCell& from, TCXpCell& to) const;
    void AlignContinuedGrid(const TC2005Table& table, std::vector<int32_t>& edges, bool continued);

    TC2005Document& m_cur;
    TCXpDocument& m_xp;
    bool m_prependedFont = false;
    bool m_masterPhase = false;
    bool m_moving = false;
    bool m_inTable = false;
    bool m_textBoxPending = false;
    int32_t m_textBoxSpacing = 0;
    bool m_paraTableMade = false;
    std::vector<uint32_t> m_references;
    std::vector<GridCache> m_gridCache;
};

} // namespace dcmg
