// One laid-out line of text inside a frame: its character nodes, the geometry the typesetter
// gave it, its flag bytes and paragraph values, and its storage record. Lines are stored laid
// out, so loading composes nothing.
//
// A line belongs to its frame's TCLineList, which links it into a circular list and deletes it.
// The line owns its node array. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "editing/charnode.h"
#include "model/modeltypes.h"

namespace fw {
class Archive;
}

class TCLineList;
class TCFrame;
class TCPage;
class CZelDoc;

// Storage tag and fixed size of a line record.
constexpr uint32_t kLineTag = 0x11010100;
constexpr uint32_t kLineRecordSize = 28;

// Paragraph flags of flag byte 0 (code 6).
constexpr uint8_t kLineParaFirst = 0x40;
constexpr uint8_t kLineParaLast = 0x80;

// One translation link of a line: a source or result range tied to its partner by id.
struct TCLineLink {
    int32_t id = 0;
    int32_t side = 0; // 1 source, 0 result
    int32_t offset = 0;
    int32_t length = 0;
    int32_t prefixLength = 0;
    int32_t suffixLength = 0;
    QString text;
};

class TCLine {
public:
    TCLine();
    explicit TCLine(TCLineList* owner);
    // Copies geometry, flags and paragraph values, but neither the list links nor the link
    // arrays, and no node array: the caller supplies one at once.
    TCLine(const TCLine& other);
    TCLine& operator=(const TCLine&) = delete;
    virtual ~TCLine();

    virtual void Serialize(fw::Archive& ar);
    // The object is usable: it has an owner and a node array.
    virtual bool IsValid() const;
    // Unlinks the line from its owner list, then deletes it.
    virtual void DeleteThroughOwner();

    // ---- links ----
    TCLineList* GetOwner() const { return m_owner; }
    void SetOwner(TCLineList* owner) { m_owner = owner; }
    TCLine* GetNextRaw() const { return m_next; }
    TCLine* GetPrevRaw() const { return m_prev; }
    void SetLinks(TCLine* next, TCLine* prev) { m_next = next; m_prev = prev; }

    CZelDoc* GetDocument() const;
    TCPage* GetPage() const;
    TCFrame* GetFrame() const;

    // ---- nodes ----
    TCCharNodeArray* GetNodes() const { return m_nodes.get(); }
    // Creates the node array (growth 10) when the line has none.
    TCCharNodeArray* EnsureNodes();
    void SetNodes(std::unique_ptr<TCCharNodeArray> nodes) { m_nodes = std::move(nodes); }
    std::unique_ptr<TCCharNodeArray> TakeNodes() { return std::move(m_nodes); }

    TCCharNode* GetCharNode(uint16_t index) const;
    uint16_t GetCharCount() const;
    TCCharNode* GetFirstNode() const;
    TCCharNode* GetLastNode() const;
    TCCharNode* GetFirstTextNode() const;
    TCCharNode* GetSecondTextNode() const;
    TCCharNode* GetFirstPlainChar() const;
    uint16_t GetCharBefore(int position) const;
    void ClearLinks();

    // ---- flags ----
    int GetLineFlag(int code) const;
    int SetLineFlag(int code, int value);
    uint32_t GetFlagWord() const { return m_flags; }
    void SetFlagWord(uint32_t flags) { m_flags = flags; }
    uint8_t GetFlagByte(int i) const { return uint8_t(m_flags >> (8 * i)); }
    void SetFlagByte(int i, uint8_t b) { m_flags = (m_flags & ~(0xFFu << (8 * i))) | (uint32_t(b) << (8 * i)); }
    bool IsParagraphFirst() const { return GetFlagByte(0) & kLineParaFirst; }
    bool IsParagraphLast() const { return GetFlagByte(0) & kLineParaLast; }
    bool IsRelayoutPending() const { return GetFlagByte(2) & 0x01; }
    int GetOutlineLevel() const { return GetFlagByte(2) >> 4; }
    void SetOutlineLevel(int level) { SetFlagByte(2, uint8_t((GetFlagByte(2) & 0x0F) | ((level & 0x0F) << 4))); }
    // Byte 3 bit 2: the background spell check has been over the line's words.
    bool IsSpellChecked() const { return GetFlagByte(3) & 0x04; }
    void SetSpellChecked(bool on) { SetFlagByte(3, uint8_t(on ? GetFlagByte(3) | 0x04 : GetFlagByte(3) & ~0x04)); }
    bool IsRightToLeft() const { return GetFlagByte(3) & 0x20; }

