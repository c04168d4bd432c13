// Undo records of the table commands that divide tables or put them into the text: a table
// split in two (8315) and two tables merged (8316), which replay each other through the table
// manager's split and merge workers; the heading-row count (8317), exchanged by one routine; and
// a table inserted at the caret (8519), whose anchor and added paragraph marks leave the text on
// undo while the record keeps the table's frames. Each replays itself through the dispatch
// table's self-replay rows. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editing/charnode.h"
#include "tableedit/tableservices.h"
#include "undo/undorecord.h"

class CTable;
class CZelDoc;
class TCCellFormula;
class TCFrame;
class TCLine;
class TCTableManager;
class TCZelOp;

class TCLineList;

namespace undo {
constexpr uint32_t kClearCellText = 8227;
constexpr uint32_t kSplitTable = 8315;
constexpr uint32_t kMergeTable = 8316;
constexpr uint32_t kTableHeading = 8317;
constexpr uint32_t kInsertTable = 8519;
// An inline table a block's character change went into, fitted to its text again (both ways).
constexpr uint32_t kFitInlineTable = 22600;
// The formulas of the table cells a text move left or entered, taken out by the move.
constexpr uint32_t kDropFormulas = 22610;
} // namespace undo

// A formula a split or merge took out of a cell, with the cell's frame id to find it by.
struct TCUndoTableFormula {
    TCUndoTableFormula();
    TCUndoTableFormula(TCUndoTableFormula&&) noexcept;
    ~TCUndoTableFormula();
    int32_t cellFrameId = 0;
    std::unique_ptr<TCCellFormula> formula; // null while the cell has it
};
using TCUndoTableFormulas = std::vector<TCUndoTableFormula>;

// Takes the formulas of every piece of the table's chain out of their cells into the list (those
// of continued pieces are deleted).
void TakeChainFormulas(CZelDoc* doc, CTable* table, TCUndoTableFormulas& out);
// Gives the listed cells their formulas back (the list keeps the cells' ids), or takes them out
// again.
void RestoreTableFormulas(CZelDoc* doc, TCUndoTableFormulas& list);
void RetakeTableFormulas(CZelDoc* doc, TCUndoTableFormulas& list);

// A table split above the caret's row. Between an undo and the next redo it keeps the second
// table's frame, which the redo gives back to the split.
class TCUndoSplitTableRecord : public TCUndoSelfReplayRecord {
public:
    TCUndoSplitTableRecord();
    ~TCUndoSplitTableRecord() override;
    bool HoldsFrames() const override { return m_keptFrame != nullptr; }
    int Undo(TCZelOp* op) override;
    int Redo(TCZelOp* op) override;

    int32_t m_tableId = -1;
    int32_t m_newTableId = -1;
    TCGridPosition m_caretCell;
    std::unique_ptr<TCFrame> m_keptFrame;
    TCUndoTableFormulas m_formulas;
};

// The table at the caret merged with the table after it. While the merge is in effect it keeps
// the second table's frame, which an undo gives back to the split that rebuilds that table.
class TCUndoMergeTableRecord : public TCUndoSelfReplayRecord {
public:
    TCUndoMergeTableRecord();
    ~TCUndoMergeTableRecord() override;
    bool HoldsFrames() const override { return m_keptFrame != nullptr; }
    int Undo(TCZelOp* op) override;
    int Redo(TCZelOp* op) override;

    int32_t m_tableId = -1;
    int32_t m_secondTableId = -1;
    // Rows of the first table's chain that start cells: the first row after them came from the
    // second table.
    int32_t m_rowCount = 0;
    int32_t m_headingRows = 0;
    int32_t m_locked = 0;
    TCGridPosition m_caretCell;
    std::unique_ptr<TCFrame> m_keptFrame;
    TCUndoTableFormulas m_formulas;
};

// The heading-row count before the command; each replay applies it and keeps the count it
// replaced for the next.
class TCUndoTableHeadingRecord : public TCUndoSelfReplayRecord {
public:
    int Undo(TCZelOp* op) override { return ReplayTableHeading(op); }
    int Redo(TCZelOp* op) override { return ReplayTableHeading(op); }
    int ReplayTableHeading(TCZelOp* op);

    int32_t m_tableId = -1;
    int32_t m_caretInCell = 0;
    TCGridPosition m_caretCell;
    int32_t m_headingRows = 0;
};

// A table inserted into the text at the caret: where its anchor stands, the paragraph marks put
// before and after it, and, while undone, the frames of the table and of its later pieces.
class TCUndoInsertTableRecord : public TCUndoSelfReplayRecord {
public:
    TCUndoInsertTableRecord();
    ~TCUndoInsertTableRecord() override;
    bool HoldsFrames() const override { return !m_keptFrames.empty(); }
    int Undo(TCZelOp* op) override;
    int Redo(TCZelOp* op) override;
    bool Usable() const { return m_anchor.frameType != 0 && m_anchor.pageNumber != 0 && m_tableId >= 0; }

    TCPositionKey m_anchor;
    int32_t m_tableId = -1;
    int32_t m_breaksBefore = 0;
    int32_t m_breaksAfter = 0;
    std::vector<std::unique_ptr<TCFrame>> m_keptFrames;
};

// The texts of a block of cells, cleared (and refilled) by the table editor. Each replay exchanges
// the cells' texts and formulas with the kept ones. Cells are kept by their frames' ids, run by
// run. Texts referring to anything outside themselves (frames, notes, bookmarks, fields) and cells
// continued over pages are not kept: the maker answers null and the history is cleared.
class TCUndoClearCellTextRecord : public TCUndoSelfReplayRecord {
public:
    TCUndoClearCellTextRecord();
    ~TCUndoClearCellTextRecord() override;
    int Undo(TCZelOp* op) override { return ReplayClearCellText(op); }
    int Redo(TCZelOp* op) override { return ReplayClearCellText(op); }
    int ReplayClearCellText(TCZelOp* op);

    int32_t m_tableId = -1;
    int32_t m_selectionMode = 0;
    std::vector<std::vector<int32_t>> m_cells; // per run, the cell frames' ids
    std::vector<std::unique_ptr<TCLineList>> m_texts; // in the order of m_cells
    std::vector<std::unique_ptr<TCCellFormula>> m_formulas;
    // The frames' vertical-alignment bits, which a paste over the cells changes too.
    std::vector<uint32_t> m_alignments;
};
// Takes the texts of the block's cells out into a record, each cell left with one empty line
// like the last of its text; null (nothing taken) when the block holds a text that is not kept.
std::unique_ptr<TCUndoClearCellTextRecord> RecordClearCellText(TCTableManager& tables);

// Record makers; null when the manager has no caret cell (split, merge) or current table
// (heading rows), or the key cannot be set (insertion).
std::unique_ptr<TCUndoSplitTableRecord> CreateSplitTableRecord(TCTableManager& tables);
std::unique_ptr<TCUndoMergeTableRecord> CreateMergeTableRecord(TCTableManager& tables);
std::unique_ptr<TCUndoTableHeadingRecord> CreateTableHeadingRecord(TCTableManager& tables);
std::unique_ptr<TCUndoInsertTableRecord> CreateInsertTableRecord(CZelDoc* doc, TCFrame* tableFrame, TCLine* line,
                                                                 int index);

// Whether table commands record: a manager that records and no replay running.
bool TableUndoRecording(CZelDoc* doc);
// Pushes the record under the action; without one, or when the manager does not record, the
// history is cleared, since it could not undo across the change. Nothing while a replay runs.
void PushTableRecord(CZelDoc* doc, uint32_t action, std::unique_ptr<TCUndoRecord> record);
