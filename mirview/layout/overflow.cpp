/*
 * Moves lines of text between linked frames, and adds or removes pages as the text grows or
 * shrinks. OverflowFrameText sends a frame's tail to the next linked frame, or through
 * AppendOverflowPage to a later or new page; PullLinesFromNextFrame works the other way, and
 * DeleteEmptyPagesAfter clears away pages left empty. Caret, undo and display work goes through
 * optional hooks in FlowServices, which are tested before use. Moved lines are marked for
 * relayout, not laid out, so their positions are not final when these functions return.
 */
#include "layout/overflow.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"

namespace {

TCFlowServices& S() { return FlowServices(); }

// The value 10 counts only in a node of kind 0, and the cast compares just its low 16 bits.
bool IsParagraphEnd(const TCCharNode& n) { return n.kind == 0 && uint16_t(n.value) == 10; }

// A frame whose lines all went elsewhere gives up its line list.
void DropEmptyLineList(TCFrame* frame)
{
    // A list that still holds a line is left alone, so this can follow a move that took only the
    // frame's tail.
    if (TCLineList* list = frame->GetLineList(); list && !list->GetFirst())
        frame->SetContent(nullptr);
}

TCCaret* CaretOf(CZelDoc* doc) { return S().caret ? S().caret(doc) : nullptr; }

// Pagination mode 1: odd and even pages mirror their side margins.
bool MirroredFacingPages(CZelDoc* doc) { return doc->GetPagination() && doc->GetPagination()->m_optionA == 1; }

// Gives every frame of a new list its document-wide id; false once the document has no id left
// (the frames then must not be kept).
bool NumberNewFrames(CZelDoc* doc, TCFrameList& list)
{
    // Frames ahead of the failing one already have their ids, so the callers discard the whole
    // list, not a part of it.
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f))
        if (!(f->m_id = doc->NewFrameId()))
            return false;
    return true;
}

} // namespace

// Takes body and cell text and refuses other frame types with 0. A result of 1 means the overflow
// was dealt with, which for the last piece of a cell happens without moving a line.
int OverflowFrameText(CZelDoc* doc, TCPage* page, TCFrame* frame, TCLine* line)
{
    if (!doc || !page || !frame || !line)
        return 0;
    if (frame->m_type != TCFrame::kBodyText && frame->m_type != TCFrame::kCellText)
        return 0;
    frame->GetContent();

    if (frame->m_type == TCFrame::kCellText) {
        if (TCFrame* next = GetNextLinkedFrame(frame)) {
            MoveLinesToFrame(line, next, 0);
            return 1;
        }
        // The last piece of a cell grows instead of flowing on.
        if (S().cellContinuation && S().setCellContinuation) {
            // Code 1 becomes 0 and code 2 becomes 3; other codes stay as they are.
            const int code = S().cellContinuation(frame);
            if (code == 1)
                S().setCellContinuation(frame, 0);
            else if (code == 2)
                S().setCellContinuation(frame, 3);
        }
        return 1;
    }

    TCFrame* next = GetNextLinkedFrame(frame);
    if (!next)
        return AppendOverflowPage(doc, page, frame, line);

    // A frame not yet tied to a page counts as lying on the page passed in.
    TCPage* framePage = frame->GetPage() ? frame->GetPage() : page;
    if (framePage->m_paper.m_further[0] && LayoutState().typingCompositionMode == 2) {
        if (line == page->GetLastLine()) {
            TCLine* caretLine = S().caretLine ? S().caretLine(doc) : nullptr;
            if (caretLine && caretLine->GetPage())
                caretLine->GetPage()->m_paper.m_further[2] = 1;
            // Without a caret line this holds too, since line is not null; only the caret's own
            // line goes on to the insertion below.
            if (line != caretLine)
                return AppendOverflowPage(doc, page, frame, line);
        }
        // A next frame on the same page is a later column and needs no page in between. Otherwise,
        // with this frame on page 3 and next on page 4, the new page becomes 4 and the old one 5.
        // If no page can be made, next is still the old frame and takes the lines.
        if (next->GetPage() != framePage) {
            TCPage* following = next->GetPage();
            if (TCFrame* inserted = InsertNewPage(doc, framePage->m_pageNumber, 0)) {
                next = inserted;
                if (S().recordPageInsertion)
                    S().recordPageInsertion(doc, inserted->GetPage(), following);
            }
            // One composition of typed input inserts at most one such page.
            LayoutState().typingCompositionMode = 1;
        }
    }
    MoveLinesToFrame(line, next, 0);
    DropEmptyLineList(frame);
    return 1;
}

