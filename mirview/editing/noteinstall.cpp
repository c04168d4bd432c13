// Start-up wiring of notes, note areas, headers and footers into the layers that call them.
#include "editing/noteinstall.h"

#include <vector>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/editservices.h"
#include "editing/headerfooter.h"
#include "editing/inputservices.h"
#include "editing/noteareas.h"
#include "editing/noteconvert.h"
#include "editing/noterefs.h"
#include "editing/notes.h"
#include "editing/notetexts.h"
#include "editing/zelop.h"
#include "layout/composer.h"
#include "layout/lineedit.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/typeset.h"
#include "undo/undorecord.h"
#include "view/rangeservices.h"

namespace {

// Compares the flags for equality, so a node counts only when its flags are exactly the given
// kind.
int CountRefs(const TCCharNodeArray& nodes, int flags)
{
    int n = 0;
    for (int i = 0; i < nodes.GetSize(); ++i)
        n += nodes[i].kind == 2 && nodes[i].flags == flags ? 1 : 0;
    return n;
}

// The page a note relayout starts from: the caret's.
TCPage* CaretPage(TCZelOp& op)
{
    // Falls back to the view's current page when there is no caret, the caret has no line, or its
    // line is on no page.
    TCCaret* caret = op.GetCaret();
    if (caret && caret->m_line && caret->m_line->GetPage())
        return caret->m_line->GetPage();
    return op.GetCurrentPage(false);
}

// The cancel command's and the reference click's jump from a given place: from note text to the
// reference, else from a note node at or just before the index.
bool JumpAt(TCZelOp& op, TCLine* line, int index)
{
    if (!line)
        return false;
    CZelDoc* doc = op.GetDocument();
    if (doc && doc->m_previewMagnifier)
        return false;
    // Inside note text the index plays no part: the line's note number leads to the reference. The
    // kind follows from the frame, with a footnote area meaning a footnote and anything else an
    // endnote.
    if (line->GetNoteNumber() != 0) {
        TCFrame* frame = line->GetFrame();
        const bool footnote = frame && frame->m_type == TCFrame::kFootnoteArea;
        return GoToNote(op, footnote ? kNoteKindFootnote : kNoteKindEndnote, line->GetNoteNumber()) != 0;
    }
    // The node at the index is tried before the one in front of it, so a caret just behind a
    // reference still finds it. Index 8 tries nodes 8 and 7; index 0 tries only node 0. The first
    // note node found decides the answer, even if its jump fails.
    for (int at : {index, index - 1}) {
        const TCCharNode* n = at >= 0 ? line->GetCharNode(uint16_t(at)) : nullptr;
        if (n && n->kind == 2)
            return JumpFromNoteNode(op, line, at) != 0;
    }
    return false;
}

} // namespace