    // ---- geometry and paragraph values ----
    int32_t GetY() const { return m_y; }
    void SetY(int32_t y) { m_y = y; }
    int32_t GetAscent() const { return m_ascent; }
    void SetAscent(int32_t a) { m_ascent = a; }
    // The ascent of the line's own text: without the height ruby readings add and, with
    // skipFrames, without text-anchored frames. The stored ascent when that gives nothing usable.
    int32_t GetTextAscent(const CZelDoc* doc, bool skipFrames) const;
    int32_t GetDescent() const { return m_descent; }
    void SetDescent(int32_t d) { m_descent = d; }
    int32_t GetHeight() const { return m_ascent + m_descent; }
    uint16_t GetParaAttIndex() const { return m_paraAtt; }
    void SetParaAttIndex(uint16_t i) { m_paraAtt = i; }
    uint16_t GetStyleNumber() const { return m_style; }
    void SetStyleNumber(uint16_t s) { m_style = s; }
    uint16_t GetNoteNumber() const { return m_noteNumber; }
    void SetNoteNumber(uint16_t n) { m_noteNumber = n; }
    uint16_t GetNumberingValue() const { return m_numberingValue; }
    void SetNumberingValue(uint16_t v) { m_numberingValue = v; }
    uint16_t GetBulletNumber() const { return m_bulletNumber; }
    void SetBulletNumber(uint16_t b) { m_bulletNumber = b; }
    // Kept by the typesetter; only its low byte is stored.
    uint16_t GetLayoutValue() const { return m_layoutValue; }
    void SetLayoutValue(uint16_t v) { m_layoutValue = v; }
    uint32_t GetWorkValue() const { return m_work; }
    void SetWorkValue(uint32_t w) { m_work = w; }
    std::vector<int32_t>& XPositions() { return m_x; }
    const std::vector<int32_t>& XPositions() const { return m_x; }
    std::vector<TCLineLink>& SourceLinks() { return m_sourceLinks; }
    std::vector<TCLineLink>& ResultLinks() { return m_resultLinks; }

    // ---- navigation (across linked frames where the text chain goes on) ----
    TCLine* GetChainFirstLine();
    TCLine* GetChainLastLine();
    TCLine* GetLastLineInList();
    TCLine* GetParagraphFirstLine();
    TCLine* GetParagraphLastLine();
    TCLine* GetParagraphHeadInFrame();
    TCLine* GetNextParagraphLine();
    int GetParagraphNodeCount();
    // Nodes from this line up to (line, index) along the chain; -1 when the walk never meets it.
    int CountNodesTo(const TCLine* line, int index);
    // The line and index of the (n+1)-th node counted from this line along the chain.
    TCLine* FindLineAtNodeCount(int n, bool paragraphBounded, int& index);
    // 1-based number along the document's chain from the first line of its first page; 0 when
    // not found.
    int GetLineNumber();
    // Whether line is reached by walking back from this line.
    bool FollowsInChain(const TCLine* line);

    int GetStoredSize() const;

    // ---- content queries (model/linequery.cpp) ----
    // Nodes, and not laid out, relayout pending or flag code 1.
    bool MayHoldObjects() const;
    // Counted text nodes (not excluded, not hidden) from here along the chain up to (line, index).
    int CountCharsTo(const TCLine* line, int index);
    QString CopyText(bool includeAll = false) const;
    // Text offsets [from, to) of the paragraph from this line; to -1 is its end without the mark.
    QString CopyParagraphText(int from, int to, bool includeAll = false);
    // The line and index of the offset-th counted node of the paragraph; past the end its last.
    TCLine* TextOffsetToPosition(int offset, int& index);
    // First node from offset on holding ch (11 matches 10); passed characters go to buffer (128).
    TCLine* FindInParagraph(int& offset, uint16_t ch, QString* buffer, int& index);
    bool EndsWithParagraphMark() const;
    bool EndsWithManualBreak() const;
    bool EndsWithFlaggedParagraphEnd() const;
    bool IsBlankParagraph() const;
    bool IsLeftOrJustifiedAligned() const;
    bool HasConsonantBefore(int index) const;

