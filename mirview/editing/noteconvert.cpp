// Turning footnotes into endnotes and back, keeping their texts and the places of their
// references. The conversion clears both undo stacks.
#include "editing/noteconvert.h"

#include <algorithm>
#include <memory>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/noteareas.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/typeset.h"
#include "undo/undomanager.h"

namespace {

// Returns a reference into the document's typeset info, so the callers' changes to m_noteCount act
// on the document itself. Anything but kNoteKindFootnote selects the endnote settings.
TCNote& Settings(CZelDoc* doc, int kind)
{
    return kind == kNoteKindFootnote ? doc->GetTypesetInfo()->GetFootnote() : doc->GetTypesetInfo()->GetEndnote();
}

// The lines of a note text cut out of their lists, in order; the note's numbers of the texts after
// it go down by one.
std::unique_ptr<TCLineList> CutText(TCLine* first)
{
    auto out = std::make_unique<TCLineList>();
    // The number is read once, up front: it decides where the text ends, across all its
    // paragraphs. The cut lines keep it, which the failure path of ConvertEndnoteToFootnote relies
    // on when it puts them back.
    const uint16_t number = first->GetNoteNumber();
    TCLine* l = first;
    while (l && l->GetNoteNumber() == number) {
        // The successor has to be fetched while the line is still linked; after RemoveLine the
        // chain can no longer be followed from it.
        TCLine* next = NextChainLine(l);
        l->GetOwner()->RemoveLine(l);
        out->AddTail(l);
        l = next;
    }
    ShiftNoteNumbers(l, -1);
    return out;
}

// Finds the note mark inside a text's line, for either kind of note. The result points into the
// line's node array, so it holds only until that array changes; a null line or one without a mark
// gives null.
TCCharNode* MarkOf(TCLine* line)
{
    TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    for (int i = 0; nodes && i < nodes->GetSize(); ++i)
        if ((*nodes)[i].kind == 2 && ((*nodes)[i].flags == kNoteMarkFootnote || (*nodes)[i].flags == kNoteMarkEndnote))
            return &(*nodes)[i];
    return nullptr;
}

// The caret goes to the end of the first paragraph of the moved text.
void CaretAtParagraphEnd(TCZelOp& op, TCLine* first)
{
    TCCaret* caret = op.GetCaret();
    if (!caret || !first)
        return;
    TCLine* end = first;
    // The number test keeps the walk inside this note, so a text whose last line is not flagged as
    // paragraph end does not run on into the next note.
    while (end && !end->IsParagraphLast() && NextChainLine(end) && NextChainLine(end)->GetNoteNumber() == first->GetNoteNumber())
        end = NextChainLine(end);
    // The index is that of the last character, not one past it; an empty line gives 0 through the
    // max.
    caret->SetPosition(end, std::max(0, end->GetCharCount() - 1), TCCaret::kText);
    caret->ShowCaret();
    op.EnsureCaretVisible(caret->m_line, caret->m_index, 0, 1);
}

// Only ever moves a pending layout page back. With 7 pending, page 4 makes it 4, while page 9
// leaves 7; a value of 0 is left alone.
void PendBack(CZelDoc* doc, TCPage* page)
{
    if (page && doc->m_pendingLayoutPage != 0 && page->m_pageNumber < doc->m_pendingLayoutPage)
        doc->m_pendingLayoutPage = int16_t(page->m_pageNumber);
}

} // namespace

// Returns 2 for a footnote text, 8 for an endnote text and 0 for other lines. The answer comes
// from the flags of the paragraph's first line, so the walk goes back to it without leaving the
// note. A null line returns before *number is written, so callers must preset it.
int GetNoteTextKind(TCLine* line, int* number)
{
    if (!line)
        return 0;
    TCLine* first = line;
    while (!first->IsParagraphFirst() && PrevChainLine(first) && PrevChainLine(first)->GetNoteNumber() == line->GetNoteNumber())
        first = PrevChainLine(first);
    int kind = first->GetLineFlag(12) ? 2 : first->GetLineFlag(13) ? 8 : 0;
    // A later paragraph of a note carries no mark: its number and frame say which note it is.
    if (!kind && line->GetNoteNumber() != 0) {
        TCFrame* frame = line->GetFrame();
        kind = frame && frame->m_type == TCFrame::kFootnoteArea ? 2 : 8;
    }
    if (number)
        *number = kind ? first->GetNoteNumber() : 0;
    return kind;
}