// Fills function slots in shared service objects, so that layout, undo and input can reach the
// note routines without including them. It has to run before those slots are used:
// RenumberNoteRefsInLine, for one, tests its slot and leaves the note texts unnumbered when it is
// empty. The lambdas adapt argument lists or results where the slot and the routine differ.
void InstallNoteServices()
{
    TCNoteAreaServices& areas = NoteAreaServices();
    areas.goToNoteIfRoom = RelayoutNoteIfRoom;
    areas.goToNoteFromFrame = RelayoutNoteIfUnplaced;
    areas.fitHeaderFooterFrame = FitHeaderFooterFrame;
    areas.growHeaderFooterFrame = ShrinkHeaderFooterFrame;

    TCComposerServices& composer = ComposerServices();
    composer.placeLineFootnotes = [](CZelDoc* doc, TCFrame* frame, TCLine* line, int first, int last, int bottom) {
        return PlaceLineFootnotes(doc, frame, line, first, last, bottom);
    };
    composer.moveFootnoteToPage = [](CZelDoc* doc, TCPage* page, int n) {
        TCLine* text = FindNoteText(doc, kNoteKindFootnote, n);
        TCFrame* area = text ? text->GetFrame() : nullptr;
        if (area && area->GetPage() == page)
            MoveFootnoteToPage(doc, page, BodyOfNoteArea(area), n);
    };

    TCFlowServices& flow = FlowServices();
    // The slot passes no document, so it is taken from the first line; a null first line hands on
    // a null document.
    flow.renumberFootnotes = [](TCLine* first, TCLine* last, int index, int running, int perPage, int flags) {
        RenumberFootnotes(first ? first->GetDocument() : nullptr, first, last, index, running, perPage, flags);
    };
    flow.moveFootnoteToPage = MoveFootnoteToPage;
    flow.getFrameExtent = [](CZelDoc* doc, TCFrame* column) {
        TRect r;
        GetFootnoteAreaRect(doc, column, r, true);
        return r;
    };
    // The page's first frame serves as the body the new area belongs to. A null page or a page
    // without frames gives null, and nothing is created.
    flow.createFootnoteFrame = [](CZelDoc* doc, TCPage* page, const TRect& extent) -> TCFrame* {
        TCFrame* body = page ? page->GetFirstFrame() : nullptr;
        return body ? CreateFootnoteFrame(doc, body, extent) : nullptr;
    };
    flow.findChainFrameOnPage = [](CZelDoc*, TCFrame* column, TCPage* page) { return FindPrecedingFootnoteArea(page, column); };
    flow.copyHeaderFooterToPage = [](CZelDoc* doc, int n, TCPage* source, int what) {
        CopyHeaderFooterToPage(doc, n, source, what);
    };

    LineEditHooks().notePassLastNote = PlacingFootnoteNumber;

    TCCharEditHooks& edit = CharEditHooks();
    edit.extractNotesOfNodes = [](CZelDoc* doc, TCCharNodeArray* notes, int& footnotes, int& endnotes) {
        if (!notes)
            return;
        // Counted before the extraction, which is handed the caller's own array. With a null array
        // the function returns earlier and leaves both counts as the caller set them.
        footnotes = CountRefs(*notes, kNoteKindFootnote);
        endnotes = CountRefs(*notes, kNoteKindEndnote);
        uint32_t first = 0, last = 0;
        int firstEnd = 0;
        ExtractNotesOfNodes(doc, notes, first, last, firstEnd, nullptr, nullptr);
    };
    // The line is ignored: the whole document's footnotes are numbered again, not just those
    // behind it.
    edit.renumberFootnotes = [](CZelDoc* doc, TCLine*) { RenumberAllFootnotes(doc); };
    edit.renumberEndnotes = RenumberAllEndnotes;

    TCUndoServices& undo = UndoServices();
    undo.extractNoteTexts = [](CZelDoc* doc, const TCCharNodeArray& notes, TCLineList& footnotes,
                               TCLineList& endnotes, int& renumbering) {
        // The extraction takes a pointer to a modifiable array, while undo passes a const one, so
        // it works on a copy.
        TCCharNodeArray copy;
        for (int i = 0; i < notes.GetSize(); ++i)
            copy.Add(notes[i]);
        const int feet = CountRefs(copy, kNoteKindFootnote), ends = CountRefs(copy, kNoteKindEndnote);
        uint32_t first = 0, last = 0;
        int firstEnd = 0;
        ExtractNotesOfNodes(doc, &copy, first, last, firstEnd, &footnotes, &endnotes);
        // Undo gets only the low half of the first number, the part that holds the note's number
        // in a reference value.
        renumbering = int(first & 0xFFFF);
        // Each kind is renumbered only if one of its references was among the nodes. The boxes are
        // laid out last, when both kinds have their final numbers.
        if (feet)
            RenumberAllFootnotes(doc);
        if (ends)
            RenumberAllEndnotes(doc);
        LayOutRenumberedBoxes(doc);
    };
    undo.restoreNoteTexts = RestoreNoteTexts;
    // Takes no hint about what changed, so both kinds are renumbered throughout before the boxes
    // are laid out.
    undo.renumberNoteRefs = [](CZelDoc* doc) {
        RenumberAllFootnotes(doc);
        RenumberAllEndnotes(doc);
        LayOutRenumberedBoxes(doc);
    };

    InputServices().openNoteAtCaret = [](TCCaret& caret) { return caret.JumpFromNoteReference(); };

    TCEditingServices& editing = EditingServices();
    // The slot has no page argument, so the relayout starts from the caret's page.
    editing.relayoutFromNoteRef = [](TCZelOp& op, int n) { RelayoutFromNoteRef(op, CaretPage(op), n); };
    editing.findNoteText = FindNoteText;
    editing.jumpFromNoteNode = JumpAt;

    // The result of ConvertNotes is dropped, so this slot's caller cannot tell a refusal from a
    // conversion.
    RangeCommandServices().switchNoteKind = [](TCZelOp& op) { ConvertNotes(op); };

    // Reorders the arguments for SetNoteTextNumber and drops the document. RenumberNoteRefsInLine
    // calls this with class 2 for footnotes and 8 for endnotes.
    NoteRefServices().setNoteTextNumber = [](CZelDoc*, TCLine* text, int noteClass, int number, int second) {
        SetNoteTextNumber(noteClass, number, second, text);
    };
}
