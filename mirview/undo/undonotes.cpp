/*
 * Takes an inserted footnote or endnote back out of the document and puts it in again. The record
 * keeps the reference's position, kind and number; undo moves the note's text lines and a copy of
 * the reference node into the record, and redo puts them back and clears both. Whether saved text
 * is held decides which direction may run: undo refuses while it is present, redo while it is
 * missing. Both directions change text and reference, renumber later notes if there are any, then
 * reflow and finally flush the caret's pending layout.
 */
#include "undo/undonotes.h"

#include <algorithm>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/noteareas.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "layout/invalidate.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/typeset.h"
#include "undo/undomanager.h"

namespace {

// Any kind other than footnote yields the endnote settings. Null covers a missing document as well
// as missing typeset info, so callers that test the result need no separate check of the document
// or the operation.
TCNote* NoteSettings(CZelDoc* doc, int kind)
{
    TCTypesetInfo* info = doc ? doc->GetTypesetInfo() : nullptr;
    if (!info)
        return nullptr;
    return kind == kNoteKindFootnote ? &info->GetFootnote() : &info->GetEndnote();
}

// Two node forms count: text code 10, or a kind 4 node with bit 4 set and bit 0x20 clear, so flags
// 0x04 pass and 0x24 fail. Null gives false, which lets callers pass the last node of a line that
// may have none.
bool IsParagraphEnd(const TCCharNode* n)
{
    return n && ((n->kind == 0 && n->TextCode() == 10) || (n->kind == 4 && (n->flags & 4) && !(n->flags & 0x20)));
}

void TextMode(TCZelOp& op)
{
    if (UndoServices().setTextMode)
        UndoServices().setTextMode(op);
}

// Reflows after the reference changed: outside body text the holding frame and its page, in
// body text from the reference line to `end`.
void ReflowAround(CZelDoc* doc, TCLine* line, TCLine* end)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!frame)
        return;
    if (frame->m_type != TCFrame::kBodyText) {
        // Composition starts one line back where possible, because a change in this line's width
        // can alter where the line before it breaks. `end` plays no part in this branch.
        TCLine* prev = PrevChainLine(line);
        ComposeFromLine(doc, prev ? prev : line, nullptr, 1, kRepaintToFrameEnd, nullptr, 0);
        if (TCPage* page = frame->GetPage(); page && page->GetFirstLine())
            ReflowLines(doc, page->GetFirstLine(), page->GetLastLine(), 0);
        doc->UpdateAllViews(nullptr, 0, {});
        return;
    }
    ReflowAndRepaint(doc, line, end, kRepaintToFrameEnd, nullptr);
}

// The lines of a note text taken out of their list, in order.
std::unique_ptr<TCLineList> TakeNoteText(TCLine* first)
{
    auto out = std::make_unique<TCLineList>();
    const uint16_t number = first->GetNoteNumber();
    for (TCLine* l = first; l && l->GetNoteNumber() == number;) {
        // The successor is read before removal, while the line is still linked into its chain.
        TCLine* next = NextChainLine(l);
        if (TCLineList* owner = l->GetOwner())
            owner->RemoveLine(l);
        out->AddTail(l);
        l = next;
    }
    return out;
}

} // namespace

TCNoteInsertRecord::TCNoteInsertRecord() = default;
// Defined here, where the line list type is complete, as destroying the owned text requires.
TCNoteInsertRecord::~TCNoteInsertRecord() = default;

// Returns null when the document or line is missing or the position cannot be recorded. The new
// record holds no saved text, so undo is the first direction it accepts.
std::unique_ptr<TCNoteInsertRecord> MakeNoteInsertRecord(CZelDoc* doc, TCLine* line, int index, int kind, int number)
{
    auto record = std::make_unique<TCNoteInsertRecord>();
    if (!doc || !line || !record->m_position.Set(doc, line->GetFrame(), line, index))
        return nullptr;
    record->m_kind = uint8_t(kind);
    record->m_number = uint16_t(number);
    return record;
}