// Turns footnote n into an endnote and returns the id of the body frame, or of the reference's own
// frame when no body is found. Everything that can fail is looked up before the first change, so a
// return from these checks leaves the document untouched.
int ConvertFootnoteToEndnote(TCZelOp& op, int n)
{
    CZelDoc* doc = op.GetDocument();
    TCLine* text = doc ? FindNoteText(doc, kNoteKindFootnote, n) : nullptr;
    TCLine* refLine = nullptr;
    int refIndex = 0;
    if (!text || !FindNotePosition(op, kNoteKindFootnote, n, &refLine, &refIndex, nullptr))
        return 0;
    TCLine* after = nullptr;
    const int m = FindNewEndnoteNumber(doc, refLine, refIndex, &after);
    if (!after)
        return 0;
    TCNote& ends = Settings(doc, kNoteKindEndnote);
    TCNote& feet = Settings(doc, kNoteKindFootnote);
    // Decided before the count goes up. With three endnotes, m = 2 means that old 2 and 3 must
    // become 3 and 4, while m = 4 appends and needs no renumbering.
    const bool later = ends.m_noteCount > 0 && m <= ends.m_noteCount;
    if (TCCaret* caret = op.GetCaret())
        caret->HideCaret();
    TCCharNode* ref = refLine->GetCharNode(uint16_t(refIndex));
    // The upper half has to be saved here, because the endnote value written below holds just the
    // number.
    const int oldPage = int(ref->value >> 16);
    ref->flags = kNoteKindEndnote;
    ref->value = uint32_t(m);
    refLine->SetLineFlag(4, 1);
    if (TCCharNode* mark = MarkOf(text)) {
        mark->flags = kNoteMarkEndnote;
        mark->value = uint32_t(m);
    }
    const uint16_t plain = EndnoteParaAtt(doc, false);
    const uint16_t style = doc->FindOrAddStyle(ReservedStyleName(kEndnoteStyleString), nullptr, nullptr);
    // The new text takes over first place, so the old first endnote drops to the plain paragraph
    // attributes. It must be looked up now, while it still carries number 1.
    if (m == 1 && ends.m_noteCount > 0)
        if (TCLine* oldFirst = FindNoteText(doc, kNoteKindEndnote, 1)) {
            oldFirst->SetParaAttIndex(plain);
            MarkLineRelayout(oldFirst);
        }
    // Taken before the cut, since afterwards the line no longer sits in the area.
    TCFrame* area = text->GetFrame();
    std::unique_ptr<TCLineList> moved = CutText(text);
    bool firstLine = true;
    for (TCLine* l = moved->GetFirst(); l; l = moved->GetNext(l)) {
        l->SetNoteNumber(uint16_t(m));
        l->SetParaAttIndex(firstLine && m == 1 ? EndnoteParaAtt(doc, true) : plain);
        l->SetStyleNumber(style);
        l->SetY(-1);
        MarkLineRelayout(l);
        firstLine = false;
    }
    // An area left without lines is destroyed here; the pointer must not be used afterwards.
    if (area && area->m_type == TCFrame::kFootnoteArea && !area->GetFirstLine())
        RemoveFootnoteArea(doc, area);
    if (feet.m_noteCount > 0)
        --feet.m_noteCount;
    if (feet.m_noteCount > 0) {
        // The next footnote inherits the converted one's numbers: of footnotes 1 to 4, converting
        // 2 turns old 3 into 2 and old 4 into 3. CutText has already lowered the texts to match.
        int next = n, page = oldPage;
        RenumberFootnotes(doc, refLine, nullptr, refIndex, next, page, 1);
    }
    TCLine* firstMoved = moved->GetFirst();
    // The shift must come before the insertion; otherwise the moved lines, already numbered m,
    // would be raised to m + 1 as well.
    ShiftNoteNumbers(NextChainLine(after), 1);
    after->GetOwner()->InsertListAfter(after, moved.get());
    ++ends.m_noteCount;
    MarkLineRelayout(refLine);
    if (later) {
        // Starts one node behind the converted reference, so that it keeps m and the next endnote
        // reference gets m + 1.
        int next = m + 1;
        RenumberEndnotes(doc, refLine, nullptr, refIndex + 1, next, 1);
    }
    TCFrame* body = FindBodyAnchor(doc, refLine->GetFrame(), nullptr, nullptr);
    TCPage* page = body ? body->GetPage() : refLine->GetPage();
    if (page)
        RebuildRunAroundArray(page);
    PendBack(doc, page);
    ReflowLines(doc, refLine, nullptr, 0);
    // The full relayout switch is global to the layout and has to be turned off again right after
    // this pass.
    SetFullRelayout(true);
    ReflowAndRepaint(doc, firstMoved, nullptr, kRepaintStopOnKey | kRepaintToFrameEnd, nullptr);
    SetFullRelayout(false);
    CaretAtParagraphEnd(op, firstMoved);
    doc->SetModifiedMark(true);
    doc->UpdateAllViews(nullptr, 0, {});
    TCFrame* holder = refLine->GetFrame();
    return body ? body->m_id : holder ? holder->m_id : 0;
}

