/*
 * Finds the way through a document: from frame to frame in reading order, along chains of linked
 * frames, to first and last lines, and between a line and its number or its paragraph and
 * character position. Frame walks step through sibling lists, then up to the owning group or
 * table, then on to neighbouring pages; line searches and containment tests go down into groups,
 * cells and anchored frames. Table cells are reached through a shared set of hooks, and a missing
 * hook makes the table yield nothing. Depth limits and loop guards end walks over cyclic
 * structures. Two line-ending conversions close the file.
 */
#include "layout/navigation.h"

#include "docfile/zeldoc.h"
#include "layout/opendocs.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"

// One set of hooks for the whole program, returned by reference so that callers can install
// functions in it. The code here tests the pointers before use, since any of them may be null.
TCTableNavHooks& TableNavHooks()
{
    static TCTableNavHooks hooks;
    return hooks;
}

namespace {

// Nesting deeper than this only comes from damaged documents (frames anchored in themselves).
constexpr int kMaxDepth = 64;

// The active document may be missing too, so callers still have to test the result.
CZelDoc* DocOrActive(CZelDoc* doc) { return doc ? doc : GetActiveZelDoc(); }

TCPageArray* ArrayOf(TCPage* page) { return page ? page->GetOwner() : nullptr; }

// Pages after (step 1) or before (step -1) page in its array.
template <typename Fn>
TCFrame* ScanPages(TCPage* page, int step, Fn fn)
{
    TCPageArray* array = ArrayOf(page);
    if (!array)
        return nullptr;
    int i = array->IndexOf(page);
    if (i < 0)
        return nullptr;
    // The scan starts one step away, so the given page is not offered to fn. Both bounds are
    // tested because step may have either sign: from index 2 with step -1 it visits 1 and then 0.
    for (i += step; i >= 0 && i < array->GetSize(); i += step)
        if (TCPage* p = array->GetAt(i))
            if (TCFrame* f = fn(p))
                return f;
    return nullptr;
}

TCFrame* FirstOfType(TCFrameList& list, int type)
{
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f))
        if (f->m_type == type)
            return f;
    return nullptr;
}

// Frames without lines are passed over, so going back lands on a frame that holds text.
TCFrame* LastOfTypeWithText(TCFrameList& list, int type)
{
    for (TCFrame* f = list.GetLast(); f; f = list.GetPrev(f))
        if (f->m_type == type && f->GetFirstLine())
            return f;
    return nullptr;
}

// The page's footnote frame counts only when its type agrees; otherwise the page is treated as
// having no note area.
TCFrame* NoteArea(TCPage* page)
{
    TCFrame* f = page->GetFootnoteFrame();
    return f && f->m_type == TCFrame::kFootnoteArea ? f : nullptr;
}

// Tells whether the list is one of anchored frames, either the page's own or one of the document's
// two. StepOver stops at such a list, because its frames have no successor in the order it
// follows.
bool IsAnchoredList(const TCFrameList* list, const TCFrame* frame)
{
    if (!list)
        return false;
    if (TCPage* page = frame->GetPage())
        if (page->GetAnchoredFrameList() == list)
            return true;
    if (CZelDoc* doc = frame->GetDocument())
        return list == doc->GetBodyAnchoredFrames() || list == doc->GetMasterAnchoredFrames();
    return false;
}

TCFrame* LastOfType(TCFrameList& list, int type)
{
    for (TCFrame* f = list.GetLast(); f; f = list.GetPrev(f))
        if (f->m_type == type)
            return f;
    return nullptr;
}

