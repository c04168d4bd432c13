// Deferred layout: the operation object finishes the layout that edits left pending, at idle time
// or on demand up to a page, and lays a changed frame out again.
#include <algorithm>

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "layout/keeprules.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"

namespace {

TCFlowServices& S() { return FlowServices(); }

// A null line or a line without an owner gives null, so the walks below end there and need no
// check of their own.
TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

TCCaret* CaretOf(CZelDoc* doc) { return S().caret ? S().caret(doc) : nullptr; }

// The first line from the page's first line on along the chain that waits for layout.
TCLine* FindResumeLine(TCPage* page)
{
    // A line without nodes is returned even when it carries no pending mark, so the caller has to
    // test LineHasNodes before composing the result.
    for (TCLine* l = page ? page->GetFirstLine() : nullptr; l; l = NextLine(l))
        if (l->IsRelayoutPending() || !LineHasNodes(l))
            return l;
    return nullptr;
}

int FootnoteCount(CZelDoc* doc) { return doc->GetTypesetInfo()->GetFootnote().m_noteCount; }

bool KeepRulesOn(CZelDoc* doc)
{
    // The two flags sit in different words, m_flags and m_flags2, and either one alone turns the
    // rules on.
    return (doc->m_flags & CZelDoc::kLoneLineRule) || (doc->m_flags2 & CZelDoc::kConvertedForeign);
}

// Sets the composer's full-relayout mark for one scope.
class FullRelayoutScope {
public:
    FullRelayoutScope() { Set(true); }
    // The destructor clears the mark instead of restoring its earlier value, so an inner scope
    // would switch it off for the rest of an outer one. Do not nest these.
    ~FullRelayoutScope() { Set(false); }
    FullRelayoutScope(const FullRelayoutScope&) = delete;
    FullRelayoutScope& operator=(const FullRelayoutScope&) = delete;

private:
    static void Set(bool on) { SetFullRelayout(on); }
};

} // namespace

// Finds the first waiting line, composes from there until the text ends or something interrupts,
// then stores where to resume. Keep rules and footnote numbers are brought up to date over the
// lines just covered.
void TCZelOp::LayoutInBackground()
{
    CZelDoc* doc = m_document;
    // Returning during mouse tracking leaves m_pendingLayoutPage as it is, so a later call still
    // finds the work.
    if (!doc || LayoutState().mouseTracking || doc->m_pendingLayoutPage < 1)
        return;
    TCPageArray* pages = doc->GetPageArray();
    if (!pages || pages->GetSize() == 0)
        return;
    // The stored page number counts from 1 and can exceed the array once pages have gone. With 7
    // stored and 5 pages left this gives 5, read as index 4.
    const int pageNumber = std::min<int>(doc->m_pendingLayoutPage, pages->GetSize());
    const int pageCount = doc->GetPageCount();

    TCLine* resume = FindResumeLine(pages->GetAt(pageNumber - 1));
    // Otherwise search from the earliest page before it that has text; that walk covers the rest.
    for (int n = 1; !resume && n < pageNumber; ++n)
        if (TCPage* page = pages->GetAt(n - 1); page && page->GetFirstLine()) {
            resume = FindResumeLine(page);
            break;
        }
    if (!resume) {
        doc->m_pendingLayoutPage = 0;
        return;
    }
    if (!LineHasNodes(resume)) {
        TCLine* next = nullptr;
        // The composer needs a line with nodes, so the start moves to the next such line. It is
        // found before the empty lines are removed, because the walk cannot depend on them
        // afterwards.
        for (TCLine* l = NextLine(resume); l && !next; l = NextLine(l))
            if (LineHasNodes(l))
                next = l;
        if (!next) {
            doc->m_pendingLayoutPage = 0;
            return;
        }
        if (S().removeEmptyLines)
            S().removeEmptyLines(resume, CaretOf(doc), 0);
        resume = next;
    }

    int status = 0;
    TCLine* next = nullptr;
    for (TCLine* l = resume; l;) {
        if (!LineHasNodes(l)) {
            next = l;
            break;
        }
        status = CallComposer(doc, l, 1, 1);
        next = NextLine(l);
        // Typing wins: the rest waits for the next idle period.
        if (S().isUserInputPending && S().isUserInputPending())
            status = kComposeInputWaiting;
        if (status == kComposeInputWaiting || status == kComposeStop)
            break;
        l = next;
    }
    if (next && status == kComposeInputWaiting) {
        // The mark lets FindResumeLine pick this line up again when the next call starts from the
        // stored page. If the interrupted line was the last one, next is null and nothing stays
        // pending.
        SetLineRelayoutPending(next, true);
        doc->m_pendingLayoutPage = int16_t(next->GetPage() ? next->GetPage()->m_pageNumber : 0);
    } else {
        doc->m_pendingLayoutPage = 0;
    }

    if (KeepRulesOn(doc))
        next = ApplyParagraphKeeps(doc, resume, next);
    TCFrame* frame = resume->GetFrame();
    if (frame && frame->m_type == TCFrame::kBodyText && resume != next && !LayoutState().notePass &&
        FootnoteCount(doc) != 0) {
        if (!frame->GetPage())
            return;
        RenumberPageFootnotes(resume->GetPage(), next);
    }
    if (doc->GetPageCount() != pageCount)
        doc->UpdateAllViews(nullptr, 0x10, {fw::HintKind::PageArray, doc->GetPageArray()});
}

