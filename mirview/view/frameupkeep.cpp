/*
 * Finds the text line and node that anchor a frame, and works out from that anchor which text must
 * be composed again when frames change. The search matches the frame's id against the object nodes
 * of text lines, going down through groups and table cells. GetAnchorPage stores the result in the
 * frame; ReflowAroundFrames and the anchor mark read that stored line and index without searching
 * again, so it has to be current before they run. The remaining routines drop a trailing empty
 * line from a text frame and measure a hyperlink's rectangle. Work owned by the caret and the
 * selection goes through service tables, and an unset service skips that step.
 */
#include "view/frameupkeep.h"

#include <algorithm>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "editing/charnode.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"
#include "layout/invalidate.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/frametext.h"
#include "view/linedraw.h"

TCFrameUpkeepServices& FrameUpkeepServices()
{
    static TCFrameUpkeepServices services;
    return services;
}

TCSelectionServices& SelectionServices()
{
    static TCSelectionServices services;
    return services;
}

namespace {

// Each group or table on the way down adds one level. Frames that contain each other in a circle
// therefore end as "not found" instead of exhausting the stack.
constexpr int kMaxNesting = 32;

bool FindAnchorInFrame(TCFrame* frame, int32_t id, TCLine*& line, int& index, int depth);

// onlyOn filters the frames of this list alone; group members are searched without it, since their
// group has already passed. Null takes every frame in the list.
bool FindAnchorInList(const TCFrameList* list, int32_t id, const TCPage* onlyOn, TCLine*& line, int& index,
                      int depth)
{
    if (!list || depth > kMaxNesting)
        return false;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        if (onlyOn && f->GetPage() != onlyOn)
            continue;
        if (FindAnchorInFrame(f, id, line, index, depth))
            return true;
    }
    return false;
}

// Anchor nodes sit in the lines of text frames, inside groups and in table cells.
bool FindAnchorInFrame(TCFrame* frame, int32_t id, TCLine*& line, int& index, int depth)
{
    if (!frame || depth > kMaxNesting)
        return false;
    if (frame->m_type == TCFrame::kGroup)
        return FindAnchorInList(frame->GetGroupList(), id, nullptr, line, index, depth + 1);
    if (frame->m_type == TCFrame::kTable) {
        const TCTableNavHooks& h = TableNavHooks();
        // Cells are reachable only through these two hooks, so without both of them an anchor
        // inside a table is not found.
        if (!h.firstCellFrame || !h.nextCellFrame)
            return false;
        // Ends the walk if nextCellFrame never returns null; the anchor then counts as not in this
        // table.
        int guard = 0;
        for (TCFrame* cell = h.firstCellFrame(frame); cell && guard < 1000000; cell = h.nextCellFrame(cell), ++guard)
            if (FindAnchorInFrame(cell, id, line, index, depth + 1))
                return true;
        return false;
    }
    TCLineList* list = frame->IsTextBearing() ? frame->GetLineList() : nullptr;
    for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l)) {
        const TCCharNodeArray* nodes = l->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            // The value is read as a frame id only in object nodes; in a text node an equal number
            // would mean nothing.
            if (n.IsObject() && int32_t(n.value) == id) {
                line = l;
                index = i;
                return true;
            }
        }
    }
    return false;
}

bool FindAnchorOnPage(CZelDoc* doc, const TCPage* page, bool master, int32_t id, TCLine*& line, int& index)
{
    if (!page)
        return false;
    // These two lists belong to the page and need no filter. The anchored-frame lists below span
    // the whole document, one for master pages and one for body pages, so they are narrowed to
    // this page.
    if (FindAnchorInList(&page->GetBodyFrames(), id, nullptr, line, index, 0) ||
        FindAnchorInList(&page->GetLayoutFrames(), id, nullptr, line, index, 0))
        return true;
    const TCFrameList* anchored = master ? doc->GetMasterAnchoredFrames() : doc->GetBodyAnchoredFrames();
    return FindAnchorInList(anchored, id, page, line, index, 0);
}

