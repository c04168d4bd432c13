/*
 * Manages the note areas that stand at the far edge of body frames: makes, links, fits and removes
 * them, adds new note texts, and spreads the texts over following frames during layout. A body
 * frame and its area name each other through m_ownerFrameId, and either link is enough to find the
 * partner. For a body line with references, PlaceLineFootnotes fetches texts still waiting further
 * back, opens the area as far as the line allows, reflows it, shrinks it to what fitted and hands
 * the remainder to PassOn. Inserting a note sets the reference first, then renumbers the later
 * notes, and adds the text last.
 */
#include "editing/noteareas.h"

#include <algorithm>
#include <vector>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/frameoffset.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/invalidate.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "model/typeset.h"

namespace {

// Highest note number of the placement now running, 0 when none runs; PlacingScope sets and
// restores it, PlacingFootnoteNumber reads it.
int g_placingNumber = 0;

// Depth coordinates: growing away from the body text towards the area's far edge, so that one set
// of rules serves both text directions (horizontal: y; vertical: -x).
bool Vertical(const TCFrame* f) { return f->m_textDirection == 1; }
// A vertical frame from left 100 to right 400 has near depth -400 and far depth -100, so far minus
// near gives its extent of 300, just as bottom minus top does for a horizontal one.
int32_t NearD(const TCFrame* f) { return Vertical(f) ? -f->m_rect.right : f->m_rect.top; }
int32_t FarD(const TCFrame* f) { return Vertical(f) ? -f->m_rect.left : f->m_rect.bottom; }
// Moves the near edge alone; the far edge stays, so this is how an area grows towards or shrinks
// away from the body text.
void SetNearD(TCFrame* f, int32_t d)
{
    if (Vertical(f))
        f->m_rect.right = -d;
    else
        f->m_rect.top = d;
}
int32_t BodyNearD(const TCFrame* body) { return Vertical(body) ? -body->m_rect.right : body->m_rect.top; }
int32_t BodyFarD(const TCFrame* body) { return Vertical(body) ? -body->m_rect.left : body->m_rect.bottom; }

TCLineList* LinesOf(TCFrame* f) { return f ? f->GetLineList() : nullptr; }

void Rebuild(TCPage* page)
{
    if (page)
        RebuildRunAroundArray(page);
}

// Call it after the area was resized: the present rectangle is read from the area, and `before`
// must hold the former one.
void RepaintArea(CZelDoc* doc, TCFrame* area, const TRect& before)
{
    TRect r = area->m_rect;
    GetAreaRepaintRect(r, &before, area->m_margins);
    if (area->GetPage())
        InvalidatePageRect(doc, area->GetPage(), r);
}

// One footnote line of the style: its size, its line spacing and its paragraph spacings.
int32_t StyleLineExtent(CZelDoc* doc)
{
    uint16_t text = 0, para = 0;
    doc->FindOrAddStyle(ReservedStyleName(kFootnoteStyleString), &text, &para);
    const TCParaAtt& p = doc->GetParaAttArray()->GetAt(para);
    const int size = doc->GetTextAttArray()->GetAtOrDefault(text).GetHangulSize();
    return size + p.ScaleLineSpacing(size) + p.GetSpaceBefore() + p.GetSpaceAfter();
}

// An area without a line list is left as it is.
void MarkAll(TCFrame* area)
{
    TCLineList* lines = LinesOf(area);
    for (TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l))
        MarkLineRelayout(l);
}

// The lines from `from` to the end of its list, cut into a list of their own.
std::unique_ptr<TCLineList> CutFrom(TCLine* from)
{
    // The caller always gets a list, empty when `from` is null or stands in no list, and that list
    // owns the lines cut.
    auto out = std::make_unique<TCLineList>();
    TCLineList* list = from ? from->GetOwner() : nullptr;
    if (!list)
        return out;
    for (TCLine* l = from; l;) {
        // The successor has to be read first, because RemoveLine takes `l` out of the list that
        // links it.
        TCLine* next = list->GetNext(l);
        list->RemoveLine(l);
        out->AddTail(l);
        l = next;
    }
    return out;
}

// Only ever moves the pending page towards the front, with 0 standing for none: with 5 pending,
// page 3 makes it 3, while page 7 leaves it at 5.
void PendPageBack(CZelDoc* doc, TCPage* page)
{
    if (page && (doc->m_pendingLayoutPage == 0 || doc->m_pendingLayoutPage > page->m_pageNumber))
        doc->m_pendingLayoutPage = int16_t(page->m_pageNumber);
}

// Marks the body lines after `line` up to the last line of `body` for layout.
void MarkBodyAfter(TCLine* line, TCFrame* body)
{
    // With a null `body`, or one whose last line does not follow `line`, the stop is never met and
    // the marking runs to the end of the chain.
    TCLine* last = body ? body->GetLastLine() : nullptr;
    for (TCLine* l = NextChainLine(line); l; l = NextChainLine(l)) {
        MarkLineRelayout(l);
        if (l == last)
            break;
    }
}

// The first body frame of the page after the body frame's page, inserting a page when that page
// is the last.
TCFrame* BodyOfNextPage(CZelDoc* doc, TCFrame* body)
{
    TCPage* page = body->GetPage();
    TCPageArray* pages = page ? page->GetOwner() : nullptr;
    if (!pages)
        return nullptr;
    // Page numbers count from 1, so a number equal to the array size means the last page. If no
    // page can be made, the search below simply finds nothing.
    if (page->m_pageNumber >= pages->GetSize())
        if (TCFrame* made = InsertNewPage(doc, page->m_pageNumber, 0))
            return made;
    // Page n sits at index n - 1. Pages without a body text frame are passed over, so the result
    // may lie more than one page on.
    for (int n = page->m_pageNumber + 1; n <= pages->GetSize(); ++n)
        if (TCPage* p = pages->GetAt(n - 1))
            for (TCFrame* f = p->GetBodyFrames().GetFirst(); f; f = p->GetBodyFrames().GetNext(f))
                if (f->m_type == TCFrame::kBodyText)
                    return f;
    return nullptr;
}

