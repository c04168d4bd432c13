// Inserting a footnote or an endnote at the caret.
#include "editing/noteinsert.h"

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/noteareas.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "layout/invalidate.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/typeset.h"
#include "undo/undomanager.h"
#include "undo/undonotes.h"

TCNoteOptions& NoteOptions()
{
    static TCNoteOptions options;
    return options;
}

namespace {

// Gives the undo manager only when a new action may be stored, so its null result covers a missing
// document, a missing manager, recording switched off and a replay in progress. Without the replay
// test an undo or redo that runs through this code would record itself again.
TCUndoManager* Recording(CZelDoc* doc)
{
    TCUndoManager* u = doc ? doc->m_undoManager : nullptr;
    return u && !TCUndoManager::IsReplaying() && u->m_recording ? u : nullptr;
}

void Push(CZelDoc* doc, std::unique_ptr<TCNoteInsertRecord> record, uint32_t description)
{
    // A null record is a normal case: InsertEndnote builds none when nothing is being recorded.
    TCUndoManager* undo = Recording(doc);
    if (!undo || !record)
        return;
    // The override applies to this one action. It is set before the push and cleared right after
    // it, so that the next action pushed does not carry the note's description.
    undo->m_descriptionOverride = 1;
    undo->m_descriptionOverrideId = description;
    std::unique_ptr<TCUndoRecord> base = std::move(record);
    undo->PushAction(undo::kNoteInserted, base);
    undo->m_descriptionOverride = 0;
    undo->m_descriptionOverrideId = 0;
}

// Accepts a line feed character (kind 0, code 10), or a node of kind 4 with flag 4 set and flag
// 0x20 clear. Flags 0x04 pass, for example, while 0x24 do not.
bool IsParagraphEnd(const TCCharNode* n)
{
    return n && ((n->kind == 0 && n->TextCode() == 10) || (n->kind == 4 && (n->flags & 4) && !(n->flags & 0x20)));
}

} // namespace

// A block caret is accepted too, since InsertFootnote turns it into a text caret before it edits.
// The notesInTableCells option is not looked at here, so a 1 for a cell does not promise that the
// insertion goes through.
int CanInsertFootnote(TCZelOp& op)
{
    TCCaret* caret = op.GetCaret();
    if (!caret || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock) || !caret->m_line ||
        caret->m_line->GetNoteNumber() != 0)
        return 0;
    TCFrame* frame = caret->m_line->GetFrame();
    return frame && (frame->m_type == TCFrame::kBodyText || frame->m_type == TCFrame::kCellText) ? 1 : 0;
}

