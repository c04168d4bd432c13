// Undo records of frames that stay in the document while the mouse or a frame command changes
// them: moves (8293), resizes (8294), grouping (8401, 8402), the drawing order (8403-8406) and aligned positions
// and sizes (8480, 8481). Records keep frame ids, page numbers and position keys, never pointers
// into the document; every replay finds its frames again by id, so one record serves undo and redo
// for as many cycles as follow. The replay routines are TCUndoManager members
// (undoframeedits.cpp). User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editing/charnode.h"
#include "model/modeltypes.h"
#include "undo/undorecord.h"

class CZelDoc;
class TCFrame;
class TCFrameContent;
class TCPage;
class TCTableManager;
class TCUndoFrameGeometryList;
class TCUndoTableGeometry;
class TCSelectionSet;
class TCZelOp;

namespace undo {
constexpr uint32_t kMoveFrames = 8293;
constexpr uint32_t kResizeFrames = 8294;
constexpr uint32_t kGroupFrames = 8401;
constexpr uint32_t kUngroupFrames = 8402;
constexpr uint32_t kBringToFront = 8403;
constexpr uint32_t kSendToBack = 8404;
constexpr uint32_t kBringForward = 8405;
constexpr uint32_t kSendBackward = 8406;
constexpr uint32_t kPositionAlign = 8480;
constexpr uint32_t kSizeAlign = 8481;
constexpr uint32_t kVerticalAlign = 8553;
} // namespace undo

// ---- 8293 ----

struct TCUndoMoveFrameEntry {
    int32_t frameId = 0;
    int32_t anchored = 0;
    TCPositionKey anchorKey;
    int32_t anchoredNow = 0;
    TCPositionKey currentKey;
    int32_t offsetX = 0, offsetY = 0;
    int32_t currentX = 0, currentY = 0;
    uint8_t referenceBits = 0;
    uint8_t currentReferenceBits = 0;
};

class TCUndoMoveFramesRecord : public TCUndoRecord {
public:
    // 0 for an empty selection; else the offsets (page units, new minus old), both page numbers
    // and one entry per selected frame.
    int Capture(CZelDoc* doc, TCSelectionSet* selection, TCPage* fromPage, TCPage* toPage, int32_t dx, int32_t dy);

    std::vector<TCUndoMoveFrameEntry> m_entries;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    int16_t m_fromPage = 0;
    int16_t m_toPage = 0;
};

// ---- 8294 ----

// One frame's geometry: what a resize gesture changes. Exchanged with the frame by every replay,
// so it holds the state before the resize and, after an undo, the state after it.
class TCUndoFrameSizeEntry {
public:
    TCUndoFrameSizeEntry();
    virtual ~TCUndoFrameSizeEntry();
    TCUndoFrameSizeEntry(const TCUndoFrameSizeEntry&) = delete;
    TCUndoFrameSizeEntry& operator=(const TCUndoFrameSizeEntry&) = delete;

    int Capture(CZelDoc* doc, TCFrame* frame);
    // A table frame's cells follow its rectangle through the table manager (may be null).
    void SwapWithFrame(CZelDoc* doc, TCFrame* frame, TCTableManager* tables);

    int32_t m_frameId = 0;
    TRect m_rect;
    TPoint m_corners[4]; // a turned frame's corners are not its bounds
    int32_t m_offsetX = 0, m_offsetY = 0;
    TCPositionKey m_anchorKey;
    int32_t m_anchored = 0;
    int32_t m_sizeFlag = 0; // the automatic-height bit a resize takes from text-bearing frames
    // The drawing object as it was: exchanged with the frame's own, never copied back.
    std::unique_ptr<TCFrameContent> m_drawingCopy;
    int32_t m_groupMember = 0;
    std::unique_ptr<TCUndoFrameGeometryList> m_pictureGeometry;
    // A table's cells as they were (through the table-geometry slot); null: the cells are scaled.
    std::unique_ptr<TCUndoTableGeometry> m_tableGeometry;
};

class TCUndoResizeFramesRecord : public TCUndoRecord {
public:
    // Members of a group come before the group's own entry.
    std::vector<std::unique_ptr<TCUndoFrameSizeEntry>> m_entries;
};

