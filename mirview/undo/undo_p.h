// Helpers the replay routines share: keys, the caret (optional: headless documents replay
// without view and caret), the wait cursor and relayout. Internal to the undo subsystem.
#pragma once

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "undo/undorecord.h"

namespace undo_p {

using WaitCursor = TCWaitCursorScope;

inline bool KeySet(const TCPositionKey& key) { return key.frameType != 0 && key.pageNumber != 0; }

// The frame a key of a place on the line names: the line's own, but for a cell cut over pages the
// cell's first piece. Places are counted from the cell's head in either case, and the first
// piece is the one that lasts when the layout cuts the cell again; later pieces are made anew
// with other ids (and a gone piece's id may be given to another cell).
TCFrame* KeyFrame(CZelDoc* doc, TCLine* line);

inline bool SetKey(CZelDoc* doc, TCLine* line, int index, TCPositionKey& key)
{
    TCFrame* frame = doc ? KeyFrame(doc, line) : nullptr;
    return frame && key.Set(doc, frame, line, index) != 0;
}

// A key in a table cell's text, looked up again among every table's cells when the key's own
// lookup gave nothing.
bool ResolveCellKey(CZelDoc* doc, const TCPositionKey& key, TCLine*& line, int& index, bool clamp);

inline bool Resolve(CZelDoc* doc, const TCPositionKey& key, TCLine*& line, int& index, bool clamp = false)
{
    line = nullptr;
    index = 0;
    if (!KeySet(key))
        return false;
    if (key.Resolve(doc, line, index, clamp) != 0 && line)
        return true;
    return key.frameType == 16 && ResolveCellKey(doc, key, line, index, clamp);
}

inline int NodeCount(const TCLine* line) { return line && line->GetNodes() ? line->GetNodes()->GetSize() : 0; }
inline TCLine* Next(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
inline TCLine* Prev(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

inline CZelDoc* DocOf(TCZelOp* op) { return op ? op->GetDocument() : nullptr; }
inline TCCaret* CaretOf(TCZelOp* op)
{
    CZelDoc* doc = DocOf(op);
    return doc ? doc->m_caret : nullptr;
}

inline void HideCaret(TCCaret* caret)
{
    if (caret)
        caret->HideCaret();
}

// A text caret at the place (mode 1), or a text block from the anchor (mode 2).
inline void PlaceCaret(TCCaret* caret, TCLine* line, int index)
{
    if (caret && line)
        caret->SetPosition(line, index, TCCaret::kText, true, false);
}
inline void SelectRange(TCCaret* caret, TCLine* anchor, int anchorIndex, TCLine* line, int index)
{
    if (!caret || !anchor || !line)
        return;
    caret->SetAnchor(anchor, anchorIndex);
    caret->SetPosition(line, index, TCCaret::kBlock, true, false);
}

// The view's mouse modes, set through the view so that its cursor, selection marks and macro
// recording follow. Arrow mode comes before a replay selects frames: the view empties the
// selection and ends the caret's mode. Text mode comes before a replay puts a caret or a text
// block back, and it too ends the caret's mode, so it precedes the placing. Without a view the
// engine keeps its mode (the mode is the view's, and it is saved with the document).
inline void EnterArrowMode(TCZelOp& op)
{
    if (UndoServices().setArrowMode)
        UndoServices().setArrowMode(op);
}
inline void EnterTextMode(TCZelOp& op)
{
    if (UndoServices().setTextMode)
        UndoServices().setTextMode(op);
}

// Shows a text caret, scrolls it into view and lets the table manager follow it.
inline void FinishCaret(TCZelOp* op, TCCaret* caret, bool sync = true)
{
    if (!caret)
        return;
    if (sync)
        caret->SyncTableCellSelection(0, 0, 1);
    if (caret->m_mode == TCCaret::kText)
        caret->ShowCaret();
    if (op && caret->m_line && EditingServices().ensureCaretVisible)
        EditingServices().ensureCaretVisible(*op, caret->m_line, caret->m_index, 0, 0);
}

// Lays the paragraphs from one line's to another's out again from the first one's start. Every
// line of them is composed afresh, so that a replay gives the layout the text alone makes,
// whatever breaks the lines kept from the state before.
inline void Compose(CZelDoc* doc, TCLine* from, TCLine* to)
{
    if (!doc || !from)
        return;
    TCLine* first = from->GetParagraphFirstLine() ? from->GetParagraphFirstLine() : from;
    TCLine* last = to ? to : from;
    bool reached = false;
    for (TCLine* l = first; l; l = Next(l)) {
        SetLineRelayoutPending(l, true);
        reached = reached || l == last;
        if (reached && l->IsParagraphLast())
            break;
    }
    ComposeFromLine(doc, first, to, 0, kRepaintToFrameEnd, nullptr, 0);
}

// After text was cut out: a table ending the line it joined may take rows back from its next
// piece before the paragraphs are laid out again.
inline void RelayoutTableLineAfterCut(CZelDoc* doc, TCLine* line)
{
    if (!doc || !line || !EditingServices().relayoutShrunkTableLine)
        return;
    SetLineRelayoutPending(line, true);
    EditingServices().relayoutShrunkTableLine(doc, line);
}

// The place count nodes after (line, index) along the chain.
inline bool Advance(TCLine*& line, int& index, int count)
{
    while (line) {
        const int left = NodeCount(line) - index;
        if (count <= left) {
            index += count;
            return true;
        }
        count -= left;
        TCLine* next = Next(line);
        if (!next) {
            index = NodeCount(line);
            return false;
        }
        line = next;
        index = 0;
    }
    return false;
}

// The frame replays' common start: the operation object's document and selection, after arrow
// mode with the selection emptied; false without record, document or selection.
bool CommonStart(TCZelOp* op, TCUndoRecord* record, CZelDoc*& doc, TCSelectionSet*& selection);
// Adds the frame to the selection unless it is there already (or null).
void Select(TCSelectionSet* selection, TCFrame* f);
// The frame's anchor as a key; false for a frame without an anchor line.
bool KeyOfAnchor(CZelDoc* doc, TCFrame* f, TCPositionKey& key);

} // namespace undo_p
