// Page setup: reading a page's paper and layouts, applying them to one page, all pages or the
// pages of one paper size (rebuilding the body frames and keeping their text), and the heights
// a region's or a frame's text needs.
#include "editing/pagesetup.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/appenv.h"
#include "app/zelapp.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/headerfooter.h"
#include "editing/noteareas.h"
#include "editing/editstate.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/gdi/muldiv.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/paraatt.h"
#include "print/pagelayout.h"
#include "undo/undomanager.h"
#include "undo/undopage.h"

namespace {

// With m_optionA at 1 the two layouts alternate over the pages; with another value
// TakesFirstLayout answers false for every page, so the second layout (b, layoutB) serves the
// whole document.
bool FacingPages(const TCPagination& pagination) { return pagination.m_optionA == 1; }

// Edits of the page setup are refused on a read-only document (unless it is being loaded or the
// program itself edits it) and while a quick formula is entered.
bool PageSetupRefused(const CZelDoc* doc)
{
    // Tested before the document, so a quick formula blocks the change even for program edits and
    // while loading.
    if (EditState().quickFormula)
        return true;
    // A null document is not refused here, so callers test for it themselves and report
    // kNoPageErrorCode or return.
    return doc && (doc->m_flags & CZelDoc::kReadOnly) && !g_bDocumentLoading && !EditState().programEdit;
}

using WaitCursorScope = TCWaitCursorScope;

void ShowTextCaret(TCCaret* caret, bool visible)
{
    // A caret in another mode is left as it is, both when hiding and when showing again.
    if (!caret || caret->m_mode != TCCaret::kText)
        return;
    if (visible)
        caret->ShowCaret();
    else
        caret->HideCaret();
}

TCLine* NextAlongChain(TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

// Lays the text between two lines out again as a whole (every line marked, the full-relayout
// mark set for the composer).
void ReflowRange(CZelDoc* doc, TCLine* first, TCLine* last)
{
    if (!doc || !first)
        return;
    // The marks must be set before ReflowLines runs. A null last lets the walk go on to the end of
    // the chain, so callers keep the last line they found instead of overwriting it with null.
    for (TCLine* l = first; l; l = NextAlongChain(l)) {
        SetLineRelayoutPending(l, true);
        if (l == last)
            break;
    }
    SetFullRelayout(true);
    ReflowLines(doc, first, last, 0);
    // The full-relayout mark is not tied to this range, so it has to be taken back at once or
    // later small reflows would run as full ones too.
    SetFullRelayout(false);
}

// Frames built for a page from its layout get ids from the document's counter.
void NumberFrames(CZelDoc* doc, TCFrameList& list, TCFrame* from)
{
    // Starts at the given frame and goes to the end of its list; a null start does nothing, and
    // without a document the frames get id 0.
    for (TCFrame* f = from; f; f = list.GetNext(f))
        f->m_id = doc ? doc->NewFrameId() : 0;
}

// Step 3 of a page's rebuild: new body frames for the layout, the old ones' ids kept in order and
// their text moved across, the old frames freed.
void RebuildBodyFrames(CZelDoc* doc, TCPage* page, TCCaret* caret)
{
    TCFrameList& body = page->GetBodyFrames();
    // No old text to carry over, as on a master page just made or a page whose former layout had
    // no columns. The first new frame is given its starting text here, and the caret is left
    // alone.
    if (body.IsEmpty()) {
        if (TCFrame* first = page->CreateBodyFrames()) {
            NumberFrames(doc, body, first);
            EnsureFrameText(doc, first, false);
        }
        return;
    }
    std::vector<std::unique_ptr<TCFrame>> old;
    // Frames are taken out of the list but stay alive in old until the function returns, because
    // their ids, their lines and the caret's pointer to them are still needed. The list must be
    // empty before CreateBodyFrames, so that the walk after it finds just the new frames.
    while (TCFrame* f = body.GetFirst()) {
        body.RemoveFrame(f);
        old.emplace_back(f);
    }
    page->CreateBodyFrames();
    std::vector<TCFrame*> made;
    for (TCFrame* f = body.GetFirst(); f; f = body.GetNext(f))
        made.push_back(f);
    // Ids go over by position. Old ids 5, 6, 7 and two new frames give 5, 6; with four new frames
    // they give 5, 6, 7 and a fresh one from the document.
    for (size_t i = 0; i < made.size(); ++i)
        made[i]->m_id = i < old.size() ? old[i]->m_id : (doc ? doc->NewFrameId() : 0);
    // Old frame n's text goes to new frame n, the text of frames beyond the new count to the
    // last new one, so the text keeps its order.
    for (size_t i = 0; i < old.size() && !made.empty(); ++i) {
        // With three old frames and two new ones, frame 0 goes to 0, frame 1 to 1 and frame 2 to
        // min(2, 1) = 1, where its lines follow those of frame 1.
        TCFrame* target = made[std::min(i, made.size() - 1)];
        // Done before the test for lines, so the caret also leaves an old frame that holds no
        // text.
        if (caret && caret->m_frame == old[i].get())
            caret->m_frame = target;
        TCLineList* lines = old[i]->GetLineList();
        if (!lines || !lines->GetFirst())
            continue;
        // The lines are marked while they can still be walked in the old frame's list, before
        // AppendList takes them over.
        for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l))
            SetLineRelayoutPending(l, true);
        if (TCLineList* to = target->EnsureLineList())
            to->AppendList(lines);
    }
    // Still true only when the layout made no frames at all, since the loop above has otherwise
    // moved the caret. The pointer must go before old frees the frame.
    if (caret)
        for (const auto& f : old)
            if (caret->m_frame == f.get())
                caret->m_frame = nullptr;
}

