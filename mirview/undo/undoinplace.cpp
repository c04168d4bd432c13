/*
 * Records the state of a text range or position and replays it by exchanging that state with what
 * the document holds at the time. Positions are stored as keys and not as line pointers, because
 * composing can break the lines anew. A replay resolves its keys first and gives up with 0 when
 * that fails; it then reads the present state, writes the stored one and keeps the present one for
 * the next call. After composing, the keys are resolved once more to place the caret or selection.
 * The attribute replay also joins tables cut over pages, through a service that may be absent.
 */
#include "undo/undoinplace.h"

#include <algorithm>

#include "editing/charedit.h"
#include "layout/navigation.h"
#include "layout/textsnap.h"
#include "model/framelist.h"
#include "table/table.h"
#include "tableedit/framelookup.h"
#include "undo/undo_p.h"
#include "undo/undomanager.h"

using namespace undo_p;

namespace {

// The range to select again after a replay: a caret where the two ends meet (or the range is the
// one paragraph mark of a paragraph's first line), else a block.
void SelectReplayedRange(TCCaret* caret, TCLine* from, int fromIndex, TCLine* to, int toIndex, uint8_t subMode)
{
    if (!caret)
        return;
    caret->HideCaret();
    if (from == to && fromIndex == toIndex) {
        PlaceCaret(caret, from, fromIndex);
    } else if (from == to && toIndex == fromIndex + 1 && toIndex == NodeCount(from) && from->IsParagraphFirst()) {
        // An empty paragraph is the plain case: its line holds one node, the range runs from 0 to
        // 1, and a caret at 0 is shown instead of a block over the mark.
        PlaceCaret(caret, from, fromIndex);
    } else {
        SelectRange(caret, from, fromIndex, to, toIndex);
        caret->m_column = subMode;
    }
}

// Joins the pieces of a table continued over pages before a range in one of its cells changes
// (when the table editor is there to do it); the end is looked up again afterwards.
bool JoinTableOfRange(CZelDoc* doc, const TCPositionKey& endKey, TCLine* from, TCLine*& to, int& toIndex)
{
    // True also means that there was nothing to join: the line is not in cell text, or no merge
    // service is set. On false the caller stops before it writes the stored attributes.
    TCFrame* frame = from->GetFrame();
    if (!frame || frame->m_type != TCFrame::kCellText || !UndoServices().mergeTablePieces)
        return true;
    if (!UndoServices().mergeTablePieces(doc, frame))
        return false;
    return Resolve(doc, endKey, to, toIndex);
}

// Tables standing in a range of text and cut over pages are put back together first: a change
// over a block holding one was recorded while it was whole. True when one was merged (the
// range's lines are then looked up again).
bool JoinCutTablesInRange(CZelDoc* doc, TCLine* from, int fromIndex, TCLine* to, int toIndex)
{
    if (!UndoServices().mergeTablePieces || !from || !from->GetFrame() || from->GetFrame()->m_type == TCFrame::kCellText)
        return false;
    std::vector<TCFrame*> cells;
    std::vector<int32_t> ids;
    for (TCLine* l = from; l; l = Next(l)) {
        const TCCharNodeArray* nodes = l->GetNodes();
        const int end = l == to ? toIndex : NodeCount(l);
        for (int i = l == from ? fromIndex : 0; nodes && i < std::min(end, NodeCount(l)); ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (!n.IsObject())
                continue;
            TCFrame* f = TCCharNode::GetAnchoredFrame(&n, doc);
            if (f && f->m_type == TCFrame::kTable && !f->IsFloating())
                if (CTable* t = TableOfFrame(f); t && t->GetFirstCell() && t->GetFirstCell()->GetFrame()
                    && std::find(ids.begin(), ids.end(), t->m_tableId) == ids.end()) {
                    // One call per chain: the merge deletes the later pieces.
                    ids.push_back(t->m_tableId);
                    cells.push_back(t->GetFirstCell()->GetFrame());
                }
        }
        if (l == to)
            break;
    }
    // Merging waits until the walk is over, because it can delete pieces and so change what is
    // being walked. The single results are not looked at; true says that a table was handed over,
    // so the caller has to resolve its keys again.
    for (TCFrame* cell : cells)
        UndoServices().mergeTablePieces(doc, cell);
    return !cells.empty();
}

} // namespace

namespace undo_p {

// A cell cut over pages has a text frame for each piece. Taking the first piece's frame gives the
// same answer whichever piece the line stands in, so a key does not depend on where the table was
// cut. A null line gives null.
TCFrame* KeyFrame(CZelDoc* doc, TCLine* line)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (TCTableCell* cell = frame && frame->m_type == TCFrame::kCellText ? CellOfFrame(frame) : nullptr)
        if (TCTableCell* first = TCTableCell::GetFirstPiece(doc, cell); first && first->GetFrame())
            return first->GetFrame();
    return frame;
}