// The frame after (or before) frame in document order once frame itself is done, its contents
// not entered.
TCFrame* StepOver(TCFrame* frame, bool forward, int depth = 0)
{
    // Each step up to an owner adds one to the depth, so a frame that is its own ancestor ends the
    // walk instead of recursing without end.
    if (!frame || depth > kMaxDepth)
        return nullptr;
    // Cells are handled before the owner list is looked at: the neighbouring cell comes first, and
    // when there is none the walk leaves the table and continues from the table's frame. Without a
    // hook for that frame the null ends the walk.
    if (frame->m_type == TCFrame::kCellText) {
        auto step = forward ? TableNavHooks().nextCellFrame : TableNavHooks().prevCellFrame;
        if (TCFrame* cell = step ? step(frame) : nullptr)
            return cell;
        TCFrame* table = TableNavHooks().tableFrameOfCell ? TableNavHooks().tableFrameOfCell(frame) : nullptr;
        return StepOver(table, forward, depth + 1);
    }
    TCFrameList* list = frame->GetOwnerList();
    if (!list || IsAnchoredList(list, frame))
        return nullptr;
    if (TCFrame* next = forward ? list->GetNext(frame) : list->GetPrev(frame))
        return next;
    // The last member of a group, or the first when going back, continues with what follows the
    // group itself.
    if (TCFrame* owner = list->GetOwnerFrame())
        return StepOver(owner, forward, depth + 1);
    // At the end of a page's body list the walk moves to the nearest page that has a body text
    // frame. An empty frame is accepted in both directions.
    if (frame->m_type == TCFrame::kBodyText)
        return ScanPages(frame->GetPage(), forward ? 1 : -1, [forward](TCPage* p) {
            return forward ? FirstOfType(p->GetBodyFrames(), TCFrame::kBodyText)
                           : LastOfType(p->GetBodyFrames(), TCFrame::kBodyText);
        });
    return nullptr;
}

// A free frame floats on the page and has no anchor line. The page is compared as well, so a frame
// in the list that belongs to another page is passed over.
bool IsFreeFrame(TCFrame* f, TCPage* page) { return f->GetPage() == page && f->IsFloating() && !f->m_anchorLine; }

// Searches after the given frame, which must be a member of the page's anchored list, or from the
// start of the list when it is null.
TCFrame* FirstFreeFrameOn(TCPage* page, TCFrame* after)
{
    TCFrameList* list = page->GetAnchoredFrameList();
    if (!list)
        return nullptr;
    TCFrame* f = after ? list->GetNext(after) : list->GetFirst();
    for (; f; f = list->GetNext(f))
        if (IsFreeFrame(f, page))
            return f;
    return nullptr;
}

// The text frame test shared by the forward and backward searches; null when f does not qualify.
TCFrame* TextFrameOf(TCFrame* f, bool needsText, bool forward)
{
    if (f->GetPlacementMode() != 0)
        return nullptr;
    switch (f->m_type) {
    case TCFrame::kBodyText:
    case TCFrame::kTextBox:
        // A frame without lines still qualifies unless the caller asks for text.
        return !needsText || f->GetFirstLine() ? f : nullptr;
    case TCFrame::kTable: {
        auto fn = forward ? TableNavHooks().firstCellFrame : TableNavHooks().lastCellFrame;
        return fn ? fn(f) : nullptr;
    }
    case TCFrame::kCellText: {
        if (!needsText)
            return f;
        // Going forward this looks along the whole chain of continued cell pieces, so the frame
        // returned may be another piece than f. Going back, it is the piece's own last line that
        // decides.
        TCLine* line = forward ? FindFirstTextLine(f) : FindLastTextLine(f);
        return line ? line->GetFrame() : nullptr;
    }
    default:
        return nullptr;
    }
}

// First line of a chain of linked frames (cells continued over table pieces), from frame on.
TCLine* FirstLineFrom(TCFrame* frame)
{
    // The limit ends the loop should the links run in a circle.
    int guard = 0;
    for (TCFrame* f = frame; f && guard < 100000; f = GetNextLinkedFrame(f), ++guard)
        if (TCLine* line = f->GetFirstLine())
            return line;
    return nullptr;
}

