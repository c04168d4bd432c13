/*
 * Finds the first footnote whose reference would leave with overflowing text, and moves that
 * note's text out of its page's footnote area. The two Find functions return a note number that
 * PlaceFootnoteOnPage then acts on: from the page's last body frame the text goes to a later page,
 * from an earlier frame the work is handed to a flow service. Note texts are looked up through the
 * model hooks and area creation through the flow services, so a hook that is not set ends in 0 and
 * no move.
 */
#include "layout/footnoteflow.h"

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/invalidate.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"

namespace {

TCFlowServices& S() { return FlowServices(); }

bool IsFootnoteRef(const TCCharNode& n) { return n.kind == 2 && n.flags == 1; }

TCLine* FindNoteText(CZelDoc* doc, int note)
{
    return ModelHooks().findNoteText ? ModelHooks().findNoteText(doc, note) : nullptr;
}

// A body frame of the page that names the area as its own drops the name before the area goes,
// so that no later frame that happens to get the id is taken for its area.
void UnlinkArea(TCPage* page, const TCFrame* area)
{
    TCFrameList& body = page->GetBodyFrames();
    for (TCFrame* f = body.GetFirst(); f; f = body.GetNext(f))
        if (area->m_id > 0 && f->m_ownerFrameId == area->m_id)
            f->m_ownerFrameId = 0;
}

// The footnote area that serves a body column: its owner field holds the column's id.
TCFrame* FootnoteAreaOf(TCPage* page, const TCFrame* column)
{
    TCFrameList& list = page->GetLayoutFrames();
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f))
        if (f->m_type == TCFrame::kFootnoteArea && f->m_ownerFrameId == column->m_id)
            return f;
    return nullptr;
}

} // namespace

// Scans nodes in text order and stops at the first hit, so an anchored table with notes 7 and 8
// ahead of a reference to note 2 yields 7. The line must belong to the frame's own list, or the
// walk could not follow it.
int FindFootnoteToMove(CZelDoc* doc, TCFrame* frame, TCLine* line)
{
    if (!doc || !frame || !line || !doc->GetTypesetInfo() || doc->GetTypesetInfo()->GetFootnote().m_noteCount == 0)
        return 0;
    TCLineList* list = frame->GetLineList();
    if (!list || line->GetOwner() != list)
        return 0;
    for (TCLine* l = line; l; l = list->GetNext(l)) {
        const TCCharNodeArray* nodes = l->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            // The note number is the value's low 16 bits, as the line's note range reads it.
            if (IsFootnoteRef(n))
                return int(n.value & 0xFFFF);
            // Tables and text boxes anchored in body text carry their references along.
            int first = 0, last = 0;
            if (frame->m_type == TCFrame::kBodyText && n.IsObject() && ModelHooks().frameFootnoteRefRange &&
                ModelHooks().frameFootnoteRefRange(doc, n.value, &first, &last) && first > 0)
                return first;
        }
    }
    return 0;
}

// Later body frames are searched from their first line, because text leaving this frame pushes
// theirs on too. A frame outside the page's body list gets just its own search.
int FindFootnoteInFrames(CZelDoc* doc, TCPage* page, TCFrame* frame, TCLine* line)
{
    if (!page || !frame)
        return 0;
    if (int note = FindFootnoteToMove(doc, frame, line))
        return note;
    TCFrameList& body = page->GetBodyFrames();
    if (frame->GetOwnerList() != &body)
        return 0;
    for (TCFrame* f = body.GetNext(frame); f; f = body.GetNext(f))
        if (TCLine* first = f->GetFirstLine())
            if (int note = FindFootnoteToMove(doc, f, first))
                return note;
    return 0;
}

int PlaceFootnoteOnPage(CZelDoc* doc, TCPage* page, TCFrame* frame, int note)
{
    if (!doc || !page || !frame || note <= 0)
        return 0;
    if (frame == page->GetBodyFrames().GetLast())
        return MoveFootnoteTextToNextPage(doc, page, note);
    TCLine* noteLine = FindNoteText(doc, note);
    TCFrame* area = noteLine ? noteLine->GetFrame() : nullptr;
    // The service is asked only if the note's text lies on this page in the area owned by this
    // very column; otherwise the note stays put and the result is 0.
    if (area && area->GetPage() == page && area->m_ownerFrameId == frame->m_id && S().moveFootnoteToPage)
        return S().moveFootnoteToPage(doc, page, frame, note);
    return 0;
}