// Turns endnote n into a footnote and returns the body frame's id, or 0. A new footnote is made by
// the ordinary insertion; its single text line then serves as a pattern for the moved text and is
// deleted.
int ConvertEndnoteToFootnote(TCZelOp& op, int n)
{
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    TCLine* text = doc ? FindNoteText(doc, kNoteKindEndnote, n) : nullptr;
    TCLine* refLine = nullptr;
    int refIndex = 0;
    if (!caret || !text || !FindNotePosition(op, kNoteKindEndnote, n, &refLine, &refIndex, nullptr))
        return 0;
    TCFrame* body = FindBodyAnchor(doc, refLine->GetFrame(), nullptr, nullptr);
    if (!body)
        return 0;
    TCNote& ends = Settings(doc, kNoteKindEndnote);
    TCNote& feet = Settings(doc, kNoteKindFootnote);
    caret->HideCaret();
    // The insertion works at the caret, so it is put on the old reference; with that node removed,
    // the new reference lands at the same index.
    caret->SetPosition(refLine, refIndex, TCCaret::kText);
    const uint16_t refAttr = refLine->GetCharNode(uint16_t(refIndex))->attr;
    refLine->GetNodes()->RemoveAt(refIndex);
    // The endnote's text leaves the endnote run first, so that numbers found from here on are
    // those of the notes that stay.
    std::unique_ptr<TCLineList> moved = CutText(text);
    if (ends.m_noteCount > 0)
        --ends.m_noteCount;
    TCFrame* area = NoteAreaOf(body);
    TCLine* created = area ? InsertFootnoteIntoArea(op, area) : InsertFootnoteWithNewArea(op, body);
    if (!created) {
        // Nothing of the footnote came: the reference and the text go back as they were.
        refLine->GetNodes()->InsertAt(refIndex, MakeCharNode(uint32_t(n), refAttr, 2, kNoteKindEndnote));
        // Reopens the gap CutText closed. Of endnotes 1 to 3 with n = 2, the remaining 1 and 2
        // become 1 and 3, and the text goes back before 3. If n was the last one, it goes after
        // the document's last line.
        ShiftNoteNumbers(FindNoteText(doc, kNoteKindEndnote, n), 1);
        if (TCLine* next = FindNoteText(doc, kNoteKindEndnote, n + 1))
            next->GetOwner()->InsertListBefore(next, moved.get());
        else if (TCLine* last = GetDocumentLastLine(doc))
            last->GetOwner()->InsertListAfter(last, moved.get());
        ++ends.m_noteCount;
        return 0;
    }
    ++feet.m_noteCount;
    const TCCharNode* ref = refLine->GetCharNode(uint16_t(refIndex));
    // The value packs two counters: 0x00020005 gives number 5 and page 2, and the references
    // behind it continue with 6 and 3.
    const int number = ref ? int(ref->value & 0xFFFF) : created->GetNoteNumber();
    const int page = ref ? int(ref->value >> 16) : 1;
    const TCCharNode* newMark = MarkOf(created);
    // Copied out by value, as the mark belongs to the line that is deleted below.
    const uint32_t markValue = newMark ? newMark->value : (uint32_t(page) << 16) | uint32_t(number);
    const uint16_t markAttr = newMark ? newMark->attr : 0;
    bool firstLine = true;
    for (TCLine* l = moved->GetFirst(); l; l = moved->GetNext(l)) {
        l->SetNoteNumber(uint16_t(number));
        l->SetParaAttIndex(created->GetParaAttIndex());
        l->SetStyleNumber(created->GetStyleNumber());
        l->SetY(-1);
        MarkLineRelayout(l);
        if (firstLine)
            if (TCCharNode* mark = MarkOf(l)) {
                mark->flags = kNoteMarkFootnote;
                mark->value = markValue;
                mark->attr = markAttr;
            }
        firstLine = false;
    }
    TCLine* firstMoved = moved->GetFirst();
    // The pattern line is the anchor for the insertion, so it can go only after this; its frame is
    // read before that too.
    created->GetOwner()->InsertListAfter(created, moved.get());
    TCFrame* holder = created->GetFrame();
    created->DeleteThroughOwner();
    refLine->SetLineFlag(3, 1);
    MarkLineRelayout(refLine);
    if (ends.m_noteCount > 0) {
        // With endnote 1 gone, the former second is now number 1 and takes the attributes of a
        // first endnote.
        if (n == 1)
            if (TCLine* newFirst = FindNoteText(doc, kNoteKindEndnote, 1)) {
                newFirst->SetParaAttIndex(EndnoteParaAtt(doc, true));
                MarkLineRelayout(newFirst);
            }
        int next = n;
        RenumberEndnotes(doc, refLine, nullptr, refIndex + 1, next, 1);
    }
    int next = number + 1, nextPage = page + 1;
    RenumberFootnotes(doc, refLine, nullptr, refIndex + 1, next, nextPage, 1);
    if (holder && holder->GetPage())
        RebuildRunAroundArray(holder->GetPage());
    PendBack(doc, body->GetPage());
    ReflowLines(doc, refLine, nullptr, 0);
    SetFullRelayout(true);
    // Laying out from the reference line, not from the moved text, lets the body layout place the
    // footnote text into its area.
    ReflowAndRepaint(doc, refLine, nullptr, kRepaintStopOnKey | kRepaintToFrameEnd, nullptr);
    SetFullRelayout(false);
    CaretAtParagraphEnd(op, firstMoved);
    doc->SetModifiedMark(true);
    doc->UpdateAllViews(nullptr, 0, {});
    return body->m_id;
}