int AppendOverflowPage(CZelDoc* doc, TCPage* page, TCFrame* frame, TCLine* line)
{
    if (!doc || !page || !frame || !line || frame->m_type != TCFrame::kBodyText || LayoutState().notePass)
        return 0;
    // The search starts at the page's last frame, not at frame, so the target lies beyond the
    // page's remaining columns. A following page that is already linked is used before a new one
    // is made.
    TCFrame* target = GetNextLinkedFrame(page->GetLastFrame());
    if (!target) {
        target = InsertNewPage(doc, page->m_pageNumber, 0);
        // A page made for the overflow goes with the undo of the edit that caused it, and so do
        // the frame ids it took.
        if (target && S().recordPageInsertion)
            S().recordPageInsertion(doc, target->GetPage(), nullptr);
    }
    // With no page to go to, the lines stay in frame and are prepared for a fresh layout there.
    if (!target) {
        ResetLinesFrom(doc, frame, line);
        return 0;
    }
    TCLineList* targetList = target->EnsureLineList();
    if (!targetList)
        return 0;
    // The page's later columns go on ahead of the overflow, keeping their order.
    TCFrameList& body = page->GetBodyFrames();
    // Prepending from the last column backwards keeps the reading order. With columns A, B and C
    // and the overflow in A, C's lines go over first, B's go in front of them, and the move after
    // this loop puts A's tail ahead of both.
    if (frame->GetOwnerList() == &body) {
        for (TCFrame* f = body.GetLast(); f && f != frame;) {
            TCFrame* prev = body.GetPrev(f);
            if (TCLineList* list = f->GetLineList()) {
                PrependLineList(targetList, list);
                f->SetContent(nullptr);
            }
            f = prev;
        }
    }
    MoveLinesToFrame(line, target, 0);
    DropEmptyLineList(frame);
    return 1;
}

// Takes line and those behind it in its list to the front of target's list. A result of 0 means
// nothing moved: line is in no list, or target already uses the same one.
int MoveLinesToFrame(TCLine* line, TCFrame* target, int invalidate)
{
    if (!line || !target)
        return 0;
    TCLineList* source = line->GetOwner();
    if (!source || !source->FindLineIndex(line))
        return 0;
    TCLineList* targetList = target->EnsureLineList();
    if (!targetList || targetList == source)
        return 0;
    // Has to come before the lines are taken out, while the span up to the paragraph's last line
    // is still in one list.
    if (invalidate && S().invalidateLineSpan)
        S().invalidateLineSpan(line->GetDocument(), line, line->GetParagraphLastLine(), 0, nullptr);
    // The lines gather in a list of their own, since prepending them to the target one by one
    // would reverse them.
    TCLineList moving;
    for (TCLine* l = line; l;) {
        TCLine* next = source->GetNext(l);
        source->RemoveLine(l);
        moving.AddTail(l);
        l->SetY(0);
        SetLineRelayoutPending(l, true);
        l = next;
    }
    PrependLineList(targetList, &moving);
    return 1;
}

// Moves source's first line to the end of frame. If that empties a body or cell frame, the pull
// goes on down the chain. With one line in B and two in C, pulling into A moves B's line to A and
// C's first line to B, then stops because C still has a line.
int PullLinesFromNextFrame(TCFrame* frame, TCFrame* source)
{
    TCLine* line = source && frame ? source->GetFirstLine() : nullptr;
    if (!line)
        return 0;
    for (;;) {
        TCLineList* from = source->GetLineList();
        if (!from)
            return 0;
        TCLineList* to = frame->EnsureLineList();
        if (!to || to == from)
            return 0;
        from->RemoveLine(line);
        to->AddTail(line);
        SetLineRelayoutPending(line, true);
        // Other frame types give up one line and no chain is followed.
        if (source->m_type != TCFrame::kBodyText && source->m_type != TCFrame::kCellText)
            return 1;
        TCLine* next = NextLineToPull(frame, line, source);
        if (!next)
            return 1;
        // The frame just emptied becomes the one to fill, and the frame holding the next line
        // becomes the source.
        frame = source;
        source = next->GetFrame();
        line = next;
        if (!source)
            return 1;
    }
}