// The next body frame of the chain: the page's next column, else the first body frame of the next
// page (made when needed).
TCFrame* NextBodyFrame(CZelDoc* doc, TCFrame* body)
{
    if (TCFrameList* list = body->GetOwnerList())
        for (TCFrame* f = list->GetNext(body); f; f = list->GetNext(f))
            if (f->m_type == TCFrame::kBodyText)
                return f;
    return BodyOfNextPage(doc, body);
}

// The body frame's area, made (collapsed at the frame's foot) when it has none.
TCFrame* EnsureArea(CZelDoc* doc, TCFrame* body)
{
    if (TCFrame* area = NoteAreaOf(body))
        return area;
    // A new area starts one footnote line of the style deep; the layout that follows resizes it to
    // its text.
    TRect r;
    GetFootnoteAreaRect(doc, body, r, true);
    TCFrame* area = CreateFootnoteFrame(doc, body, r);
    if (!area)
        return nullptr;
    // The area already points to its body but is in no frame list yet; linking puts it into the
    // page's list.
    LinkFootnoteArea(body->GetPage(), area, body);
    return area;
}

// Fits an area to its laid-out notes up to n: its near edge goes to where the text ends from its
// far edge; the place is repainted. False when none of its lines is laid out.
bool ShrinkToNotes(CZelDoc* doc, TCFrame* area, int n, const TRect& before, TCLine** fitted)
{
    TCLine* f = FindLastPlacedNoteLine(area, n);
    *fitted = f;
    // Here the area keeps its opened rectangle and nothing is repainted, so the caller has to deal
    // with it; PlaceLineFootnotes dissolves it.
    if (!f)
        return false;
    const int32_t bottom = GetLineBottom(doc, area, f);
    const int32_t oldNear = NearD(area);
    // With the far edge at 10000, the near edge opened to 7000 and text 1200 deep, the near edge
    // goes to 8800. Text 3500 deep would ask for 6500, and the maximum keeps 7000, so fitting
    // never enlarges the area.
    const int32_t near = std::max(oldNear, FarD(area) - bottom);
    if (near != oldNear) {
        SetNearD(area, near);
        // The lines stand relative to the near edge and move with it; frames anchored in them follow.
        const int32_t delta = near - oldNear;
        // Depth is -x in vertical text, so the shift along x takes the opposite sign.
        OffsetFrameText(doc, area, Vertical(area) ? -delta : 0, Vertical(area) ? 0 : delta, 0);
    }
    // `before` dates from ahead of the opening, so an area that ends where it began is not
    // repainted although its edge moved in between.
    if (!(area->m_rect == before))
        RepaintArea(doc, area, before);
    Rebuild(area->GetPage());
    return true;
}

// Hands the area's lines to `lines` and deletes the area. The lines must leave first, and the
// caller's area pointer is dangling afterwards, which is why callers set it to null.
void DissolveArea(CZelDoc* doc, TCFrame* area, std::unique_ptr<TCLineList>& lines)
{
    TCLineList* own = LinesOf(area);
    lines = std::make_unique<TCLineList>();
    if (own)
        lines->AppendList(own);
    RemoveFootnoteArea(doc, area);
}

// Puts the lines in front of the area's own.
void PutInFront(TCFrame* area, TCLineList* lines)
{
    if (TCLineList* own = area->EnsureLineList())
        own->PrependList(lines);
}

} // namespace

// Tries the body's own link first, then looks for an area that names this body. The second way
// still finds the area when the body's link was lost; the test for a positive id keeps a body
// without an id from matching areas without an owner.
TCFrame* NoteAreaOf(TCFrame* body)
{
    TCPage* page = body ? body->GetPage() : nullptr;
    if (!page || body->m_type != TCFrame::kBodyText)
        return nullptr;
    if (TCFrame* area = page->FindFootnoteFrame(body->m_ownerFrameId))
        return area;
    TCFrameList& list = page->GetLayoutFrames();
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f))
        if (f->m_type == TCFrame::kFootnoteArea && body->m_id > 0 && f->m_ownerFrameId == body->m_id)
            return f;
    return nullptr;
}

// Accepts a link in either direction, so it also answers while only one side is set. Callers about
// to clear the body's link still compare the ids themselves.
TCFrame* BodyOfNoteArea(TCFrame* area)
{
    TCPage* page = area ? area->GetPage() : nullptr;
    if (!page)
        return nullptr;
    TCFrameList& body = page->GetBodyFrames();
    for (TCFrame* f = body.GetFirst(); f; f = body.GetNext(f))
        if (f->m_id == area->m_ownerFrameId || (f->m_ownerFrameId == area->m_id && area->m_id > 0))
            return f;
    return nullptr;
}

// Builds an area and links it with the body both ways, but leaves it out of the page's frame list.
// Until LinkFootnoteArea is called the caller holds the only owning pointer. The id is drawn
// before the allocation, so running out of ids changes nothing.
TCFrame* CreateFootnoteFrame(CZelDoc* doc, TCFrame* body, const TRect& rect)
{
    if (!doc || !body)
        return nullptr;
    const int32_t id = doc->NewFrameId();
    if (id == 0)
        return nullptr;
    auto* area = new TCFrame;
    area->m_type = TCFrame::kFootnoteArea;
    area->m_id = id;
    area->m_flags = (area->m_flags & ~0x10u) | 0x21u;
    area->m_rect = rect;
    area->m_ownerFrameId = body->m_id;
    body->m_ownerFrameId = id;
    area->m_textDirection = body->m_textDirection;
    if (TCPage* page = body->GetPage())
        area->m_page = page->m_pageNumber;
    area->SetPage(body->GetPage(), 0);
    const int32_t gap = FootnoteGap(doc);
    area->m_margins = {};
    // The gap goes on the side facing the body text: the top for horizontal text, the right for
    // vertical text.
    if (Vertical(area))
        area->m_margins.right = gap;
    else
        area->m_margins.top = gap;
    // Gives the area its list at once, since PlaceLineFootnotes adds a line through GetLineList
    // without testing for null.
    area->EnsureLineList();
    return area;
}