int ConvertNotes(TCZelOp& op)
{
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    if (!doc || !caret || (doc->m_flags & CZelDoc::kWebLayout) || (doc->m_flags & CZelDoc::kReadOnly))
        return 0;
    // For a block the run starts at the anchor's note and reaches to the caret's; otherwise it is
    // the one note the caret is in.
    TCLine* start = caret->m_mode == TCCaret::kBlock && caret->m_anchorLine ? caret->m_anchorLine : caret->m_line;
    int s = 0;
    const int kind = GetNoteTextKind(start, &s);
    if (!kind || s <= 0)
        return 0;
    int last = s;
    if (caret->m_mode == TCCaret::kBlock && caret->m_line)
        last = std::max<int>(s, caret->m_line->GetNoteNumber());
    // Texts of the other kind inside the run stay as they are: the run is counted in this kind.
    for (int i = s; i <= last; ++i) {
        // Each round converts number s again, not i: once a note has left, the next one of its
        // kind has moved down to s. For notes 2 to 4 that is three rounds with 2.
        if (kind == kNoteMarkFootnote)
            ConvertFootnoteToEndnote(op, s);
        else
            ConvertEndnoteToFootnote(op, s);
    }
    if (doc->m_undoManager)
        doc->m_undoManager->Clear();
    return 1;
}