// Pushes 8294 for one frame whose geometry a layout step is about to change.
void RecordFrameResize(CZelDoc* doc, TCFrame* frame);

// ---- 8401, 8402 ----

// A frame as it stood in its list before it went into a group: undoing the grouping puts it back
// there, with its anchor, offsets and flags.
struct TCUndoGroupMember {
    int32_t frameId = 0;
    int32_t previousId = -1;
    int32_t anchored = 0;
    TCPositionKey anchorKey;
    int32_t offsetX = 0, offsetY = 0;
    uint32_t flags = 0;
};
// The selected frames' states, taken before they are grouped.
std::vector<TCUndoGroupMember> CaptureGroupMembers(CZelDoc* doc, TCSelectionSet* selection);

class TCUndoGroupRecord : public TCUndoRecord {
public:
    std::vector<TCUndoGroupMember> m_members; // empty: the members go back as DissolveGroups leaves them
    std::vector<int32_t> m_memberIds; // filled by each undo
    int32_t m_groupId = 0;
    int32_t m_pageNumber = 0;
    std::vector<uint16_t> m_wrapSides;
    uint8_t m_basis = 0; // the group's positioning basis, which a redo gives it again
};

struct TCUndoUngroupEntry {
    std::vector<int32_t> memberIds;
    int32_t groupId = 0;
    int32_t pageNumber = 1;
    uint8_t basis = 0;
};

class TCUndoUngroupRecord : public TCUndoRecord {
public:
    std::vector<TCUndoUngroupEntry> m_entries;
};

// ---- 8403-8406 ----

struct TCUndoZOrderEntry {
    int32_t frameId = 0;
    int32_t previousId = -1; // -1: first of its list
    // The frame's own back-layer bit, which undo gives back (the commands force one layer).
    bool behind = false;
};

class TCUndoZOrderRecord : public TCUndoRecord {
public:
    // The commands' moves over the given selection (redo, and the undo of one place up or down).
    static void MoveToTop(TCZelOp& op, TCSelectionSet* selection);
    static void MoveToBottom(TCZelOp& op, TCSelectionSet* selection);
    static void MoveUpOne(TCZelOp& op, TCSelectionSet* selection);
    static void MoveDownOne(TCZelOp& op, TCSelectionSet* selection);

    std::vector<TCUndoZOrderEntry> m_entries;
    int32_t m_pageNumber = 0;
};

// ---- 8480, 8481 ----

struct TCUndoAlignEntry {
    TRect rect;
    int32_t frameId = 0;
    // Position alignment puts the frames' anchors at the caret again: the anchor goes back too.
    int32_t anchored = 0;
    TCPositionKey anchorKey;
    int32_t offsetX = 0, offsetY = 0;
};

class TCUndoAlignRecord : public TCUndoRecord {
public:
    std::vector<TCUndoAlignEntry> m_entries;
};

// ---- 8553 ----

struct TCUndoVerticalAlignEntry {
    int32_t frameId = 0;
    int32_t alignment = 0; // flag bits 2-3
};

class TCUndoVerticalAlignRecord : public TCUndoRecord {
public:
    std::vector<TCUndoVerticalAlignEntry> m_entries;
};

// Whether two keys name the same place: IsEqual compares the paragraphs only, so an anchor moved
// within its paragraph would count as unmoved.
inline bool SamePlace(const TCPositionKey& a, const TCPositionKey& b)
{
    return a.IsEqual(b) && a.charIndex == b.charIndex;
}

// Puts each frame's anchor at its key. Keys made together count each other's anchor nodes, so
// every anchor leaves first and they come back line by line from the first index up. A frame
// whose key no longer resolves keeps the anchor it had. The frames whose anchor went elsewhere.
struct TCAnchorMove {
    TCFrame* frame;
    const TCPositionKey* key;
};
std::vector<TCFrame*> PutAnchorsAt(CZelDoc* doc, const std::vector<TCAnchorMove>& moves);

// The pushes of the gestures and commands: a record made before the change is pushed after it.
// Each clears the history when it cannot be pushed while recording is on, so that older records
// never replay over frames they no longer describe. Nothing happens with recording off.
void PushFrameRecord(TCZelOp& op, uint32_t action, TCUndoRecord* record);