// Gives a line only once source has run empty. By then line already sits in frame, so its
// GetNextLine looks past the emptied source.
TCLine* NextLineToPull(TCFrame* frame, TCLine* line, TCFrame* source)
{
    if (!frame || !line || !source || source->GetFirstLine() || !line->GetOwner())
        return nullptr;
    TCLine* next = line->GetOwner()->GetNextLine(line);
    if (!next)
        return nullptr;
    // Break kind 2 holds the next line back only between frames of the same page; across pages the
    // pull goes on.
    if (GetLineBreakKind(line) != 2 || frame->GetPage() != source->GetPage())
        return next;
    return nullptr;
}

// The kind is read from the flags of the paragraph end, not of other nodes. The comparison is
// exact, so flags of 3 give 0, as does a line without a paragraph end.
int GetLineBreakKind(const TCLine* line)
{
    const TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    if (!nodes || nodes->GetSize() == 0)
        return 0;
    auto kindOf = [](const TCCharNode& n) { return n.flags == 2 ? 2 : n.flags == 1 ? 1 : 0; };
    const TCCharNode& last = (*nodes)[nodes->GetSize() - 1];
    if (IsParagraphEnd(last))
        return kindOf(last);
    // A line may still have nodes behind its paragraph end, as before ResetLinesFrom splits it, so
    // the first end found counts.
    for (int i = 0; i < nodes->GetSize(); ++i)
        if (IsParagraphEnd((*nodes)[i]))
            return kindOf((*nodes)[i]);
    return 0;
}

// Works out paragraph flags, anchors and positions anew for line and those behind it in the list.
// It runs front to back because a line's first flag depends on the last flag of the line before
// it.
void ResetLinesFrom(CZelDoc* doc, TCFrame* frame, TCLine* line)
{
    TCLineList* list = frame ? frame->GetLineList() : nullptr;
    if (!list || !line || line->GetOwner() != list)
        return;
    for (TCLine* l = line; l;) {
        TCLine* next = list->GetNext(l);
        // After a removal l is not touched again; next was read beforehand for this reason.
        if (!LineHasNodes(l) && S().removeEmptyLine && S().removeEmptyLine(l, CaretOf(doc), 0)) {
            l = next;
            continue;
        }
        l->SetY(-1);
        SetLineRelayoutPending(l, true);
        TCLine* prev = list->GetPrev(l);
        // Both flags are cleared before being set again, so one left from an earlier layout cannot
        // survive.
        uint8_t byte0 = l->GetFlagByte(0) & uint8_t(~(kLineParaFirst | kLineParaLast));
        if (!prev || prev->IsParagraphLast())
            byte0 |= kLineParaFirst;
        l->SetFlagByte(0, byte0);
        if (TCCharNodeArray* nodes = l->GetNodes()) {
            int end = -1;
            for (int i = 0; i < nodes->GetSize(); ++i) {
                const TCCharNode& n = (*nodes)[i];
                if (IsParagraphEnd(n)) {
                    end = i;
                    break;
                }
                // The node's value is the id of the frame it stands for. If that frame is anchored
                // to another line, its anchor moves to this line and index; one without an anchor
                // line is left alone.
                if (n.IsObject() && doc)
                    if (TCFrame* anchored = doc->FindFrameById(int32_t(n.value));
                        anchored && anchored->m_anchorLine && anchored->m_anchorLine != l) {
                        anchored->m_anchorLine = l;
                        anchored->m_anchorIndex = uint16_t(i);
                    }
            }
            if (end >= 0) {
                l->SetFlagByte(0, uint8_t(l->GetFlagByte(0) | kLineParaLast));
                // Nodes behind the paragraph end belong to another paragraph: with the end at
                // index 4 of 9 nodes, the split is at 5. next is read again so that a line the
                // split puts behind l gets the same treatment, including the objects this scan did
                // not reach.
                if (end + 1 < nodes->GetSize() && S().splitLine) {
                    S().splitLine(l, end + 1, nullptr, CaretOf(doc));
                    next = list->GetNext(l);
                }
            }
        }
        l = next;
    }
}