// If the text line cannot be made, the area still comes back, empty; the caller then sees a null
// first line.
TCFrame* CreateFootnoteAreaWithText(CZelDoc* doc, TCFrame* body, const TRect& rect, int number, int pageNumber)
{
    TCFrame* area = CreateFootnoteFrame(doc, body, rect);
    if (!area)
        return nullptr;
    if (TCLine* line = CreateNoteTextLine(doc, kNoteKindFootnote, number, pageNumber, false))
        area->EnsureLineList()->AddTail(line);
    return area;
}

// Works in two modes. For an existing area `frame` is the area, its rectangle grows by one
// footnote line on the near side, and the result is 0. For a new one `frame` is the body frame,
// the rectangle lies at its far edge, and the result is 1. On null input `out` is not written.
int GetFootnoteAreaRect(CZelDoc* doc, TCFrame* frame, TRect& out, bool newArea)
{
    if (!doc || !frame)
        return 0;
    if (!newArea) {
        out = frame->m_rect;
        int32_t grow = StyleLineExtent(doc);
        if (TCLine* first = frame->GetFirstLine()) {
            uint16_t text = 0, para = 0;
            doc->FindOrAddStyle(ReservedStyleName(kFootnoteStyleString), &text, &para);
            const TCParaAtt& p = doc->GetParaAttArray()->GetAt(para);
            const int size = doc->GetTextAttArray()->GetAtOrDefault(text).GetHangulSize();
            // With a line present, the spacing is measured on that line instead of being scaled
            // from the style's size.
            grow = p.GetSpaceBefore() + p.GetSpaceAfter() + p.GetLineSpacing(first, false, doc->GetParaAttArray()) + size;
        }
        // A horizontal area from 9000 to 10000 that grows by 1400 becomes 7600 to 10000; a
        // vertical one moves its right edge outwards instead.
        if (Vertical(frame))
            out.right += grow;
        else
            out.top -= grow;
        return 0;
    }
    out = frame->m_rect;
    TCPage* page = frame->GetPage();
    TCFrame* footer = page ? page->GetFooterFrame() : nullptr;
    if (footer) {
        int region = 0, column = 0;
        const bool found = page->m_layout.FindColumnAt(frame, region, column);
        // Only the last column has to keep clear of the footer. A frame that belongs to no column,
        // or to a region with a single one, counts as last.
        const bool lastColumn = !found || page->m_layout.m_columnCount[region] <= 1 ||
                                column >= page->m_layout.m_columnCount[region] - 1;
        if (lastColumn) {
            auto* settings = dynamic_cast<TCHeaderFooter*>(page->m_footer.get());
            // The separator's pen width counts only while the separator is shown. With the footer
            // at 9800, a gap of 200 and a pen of 10, a body ending at 10000 gets its area's bottom
            // at 9590.
            const int32_t gap = settings ? settings->m_gap + (settings->m_separatorShown ? settings->m_separator.m_pen.m_width : 0) : 0;
            if (Vertical(frame))
                out.left = std::max(out.left, footer->m_rect.right + gap);
            else
                out.bottom = std::min(out.bottom, footer->m_rect.top - gap);
        }
    }
    // Measured back from the far edge settled above, so that the footer moves the whole area and
    // does not cut into its depth.
    const int32_t extent = StyleLineExtent(doc);
    if (Vertical(frame))
        out.right = out.left + extent;
    else
        out.top = out.bottom - extent;
    return 1;
}

// Nearest area of an earlier body frame on the same page. Frames without an area are stepped over;
// a body that is not in this page's body list gives null.
TCFrame* FindPrecedingFootnoteArea(TCPage* page, TCFrame* body)
{
    if (!page || !body || body->GetOwnerList() != &page->GetBodyFrames())
        return nullptr;
    for (TCFrame* f = page->GetBodyFrames().GetPrev(body); f; f = page->GetBodyFrames().GetPrev(f))
        if (TCFrame* area = NoteAreaOf(f))
            return area;
    return nullptr;
}

TCFrame* FindFollowingFootnoteArea(TCPage* page, TCFrame* body)
{
    if (!page || !body || body->GetOwnerList() != &page->GetBodyFrames())
        return nullptr;
    for (TCFrame* f = page->GetBodyFrames().GetNext(body); f; f = page->GetBodyFrames().GetNext(f))
        if (TCFrame* area = NoteAreaOf(f))
            return area;
    return nullptr;
}

// Keeps the page's areas in the order of their body frames, by placing the new one beside the
// nearest neighbour that has an area. With no neighbour it goes to the head of the list. The list
// owns the area from here on.
void LinkFootnoteArea(TCPage* page, TCFrame* area, TCFrame* body)
{
    if (!page || !area)
        return;
    TCFrameList& list = page->GetLayoutFrames();
    if (TCFrame* before = FindPrecedingFootnoteArea(page, body); before && before->GetOwnerList() == &list)
        list.InsertAfter(before, area);
    else if (TCFrame* after = FindFollowingFootnoteArea(page, body); after && after->GetOwnerList() == &list)
        list.InsertBefore(after, area);
    else
        list.AddHead(area);
    area->SetPage(page, 0);
    Rebuild(page);
}

// Deletes the area, so lines that are still wanted must be moved out beforehand.
void RemoveFootnoteArea(CZelDoc* doc, TCFrame* area)
{
    if (!area)
        return;
    TCPage* page = area->GetPage();
    // The body's link is cleared only if it names this area; it may already point to another one.
    if (TCFrame* body = BodyOfNoteArea(area); body && body->m_ownerFrameId == area->m_id)
        body->m_ownerFrameId = 0;
    // Page and rectangle are copied now because both are needed after the area is deleted.
    TRect r = area->m_rect;
    r.left -= 250;
    r.top -= 250;
    r.right += 250;
    r.bottom += 250;
    if (TCFrameList* list = area->GetOwnerList())
        list->DeleteFrame(area);
    else
        delete area;
    Rebuild(page);
    if (doc && page)
        InvalidatePageRect(doc, page, r);
}