// Returns 1 when the note was taken out and 0 when refused. Each refusal comes before any node or
// line is edited here.
int TCNoteInsertRecord::UndoNoteInsert(TCZelOp* op)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCNote* settings = NoteSettings(doc, m_kind);
    if (!settings || m_savedText)
        return 0;
    TextMode(*op);
    TCLine* line = nullptr;
    int index = 0;
    if (!m_position.Resolve(doc, line, index, false))
        return 0;
    TCCharNode* ref = line->GetCharNode(uint16_t(index));
    // Guards against a position that no longer holds this note's reference: the node must be kind
    // 2 and carry the same note kind in its flags.
    if (!ref || ref->kind != 2 || ref->flags != m_kind)
        return 0;
    TCLine* text = FindNoteText(doc, m_kind, m_number);
    if (!text)
        return 0;
    TCLine* breakLine = nullptr;
    if (m_kind == kNoteKindEndnote && m_pageBreak) {
        TCLine* before = PrevChainLine(text);
        // Only an unnumbered line directly before the note text qualifies, so a preceding endnote
        // is never altered. The value 2 cleared here is the one redo writes.
        TCCharNode* end = before && before->GetNoteNumber() == 0 ? before->GetLastNode() : nullptr;
        if (IsParagraphEnd(end) && end->flags == 2) {
            end->flags = 0;
            MarkLineRelayout(before);
            breakLine = before;
        }
    }
    // The area and the following line must be looked up while the text is still linked; afterwards
    // neither can be reached from it.
    TCFrame* area = text->GetFrame();
    TCLine* after = NextChainLine(GetLastNoteLine(text));
    if (m_kind == kNoteKindEndnote)
        InvalidateLineSpan(doc, text, GetDocumentLastLine(doc), 0, nullptr);
    // The text leaves before the later numbers go down, so that it keeps only its own lines.
    m_savedText = TakeNoteText(text);
    // With notes 1 to 4 and note 2 removed, 3 and 4 become 2 and 3. Shifting first would give old
    // note 3 the number 2, and its lines would be collected too.
    ShiftNoteNumbers(after, -1);
    m_savedNode = std::make_unique<TCCharNode>(*ref);
    // Copied out because the node is gone after RemoveAt. The upper 16 bits seed the page count
    // for renumbering: 0x00030002 gives 3 here, while redo starts from 4.
    const uint32_t refValue = ref->value;
    line->GetNodes()->RemoveAt(index);
    MarkLineRelayout(line);
    TCCaret* caret = op->GetCaret();
    if (caret)
        caret->SetPosition(line, index, TCCaret::kText);
    if (settings->m_noteCount > 0)
        --settings->m_noteCount;

    TCFrame* frame = line->GetFrame();
    const bool inBody = frame && frame->m_type == TCFrame::kBodyText;
    TCLine* end = nullptr;
    if (m_kind == kNoteKindFootnote) {
        if (area && area->m_type == TCFrame::kFootnoteArea && !area->GetFirstLine()) {
            const int32_t id = area->m_id;
            RemoveFootnoteArea(doc, area);
            // The area the note made goes with it, and so does its id, unless a record still to
            // be redone keeps frames of its own.
            bool kept = false;
            for (TCUndoNode* n = doc->m_undoManager ? doc->m_undoManager->GetRedoTop() : nullptr; n; n = n->m_next)
                kept = kept || (n->m_record && n->m_record->HoldsFrames());
            // The counter steps back only if this area holds the latest id: area 12 with counter
            // 12 gives 11, while area 9 leaves it at 12.
            if (!kept && id == doc->m_nextFrameId)
                --doc->m_nextFrameId;
        }
        TCFrame* body = FindBodyAnchor(doc, frame, nullptr, nullptr);
        // A smaller count means the last note was removed. Taking 3 out of 3 leaves 2, so nothing
        // is renumbered; taking 2 out of 3 also leaves 2, and renumbering starts at 2.
        if (settings->m_noteCount < m_number) {
            if (caret)
                caret->m_pendingNote = int16_t(std::max(1, m_number - 1));
        } else {
            int next = m_number;
            int page = int(refValue >> 16);
            // Scanning starts at `index`, which now holds whatever followed the removed reference.
            // Redo starts one further on to skip the reference it has just inserted.
            RenumberFootnotes(doc, line, nullptr, index, next, page, 1);
            if (!inBody && caret)
                caret->m_pendingNote = int16_t(std::max(1, m_number - 1));
        }
        // The lines to the body frame's end are placed again: a note area that shrank lets the
        // next page's first lines come back, as they were before the note came.
        end = body ? body->GetLastLine() : nullptr;
        for (TCLine* l = line; l && inBody; l = NextChainLine(l)) {
            MarkLineRelayout(l);
            if (l == end)
                break;
        }
    } else {
        if (settings->m_noteCount >= m_number) {
            int next = m_number;
            RenumberEndnotes(doc, line, nullptr, index, next, 1);
        }
        if (caret)
            caret->m_pendingEndnote = uint16_t(std::max(0, m_number - 1));
    }
    ReflowAround(doc, line, end);
    // The line that lost its mark needs its own pass, since for a reference outside body text
    // ReflowAround covers only that frame and its page.
    if (breakLine)
        ReflowAndRepaint(doc, breakLine, nullptr, kRepaintToFrameEnd, nullptr);
    if (caret)
        caret->FlushPendingLayout();
    doc->SetModifiedMark(true);
    return 1;
}