// Handles only keys with frameType 16. The indexes are counted from the first text line of the
// cell's frame, and a frame that is not cell text or has no line gives false.
bool ResolveCellKey(CZelDoc* doc, const TCPositionKey& key, TCLine*& line, int& index, bool clamp)
{
    line = nullptr;
    index = 0;
    if (!doc || key.frameType != 16)
        return false;
    TCFrame* cellFrame = FindFrameOrCellById(doc, key.frameId);
    TCLine* start = cellFrame && cellFrame->m_type == TCFrame::kCellText ? FindFirstTextLine(cellFrame) : nullptr;
    return start && ResolvePositionIndexes(line, index, start, key.lineIndex, key.charIndex, clamp) != 0 && line;
}

} // namespace undo_p

// ---- 8478 ----

TCUndoRecord* TCUndoManager::CreateTwoPositionRecord(CZelDoc* doc, TCLine* startLine, TCLine* endLine,
    int startIndex, int endIndex, int restoreSelection)
{
    const TCPosition from(startLine, startIndex), to(endLine, endIndex);
    if (!doc || !startLine || !endLine || !from.IsValid() || !to.IsValid()
        || (startLine == endLine && startIndex == endIndex))
        return nullptr;
    WaitCursor wait;
    auto r = std::make_unique<TCUndoCharAttrRecord>();
    if (!SetKey(doc, startLine, startIndex, r->m_startKey) || !SetKey(doc, endLine, endIndex, r->m_endKey))
        return nullptr;
    // A range that holds no character (its ends one place on two lines) has nothing to record.
    if (!SaveRestoreCharAttrIndexes(from, to, kSnapSave, r->m_attrs) || r->m_attrs.empty())
        return nullptr;
    r->m_restoreSelection = restoreSelection;
    // SelectReplayedRange writes this value back to the caret when it selects a block.
    r->m_subMode = doc->m_caret ? doc->m_caret->m_column : 0;
    return r.release();
}

int TCUndoManager::ReplayCharAttr(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoCharAttrRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc || !KeySet(r->m_startKey) || !KeySet(r->m_endKey) || r->m_attrs.empty())
        return 0;
    WaitCursor wait;
    TCLine *from = nullptr, *to = nullptr;
    int fromIndex = 0, toIndex = 0;
    if (!Resolve(doc, r->m_startKey, from, fromIndex) || !Resolve(doc, r->m_endKey, to, toIndex))
        return 0;
    // A merge can leave the line pointers stale, so both ends are looked up again before they are
    // used.
    if (JoinCutTablesInRange(doc, from, fromIndex, to, toIndex)
        && (!Resolve(doc, r->m_startKey, from, fromIndex) || !Resolve(doc, r->m_endKey, to, toIndex)))
        return 0;
    // The present attributes must be read before the restore overwrites them. Their number is also
    // the test that the range still fits: with 5 recorded and 4 found, the replay stops with no
    // attribute written.
    std::vector<uint16_t> present;
    if (!SaveRestoreCharAttrIndexes({from, fromIndex}, {to, toIndex}, kSnapSave, present)
        || present.size() != r->m_attrs.size())
        return 0; // the range no longer holds the nodes recorded
    if (!JoinTableOfRange(doc, r->m_endKey, from, to, toIndex))
        return 0;
    if (!SaveRestoreCharAttrIndexes({from, fromIndex}, {to, toIndex}, kSnapRestore, r->m_attrs))
        return 0;
    r->m_attrs = std::move(present);
    doc->SetModifiedMark(true);
    TCCaret* caret = CaretOf(op);
    HideCaret(caret);
    Compose(doc, from, to);
    if (r->m_restoreSelection && caret) {
        // Composing may have moved the range to other lines, so the selection uses fresh positions
        // and not from and to.
        TCLine *a = nullptr, *b = nullptr;
        int ai = 0, bi = 0;
        if (Resolve(doc, r->m_startKey, a, ai) && Resolve(doc, r->m_endKey, b, bi))
            SelectReplayedRange(caret, a, ai, b, bi, r->m_subMode);
        FinishCaret(op, caret);
    }
    return 1;
}

// ---- 8524 ----

TCUndoRecord* TCUndoManager::CreateReplaceNodesRecord(CZelDoc* doc, TCLine* line, int index, int count)
{
    if (!doc || !line)
        return nullptr;
    auto r = std::make_unique<TCUndoReplaceNodesRecord>();
    if (!SetKey(doc, line, index, r->m_key))
        return nullptr;
    // Only the key and the counts are set here. With a count above 0, a replay refuses unless
    // m_saved holds exactly that many nodes by then.
    r->m_putBack = count;
    r->m_takeOut = 0;
    return r.release();
}