// ---- inserting a footnote's text ----------------------------------------------------------------

namespace {

// Raises the note numbers after the previous text by one (with c == 1 from the first area's first
// line found from the page on).
void MakeRoomForNumber(CZelDoc* doc, int c, TCLine* previous, TCPage* fromPage)
{
    if (previous) {
        // Starts behind the last line of the previous note, as a note may have several lines.
        // Inserting note 3 after note 2 turns the old 3 and 4 into 4 and 5.
        ShiftNoteNumbers(NextChainLine(GetLastNoteLine(previous)), 1);
        return;
    }
    // Without a previous text only a new first note moves the others, and only if the document has
    // notes at all.
    if (c != 1 || doc->GetTypesetInfo()->GetFootnote().m_noteCount == 0)
        return;
    TCPageArray* pages = doc->GetBodyPages();
    for (int n = fromPage ? fromPage->m_pageNumber : 1; pages && n <= pages->GetSize(); ++n)
        if (TCPage* p = pages->GetAt(n - 1))
            if (TCFrame* area = p->GetFootnoteFrame(); area && area->GetFirstLine()) {
                // The first area that holds a line is enough, since the shift is started once,
                // from that line.
                ShiftNoteNumbers(area->GetFirstLine(), 1);
                return;
            }
}

} // namespace

TCLine* InsertFootnoteWithNewArea(TCZelOp& op, TCFrame* body)
{
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    if (!doc || !caret || !caret->m_line || !body)
        return nullptr;
    int page = 1;
    TCLine* previous = nullptr;
    const int c = FindNewFootnoteNumber(doc, caret->m_line, caret->m_index, &page, &previous);
    // The next frame's area may already begin with a note that comes no later than the new one. If
    // the new note is 4 and that area starts with note 3, the text belongs there, not in a new
    // area here.
    if (c > 1)
        if (TCFrame* next = GetNextLinkedFrame(body); next && next->m_type == TCFrame::kBodyText) {
            TCFrame* area = next->GetPage() ? next->GetPage()->FindFootnoteFrame(next->m_ownerFrameId) : nullptr;
            // The link names an area the page does not have, so it is dropped.
            if (!area)
                next->m_ownerFrameId = 0;
            else if (area->GetFirstLine() && area->GetFirstLine()->GetNoteNumber() <= c)
                return InsertFootnoteIntoArea(op, area);
        }
    TRect rect;
    GetFootnoteAreaRect(doc, body, rect, true);
    // Everything before this leaves the notes and their numbers alone, so a failure here returns
    // with no area made and no number raised.
    if (!InsertFootnoteRefNode(doc, caret->m_line, caret->m_index, c, page))
        return nullptr;
    // Must come before the new text is linked in; otherwise the new text could be raised along
    // with the later ones.
    MakeRoomForNumber(doc, c, previous, body->GetPage());
    TCFrame* area = CreateFootnoteAreaWithText(doc, body, rect, c, page);
    if (!area)
        return nullptr;
    LinkFootnoteArea(body->GetPage(), area, body);
    return area->GetFirstLine();
}

TCLine* InsertFootnoteIntoArea(TCZelOp& op, TCFrame* area)
{
    CZelDoc* doc = op.GetDocument();
    TCCaret* caret = op.GetCaret();
    if (!doc || !caret || !caret->m_line || !area)
        return nullptr;
    int page = 1;
    TCLine* previous = nullptr;
    const int c = FindNewFootnoteNumber(doc, caret->m_line, caret->m_index, &page, &previous);
    if (previous) {
        // The new text follows the last line of the previous note. If that note ends in another
        // area, the area of the line behind it is taken; if no line follows, the area passed in
        // stays.
        TCLine* end = GetLastNoteLine(previous);
        if (end->GetFrame() != area)
            if (TCLine* following = NextChainLine(end); following && following->GetFrame())
                area = following->GetFrame();
    } else if (c > 1) {
        // A number above 1 without a previous text gives no place to insert at, so this returns
        // before the document is touched.
        return nullptr;
    }
    TRect rect;
    // Computed only now, because `area` may have been exchanged above.
    GetFootnoteAreaRect(doc, area, rect, false);
    if (!InsertFootnoteRefNode(doc, caret->m_line, caret->m_index, c, page))
        return nullptr;
    MakeRoomForNumber(doc, c, previous, area->GetPage());
    return AddNoteTextToArea(doc, area, rect, c, page);
}

// Says where the text after note n goes: 0 at the head, 1 at the tail, 2 behind `*line`, which is
// set in that case only. In an area with lines of notes 2, 3, 3, 4, n = 1 gives 0, n = 3 gives 2
// with the second line of note 3, and n = 4 gives 1.
int FindNoteTextSlot(CZelDoc* doc, TCFrame* area, int n, TCLine** line)
{
    TCLineList* lines = LinesOf(area);
    TCLine* first = lines ? lines->GetFirst() : nullptr;
    const bool continuous = doc->GetTypesetInfo()->GetFootnote().m_scope == 1;
    if (!first || (n == 0 && continuous) || n < first->GetNoteNumber())
        return 0;
    TCLine* last = nullptr;
    for (TCLine* l = first; l; l = lines->GetNext(l))
        if (l->GetNoteNumber() == n)
            last = l;
    if (last && lines->GetNext(last)) {
        *line = last;
        return 2;
    }
    return 1;
}

