// The undo record of a frame that changes between floating on the page and standing in the text
// as a character (8362). One routine serves undo and redo: the record's mode says which way the
// next replay goes, and each replay turns it round. The record keeps the frame's id, its page
// number, its rectangle while it floated and the place of its anchor, never pointers into the
// document. The routines are TCUndoManager members (undoframeinline.cpp). User-interface thread
// only.
#pragma once

#include <cstdint>
#include <memory>

#include "editing/charnode.h"
#include "model/modeltypes.h"
#include "undo/undorecord.h"
#include "undo/undotablegeometry.h"

namespace undo {
constexpr uint32_t kAnchorFrame = 8362;
} // namespace undo

class TCUndoAnchorFrameRecord : public TCUndoRecord {
public:
    // Where the anchor node stands for the next replay (the replay keeps the other place here).
    TCPositionKey m_anchorKey;
    // 1: the next replay makes the frame float; 0: it puts the frame in the text.
    int32_t m_mode = 0;
    int32_t m_frameId = 0;
    TRect m_rect; // the frame's rectangle when recorded
    int32_t m_pageNumber = 0;
    // The offsets from the anchor the frame had in the other state, given back by the replay.
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    // The anchor node's kind and flag bytes while the frame stood in the text (0, 0 when it floated).
    uint8_t m_nodeKind = 0;
    uint8_t m_nodeFlags = 0;
    // A table put in the text where it had to be cut over pieces: its cells as they floated.
    std::unique_ptr<TCUndoTableGeometry> m_tableGeometry;
};