// The area routines put in both the reference and the note text; this function then reads the
// reference back, records the action, renumbers what follows and lays out again. The record is
// made from the reference's place and number, so it can only be built once the reference is in the
// line.
int InsertFootnote(TCZelOp& op)
{
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    if (!doc || !caret || !CanInsertFootnote(op)) {
        fw::Beep();
        return 0;
    }
    if (caret->m_mode == TCCaret::kBlock)
        caret->SetPosition(caret->m_line, caret->m_index, TCCaret::kText);
    TCLine* refLine = caret->m_line;
    const int refIndex = caret->m_index;
    TCFrame* frame = refLine->GetFrame();
    TCLine* anchorLine = nullptr;
    TCFrame* body = frame;
    if (frame->m_type != TCFrame::kBodyText) {
        if (!NoteOptions().notesInTableCells)
            return 0;
        // For a reference in a cell this finds the body frame that gets the note area, and the
        // line in it from which the body must be laid out again.
        body = FindBodyAnchor(doc, frame, &anchorLine, nullptr);
        if (!body)
            return 0;
    }
    TCFrame* area = NoteAreaOf(body);
    TCLine* text = area ? InsertFootnoteIntoArea(op, area) : InsertFootnoteWithNewArea(op, body);
    if (!text)
        return 0;
    // The area is taken from the text again, because it was null before the call when a new area
    // had to be made.
    area = text->GetFrame();
    RebuildRunAroundArray(area->GetPage());
    TCNote& settings = doc->GetTypesetInfo()->GetFootnote();
    ++settings.m_noteCount;
    const TCCharNode* ref = refLine->GetCharNode(uint16_t(refIndex));
    if (!ref || !IsFootnoteRef(*ref))
        return 0;
    // The reference holds two numbers. A value of 0x00020005 gives number 5 and second number 2,
    // so the references behind it are counted on from 6 and 3.
    const int number = int(ref->value & 0xFFFF);
    const int page = int(ref->value >> 16);
    Push(doc, MakeNoteInsertRecord(doc, refLine, refIndex, kNoteKindFootnote, number), kFootnoteStyleString);
    int next = number + 1;
    int nextPage = page + 1;
    // Starts one node behind the new reference, which already has its numbers.
    RenumberFootnotes(doc, refLine, nullptr, refIndex + 1, next, nextPage, 1);
    caret->SetPosition(text, 1, TCCaret::kText);
    if (TCPage* areaPage = area->GetPage();
        areaPage && doc->m_pendingLayoutPage != 0 && areaPage->m_pageNumber < doc->m_pendingLayoutPage) {
        // Layout still pending from a later page is pulled back to the area's page. With 7 pending
        // and the area on page 5, it becomes 5; a pending page at or before the area's is left as
        // it is.
        doc->m_pendingLayoutPage = int16_t(areaPage->m_pageNumber);
        MarkLineRelayout(areaPage->GetFirstLine());
    }
    // The cell's own line is composed first, so that the body reflow below works with the cell's
    // new content.
    if (frame->m_type != TCFrame::kBodyText)
        ComposeFromLine(doc, refLine, nullptr, 1, 0, nullptr, 0);
    TCLine* from = anchorLine ? anchorLine : refLine;
    TCLine* stop = ReflowLines(doc, from, nullptr, 0);
    InvalidateLines(doc, from, stop ? stop : from, 0, nullptr);
    op.EnsureCaretVisible(caret->m_line, caret->m_index, 0, 1);
    doc->SetModifiedMark(true);
    // The layout may have passed the text on to another page's area.
    area = text->GetFrame();
    if (!area)
        return 0;
    TRect r = area->m_rect;
    GetAreaRepaintRect(r, nullptr, area->m_margins);
    if (area->GetPage())
        InvalidatePageRect(doc, area->GetPage(), r);
    caret->ShowCaret();
    return area->m_id;
}