// Adds the text behind note `number - 1` and takes over the rectangle the caller prepared. Nothing
// is reflowed or repainted here.
TCLine* AddNoteTextToArea(CZelDoc* doc, TCFrame* area, const TRect& rect, int number, int pageNumber)
{
    TCLine* text = CreateNoteTextLine(doc, kNoteKindFootnote, number, pageNumber, false);
    TCLineList* lines = area ? area->EnsureLineList() : nullptr;
    if (!text || !lines) {
        // The text is in no list yet, so it has to be freed here; deleting null does nothing.
        delete text;
        return nullptr;
    }
    TCLine* after = nullptr;
    switch (FindNoteTextSlot(doc, area, number - 1, &after)) {
    case 0: lines->AddHead(text); break;
    case 2: lines->InsertAfter(after, text); break;
    default: lines->AddTail(text); break;
    }
    area->m_rect = rect;
    return text;
}

// ---- placement during layout --------------------------------------------------------------------

namespace {

// Clears the placing state however the placement ends.
struct PlacingScope {
    CZelDoc* doc;
    bool oldPass;
    uint16_t oldLimit;
    int oldNumber;
    PlacingScope(CZelDoc* d, int a)
        : doc(d), oldPass(LayoutState().notePass), oldLimit(d->GetTypesetOption()), oldNumber(g_placingNumber)
    {
        // Saves the outer values instead of resetting to zero, so that a placement started within
        // another gives the outer one its state back.
        LayoutState().notePass = true;
        d->SetTypesetOption(uint16_t(a));
        g_placingNumber = a;
    }
    ~PlacingScope()
    {
        LayoutState().notePass = oldPass;
        doc->SetTypesetOption(oldLimit);
        g_placingNumber = oldNumber;
    }
};

// Passes the lines that did not fit on, starting with the list `lines` after area `from` of body
// frame `body`; the last area touched goes out.
TCFrame* PassOn(CZelDoc* doc, TCFrame* body, TCLine* line, int a, std::unique_ptr<TCLineList> lines, TCFrame* from)
{
    // Each round looks at the first remaining line: a note up to `a` is laid out in the next body
    // frame's area, and what does not fit there is the next round's list; a note beyond `a` ends
    // the work by being parked. With a = 5 and lines of notes 5, 6, 7, note 5 is placed, and 6 and
    // 7 may then wait.
    TCFrame* touched = from;
    const int32_t gap = FootnoteGap(doc);
    for (int guard = 0; lines && lines->GetFirst() && guard < 10000; ++guard) {
        TCLine* p = lines->GetFirst();
        if (p->GetNoteNumber() > a) {
            // Notes whose references lie further on wait, collapsed, in the next area.
            for (TCLine* l = p; l; l = lines->GetNext(l))
                MarkLineRelayout(l);
            TCFrame* next = from ? GetNextLinkedFrame(from) : nullptr;
            if (from && next) {
                RemoveEmptyFootnoteAreas(doc, next);
                // The cleanup may have deleted the very frame `next` pointed to, so it is looked
                // up again.
                next = GetNextLinkedFrame(from);
            }
            if (!next || next->m_type != TCFrame::kFootnoteArea) {
                TCFrame* target = NextBodyFrame(doc, body);
                next = target ? EnsureArea(doc, target) : nullptr;
            }
            if (!next)
                return nullptr;
            PutInFront(next, lines.get());
            // With both edges equal the area has no depth and takes no room from the body until
            // its notes are placed.
            SetNearD(next, FarD(next));
            Rebuild(next->GetPage());
            MarkBodyAfter(line, BodyOfNoteArea(next));
            // Body lines after this one were marked, so the page joins the pending layout.
            PendPageBack(doc, body->GetPage());
            return next;
        }
        // Notes referenced up to this line that did not fit continue in the next body frame's area.
        TCFrame* targetBody = NextBodyFrame(doc, body);
        TCFrame* target = targetBody ? EnsureArea(doc, targetBody) : nullptr;
        if (!target)
            return nullptr;
        // Taken before the edge moves, for the comparison and repaint in ShrinkToNotes.
        const TRect before = target->m_rect;
        PutInFront(target, lines.get());
        // Only notes up to `a` are to be laid out now. Lines are in number order, so the loop can
        // stop at the first higher one.
        for (TCLine* l = target->GetFirstLine(); l && l->GetNoteNumber() <= a; l = LinesOf(target)->GetNext(l))
            MarkLineRelayout(l);
        // Opens the area as far as the frame allows, up to the gap below its near edge or to the
        // header, whichever is deeper. The minimum with the far edge keeps the rectangle from
        // turning inside out.
        int32_t near = BodyNearD(targetBody) + gap;
        if (TCFrame* header = targetBody->GetPage() ? targetBody->GetPage()->GetHeaderFrame() : nullptr)
            near = std::max(near, Vertical(target) ? -header->m_rect.left : header->m_rect.bottom);
        SetNearD(target, std::min(near, FarD(target)));
        ReflowParagraph(doc, target->GetFirstLine());
        TCLine* fitted = nullptr;
        ShrinkToNotes(doc, target, a, before, &fitted);
        MarkBodyAfter(line, targetBody);
        PendPageBack(doc, body->GetPage());
        // A note line taller than a whole frame stays where it is rather than running on.
        TCLine* rest = fitted ? LinesOf(target)->GetNext(fitted) : nullptr;
        if (!rest) {
            touched = target;
            break;
        }
        // What did not fit becomes the next round's list, and the search goes on from this body
        // frame.
        lines = CutFrom(rest);
        if (!target->GetFirstLine())
            RemoveFootnoteArea(doc, target);
        body = targetBody;
        // Looked up again because the area may just have been removed, in which case `from`
        // becomes null.
        from = NoteAreaOf(targetBody);
        touched = from;
    }
    return touched;
}

// True when the area stands before the body frame along the text chain: on an earlier page, or in
// front of it on the same page.
bool AreaBeforeBody(TCFrame* area, TCFrame* body)
{
    TCPage* ap = area ? area->GetPage() : nullptr;
    TCPage* bp = body->GetPage();
    if (!ap || !bp)
        return false;
    // On different pages the page number decides; on one page the area's body must stand earlier
    // in the same frame list.
    if (ap != bp)
        return ap->m_pageNumber < bp->m_pageNumber;
    TCFrame* owner = BodyOfNoteArea(area);
    if (!owner || owner == body || owner->GetOwnerList() != body->GetOwnerList())
        return false;
    for (TCFrame* f = body->GetOwnerList()->GetPrev(body); f; f = body->GetOwnerList()->GetPrev(f))
        if (f == owner)
            return true;
    return false;
}

// The line's first note may still wait in an area further back along the chain: its reference
// came onto this frame together with the lines before it (an undo, a deletion put back) rather
// than over the frame's end, so nothing carried the text along. Its text and every note text after
// it up to this frame's area come to the front of that area (made when missing); the area it
// waited in keeps what stays, fitted to it, or goes when nothing does. The area, or null when
// nothing waited.
TCFrame* PullWaitingNotes(CZelDoc* doc, TCFrame* body, int first)
{
    TCLine* text = first > 0 ? FindNoteText(doc, kNoteKindFootnote, first) : nullptr;
    TCFrame* source = text ? text->GetFrame() : nullptr;
    if (!source || source->m_type != TCFrame::kFootnoteArea || !AreaBeforeBody(source, body))
        return nullptr;
    // Notes before `text` stay in the source area; the cut takes this text and the lines behind
    // it.
    std::unique_ptr<TCLineList> moved = CutFrom(text);
    std::vector<TCFrame*> emptied;
    // Collects the areas between the source and this frame too, to keep the numbers in sequence.
    // With notes 4 and 5 waiting on page 2 and 6 on page 3, a body on page 4 receives 4, 5, 6 in
    // front of its own.
    for (TCFrame* f = GetNextLinkedFrame(source); f && f->m_type == TCFrame::kFootnoteArea && AreaBeforeBody(f, body);
         f = GetNextLinkedFrame(f)) {
        if (TCLineList* lines = f->GetLineList())
            moved->AppendList(lines);
        // Only noted here, since the loop still needs the frame to find its successor.
        emptied.push_back(f);
    }
    TCFrame* area = EnsureArea(doc, body);
    if (!area) {
        // Nowhere to go: the texts stay where they waited.
        if (TCLineList* own = source->EnsureLineList())
            own->AppendList(moved.get());
        return nullptr;
    }
    for (TCLine* l = moved->GetFirst(); l; l = moved->GetNext(l))
        MarkLineRelayout(l);
    PutInFront(area, moved.get());
    for (TCFrame* f : emptied)
        if (!f->GetFirstLine())
            RemoveFootnoteArea(doc, f);
    // A y of -1 marks a line that is not laid out; its bottom says nothing about the depth, so the
    // area is then left as it is.
    if (TCLine* last = source->GetLastLine(); last && last->GetY() != -1) {
        const TRect before = source->m_rect;
        SetNearD(source, FarD(source) - GetLineBottom(doc, source, last));
        if (!(source->m_rect == before))
            RepaintArea(doc, source, before);
        Rebuild(source->GetPage());
    } else if (!last) {
        RemoveFootnoteArea(doc, source);
    }
    return area;
}

} // namespace