// The page's note areas become one (the first takes the others' text), so that a layout with
// fewer columns keeps one area.
void MergeNoteAreas(TCPage* page)
{
    // Works on the layout frames, which can hold other kinds too, hence the type test. Areas are
    // joined in list order, so the notes keep their sequence, and the next frame is fetched before
    // the current one is deleted.
    TCFrameList& list = page->GetLayoutFrames();
    TCFrame* first = page->GetFootnoteFrame();
    if (!first)
        return;
    for (TCFrame* f = list.GetNext(first); f;) {
        TCFrame* next = list.GetNext(f);
        if (f->m_type == TCFrame::kFootnoteArea) {
            if (TCLineList* lines = f->GetLineList(); lines && lines->GetFirst())
                if (TCLineList* to = first->EnsureLineList())
                    to->AppendList(lines);
            list.DeleteFrame(f);
        }
        f = next;
    }
}

void CopyLayoutByRule(TCPage* page, const TCPagination& pagination, const TCPageLayout& a, const TCPageLayout& b)
{
    // Chosen by m_pageNumber, so the page must already carry its right number when this is called.
    page->m_layout = TakesFirstLayout(pagination, page->m_pageNumber) ? a : b;
}

// The line's height with its spacing and extra line spacing.
int32_t LineAllowance(CZelDoc* doc, const TCLine* line)
{
    return line->GetHeight() + GetLineSpacingExtra(doc, line, false);
}

// How a frame's text ends: 0 plainly, 1 with a column break, 2 with a page break.
int FrameTextBreak(const TCFrame* frame)
{
    // Only the very last character of the frame counts: a break further up does not show here, and
    // a frame without lines or characters ends plainly.
    const TCLine* last = frame->GetLastLine();
    const TCCharNodeArray* nodes = last ? last->GetNodes() : nullptr;
    if (!nodes || nodes->GetSize() == 0)
        return 0;
    const TCCharNode& n = (*nodes)[nodes->GetSize() - 1];
    // A node counts as a paragraph end when its code is 10 and it is of kind 0, or of kind 4 with
    // bit 0x20 clear.
    const bool paragraphEnd = (n.kind == 0 || (n.kind == 4 && !(n.flags & 0x20))) && n.TextCode() == 10;
    if (!paragraphEnd)
        return 0;
    // The flags are compared as a whole, not bit by bit: a paragraph end with flags 3 yields 0,
    // neither 1 nor 2.
    if (n.flags == 1)
        return 1;
    if (n.flags == 2)
        return 2;
    return 0;
}

bool SamePageSettings(const TCPage& page, const TCPaperSize& paper, const TCPageLayout& layout)
{
    // Lets ApplyPageSetups skip pages that already have what they should, so that its passes come
    // to an end.
    const TCPaperSize& p = page.m_paper;
    return p.m_width == paper.m_width && p.m_height == paper.m_height && p.m_code == paper.m_code
           && p.m_landscape == paper.m_landscape && page.m_layout == layout;
}

// Some body page holds more than an empty paragraph.
bool DocumentHasBodyText(const CZelDoc* doc)
{
    TCPageArray* pages = doc->GetBodyPages();
    // A page without a first line counts as empty, so layouts without columns do not trigger the
    // question about removing text.
    for (int i = 0; pages && i < pages->GetSize(); ++i)
        if (pages->GetAt(i)->GetFirstLine() && !pages->GetAt(i)->IsEmpty(true))
            return true;
    return false;
}

} // namespace

bool TakesFirstLayout(const TCPagination& pagination, int pageNumber)
{
    // With facing pages and m_optionB set, pages 1, 3, 5 take the first layout and 2, 4, 6 the
    // second; with it clear the two change places. Without facing pages nobody takes the first.
    if (!FacingPages(pagination))
        return false;
    const bool odd = pageNumber % 2 != 0;
    return pagination.m_optionB ? odd : !odd;
}

// ---- reading ----