// A line without an owner list ends the walk. The document-wide counts below rely on this step to
// lead from one frame's lines to the next.
TCLine* NextAcross(const TCLine* line) { return line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevAcross(const TCLine* line) { return line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

bool LastNodeIsParagraphMark(const TCLine* line)
{
    // The mark is a node of kind 0 whose low 16 bits are 10. A line without nodes has no last node
    // and so no mark.
    const TCCharNode* n = line->GetLastNode();
    return n && n->kind == 0 && uint16_t(n->value) == 10;
}

// A line that ends a paragraph for position counting: a line still waiting for layout counts
// only when it really ends with a paragraph mark.
bool EndsParagraph(const TCLine* line)
{
    if (!line->IsParagraphLast())
        return false;
    return !line->IsRelayoutPending() || LastNodeIsParagraphMark(line);
}

// A note area holds the lines of several notes one after another, so the note starts where the
// number of the preceding line differs.
TCLine* FirstLineOfNote(TCLine* line)
{
    uint16_t note = line->GetNoteNumber();
    while (TCLine* prev = PrevAcross(line)) {
        if (prev->GetNoteNumber() != note)
            break;
        line = prev;
    }
    return line;
}

// Declared ahead because the list, text frame and frame tests call each other. The depth grows on
// entering a group, a cell or an anchored frame, and past kMaxDepth the answer is false.
bool FrameContainsLineDepth(CZelDoc* doc, TCFrame* frame, TCLine* line, int depth);

bool ListContainsLineDepth(CZelDoc* doc, TCFrameList* list, TCLine* line, int depth)
{
    if (!list)
        return false;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
        if (FrameContainsLineDepth(doc, f, line, depth))
            return true;
    return false;
}

bool TextFrameContainsLineDepth(CZelDoc* doc, TCFrame* frame, TCLine* line, int depth)
{
    TCLineList* list = frame ? frame->GetLineList() : nullptr;
    if (!list || !line || depth > kMaxDepth)
        return false;
    // The frame's own lines are tried first, which spares the search through its objects in the
    // direct case.
    if (list->FindLineIndex(line))
        return true;
    // Object nodes lead to their frames through the document, so without one only the frame's own
    // lines can be searched.
    if (!doc)
        return false;
    for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l)) {
        if (!(l->GetLineFlag(1)) || !l->GetNodes())
            continue;
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode& n = (*l->GetNodes())[i];
            if (!n.IsObject())
                continue;
            TCFrame* anchored = TCCharNode::GetAnchoredFrame(&n, doc);
            // A frame anchored in its own text is skipped at once; longer circles are stopped by
            // the depth.
            if (anchored && anchored != frame && FrameContainsLineDepth(doc, anchored, line, depth + 1))
                return true;
        }
    }
    return false;
}

bool FrameContainsLineDepth(CZelDoc* doc, TCFrame* frame, TCLine* line, int depth)
{
    if (!frame || depth > kMaxDepth)
        return false;
    if (frame->m_type == TCFrame::kGroup)
        return ListContainsLineDepth(doc, frame->GetGroupList(), line, depth + 1);
    if (frame->m_type == TCFrame::kTable) {
        // Walking the cells needs both a start and a step, so with either hook missing the table
        // is taken not to contain the line.
        auto& h = TableNavHooks();
        if (!h.firstCellFrame || !h.nextCellFrame)
            return false;
        int guard = 0;
        for (TCFrame* cell = h.firstCellFrame(frame); cell && guard < 1000000; cell = h.nextCellFrame(cell), ++guard)
            if (TextFrameContainsLineDepth(doc, cell, line, depth + 1))
                return true;
        return false;
    }
    if (frame->IsTextBearing())
        return TextFrameContainsLineDepth(doc, frame, line, depth);
    return false;
}

} // namespace

// ---- chains and reading order ----

