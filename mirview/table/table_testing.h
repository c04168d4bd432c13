// Test fixture: tables built by hand in a document, cell by cell, each cell frame holding one
// paragraph of text, laid out on a regular grid from an origin.
#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "table/table.h"

namespace tabletest {

// A cell frame (type 16) of the document at the rectangle, with the text as one paragraph.
inline std::unique_ptr<TCFrame> MakeCellFrame(CZelDoc& doc, TCPage* page, const TRect& rect, const QString& text)
{
    auto frame = std::make_unique<TCFrame>();
    frame->m_type = TCFrame::kCellText;
    frame->m_id = doc.NewFrameId();
    frame->m_rect = rect;
    frame->m_insets = {140, 140, 140, 140};
    if (page)
        frame->SetPage(page, 0);
    frame->EnsureLineList();
    auto* line = new TCLine;
    line->EnsureNodes()->InsertText(text + QStringLiteral("\n"), 0, 0);
    line->SetLineFlag(6, 3);
    frame->GetLineList()->AddTail(line);
    return frame;
}

// A rows × columns piece whose cells are w × h twips from (left, top); texts row by row ("r0c0",
// … when none are given). The table gets a frame of type 15 around its cells.
inline std::unique_ptr<TCFrame> MakeTableFrame(CZelDoc& doc, TCPage* page, int rows, int columns, int32_t left,
                                               int32_t top, int32_t w, int32_t h,
                                               const std::vector<QString>& texts = {})
{
    auto table = std::make_unique<CTable>();
    table->m_tableId = 1;
    for (int r = 0; r < rows; ++r) {
        std::unique_ptr<TCTableRow> row = TCTableRow::CreateWithCells(&table->GetRows(), columns);
        int c = 0;
        for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next, ++c) {
            const size_t i = size_t(r * columns + c);
            const QString text = i < texts.size() ? texts[i] : QStringLiteral("r%1c%2").arg(r).arg(c);
            const TRect rect{left + c * w, top + r * h, left + (c + 1) * w, top + (r + 1) * h};
            cell->SetFrame(MakeCellFrame(doc, page, rect, text));
        }
        table->GetRows().AddTail(row.release());
    }
    auto frame = std::make_unique<TCFrame>();
    frame->m_type = TCFrame::kTable;
    frame->m_id = doc.NewFrameId();
    frame->m_rect = {left, top, left + columns * w, top + rows * h};
    if (page)
        frame->SetPage(page, 0);
    frame->SetContent(std::move(table));
    return frame;
}

// The cell at a row and column of one piece (null past its ends).
inline TCTableCell* CellAt(const CTable* table, int row, int column)
{
    TCTableRow* r = table ? table->GetFirstRow() : nullptr;
    for (int i = 0; i < row && r; ++i)
        r = table->GetRows().GetNextRow(r);
    return r ? r->GetCellAt(column) : nullptr;
}

// A document with one body page whose first body line anchors table frames one after the other,
// so that frames of one table id form a chain of pieces.
struct ChainDoc {
    CZelDoc doc;
    TCPage* page = nullptr;
    TCLine* line = nullptr;

    ChainDoc()
    {
        InstallDocumentServices();
        doc.GetBodyPages()->DeleteAllPages();
        TCPageArray* pages = doc.GetBodyPages();
        pages->InsertPage(0, std::make_unique<TCPage>(pages));
        page = pages->GetAt(0);
        page->CreateBodyFrames();
        TCFrame* body = page->GetFirstFrame();
        body->EnsureLineList();
        line = new TCLine;
        line->EnsureNodes();
        line->SetLineFlag(1, 1); // holds anchored objects
        body->GetLineList()->AddTail(line);
    }

    // Anchors a table frame (in the flow) in the line, or in another line; the doc owns it.
    CTable* Anchor(std::unique_ptr<TCFrame> frame, int32_t tableId, TCLine* in = nullptr)
    {
        in = in ? in : line;
        frame->m_flags |= 0x100;
        TableOfFrame(frame.get())->m_tableId = tableId;
        TCCharNode anchor;
        anchor.kind = 3;
        anchor.value = uint32_t(frame->m_id);
        in->EnsureNodes()->Add(anchor);
        frame->m_anchorLine = in;
        frame->m_anchorIndex = uint16_t(in->GetCharCount() - 1);
        CTable* t = TableOfFrame(frame.get());
        doc.GetBodyAnchoredFrames()->AddFrame(frame.release(), TCFrame::kNoZOrder);
        return t;
    }
};

} // namespace tabletest