// The view the user works in on the document: the one whose engine holds the document's caret.
fw::Document::Listener* ActiveViewOf(CZelDoc* doc)
{
    TCZelOp* op = doc->m_caret ? doc->m_caret->m_owner : nullptr;
    auto* view = op ? dynamic_cast<fw::Document::Listener*>(op->GetView()) : nullptr;
    const std::vector<fw::Document::Listener*>& views = doc->GetListeners();
    // The engine's view counts only while it is registered with this document; otherwise the
    // result is null, as it is without a caret.
    return view && std::find(views.begin(), views.end(), view) != views.end() ? view : nullptr;
}

void InvalidateFrames(CZelDoc* doc, const std::vector<TCFrame*>& frames)
{
    for (TCFrame* f : frames)
        if (f && f->GetPage())
            InvalidatePageRect(doc, f->GetPage(), f->GetOuterRect());
}

} // namespace

bool FindFrameAnchor(CZelDoc* doc, const TCFrame* frame, TCLine*& line, int& index)
{
    // Cleared first, so that a failed search leaves null and 0 rather than an earlier result.
    line = nullptr;
    index = 0;
    if (!doc || !frame)
        return false;
    const int32_t id = frame->m_id;
    TCPageArray* masters = doc->GetMasterPages();
    TCPageArray* bodies = doc->GetBodyPages();
    if (const TCPage* own = frame->GetPage()) {
        // The page's owner, not the frame, decides which document-wide anchored list is searched.
        const bool master = own->GetOwner() == masters;
        if (FindAnchorOnPage(doc, own, master, id, line, index))
            return true;
    }
    // The frame's own page can be out of date once its anchor has moved with the text, hence the
    // search through all pages. Masters come first and the first match wins.
    for (TCPageArray* pages : {masters, bodies}) {
        for (int n = 0; pages && n < pages->GetSize(); ++n)
            if (FindAnchorOnPage(doc, pages->GetAt(n), pages == masters, id, line, index))
                return true;
    }
    return false;
}

bool GetAnchorPage(CZelDoc* doc, TCFrame* frame)
{
    if (!doc || !frame || frame->GetPlacementMode() == 0)
        return false;
    TCLine* line = nullptr;
    int index = 0;
    if (!FindFrameAnchor(doc, frame, line, index))
        return false;
    TCPage* page = line->GetPage();
    // A line without a page leaves the frame's page as it is; the anchor is still stored and the
    // call succeeds.
    if (page && page != frame->GetPage())
        frame->SetPage(page, 5);
    frame->m_anchorLine = line;
    frame->m_anchorIndex = uint16_t(index);
    return true;
}

void ReflowAroundSelectedFrames(CZelDoc* doc, TCSelectionSet* selection)
{
    if (!doc || !selection || !SelectionServices().selectedFrames)
        return;
    ReflowAroundFrames(doc, SelectionServices().selectedFrames(selection));
}