namespace {
// Going forward the next page's first body frame (or note area) continues the chain; going back,
// the last one that has text.
TCFrame* LinkedFrame(TCFrame* frame, bool forward)
{
    if (!frame)
        return nullptr;
    int type = frame->m_type;
    // Body text, note areas and cells continue in other frames; for other types there is no chain.
    if (type != TCFrame::kBodyText && type != TCFrame::kFootnoteArea && type != TCFrame::kCellText)
        return nullptr;
    if (type == TCFrame::kCellText)
        return TableNavHooks().continuedCellFrame ? TableNavHooks().continuedCellFrame(frame, forward) : nullptr;
    // A frame of the same type in the same list comes before other pages. Going back, an empty
    // frame is accepted here; the demand for text applies to the page scan below.
    if (TCFrameList* list = frame->GetOwnerList())
        for (TCFrame* f = forward ? list->GetNext(frame) : list->GetPrev(frame); f;
             f = forward ? list->GetNext(f) : list->GetPrev(f))
            if (f->m_type == type)
                return f;
    return ScanPages(frame->GetPage(), forward ? 1 : -1, [type, forward](TCPage* p) -> TCFrame* {
        if (type == TCFrame::kBodyText)
            return forward ? FirstOfType(p->GetBodyFrames(), type) : LastOfTypeWithText(p->GetBodyFrames(), type);
        // Going forward an empty note area still continues the chain, while going back it is
        // skipped and the scan tries the page before.
        TCFrame* notes = NoteArea(p);
        return notes && (forward || notes->GetFirstLine()) ? notes : nullptr;
    });
}
} // namespace

TCFrame* GetNextLinkedFrame(TCFrame* frame) { return LinkedFrame(frame, true); }

TCFrame* GetPrevLinkedFrame(TCFrame* frame) { return LinkedFrame(frame, false); }

// Gives the plain neighbour in the owner list whatever its type, where GetNextLinkedFrame looks
// for the same type and goes on to other pages.
TCFrame* ChainNextFrame(TCFrame* frame)
{
    return frame && frame->GetOwnerList() ? frame->GetOwnerList()->GetNext(frame) : nullptr;
}

TCFrame* ChainPrevFrame(TCFrame* frame)
{
    return frame && frame->GetOwnerList() ? frame->GetOwnerList()->GetPrev(frame) : nullptr;
}

// Walks depth first: a group is followed by its first member and a table by its first cell. An
// empty group, or a table whose cells cannot be reached, is stepped over like a plain frame.
TCFrame* GetNextFrameDeep(TCFrame* frame)
{
    if (!frame)
        return nullptr;
    if (frame->m_type == TCFrame::kGroup)
        if (TCFrameList* members = frame->GetGroupList())
            if (TCFrame* first = members->GetFirst())
                return first;
    if (frame->m_type == TCFrame::kTable && TableNavHooks().firstCellFrame)
        if (TCFrame* cell = TableNavHooks().firstCellFrame(frame))
            return cell;
    return StepOver(frame, true);
}

// Enters a container from its end, so a group is met before its members in this direction too.
// With group G holding a and b, the order is G, b, a and then the frame before G; it is not the
// exact reverse of the forward walk.
TCFrame* GetPrevFrameDeep(TCFrame* frame)
{
    if (!frame)
        return nullptr;
    if (frame->m_type == TCFrame::kGroup)
        if (TCFrameList* members = frame->GetGroupList())
            if (TCFrame* last = members->GetLast())
                return last;
    if (frame->m_type == TCFrame::kTable && TableNavHooks().lastCellFrame)
        if (TCFrame* cell = TableNavHooks().lastCellFrame(frame))
            return cell;
    return StepOver(frame, false);
}

TCFrame* GetNextFreeFrame(TCFrame* frame)
{
    // A cell does not stand in a page's anchored list itself, so its table's frame takes its place
    // in the search.
    if (frame && frame->m_type == TCFrame::kCellText && TableNavHooks().tableFrameOfCell)
        frame = TableNavHooks().tableFrameOfCell(frame);
    if (!frame || !frame->GetPage())
        return nullptr;
    TCPage* page = frame->GetPage();
    TCFrameList* list = page->GetAnchoredFrameList();
    // The rest of the page's list is searched only when the frame is a member of it. For other
    // frames, such as body text, the search starts on the following page.
    if (list && frame->GetOwnerList() == list)
        if (TCFrame* f = FirstFreeFrameOn(page, frame))
            return f;
    return ScanPages(page, 1, [](TCPage* p) { return FirstFreeFrameOn(p, nullptr); });
}

