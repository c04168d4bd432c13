// TCTableManager: the document's one table manager, through which every table command runs. This
// is the part the document stores (the table id counter) with the binding and current-table
// fields it needs; the selection, editing and calculation members come later with table editing.
#pragma once

#include <cstdint>

namespace fw {
class Archive;
}
class CTable;
class CZelDoc;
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

    TCZelOp* m_operation = nullptr;   // not owned
    CTable* m_firstTablePiece = nullptr; // not owned
    CTable* m_currentTable = nullptr;   // not owned
    int32_t m_currentTableId = -1;
    int32_t m_selectionState = 0;
    int32_t m_idCounter = 0;
    int32_t m_lastTableId = 0;
};