// Adds a page after page n, or before it when before is set, modelled on an existing one. Returns
// the new page's first body text frame; null can also mean that the page was added but has no such
// frame.
TCFrame* InsertNewPage(CZelDoc* doc, int n, int before)
{
    if (!doc || n == 0)
        return nullptr;
    TCPageArray* pages = doc->GetPageArray();
    if (!pages)
        return nullptr;
    // With mirrored margins the model must have the new page's parity. After page 5 the new page
    // is 6, so page 4 at index 3 serves; before page 5 it becomes 5 itself, so the present page 5
    // serves. After page 1 there is no earlier page of even number, so the second master steps in,
    // or page 1 if there is none.
    TCPage* source = nullptr;
    if (!MirroredFacingPages(doc))
        source = pages->GetAt(n - 1);
    else if (n < 2 && !before && doc->GetMasterPages() && doc->GetMasterPages()->GetSize() > 1)
        source = doc->GetMasterPages()->GetAt(1);
    else if (n < 2)
        source = pages->GetAt(n - 1);
    else
        source = pages->GetAt(before ? n - 1 : n - 2); // the page of the same parity
    if (!source)
        return nullptr;

    auto page = std::make_unique<TCPage>(pages);
    page->m_paper = source->m_paper;
    page->m_layout = source->m_layout;
    page->m_masterPageNumber = source->m_masterPageNumber;
    // Only the kShowMaster bit comes from the source; the new page keeps its own other flags.
    page->m_pageFlags = (page->m_pageFlags & ~TCPage::kShowMaster) | (source->m_pageFlags & TCPage::kShowMaster);
    // A page made while master pages are edited shows no master of its own.
    if (doc->IsMasterPageMode()) {
        page->m_pageFlags &= ~TCPage::kShowMaster;
        page->m_masterPageNumber = 0;
    }
    if (!before && (doc->m_flags & 0x20000000))
        page->m_layout.KeepLastRegion();
    page->CreateBodyFrames();
    // The ids are given out while the page is still owned here, so a failure destroys it with its
    // frames and leaves the page array untouched.
    if (!NumberNewFrames(doc, page->GetBodyFrames()))
        return nullptr; // the document has no frame id left: no page is added
    TCPage* inserted = page.get();
    if (before)
        pages->InsertPageBefore(n, std::move(page));
    else
        pages->InsertPage(n, std::move(page));
    if (S().copyHeaderFooterToPage)
        S().copyHeaderFooterToPage(doc, inserted->m_pageNumber, source, 3);
    // The pages behind the new one have moved up by one and changed parity, so their side margins
    // may have to swap.
    if (MirroredFacingPages(doc))
        MirrorFacingPageLayouts(doc, inserted->m_pageNumber + 1);
    if (CaretOf(doc) && !LayoutState().notePass && S().refreshPageIndicator)
        S().refreshPageIndicator(doc);
    for (TCFrame* f = inserted->GetBodyFrames().GetFirst(); f; f = inserted->GetBodyFrames().GetNext(f))
        if (f->m_type == TCFrame::kBodyText)
            return f;
    return nullptr;
}

// Goes from page first to the end looking for pages whose margins are the reverse of what their
// number calls for. Pages of another size than the master, or with margins of their own, are left
// alone.
void MirrorFacingPageLayouts(CZelDoc* doc, int first)
{
    if (!doc || !MirroredFacingPages(doc) || !doc->GetMasterPages())
        return;
    const TCPage* masters[2] = {doc->GetMasterPages()->GetAt(0), doc->GetMasterPages()->GetAt(1)};
    if (!masters[0] || !masters[1])
        return;
    TCPageArray* pages = doc->GetBodyPages();
    for (int number = std::max(first, 1); number <= pages->GetSize(); ++number) {
        TCPage* page = pages->GetAt(number - 1);
        const TCPage* master = masters[number % 2 == 1 ? 0 : 1];
        if (!page || page->m_paper.m_width != master->m_paper.m_width ||
            page->m_paper.m_height != master->m_paper.m_height || page->m_layout.m_left != master->m_layout.m_right ||
            page->m_layout.m_right != master->m_layout.m_left)
            continue;
        if (page->m_layout.m_left == page->m_layout.m_right)
            break;
        // A page with left 1000 and right 1400 gives dx 400, and its left margin becomes 1400.
        // This is worked out before the layout is overwritten below; the casts keep a negative
        // difference signed.
        const int32_t dx = int32_t(page->m_layout.m_right) - int32_t(page->m_layout.m_left);
        for (TCFrameList* list : {&page->GetBodyFrames(), &page->GetLayoutFrames()}) {
            ShiftFrameList(list, dx, 0);
            if (S().offsetFrameText)
                for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
                    S().offsetFrameText(doc, f, dx, 0, 0);
        }
        page->m_layout = master->m_layout;
    }
}

// Shifts the rectangles alone and keeps their size; text positions are left to the offsetFrameText
// hook.
void ShiftFrameList(TCFrameList* list, int32_t dx, int32_t dy)
{
    if (!list)
        return;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        f->m_rect.left += dx;
        f->m_rect.right += dx;
        f->m_rect.top += dy;
        f->m_rect.bottom += dy;
    }
}

