// Undo records of frames taken out of the document the way a deletion takes them: copies made by
// dragging with the copy key (8295: undoing them deletes exactly the copies, redoing puts them back),
// frames a paste made (8531, the same way round) and a frame anchored in the text as a character, deleted with what its text refers to (8500).
// Both keep their frames in the deleted-frames record of the selection's deletion (8226). The
// replay routines are TCUndoManager members (undoframecopy.cpp). User-interface thread only.
#pragma once

#include <cstdint>

#include "editing/charnode.h"
#include "undo/undoframedelete.h"

namespace undo {
constexpr uint32_t kFramesCopied = 8295;
constexpr uint32_t kInTextFrameDeleted = 8500;
constexpr uint32_t kFramesPasted = 8531;
// The description of the copy key's drop (string 34437).
constexpr uint32_t kFrameCopyDescription = 8637;
} // namespace undo

class TCZelOp;

// Pushes the frames a view operation has just made, and left selected, as one step (8531): undo
// takes exactly them out, redo puts them back. When no record can be made the history goes (older
// steps would replay over frames they do not know). False when nothing was pushed.
bool RecordNewFramesStep(TCZelOp& op);

// 8500: the frame, where its anchor node stood and the page it was on.
class TCUndoAnchoredFrameRecord : public TCUndoDeletedFramesRecord {
public:
    using TCUndoDeletedFramesRecord::TCUndoDeletedFramesRecord;

    TCPositionKey m_anchorKey;
    int32_t m_frameId = 0;
    int32_t m_pageNumber = 0;
};