// Returns 0 if the note's text is not on the given page, so repeating the call after a successful
// move does nothing.
int MoveFootnoteTextToNextPage(CZelDoc* doc, TCPage* page, int note)
{
    TCLine* noteLine = doc && page ? FindNoteText(doc, note) : nullptr;
    TCFrame* source = noteLine ? noteLine->GetFrame() : nullptr;
    if (!source || source->GetPage() != page)
        return 0;
    TCPageArray* pages = doc->GetPageArray();
    // Page numbers start at 1 while array indexes start at 0, so page number 1 of a one-page
    // document inserts the new page at index 1, right behind it.
    if (page->m_pageNumber >= pages->GetSize())
        InsertNewPage(doc, page->m_pageNumber, 0);
    TCPage* target = nullptr;
    // Pages without a body frame are passed over, since the area needs a column to serve.
    for (int n = page->m_pageNumber + 1; n <= pages->GetSize() && !target; ++n)
        if (TCPage* p = pages->GetAt(n - 1); p && p->GetFirstFrame())
            target = p;
    if (!target)
        return 0;
    TCFrame* column = target->GetFirstFrame();
    TCFrame* area = FootnoteAreaOf(target, column);
    if (!area) {
        if (!S().getFrameExtent || !S().createFootnoteFrame)
            return 0;
        area = S().createFootnoteFrame(doc, target, S().getFrameExtent(doc, column));
        if (!area)
            return 0;
        area->m_ownerFrameId = column->m_id;
        // The position in the layout list matters: a later move takes along the areas that follow
        // the note's own.
        TCFrame* after = S().findChainFrameOnPage ? S().findChainFrameOnPage(doc, column, target) : nullptr;
        TCFrameList& list = target->GetLayoutFrames();
        if (after && after->GetOwnerList() == &list)
            list.InsertAfter(after, area);
        else
            list.AddHead(area);
        area->SetPage(target, 0);
    }
    // No line has moved up to here, so a 0 result leaves the note texts where they were.
    TCLineList* targetLines = area->EnsureLineList();
    if (!targetLines)
        return 0;
    // The areas after the note's area on its page go along, in order, ahead of what is there.
    TCFrameList& sourceList = page->GetLayoutFrames();
    if (source->GetOwnerList() == &sourceList) {
        // Walking backwards while prepending keeps the order: with areas A and B behind the
        // source, B goes in first, then A before it. The previous frame is fetched before the
        // current one is deleted.
        for (TCFrame* f = sourceList.GetLast(); f && f != source;) {
            TCFrame* prev = sourceList.GetPrev(f);
            if (f->m_type == TCFrame::kFootnoteArea) {
                if (TCLineList* lines = f->GetLineList())
                    PrependLineList(targetLines, lines);
                UnlinkArea(page, f);
                sourceList.DeleteFrame(f);
            }
            f = prev;
        }
    }
    // Copied now because the source may be deleted or shrunk before its old place is repainted.
    const TRect oldRect = source->m_rect;
    // Done after the other areas were prepended, so the note's own lines end up in front of them.
    MoveLinesToFrame(noteLine, area, 0);
    if (!source->GetFirstLine()) {
        UnlinkArea(page, source);
        if (source->GetOwnerList() == &sourceList)
            sourceList.DeleteFrame(source);
    } else {
        TCLine* last = source->GetLastLine();
        const int32_t bottom = S().getLineBottom ? S().getLineBottom(source, last) : last->GetY() + last->GetDescent();
        // The area stays anchored at its bottom edge and shrinks from the top: with bottom 6000
        // and a last line ending at 300, the top becomes 5700.
        source->m_rect.top = source->m_rect.bottom - bottom;
    }
    InvalidatePageRect(doc, page, oldRect);
    if (S().rebuildRunAroundArray) {
        S().rebuildRunAroundArray(page);
        S().rebuildRunAroundArray(target);
    }
    return 1;
}