// Searches in two passes: first in document order as far as the frame's page goes, then over the
// free frames, which the first pass does not lead into. The frame itself is not a candidate.
TCFrame* FindNextTextFrame(TCFrame* frame, bool needsText)
{
    if (!frame)
        return nullptr;
    TCPage* page = frame->GetPage();
    int guard = 0;
    for (TCFrame* f = GetNextFrameDeep(frame); f && guard < 1000000; f = GetNextFrameDeep(f), ++guard) {
        // The deep walk runs on into later pages, and this keeps the first pass on the starting
        // page. Cells are exempt from the comparison.
        if (f->m_type != TCFrame::kCellText && f->GetPage() != page)
            break;
        if (TCFrame* t = TextFrameOf(f, needsText, true))
            return t;
    }
    guard = 0;
    // The second pass starts again from the original frame, not from where the first one stopped.
    for (TCFrame* f = GetNextFreeFrame(frame); f && guard < 1000000; f = GetNextFreeFrame(f), ++guard)
        if (TCFrame* t = TextFrameOf(f, needsText, true))
            return t;
    return nullptr;
}

// Has just the document order pass: free frames are not searched going back.
TCFrame* FindPrevTextFrame(TCFrame* frame, bool needsText)
{
    if (!frame)
        return nullptr;
    TCPage* page = frame->GetPage();
    int guard = 0;
    for (TCFrame* f = GetPrevFrameDeep(frame); f && guard < 1000000; f = GetPrevFrameDeep(f), ++guard) {
        if (f->m_type != TCFrame::kCellText && f->GetPage() != page)
            break;
        if (TCFrame* t = TextFrameOf(f, needsText, false))
            return t;
    }
    return nullptr;
}

TCFrame* FindFirstFloatingTextFrame(CZelDoc* doc)
{
    doc = DocOrActive(doc);
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    if (!pages)
        return nullptr;
    for (int i = 0; i < pages->GetSize(); ++i) {
        TCPage* page = pages->GetAt(i);
        // The page's first floating frame decides, even when it has an anchor line.
        TCFrame* f = nullptr;
        TCFrameList* list = page ? page->GetAnchoredFrameList() : nullptr;
        for (TCFrame* g = list ? list->GetFirst() : nullptr; g; g = list->GetNext(g))
            if (g->GetPage() == page && g->IsFloating()) {
                f = g;
                break;
            }
        // A page whose first floating frame is anchored to a line is left out altogether, even if
        // a free frame follows in the list.
        if (!f || f->m_anchorLine)
            continue;
        if (TCLine* line = FindFirstTextLine(f))
            return line->GetFrame();
        // The frame has no text line of its own, so the next text frame after it is given, with or
        // without lines. The page loop does not resume if there is none.
        return FindNextTextFrame(f, false);
    }
    return nullptr;
}

// ---- lines ----

TCLine* FindFirstTextLine(TCFrame* frame)
{
    if (!frame)
        return nullptr;
    switch (frame->m_type) {
    case TCFrame::kGroup: {
        TCFrameList* members = frame->GetGroupList();
        for (TCFrame* m = members ? members->GetFirst() : nullptr; m; m = members->GetNext(m))
            if (TCLine* line = FindFirstTextLine(m))
                return line;
        return nullptr;
    }
    case TCFrame::kTable:
        return TableNavHooks().firstCellFrame ? FindFirstTextLine(TableNavHooks().firstCellFrame(frame)) : nullptr;
    // Goes back to the first piece of a continued cell and then takes the first line found from
    // there on, so any piece of the cell gives the same line.
    case TCFrame::kCellText: {
        TCFrame* first = frame;
        int guard = 0;
        while (TCFrame* prev = GetPrevLinkedFrame(first)) {
            // Bounds the way back in the same manner as FirstLineFrom bounds the way forward.
            if (++guard > 100000)
                break;
            first = prev;
        }
        return FirstLineFrom(first);
    }
    default:
        return frame->IsTextBearing() ? frame->GetFirstLine() : nullptr;
    }
}

