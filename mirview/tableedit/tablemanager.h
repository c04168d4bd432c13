// TCTableManager: the document's one table manager, through which every table command runs. This
// is the part the document stores (the table id counter) with the binding and current-table
// fields it needs; the selection, editing and calculation members come later with table editing.
#pragma once

#include <cstdint>

#include "table/cellline.h"

namespace fw {
class Archive;
}
class CTable;
class CZelDoc;
class TCCellRangeInfo;
class TCZelOp;

class TCTableManager {
public:
    static constexpr uint32_t kTag = 0x15000000;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 20166;

    TCTableManager() { Reset(); }
    virtual ~TCTableManager() = default;
    TCTableManager(const TCTableManager&) = delete;
    TCTableManager& operator=(const TCTableManager&) = delete;

    // Unbinds, forgets the current table and starts the id counter again at 0.
    void Reset();
    // The id counter's record. A failed read shows message 20166 and throws fw::UserException.
    void SerializeIdCounter(fw::Archive& ar);
    // Hands out the next table id and remembers it as the last one.
    int32_t NextTableId();
    // The document of the operation object that asked last; null while unbound.
    CZelDoc* GetDocument() const;
    // Makes the table (a piece of it) the current one.
    void SelectTable(CTable* table);

    // ---- the table pen (tableedit/tablepen.cpp) ----
    // Commits a finished stroke: splits or draws along it (pencil), merges or clears (eraser), or
    // adds or removes a diagonal. Table edits have no undo records yet: the history is emptied.
    void ApplyPenStroke(TCCellRangeInfo* state, CZelDoc* doc);
    int SplitCellsAlongStroke(TCCellRangeInfo* state);
    int EraseEdgeAlongStroke(TCCellRangeInfo* state);

    TCZelOp* m_operation = nullptr;   // not owned
    CTable* m_firstTablePiece = nullptr; // not owned
    CTable* m_currentTable = nullptr;   // not owned
    int32_t m_currentTableId = -1;
    int32_t m_selectionState = 0;
    int32_t m_idCounter = 0;
    int32_t m_lastTableId = 0;
    // The line the pencil draws: the tool bar's line colour, kind and width.
    TCCellLine m_penLine;
};
