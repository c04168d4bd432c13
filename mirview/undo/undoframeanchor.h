// The undo record of a change to how the selected frames are anchored, placed or wrapped (8544):
// a whole copy of every frame taken before the change. A replay puts the kept copy in the place of
// the document's frame of the same id and keeps the frame it took out, so one record serves undo
// and redo. With the connector flag it also keeps the ends of connectors attached to the frames.
// The replay is a TCUndoManager member (undoframeanchor.cpp). User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "undo/undorecord.h"

class TCFrame;
class TCUndoFrameAnchorEntry;
class TCUndoManager;
class TCZelOp;

namespace undo {
constexpr uint32_t kFrameAnchors = 8544;
} // namespace undo

struct TCUndoConnectorEnd {
    int32_t connectorId = 0;
    int32_t end = 0;   // 0 the start, 1 the end of the connector
    int32_t value = 0; // the connector's side at that end
};

class TCUndoFrameAnchorsRecord : public TCUndoRecord {
public:
    explicit TCUndoFrameAnchorsRecord(TCUndoManager* manager);
    ~TCUndoFrameAnchorsRecord() override;
    bool HoldsFrames() const override;

    // One entry holding a whole copy of the frame (its detach hook called); 0 when the copy fails.
    int AddFrame(TCZelOp* op, TCFrame* frame);

    // In selection order; each holds the frame that is out of the document.
    std::vector<std::unique_ptr<TCUndoFrameAnchorEntry>> m_entries;
    int32_t m_connectorFlag = 0;
    std::vector<TCUndoConnectorEnd> m_connectorEnds;
    TCUndoManager* m_manager = nullptr;
};