int TCZelOp::GetPageSetup(TCPagination* pagination, TCPaperSize* paper, TCPageLayout* layoutA, TCPageLayout* layoutB)
{
    // The program's defaults are filled in first and then overwritten from the current page. With
    // no document or page they remain as the answer and the result is 0; null arguments are
    // skipped.
    if (const TCAppEnv* env = GetAppEnv()) {
        if (paper && env->GetPaperSize())
            *paper = *env->GetPaperSize();
        if (pagination && env->GetPagination())
            pagination->CopyFrom(*env->GetPagination());
    }
    if (layoutA)
        layoutA->LoadAppDefault(1);
    if (layoutB)
        layoutB->LoadAppDefault(2);
    TCPage* page = m_document ? GetCurrentPage(false) : nullptr;
    if (!page)
        return 0;
    return GetPageSetupOf(page, pagination, paper, layoutA, layoutB);
}

// Returns the page's number, or 0 with the outputs untouched when there is no document or page. A
// page stores just one layout, so for facing pages the other one is read from a neighbour.
int TCZelOp::GetPageSetupOf(TCPage* page, TCPagination* pagination, TCPaperSize* paper, TCPageLayout* layoutA,
                            TCPageLayout* layoutB)
{
    CZelDoc* doc = m_document;
    if (!doc || !page)
        return 0;
    if (pagination && doc->GetPagination())
        pagination->CopyFrom(*doc->GetPagination());
    if (paper)
        *paper = page->m_paper;
    const TCPagination* own = doc->GetPagination();
    TCPageArray* pages = page->GetOwner();
    const int index = pages ? pages->IndexOf(page) : -1;
    auto at = [&](int i) -> TCPage* { return pages && i >= 0 && i < pages->GetSize() ? pages->GetAt(i) : nullptr; };
    if (!own || !FacingPages(*own)) {
        if (layoutA)
            *layoutA = page->m_layout;
        if (layoutB)
            *layoutB = page->m_layout;
    } else if (TakesFirstLayout(*own, page->m_pageNumber)) {
        // The following page is asked first, then the one before; a lone page supplies both
        // layouts. With m_optionB set, page 3 pairs with page 4.
        TCPage* other = at(index + 1) ? at(index + 1) : at(index - 1) ? at(index - 1) : page;
        if (layoutA)
            *layoutA = page->m_layout;
        if (layoutB)
            *layoutB = other->m_layout;
    } else {
        // The mirror case asks the page before first, so page 4 pairs with page 3 and both members
        // of a pair report the same two layouts. With m_optionB clear, page 1 has none before it
        // and uses page 2.
        TCPage* other = at(index - 1) ? at(index - 1) : at(index + 1) ? at(index + 1) : page;
        if (layoutA)
            *layoutA = other->m_layout;
        if (layoutB)
            *layoutB = page->m_layout;
    }
    return page->m_pageNumber;
}

// Fills two parallel lists, entry i for body page i + 1, in the form ApplyPageSetups takes. False
// only when a list is missing; without a document the lists come back empty and the result is
// true.
bool TCZelOp::CollectPageSetups(TCPagination* pagination, std::vector<TCPaperSize>* papers,
                                std::vector<TCPageLayout>* layouts)
{
    if (!papers || !layouts)
        return false;
    papers->clear();
    layouts->clear();
    CZelDoc* doc = m_document;
    if (!doc)
        return true;
    if (pagination && doc->GetPagination())
        pagination->CopyFrom(*doc->GetPagination());
    TCPageArray* pages = doc->GetBodyPages();
    for (int i = 0; pages && i < pages->GetSize(); ++i) {
        papers->push_back(pages->GetAt(i)->m_paper);
        layouts->push_back(pages->GetAt(i)->m_layout);
    }
    return true;
}

// ---- applying ----

int TCZelOp::ApplyPageSetup(bool allPages, const TCPaperSize& paper, const TCPagination& pagination,
                            const TCPageLayout& layoutA, const TCPageLayout& layoutB)
{
    // Makes no undo record and asks nothing; ApplyChosenPageSetup does both before it calls this.
    return ApplyPageSetupFrom(allPages, m_document ? GetCurrentPage(false) : nullptr, paper, pagination, layoutA,
                              layoutB);
}