    TCCharNode* GetFirstObjectNode() const;
    TCCharNode* GetLastObjectNode() const;
    bool IsInTextObjectNode(const TCCharNode* node) const;
    int CountLeadingObjectNodes() const;
    // Leaves the last node out and stops at a missing frame.
    int CountLeadingObjectNodesBeforeLast() const;
    bool HoldsOnlyFloatingAnchors() const;
    bool HasTextBoxAnchor() const;
    bool HoldsOnlyTable() const;
    TCFrame* GetFirstInTextOrTextBoxFrame() const;
    // Drops dangling object nodes on the way; the table found takes this line as its anchor.
    TCFrame* FindTableFrame(CZelDoc* doc, bool onlyInText, bool force);
    TCFrame* FindLastTableFrame(CZelDoc* doc, bool onlyInText, bool force);
    TCFrame* FindTableFrameBackward(CZelDoc* doc, int count, bool force) const;
    TCFrame* FindTableFrameForward(CZelDoc* doc, int from, bool force) const;
    int GetTableAnchorIndexes(CZelDoc* doc, std::vector<int>& out, bool force) const;
    int GetObjectNodeIndexes(std::vector<int>& out, bool force) const;
    bool MoveTableAnchorToFront(CZelDoc* doc, int32_t tableId);
    void MoveBookmarkStartsToFront();
    void MoveFloatingAnchorsToFront(CZelDoc* doc);
    bool GetTableContinuationX(CZelDoc* doc, int32_t& x);

    int32_t GetHeightWithObjects(CZelDoc* doc);
    int32_t GetTopWithInTextFrames(CZelDoc* doc) const;
    int32_t GetInlineAscent(CZelDoc* doc, bool objectsMark) const;
    int32_t GetDescentForMarks(CZelDoc* doc) const;
    int32_t GetSpaceBelowForAnchors(CZelDoc* doc) const;
    int32_t GetOverhangAboveForAnchors(CZelDoc* doc) const;
    int GetParagraphGapSteps(CZelDoc* doc);
    bool FitsInPreviousFrame(CZelDoc* doc);
    bool IsPageLeadingParagraph(CZelDoc* doc);
    TRect GetAnchoredFrameRect(TCFrame* frame, bool withMargins, bool firstTable);

    // The special-font notices are shown once per run; tests start over with this.
    static void ResetSpecialFontNotices();

private:
    void LoadFixups(fw::Document* doc);

    std::vector<TCLineLink> m_sourceLinks;
    std::vector<TCLineLink> m_resultLinks;
    TCLineList* m_owner = nullptr;
    TCLine* m_next = this;
    TCLine* m_prev = this;
    std::unique_ptr<TCCharNodeArray> m_nodes;
    uint16_t m_paraAtt = 0;
    uint16_t m_style = 1;
    int32_t m_y = 0;
    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    uint32_t m_flags = 0;
    uint16_t m_noteNumber = 0;
    uint16_t m_numberingValue = 0;
    uint16_t m_bulletNumber = 0;
    uint16_t m_layoutValue = 0;
    uint32_t m_work = 0;
    std::vector<int32_t> m_x;
};

// The line with a 1-based number along the document's chain; null when there is none.
// (The document object answers GetLineByNumber through this.)
TCLine* FindDocumentLineByNumber(CZelDoc* doc, int number);

// Converts an older special code (the high half of a kind-5 node) through the old-code table;
// false when the code is outside the table.
bool ConvertOldSpecialCode(uint16_t code, uint32_t& result);
