// Word and paragraph selection by double and triple clicks, after the caret's own double-click
// rules (a note reference, a marked run) and the field under the point have had their say.
#include "editing/zelop.h"

#include <algorithm>

#include "caret/caret.h"
#include "caret/position.h"
#include "caret/posorder.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/macrorecord.h"
#include "editing/mouseselect.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"

namespace {

// Used for the node on either side of the caret. A null node, an object and a marked character end
// a word just as a break does, so a word selection never takes them in.
bool EndsWord(const TCCharNode* n, CZelDoc* doc)
{
    return !n || TCCharNode::IsWordBreak(n, false) || n->IsObject() || n->IsMarked(doc);
}

// Expects the caret's anchor and position to be set already, since the painting, the completion
// hook and the macro record all work from them. The macro gets 1-based 16-bit indices (index 4 is
// recorded as 5) and frame id 0 when the anchor line has no frame.
void FinishSelection(TCZelOp& op, fw::DC* dc, TCCaret* caret)
{
    op.PaintTextSelection(dc, caret->m_anchorLine, caret->m_line, caret->m_anchorIndex, caret->m_index);
    if (InputServices().selectionCompleted)
        InputServices().selectionCompleted(op);
    if (MacroRecording()) {
        TCFrame* frame = caret->m_anchorLine->GetFrame();
        MacroRecordTextMark(frame ? frame->m_id : 0, TCPosition(caret->m_anchorLine, 0).GetLineNumber(),
                            int16_t(caret->m_anchorIndex + 1), TCPosition(caret->m_line, 0).GetLineNumber(),
                            int16_t(caret->m_index + 1));
    }
}

} // namespace

void TCZelOp::ClickText(fw::DC* dc, QPoint device, int paragraph)
{
    TCCaret* caret = m_caret;
    if (!caret || caret->m_mode == TCCaret::kNone)
        return;
    if (caret->m_mode == TCCaret::kText) {
        // Opening a note is tried on a double click only, while a marked run may claim a triple
        // click as well. A handler that returns true ends the click with the caret mode unchanged.
        if (!paragraph && InputServices().openNoteAtCaret && InputServices().openNoteAtCaret(*caret))
            return;
        if (EditingServices().selectMarkedRun && EditingServices().selectMarkedRun(*caret))
            return;
    }
    if (MouseHit().hitKind == TCMouseHit::kField && UpdateFieldActivation(1) == 1)
        return;
    SelectGesture().column = false;
    caret->m_column = 0;
    // What the old mode shows is taken off while m_mode still names it; the mode is reset only
    // afterwards.
    if (caret->m_mode == TCCaret::kBlock)
        caret->ToggleSelectionHighlight();
    else if (caret->m_mode == TCCaret::kText)
        caret->HideCaret();
    const uint8_t previous = caret->m_mode;
    caret->m_mode = TCCaret::kNone;
    if (paragraph)
        SelectParagraphAtPoint(dc, device, 0);
    else
        SelectWordAtPoint(dc, device);
    (void)previous;
    RecordCaretMove();
}

// Widens from the caret's index, not from the device point, which serves just the fallback. In "ab
// cd" with the caret at 4, start goes back to 3 and end forward to 5, so "cd" is selected; end is
// exclusive.
void TCZelOp::SelectWordAtPoint(fw::DC* dc, QPoint device)
{
    TCCaret* caret = m_caret;
    TCLine* line = caret->m_line;
    if (!line || line->GetCharCount() == 0)
        return;
    // The caret may stand past the last character, so its index is limited to the character count
    // before nodes are read.
    int start = std::min<int>(caret->m_index, line->GetCharCount());
    int end = start;
    while (start > 0 && !EndsWord(line->GetCharNode(uint16_t(start - 1)), m_document))
        --start;
    while (end < line->GetCharCount() && !EndsWord(line->GetCharNode(uint16_t(end)), m_document))
        ++end;
    // Neither neighbour belongs to a word, so a plain caret is placed at the point instead of an
    // empty block.
    if (start == end) {
        caret->PlaceAtPoint(caret->m_line ? caret->m_line->GetFrame() : caret->m_frame, device, 1);
        return;
    }
    caret->SetAnchor(line, start);
    caret->SetPosition(line, end, TCCaret::kBlock);
    FinishSelection(*this, dc, caret);
}

void TCZelOp::SelectParagraphAtPoint(fw::DC* dc, QPoint device, int spare)
{
    (void)spare;
    TCCaret* caret = m_caret;
    // Placing the caret can change its line, so m_line is tested again before it is used.
    if (!caret->m_line || !caret->PlaceAtPoint(caret->m_line->GetFrame(), device, 0) || !caret->m_line)
        return;
    TCLineList* lines = caret->m_line->GetOwner();
    if (!lines)
        return;
    TCLine* startLine = caret->m_line;
    // Stops at the paragraph's first line or, when there is no line before it, at the start of the
    // list; the loop below does the same towards the end.
    for (TCLine* prev; !startLine->IsParagraphFirst() && (prev = lines->GetPrevLine(startLine));)
        startLine = prev;
    TCLine* endLine = caret->m_line;
    for (TCLine* next; !endLine->IsParagraphLast() && (next = lines->GetNextLine(endLine));)
        endLine = next;
    int startIndex = 0;
    int endIndex = endLine->GetCharCount();
    // The final mark of a text stays out of the selection.
    if (!lines->GetNextLine(endLine) && endIndex > 0)
        --endIndex;
    // Happens for example on a last line that holds just its final mark: endIndex goes from 1 to 0
    // and nothing is left to select.
    if (startLine == endLine && startIndex == endIndex) {
        caret->PlaceAtPoint(caret->m_line ? caret->m_line->GetFrame() : caret->m_frame, device, 1);
        return;
    }
    OrderPositions(startLine, startIndex, endLine, endIndex);
    caret->SetAnchor(startLine, startIndex);
    caret->SetPosition(endLine, endIndex, TCCaret::kBlock);
    FinishSelection(*this, dc, caret);
}