// Mirrors FindFirstTextLine for groups and tables. A cell gets no special treatment here: the
// answer is the last line of the given piece, and its continuations are not followed.
TCLine* FindLastTextLine(TCFrame* frame)
{
    if (!frame)
        return nullptr;
    switch (frame->m_type) {
    case TCFrame::kGroup: {
        TCFrameList* members = frame->GetGroupList();
        for (TCFrame* m = members ? members->GetLast() : nullptr; m; m = members->GetPrev(m))
            if (TCLine* line = FindLastTextLine(m))
                return line;
        return nullptr;
    }
    case TCFrame::kTable:
        return TableNavHooks().lastCellFrame ? FindLastTextLine(TableNavHooks().lastCellFrame(frame)) : nullptr;
    default:
        return frame->IsTextBearing() ? frame->GetLastLine() : nullptr;
    }
}

TCLine* FindParagraphStart(TCLine* line) { return line ? line->GetParagraphFirstLine() : nullptr; }

TCLine* FindParagraphEnd(TCLine* line) { return line ? line->GetParagraphLastLine() : nullptr; }

// Body text frames without lines are passed over, so a null means that no body text frame on the
// page has one.
TCLine* PageFirstLine(TCPage* page)
{
    if (!page)
        return nullptr;
    TCFrameList& list = page->GetBodyFrames();
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f))
        if (f->m_type == TCFrame::kBodyText)
            if (TCLine* line = f->GetFirstLine())
                return line;
    return nullptr;
}

TCLine* PageLastLine(TCPage* page)
{
    if (!page)
        return nullptr;
    TCFrameList& list = page->GetBodyFrames();
    for (TCFrame* f = list.GetLast(); f; f = list.GetPrev(f))
        if (f->m_type == TCFrame::kBodyText)
            if (TCLine* line = f->GetLastLine())
                return line;
    return nullptr;
}

// Pages without body lines are skipped, so this line may stand on a later page than the first. It
// is the origin for body line numbers and body positions.
TCLine* GetDocumentFirstLine(CZelDoc* doc)
{
    doc = DocOrActive(doc);
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    for (int i = 0; pages && i < pages->GetSize(); ++i)
        if (TCLine* line = PageFirstLine(pages->GetAt(i)))
            return line;
    return nullptr;
}

TCLine* GetDocumentLastLine(CZelDoc* doc)
{
    doc = DocOrActive(doc);
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    for (int i = pages ? pages->GetSize() - 1 : -1; i >= 0; --i)
        if (TCLine* line = PageLastLine(pages->GetAt(i)))
            return line;
    return nullptr;
}

// FindLastTextLine takes the null that the hook gives before the first cell, so no separate test
// is needed.
TCLine* PrevCellLastLine(TCLine* line)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!frame || frame->m_type != TCFrame::kCellText || !TableNavHooks().prevCellFrame)
        return nullptr;
    return FindLastTextLine(TableNavHooks().prevCellFrame(frame));
}

// Looks at the next cell's own lines only; an empty next cell gives null.
TCLine* NextCellFirstLine(TCLine* line)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!frame || frame->m_type != TCFrame::kCellText || !TableNavHooks().nextCellFrame)
        return nullptr;
    TCFrame* next = TableNavHooks().nextCellFrame(frame);
    return next ? next->GetFirstLine() : nullptr;
}

TCLine* GetFrameLineByNumber(TCFrame* frame, int n)
{
    if (!frame || !frame->GetLineList())
        return nullptr;
    // Outside body text the number is passed to the frame's own line list as it is. Body text is
    // numbered from 1 through the whole document, whichever body frame is given.
    if (frame->m_type != TCFrame::kBodyText)
        return frame->GetLineList()->GetLineAt(n);
    TCLine* line = GetDocumentFirstLine(frame->GetDocument());
    // Line n is n - 1 steps from the first, so 3 takes two steps. Numbers below 1 give the first
    // line, and those past the end give null.
    for (int i = 1; line && i < n; ++i)
        line = NextAcross(line);
    return line;
}

