// Undo records of frames that stay in the document while their shape, drawing object or graphic
// attributes change: a frame reshaped with the mouse (rotation and slant 8487, an edit point or a
// connector end 8550, the text-art commands 8497), an auto-shape's adjust handle (8489), the
// corner value of rectangles (8490) and the curve flag of polygons (8491), a frame replaced by
// another object (8502) and the attributes of the selected frames (8488). Every replay exchanges
// what the record holds with the live frames, found by id, so one routine serves undo and redo.
// The replay routines are TCUndoManager members (undoframestate.cpp). User-interface thread only.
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
class TCGrapAtt;
class TCSelectionSet;
class TCUndoManager;
class TCZelOp;

namespace undo {
constexpr uint32_t kFrameReshaped = 8487;
constexpr uint32_t kFrameAttributes = 8488;
constexpr uint32_t kAdjustHandle = 8489;
constexpr uint32_t kCornerValue = 8490;
constexpr uint32_t kCurveFlag = 8491;
constexpr uint32_t kTextArtChanged = 8497;
constexpr uint32_t kFrameReplaced = 8502;
constexpr uint32_t kConnectorDragged = 8550;
// The group of a connector end linked to a shape that became a text box for it (8502 and 8550).
constexpr uint32_t kLinkToShape = 8638;
} // namespace undo

// A copy of a frame's graphic object: the drawing object of a drawing frame (types 4-10, 21, 22),
// the graphic-attribute object (or auto-shape) of any other; null when the frame has none.
std::unique_ptr<TCFrameContent> CopyDrawingObject(TCFrame* frame);
std::unique_ptr<TCGrapAtt> CopyGraphicAttributes(const TCGrapAtt* attributes);

// ---- 8487, 8497, 8550 ----

// One frame's geometry and graphic object. Exchanged with the frame by each replay.
class TCUndoFrameCopyEntry {
public:
    TCUndoFrameCopyEntry();
    ~TCUndoFrameCopyEntry();
    TCUndoFrameCopyEntry(const TCUndoFrameCopyEntry&) = delete;
    TCUndoFrameCopyEntry& operator=(const TCUndoFrameCopyEntry&) = delete;

    void Capture(CZelDoc* doc, TCFrame* frame);

    std::unique_ptr<TCFrameContent> m_drawingCopy; // drawing frames
    std::unique_ptr<TCGrapAtt> m_attributesCopy;   // other frames (but groups and tables)
    int32_t m_hasAttributes = 0; // 1: the attribute slot is exchanged, an empty one too
    int32_t m_topLevel = 1; // 0: a member of a selected group
    int32_t m_frameId = 0;
    TRect m_rect;
    TPoint m_corners[4];
    double m_angle = 0;
    int32_t m_value = -1; // a single frame's value from its creator (the tool state of a connector drag)
    TCPositionKey m_anchorKey;
    int32_t m_anchored = 0;
    int32_t m_offsetX = 0, m_offsetY = 0;
};

class TCUndoFrameCopyRecord : public TCUndoRecord {
public:
    // A group gives an entry without graphic object, followed by its members (recursively).
    void AddSelectedFrames(CZelDoc* doc, TCSelectionSet* selection);
    void AddGroupMembers(CZelDoc* doc, TCFrame* group);
    TCUndoFrameCopyEntry* AddFrame(CZelDoc* doc, TCFrame* frame, int topLevel);

    std::vector<std::unique_ptr<TCUndoFrameCopyEntry>> m_entries;
};

// ---- 8489 ----

class TCUndoFrameShapeRecord : public TCUndoRecord {
public:
    // 0 when the frame has no auto-shape to copy.
    int Capture(TCFrame* frame);

    std::unique_ptr<TCGrapAtt> m_shape;
    int32_t m_frameId = 0;
    TRect m_rect;
    TRect m_insets;
    TPoint m_corners[4];
    int32_t m_offsetX = 0, m_offsetY = 0;
};

// ---- 8490, 8491 ----

struct TCUndoValueEntry {
    int32_t frameId = 0;
    int32_t value = 0;
};

class TCUndoDrawValueRecord : public TCUndoRecord {
public:
    std::vector<TCUndoValueEntry> m_entries;
};

class TCUndoDrawFlagRecord : public TCUndoRecord {
public:
    std::vector<TCUndoValueEntry> m_entries;
};

// ---- 8502 ----

// The frame out of the document and the id of the frame standing in its place (the same id when
// a shape became a text box). The kept frame carries its detach hook until it goes back.
class TCUndoFrameSwapRecord : public TCUndoRecord {
public:
    explicit TCUndoFrameSwapRecord(TCUndoManager* manager);
    ~TCUndoFrameSwapRecord() override;
    bool HoldsFrames() const override { return m_frame != nullptr; }

    TCFrame* m_frame = nullptr; // owned
    int32_t m_liveId = 0;
    TCUndoManager* m_manager = nullptr;
};

// ---- 8488 ----

// The attributes of one frame: its graphic object, flags, margins and insets, rectangle and
// corners. The frame itself stays in the document; each replay exchanges the entry with it.
class TCUndoFrameStateEntry {
public:
    TCUndoFrameStateEntry();
    ~TCUndoFrameStateEntry();
    TCUndoFrameStateEntry(const TCUndoFrameStateEntry&) = delete;
    TCUndoFrameStateEntry& operator=(const TCUndoFrameStateEntry&) = delete;

    void Capture(TCFrame* frame);
    void SwapWithFrame(TCFrame* frame);

    int32_t m_frameId = 0;
    int32_t m_noSelect = 0; // members of a selected group
    std::unique_ptr<TCFrameContent> m_drawingCopy;
    std::unique_ptr<TCGrapAtt> m_attributesCopy;
    int32_t m_hasAttributes = 0;
    uint32_t m_flags = 0;
    TRect m_margins;
    TRect m_insets;
    TRect m_rect;
    TPoint m_corners[4];
};

class TCUndoSelectedFramesRecord : public TCUndoRecord {
public:
    std::vector<std::unique_ptr<TCUndoFrameStateEntry>> m_entries;
};
