/*
 * Implements the ownership tree and the lists of a table: rows form a ring around a sentinel, each
 * row holds a null-ended list of cells, and a cell holds one frame. Destroying one level deletes
 * those below it, while a row or cell taken out of its list belongs to whoever removed it. Copying
 * a cell goes from CopyFrom through CopyFrameFrom to CreateCellFrame, which settles the frame ids
 * and relies on the piece state already being in the cell's flags. The row steps ending in InChain
 * go on into the neighbouring table piece, while the plain ones stop at the ends of their own
 * list.
 */
#include "table/table.h"

#include <algorithm>
#include <cstring>

#include "caret/clipdata.h"
#include "docfile/zeldoc.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "layout/framecopies.h"
#include "layout/lineedit.h"
#include "model/frame.h"
#include "model/framecopy.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "table/tabledraw.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableservices.h"

namespace {

// Two fields inside m_flags. A copy clears the whole mask before adding the source's bits, since
// or-ing 0x04 onto an old 0x08 would give 0x0C, a third value.
constexpr uint32_t kVerticalAlignBits = 0x0C;
constexpr uint32_t kWrapSideBits = 0x30;

// A rectangle with left not above right and top not above bottom.
TRect Normalized(const TRect& r)
{
    return TRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

bool IsPictureFilled(const TCFrame* frame) { return frame && (frame->m_flags & TCFrame::kFlagPicture); }

// Registers a picture frame's fill picture in another image store and points the frame at it.
void RekeyPicture(TCFrame* frame, TCImgStack* into)
{
    auto* picture = dynamic_cast<TCImgObj*>(frame);
    if (!picture || !into)
        return;
    // The item has to be looked up under its old key in the old store, so both are read before
    // SetImageStack switches the frame over. A returned key of 0 leaves the present key in place.
    TCImgStack* from = picture->GetImageStack();
    if (from && from != into)
        if (TCImgItem* item = from->FindItem(picture->m_imageKey)) {
            const int32_t key = into->AddItem(*item, picture->IsEmbedded());
            if (key && key != picture->m_imageKey)
                picture->m_imageKey = key;
        }
    picture->SetImageStack(into);
}

} // namespace

// The frame type and the class of the content must both match; a table frame whose content is
// empty or of another class gives null.
CTable* TableOfFrame(TCFrame* frame)
{
    if (!frame || frame->m_type != TCFrame::kTable)
        return nullptr;
    return dynamic_cast<CTable*>(frame->PeekContent());
}

// The cast is unchecked, so m_tableCell may only ever hold a TCTableCell. SetFrame writes it and
// TakeFrame clears it, which makes null the answer for a frame that has been taken out of its
// cell.
TCTableCell* CellOfFrame(const TCFrame* frame)
{
    return frame ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
}

// ---- cells ---------------------------------------------------------------------------------

TCTableCell::TCTableCell()
{
    Reset();
}

TCTableCell::TCTableCell(TCTableRow* row)
{
    Reset();
    m_row = row;
}

TCTableCell::~TCTableCell()
{
    m_diagonal.reset();
    m_formula.reset();
    if (m_frame) {
        // The back pointer is cut before Delete runs, so CellOfFrame cannot lead from the dying
        // frame to this half-destroyed cell. The release keeps the unique_ptr from destroying the
        // frame a second time.
        m_frame->m_tableCell = nullptr;
        m_frame.release()->Delete();
    }
}

// Clears this cell's own links only. Neighbours and the row would still point here, so a linked
// cell has to go through RemoveCell first. The borders keep their values.
void TCTableCell::Reset()
{
    m_next = m_prev = nullptr;
    if (m_frame)
        m_frame.release()->Delete();
    m_row = nullptr;
    m_height = 0;
    m_flags = 0;
    m_diagonal.reset();
    m_formula.reset();
    m_value = 1;
}

int TCTableCell::IsValid() const
{
    return m_frame ? 1 : 0;
}

CTable* TCTableCell::GetTable() const
{
    return m_row ? m_row->GetTable() : nullptr;
}

TCFrame* TCTableCell::GetTableFrame() const
{
    CTable* table = GetTable();
    return table ? table->GetFrame() : nullptr;
}

// Takes ownership and sets the back pointer that CellOfFrame reads. A previous frame ends through
// its own Delete. Passing null leaves the cell without a frame, and IsValid then returns 0.
void TCTableCell::SetFrame(std::unique_ptr<TCFrame> frame)
{
    if (m_frame && m_frame != frame)
        m_frame.release()->Delete();
    m_frame = std::move(frame);
    if (m_frame)
        m_frame->m_tableCell = this;
}

// The caller becomes the owner. The cell stays in its row but has no frame, so its rectangle
// getters return null and its coordinate getters 0.
std::unique_ptr<TCFrame> TCTableCell::TakeFrame()
{
    if (m_frame)
        m_frame->m_tableCell = nullptr;
    return std::move(m_frame);
}

const TRect* TCTableCell::GetRect() const { return m_frame ? &m_frame->m_rect : nullptr; }
// In a cell's frame m_margins holds the grid box, the box that CaptureAffectedCells compares, and
// m_insets holds the inner margins. Code that treats m_margins as spacing would destroy the cell's
// place in the grid.
const TRect* TCTableCell::GetGridBox() const { return m_frame ? &m_frame->m_margins : nullptr; }
const TRect* TCTableCell::GetInnerMargins() const { return m_frame ? &m_frame->m_insets : nullptr; }
int32_t TCTableCell::GetLeft() const { return m_frame ? m_frame->m_rect.left : 0; }
int32_t TCTableCell::GetTop() const { return m_frame ? m_frame->m_rect.top : 0; }
int32_t TCTableCell::GetRight() const { return m_frame ? m_frame->m_rect.right : 0; }
int32_t TCTableCell::GetBottom() const { return m_frame ? m_frame->m_rect.bottom : 0; }
int32_t TCTableCell::GetWidth() const { return m_frame ? m_frame->m_rect.Width() : 0; }
int32_t TCTableCell::GetHeight() const { return m_frame ? m_frame->m_rect.Height() : 0; }
// The pieces of one cut cell share this id; CreateCellFrame sets it to the frame id of the first
// piece.
int32_t TCTableCell::GetSplitId() const { return m_frame ? m_frame->m_ownerFrameId : 0; }

TCTableCell* TCTableCell::GetNextInRow() const { return m_row ? m_row->GetNextCell(this, 0) : nullptr; }
TCTableCell* TCTableCell::GetPrevInRow() const { return m_row ? m_row->GetPrevCell(this, 0) : nullptr; }

namespace {
// A frame with graphic attributes takes its new rectangle through its set-rectangle operation;
// otherwise the member is written directly.
void SetRectMember(TCFrame* frame, int32_t TRect::*member, int32_t value)
{
    if (!frame)
        return;
    if (frame->GetGrapAtt()) {
        // The change is made on a copy, so m_rect stays as it was until SetFrameRect receives all
        // four edges together.
        TRect r = frame->m_rect;
        r.*member = value;
        frame->SetFrameRect(r, true);
    } else {
        frame->m_rect.*member = value;
    }
}
} // namespace

void TCTableCell::SetLeft(int32_t x) { SetRectMember(m_frame.get(), &TRect::left, x); }
void TCTableCell::SetRight(int32_t x) { SetRectMember(m_frame.get(), &TRect::right, x); }
void TCTableCell::SetBottom(int32_t y) { SetRectMember(m_frame.get(), &TRect::bottom, y); }
void TCTableCell::SetTop(int32_t y) { SetRectMember(m_frame.get(), &TRect::top, y); }

void TCTableCell::InvalidateInView(TCZelOp* op) const
{
    if (!op || !op->GetView() || !m_frame || !m_frame->GetPage())
        return;
    TRect r = m_frame->m_rect;
    op->PageToDeviceRect(m_frame->GetPage(), &r);
    // Added after the conversion, so the 16 is in device units and does not change with the scale:
    // 100 to 200 on the device becomes 84 to 216.
    r = TRect{r.left - 16, r.top - 16, r.right + 16, r.bottom + 16};
    op->GetView()->Invalidate(&r, true);
}

// The new cell must not be linked anywhere, since its old neighbours are not updated. The row's
// first cell changes only when this cell had no predecessor, so that test has to come before
// m_prev is overwritten. The row owns the new cell from here on.
TCTableCell* TCTableCell::InsertBefore(TCTableCell* newCell)
{
    if (!newCell)
        return nullptr;
    newCell->m_prev = m_prev;
    newCell->m_next = this;
    if (m_prev)
        m_prev->m_next = newCell;
    else if (m_row)
        m_row->m_firstCell = newCell;
    m_prev = newCell;
    newCell->m_row = m_row;
    return newCell;
}

TCTableCell* TCTableCell::InsertAfter(TCTableCell* newCell)
{
    if (!newCell)
        return nullptr;
    newCell->m_next = m_next;
    newCell->m_prev = this;
    if (m_next)
        m_next->m_prev = newCell;
    m_next = newCell;
    newCell->m_row = m_row;
    return newCell;
}

void TCTableCell::MoveRowCellsBefore(TCTableRow* row)
{
    if (!row)
        return;
    // Taking cells from the end and moving the anchor to each one keeps their order: A B C before
    // X is built as C X, B C X, A B C X. The row must not be this cell's own, or it would never
    // become empty. The emptied row itself is not deleted.
    TCTableCell* anchor = this;
    while (TCTableCell* last = row->GetLastCell()) {
        row->RemoveCell(last);
        anchor = anchor->InsertBefore(last);
    }
}

void TCTableCell::MoveRowCellsAfter(TCTableRow* row)
{
    if (!row)
        return;
    TCTableCell* anchor = this;
    while (TCTableCell* first = row->GetFirstCell()) {
        row->RemoveCell(first);
        anchor = anchor->InsertAfter(first);
    }
}

// Null removes the cell's diagonal, unlike CopyFormulaFrom, where null changes nothing. The record
// is copied into one the cell owns, so the caller keeps its own.
void TCTableCell::SetDiagonal(const TCCellDiagonal* record)
{
    if (!record) {
        m_diagonal.reset();
        return;
    }
    if (!m_diagonal)
        m_diagonal = std::make_unique<TCCellDiagonal>();
    m_diagonal->CopyFrom(record);
}

void TCTableCell::SetFormulaAndFormat(const QString& formula, const QString& format)
{
    if (!m_formula)
        m_formula = std::make_unique<TCCellFormula>();
    m_formula->SetFormula(formula);
    m_formula->SetFormat(format);
}

void TCTableCell::CopyFormulaFrom(const TCCellFormula* record)
{
    if (!record)
        return;
    if (!m_formula)
        m_formula = std::make_unique<TCCellFormula>();
    m_formula->Assign(record);
}

// The slot receives 1024 bytes in two halves, at offsets 0 and 512. A buffer already in the slot
// is reused without a size check, so it must be at least that long. A cell without a formula
// empties the slot.
void TCTableCell::CopyFormulaToCalcEntry(std::unique_ptr<uint8_t[]>* slot) const
{
    if (!slot)
        return;
    if (!m_formula) {
        slot->reset();
        return;
    }
    if (!*slot)
        slot->reset(new uint8_t[1024]());
    std::memcpy(slot->get(), m_formula->data(), 512);
    std::memcpy(slot->get() + 512, m_formula->data() + 512, 512);
}

TCFrame* TCTableCell::CreateCellFrame(CZelDoc* doc, TCPage* page, const TRect* rect, TCFrame* source,
                                      int copyGeometry, TCClipData* clip)
{
    // A clip in any mode but 2 carries the source's frame ids over unchanged. Mode 2, or no clip
    // at all, gives the copy an id of its own.
    const bool keepIds = clip && clip->m_mode != 2;
    const TRect working = rect ? Normalized(*rect) : TRect{};
    std::unique_ptr<TCFrame> frame;
    if (source && (source->m_type == 11 || source->m_type == 13 || IsPictureFilled(source))) {
        frame.reset(keepIds ? CloneFrame(source) : source->CopyTo(nullptr));
        // A copy with a new id starts without graphic attributes and content; CopyFrameFrom puts
        // them back when its flags ask for them.
        if (!keepIds) {
            frame->SetGrapAtt(nullptr);
            frame->SetContent(nullptr);
        }
    }
    if (!frame)
        frame = std::make_unique<TCFrame>();
    frame->m_type = TCFrame::kCellText;
    if (keepIds && source) {
        frame->m_id = source->m_id;
        frame->m_ownerFrameId = source->m_ownerFrameId;
    } else {
        frame->m_id = doc ? doc->NewFrameId() : 0;
        // Later pieces must point to the new id of their first piece. If the source pieces share
        // id 40 and the new first piece gets 90, the pair 40 and 90 is noted in the clip, and a
        // later piece with 40 finds 90. This needs the first piece to be copied before the others,
        // and this cell's m_flags to be set before the call.
        switch (GetPieceState()) {
        case kFirstPiece:
            frame->m_ownerFrameId = frame->m_id;
            if (clip && source)
                clip->m_splitIds.emplace_back(source->m_ownerFrameId, frame->m_id);
            break;
        case kMiddlePiece: case kLastPiece:
            if (clip && source)
                if (const int32_t mapped = clip->FindSplitId(source->m_ownerFrameId))
                    frame->m_ownerFrameId = mapped;
            break;
        default:
            break;
        }
    }
    // With geometry the frame takes the source's page, grid box, insets and flag fields, and its
    // rectangle from rect, which counts as all zeros when missing. Without it the frame goes to
    // the given page and is provided with text to edit.
    if (copyGeometry && source) {
        frame->SetPage(source->GetPage(), 0);
        CopyFrameAttachments(frame.get(), source);
        frame->m_flags = (frame->m_flags & ~kVerticalAlignBits) | (source->m_flags & kVerticalAlignBits);
        frame->SetFrameRect(working, true);
        frame->m_flags &= ~1u;
        frame->m_flags = (frame->m_flags & ~kWrapSideBits) | (source->m_flags & kWrapSideBits);
        frame->m_margins = source->m_margins;
        frame->m_insets = source->m_insets;
    } else {
        frame->SetPage(page, 0);
        EnsureFrameText(doc, frame.get(), false);
    }
    // Keeping ids implies a clip, so clip is not null here. The picture must move to the clip's
    // image store because its key refers to the store it came from.
    if (keepIds && IsPictureFilled(frame.get()))
        RekeyPicture(frame.get(), clip->m_imageStore.get());
    SetFrame(std::move(frame));
    return m_frame.get();
}

void TCTableCell::CopyCellAttributes(CZelDoc* doc, const TCTableCell* source, int copyContent)
{
    if (!source)
        return;
    SetDiagonal(source->m_diagonal.get());
    m_borders = source->m_borders;
    m_height = source->m_height;
    // The copy names the source's row but is not in that row's list, and its links are cleared. It
    // takes part in the row only after one of the insert methods has linked it.
    m_row = source->m_row;
    m_flags = source->m_flags;
    m_next = m_prev = nullptr;
    TCFrame* sourceFrame = source->m_frame.get();
    CreateCellFrame(sourceFrame ? sourceFrame->GetDocument() : nullptr, sourceFrame ? sourceFrame->GetPage() : nullptr,
                    nullptr, sourceFrame, 0, nullptr);
    // Despite the flag's name no text comes along: the call passes 0 for the text and 1 for the
    // first line's format, the geometry and the graphics.
    if (copyContent)
        CopyFrameFrom(doc, source, 0, 1, 1, 1, nullptr, nullptr, nullptr);
}

// m_row is left alone, since inserting the cell sets it. A source without a diagonal or formula
// leaves the ones this cell already has. The flags are copied before the frame because
// CreateCellFrame reads the piece state from them.
void TCTableCell::CopyFrom(CZelDoc* doc, const TCTableCell* source, int copyText, int copyFirstFormat,
                           int copyGeometry, int copyFrame, int copyGraphics, int copyFormula, const TRect* rect,
                           TCClipData* clip, void* clipExtra)
{
    if (!source)
        return;
    m_height = source->m_height;
    m_flags = source->m_flags;
    m_next = m_prev = nullptr;
    if (source->m_diagonal)
        SetDiagonal(source->m_diagonal.get());
    m_borders = source->m_borders;
    if (copyFormula)
        CopyFormulaFrom(source->m_formula.get());
    if (copyFrame)
        CopyFrameFrom(doc, source, copyText, copyFirstFormat, copyGeometry, copyGraphics, rect, clip, clipExtra);
}

// Returns 0 only without a document or source; a missing frame on the source side still counts as
// success. With copyGeometry the source's own rectangle replaces the one passed in rect.
int TCTableCell::CopyFrameFrom(CZelDoc* doc, const TCTableCell* source, int copyText, int copyFirstFormat,
                               int copyGeometry, int copyGraphics, const TRect* rect, TCClipData* clip,
                               void* clipExtra)
{
    if (!doc || !source)
        return 0;
    TCFrame* from = source->m_frame.get();
    if (from && !m_frame)
        CreateCellFrame(doc, nullptr, rect, from, 1, clip);
    TCFrame* frame = m_frame.get();
    if (!frame || !from)
        return 1;
    if (copyGraphics)
        frame->SetGrapAtt(CloneGrapAtt(from->GetGrapAtt()));
    if (copyGeometry) {
        frame->SetPage(from->GetPage(), 0);
        frame->m_insets = from->m_insets;
        frame->SetFrameRect(from->m_rect, true);
    }
    frame->m_textDirection = from->m_textDirection;
    frame->m_flags = (frame->m_flags & ~kVerticalAlignBits) | (from->m_flags & kVerticalAlignBits);
    if (copyText)
        if (std::unique_ptr<TCLineList> lines = CopyLinesForClip(doc, from->GetLineList(), clip, nullptr)) {
            (void)clipExtra;
            frame->SetContent(std::move(lines));
        }
    // Comes after the text copy because it formats whatever line is first by then. Paragraph,
    // style and bullet settings are taken over even if no text was copied, so an empty new cell
    // goes on in the source's format.
    if (copyFirstFormat) {
        TCLine* mine = frame->GetFirstLine();
        TCLine* theirs = from->GetFirstLine();
        // A later piece of a cut cell may have no line of its own; the search then goes back piece
        // by piece until one has a line to take the format from.
        if (!theirs && (source->GetPieceState() == kMiddlePiece || source->GetPieceState() == kLastPiece))
            for (TCTableCell* p = GetPrevPiece(doc, const_cast<TCTableCell*>(source)); p && !theirs;
                 p = GetPrevPiece(doc, p))
                theirs = p->m_frame ? p->m_frame->GetFirstLine() : nullptr;
        if (mine && theirs) {
            mine->SetParaAttIndex(theirs->GetParaAttIndex());
            mine->SetStyleNumber(theirs->GetStyleNumber());
            mine->SetBulletNumber(theirs->GetBulletNumber());
            const TCCharNodeArray* nodes = theirs->GetNodes();
            TCCharNode* first = mine->GetFirstNode();
            if (nodes && first)
                for (int i = 0; i < nodes->GetSize(); ++i) {
                    const TCCharNode& n = (*nodes)[i];
                    // The first node with kind 0, no flags and a value other than 0x5C supplies
                    // the character attributes. If there is none, the cell's own attributes stay.
                    if (n.kind == 0 && n.flags == 0 && n.value != 0x5C) {
                        first->attr = n.attr;
                        break;
                    }
                }
        }
    }
    return 1;
}

// Joins a following piece to this one; whole cells are refused with 0. The other cell is neither
// unlinked nor deleted, which is left to the caller.
int TCTableCell::AbsorbPiece(TCTableCell* other)
{
    if (!other || other == this || !IsContinued() || !other->IsContinued())
        return 0;
    const int mine = GetPieceState();
    const int theirs = other->GetPieceState();
    // First and last together make a whole cell. A first piece taking in a middle one stays first,
    // as more pieces follow, and a middle piece taking in the last becomes the last.
    if (mine == kFirstPiece && theirs == kLastPiece)
        SetPieceState(kWhole);
    else if (mine == kMiddlePiece || theirs == kLastPiece)
        SetPieceState(theirs);
    TCFrame* frame = m_frame.get();
    TCFrame* otherFrame = other->m_frame.get();
    if (frame && otherFrame) {
        if (TCLineList* lines = otherFrame->GetLineList()) {
            if (TCLineList* own = frame->GetLineList())
                own->AppendList(lines);
            else
                frame->SetContent(otherFrame->TakeContent());
        }
        // The frame grows by the height taken over: a bottom of 500 and a piece 120 high give 620.
        frame->m_rect.bottom += otherFrame->m_rect.Height();
    }
    return 1;
}

// ---- rows ----------------------------------------------------------------------------------

TCTableRow::~TCTableRow()
{
    // The next pointer is read before its cell is deleted. The destructor does not take the row
    // out of its ring, so a linked row has to be deleted through DeleteRow.
    for (TCTableCell* c = m_firstCell; c;) {
        TCTableCell* next = c->m_next;
        delete c;
        c = next;
    }
}

void TCTableRow::Reset()
{
    // A row pointing to itself is unlinked, and for a sentinel the same state means an empty list.
    // The cells are dropped without being deleted, so they must have been moved away before.
    m_prev = m_next = this;
    m_firstCell = nullptr;
    m_rowList = nullptr;
}

// The cells have no frames yet, so the row is not valid until each has one. The row knows its list
// but is not linked into it; on insertion the caller must release it, because the list deletes its
// rows itself.
std::unique_ptr<TCTableRow> TCTableRow::CreateWithCells(TCTableRowList* rowList, int n)
{
    auto row = std::make_unique<TCTableRow>();
    row->m_rowList = rowList;
    for (int i = 0; i < n; ++i)
        row->AddCell(new TCTableCell(row.get()));
    return row;
}

int TCTableRow::IsValid() const
{
    if (!m_firstCell)
        return 0;
    int result = 0;
    for (TCTableCell* c = m_firstCell; c; c = c->m_next)
        if (!(result = c->IsValid()))
            return 0;
    return result;
}

CTable* TCTableRow::GetTable() const { return m_rowList ? m_rowList->GetOwner() : nullptr; }

TCTableCell* TCTableRow::GetLastCell() const
{
    TCTableCell* c = m_firstCell;
    while (c && c->m_next)
        c = c->m_next;
    return c;
}

// Sets the head only: cells already in the row are neither linked behind the new one nor deleted,
// and just this one cell gets its m_row.
void TCTableRow::SetFirstCell(TCTableCell* cell)
{
    m_firstCell = cell;
    if (cell)
        cell->m_row = this;
}

int TCTableRow::GetCellCount() const
{
    int n = 0;
    for (TCTableCell* c = m_firstCell; c; c = c->m_next)
        ++n;
    return n;
}

TCTableCell* TCTableRow::GetCellAt(int i) const
{
    if (i < 0)
        return nullptr;
    TCTableCell* c = m_firstCell;
    while (c && i-- > 0)
        c = c->m_next;
    return c;
}

// A cell that is not in the row, or null, gives the number of cells: 3 in a row of three, for
// which GetCellAt returns null.
int TCTableRow::GetCellIndex(const TCTableCell* cell) const
{
    int n = 0;
    for (TCTableCell* c = m_firstCell; c && c != cell; c = c->m_next)
        ++n;
    return n;
}

TCTableCell* TCTableRow::GetNextCell(const TCTableCell* cell, int crossRows) const
{
    if (!cell)
        return nullptr;
    if (cell->m_next)
        return cell->m_next;
    if (!crossRows)
        return nullptr;
    TCTableRow* next = GetNextRow();
    return next ? next->GetFirstCell() : nullptr;
}

TCTableCell* TCTableRow::GetPrevCell(const TCTableCell* cell, int crossRows) const
{
    if (!cell)
        return nullptr;
    if (cell->m_prev)
        return cell->m_prev;
    if (!crossRows)
        return nullptr;
    TCTableRow* prev = GetPrevRow();
    return prev ? prev->GetLastCell() : nullptr;
}

void TCTableRow::SetCellsPage(TCPage* page)
{
    for (TCTableCell* c = m_firstCell; c; c = c->m_next)
        if (TCFrame* f = c->GetFrame())
            f->SetPage(page, 0);
}

void TCTableRow::InsertCellFirst(TCTableCell* cell)
{
    if (!cell)
        return;
    if (m_firstCell) {
        m_firstCell->InsertBefore(cell);
        return;
    }
    // A removed cell still carries its old links, so they are cleared before it becomes the only
    // cell.
    cell->m_next = cell->m_prev = nullptr;
    SetFirstCell(cell);
}

void TCTableRow::AddCell(TCTableCell* cell)
{
    if (!cell)
        return;
    if (TCTableCell* last = GetLastCell()) {
        last->InsertAfter(cell);
        return;
    }
    cell->m_next = cell->m_prev = nullptr;
    SetFirstCell(cell);
}

// Returns the following cell, so a loop can go on from there. The removed cell is not deleted and
// keeps its own links and m_row until it is inserted again.
TCTableCell* TCTableRow::RemoveCell(TCTableCell* cell)
{
    if (!cell)
        return nullptr;
    TCTableCell* next = cell->m_next;
    if (cell->m_prev)
        cell->m_prev->m_next = cell->m_next;
    if (cell->m_next)
        cell->m_next->m_prev = cell->m_prev;
    if (m_firstCell == cell)
        m_firstCell = next;
    return next;
}

void TCTableRow::InsertRowBefore(TCTableRow* newRow)
{
    if (m_rowList)
        m_rowList->InsertBefore(this, newRow);
}

void TCTableRow::InsertRowAfter(TCTableRow* newRow)
{
    if (m_rowList)
        m_rowList->InsertAfter(this, newRow);
}

TCTableRow* TCTableRow::GetNextRow() const { return m_rowList ? m_rowList->GetNextRow(this) : nullptr; }
TCTableRow* TCTableRow::GetPrevRow() const { return m_rowList ? m_rowList->GetPrevRow(this) : nullptr; }
TCTableRow* TCTableRow::GetNextRowInChain() const
{
    return m_rowList ? m_rowList->GetNextRowInChain(this) : nullptr;
}
TCTableRow* TCTableRow::GetPrevRowInChain() const
{
    return m_rowList ? m_rowList->GetPrevRowInChain(this) : nullptr;
}

// Answers only while a clip is being written as HTML; at other times the result is null even if
// the list has a next row. At the end of the list the next piece comes from the service slot
// instead of the document's chain.
TCTableRow* TCTableRow::GetNextRowAcrossLinked() const
{
    const TCModelHooks& hooks = ModelHooks();
    if (!m_rowList || !hooks.htmlClipWriting || !hooks.htmlClipWriting())
        return nullptr;
    if (TCTableRow* next = m_rowList->GetNextRow(this))
        return next;
    CTable* table = m_rowList->GetOwner();
    const auto& lookUp = TableManagerServices().nextPieceInClip;
    CTable* piece = table && lookUp ? lookUp(table) : nullptr;
    return piece ? piece->GetFirstRow() : nullptr;
}

// ---- row lists -----------------------------------------------------------------------------

TCTableRowList::TCTableRowList() : m_sentinel(std::make_unique<TCTableRow>()) {}

TCTableRowList::~TCTableRowList()
{
    DeleteAll();
}

TCTableRow* TCTableRowList::GetFirstRow() const
{
    TCTableRow* r = m_sentinel->m_next;
    return r == m_sentinel.get() ? nullptr : r;
}

TCTableRow* TCTableRowList::GetLastRow() const
{
    TCTableRow* r = m_sentinel->m_prev;
    return r == m_sentinel.get() ? nullptr : r;
}

TCTableRow* TCTableRowList::GetNextRow(const TCTableRow* row) const
{
    if (!row)
        return nullptr;
    TCTableRow* r = row->m_next;
    // Reaching the sentinel means the end of the list, and a row that is its own neighbour is not
    // linked; both give null, so the sentinel never gets out as a row.
    return r == m_sentinel.get() || r == row ? nullptr : r;
}

TCTableRow* TCTableRowList::GetPrevRow(const TCTableRow* row) const
{
    if (!row)
        return nullptr;
    TCTableRow* r = row->m_prev;
    return r == m_sentinel.get() || r == row ? nullptr : r;
}

// At the end of this list the search goes on in the next table piece, which takes an owner with a
// frame to find the document. A next piece without rows gives null and so ends a walk over the
// chain.
TCTableRow* TCTableRowList::GetNextRowInChain(const TCTableRow* row) const
{
    if (!row)
        return nullptr;
    if (row->m_next != m_sentinel.get() && row->m_next != row)
        return row->m_next;
    if (!m_owner || !m_owner->GetFrame())
        return nullptr;
    CTable* next = GetNextTablePiece(m_owner->GetFrame()->GetDocument(), m_owner);
    return next ? next->GetFirstRow() : nullptr;
}

TCTableRow* TCTableRowList::GetPrevRowInChain(const TCTableRow* row) const
{
    if (!row)
        return nullptr;
    if (row->m_prev != m_sentinel.get() && row->m_prev != row)
        return row->m_prev;
    if (!m_owner || !m_owner->GetFrame())
        return nullptr;
    CTable* prev = GetPrevTablePiece(m_owner->GetFrame()->GetDocument(), m_owner);
    return prev ? prev->GetLastRow() : nullptr;
}

// The two neighbours must be adjacent in this ring. Thanks to the sentinel neither is ever null,
// so the first and last positions need no special case. The list owns the row afterwards.
void TCTableRowList::Link(TCTableRow* newRow, TCTableRow* before, TCTableRow* after)
{
    newRow->m_prev = before;
    newRow->m_next = after;
    before->m_next = newRow;
    after->m_prev = newRow;
    newRow->m_rowList = this;
}

void TCTableRowList::InsertBefore(TCTableRow* row, TCTableRow* newRow)
{
    if (!newRow)
        return;
    // Without a reference row the new one goes to the head; InsertAfter puts it at the tail in the
    // same case.
    if (!row) {
        AddHead(newRow);
        return;
    }
    Link(newRow, row->m_prev, row);
}

void TCTableRowList::InsertAfter(TCTableRow* row, TCTableRow* newRow)
{
    if (!newRow)
        return;
    if (!row) {
        AddTail(newRow);
        return;
    }
    Link(newRow, row, row->m_next);
}

void TCTableRowList::AddHead(TCTableRow* row)
{
    if (row)
        Link(row, m_sentinel.get(), m_sentinel->m_next);
}

void TCTableRowList::AddTail(TCTableRow* row)
{
    if (row)
        Link(row, m_sentinel->m_prev, m_sentinel.get());
}

void TCTableRowList::RemoveRow(TCTableRow* row)
{
    if (!row || row == m_sentinel.get() || row->m_rowList != this)
        return;
    // The removed row keeps its own links and m_rowList until Link overwrites them, so it must not
    // be removed a second time before it is inserted again.
    row->m_prev->m_next = row->m_next;
    row->m_next->m_prev = row->m_prev;
}

// The row must belong to this list: RemoveRow skips rows of other lists, but the delete follows in
// either case.
void TCTableRowList::DeleteRow(TCTableRow* row)
{
    if (!row || row == m_sentinel.get())
        return;
    RemoveRow(row);
    delete row;
}

void TCTableRowList::MoveRowsBefore(TCTableRow* row, TCTableRowList& other)
{
    // Moving a list into itself would never end, since each row taken out comes straight back.
    if (&other == this)
        return;
    while (TCTableRow* r = other.GetFirstRow()) {
        other.RemoveRow(r);
        InsertBefore(row, r);
    }
}

void TCTableRowList::MoveRowsAfter(TCTableRow* row, TCTableRowList& other)
{
    if (&other == this)
        return;
    // The anchor moves along with each row, which keeps the order: A and B after X become X A B. A
    // null row sends the first one to the tail and the rest after it.
    TCTableRow* after = row;
    while (TCTableRow* r = other.GetFirstRow()) {
        other.RemoveRow(r);
        InsertAfter(after, r);
        after = r;
    }
}

void TCTableRowList::DeleteAll()
{
    TCTableRow* s = m_sentinel.get();
    for (TCTableRow* r = s->m_next; r != s;) {
        TCTableRow* next = r->m_next;
        delete r;
        r = next;
    }
    // Closes the ring again, so the list is empty and can be filled anew. The destructor also
    // comes through here, while the sentinel still exists.
    s->m_next = s->m_prev = s;
}

// ---- tables --------------------------------------------------------------------------------

CTable::CTable()
{
    // The owner is the link upwards: a cell's GetTable goes through its row and the row list to
    // this pointer.
    m_rows.SetOwner(this);
}

CTable::~CTable() = default;

// Asks for a table id that is not negative, at least one row, at least one cell in each row and a
// frame in each cell; the first failure ends the check with 0.
int CTable::IsValid() const
{
    if (m_tableId < 0 || !GetFirstRow())
        return 0;
    int result = 0;
    for (TCTableRow* r = GetFirstRow(); r; r = m_rows.GetNextRow(r))
        if (!(result = r->IsValid()))
            return 0;
    return result;
}

void CTable::ForEachPartFrame(const std::function<void(TCFrame&)>& fn)
{
    ForEachCell([&](TCTableCell* c) {
        if (TCFrame* f = c->GetFrame())
            fn(*f);
    });
}

void CTable::DrawContent(fw::DC& dc, TCDrawContext& ctx, TCFrame& frame)
{
    DrawTable(&dc, &ctx, &frame, 0);
}

TCPage* CTable::GetPage() const { return m_frame ? m_frame->GetPage() : nullptr; }
const TRect* CTable::GetFrameRect() const { return m_frame ? &m_frame->m_rect : nullptr; }

void CTable::SetFrameRect(const TRect& rect)
{
    if (m_frame)
        m_frame->SetFrameRect(rect, true);
}

TCTableCell* CTable::GetFirstCell() const
{
    TCTableRow* r = GetFirstRow();
    return r ? r->GetFirstCell() : nullptr;
}

TCTableCell* CTable::GetLastCell() const
{
    TCTableRow* r = GetLastRow();
    return r ? r->GetLastCell() : nullptr;
}

// Counts the rows of this piece only; the other pieces of a continued table are not included.
int CTable::GetRowCount() const
{
    int n = 0;
    for (TCTableRow* r = GetFirstRow(); r; r = m_rows.GetNextRow(r))
        ++n;
    return n;
}

// Read from the frame's placement flags without looking for neighbouring pieces; a table without a
// frame is not in a chain.
bool CTable::IsInChain() const
{
    return m_frame && (m_frame->m_flags & TCFrame::kFlagPlacementMask) != 0;
}