// Places the texts of the notes referenced in `line`, up to number `last`. `y` is the depth of the
// line's bottom within the body frame, and 0 has it measured here. Returns 1 when the notes are
// placed or the frame is not body text, and 0 when no place or no text was found.
int PlaceLineFootnotes(CZelDoc* doc, TCFrame* body, TCLine* line, int first, int last, int32_t y)
{
    if (!doc || !body || !line) {
        ShowErrorCode(3000);
        return 0;
    }
    if (body->m_type != TCFrame::kBodyText)
        return 1;
    PlacingScope scope(doc, last);
    const int a = last;
    if (y == 0)
        y = GetLineBottom(doc, body, line);
    const int32_t yd = BodyNearD(body) + y;
    if (yd == 0)
        return 0;
    // The nearest depth the area may reach without touching the line. With the body starting at
    // 1000, y = 6000 and a gap of 300, that is 7300.
    const int32_t edge = yd + FootnoteGap(doc);

    TCFrame* area = PullWaitingNotes(doc, body, first > 0 ? first : a);
    if (!area)
        area = NoteAreaOf(body);
    if (!area) {
        TRect r;
        GetFootnoteAreaRect(doc, body, r, true);
        area = CreateFootnoteFrame(doc, body, r);
        if (!area)
            return 0;
        // Has to be linked before the next step, which follows the chain from this area to the
        // next one.
        LinkFootnoteArea(body->GetPage(), area, body);
        TCFrame* next = GetNextLinkedFrame(area);
        // A missing area means the text, if there is one, waits at the front of the next area. Its
        // first line is brought here; with nothing waiting, the new area is taken away again.
        TCLine* moved = next ? next->GetFirstLine() : nullptr;
        if (!moved) {
            RemoveFootnoteArea(doc, area);
            return 0;
        }
        next->GetLineList()->RemoveLine(moved);
        area->GetLineList()->AddTail(moved);
        MarkLineRelayout(moved);
        if (!next->GetFirstLine())
            RemoveFootnoteArea(doc, next);
        Rebuild(body->GetPage());
    }
    TCLine* w = area->GetFirstLine();
    if (!w)
        return 0;
    // The least depth worth opening the area for is its first line with its spacing. With the edge
    // at 7300, the far edge at 10000 and a need of 1400, 8600 lies beyond the edge and there is
    // room.
    const int32_t need = GetLineSpacingExtra(doc, w, false) + w->GetHeight();
    std::unique_ptr<TCLineList> rest;
    TCFrame* touched = nullptr;
    if (FarD(area) - need >= edge) {
        const TRect before = area->m_rect;
        // The area is first opened to the limit, then its text is laid out, and only then is it
        // shrunk; the layout needs the full depth to show how much fits.
        SetNearD(area, edge);
        MarkAll(area);
        ReflowParagraph(doc, w);
        TCLine* fitted = nullptr;
        if (ShrinkToNotes(doc, area, a, before, &fitted)) {
            if (TCLine* after = LinesOf(area)->GetNext(fitted))
                rest = CutFrom(after);
        } else {
            // Not one line was laid out, so all of the text moves on and the area goes.
            DissolveArea(doc, area, rest);
            area = nullptr;
        }
    } else {
        DissolveArea(doc, area, rest);
        area = nullptr;
    }
    touched = area;
    if (rest && rest->GetFirst()) {
        touched = PassOn(doc, body, line, a, std::move(rest), area);
        if (!touched)
            return 0;
    }
    if (touched && touched->GetOwnerList() && touched->GetPage())
        if (TCFrame* next = GetNextLinkedFrame(touched)) {
            // Moving lines may have left areas and pages further on without content; they are
            // cleared starting behind the last area touched.
            RemoveEmptyFootnoteAreas(doc, next);
            DeleteEmptyPagesAfter(doc, touched->GetPage()->m_pageNumber + 1);
        }
    return 1;
}