int TCZelOp::ApplyChosenPageSetup(bool allPages, const TCPaperSize& paper, const TCPagination& pagination,
                                  const TCPageLayout& layoutA, const TCPageLayout& layoutB)
{
    // The order matters: refusal and questions come first, so that saying no leaves pages and undo
    // history as they were; the undo record is made while the pages still have their old setup;
    // the change itself comes last.
    CZelDoc* doc = m_document;
    if (!doc || PageSetupRefused(doc))
        return 0;
    bool clearUndo = false;
    // Zero columns in region 0 means a page without body text, for which InitPageContent throws
    // the body frames away. One such layout of the two is enough to ask. The check of the page's
    // own text applies when a single page is changed.
    if (layoutA.m_columnCount[0] == 0 || layoutB.m_columnCount[0] == 0) {
        if (!allPages && !CanChangePageLayout(GetCurrentPage(false)))
            return 0;
        if (DocumentHasBodyText(doc)) {
            if (ShowResourceMessage(kRemoveBodyTextQuestion, 0, fw::MB_YESNO | fw::MB_ICONQUESTION | fw::MB_DEFBUTTON2)
                != fw::IDYES)
                return 0;
            // The removed text is not kept in a page setup record, so no record is made and the
            // history is emptied below.
            clearUndo = true;
        }
    }
    if (m_view)
        m_view->Invalidate(nullptr, true);
    if (TCUndoManager* undo = GetUndoManager(); undo && !EditState().bulkLoad && undo->m_recording) {
        std::unique_ptr<TCUndoRecord> record;
        if (!clearUndo)
            record.reset(TCUndoManager::CreatePageSetupRecord(this, allPages ? 1 : 0, paper, pagination, layoutA,
                                                              layoutB));
        // Without a record of this change, older steps would be undone against pages they were not
        // recorded on, so the whole history goes.
        if (!record || !undo->PushAction(undo::kPageSetup, record))
            undo->Clear();
    }
    return ApplyPageSetup(allPages, paper, pagination, layoutA, layoutB);
}

// Rebuilds the frames of one page or all, then places the pages and lets FinishPageChange lay the
// text out. Returns 1 when applied, 0 when refused or without a page.
int TCZelOp::ApplyPageSetupFrom(bool allPages, TCPage* current, const TCPaperSize& paper,
                                const TCPagination& pagination, const TCPageLayout& layoutA,
                                const TCPageLayout& layoutB)
{
    CZelDoc* doc = m_document;
    if (PageSetupRefused(doc))
        return 0;
    WaitCursorScope wait;
    if (!doc || !current) {
        ModelShowErrorCode(kNoPageErrorCode);
        return 0;
    }
    // Hidden until FinishPageChange shows it again. The early returns stand above this line, so
    // none of them leaves the caret hidden.
    ShowTextCaret(m_caret, false);
    // The caller may hand in the document's own pagination, which must not be copied onto itself.
    if (TCPagination* own = doc->GetPagination(); own && own != &pagination)
        own->CopyFrom(pagination);
    const uint32_t masterMode = doc->m_flags & CZelDoc::kMasterPageMode;
    TCLine* first = nullptr;
    TCLine* last = nullptr;
    if (allPages) {
        DeselectAll();
        if (!(doc->m_flags & CZelDoc::kWebLayout))
            ApplyPageSetupToMasterPages(doc, paper, pagination, layoutA, layoutB);
        // With master page mode on, InitPageContent would drop the body frames instead of moving
        // their text. The bit saved in masterMode is put back by FinishPageChange.
        doc->m_flags &= ~CZelDoc::kMasterPageMode;
        TCPageArray* pages = doc->GetBodyPages();
        for (int i = 0; i < pages->GetSize(); ++i)
            ApplyPageSetupToPage(pages->GetAt(i), paper, pagination, layoutA, layoutB);
        if (pages->GetSize() > 0) {
            // Read after the rebuild, so the range runs over the text as it now lies in the new
            // frames, from the first page to the last.
            first = pages->GetAt(0)->GetFirstLine();
            last = pages->GetAt(pages->GetSize() - 1)->GetLastLine();
        }
        PlacePages(pages, 1);
    } else {
        ApplyPageSetupToPage(current, paper, pagination, layoutA, layoutB);
        first = current->GetFirstLine();
        last = current->GetLastLine();
        // Pages before the changed one keep their places, so placing starts at its number.
        PlacePages(doc->GetPageArray(), int16_t(current->m_pageNumber));
    }
    FinishPageChange(doc, first, last, masterMode);
    return 1;
}

// The common end of a page change: lays out the text from first to last, brings the page positions
// up to date, restores the mode bits in masterMode (0 for none), and marks and redraws the
// document. Callers must have rebuilt the frames and called PlacePages before.
void TCZelOp::FinishPageChange(CZelDoc* doc, TCLine* first, TCLine* last, uint32_t masterMode)
{
    ComputeLayoutExtent();
    ReflowRange(doc, first, last);
    // The text may have taken pages or given some up.
    if (TCPageArray* pages = doc->GetPageArray(); pages && m_pagePositions.GetCount() != size_t(pages->GetSize())) {
        PlacePages(pages, 1);
        ComputeLayoutExtent();
    }
    if (masterMode && !(doc->m_flags & CZelDoc::kMasterPageMode)) {
        doc->m_flags |= masterMode;
        ComputeLayoutExtent();
    }
    doc->SetModifiedMark(true);
    doc->UpdateAllViews(nullptr);
    ShowTextCaret(m_caret, true);
    if (m_view)
        m_view->RefreshZoomAndScroll();
}

