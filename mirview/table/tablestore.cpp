// A table piece in the record stream of its frame: the table element, then per row a row element
// and per cell the cell element, its diagonal and formula elements when present, and the cell
// frame's record with what follows it.
#include "table/table.h"

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "model/elementio.h"
#include "model/frame.h"
#include "shapes/template.h"

void CTable::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_tableId);
        r.I32(4, m_headingRows);
        r.I32(8, m_flags);
        r.I32(12, GetRowCount());
        WriteModelElement(ar, kTag, r);
        for (TCTableRow* row = GetFirstRow(); row; row = row->GetNextRow())
            row->SerializeRowElement(ar);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    const fw::RecordView v = e.View();
    m_tableId = v.I32(0);
    m_headingRows = v.I32(4);
    m_flags = v.I32(8);
    const int32_t rows = v.I32(12);
    if (rows < 0)
        FailModelRead(kReadFailedMessage);
    // Every row is an element of its own: a count larger than the stream ends in a failed read,
    // never in memory taken for rows that are not there.
    for (int32_t i = 0; i < rows; ++i) {
        auto row = std::make_unique<TCTableRow>();
        row->m_rowList = &m_rows;
        row->SerializeRowElement(ar);
        m_rows.AddTail(row.release());
    }
    m_justRead = true;
}

void CTable::AttachToFrame(TCFrame& frame)
{
    m_frame = &frame;
    if (m_justRead) {
        m_justRead = false;
        NormalizeGeometry();
    }
}

void TCTableRow::SerializeRowElement(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, GetCellCount());
        WriteModelElement(ar, kTag, r);
        for (TCTableCell* c = m_firstCell; c; c = c->m_next)
            c->SerializeCellElement(ar);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    const int32_t cells = e.View().I32(0);
    if (cells < 0)
        FailModelRead(kReadFailedMessage);
    TCTableCell* last = nullptr;
    for (int32_t i = 0; i < cells; ++i) {
        auto cell = std::make_unique<TCTableCell>();
        cell->SerializeCellElement(ar);
        cell->m_row = this;
        TCTableCell* c = cell.release();
        if (last)
            last->InsertAfter(c);
        else
            SetFirstCell(c);
        last = c;
    }
}

void TCTableCell::SerializeCellElement(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_height);
        r.U16(4, m_flags);
        for (int i = 0; i < 4; ++i)
            m_borders.m_lines[i].Write(r, 8 + 20 * size_t(i));
        r.I32(88, m_diagonal ? 1 : 0);
        r.I32(92, m_formula ? 1 : 0);
        WriteModelElement(ar, kTag, r);
        if (m_diagonal)
            m_diagonal->Serialize(ar);
        if (m_formula)
            m_formula->Serialize(ar);
        if (m_frame)
            m_frame->StoreRecord(ar);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    const fw::RecordView v = e.View();
    m_height = v.I32(0);
    m_flags = v.U16(4);
    for (int i = 0; i < 4; ++i)
        m_borders.m_lines[i].Read(v, 8 + 20 * size_t(i));
    if (v.I32(88)) {
        m_diagonal = std::make_unique<TCCellDiagonal>();
        m_diagonal->Serialize(ar);
    }
    if (v.I32(92)) {
        m_formula = std::make_unique<TCCellFormula>();
        m_formula->Serialize(ar);
    }
    // Every cell has a frame: a cell whose frame cannot be read ends the load rather than leaving
    // a frameless cell that the rest of the program would meet.
    ModelElement record;
    if (!ReadModelElement(ar, TCFrame::kTag, TCFrame::kFixedSize, record))
        FailModelRead(kReadFailedMessage);
    CZelDoc* doc = dynamic_cast<CZelDoc*>(ar.GetDocument());
    std::unique_ptr<TCFrame> frame;
    const bool picture = (fw::RecordView(record.fixed).U32(112) & TCFrame::kFlagPicture) != 0;
    if (picture && FrameFactories().pictureFrame)
        frame = FrameFactories().pictureFrame();
    if (picture && !frame) // a picture frame's record is longer than a plain frame can read
        FailModelRead(kReadFailedMessage);
    if (!frame)
        frame = std::make_unique<TCFrame>();
    frame->SerializeRecord(ar, record.fixed);
    if (picture && FrameFactories().bindPicture)
        FrameFactories().bindPicture(*frame, doc);
    // Cells fill with border shapes but show no outline of their own.
    if (auto* shape = dynamic_cast<TCTemplate*>(frame->GetGrapAtt()); shape && shape->GetShapeCode() != 0)
        shape->SetShapeCode(0, 1);
    SetFrame(std::move(frame));
    if (IsContinued() && m_frame->m_ownerFrameId == 0) {
        m_frame->m_ownerFrameId = m_frame->m_id;
        if (GetPieceState() != kFirstPiece && doc)
            m_frame->m_id = doc->NewFrameId();
    }
}