// Moves the text of note n, together with the lines behind it in the area, to the front of the
// next body frame's area. Returns 0 if the text does not stand in this body's area.
int MoveFootnoteToPage(CZelDoc* doc, TCPage* page, TCFrame* body, int n)
{
    TCFrame* area = NoteAreaOf(body);
    TCLine* text = doc ? FindNoteText(doc, kNoteKindFootnote, n) : nullptr;
    if (!area || !text || text->GetFrame() != area)
        return 0;
    TCFrame* nextBody = NextBodyFrame(doc, body);
    // The target is secured before any line is cut, so a failure leaves the texts in place.
    TCFrame* nextArea = nextBody ? EnsureArea(doc, nextBody) : nullptr;
    if (!nextArea)
        return 0;
    std::unique_ptr<TCLineList> moved = CutFrom(text);
    for (TCLine* l = moved->GetFirst(); l; l = moved->GetNext(l))
        MarkLineRelayout(l);
    PutInFront(nextArea, moved.get());
    if (TCLine* last = area->GetLastLine()) {
        const TRect before = area->m_rect;
        const int32_t bottom = GetLineBottom(doc, area, last);
        // The lines that stay end at `bottom`, and the near edge is set to that depth from the far
        // edge.
        SetNearD(area, FarD(area) - bottom);
        RepaintArea(doc, area, before);
    } else {
        RemoveFootnoteArea(doc, area);
    }
    Rebuild(page);
    Rebuild(nextArea->GetPage());
    return 1;
}

// Finds where the area may be cut after layout: the last line that is laid out and still belongs
// to a note up to n. Null when the first line is not laid out, or when the notes are all beyond n.
TCLine* FindLastPlacedNoteLine(TCFrame* area, int n)
{
    TCLineList* lines = LinesOf(area);
    TCLine* first = lines ? lines->GetFirst() : nullptr;
    if (!first || first->GetY() == -1)
        return nullptr;
    TCLine* unplaced = nullptr;
    for (TCLine* l = first; l && !unplaced; l = lines->GetNext(l))
        if (l->GetY() == -1)
            unplaced = l;
    if (!unplaced) {
        // With everything laid out, the number alone decides: for notes 3, 4, 5 and n = 4 the line
        // of note 4 is returned, and 5 is left over.
        for (TCLine* l = lines->GetLast(); l; l = lines->GetPrev(l))
            if (l->GetNoteNumber() <= n)
                return l;
        return nullptr;
    }
    if (n < unplaced->GetNoteNumber()) {
        for (TCLine* l = lines->GetPrev(unplaced); l; l = lines->GetPrev(l))
            if (l->GetNoteNumber() == n)
                return l;
        // Without a line of note n before the unplaced one, the laid-out lines before it stay.
        return lines->GetPrev(unplaced);
    }
    // Note n itself ran out of room. With two lines of note 4, the second not laid out, and n = 4,
    // the first is the result. There is always a line before, since the first one is laid out.
    return lines->GetPrev(unplaced);
}

void RemoveEmptyFootnoteAreas(CZelDoc* doc, TCFrame* area)
{
    for (int guard = 0; area && guard < 100000; ++guard) {
        // Read before the removal, which deletes the frame.
        TCFrame* next = GetNextLinkedFrame(area);
        if (area->m_type == TCFrame::kFootnoteArea && !area->GetFirstLine())
            RemoveFootnoteArea(doc, area);
        area = next;
    }
}

// Joins the page's areas into the first one, ties it to the first body text frame and collapses
// it, with its lines marked, so that layout can divide the notes anew.
void ResetPageFootnoteArea(CZelDoc* doc, TCPage* page)
{
    if (!page)
        return;
    TCFrame* first = page->GetFootnoteFrame();
    TCFrame* body = nullptr;
    for (TCFrame* f = page->GetBodyFrames().GetFirst(); f && !body; f = page->GetBodyFrames().GetNext(f))
        if (f->m_type == TCFrame::kBodyText)
            body = f;
    if (!first || !body)
        return;
    TCFrameList& list = page->GetLayoutFrames();
    for (TCFrame* f = list.GetNext(first); f;) {
        TCFrame* next = list.GetNext(f);
        if (f->m_type == TCFrame::kFootnoteArea) {
            if (TCLineList* lines = f->GetLineList())
                first->EnsureLineList()->AppendList(lines);
            // The body must forget the area before DeleteFrame, or its link would name a frame
            // that is gone.
            if (TCFrame* b = BodyOfNoteArea(f); b && b->m_ownerFrameId == f->m_id)
                b->m_ownerFrameId = 0;
            list.DeleteFrame(f);
        }
        f = next;
    }
    // The first area may have belonged to another column; that frame gives up its link before the
    // new pair is tied.
    if (TCFrame* old = BodyOfNoteArea(first); old && old != body && old->m_ownerFrameId == first->m_id)
        old->m_ownerFrameId = 0;
    first->m_rect = body->m_rect;
    first->m_textDirection = body->m_textDirection;
    if (Vertical(first))
        first->m_rect.right = first->m_rect.left;
    else
        first->m_rect.top = first->m_rect.bottom;
    first->m_ownerFrameId = body->m_id;
    body->m_ownerFrameId = first->m_id;
    MarkAll(first);
    Rebuild(page);
}