// Gives every page its own paper and layout, entry i for body page i + 1, without the odd and even
// rule. Entries without a partner in the other list are ignored.
int TCZelOp::ApplyPageSetups(const TCPagination& pagination, const std::vector<TCPaperSize>& papers,
                             const std::vector<TCPageLayout>& layouts)
{
    CZelDoc* doc = m_document;
    if (PageSetupRefused(doc))
        return 0;
    WaitCursorScope wait;
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    if (!pages || pages->GetSize() == 0) {
        ModelShowErrorCode(kNoPageErrorCode);
        return 0;
    }
    ShowTextCaret(m_caret, false);
    if (TCPagination* own = doc->GetPagination(); own && own != &pagination)
        own->CopyFrom(pagination);
    const uint32_t masterMode = doc->m_flags & CZelDoc::kMasterPageMode;
    doc->m_flags &= ~CZelDoc::kMasterPageMode;
    // Pages the text needs again after the layout (a setup with more room may have let some go)
    // are made by the layout from the page before them: they take their own settings in a further
    // pass, from the first page that has the wrong ones.
    const size_t wanted = std::min(papers.size(), layouts.size());
    size_t from = 0;
    // Say five setups are wanted and three pages exist. Pass 0 sets pages 1 to 3, and the reflow
    // makes pages 4 and 5 like page 3; pass 1 moves from past the first three and corrects the
    // rest; pass 2 finds nothing wrong and stops. The limit of wanted + 1 passes ends the loop
    // even if the page count keeps changing.
    for (size_t pass = 0; pass <= wanted; ++pass) {
        const size_t count = std::min(wanted, size_t(pages->GetSize()));
        while (from < count && SamePageSettings(*pages->GetAt(int(from)), papers[from], layouts[from]))
            ++from;
        if (from >= count)
            break;
        for (size_t i = from; i < count; ++i) {
            TCPage* page = pages->GetAt(int(i));
            page->m_paper = papers[i];
            page->m_layout = layouts[i];
            // Reads the page's new layout, so paper and layout have to be set first.
            InitPageContent(page);
        }
        PlacePages(pages, int16_t(from + 1));
        FinishPageChange(doc, pages->GetAt(int(from))->GetFirstLine(), pages->GetAt(pages->GetSize() - 1)->GetLastLine(),
                         masterMode);
    }
    return 1;
}

int TCZelOp::ApplyPageLayout(bool allPages, int32_t paperWidth, int32_t paperHeight, const TCPageLayout& layoutA,
                             const TCPageLayout& layoutB)
{
    CZelDoc* doc = m_document;
    if (PageSetupRefused(doc))
        return 0;
    TCPage* page = doc ? GetCurrentPage(false) : nullptr;
    if (!page) {
        ModelShowErrorCode(kNoPageErrorCode);
        return 0;
    }
    // The record takes both old layouts, which GetPageSetupOf must read before the change, and the
    // page's number instead of its pointer. ApplyPageLayoutAt then works from that number too.
    if (TCUndoManager* undo = GetUndoManager(); undo && !EditState().bulkLoad && undo->m_recording) {
        TCPageLayout oldA, oldB;
        GetPageSetupOf(page, nullptr, nullptr, &oldA, &oldB);
        std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreatePageNumberingRecord(
            allPages ? 1 : 0, page->m_pageNumber, paperWidth, paperHeight, oldA, oldB, layoutA, layoutB));
        if (!record || !undo->PushAction(undo::kPageNumbering, record))
            undo->Clear();
    }
    return ApplyPageLayoutAt(allPages, page->m_pageNumber, paperWidth, paperHeight, layoutA, layoutB);
}

int TCZelOp::ApplyPageLayoutAt(bool allPages, int pageNumber, int32_t paperWidth, int32_t paperHeight,
                               const TCPageLayout& layoutA, const TCPageLayout& layoutB)
{
    CZelDoc* doc = m_document;
    if (PageSetupRefused(doc))
        return 0;
    WaitCursorScope wait;
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    // The number is 1-based in the document's current page array; one out of range ends in the
    // error message.
    TCPage* current = pages && pageNumber >= 1 && pageNumber <= pages->GetSize() ? pages->GetAt(pageNumber - 1) : nullptr;
    if (!current) {
        ModelShowErrorCode(kNoPageErrorCode);
        return 0;
    }
    ShowTextCaret(m_caret, false);
    TCPagination fallback;
    const TCPagination& pagination = doc->GetPagination() ? *doc->GetPagination() : fallback;
    TCLine* first = nullptr;
    TCLine* last = nullptr;
    auto apply = [&](TCPage* page) {
        const TCPaperSize paper = page->m_paper; // the page keeps its paper
        ApplyPageSetupToPage(page, paper, pagination, layoutA, layoutB);
        if (!first)
            first = page->GetFirstLine();
        // A page without lines leaves the earlier value standing. A null last would make
        // ReflowRange run on to the end of the chain.
        if (TCLine* l = page->GetLastLine())
            last = l;
    };
    int16_t placeFrom = int16_t(pageNumber);
    if (!allPages) {
        apply(current);
    } else {
        // Pages of the same paper, compared in whole millimetres.
        const int32_t wantW = fw::MulDiv(paperWidth, 254, 14400);
        const int32_t wantH = fw::MulDiv(paperHeight, 254, 14400);
        for (int i = 0; i < pages->GetSize(); ++i) {
            TCPage* page = pages->GetAt(i);
            if (fw::MulDiv(page->m_paper.m_width, 254, 14400) != wantW
                || fw::MulDiv(page->m_paper.m_height, 254, 14400) != wantH)
                continue;
            // Placing must begin at the lowest changed page, which may lie before the page the
            // command was given for.
            placeFrom = std::min<int16_t>(placeFrom, int16_t(page->m_pageNumber));
            apply(page);
        }
    }
    PlacePages(pages, placeFrom);
    FinishPageChange(doc, first, last, 0);
    return 1;
}

