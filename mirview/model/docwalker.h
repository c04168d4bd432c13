// TCDocWalker: the one traversal of a whole document that counting, writing and collecting
// operations share: pages (master then body), their frame lists, frames (with group members,
// table cells and frames anchored in text), lines and character nodes, in a fixed order. A
// derived walker overrides the callbacks it needs and may set m_stop to end the walk. Walkers are
// short-lived stack objects; user-interface thread only.
#pragma once

#include <cstdint>

#include "editing/charnode.h"

class CZelDoc;
class TCPageArray;
class TCPage;
class TCFrame;
class TCFrameList;
class TCLine;

// What the walker needs of the table model: rows of cells in order.
struct TCWalkerTableHooks {
    int (*rowCount)(void* table) = nullptr;
    int (*cellCount)(void* table, int row) = nullptr;
    void* (*cell)(void* table, int row, int column) = nullptr;
    TCFrame* (*cellFrame)(void* cell) = nullptr;
};
TCWalkerTableHooks& WalkerTableHooks();

class TCDocWalker {
public:
    enum : uint32_t {
        kBodyLists = 0x01, kAnchoredLists = 0x02, kLayoutLists = 0x04, kFollowAnchors = 0x08,
        kGroupMembers = 0x10, kTableCells = 0x20, kMasterPages = 0x40,
    };
    // Where a walk is: negative inside a step, positive after it.
    enum : int32_t {
        kComplete = 2, kStarting = -2, kInPage = -3, kPageDone = 3, kInList = -4, kListDone = 4,
        kInFrame = -5, kFrameDone = 5, kInText = -6, kTextDone = 6, kInNodes = -7, kNodesDone = 7,
        kInTable = -8, kTableDone = 8, kStopped = -100,
    };

    TCDocWalker() = default;
    virtual ~TCDocWalker() = default;
    TCDocWalker(const TCDocWalker&) = delete;
    TCDocWalker& operator=(const TCDocWalker&) = delete;

    // 1 when the walk can run; -1 no document, no page array or a start page out of range; -2 no pages.
    int Init(CZelDoc* doc, int startPage, uint32_t flags);
    // The final status: 2 complete, -100 stopped, -1/-2 no master pages.
    int Run();

    // Steps of the walk for partial walks; each throws fw::UserException on a null object or a
    // frame of the wrong kind.
    void WalkFrameList(TCFrameList* list);
    void WalkFrame(TCFrame* frame);
    void WalkText(TCFrame* frame);
    void WalkTable(TCFrame* frame);

    virtual void OnWalkBegin() {}
    virtual void OnWalkEnd() {}
    virtual void OnPageBegin() {}
    virtual void OnPageEnd() {}
    virtual void OnFrameListBegin(TCFrameList* list) {}
    virtual void OnFrameListEnd(TCFrameList* list) {}
    virtual void OnFrameBegin(TCFrame* frame) {}
    virtual void OnFrameEnd(TCFrame* frame) {}
    virtual void OnTextBegin(TCFrame* frame) {}
    virtual void OnTextEnd(TCFrame* frame) {}
    virtual void OnInTextFrame(TCFrame* frame) {}
    virtual void OnPictureFrame(TCFrame* frame) {}
    virtual void OnDrawingFrame(TCFrame* frame) {}
    virtual void OnGroupFrame(TCFrame* frame) {}
    virtual void OnOtherFrame(TCFrame* frame) {}
    virtual void OnLineBegin(TCLine* line) {}
    virtual void OnLineEnd(TCLine* line) {}
    // Nonzero when the callback changed the text.
    virtual int OnCharNode(TCLine* line, int index, TCCharNode* node, TCPositionKey* key) { return 0; }
    virtual void OnCharNodeDone(TCCharNode* node) {}
    virtual void OnTableBegin(void* table) {}
    virtual void OnTableEnd(void* table) {}
    virtual void OnCellBegin(void* cell) {}
    virtual void OnCellEnd(void* cell) {}

    CZelDoc* m_document = nullptr;
    TCPageArray* m_pageArray = nullptr;
    int32_t m_pageNumber = 1;
    TCPage* m_page = nullptr;
    uint32_t m_flags = 0x3F;
    int32_t m_status = 0;
    uint8_t m_lineFilter = 0;
    int32_t m_lastPage = 0;
    // Non-zero: a callback that answers 1 changed the text, and the walk goes on from the place
    // its key describes. 1: the key is made before every node; 2: the callback makes it itself
    // (before it changes anything), so that nodes it leaves alone cost no key.
    int32_t m_keyOption = 0;
    int32_t m_stop = 0;
    int32_t m_followGrowth = 0;

private:
    void WalkPage(TCPage* page, bool master);
    bool LineVisited(const TCLine* line) const;
};

// Gives each frame anchored in a line that line and its node index as its anchor.
class AnchorRecorderWalker : public TCDocWalker {
public:
    void OnLineBegin(TCLine* line) override { OnLine(line); }
    void OnLine(TCLine* line);
};