// The counterpart of GetFrameLineByNumber: a document-wide number from 1 for body text, otherwise
// the position in the owning list, and -1 when the line is not found. For body text each call
// walks from the document's start, so its cost grows with the line's number.
int GetLineNumber(TCLine* line)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!frame)
        return -1;
    if (frame->m_type != TCFrame::kBodyText) {
        int pos = 0;
        return line->GetOwner()->FindLineIndex(line, &pos) ? pos : -1;
    }
    int n = 0;
    for (TCLine* l = GetDocumentFirstLine(frame->GetDocument()); l; l = NextAcross(l)) {
        ++n;
        if (l == line)
            return n;
    }
    return -1;
}

// Counts from 1 over the page's body text frames together, not within one frame. The frame
// argument serves only to refuse lines outside body text and may be null.
int GetLineNumberOnPage(TCPage* page, TCFrame* frame, TCLine* line)
{
    if (!page || !line || (frame && frame->m_type != TCFrame::kBodyText))
        return -1;
    int n = 0;
    TCFrameList& list = page->GetBodyFrames();
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f)) {
        if (f->m_type != TCFrame::kBodyText || !f->GetLineList())
            continue;
        TCLineList* lines = f->GetLineList();
        for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l)) {
            ++n;
            if (l == line)
                return n;
        }
    }
    return -1;
}

// ---- pages and containment ----

TCPage* GetBodyPage(CZelDoc* doc, int n)
{
    doc = DocOrActive(doc);
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    // Pages are numbered from 1 here and from 0 in the array, so number 1 is index 0.
    if (!pages || n < 1 || n > pages->GetSize())
        return nullptr;
    return pages->GetAt(n - 1);
}

// Takes the first frame in a body list whatever its type, and skips pages whose list is empty.
TCFrame* GetFirstBodyFrame(CZelDoc* doc)
{
    doc = DocOrActive(doc);
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    for (int i = 0; pages && i < pages->GetSize(); ++i)
        if (TCPage* p = pages->GetAt(i))
            if (TCFrame* f = p->GetBodyFrames().GetFirst())
                return f;
    return nullptr;
}

// Searches the body and layout lists. Anchored frames are not searched as a list but are found
// through the object nodes in the text of these frames.
bool PageContainsLine(CZelDoc* doc, TCPage* page, TCLine* line)
{
    if (!page || !line)
        return false;
    return ListContainsLine(doc, &page->GetBodyFrames(), line) || ListContainsLine(doc, &page->GetLayoutFrames(), line);
}

bool ListContainsLine(CZelDoc* doc, TCFrameList* list, TCLine* line)
{
    return ListContainsLineDepth(DocOrActive(doc), list, line, 0);
}

bool FrameContainsLine(CZelDoc* doc, TCFrame* frame, TCLine* line)
{
    return FrameContainsLineDepth(DocOrActive(doc), frame, line, 0);
}

// Treats the frame as a holder of lines without looking at its type, where FrameContainsLine first
// tells groups and tables from text.
bool TextFrameContainsLine(CZelDoc* doc, TCFrame* frame, TCLine* line)
{
    return TextFrameContainsLineDepth(DocOrActive(doc), frame, line, 0);
}

// ---- position indexes ----