// Sets the text direction of pages from to to, both 1-based and included; a range outside the
// document does nothing.
void TCZelOp::TurnBodyPages(int from, int to, int direction)
{
    CZelDoc* doc = m_document;
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    if (!pages || from < 1 || to > pages->GetSize() || from > to)
        return;
    ShowTextCaret(m_caret, false);
    TCLine* first = nullptr;
    TCLine* last = nullptr;
    for (int n = from; n <= to; ++n) {
        TCPage* page = pages->GetAt(n - 1);
        page->m_layout.m_vertical = uint8_t(direction);
        const TRect paper{0, 0, page->m_paper.m_width, page->m_paper.m_height};
        // The direction and the paper rectangle go in before the layout is worked out again, and
        // the frames are rebuilt from the result.
        page->m_layout.Recalculate(0, &paper, -1, -1, false);
        InitPageContent(page);
        if (!first)
            first = page->GetFirstLine();
        if (TCLine* l = page->GetLastLine())
            last = l;
    }
    PlacePages(pages, int16_t(from));
    FinishPageChange(doc, first, last, 0);
}

// Changes one page's settings and frames only. Placing the pages and laying out the text are left
// to the caller, so that many pages can be changed with a single reflow.
void TCZelOp::ApplyPageSetupToPage(TCPage* page, const TCPaperSize& paper, const TCPagination& pagination,
                                   const TCPageLayout& layoutA, const TCPageLayout& layoutB)
{
    if (!page)
        return;
    page->m_paper = paper;
    CopyLayoutByRule(page, pagination, layoutA, layoutB);
    InitPageContent(page);
}

// Makes the page's frames fit its layout in one of three ways: new frames without the old text in
// master page mode, no body frames for a layout without columns, and otherwise a rebuild that
// carries the text over.
void TCZelOp::InitPageContent(TCPage* page)
{
    CZelDoc* doc = m_document;
    if (!page)
        return;
    TCFrameList& body = page->GetBodyFrames();
    if (doc && doc->IsMasterPageMode()) {
        body.RemoveAll();
        page->CreateBodyFrames();
        return;
    }
    if (page->m_layout.m_columnCount[0] == 0) {
        // No body text on this page: frames anchored in its text go, floating ones lose their
        // anchor line.
        DeselectAll();
        // Must run before the body frames are removed, since the test follows each anchor line to
        // its frame and list. Frames anchored in text outside the body list, or on another page,
        // are not touched.
        if (TCFrameList* anchored = page->GetAnchoredFrameList())
            for (TCFrame* f = anchored->GetFirst(); f;) {
                TCFrame* next = anchored->GetNext(f);
                const bool onPage = f->GetPage() == page && f->m_anchorLine
                                    && f->m_anchorLine->GetFrame() && f->m_anchorLine->GetFrame()->GetOwnerList() == &body;
                if (onPage && !f->IsFloating())
                    anchored->DeleteFrame(f);
                else if (onPage)
                    f->m_anchorLine = nullptr;
                f = next;
            }
        // The caret must let go of a body frame before RemoveAll takes it away.
        if (m_caret && m_caret->m_frame && m_caret->m_frame->GetOwnerList() == &body)
            m_caret->m_frame = nullptr;
        body.RemoveAll();
        return;
    }
    RebuildBodyFrames(doc, page, m_caret);
    // The note areas become one at the first body frame's foot; the headers and footers take
    // the new text width.
    MergeNoteAreas(page);
    ResetPageFootnoteArea(doc, page);
    RepositionHeaderFooterFrames(doc, page, 3);
    if (!page->GetLayoutFrames().IsEmpty())
        RebuildRunAroundArray(page);
}

// ---- master pages ----