// Puts the reference in the line first, then creates the text line, shifts the numbers of the
// later texts and only then links the new text in. The checks that can refuse by the caret's place
// come before the first change to the document.
int InsertEndnote(TCZelOp& op)
{
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    if (!doc || !caret || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock) || !caret->m_line)
        return 0;
    TCLine* refLine = caret->m_line;
    const int refIndex = caret->m_index;
    TCFrame* frame = refLine->GetFrame();
    if (!frame || (frame->m_type != TCFrame::kBodyText && !NoteOptions().notesInTableCells))
        return 0;
    if (refLine->GetNoteNumber() != 0) {
        fw::Beep();
        return 0;
    }
    if (frame->m_type != TCFrame::kBodyText && !FindBodyAnchor(doc, frame, nullptr, nullptr))
        return 0;
    if (caret->m_mode == TCCaret::kBlock)
        caret->SetPosition(refLine, refIndex, TCCaret::kText);
    TCNote& settings = doc->GetTypesetInfo()->GetEndnote();
    const int oldCount = settings.m_noteCount;
    TCLine* after = nullptr;
    // Gives both the new note's number and the line behind which its text will be linked.
    const int n = FindNewEndnoteNumber(doc, refLine, refIndex, &after);
    if (!after)
        return 0;
    // With 4 endnotes, a new number 3 means that the old 3 and 4 move up to 4 and 5. A new number
    // 5 goes at the end and leaves the others alone.
    const bool later = oldCount > 0 && n <= oldCount;
    // The reference takes its attributes from the node before it, or from the node at index 0 when
    // it is inserted at the start of the line.
    const TCCharNode* before = refLine->GetCharNode(uint16_t(refIndex > 0 ? refIndex - 1 : 0));
    TCCharNode ref = MakeCharNode(uint32_t(n), before ? before->attr : 0, 2, kNoteKindEndnote);
    if (!InsertCharNode(doc, refLine, refIndex, ref, 2, 0))
        return 0;
    std::unique_ptr<TCNoteInsertRecord> record =
        Recording(doc) ? MakeNoteInsertRecord(doc, refLine, refIndex, kNoteKindEndnote, n) : nullptr;
    TCLine* text = CreateNoteTextLine(doc, kNoteKindEndnote, n, 0, n == 1);
    if (!text)
        return 0;
    // The old first text gives up the first note's paragraph attributes. It can be found under
    // number 1 only as long as the shift below has not run and the new text is not yet linked in.
    if (n == 1 && oldCount > 0)
        if (TCLine* oldFirst = FindNoteText(doc, kNoteKindEndnote, 1)) {
            oldFirst->SetParaAttIndex(EndnoteParaAtt(doc, false));
            MarkLineRelayout(oldFirst);
        }
    // The document's first endnote with scope 0: the paragraph end before the notes becomes a page
    // break, and the record remembers it.
    if (oldCount == 0 && settings.m_scope == 0) {
        TCCharNode* mark = after->GetLastNode();
        if (IsParagraphEnd(mark)) {
            mark->flags = 2;
            MarkLineRelayout(after);
            if (record)
                record->m_pageBreak = 1;
        }
    }
    caret->HideCaret();
    // LineMayHoldNoteRefs reads this flag. Without it, searching and renumbering would pass over
    // the line unless it also holds objects.
    refLine->SetLineFlag(4, 1);
    // Must run before the new text is linked in behind this line, or the new text would be shifted
    // along with the older ones.
    ShiftNoteNumbers(NextChainLine(after), 1);
    after->GetOwner()->InsertAfter(after, text);
    settings.m_noteCount = uint16_t(oldCount + 1);
    if (later) {
        int next = n + 1;
        RenumberEndnotes(doc, refLine, nullptr, refIndex + 1, next, 1);
    }
    const bool breakSet = record ? record->m_pageBreak != 0 : (oldCount == 0 && settings.m_scope == 0);
    Push(doc, std::move(record), kEndnoteStyleString);
    // A page break just set takes effect when the paragraph that carries it is laid out.
    SetFullRelayout(true);
    ReflowAndRepaint(doc, breakSet ? after : text, nullptr, kRepaintStopOnKey | kRepaintToFrameEnd,
                     nullptr);
    SetFullRelayout(false);
    if (frame->m_type != TCFrame::kBodyText)
        ComposeFromLine(doc, refLine, nullptr, 1, 0, nullptr, 0);
    else
        ReflowParagraph(doc, refLine);
    TCPage* refPage = refLine->GetPage();
    TCPage* textPage = text->GetPage();
    // When the text landed on another page the view goes there; otherwise repainting the reference
    // line is enough.
    if (textPage == refPage || !textPage)
        InvalidateLines(doc, refLine, refLine, 0, nullptr);
    else
        op.GoToPage(textPage->m_pageNumber);
    caret->SetPosition(text, 1, TCCaret::kText);
    caret->ShowCaret();
    op.EnsureCaretVisible(caret->m_line, caret->m_index, 0, 1);
    doc->SetModifiedMark(true);
    doc->UpdateAllViews(nullptr, 0, {});
    TCFrame* holder = text->GetFrame();
    return holder ? holder->m_id : 0;
}