// Takes m_takeOut nodes out at the key and puts the m_putBack saved ones in, then swaps the two
// counts. With 3 to put back and 5 to take out, the text ends 2 nodes shorter, and the record
// holds the 5 nodes, ready to put them back and take the 3 out.
int TCUndoManager::ReplayReplaceNodes(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoReplaceNodesRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc || !KeySet(r->m_key))
        return 0;
    TCCaret* caret = CaretOf(op);
    HideCaret(caret);
    WaitCursor wait;
    TCLine* line = nullptr;
    int index = 0;
    if (!Resolve(doc, r->m_key, line, index))
        return 0;
    const bool putBack = r->m_putBack > 0 && r->m_saved && r->m_saved->GetSize() == r->m_putBack;
    if (r->m_putBack > 0 && !putBack)
        return 0;
    // A trial walk on copies of the position: if fewer nodes follow than are to be taken out, the
    // replay ends before the text is touched.
    TCLine* check = line;
    int at = index;
    if (r->m_takeOut > 0 && !Advance(check, at, r->m_takeOut))
        return 0;
    auto taken = std::make_unique<TCCharNodeArray>(10);
    if (r->m_takeOut > 0 && !CopyCharNodes(line, index, r->m_takeOut, taken.get(), true))
        return 0;
    if (putBack) {
        // The take-out may have emptied the line up to the index: the nodes go where it ends.
        if (InsertCharNodeArray(doc, line, std::min(index, NodeCount(line)), r->m_saved.get()) < 0)
            return 0;
    }
    MarkLineRelayout(line);
    doc->SetModifiedMark(true);
    // A null here goes with a take-out count of 0, which the swap turns into a put-back count of
    // 0, so the next replay asks for no saved nodes.
    r->m_saved = taken->GetSize() > 0 ? std::move(taken) : nullptr;
    const int putCount = putBack ? r->m_putBack : 0;
    std::swap(r->m_putBack, r->m_takeOut);
    TCLine* start = line;
    // A change at the start of a continued line can let its first word fit on the line above, so
    // composing begins there.
    if (index == 0 && !line->IsParagraphFirst() && Prev(line))
        start = Prev(line);
    Compose(doc, start, line);
    // The caret goes behind the nodes just put in. putCount was kept aside because the swap has
    // already changed m_putBack.
    if (caret && Resolve(doc, r->m_key, line, index)) {
        Advance(line, index, putCount);
        PlaceCaret(caret, line, index);
    }
    FinishCaret(op, caret);
    return 1;
}

// ---- 8548 ----

TCUndoRecord* TCUndoManager::CreateCharValuesRecord(CZelDoc* doc, TCLine* startLine, TCLine* endLine, int startIndex,
    int endIndex)
{
    const TCPosition from(startLine, startIndex), to(endLine, endIndex);
    if (!doc || !startLine || !endLine || !from.IsValid() || !to.IsValid())
        return nullptr;
    WaitCursor wait;
    auto r = std::make_unique<TCUndoCharValuesRecord>();
    if (!SetKey(doc, startLine, startIndex, r->m_startKey) || !SetKey(doc, endLine, endIndex, r->m_endKey))
        return nullptr;
    if (!SaveRestoreCharValues(from, to, kSnapSave, r->m_values))
        return nullptr;
    return r.release();
}

// Works as ReplayCharAttr does, on character values, but joins no tables and selects the range
// whenever there is a caret.
int TCUndoManager::ReplayCharValues(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoCharValuesRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc || !KeySet(r->m_startKey) || !KeySet(r->m_endKey) || r->m_values.empty())
        return 0;
    WaitCursor wait;
    TCLine *from = nullptr, *to = nullptr;
    int fromIndex = 0, toIndex = 0;
    if (!Resolve(doc, r->m_startKey, from, fromIndex) || !Resolve(doc, r->m_endKey, to, toIndex))
        return 0;
    // Holds the document's values until the restore has succeeded; only then do they replace the
    // recorded ones.
    std::vector<uint32_t> present;
    if (!SaveRestoreCharValues({from, fromIndex}, {to, toIndex}, kSnapSave, present)
        || present.size() != r->m_values.size())
        return 0;
    if (!SaveRestoreCharValues({from, fromIndex}, {to, toIndex}, kSnapRestore, r->m_values))
        return 0;
    r->m_values = std::move(present);
    doc->SetModifiedMark(true);
    TCCaret* caret = CaretOf(op);
    HideCaret(caret);
    Compose(doc, from, to);
    if (caret && Resolve(doc, r->m_startKey, from, fromIndex) && Resolve(doc, r->m_endKey, to, toIndex)) {
        // IsSame compares places and not pointers: after composing, both ends can be one place on
        // two lines, which calls for a caret and not an empty block.
        if (TCPosition(from, fromIndex).IsSame(TCPosition(to, toIndex)))
            PlaceCaret(caret, from, fromIndex);
        else
            SelectRange(caret, from, fromIndex, to, toIndex);
    }
    FinishCaret(op, caret);
    return 1;
}