// Works in three stages: choose one range of lines for all the frames, compose it, then repaint
// the frames. The first frame sets the reference text frame and page against which the others are
// judged.
void ReflowAroundFrames(CZelDoc* doc, const std::vector<TCFrame*>& frames)
{
    if (!doc || frames.empty() || !frames.front())
        return;
    TCFrame* first = frames.front();
    // With no anchor on the first frame there is no text to start from, so the frames are only
    // repainted.
    if (!first->m_anchorLine) {
        InvalidateFrames(doc, frames);
        return;
    }
    TCFrame* reference = first->m_anchorLine->GetFrame();
    TCPage* refPage = first->GetPage();
    if (!reference || !refPage) {
        InvalidateFrames(doc, frames);
        return;
    }
    const bool refIsCell = reference->m_type == TCFrame::kCellText;
    TCLine* from = nullptr;
    TCLine* to = nullptr;
    for (TCFrame* f : frames) {
        if (!f)
            continue;
        TCLine* anchor = f->m_anchorLine;
        // One text-anchored frame settles the range as its own anchor line, replacing what earlier
        // frames gathered and ending the scan.
        if (anchor && f->GetPlacementMode() != 0) {
            from = to = anchor;
            break;
        }
        // Wrapping can change lines above the anchor as well, so the range becomes the whole text
        // of the cell or page.
        if (anchor && (FrameHasWrapSide(f) || anchor->GetFrame() != reference)) {
            from = refIsCell ? reference->GetFirstLine() : refPage->GetFirstLine();
            to = refIsCell ? reference->GetLastLine() : refPage->GetLastLine();
            break;
        }
        if (anchor) {
            // Only anchors in the reference frame get here, so their Y values can be compared.
            // With anchors at 900, 300 and 600 in a list whose last line is at 5000, from ends at
            // the line at 300; to becomes the last line at the first anchor and stays there.
            if (!from || anchor->GetY() < from->GetY())
                from = anchor;
            if (!to || anchor->GetY() > to->GetY())
                to = anchor->GetOwner() ? anchor->GetOwner()->GetLast() : anchor;
            continue;
        }
        // A frame without an anchor line adds nothing while it is on the reference page; on
        // another page it makes the range start at the reference page's first line, with no end
        // line.
        if (f->GetPage() != refPage) {
            from = refPage->GetFirstLine();
            to = nullptr;
            break;
        }
    }
    if (from) {
        // Body text composed from its frame's first line starts in the frame before it, so that
        // frame can take text back.
        TCFrame* fromFrame = from->GetFrame();
        TCLineList* list = from->GetOwner();
        if (fromFrame && fromFrame->m_type == TCFrame::kBodyText && list && list->GetFirst() == from)
            if (TCLine* before = list->GetPrevLine(from))
                from = before;
        if (fromFrame && fromFrame->m_type == TCFrame::kCellText) {
            ComposeFromLine(doc, from, to, 0, 0, nullptr, 0);
        } else {
            TCLine* last = ReflowLines(doc, from, to, 1);
            ReflowAndRepaint(doc, from, last ? last : to, kRepaintToFrameEnd, nullptr);
        }
    }
    // The layout may have cut a table anew and taken the frame the anchor stood in with it.
    reference = first->m_anchorLine ? first->m_anchorLine->GetFrame() : nullptr;
    // Composing can replace text frames, so the reference chosen at the start must not be used
    // past this point.
    if (!reference) {
        InvalidateFrames(doc, frames);
        return;
    }
    // Frames anchored in the text of cells, notes, headers and footers: the whole frame again.
    const int type = reference->m_type;
    if (first->GetPlacementMode() != 0 &&
        (type == TCFrame::kCellText || type == TCFrame::kFootnoteArea || type == TCFrame::kHeader ||
         type == TCFrame::kFooter))
        if (TCLine* top = reference->GetFirstLine())
            ComposeFromLine(doc, top, nullptr, 3, 2, ActiveViewOf(doc), 0);
    if (first->m_flags & 0x20)
        doc->UpdateAllViews(nullptr);
    else
        InvalidateFrames(doc, frames);
}

TCCharNode* TCCharNodeArray::GetAt(TCCharNode* out, int index) const
{
    // An index outside the array is refused rather than read past the end.
    const TCCharNode* node = At(index);
    // On refusal out keeps its old contents, so callers must test the returned pointer.
    if (!out || !node)
        return nullptr;
    *out = *node;
    return out;
}

bool PlaceCaretAtFrameEnd(CZelDoc* doc, TCFrame* frame)
{
    if (!frame)
        return false;
    switch (frame->m_type) {
    case TCFrame::kBodyText: case TCFrame::kTextBox: case TCFrame::kOtherText: case TCFrame::kCellText:
    case TCFrame::kFootnoteArea: case TCFrame::kHeader: case TCFrame::kFooter:
        break;
    default:
        return false;
    }
    TCLineList* list = frame->GetLineList();
    TCLine* last = list ? list->GetLast() : nullptr;
    if (!last)
        return false;
    // The previous line may stand in an earlier frame of the same text, so a frame's only line can
    // be removed too. The very first line of a text has none before it and stays.
    TCLine* previous = list->GetPrevLine(last);
    const TCCharNodeArray* nodes = last->GetNodes();
    if (!previous || !nodes || nodes->GetSize() != 1)
        return false;
    const TCCharNode& node = (*nodes)[0];
    if (!IsTextNode(node.kind, node.flags) && node.kind != 0)
        return false;
    // Together with the size test above, this accepts only a line whose single node is a paragraph
    // end; a lone object or character keeps its line.
    if (node.TextCode() != 10)
        return false;
    // Must run before the deletion, while both lines still exist and positions on the removed one
    // can be carried over.
    if (FrameUpkeepServices().moveCaretOffLine)
        FrameUpkeepServices().moveCaretOffLine(doc, last, previous);
    last->DeleteThroughOwner();
    if ((frame->m_flags & 0x0C) && FrameTextServices().alignFrameTextVertically)
        FrameTextServices().alignFrameTextVertically(doc, frame);
    return true;
}

