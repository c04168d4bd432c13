// The undo record of picture changes (8522): for each picture a command touched, a snapshot of its
// picture state and geometry. One replay serves undo and redo: it exchanges every snapshot with the
// picture's current state (undopicture.cpp). User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/modeltypes.h"
#include "pictures/imgobj.h"
#include "undo/undorecord.h"

class TCUndoFrameGeometry {
public:
    TCUndoFrameGeometry() = default;
    virtual ~TCUndoFrameGeometry() = default;
    TCUndoFrameGeometry(const TCUndoFrameGeometry&) = delete;
    TCUndoFrameGeometry& operator=(const TCUndoFrameGeometry&) = delete;

    int32_t m_frameId = 0;
    TCImgObjState m_state;
    int32_t m_direction = 1;
    double m_rotation = 0;
    TPoint m_firstCornerOffset;
    TPoint m_centreOffset;
    TPoint m_centre;
    TRect m_frameRect;
};

class TCUndoFrameGeometryList : public TCUndoRecord {
public:
    std::vector<std::unique_ptr<TCUndoFrameGeometry>> m_snapshots;
};

namespace undo {
constexpr uint32_t kPictureState = 8522;
} // namespace undo
