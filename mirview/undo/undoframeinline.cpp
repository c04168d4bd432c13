#include "undo/undoframeinline.h"

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "editing/frameoffset.h"
#include "layout/invalidate.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/page.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "table/table.h"
#include "undo/undo_p.h"
#include "undo/undoframeedits.h"
#include "undo/undomanager.h"
#include "view/frameupkeep.h"

using namespace undo_p;

namespace {

bool SameParagraph(const TCPositionKey& a, const TCPositionKey& b)
{
    return a.frameType == b.frameType && a.frameId == b.frameId && a.noteNumber == b.noteNumber &&
           a.lineIndex == b.lineIndex && (a.frameType == TCFrame::kBodyText || a.pageNumber == b.pageNumber);
}

// Moves the frame's anchor node to (line, index) and answers the key of the place it left, as that
// place reads with the node at its new place; false when a key cannot be made.
bool MoveAnchor(CZelDoc* doc, TCFrame* frame, TCLine* line, int index, TCPositionKey& left)
{
    TCPositionKey from, to;
    if (!frame->m_anchorLine || !SetKey(doc, frame->m_anchorLine, frame->m_anchorIndex, from)
        || !SetKey(doc, line, index, to))
        return false;
    TCLine* old = frame->m_anchorLine;
    // The node leaves its line first: a later index of the same line closes up.
    if (old == line && index > frame->m_anchorIndex)
        --index;
    if (!frame->SetAnchor(line, index))
        return false;
    left = from;
    // The node now standing before the old place pushes it one on.
    if (SameParagraph(from, to) && to.charIndex <= from.charIndex)
        ++left.charIndex;
    if (old && old != line)
        Compose(doc, old, old);
    return true;
}

// The cells of a floating table about to go into the text, when the room below the line cannot
// hold it and it will be cut over pieces there; null otherwise.
std::unique_ptr<TCUndoTableGeometry> GeometryOfTableToBeCut(CZelDoc* doc, TCFrame* frame, TCLine* line)
{
    TCTableManager* tables = doc->GetTableManager();
    auto* table = frame->m_type == TCFrame::kTable ? dynamic_cast<CTable*>(frame->GetContent()) : nullptr;
    TCFrame* holder = line->GetFrame();
    if (!table || !tables || !holder || !UndoServices().captureTableGeometry)
        return nullptr;
    const int32_t room = holder->m_rect.bottom - holder->m_insets.bottom - (line->GetY() + line->GetDescent());
    if (room >= frame->m_rect.Height())
        return nullptr;
    CTable* previous = tables->m_currentTable;
    tables->SelectTable(table);
    std::unique_ptr<TCUndoTableGeometry> geometry = UndoServices().captureTableGeometry(*tables);
    if (previous)
        tables->SelectTable(previous);
    return geometry;
}

// A table leaving the text: its pieces become one table again and, with a snapshot, its cells go
// back to where they were while it floated, fitted once from a fit queue of their own.
void JoinTableAsItFloated(CZelDoc* doc, TCFrame* frame, const TCUndoTableGeometry* geometry)
{
    TCTableManager* tables = doc->GetTableManager();
    auto* table = dynamic_cast<CTable*>(frame->GetContent());
    if (!tables || !table)
        return;
    if (GetNextTablePiece(doc, table) || GetPrevTablePiece(doc, table))
        tables->MergeTablePieces(GetFirstTablePiece(doc, table), nullptr);
    table = dynamic_cast<CTable*>(frame->GetContent());
    if (!table)
        return;
    if (!geometry || !UndoServices().restoreTableGeometry)
        return;
    CTable* previous = tables->m_currentTable;
    std::vector<TCTableCell*> aside;
    aside.swap(tables->m_fitQueue);
    tables->SelectTable(table);
    UndoServices().restoreTableGeometry(*tables, *geometry);
    tables->FitQueuedCells(0, 1);
    tables->m_fitQueue.insert(tables->m_fitQueue.end(), aside.begin(), aside.end());
    if (previous && previous != table)
        tables->SelectTable(previous);
}

// The piece before the one the line opens, when the line heads a later piece of a cut cell.
TCTableCell* PieceBeforeLineOpens(CZelDoc* doc, TCLine* line)
{
    TCFrame* f = line ? line->GetFrame() : nullptr;
    TCTableCell* cell = f && f->m_type == TCFrame::kCellText && f->GetFirstLine() == line ? CellOfFrame(f) : nullptr;
    if (!cell || (cell->GetPieceState() != TCTableCell::kMiddlePiece && cell->GetPieceState() != TCTableCell::kLastPiece))
        return nullptr;
    TCTableCell* before = TCTableCell::GetPrevPiece(doc, cell);
    return before && before->GetFrame() ? before : nullptr;
}

// A cut cell's table after a frame in the cell's text changed between floating and standing in a
// line: its pieces are joined, which gives every line back to the first piece with the cell's
// later text behind it, and the table's line is laid out again. The whole table is cut afresh
// round the cell's text, as a layout of the text alone cuts it: a cut kept from before would leave
// the row's other cells divided where they need not be, or a line in a piece it no longer fits.
void CutTableAfresh(CZelDoc* doc, TCTableCell* cell)
{
    InvalidateFrameArea(doc, cell->GetFrame());
    TCTableManager* tables = doc->GetTableManager();
    CTable* first = GetFirstTablePiece(doc, cell->GetTable());
    CTable* joined = tables && first ? tables->MergeTablePieces(first, nullptr) : nullptr;
    if (TCFrame* tableFrame = joined ? joined->GetFrame() : cell->GetTableFrame())
        ReflowAroundFrame(doc, tableFrame, false);
}

// The cell piece the line stands in, when its cell is cut over pieces.
TCTableCell* CutCellOfLine(TCLine* line)
{
    TCFrame* f = line ? line->GetFrame() : nullptr;
    TCTableCell* cell = f && f->m_type == TCFrame::kCellText ? CellOfFrame(f) : nullptr;
    return cell && cell->IsContinued() ? cell : nullptr;
}

} // namespace

