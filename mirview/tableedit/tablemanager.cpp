#include "tableedit/tablemanager.h"

#include "editing/zelop.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "model/elementio.h"
#include "table/table.h"

void TCTableManager::Reset()
{
    m_operation = nullptr;
    m_firstTablePiece = nullptr;
    m_currentTable = nullptr;
    m_currentTableId = -1;
    m_selectionState = 0;
    m_idCounter = 0;
}

void TCTableManager::SerializeIdCounter(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_idCounter);
        WriteModelElement(ar, kTag, r);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    m_idCounter = e.View().I32(0);
}

int32_t TCTableManager::NextTableId()
{
    m_lastTableId = m_idCounter;
    // A counter read from a damaged file may stand at the top; wrap rather than overflow.
    m_idCounter = int32_t(uint32_t(m_idCounter) + 1);
    return m_lastTableId;
}

CZelDoc* TCTableManager::GetDocument() const
{
    return m_operation ? m_operation->GetDocument() : nullptr;
}

void TCTableManager::SelectTable(CTable* table)
{
    m_currentTable = table;
    m_currentTableId = table ? table->GetTableId() : -1;
}
