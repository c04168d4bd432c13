/*
 * Shifts composed text inside its frame and sizes auto-size text boxes to the text they hold. The
 * alignment calls only rewrite the stored Y of the lines, while PullFrameTextToTop takes such a
 * shift out again and hands the remaining lines to the composer. Growing and fitting share
 * LayoutState().boxGrown: GrowAutoSizeTextBox sets it, and FitAutoSizeTextBox reads it to choose
 * the repaint area and then clears it. A fit that changes the size goes on to the shape and its
 * insets, and last to the text around the box. A line whose Y is -1 counts as not laid out yet and
 * must not be shifted.
 */
#include "layout/framefit.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/paraatt.h"

namespace {

TCFlowServices& S() { return FlowServices(); }

constexpr int32_t kRepaintMargin = 180;

// In vertical text the lines advance from the right edge towards the left, so the right inset
// takes the part of the top inset and the width that of the height.
bool Vertical(const TCFrame* frame) { return frame->m_textDirection != 0; }
// Bits 2 and 3 of the flags: 0 top, 1 centred, 2 bottom. Flags of 0x08 therefore give 2.
int Alignment(const TCFrame* frame) { return int((frame->m_flags >> 2) & 3); }

// A line's Y is its baseline measured from the frame's start edge, so Y less the ascent is its top
// and Y plus the descent its bottom. The service, when installed, decides instead.
int32_t LineBottom(TCFrame* frame, TCLine* line)
{
    return S().getLineBottom ? S().getLineBottom(frame, line) : line->GetY() + line->GetDescent();
}

int32_t FrameTextTop(const TCFrame* frame) { return Vertical(frame) ? frame->m_insets.right : frame->m_insets.top; }

// The space before a cell's first paragraph stays with the text, except for a centred cell whose
// paragraph asks for table-line spacing.
int32_t CellSpaceBefore(CZelDoc* doc, const TCFrame* frame, const TCLine* first)
{
    if (frame->m_type != TCFrame::kCellText || !first->IsParagraphFirst() || !doc || !doc->GetParaAttArray())
        return 0;
    const TCParaAtt& att = doc->GetParaAttArray()->GetAt(first->GetParaAttIndex());
    if (att.GetTableLineOption() == 1 && Alignment(frame) == 1)
        return 0;
    return att.GetSpaceBefore();
}

// Moves every laid-out line from the first by the shift and marks it moved; the anchored objects
// and character offsets go along when asked.
int ShiftLines(CZelDoc* doc, TCFrame* frame, int32_t shift, int moveObjects)
{
    // A zero shift reports 0 and leaves the moved mark of the lines unset.
    if (shift == 0)
        return 0;
    bool objects = false;
    TCLineList* list = frame->GetLineList();
    // Stops at the first line without a layout: adding the shift to -1 would turn the marker into
    // an ordinary position.
    for (TCLine* l = list ? list->GetFirst() : nullptr; l && l->GetY() != -1; l = list->GetNext(l)) {
        l->SetY(l->GetY() + shift);
        l->SetFlagByte(2, uint8_t(l->GetFlagByte(2) | 0x02));
        // Bit 0 of flag byte 0 marks a line that holds anchored objects; one such line is enough
        // to move the frame's objects.
        objects = objects || (l->GetFlagByte(0) & 0x01);
    }
    // Y grows leftwards in a vertical frame, so a shift of 100 becomes a horizontal offset of -100
    // there.
    if (objects && moveObjects && S().offsetFrameText) {
        if (Vertical(frame))
            S().offsetFrameText(doc, frame, -shift, 0, 0);
        else
            S().offsetFrameText(doc, frame, 0, shift, 0);
    }
    return 1;
}

// The area with the margin a frame's border and shadow may have painted.
void InvalidateOnPage(CZelDoc* doc, TCPage* page, const TRect& r)
{
    InvalidatePageRect(doc, page,
                       {r.left - kRepaintMargin, r.top - kRepaintMargin, r.right + kRepaintMargin, r.bottom + kRepaintMargin});
}

// Decides how much FitAutoSizeTextBox repaints: the whole frame when filled, otherwise the strip
// that changed. A brush of kind 1 counts only with a pattern above 2, and a frame without graphic
// attributes counts as unfilled.
bool IsFilled(const TCFrame* frame)
{
    if (frame->m_flags & TCFrame::kFlagPicture)
        return true;
    const TCGrapAtt* att = frame->GetGrapAtt();
    return att && (att->m_brush.m_fillKind > 1 || (att->m_brush.m_fillKind == 1 && att->m_brush.m_pattern > 2));
}

TRect Union(const TRect& a, const TRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

} // namespace

// Measures from where the text stands now, not from an assumed top, so a second call on aligned
// text finds a shift of 0 and returns 0.
int AlignFrameTextVertically(CZelDoc* doc, TCFrame* frame, int moveObjects)
{
    if (!doc || !frame)
        return 0;
    frame->GetContent();
    TCLine* first = frame->GetFirstLine();
    TCLine* last = frame->GetLastLine();
    // The text height needs both ends laid out, so a frame that is still being composed is left
    // alone.
    if (!first || !last || first->GetY() == -1 || last->GetY() == -1)
        return 0;
    const int32_t firstTop = first->GetY() - first->GetAscent() - CellSpaceBefore(doc, frame, first);
    const int32_t textHeight = LineBottom(frame, last) - firstTop;
    const int32_t available = Vertical(frame) ? frame->m_rect.Width() - frame->m_insets.left - frame->m_insets.right
                                              : frame->m_rect.Height() - frame->m_insets.top - frame->m_insets.bottom;
    const bool cell = frame->m_type == TCFrame::kCellText;
    // A cell whose text fills it exactly still goes on: with text of 400 in a height of 400
    // starting at 50, the free space is 0 and the shift is -50. A text box in the same state keeps
    // its position.
    if (cell ? available < textHeight : available <= textHeight)
        return 0;
    const int alignment = Alignment(frame);
    // Top needs no shift; value 3 has no defined offset and stays as laid out.
    if (alignment == 0 || alignment == 3)
        return 0;
    const int32_t free = available - textHeight;
    // Centring truncates: a height of 1001 with text of 400 leaves 601, which gives an offset of
    // 300 when centred and 601 at the bottom.
    const int32_t offset = alignment == 1 ? free / 2 : free;
    return ShiftLines(doc, frame, FrameTextTop(frame) + offset - firstTop, moveObjects);
}

// Ignores the alignment bits and puts the first line at the start inset plus the space before that
// belongs to a cell's first paragraph.
int AlignFrameTextTop(CZelDoc* doc, TCFrame* frame, int moveObjects)
{
    if (!doc || !frame)
        return 0;
    frame->GetContent();
    TCLine* first = frame->GetFirstLine();
    if (!first || first->GetY() == -1)
        return 0;
    const int32_t target = FrameTextTop(frame) + CellSpaceBefore(doc, frame, first);
    return ShiftLines(doc, frame, target - (first->GetY() - first->GetAscent()), moveObjects);
}

// Null covers several outcomes: an error, text that already touches the top, and composing that
// ran through the last line without a stop.
TCLine* PullFrameTextToTop(CZelDoc* doc, TCFrame* frame)
{
    if (!doc || !frame)
        return nullptr;
    TCLineList* list = frame->GetLineList();
    if (!list) {
        ModelShowErrorCode(1507);
        return nullptr;
    }
    TCLine* first = list->GetFirst();
    if (!first) {
        ModelShowErrorCode(1508);
        return nullptr;
    }
    if (first->GetY() == -1)
        return nullptr;
    const int32_t gap = first->GetY() - first->GetAscent() - FrameTextTop(frame);
    if (gap < 1)
        return nullptr;
    // Lines before the first one with anchored objects need only the subtraction. From that line
    // on the composer does the work, because nothing here would move the objects along.
    TCLine* line = first;
    for (; line && line->GetY() != -1 && !(line->GetFlagByte(0) & 0x01); line = list->GetNext(line))
        line->SetY(line->GetY() - gap);
    bool mayFlow = false;
    for (; line; line = list->GetNext(line)) {
        if (!LineHasNodes(line)) {
            ModelShowErrorCode(1509);
            return nullptr;
        }
        // Once a line without a layout is met, the switch stays on for the lines after it.
        mayFlow = mayFlow || line->GetY() == -1;
        if (CallComposer(doc, line, mayFlow, mayFlow) == kComposeStop)
            return line;
    }
    return nullptr;
}

// A horizontal box shorter than the paper becomes exactly one paper height tall from its own top;
// a vertical one is widened to the page's left edge with its right edge kept.
int GrowAutoSizeTextBox(TCPage* page, TCFrame* frame)
{
    // Cleared before the argument check, so a call that does nothing cannot leave the mark of an
    // earlier box behind.
    LayoutState().boxGrown = false;
    if (!page || !frame)
        return 0;
    TRect r = frame->m_rect;
    const int32_t paperHeight = page->m_paper.m_height;
    bool grown = false;
    if (!Vertical(frame)) {
        if (r.Height() < paperHeight) {
            r.bottom = r.top + paperHeight;
            grown = true;
        } else if (TCLine* first = frame->GetFirstLine()) {
            // A box already taller than the paper grows only for an object taller still.
            const TCCharNode* node = first->GetFirstNode();
            TCFrame* object = node && node->IsObject() ? TCCharNode::GetAnchoredFrame(node, page->GetDocument()) : nullptr;
            if (object && object->m_rect.Height() > paperHeight) {
                // Adds one paper height whatever the object's height is, so an object much taller
                // may need further calls.
                r.bottom += paperHeight;
                grown = true;
            }
        }
    } else if (r.left > 0) {
        r.left = 0;
        grown = true;
    }
    if (!grown)
        return 0;
    frame->SetFrameRect(r);
    LayoutState().boxGrown = true;
    return 1;
}

int FitAutoSizeTextBox(TCPage* page, TCFrame* frame, int reflowAround)
{
    CZelDoc* doc = page ? page->GetDocument() : nullptr;
    TCLine* last = frame ? frame->GetLastLine() : nullptr;
    if (!doc || !last)
        return 0;
    // Read now because the flag is cleared below. After a growth the old rectangle is the enlarged
    // one, so the space given up beyond the new frame is left out of the repaint area.
    const bool afterGrowth = LayoutState().boxGrown;
    const bool filled = IsFilled(frame);
    const TRect old = frame->m_rect;
    TRect now = old;
    TRect area;
    bool changed = false;
    const int32_t textEnd = LineBottom(frame, last);
    if (!Vertical(frame)) {
        // The text end is measured from the frame's top and already contains the top inset, so
        // only the bottom inset is added: text ending at 400 with an inset of 100 gives a height
        // of 500.
        now.bottom = old.top + textEnd + frame->m_insets.bottom;
        changed = now.bottom != old.bottom;
        if (changed) {
            if (filled)
                area = afterGrowth ? now : Union(now, old);
            else if (afterGrowth)
                area = frame->m_insets.bottom ? TRect{now.left, now.top + textEnd, now.right, now.bottom} : TRect{};
            else
                area = {now.left, std::min(now.bottom, old.bottom), now.right, std::max(now.bottom, old.bottom)};
        }
    } else {
        // The mirror image of the horizontal case: the right edge stays and the left edge follows
        // the text.
        now.left = old.right - (frame->m_insets.left + textEnd);
        changed = now.left != old.left;
        if (changed) {
            if (filled)
                area = afterGrowth ? now : Union(now, old);
            else if (afterGrowth)
                area = frame->m_insets.left ? TRect{now.left, now.top, now.left + frame->m_insets.left, now.bottom} : TRect{};
            else
                area = {std::min(now.left, old.left), now.top, std::max(now.left, old.left), now.bottom};
        }
    }
    if (changed) {
        frame->SetFrameRect(now);
        // The area is empty after a growth when the frame is unfilled and has no inset at its end.
        if (area.Width() > 0 && area.Height() > 0)
            InvalidateOnPage(doc, page, area);
    }
    LayoutState().boxGrown = false;
    if (!changed)
        return 0;
    // Needs the new rectangle, and may enlarge it again for the shape's insets, so it comes before
    // the text around the frame is laid out.
    FitShapeToTextBox(doc, page, frame);
    if (frame->m_flags & TCFrame::kFlagPlacementMask) {
        if (reflowAround && S().reflowAroundFrame)
            S().reflowAroundFrame(doc, frame, 0);
    } else if ((frame->m_flags & 0x30) && frame->m_type >= TCFrame::kFootnoteArea && frame->m_type <= TCFrame::kFooter) {
        // The run-around data is rebuilt before the page text flows, so that the text meets the
        // new size.
        if (S().rebuildRunAroundArray)
            S().rebuildRunAroundArray(page);
        if (S().reflowPageText)
            S().reflowPageText(doc, page);
    }
    return 1;
}

// Returns 1 whenever the arguments are present, even if there is no shape or nothing changed; it
// is no sign of a resize.
int FitShapeToTextBox(CZelDoc* doc, TCPage* page, TCFrame* frame)
{
    if (!doc || !page || !frame)
        return 0;
    TCGrapAtt* shape = frame->GetGrapAtt();
    if (!shape || shape->GetShapeTag() == 0)
        return 1;
    const TRect r = frame->m_rect;
    const TRect& in = frame->m_insets;
    // This text area keeps its size; the box is rebuilt around it with the insets the shape needs.
    const TRect text{r.left + in.left, r.top + in.top, r.right - in.right, r.bottom - in.bottom};
    TRect need;
    if (S().computeTextInsets) {
        if (!S().computeTextInsets(frame, text, need))
            return 1;
    } else {
        // Without the shape service the shape's text rectangle of the current size gives the insets.
        const TRect t = shape->GetTextRect({0, 0, r.Width(), r.Height()});
        need = {t.left, t.top, r.Width() - t.right, r.Height() - t.bottom};
    }
    if (need != in) {
        InvalidateOnPage(doc, page, r);
        // The reference to the insets sees the assignment below, so both differences must be taken
        // before it.
        const int32_t dLeft = need.left - in.left;
        const int32_t dTop = need.top - in.top;
        frame->m_insets = need;
        // A text area of 2000 by 1000 with 100 on each side gives a box of 2200 by 1200. The top
        // left corner stays, so the text itself has to move by the change in the left and top
        // insets.
        frame->SetFrameRect({r.left, r.top, r.left + text.Width() + need.left + need.right,
                             r.top + text.Height() + need.top + need.bottom});
        if ((dLeft || dTop) && S().offsetFrameText)
            S().offsetFrameText(doc, frame, dLeft, dTop, 1);
    } else if (frame->m_type == TCFrame::kTextBox && S().resizeShapeToRect) {
        S().resizeShapeToRect(frame, r);
    }
    return 1;
}