int TCUndoManager::RecordAnchorFrame(CZelDoc* doc, TCLine* line, int index, int mode)
{
    if (!m_recording || IsReplaying() || !doc || !line || index < 0 || index >= NodeCount(line))
        return 0;
    const TCCharNode* node = line->GetCharNode(uint16_t(index));
    TCFrame* frame = node && node->IsObject() ? FindDocumentFrame(doc, int32_t(node->value)) : nullptr;
    if (!frame || frame->m_anchorLine != line)
        return 0;
    auto r = std::make_unique<TCUndoAnchorFrameRecord>();
    if (!SetKey(doc, line, index, r->m_anchorKey))
        return 0;
    r->m_mode = mode ? 1 : 0;
    r->m_frameId = frame->m_id;
    r->m_pageNumber = frame->GetPage() ? frame->GetPage()->m_pageNumber : 0;
    r->m_rect = frame->m_rect;
    r->m_offsetX = frame->m_offsetX;
    r->m_offsetY = frame->m_offsetY;
    if (!mode) {
        r->m_nodeKind = node->kind;
        r->m_nodeFlags = node->flags;
    }
    if (mode)
        r->m_tableGeometry = GeometryOfTableToBeCut(doc, frame, line);
    std::unique_ptr<TCUndoRecord> pushed = std::move(r);
    return PushAction(undo::kAnchorFrame, pushed) ? 1 : 0;
}