int GetPositionIndexes(CZelDoc* doc, TCFrame* frame, TCLine* line, int index, int& paragraphs, int& chars)
{
    // Both results are cleared first, so a failing call leaves them at 0.
    paragraphs = chars = 0;
    if (!frame || !line)
        return 0;
    doc = DocOrActive(doc);
    TCLine* start = nullptr;
    switch (frame->m_type) {
    case TCFrame::kBodyText:
        // The frame's own document is used only when none was given and none is active.
        start = GetDocumentFirstLine(doc ? doc : frame->GetDocument());
        break;
    case TCFrame::kFootnoteArea:
        // Positions in a note area are relative to the note, so adding a note before it does not
        // shift them.
        start = FirstLineOfNote(line);
        break;
    case TCFrame::kCellText:
        start = FindFirstTextLine(frame);
        break;
    default:
        start = frame->GetFirstLine();
        break;
    }
    int inParagraph = 0;
    // Counts the paragraphs that end before the line and the characters of its own paragraph on
    // earlier lines. After a paragraph of one line, index 3 on the second line of a paragraph
    // whose first line has 10 characters gives 1 paragraph and 13 characters.
    for (TCLine* l = start; l; l = NextAcross(l)) {
        if (l == line) {
            chars = inParagraph + index;
            return 1;
        }
        if (EndsParagraph(l)) {
            ++paragraphs;
            inParagraph = 0;
        } else {
            inParagraph += l->GetCharCount();
        }
    }
    // The walk ended without meeting the line, so the paragraphs counted on the way are discarded;
    // chars is still 0 at this point.
    paragraphs = 0;
    return 0;
}

int ResolvePositionIndexes(TCLine*& outLine, int& outIndex, TCLine* from, int paragraphs, int chars, bool clamp)
{
    // The reverse of GetPositionIndexes, so from has to be the line that the counting started at.
    // The output arguments are written only when the result is 1.
    if (!from || paragraphs < 0 || chars < 0)
        return 0;
    TCLine* line = from;
    for (int p = 0; p < paragraphs; ++p) {
        // Runs to the last line of the current paragraph. If the lines run out before a paragraph
        // end is found, the call fails even with clamp.
        while (!EndsParagraph(line)) {
            line = NextAcross(line);
            if (!line)
                return 0;
        }
        TCLine* next = NextAcross(line);
        if (!next) {
            if (!clamp)
                return 0;
            // There are fewer paragraphs than asked for, so with clamp the end of the last line is
            // given.
            outLine = line;
            outIndex = line->GetCharCount();
            return 1;
        }
        line = next;
    }
    // Uses up the characters line by line within the paragraph. With lines of 10 and 8 characters,
    // 13 leaves 3 on the second line, 10 gives index 0 of the second line, and 18 gives its end at
    // index 8.
    int left = chars;
    for (;;) {
        int count = line->GetCharCount();
        // A null next means that the paragraph ends here or that no line follows; either way the
        // search must not go further.
        TCLine* next = EndsParagraph(line) ? nullptr : NextAcross(line);
        // The end of a line and the start of the next line of its paragraph are one place; the
        // next line's start is the one given.
        if (left < count || (left == count && !next)) {
            outLine = line;
            outIndex = left;
            return 1;
        }
        if (!next) {
            if (!clamp)
                return 0;
            // Past the paragraph (or the text): its end, before the paragraph mark.
            outLine = line;
            outIndex = LastNodeIsParagraphMark(line) ? count - 1 : count;
            return 1;
        }
        left -= count;
        line = next;
    }
}

// ---- text conversion ----

int CrLfToLf(char16_t* destination, const char16_t* source)
{
    if (!destination || !source)
        return 0;
    // The write position never passes the read position, so the text can be converted in place.
    // The result is no longer than the source, and the terminator is not in the count: "a\r\nb"
    // gives 3.
    int n = 0;
    for (const char16_t* s = source; *s; ++s) {
        // Drops a carriage return only before a line feed; a lone one is kept. Reading s[1] is
        // within the string, since at the last character it is the terminator.
        if (*s == u'\r' && s[1] == u'\n')
            continue;
        destination[n++] = *s;
    }
    destination[n] = 0;
    return n;
}

int LfToCrLf(char16_t* destination, const char16_t* source)
{
    if (!destination || !source)
        return 0;
    // Each line feed adds a unit, so the destination needs room for up to twice the source length
    // plus the terminator, and it must not overlap the source. The text should hold bare line
    // feeds: an existing "\r\n" comes out as "\r\r\n".
    int n = 0;
    for (const char16_t* s = source; *s; ++s) {
        if (*s == u'\n')
            destination[n++] = u'\r';
        destination[n++] = *s;
    }
    destination[n] = 0;
    return n;
}
