/*
 * Spell-checks text in small shares during idle time, with a checked bit on each line as the state
 * that carries over between calls. A call picks a starting line, walks the chain of lines, widens
 * an unchecked line to its whole paragraph for the checker, and finally invalidates the span that
 * changed. The reset works the other way: it clears the bit throughout the document's text frames,
 * so that later idle calls find those lines again.
 */
#include "spell/backgroundspell.h"

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "spell/spellsession.h"

namespace {

constexpr int kWalkGuard = 10000000;

TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

// Gives 0 for a line without a frame or page, which never exceeds the last visible page and so
// does not end the walk.
int PageNumberOf(const TCLine* line)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    TCPage* page = frame ? frame->GetPage() : nullptr;
    return page ? page->m_pageNumber : 0;
}

// Walks back to the paragraph's first line, or to the start of the chain if no line is marked as
// first. The guard bounds the walk should the links form a loop.
TCLine* ParagraphStart(TCLine* line)
{
    for (int guard = 0; line && !line->IsParagraphFirst() && guard < kWalkGuard; ++guard) {
        TCLine* prev = PrevLine(line);
        if (!prev)
            break;
        line = prev;
    }
    return line;
}

TCLine* ParagraphEnd(TCLine* line)
{
    for (int guard = 0; line && !line->IsParagraphLast() && guard < kWalkGuard; ++guard) {
        TCLine* next = NextLine(line);
        if (!next)
            break;
        line = next;
    }
    return line;
}

// Clears the checked bit along a frame's text and asks for its layout; false without lines.
bool ResetFrameLines(TCFrame* frame)
{
    TCLineList* lines = frame->GetLineList();
    if (!lines || !lines->GetFirst())
        return false;
    for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l)) {
        l->SetSpellChecked(false);
        // The bit is added with OR so that the other flags in the byte survive.
        l->SetFlagByte(2, uint8_t(l->GetFlagByte(2) | 0x01));
    }
    return true;
}

} // namespace

bool CheckSpellingInBackground(TCZelOp& op)
{
    TCSpellSession* session = BackgroundSpellSession();
    TCCaret* caret = op.GetCaret();
    CZelDoc* doc = op.GetDocument();
    if (!SpellingOptions().background || !session || !session->IsStarted() || LayoutState().mouseTracking || !caret || !doc)
        return false;
    // Idle time never waits for the dictionaries: the lines stay unchecked until they are loaded.
    if (!SpellDictionaries::Get().Ready())
        return false;
    TCLine* first = nullptr;
    int lastPage = 0;
    bool chainOnly = false;
    TCFrame* caretFrame = caret->m_line ? caret->m_line->GetFrame() : nullptr;
    // In a text frame other than body text, the walk follows that frame's chain from its first
    // line, and the page limit below is not applied.
    if (caret->m_mode == TCCaret::kText && caretFrame && caretFrame->m_type != TCFrame::kBodyText) {
        first = caretFrame->GetFirstLine();
        chainOnly = true;
    } else {
        TCPageArray* pages = doc->GetPageArray();
        const int firstPage = std::max<int>(op.m_firstPageOnScreen, 1);
        lastPage = op.m_lastPageOnScreen;
        // Page numbers count from 1 and the array from 0. Missing pages and pages without a line
        // are passed over until one yields a starting line.
        for (int n = firstPage; pages && !first && n <= std::min(lastPage, pages->GetSize()); ++n)
            if (TCPage* page = pages->GetAt(n - 1))
                first = page->GetFirstLine();
    }
    TCLine* changedFirst = nullptr;
    TCLine* changedLast = nullptr;
    for (TCLine* l = first; l;) {
        if (!chainOnly && PageNumberOf(l) > lastPage)
            break;
        TCLine* next = nullptr;
        if (!l->IsSpellChecked()) {
            TCLine* start = ParagraphStart(l);
            TCLine* end = ParagraphEnd(l);
            if (CheckLineSpelling(start, end)) {
                if (!changedFirst)
                    changedFirst = start;
                changedLast = end;
            }
            next = NextLine(end);
        } else {
            next = NextLine(l);
        }
        // Tested after a step is complete, so a paragraph is not abandoned halfway. Changes made
        // so far are still invalidated below, and lines not reached keep their state for a later
        // call.
        if (IsUserInputPending())
            break;
        l = next;
    }
    if (changedFirst)
        InvalidateLines(doc, changedFirst, changedLast, 0, nullptr);
    return changedFirst != nullptr;
}

bool CheckAllFrames(TCZelOp& op)
{
    CZelDoc* doc = op.GetDocument();
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    if (!pages)
        return false;
    // A failure is only remembered, so one frame without lines does not keep the others from being
    // reset.
    bool whole = true;
    TCPage* lastPage = nullptr;
    for (int n = 0; n < pages->GetSize(); ++n) {
        TCPage* page = pages->GetAt(n);
        if (!page)
            continue;
        lastPage = page;
        // A page without body frames is reported but passed over: the pages after it still get
        // checked again.
        if (page->GetBodyFrames().IsEmpty())
            whole = false;
        for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f))
            if (f->IsTextBearing() && !ResetFrameLines(f))
                whole = false;
    }
    // The anchored frames are taken from the last page found in the array, not page by page.
    if (TCFrameList* anchored = lastPage ? lastPage->GetAnchoredFrameList() : nullptr)
        for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f))
            if (f->IsTextBearing() && !ResetFrameLines(f))
                whole = false;
    return whole;
}