void ApplyPageSetupToMasterPages(CZelDoc* doc, const TCPaperSize& paper, const TCPagination& pagination,
                                 const TCPageLayout& layoutA, const TCPageLayout& layoutB)
{
    TCPageArray* masters = doc ? doc->GetMasterPages() : nullptr;
    if (!masters || masters->GetSize() == 0)
        return;
    const bool facing = FacingPages(pagination);
    // Facing pages need a master for each side. A missing second one is made as page 2, with the
    // layout the rule gives to even pages.
    if (facing && masters->GetSize() == 1) {
        auto second = std::make_unique<TCPage>(masters);
        second->m_paper = paper;
        second->m_layout = TakesFirstLayout(pagination, 2) ? layoutA : layoutB;
        second->m_pageNumber = 2;
        masters->InsertPage(1, std::move(second));
    }
    // Without facing pages just the first master changes; a second one stays as it is.
    const int count = facing ? std::min(2, masters->GetSize()) : 1;
    for (int i = 0; i < count; ++i) {
        TCPage* page = masters->GetAt(i);
        page->m_paper = paper;
        page->m_layout = TakesFirstLayout(pagination, i + 1) ? layoutA : layoutB;
        RebuildBodyFrames(doc, page, nullptr);
        // The text of a master page is laid out frame by frame, not as one range over the pages as
        // in the body.
        for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f))
            if (f->GetFirstLine())
                ReflowRange(doc, f->GetFirstLine(), f->GetLastLine());
    }
}

// Reads the masters into parallel lists that SetMasterPageSetups can put back, including how many
// masters there were.
void CollectMasterPageSetups(CZelDoc* doc, std::vector<TCPaperSize>& papers, std::vector<TCPageLayout>& layouts)
{
    papers.clear();
    layouts.clear();
    TCPageArray* masters = doc ? doc->GetMasterPages() : nullptr;
    for (int i = 0; masters && i < masters->GetSize(); ++i) {
        papers.push_back(masters->GetAt(i)->m_paper);
        layouts.push_back(masters->GetAt(i)->m_layout);
    }
}

void SetMasterPageSetups(CZelDoc* doc, const std::vector<TCPaperSize>& papers, const std::vector<TCPageLayout>& layouts)
{
    TCPageArray* masters = doc ? doc->GetMasterPages() : nullptr;
    const int count = int(std::min(papers.size(), layouts.size()));
    // Empty lists change nothing, so the masters cannot be reduced to none this way.
    if (!masters || count == 0)
        return;
    if (masters->GetSize() > count)
        masters->DeletePages(count + 1, masters->GetSize() - count, true);
    while (masters->GetSize() < count) {
        auto page = std::make_unique<TCPage>(masters);
        page->m_pageNumber = uint16_t(masters->GetSize() + 1);
        // InsertPage takes a 0-based index, so the current size appends. The new page has no body
        // frames yet and is therefore rebuilt in the loop below.
        masters->InsertPage(masters->GetSize(), std::move(page));
    }
    for (int i = 0; i < count; ++i) {
        TCPage* page = masters->GetAt(i);
        // With the same size and layout the existing frames still fit, so the remaining paper
        // fields are copied and the text stays untouched.
        if (page->m_paper.m_width == papers[size_t(i)].m_width
            && page->m_paper.m_height == papers[size_t(i)].m_height && page->m_layout == layouts[size_t(i)]
            && !page->GetBodyFrames().IsEmpty()) {
            page->m_paper = papers[size_t(i)];
            continue;
        }
        page->m_paper = papers[size_t(i)];
        page->m_layout = layouts[size_t(i)];
        RebuildBodyFrames(doc, page, nullptr);
        for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f))
            if (f->GetFirstLine())
                ReflowRange(doc, f->GetFirstLine(), f->GetLastLine());
    }
}

// ---- checks and heights ----