void TCZelOp::LayoutUpToPage(int target, int frameOnly)
{
    CZelDoc* doc = m_document;
    if (!doc || doc->m_pendingLayoutPage <= 0)
        return;
    TCPage* startPage = GetBodyPage(doc, doc->m_pendingLayoutPage);
    TCLine* first = startPage ? startPage->GetFirstLine() : nullptr;
    if (!first)
        return;
    const int pageCount = doc->GetPageCount();
    if (target == pageCount)
        target = 0;

    TCLine* stop = nullptr;
    bool ranOff = true;
    {
        FullRelayoutScope full;
        for (TCLine* l = first; l;) {
            TCPage* page = l->GetPage();
            if (target && page && target < page->m_pageNumber) {
                // Stopped on the first line past the target: that page resumes later.
                doc->m_pendingLayoutPage = int16_t(page->m_pageNumber);
                for (TCLine* m = page->GetFirstLine(); m; m = NextLine(m)) {
                    // Marking starts at the top of the page because LayoutInBackground searches
                    // from the page's first line, so it resumes there and not partway down.
                    SetLineRelayoutPending(m, true);
                    if (m == l)
                        break;
                }
                stop = l;
                ranOff = false;
                break;
            }
            TCLine* next = nullptr;
            if (LineHasNodes(l)) {
                const int status = CallComposer(doc, l, 1, 1);
                // The successor is read after composing, so changes the composer makes to the
                // chain are followed.
                next = frameOnly ? (l->GetOwner() ? l->GetOwner()->GetNext(l) : nullptr) : NextLine(l);
                // An empty line coming next does not end the run here; the loop goes on so that
                // the branch below can remove it.
                if ((status == 2 || status == kComposeStop) && (!next || LineHasNodes(next))) {
                    doc->m_pendingLayoutPage = 0;
                    stop = l;
                    ranOff = false;
                    break;
                }
            } else {
                next = NextLine(l);
                // The line is about to be removed, so first must move on or the later steps would
                // use a line that is gone. It becomes null when no line is left, hence the check
                // after the loop.
                if (l == first)
                    first = next;
                if (S().removeEmptyLine)
                    S().removeEmptyLine(l, CaretOf(doc), 0);
            }
            l = next;
        }
    }
    // Reaching the end of the chain without a break means nothing is left to lay out.
    if (ranOff)
        doc->m_pendingLayoutPage = 0;
    if (!first)
        return;
    if (KeepRulesOn(doc))
        stop = ApplyParagraphKeeps(doc, first, stop);
    TCFrame* frame = first->GetFrame();
    if (frame && frame->m_type == TCFrame::kBodyText && first != stop && !LayoutState().notePass &&
        FootnoteCount(doc) != 0 && doc->GetTypesetInfo()->GetFootnote().m_scope != 0)
        RenumberPageFootnotes(first->GetPage(), stop);
    if (doc->GetPageCount() != pageCount)
        doc->UpdateAllViews(nullptr, 0x10, {fw::HintKind::PageArray, doc->GetPageArray()});
}

// Returns 1 for a text box or for cell text that has a table cell, and 0 otherwise, including for
// note areas, headers and footers whose service was called. The cases leave by break, not return,
// so that the caret hidden at the start is shown again.
int TCZelOp::RelayoutFrame(TCFrame* frame, int spare)
{
    CZelDoc* doc = m_document;
    if (!frame || !doc)
        return 0;
    if (S().showCaret)
        S().showCaret(doc, false);
    int result = 0;
    const bool inText = (frame->m_flags & TCFrame::kFlagPlacementMask) != 0;
    switch (frame->m_type) {
    case TCFrame::kTextBox:
        if (frame->m_flags & TCFrame::kFlagGrowsWithText) {
            ReflowFrame(doc, frame);
            if (S().invalidateFrameArea)
                S().invalidateFrameArea(doc, frame);
        } else {
            // A fixed box grows to its text once, as an auto-size box would, as one undo step.
            if (S().recordFrameResize)
                S().recordFrameResize(doc, frame);
            frame->m_flags |= TCFrame::kFlagGrowsWithText;
            ReflowFrame(doc, frame);
            // The flag is lent to ReflowFrame for one call; left set, the box would follow its
            // text from then on.
            frame->m_flags &= ~TCFrame::kFlagGrowsWithText;
            frame->SetFrameRect(frame->m_rect);
            if (S().invalidateFrameArea)
                S().invalidateFrameArea(doc, frame);
            doc->SetModifiedMark(true);
        }
        if (inText && S().reflowAroundFrame)
            S().reflowAroundFrame(doc, frame, 0);
        result = 1;
        break;
    case TCFrame::kCellText:
        if (frame->m_tableCell) {
            if (S().refitCell)
                S().refitCell(doc, frame);
            result = 1;
        }
        break;
    case TCFrame::kFootnoteArea:
    case TCFrame::kHeader:
    case TCFrame::kFooter:
        if (TCLine* last = frame->GetLastLine(); last && last->GetY() == -1) {
            auto& notes = NoteAreaServices();
            if (frame->m_type == TCFrame::kFootnoteArea) {
                if (notes.goToNoteFromFrame)
                    notes.goToNoteFromFrame(doc, frame, last->GetNoteNumber());
            } else if (notes.fitHeaderFooterFrame) {
                notes.fitHeaderFooterFrame(doc, frame);
            }
        }
        break;
    default:
        break;
    }
    if (S().showCaret)
        S().showCaret(doc, true);
    return result;
}
