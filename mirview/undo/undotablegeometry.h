// Geometry snapshots of a table chain (every piece of a table continued over pages): per row of
// the chain in chain order, per cell of the row in row order, the cell frame's rectangle and the
// cell's minimum height. A snapshot is matched to the cells by position only, so it is put back
// over a chain of the same rows and cells. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TCTableManager;

class TCUndoCellRect {
public:
    virtual ~TCUndoCellRect() = default;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t minHeight = 0;
};

class TCUndoTableGeometry {
public:
    std::vector<std::vector<std::unique_ptr<TCUndoCellRect>>> rows;
};

// The snapshot of the manager's current table chain; null without a current table.
std::unique_ptr<TCUndoTableGeometry> CaptureTableGeometry(TCTableManager& tables);
// Puts the snapshot back over the current chain: resized cells are queued and fitted once, a
// cell that only moved keeps its laid-out text, shifted; each piece's frame becomes the union of
// its cells. A row with more cells than its entries ends the restore; surplus entries are ignored.
void RestoreTableGeometry(TCTableManager& tables, const TCUndoTableGeometry& geometry);