bool CanChangePageLayout(TCPage* page)
{
    // A null page is turned down without a message; the other refusals show one.
    if (!page)
        return false;
    int reason = 0;
    // One message at most is shown, and a later finding replaces an earlier one: on a page with
    // notes whose first paragraph began on the page before, the user reads
    // kPageTextComesFromMessage. Marked lines are reported at once and win over both.
    if (page->GetFootnoteFrame())
        reason = kPageHasNotesMessage;
    TCLine* first = page->GetFirstLine();
    TCLine* last = page->GetLastLine();
    if (first && !first->IsParagraphFirst())
        reason = kPageTextComesFromMessage;
    else if (last && !last->IsParagraphLast())
        reason = kPageTextGoesOnMessage;
    for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f)) {
        TCLineList* lines = f->GetLineList();
        for (TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l))
            if (l->GetLineFlag(3) || l->GetLineFlag(4) || l->GetNoteNumber() != 0) {
                ModelShowMessage(kPageHasMarkedLinesMessage, 0, fw::MB_ICONEXCLAMATION);
                return false;
            }
    }
    if (reason) {
        ModelShowMessage(reason, 0, fw::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// Estimates the height at which the region's text fills its columns evenly. 0 for a bad region or
// column, and as soon as one of its frames ends with a page break.
int32_t ComputeRegionHeight(CZelDoc* doc, TCPage* page, int region, int column)
{
    if (!page || region < 0 || region >= TCPageLayout::kRegions || column < 0 || column >= TCPageLayout::kColumns)
        return 0;
    const int columns = page->m_layout.m_columnCount[region];
    if (columns < 1 || columns > TCPageLayout::kColumns)
        return 0;
    // allowance is the tallest last line seen, answer the least height the region may get; both
    // start from kLeastRegionHeight.
    int32_t allowance = kLeastRegionHeight;
    int32_t answer = kLeastRegionHeight;
    int32_t sum = 0;
    int ended = 0;
    for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f)) {
        int r = 0, c = 0;
        if (!page->m_layout.FindColumnAt(f, r, c) || r != region)
            continue;
        TCLine* last = f->GetLastLine();
        if (!last)
            continue;
        allowance = std::max(allowance, LineAllowance(doc, last));
        answer = std::max(answer, allowance);
        switch (FrameTextBreak(f)) {
        case 1:
            ++ended;
            // A column closed by a column break cannot pass text on, so its full height is a lower
            // bound and it stays out of the sum to be shared.
            answer = std::max(answer, GetFrameContentHeight(doc, f));
            break;
        case 2:
            return 0;
        default:
            sum += GetFrameContentHeight(doc, f);
            break;
        }
    }
    if (sum <= 0)
        return answer;
    if (columns == 1)
        return std::max(sum, answer);
    // Leaves before the division below, whose divisor would be 0 here.
    if (ended == columns)
        return answer;
    const int divisor = ended == 0 ? columns : columns - ended;
    // Lines cannot be split, so one line is added to the even share. With three columns, one
    // closed by a break, 6000 in the other two and an allowance of 300: 6000 / 2 + 300 = 3300, or
    // answer if that is larger.
    return std::max(sum / divisor + allowance, answer);
}

int32_t GetFrameContentHeight(CZelDoc* doc, TCFrame* frame)
{
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    TCLine* last = frame ? frame->GetLastLine() : nullptr;
    // A Y of -1 marks a line not yet laid out; without a first position there is nothing to
    // measure from.
    if (!first || first->GetY() == -1)
        return 0;
    // The bottom of the last laid-out line.
    while (last && last != first && last->GetY() == -1)
        last = last->GetOwner() ? last->GetOwner()->GetPrev(last) : nullptr;
    if (!last)
        return 0;
    const int32_t top = first->GetY() - first->GetAscent();
    // Y is the baseline. First line at 500 with ascent 200, last at 1700 with descent 60 and 40
    // extra: 1700 + 60 + 40 - 300 = 1500.
    return std::max<int32_t>(0, last->GetY() + last->GetDescent() + GetLineSpacingExtra(doc, last, false) - top);
}

// Unlike GetFrameContentHeight this measures from the frame's top edge by default, leaves out the
// extra line spacing, and can answer for text not laid out yet when allowUnlaid is set.
int32_t GetFrameTextHeight(CZelDoc* doc, TCFrame* frame, bool allowUnlaid, bool includeSpacing)
{
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    if (!first)
        return 0;
    const bool laidOut = first->GetY() != -1;
    if (!laidOut && !allowUnlaid)
        return 0;
    // A line without nodes has not been composed, so it is laid out first to give it an ascent and
    // descent. laidOut keeps its earlier value, so such a line can still take the short way below.
    if (!LineHasNodes(first))
        ReflowLines(doc, first, first, 0);
    const uint32_t alignBits = frame->m_flags & 0xC;
    const TCParaAttArray* paras = doc ? doc->GetParaAttArray() : nullptr;
    const TCParaAtt* para = paras ? &paras->GetAt(first->GetParaAttIndex()) : nullptr;
    int32_t top = 0;
    // With one of the 0xC bits set the text need not start at the frame's top, so the gap above
    // the first line is taken off while its space before stays in. Last baseline 1700, descent 60,
    // first line's top 300, space before 100: 1760 - 200 = 1560 instead of 1760.
    if (includeSpacing && first->IsParagraphFirst() && alignBits) {
        top = first->GetY() - first->GetAscent();
        if (para && !(para->GetTableLineOption() == 1 && alignBits == 4))
            top -= para->GetSpaceBefore();
    }
    // Without positions the first line alone stands for the text, with the space after it if it
    // also ends its paragraph.
    if (!laidOut) {
        int32_t bottom = first->GetAscent() + first->GetDescent();
        if (first->IsParagraphLast() && alignBits && para)
            bottom += para->GetSpaceAfter();
        return bottom - top;
    }
    TCLine* last = frame->GetLastLine();
    // Steps back over lines still waiting for layout; the first line has a position here, so the
    // walk can stop at it.
    while (last && last != first && last->GetY() == -1)
        last = last->GetOwner() ? last->GetOwner()->GetPrev(last) : nullptr;
    return last ? last->GetY() + last->GetDescent() - top : 0;
}