// Shifts areas along the depth so that they end at the footer's edge or the body's far edge,
// whichever comes first. `edge` is a page coordinate, y for horizontal text and x for vertical
// text.
void AlignFootnoteAreasToFooter(CZelDoc* doc, TCPage* page, int32_t edge)
{
    if (!page)
        return;
    TCFrameList& list = page->GetLayoutFrames();
    for (TCFrame* area = list.GetFirst(); area; area = list.GetNext(area)) {
        if (area->m_type != TCFrame::kFootnoteArea)
            continue;
        TCFrame* body = BodyOfNoteArea(area);
        if (!body)
            continue;
        int region = 0, column = 0;
        const bool found = page->m_layout.FindColumnAt(body, region, column);
        // Areas of columns before the last are not bound to the footer.
        if (found && page->m_layout.m_columnCount[region] > 1 && column < page->m_layout.m_columnCount[region] - 1)
            continue;
        const bool vertical = Vertical(area);
        // Depth of the body's lower edge and of the area's far edge.
        const int32_t e = vertical ? -edge : edge;
        const int32_t bodyFar = BodyFarD(body);
        const int32_t extent = FarD(area) - NearD(area);
        int32_t far = FarD(area);
        // An area from 9000 to 10000, with the body ending at 10000 and the edge at 9700, becomes
        // 8700 to 9700: the depth of 1000 is kept, and only the position changes.
        if (bodyFar < e)
            far = bodyFar;
        else if (e != far)
            far = e;
        if (far == FarD(area))
            continue;
        if (vertical) {
            area->m_rect.left = -far;
            area->m_rect.right = -far + extent;
        } else {
            area->m_rect.bottom = far;
            area->m_rect.top = far - extent;
        }
    }
    Rebuild(page);
}

TCLine* GetFirstFootnoteLine(CZelDoc* doc)
{
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    // An area without lines does not end the search; the next page is tried.
    for (int i = 0; pages && i < pages->GetSize(); ++i)
        if (TCPage* p = pages->GetAt(i))
            if (TCFrame* area = p->GetFootnoteFrame(); area && area->GetFirstLine())
                return area->GetFirstLine();
    return nullptr;
}

// ---- relayout after editing a note's text -----------------------------------------------------

void RelayoutFromNoteRef(TCZelOp& op, TCPage* page, int n)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc || !page)
        return;
    // The page itself may hold no body line, so the nearest earlier page that has one supplies the
    // end of the range.
    TCLine* last = page->GetLastLine();
    for (int p = page->m_pageNumber - 1; !last && p >= 1; --p)
        if (TCPage* earlier = doc->GetBodyPages()->GetAt(p - 1))
            last = earlier->GetLastLine();
    TCLine* from = nullptr;
    // Walks backwards from the page's end, and may leave the page, since a text can stand on a
    // later page than its reference.
    for (TCLine* l = last; l && !from; l = PrevChainLine(l)) {
        if (!l->GetLineFlag(3) && !l->GetLineFlag(1))
            continue;
        TCCharNodeArray* nodes = l->GetNodes();
        for (int i = nodes ? nodes->GetSize() - 1 : -1; i >= 0 && !from; --i) {
            const TCCharNode& c = (*nodes)[i];
            // The note number is in the low 16 bits: a value of 0x00010005 gives note 5.
            if (IsFootnoteRef(c) && int(c.value & 0xFFFF) == n)
                from = l;
            else if (c.IsObject())
                if (TCFrame* f = doc->FindFrameById(int32_t(c.value), l); f && (f->m_flags & 0x03)) {
                    // The reference may also sit in the text of a frame attached to this line, in
                    // which case the line holding that frame is the one to lay out again.
                    int lo = 0, hi = 0;
                    if (FrameFootnoteRefRange(doc, f->m_id, &lo, &hi) && lo <= n && n <= hi)
                        from = l;
                }
        }
    }
    if (!from)
        return;
    // Stops at the same `last` that bounds the reflow below, so the lines marked are the lines
    // laid out.
    for (TCLine* l = from; l; l = NextChainLine(l)) {
        MarkLineRelayout(l);
        if (l == last)
            break;
    }
    PendPageBack(doc, page);
    ReflowLines(doc, from, last, 0);
    doc->UpdateAllViews(nullptr, 0, {});
    if (TCCaret* caret = op.GetCaret(); caret && caret->m_mode == TCCaret::kText && caret->m_line) {
        op.EnsureCaretVisible(caret->m_line, caret->m_index, 0, 1);
        caret->ShowCaret();
    }
}

// Returns 1 when a relayout was run, 0 when the lines of the area all have their place already.
int RelayoutNoteIfUnplaced(CZelDoc* doc, TCFrame* area, int n)
{
    TCZelOp* op = doc ? doc->GetZelOp() : nullptr;
    if (!op || !area || !FindFirstUnplacedLine(area))
        return 0;
    RelayoutFromNoteRef(*op, area->GetPage(), n);
    return 1;
}

int RelayoutNoteIfRoom(CZelDoc* doc, TCFrame* area, int n)
{
    TCZelOp* op = doc ? doc->GetZelOp() : nullptr;
    TCLine* last = area ? area->GetLastLine() : nullptr;
    if (!op || !last)
        return 0;
    // A line left unplaced inside the text (the edit split it) needs the room as much as one at
    // the end does.
    const int32_t extent = FarD(area) - NearD(area);
    // With an extent of 1400 and 300 of extra spacing, the limit is 1100: a last line ending at
    // 1000 leaves room and triggers the relayout, one ending at 1200 does not.
    if (!FindFirstUnplacedLine(area) && GetLineBottom(doc, area, last) >= extent - GetLineSpacingExtra(doc, last, false))
        return 0;
    RelayoutFromNoteRef(*op, area->GetPage(), n);
    return 1;
}

int PlacingFootnoteNumber() { return g_placingNumber; }
