// The selection set: the frames (drawing objects, pictures, text boxes, tables, OLE items) the
// user has selected as objects, in the order they were added, which commands read as the first and
// the last selected frame. It also carries the frame-property exchange with the position and wrap
// dialogs, and groups the selected frames.
//
// The set owns its nodes, never its frames: whoever deletes a selected frame removes its node
// first. Every document owns one set; the table manager keeps further sets. User-interface thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editing/charnode.h"
#include "model/modeltypes.h"

class CZelDoc;
class TCFrame;
class TCFrameList;
class TCFrameContent;

// One selected frame in the set's ring. A new node points to itself both ways.
class TCSelectionNode {
public:
    explicit TCSelectionNode(TCFrame* frame = nullptr) : m_frame(frame) {}
    TCSelectionNode(const TCSelectionNode&) = delete;
    TCSelectionNode& operator=(const TCSelectionNode&) = delete;

    TCFrame* m_frame = nullptr; // null only in the sentinel; not owned
    TCSelectionNode* m_prev = this;
    TCSelectionNode* m_next = this;
    // The frame's anchor remembered while a move runs; deleted with the node.
    std::unique_ptr<TCPositionKey> m_anchorKey;
    // A marker view commands set on nodes.
    int32_t m_flag = 0;
};

// The frame properties the set exchanges with the frame position and wrap dialogs, automation and
// the picture sheet. `groups` and `groups2` choose what ApplyFrameProperties writes.
struct TCFrameProps {
    static constexpr uint8_t kSize = 0x01, kFixedSize = 0x02, kNoRelayoutAroundAnchored = 0x04,
                             kWrap = 0x08, kWrapMargins = 0x10, kInnerMargins = 0x20, kVerticalAlign = 0x40,
                             kBasis = 0x80;
    static constexpr uint8_t kOffsets = 0x01; // groups2

    uint8_t groups = 0;
    uint8_t groups2 = 0;
    TCFrame* firstFrame = nullptr;
    uint8_t wrapSide = 0;  // bits 4-5 of the first flag byte
    uint8_t wrapBits = 0;  // bits 6-7
    int32_t floatMode = 0; // bits 0-1 of the second flag byte; only with exactly one frame
    TRect wrapMargins;
    int32_t layer = 0;     // bit 1 of the first flag byte (behind text)
    int32_t width = 0;
    int32_t height = 0;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    int32_t fixedSize = 0; // bit 6 of the third flag byte
    int32_t besideTable = 0;
    int32_t textFrame = 0;
    TRect innerMargins;
    uint8_t verticalAlign = 0; // bits 2-3 of the first flag byte
    uint8_t basis = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

class TCSelectionSet {
public:
    TCSelectionSet() = default;
    ~TCSelectionSet();
    TCSelectionSet(const TCSelectionSet&) = delete;
    TCSelectionSet& operator=(const TCSelectionSet&) = delete;

    // Links an existing node at the head or the tail; the set owns it from then on.
    TCSelectionNode* LinkHead(TCSelectionNode* node);
    TCSelectionNode* LinkTail(TCSelectionNode* node);
    // A new node for the frame; a null frame adds nothing.
    TCSelectionNode* AddHead(TCFrame* frame);
    TCSelectionNode* AddTail(TCFrame* frame);
    TCSelectionNode* InsertAfter(TCSelectionNode* node, TCSelectionNode* newNode);
    TCSelectionNode* InsertBefore(TCSelectionNode* node, TCSelectionNode* newNode);
    // Unlinks the node (its own links stay as they were); the caller owns it again.
    void Unlink(TCSelectionNode* node);

    TCSelectionNode* GetHead() const;
    TCSelectionNode* GetLast() const;
    TCSelectionNode* GetNext(const TCSelectionNode* node) const;
    TCSelectionNode* GetPrev(const TCSelectionNode* node) const;
    TCFrame* GetFirstFrame() const;
    TCFrame* GetLastFrame() const;
    int GetCount() const;
    bool IsEmpty() const { return m_sentinel.m_next == &m_sentinel; }
    TCSelectionNode* FindNode(const TCFrame* frame) const;
    // The selected frames in selection order.
    std::vector<TCFrame*> GetFrames() const;
    // A new node at the tail for every frame of the other set, in its order.
    void AppendFrom(const TCSelectionSet& other);

    // Empties the set, clearing each frame's selected bit; with detach also removes each frame's
    // anchor node from its line.
    void RemoveAll(bool detach);
    // Unlinks and deletes every node without touching the frames.
    void DeleteAllNodes();
    // Removes the frames from their lists (and, with detachAnchors, their anchors); nodes stay.
    void DetachFrames(bool detachAnchors);

    // The union of the selected frames' outer rectangles (mode passed to the frames); all 0 when
    // empty.
    void GetBoundingRect(TRect& out, int mode) const;
    // The content of the one selected frame when it is an OLE item; null otherwise.
    TCFrameContent* GetSingleOleItem() const;
    bool GetCommonFrameProperties(CZelDoc* doc, TCFrameProps& props) const;
    void ApplyFrameProperties(CZelDoc* doc, const TCFrameProps& props);
    bool HasWrapSideSet() const;
    // Re-anchors every selected frame anchored to its paragraph (float mode 0) at the caret.
    void ReanchorFrames();
    // Puts the selected frames of the last selected frame's list into a new group frame placed
    // before that frame; null with fewer than two frames. zOrder -1 keeps the group's own.
    TCFrame* GroupSelection(CZelDoc* doc, int32_t zOrder);
    // Groups and makes the group the only selected frame, anchored at the caret to its paragraph.
    bool GroupAndSelect(CZelDoc* doc, int32_t zOrder);

private:
    TCSelectionNode m_sentinel;
};

// Helpers of the frame flag bytes the set and its callers read.
namespace frameflags {
constexpr uint32_t kLocked = 0x1;
constexpr uint32_t kBehindText = 0x2;
constexpr uint32_t kVerticalAlignMask = 0xC;
constexpr uint32_t kWrapSideMask = 0x30;
constexpr uint32_t kWrapBitsMask = 0xC0;
constexpr uint32_t kFloatModeMask = 0x300;
constexpr uint32_t kGrowsWithText = 0x1000;
constexpr uint32_t kSelected = 0x10000;
constexpr uint32_t kWholeTextSelection = 0x20000;
constexpr uint32_t kFixedSize = 0x400000;
} // namespace frameflags