int TCUndoManager::ReplayAnchorFrame(TCZelOp* op, TCUndoRecord* record, int)
{
    WaitCursor wait;
    auto* r = dynamic_cast<TCUndoAnchorFrameRecord*>(record);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    TCCaret* caret = CaretOf(op);
    if (!r || !caret || !KeySet(r->m_anchorKey) || !CommonStart(op, r, doc, selection))
        return 0;
    TCLine* line = nullptr;
    int index = 0;
    if (!Resolve(doc, r->m_anchorKey, line, index) || !line)
        return 0;
    TCFrame* frame = FindDocumentFrame(doc, r->m_frameId);
    if (!frame || !frame->m_anchorLine)
        return 0;
    const bool atPlace = frame->m_anchorLine == line && frame->m_anchorIndex == index;
    // Everything that can fail is checked before the frame changes.
    TCPositionKey left;
    if (!atPlace && !MoveAnchor(doc, frame, line, index, left))
        return 0;
    if (!atPlace) {
        r->m_anchorKey = left;
        line = frame->m_anchorLine;
        index = frame->m_anchorIndex;
    }
    InvalidateFrameArea(doc, frame);
    const int32_t offsetX = frame->m_offsetX, offsetY = frame->m_offsetY;
    // A cut cell's table cut afresh round the frame's line: its text needs no further layout.
    bool recut = false;
    if (r->m_mode == 1) {
        // Floating again, at the rectangle it had on its page.
        r->m_mode = 0;
        if (frame->m_type == TCFrame::kTable)
            JoinTableAsItFloated(doc, frame, r->m_tableGeometry.get());
        frame->m_flags &= ~TCFrame::kFlagPlacementMask;
        TCTableCell* before = PieceBeforeLineOpens(doc, line);
        if (before) {
            CutTableAfresh(doc, before);
            recut = true;
            // The cut lays the lines out anew.
            line = frame->m_anchorLine;
            index = frame->m_anchorIndex;
        } else {
            Compose(doc, Prev(line) ? Prev(line) : line, line);
        }
        // On the page it had, the frame goes back to its rectangle there; its line may since
        // have moved to another page, where it stands at the line's corner instead.
        if (TCPage* page = line->GetPage()) {
            if (frame->GetPage() != page)
                frame->SetPage(page, 0);
            int32_t left = r->m_rect.left, top = r->m_rect.top;
            TRect lineRect;
            if (page->m_pageNumber != r->m_pageNumber && GetLineTextRect(doc, line->GetFrame(), line, lineRect)) {
                left = lineRect.left;
                top = lineRect.top;
            }
            MoveFrameToPage(doc, page, frame, left - frame->m_rect.left, top - frame->m_rect.top, true);
            // The text was laid out around the frame where it stood in the text: it takes the
            // room back now that the frame floats where it did.
            if (!before) {
                Compose(doc, Prev(line) ? Prev(line) : line, line);
            } else if (FrameHasWrapSide(frame)) {
                // On the piece's page the text makes way for it: the table is laid out round it.
                RebuildRunAroundArray(page);
                if (TCTableCell* cell = CellOfFrame(line->GetFrame()))
                    if (CTable* first = GetFirstTablePiece(doc, cell->GetTable()))
                        ReflowAroundFrame(doc, first->GetFrame(), false);
            }
        }
        caret->m_mode = TCCaret::kNone;
        Select(selection, frame);
    } else {
        // Into the text as a character, with the node bytes it had there.
        r->m_mode = 1;
        if (TCCharNodeArray* nodes = line->GetNodes(); nodes && (r->m_nodeKind || r->m_nodeFlags) && index < nodes->GetSize()) {
            (*nodes)[index].kind = r->m_nodeKind;
            (*nodes)[index].flags = r->m_nodeFlags;
        }
        frame->m_flags = (frame->m_flags & ~TCFrame::kFlagPlacementMask) | (1u << 8);
        // In a cut cell the line may grow out of its piece: the table is cut again round it.
        if (TCTableCell* cut = CutCellOfLine(line)) {
            CutTableAfresh(doc, cut);
            recut = true;
        } else {
            Compose(doc, Prev(line) ? Prev(line) : line, line);
        }
        caret->SetPosition(frame->m_anchorLine, frame->m_anchorIndex, TCCaret::kObjects);
        if (frame->m_type == TCFrame::kTable)
            DropSplitTableSelection(doc);
    }
    // The offsets of the state the frame returns to; the record keeps the ones it leaves.
    frame->m_offsetX = r->m_offsetX;
    frame->m_offsetY = r->m_offsetY;
    r->m_offsetX = offsetX;
    r->m_offsetY = offsetY;
    if (TCPage* page = frame->GetPage(); page && FrameHasWrapSide(frame)) {
        RebuildRunAroundArray(page);
        if (!recut)
            ReflowAroundFrame(doc, frame, false);
    }
    if (frame->IsTextBearing())
        ReflowFrame(doc, frame);
    InvalidateFrameArea(doc, frame);
    doc->SetModifiedMark(true);
    return 1;
}