TCFrame* EnsurePageFrames(CZelDoc* doc, TCPage* page)
{
    if (!doc || !page)
        return nullptr;
    if (TCFrame* first = page->GetFirstFrame())
        return first;
    page->CreateBodyFrames();
    if (!NumberNewFrames(doc, page->GetBodyFrames())) {
        // Leaves the page without frames again, so a later call starts afresh instead of returning
        // a frame without an id.
        page->GetBodyFrames().RemoveAll();
        return nullptr;
    }
    return page->GetFirstFrame();
}

// Deletes the empty pages from number n on, n itself included, and returns 1 if any went.
int DeleteEmptyPagesAfter(CZelDoc* doc, int n)
{
    if (!doc || LayoutState().pageDeletionLock)
        return 0;
    TCPageArray* pages = doc->GetPageArray();
    if (!pages)
        return 0;
    // Index n - 2 is page n - 1, the one ahead of the range. A footnote frame without lines is
    // taken off it, as it would otherwise still hold space there.
    if (TCPage* before = pages->GetAt(n - 2); before && !LayoutState().notePass) {
        TCFrame* notes = before->GetFootnoteFrame();
        if (notes && (!notes->GetLineList() || !notes->GetFirstLine())) {
            before->GetLayoutFrames().DeleteFrame(notes);
            if (S().rebuildRunAroundArray)
                S().rebuildRunAroundArray(before);
        }
    }
    const bool keep = S().undoCollectsDeletedPages && S().keepDeletedPages && !LayoutState().documentLoading &&
                      S().undoCollectsDeletedPages(doc);
    std::vector<std::unique_ptr<TCPage>> kept;
    bool deleted = false;
    // Runs of empty pages go in one deletion each, so the views hear of one renumbering per run.
    // A document keeps at least its first page.
    int runEnd = 0;
    // A run spans runStart to runEnd, and a runEnd of 0 means none is open. Of 8 pages with 5, 7
    // and 8 empty, page 6 closes the run 7 to 8 and page 4 closes the run 5 to 5.
    auto flush = [&](int runStart) {
        if (runEnd == 0)
            return;
        // Going backwards and inserting at the front leaves kept in page order, also across runs,
        // since later runs lie nearer the start.
        if (keep)
            for (int i = runEnd; i >= runStart; --i)
                kept.insert(kept.begin(), pages->TakeAt(i - 1));
        pages->DeletePages(runStart, runEnd - runStart + 1, !keep);
        deleted = true;
        runEnd = 0;
    };
    // Walking from the end means a deletion does not renumber the pages still to be looked at.
    int number = pages->GetSize();
    for (; number >= std::max(n, 2); --number) {
        TCPage* page = pages->GetAt(number - 1);
        if (page && page->IsEmpty(false)) {
            // Anchored frames may still point to this page, so they are cut loose while it exists.
            DetachFramesFromPage(doc, page);
            if (runEnd == 0)
                runEnd = number;
        } else {
            flush(number + 1);
        }
    }
    // Closes a run that reaches the lowest page looked at; the loop has left number one below it.
    flush(number + 1);
    if (!kept.empty())
        S().keepDeletedPages(doc, std::move(kept));
    return deleted ? 1 : 0;
}

// The last line of the body text chain marks the last page in use, and the search for empty pages
// starts at the one after it.
int DeleteEmptyTrailingPages(CZelDoc* doc)
{
    TCLine* first = doc ? doc->GetFirstBodyLine() : nullptr;
    TCLine* last = first ? first->GetChainLastLine() : nullptr;
    TCPage* page = last ? last->GetPage() : nullptr;
    if (!page)
        return 0;
    return DeleteEmptyPagesAfter(doc, page->m_pageNumber + 1);
}

void DetachFramesFromPage(CZelDoc* doc, TCPage* page)
{
    TCFrameList* list = doc ? doc->GetAnchoredFrameList() : nullptr;
    if (!list || !page)
        return;
    // The frames stay in the anchored list and lose just their page, so the walk can go on while
    // it changes them.
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
        if (f->GetPage() == page)
            f->SetPage(nullptr, 5);
}

// The lines keep their order ahead of target's own, which the callers rely on; null on either side
// does nothing.
void PrependLineList(TCLineList* target, TCLineList* lines)
{
    if (!target || !lines)
        return;
    target->PrependList(lines);
}