bool AnchorMarkPoint(CZelDoc* doc, const TCFrame* frame, TPoint& point)
{
    if (!frame || frame->GetPlacementMode() != 0 || !frame->m_anchorLine)
        return false;
    TCLine* line = frame->m_anchorLine;
    const TCFrame* holder = line->GetFrame();
    // The stored index may lie beyond the line's measured positions, for instance after its text
    // got shorter; such a mark is refused.
    if (!holder || frame->m_anchorIndex >= line->XPositions().size())
        return false;
    const int32_t half = GetLineSpacingExtra(doc, line, false) / 2;
    const int32_t offset = line->XPositions()[frame->m_anchorIndex];
    // With the holder's left 1000, top 2000 and right 5000, offset 300, line Y 500 and extra
    // spacing 40, half is 20. Horizontal text gives (1300, 2520); vertical text, whose lines
    // advance from right to left, gives (4480, 2300).
    if (holder->m_textDirection == 0)
        point = TPoint{holder->m_rect.left + offset, holder->m_rect.top + line->GetY() + half};
    else
        point = TPoint{holder->m_rect.right - line->GetY() - half, holder->m_rect.top + offset};
    return true;
}

void DrawAnchorMark(TCZelOp* op, fw::DC* dc, TCFrame* frame, bool draw)
{
    TPoint at;
    if (!op || !frame || !AnchorMarkPoint(op->GetDocument(), frame, at))
        return;
    int x = at.x, y = at.y;
    op->PageToDeviceXY(frame->GetPage(), x, y);
    if (draw) {
        if (dc)
            FillRectPattern(*dc, x - 3, y - 4, x + 3, y + 4, 1, 0xC00000);
        return;
    }
    // Slightly larger than the drawn box, so no edge remains: around (100, 50) the box spans 97 to
    // 103 by 46 to 54, and the invalidated area 95 to 105 by 45 to 55.
    op->InvalidateDocRect(TRect{x - 5, y - 5, x + 5, y + 5}, false);
}

void TCShowLinkWalker::GetLinkRect(TRect* out) const
{
    if (!out)
        return;
    *out = TRect{};
    if (!m_doc || !m_start.IsValid() || !m_end.IsValid())
        return;
    TCLine* startLine = m_start.GetLine();
    TCLine* endLine = m_end.GetLine();
    TCFrame* startFrame = startLine->GetFrame();
    TCFrame* endFrame = endLine->GetFrame();
    if (!startFrame || !endFrame)
        return;
    TRect r1;
    if (startLine == endLine) {
        // The link's end position is inclusive while the range end is exclusive, hence the added
        // 1: a link from 3 to 7 measures 3 to 8.
        if (GetCharRangeRect(m_doc, startFrame, startLine, m_start.GetIndex(), m_end.GetIndex() + 1, r1))
            *out = r1;
        return;
    }
    if (!GetCharRangeRect(m_doc, startFrame, startLine, m_start.GetIndex(), startLine->GetCharCount(), r1))
        return;
    if (startFrame == endFrame) {
        TRect r2;
        if (!GetCharRangeRect(m_doc, endFrame, endLine, 0, std::max(m_end.GetIndex(), 1), r2))
            return;
        *out = TRect{std::min(r1.left, r2.left), std::min(r1.top, r2.top), std::max(r1.right, r2.right),
                     std::max(r1.bottom, r2.bottom)};
        return;
    }
    // The end frame is not measured. For a horizontal frame from (1000, 2000) to (5000, 6000) with
    // the link starting at top 3000, the result runs from (1000, 3000) to (5000, 6000). In
    // vertical text the rest of the frame lies to the left, so the start line's right edge is the
    // limit.
    const TRect& f = startFrame->m_rect;
    *out = startFrame->m_textDirection == 0 ? TRect{f.left, r1.top, f.right, f.bottom}
                                            : TRect{f.left, f.top, r1.right, f.bottom};
}
