// Note references in tables: collected, found and renumbered cell by cell, over the pieces of a
// continued table and into tables anchored in cells.
#include <algorithm>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/noterefs.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "table/table.h"

namespace {

// The pieces whose lines a cell's search walks: its own, or every piece from the first.
std::vector<TCTableCell*> SearchedPieces(CZelDoc* doc, TCTableCell* cell, int acrossPieces)
{
    std::vector<TCTableCell*> pieces;
    // Only a continued cell with acrossPieces set brings in the chain; otherwise the list holds
    // just the cell itself.
    if (acrossPieces && cell->IsContinued())
        for (TCTableCell* p = TCTableCell::GetFirstPiece(doc, cell); p; p = TCTableCell::GetNextPiece(doc, p))
            pieces.push_back(p);
    // A continued cell whose chain yields no first piece also lands here, so callers get at least
    // one piece, and none of them is null.
    if (pieces.empty())
        pieces.push_back(cell);
    return pieces;
}

} // namespace

TCCharNode* TCTableCell::FindNoteRef(CZelDoc* doc, int noteKinds, int number, TCFrame** frameOut, int forward,
                                     int acrossPieces)
{
    std::vector<TCTableCell*> pieces = SearchedPieces(doc, this, acrossPieces);
    // A backward search must turn round the pieces as well as the lines; otherwise it would stop
    // at a reference in the first piece before looking at the last.
    if (!forward)
        std::reverse(pieces.begin(), pieces.end());
    for (TCTableCell* p : pieces) {
        TCFrame* f = p->GetFrame();
        TCLineList* list = f ? f->GetLineList() : nullptr;
        // A piece without a frame or lines is passed over and the search goes on with the next
        // one.
        if (!list)
            continue;
        for (TCLine* l = forward ? f->GetFirstLine() : f->GetLastLine(); l; l = forward ? list->GetNext(l) : list->GetPrev(l))
            if (LineMayHoldNoteRefs(l, noteKinds))
                if (TCCharNode* found = FindNoteRefInLine(doc, l, noteKinds, number, frameOut, forward))
                    return found;
    }
    return nullptr;
}

// Both counters are references that run on from cell to cell. A middle or last piece returns its
// piece state and leaves them alone; 0 means the cell was walked here, with its later pieces.
int TCTableCell::RenumberNotes(CZelDoc* doc, int noteKind, int& number, int& secondNumber, int markLines)
{
    if (GetPieceState() == kMiddlePiece || GetPieceState() == kLastPiece)
        return GetPieceState();
    // The cell's text goes on in its later pieces.
    for (TCTableCell* p : SearchedPieces(doc, this, 1)) {
        TCFrame* f = p->GetFrame();
        TCLineList* list = f ? f->GetLineList() : nullptr;
        for (TCLine* l = list ? f->GetFirstLine() : nullptr; l; l = list->GetNext(l))
            RenumberNoteRefsInLine(doc, l, noteKind, number, secondNumber, markLines);
    }
    return 0;
}

int CTable::CollectFootnoteRefs(CZelDoc* doc, TCFrame* body, TCLine* filterLine, TCNoteRefArray& refs, int acrossPieces)
{
    // With acrossPieces the rows run on into the later pieces of the table; without it the walk
    // ends with this piece's last row.
    for (TCTableRow* r = GetFirstRow(); r; r = acrossPieces ? r->GetNextRowInChain() : r->GetNextRow())
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            if (c->GetFrame())
                FrameCollectFootnoteRefs(doc, c->GetFrame(), body, filterLine, refs, acrossPieces);
    return 0;
}

TCCharNode* CTable::FindNoteRef(CZelDoc* doc, int noteKinds, int number, TCFrame** frameOut, int forward,
                                int acrossPieces)
{
    if (forward) {
        // The rows stay within this piece even with acrossPieces, because each cell then looks
        // through its own later pieces.
        for (TCTableRow* r = GetFirstRow(); r; r = r->GetNextRow())
            for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
                if (TCCharNode* n = c->FindNoteRef(doc, noteKinds, number, frameOut, forward, acrossPieces))
                    return n;
    } else {
        for (TCTableRow* r = GetLastRow(); r; r = r->GetPrevRow())
            for (TCTableCell* c = r->GetLastCell(); c; c = c->m_prev)
                if (TCCharNode* n = c->FindNoteRef(doc, noteKinds, number, frameOut, forward, acrossPieces))
                    return n;
    }
    return nullptr;
}

void CTable::RenumberNotes(CZelDoc* doc, int noteKind, int& number, int& secondNumber, int markLines)
{
    // The chain reaches the rows of later pieces, but a cell begun earlier is skipped there: its
    // first piece has already numbered the whole text. Without the check, the call would go to a
    // piece that numbers nothing.
    for (TCTableRow* r = GetFirstRow(); r; r = r->GetNextRowInChain())
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            if (c->GetPieceState() != TCTableCell::kMiddlePiece && c->GetPieceState() != TCTableCell::kLastPiece)
                c->RenumberNotes(doc, noteKind, number, secondNumber, markLines);
}