// Needs both the text and the node that undo saved, and returns 1 once they are back in the
// document.
int TCNoteInsertRecord::RedoNoteInsert(TCZelOp* op)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCNote* settings = NoteSettings(doc, m_kind);
    if (!settings || !m_savedText || !m_savedNode)
        return 0;
    TextMode(*op);
    TCLine* line = nullptr;
    int index = 0;
    if (!m_position.Resolve(doc, line, index, false))
        return 0;
    // Taken before the increment, this tells whether another note now uses the number. With 2
    // notes left, restoring number 2 goes before the current note 2, while restoring number 3
    // appends.
    const int oldCount = settings->m_noteCount;
    line->EnsureNodes()->InsertAt(index, *m_savedNode);
    line->SetLineFlag(m_kind == kNoteKindFootnote ? 3 : 4, 1);
    MarkLineRelayout(line);
    TCCaret* caret = op->GetCaret();
    if (caret)
        caret->SetPosition(line, index, TCCaret::kText);
    ++settings->m_noteCount;
    TCFrame* frame = line->GetFrame();
    const bool inBody = frame && frame->m_type == TCFrame::kBodyText;
    const int nextIndex = index + 1;
    TCLine* end = nullptr;
    TCLine* breakLine = nullptr;
    if (m_kind == kNoteKindFootnote) {
        if (oldCount >= m_number) {
            TCLine* current = FindNoteText(doc, kNoteKindFootnote, m_number);
            if (!current)
                return 0;
            // The current holder moves up before the saved lines go in; otherwise two neighbouring
            // texts would share a number and be treated as one note.
            ShiftNoteNumbers(current, 1);
            current->GetOwner()->InsertListBefore(current, m_savedText.get());
            int next = m_number + 1;
            int page = int(m_savedNode->value >> 16) + 1;
            RenumberFootnotes(doc, line, nullptr, nextIndex, next, page, 1);
            if (!inBody && caret)
                caret->m_pendingNote = int16_t(std::max(1, m_number - 1));
        } else {
            TCFrame* body = FindBodyAnchor(doc, frame, nullptr, nullptr);
            if (!body)
                return 0;
            TCFrame* area = NoteAreaOf(body);
            // Undo may have removed the area along with its last line, so one is created and
            // linked to the page when the body frame has none.
            if (!area) {
                TRect r;
                GetFootnoteAreaRect(doc, body, r, true);
                area = CreateFootnoteFrame(doc, body, r);
                if (!area)
                    return 0;
                LinkFootnoteArea(body->GetPage(), area, body);
            }
            area->EnsureLineList()->AppendList(m_savedText.get());
            RebuildRunAroundArray(body->GetPage());
            end = body->GetLastLine();
        }
    } else {
        if (oldCount >= m_number) {
            TCLine* current = FindNoteText(doc, kNoteKindEndnote, m_number);
            if (!current)
                return 0;
            ShiftNoteNumbers(current, 1);
            current->GetOwner()->InsertListBefore(current, m_savedText.get());
            int next = m_number + 1;
            RenumberEndnotes(doc, line, nullptr, nextIndex, next, 1);
        } else {
            // The mark is set only when no endnote exists yet. The walk back skips numbered lines
            // to reach the last line of ordinary text.
            if (oldCount == 0 && m_pageBreak) {
                TCLine* last = GetDocumentLastLine(doc);
                while (last && last->GetNoteNumber() != 0)
                    last = PrevChainLine(last);
                if (TCCharNode* mark = last ? last->GetLastNode() : nullptr; IsParagraphEnd(mark)) {
                    mark->flags = 2;
                    MarkLineRelayout(last);
                    breakLine = last;
                }
            }
            TCLine* last = GetDocumentLastLine(doc);
            if (!last)
                return 0;
            last->GetOwner()->InsertListAfter(last, m_savedText.get());
        }
        if (caret)
            caret->m_pendingEndnote = m_number;
    }
    ReflowAround(doc, line, end);
    if (breakLine)
        ReflowAndRepaint(doc, breakLine, nullptr, kRepaintToFrameEnd, nullptr);
    if (caret)
        caret->FlushPendingLayout();
    // Letting go of the saved text opens the record for another undo.
    m_savedNode.reset();
    m_savedText.reset();
    doc->SetModifiedMark(true);
    return 1;
}
