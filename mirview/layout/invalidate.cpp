/*
 * Works out which page rectangles have to be repainted after text lines change, and sends them to
 * the document's views. GetLineRectInPage gives the generous rectangle of one line;
 * InvalidateLines and InvalidateLineSpan join such rectangles frame by frame, because one
 * rectangle can belong to only one page. A shared mark records that a walk was broken off, and a
 * later complete InvalidateLines uses it to catch up on the moved lines. The other rectangle
 * functions give closer bounds for text, character ranges and paragraphs. Lengths are twips; in
 * vertical writing lines follow each other from right to left, so a line's top is measured from
 * the frame's right edge.
 */
#include "layout/invalidate.h"

#include <algorithm>
#include <cstdlib>

#include "docfile/zeldoc.h"
#include "drawing/dshade.h"
#include "layout/measure.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framegeom.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "print/forminfo.h"

namespace {

// Allowance beside a line for ink outside the frame. Larger overhangs, borders and shadows are
// tested against it and widen the rectangle only when they exceed it.
constexpr int32_t kSideMargin = 200;
constexpr int32_t kTableGrowth = 240;
constexpr int32_t kFrameGrowth = 60;
constexpr int32_t kRestMargin = 120;
// Either bit means that the text is aligned within the frame's height, so its first line need not
// stand at the frame's top.
constexpr uint32_t kVerticalAlignMask = 0x0C;
constexpr uint8_t kMovedBit = 0x02;    // flag byte 2: moved without composing
constexpr uint8_t kXValidBit = 0x04;   // flag byte 2: x positions current

bool IsVertical(const TCFrame* frame) { return frame && frame->m_textDirection != 0; }
bool HasVerticalAlign(const TCFrame* frame) { return (frame->m_flags & kVerticalAlignMask) != 0; }
// A y of -1 marks a line that has no position yet; a null line counts as not laid out, which lets
// callers test optional lines directly.
bool IsLaidOut(const TCLine* line) { return line && line->GetY() != -1; }
bool IsTableLine(const TCLine* line) { return line && line->GetFlagByte(1) != 0; }

bool IsFirstInList(const TCLine* line) { return line->GetOwner() && line->GetOwner()->GetFirst() == line; }
bool IsLastInList(const TCLine* line) { return line->GetOwner() && line->GetOwner()->GetLast() == line; }

// The result can lie in another frame, so a walk has to compare frames at each step. Without a
// line or an owning list the walk ends.
TCLine* NextInChain(const TCLine* line)
{
    TCLineList* list = line ? line->GetOwner() : nullptr;
    return list ? list->GetNextLine(line) : nullptr;
}

// An all-zero rectangle is not neutral here: it would pull the result to the page's corner.
// Callers therefore start with a real rectangle and join only from the second one on.
TRect Union(const TRect& a, const TRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

TRect Inflate(TRect r, int32_t dx, int32_t dy) { return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }

// Null means that there is no document or no attribute table; callers then go without spacing,
// indents and borders.
const TCParaAtt* ParaOf(CZelDoc* doc, const TCLine* line)
{
    const TCParaAttArray* table = doc ? doc->GetParaAttArray() : nullptr;
    return table ? &table->GetAt(line->GetParaAttIndex()) : nullptr;
}

int32_t LineSpacing(CZelDoc* doc, const TCLine* line)
{
    const TCParaAtt* para = ParaOf(doc, line);
    return para ? para->GetLineSpacing(line, true, doc->GetParaAttArray()) : 0;
}

int32_t LineTop(CZelDoc* doc, TCLine* line) { return line->GetTopWithInTextFrames(doc); }

// The frame that holds a table laid out as a character, for a cell of that table.
TCFrame* InlineTableHost(TCFrame* cellFrame)
{
    auto& tableOf = FlowServices().tableFrameOfCell;
    TCFrame* table = tableOf ? tableOf(cellFrame) : nullptr;
    // A floating table has its own place on the page, so only a table anchored in a line has a
    // host frame.
    if (!table || table->IsFloating() || !table->m_anchorLine)
        return nullptr;
    return table->m_anchorLine->GetFrame();
}

// Reads a little-endian value byte by byte, so the record needs no alignment. Shifting unsigned
// values keeps a set top bit well defined: four bytes of 0xFF give -1.
int32_t ReadI32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

// The end of a walk from first: last when it is laid out in first's frame, else where the
// repaint may stop (never past the last page a view shows).
TCLine* SettleEnd(CZelDoc* doc, TCFrame* frame, TCLine* first, TCLine* last)
{
    // The order matters: an end in the same frame needs no search, the hook comes before an end in
    // another frame, and the walk through the list is the last resort. The hook's result may be
    // null, which callers replace with first.
    if (IsLaidOut(last) && last->GetFrame() == frame)
        return last;
    if (auto& hook = InvalidateServices().lastRepaintLine)
        return hook(doc, frame, first, last);
    if (IsLaidOut(last))
        return last;
    TCLine* end = first;
    // Stops before the first line without a position, so the end is laid out whenever first is.
    for (TCLineList* list = first->GetOwner(); list;) {
        TCLine* next = list->GetNext(end);
        if (!IsLaidOut(next))
            break;
        end = next;
    }
    return end;
}

// Sends a rectangle of the frame's page.
void Send(CZelDoc* doc, TCFrame* frame, const TRect& rect, fw::Document::Listener* sender)
{
    InvalidatePageRect(doc, frame ? frame->GetPage() : nullptr, rect, sender);
}

// The part of the frame past the joined lines (below them, or left of them in vertical writing).
TRect RestOfFrame(const TCFrame* frame, const TRect& joined)
{
    const TRect& f = frame->m_rect;
    if (IsVertical(frame))
        return {f.left, joined.top, joined.left, joined.bottom};
    return {joined.left, joined.bottom, joined.right, f.bottom};
}

bool ReachesFrameEnd(const TCFrame* frame, const TRect& joined)
{
    return IsVertical(frame) ? joined.left <= frame->m_rect.left : joined.bottom >= frame->m_rect.bottom;
}

} // namespace

TCInvalidateServices& InvalidateServices()
{
    static TCInvalidateServices services;
    return services;
}

bool& RepaintIncompleteMark()
{
    // Returned by reference, as it is both set and cleared through this function. It is one mark
    // for the whole program, not one for each document.
    static bool mark = false;
    return mark;
}

void InvalidatePageRect(CZelDoc* doc, TCPage* page, const TRect& rect, fw::Document::Listener* sender)
{
    if (!doc)
        return;
    // The hint carries the address of this local rectangle, so a listener must read it during the
    // call and can't keep the pointer.
    TRect r = NormalisedRect(rect);
    doc->UpdateAllViews(sender, reinterpret_cast<intptr_t>(&r), {fw::HintKind::Page, page});
}

// ---- line rectangles --------------------------------------------------------------------------

int GetLineRectInPage(CZelDoc* doc, TCFrame* frame, TCLine* line, TRect& out)
{
    // A y of 0 is refused here in addition to -1, unlike in the text rectangle functions below.
    // InvalidateLines takes this failure as a broken walk.
    if (!frame || !line || !IsLaidOut(line) || line->GetY() == 0)
        return 0;
    int32_t leftMargin = kSideMargin, rightMargin = kSideMargin;
    const TRect& f = frame->m_rect;
    const int32_t lineHeight = line->GetHeight();

    bool hasOverride = false;
    int32_t topOverride = 0;
    const bool firstInList = IsFirstInList(line);
    // The first line also answers for the space above it. A 300-twip line in a 200-twip frame
    // gives -100, so the rectangle starts above the frame; otherwise the offset stays 0 and it
    // starts at the frame's top. Aligned text that fits gets no such extension.
    if (firstInList) {
        if (f.Height() < lineHeight) {
            hasOverride = true;
            topOverride = f.Height() - lineHeight;
        } else if (!HasVerticalAlign(frame)) {
            hasOverride = true;
        }
    }

    int32_t top = LineTop(doc, line);
    int32_t height = lineHeight;
    int32_t spacing = LineSpacing(doc, line);
    // Positive spacing gets an extra allowance, doubled below 50 percent zoom: 100 becomes 280 at
    // full size and 460 at 40 percent. Negative spacing moves the top up and adds the same amount
    // to the height: with -40 the bottom edge stays where it was.
    if (spacing > 0) {
        auto& zoom = InvalidateServices().activeViewZoom;
        spacing += (zoom ? zoom() : 100) >= 50 ? 180 : 360;
        height += spacing;
    } else if (spacing < 0) {
        top += spacing;
        height -= spacing;
    }

    const TCParaAtt* para = ParaOf(doc, line);
    if (para) {
        // Top and height change together, so the space before a paragraph extends the rectangle
        // upwards without moving its bottom edge. The first line of aligned text is left out.
        if (line->IsParagraphFirst() && !(firstInList && HasVerticalAlign(frame))) {
            height += para->GetSpaceBefore();
            top -= para->GetSpaceBefore();
        }
        if (line->IsParagraphLast() && !IsLastInList(line))
            height += para->GetSpaceAfter();
        if (para->GetVerticalAlign() == 1 && para->GetTableLineOption() == 1) {
            top -= 60;
            height += 60;
        }
    }

    const std::vector<int32_t>& xs = line->XPositions();
    // Positions are used only while their valid bit is set. A last position of 5000 in a frame
    // 4500 wide gives an overhang of 500 and a margin of 700; an overhang up to 200 fits into the
    // normal margin.
    if ((line->GetFlagByte(2) & kXValidBit) && !xs.empty()) {
        const int32_t overhang = xs.back() - f.Width();
        if (overhang > kSideMargin)
            rightMargin = overhang + kSideMargin;
    }

    if (para && para->data()[68] != 0) {
        const uint8_t* b = para->data();
        const uint8_t sides = b[68];
        const uint8_t kind = b[69];
        int32_t width = ReadI32(b + 72);
        // For kinds 6 to 9 the stored width is replaced by the hook's answer; without a hook the
        // stored one stands.
        if (kind >= 6 && kind <= 9 && InvalidateServices().borderLineWidth)
            width = InvalidateServices().borderLineWidth(kind);
        // Half of the border plus 20 twips lies outside the line. A width of 400 gives 220, which
        // exceeds the side margin of 200: the left margin becomes 220 and the right one grows by
        // 20.
        const int32_t half = width / 2 + 20;
        if (sides & 0x01) {
            top -= half;
            height += half;
        }
        if (sides & 0x02)
            height += half;
        if (half > kSideMargin) {
            if (sides & 0x04)
                leftMargin = half;
            // Only the excess is added, since the right margin may already hold the overhang found
            // above and must not lose it.
            if (sides & 0x08)
                rightMargin += half - kSideMargin;
        }
        if (sides & 0x20) {
            const int32_t shadow = b[71];
            height += shadow;
            if (shadow > kSideMargin)
                rightMargin += shadow;
        }
    }

    TRect r;
    if (!IsVertical(frame)) {
        r = {f.left - leftMargin, f.top + top, f.right + rightMargin, f.top + top + height};
        // Only the top edge is replaced, and only for a line that starts below the frame's top;
        // the bottom still comes from the line itself.
        if (hasOverride && top > 0)
            r.top = f.top + topOverride;
    } else {
        r = {f.right - top - height + 60, f.top - leftMargin, f.right - top + 60, f.bottom + rightMargin};
    }
    r = NormalisedRect(r);
    if (TCPage* page = frame->GetPage())
        r.bottom = std::min(r.bottom, page->m_paper.m_height);
    out = r;
    return 1;
}

// Covers the full frame width without the repaint margins and borders. The y of a line is its
// baseline, so the ascent is taken off to reach the top.
int GetLineTextRect(CZelDoc* doc, TCFrame* frame, TCLine* line, TRect& out)
{
    if (!frame || !line || !IsLaidOut(line))
        return 0;
    const TRect& f = frame->m_rect;
    int32_t top = line->GetY() - line->GetAscent();
    // On an active form grid, body text takes a fixed 60 twips below the line in place of the
    // paragraph's line spacing.
    int32_t height = line->GetHeight();
    if (doc && doc->IsFormGridActive() && frame->m_type == TCFrame::kBodyText)
        height += 60;
    else
        height += LineSpacing(doc, line);
    if (const TCParaAtt* para = ParaOf(doc, line)) {
        if (line->IsParagraphFirst() && !(IsFirstInList(line) && HasVerticalAlign(frame))) {
            top -= para->GetSpaceBefore();
            height += para->GetSpaceBefore();
        }
        if (line->IsParagraphLast() && !IsLastInList(line))
            height += para->GetSpaceAfter();
    }
    if (IsVertical(frame))
        out = NormalisedRect({f.right - top - height, f.top, f.right - top, f.bottom});
    else
        out = NormalisedRect({f.left, f.top + top, f.right, f.top + top + height});
    return 1;
}

// A negative from means the start of the line and a negative to the far edge of the frame. The two
// may come in either order, because the smaller offset becomes the near side.
int GetCharRangeRect(CZelDoc* doc, TCFrame* frame, TCLine* line, int from, int to, TRect& out)
{
    if (!frame || !line || !IsLaidOut(line))
        return 0;
    const TRect& f = frame->m_rect;
    const bool vertical = IsVertical(frame);
    const int32_t extent = vertical ? f.Height() : f.Width();
    const int32_t x0 = from < 0 ? 0 : GetCharOffsetInLine(doc, line, from);
    const int32_t x1 = to < 0 ? extent : GetCharOffsetInLine(doc, line, to);
    int32_t top = line->GetY() - line->GetAscent();
    int32_t height = line->GetAscent() + LineSpacing(doc, line) + line->GetDescentForMarks(doc);
    if (const TCParaAtt* para = ParaOf(doc, line)) {
        // Only cell text counts the space before a paragraph as part of the range; in other frames
        // the rectangle starts at the line's ascent.
        if (frame->m_type == TCFrame::kCellText && line->IsParagraphFirst()) {
            top -= para->GetSpaceBefore();
            height += para->GetSpaceBefore();
        }
        if (line->IsParagraphLast() && !IsLastInList(line))
            height += para->GetSpaceAfter();
    }
    if (vertical) {
        TRect r{f.right - top - height, f.top + std::min(x0, x1), f.right - top, f.top + std::max(x0, x1)};
        // In vertical writing the frame ends on the left, so this is the counterpart of the bottom
        // limit in the horizontal branch.
        r.left = std::max(r.left, f.left);
        out = r;
    } else {
        TRect r{f.left + std::min(x0, x1), f.top + top, f.left + std::max(x0, x1), f.top + top + height};
        r.bottom = std::min(r.bottom, f.bottom);
        out = r;
    }
    return 1;
}

// Takes its extent along the line from GetLineTextBand, so indents and insets are left out, and
// its depth from the line's height plus the extra spacing.
int GetParagraphLineRect(CZelDoc* doc, TCFrame* frame, TCLine* line, TRect& out)
{
    int32_t start = 0, width = 0;
    if (!frame || !line || !IsLaidOut(line) || !GetLineTextBand(doc, frame, line, start, width, true))
        return 0;
    const TRect& f = frame->m_rect;
    const int32_t top = line->GetY() - line->GetAscent();
    const int32_t height = line->GetHeight() + GetLineSpacingExtra(doc, line, false);
    if (IsVertical(frame))
        out = {f.right - top - height, f.top + start, f.right - top, f.top + start + width};
    else
        out = {f.left + start, f.top + top, f.left + start + width, f.top + top + height};
    return 1;
}

// Gives the start, relative to the frame, and the width of the band in which a line's text may
// stand. In vertical writing both are measured down the column.
int GetLineTextBand(CZelDoc* doc, TCFrame* frame, TCLine* line, int32_t& start, int32_t& width, bool gridIndent)
{
    if (!frame || !line)
        return 0;
    const bool vertical = IsVertical(frame);
    const int32_t extent = vertical ? frame->m_rect.Height() : frame->m_rect.Width();
    const TCFormInfo* grid = doc && doc->IsFormGridActive() ? doc->GetFormInfo() : nullptr;
    // A grid with more than one column sets the band by itself: paragraph indents and frame insets
    // are ignored, and a paragraph's first line may begin one cell in unless the hook objects.
    if (grid && frame->m_type == TCFrame::kBodyText && grid->m_columnCount > 1) {
        start = 0;
        auto& skip = InvalidateServices().skipGridIndent;
        if ((grid->m_flags & TCFormInfo::kIndentFirstLine) && gridIndent && line->IsParagraphFirst() &&
            !(skip && skip(doc, line)))
            start = grid->m_cellWidth;
        width = extent - start;
    } else {
        const TCParaAtt* para = ParaOf(doc, line);
        const int32_t insetStart = vertical ? frame->m_insets.top : frame->m_insets.left;
        const int32_t insetEnd = vertical ? frame->m_insets.bottom : frame->m_insets.right;
        const int32_t left = para ? para->GetLeftIndent() : 0;
        const int32_t firstIndent = para ? para->GetFirstIndent() : 0;
        const int32_t right = para ? para->GetRightIndent() : 0;
        start = insetStart + left;
        // With inset 100, left indent 400 and first indent -300 the first line starts at 200 and
        // later lines at 500. With a left indent of 200 the sum is negative: the first line then
        // starts at the inset, 100, and later ones at 100 - 200 + 300 = 200.
        if (firstIndent != 0) {
            if (line->IsParagraphFirst())
                start = left + firstIndent < 0 ? insetStart : start + firstIndent;
            else if (firstIndent < 0 && left + firstIndent < 0)
                start = insetStart - left - firstIndent;
        }
        // Indents wider than the frame are cut off at its edge, and the width is kept at 1 or
        // more, so callers don't get an empty or negative band.
        start = std::min(start, extent);
        width = extent - right - start - insetEnd;
    }
    if (width <= 0)
        width = 1;
    return 1;
}

// ---- invalidation -----------------------------------------------------------------------------

int InvalidateLines(CZelDoc* doc, TCLine* first, TCLine* last, int flags, fw::Document::Listener* view)
{
    if (!doc || !IsLaidOut(first))
        return -1;
    const TCInvalidateServices& s = InvalidateServices();
    // Immediate repainting needs a view to paint in, so the flag is dropped when none is given.
    if (!view)
        flags &= ~kInvalidateRepaintNow;
    auto& pending = FlowServices().isUserInputPending;
    // With a key waiting, only the first line is sent, so that typing is not held up by a long
    // repaint.
    const bool fast = (flags & kInvalidateStopOnKey) && pending && pending();
    TCFrame* frame = first->GetFrame();
    if (!frame)
        return -1;
    TCLine* end = SettleEnd(doc, frame, first, last);
    if (!end)
        end = first;

    // A graphic frame that grows with its text may have changed its lower edge too, so its
    // remainder is repainted even when the caller didn't ask.
    if (frame->GetGrapAtt() && (frame->m_flags & TCFrame::kFlagGrowsWithText))
        flags |= kInvalidateToFrameEnd;
    const int32_t margin = fast && !(flags & kInvalidateToFrameEnd) ? 0 : kRestMargin;

    // Text in such frames can leave a space above its first line, which the walk below doesn't
    // cover. The strip joins the frame's starting edge with that of the first line: a frame at
    // 1000 and a line at 1400 give 1000 to 1401.
    if ((flags & kInvalidateToFrameEnd) && frame->m_type != TCFrame::kBodyText &&
        (frame->GetGrapAtt() || HasVerticalAlign(frame))) {
        if (!frame->GetFirstLine())
            return 1;
        const TRect& f = frame->m_rect;
        TRect strip = IsVertical(frame) ? TRect{f.right - 1, f.top, f.right, f.bottom}
                                        : TRect{f.left, f.top, f.right, f.top + 1};
        TRect lineRect;
        if (GetLineRectInPage(doc, frame, first, lineRect))
            strip = Union(strip, IsVertical(frame) ? TRect{lineRect.right - 1, lineRect.top, lineRect.right, lineRect.bottom}
                                                   : TRect{lineRect.left, lineRect.top, lineRect.right, lineRect.top + 1});
        Send(doc, frame, strip, nullptr);
    }

    TCFrame* joinedFrame = nullptr;
    TRect joined;
    bool reachedEnd = false;
    for (TCLine* line = first; line;) {
        TCFrame* lineFrame = line->GetFrame();
        TRect r;
        if (!lineFrame || !GetLineRectInPage(doc, lineFrame, line, r)) {
            // What was joined so far changed too; the moved lines are caught up later.
            if (joinedFrame)
                Send(doc, joinedFrame, joined, nullptr);
            // Leaves word for a later call, which goes looking for moved lines once it has reached
            // its own end.
            RepaintIncompleteMark() = true;
            return 0;
        }
        // A rectangle can't run across frames, so the finished one is sent before the next begins.
        // The text went on into another frame, so the rest of the old one is repainted as well.
        if (joinedFrame && lineFrame != joinedFrame) {
            Send(doc, joinedFrame, joined, nullptr);
            TRect rest = RestOfFrame(joinedFrame, joined);
            if (!ReachesFrameEnd(joinedFrame, joined)) {
                // A remainder thinner than the margin is widened by it on both sides, so a narrow
                // gap at the frame's end doesn't become a sliver.
                if (IsVertical(joinedFrame) ? rest.Width() < margin : rest.Height() < margin)
                    rest = IsVertical(joinedFrame) ? Inflate(rest, margin, 0) : Inflate(rest, 0, margin);
                Send(doc, joinedFrame, rest, nullptr);
            }
            joinedFrame = nullptr;
        }
        joined = joinedFrame ? Union(joined, r) : r;
        joinedFrame = lineFrame;
        if (fast)
            break;
        if (line == end) {
            // Noted only when the walk truly arrives at end; leaving early because of a waiting
            // key, or running out of lines, doesn't allow the catch-up below.
            reachedEnd = true;
            break;
        }
        line = NextInChain(line);
    }
    if (!joinedFrame)
        return 1;

    if (joinedFrame->m_type == TCFrame::kCellText)
        if (TCFrame* host = InlineTableHost(joinedFrame)) {
            const TRect& h = host->m_rect;
            const TRect& c = joinedFrame->m_rect;
            const bool meets = h.left < c.right && h.right > c.left && h.top < c.bottom && h.bottom > c.top;
            if (!meets)
                joined.left = h.right;
        }
    if (IsTableLine(first) || IsTableLine(end))
        joined = Inflate(joined, kTableGrowth, kTableGrowth);
    fw::Document::Listener* sender = nullptr;
    // The given view paints this rectangle directly and is then named as sender in the update.
    // Rectangles of frames finished earlier in the walk go out without a sender.
    if (flags & kInvalidateRepaintNow) {
        if (s.repaintNow)
            s.repaintNow(view, joinedFrame->GetPage(), joined);
        sender = view;
    }
    Send(doc, joinedFrame, joined, sender);

    // The margin makes this area overlap the lines already sent, so no gap is left at the seam.
    if ((flags & kInvalidateToFrameEnd) && !fast && !ReachesFrameEnd(joinedFrame, joined)) {
        const TRect rest = RestOfFrame(joinedFrame, joined);
        Send(doc, joinedFrame, IsVertical(joinedFrame) ? Inflate(rest, margin, 0) : Inflate(rest, 0, margin), sender);
    }

    // Catches up after a broken walk: unmoved lines after the end are skipped, then the first
    // unbroken series of moved lines gives the last line to send.
    if (RepaintIncompleteMark() && !fast && reachedEnd) {
        TCLine* line = NextInChain(end);
        while (line && !(line->GetFlagByte(2) & kMovedBit))
            line = NextInChain(line);
        TCLine* runEnd = line;
        while (line && (line->GetFlagByte(2) & kMovedBit)) {
            runEnd = line;
            line = NextInChain(line);
        }
        // Cleared even when no moved line was found, since otherwise each later call would search
        // the chain again.
        RepaintIncompleteMark() = false;
        if (runEnd)
            InvalidateLineSpan(doc, end, runEnd, 0, nullptr);
    }
    return 1;
}

// Sends one span without looking at waiting keys or the rest of the frame. It doesn't touch the
// incomplete mark, so InvalidateLines can call it while catching up.
int InvalidateLineSpan(CZelDoc* doc, TCLine* first, TCLine* last, int spare, fw::Document::Listener* sender)
{
    (void)spare;
    if (!doc || !IsLaidOut(first))
        return -1;
    TCFrame* frame = first->GetFrame();
    if (!frame)
        return -1;
    TCLine* end = SettleEnd(doc, frame, first, last);
    if (!end)
        end = first;

    // Within one frame the first and last rectangles enclose the lines between them, so no walk is
    // needed; if only one of the two can be had, it is sent alone.
    if (end->GetFrame() == frame) {
        TRect a, b;
        const bool hasA = GetLineRectInPage(doc, frame, first, a);
        const bool hasB = GetLineRectInPage(doc, frame, end, b);
        if (!hasA && !hasB)
            return 1;
        TRect r = hasA && hasB ? Union(a, b) : (hasA ? a : b);
        if (IsTableLine(first) || IsTableLine(end)) {
            r = Inflate(r, kTableGrowth, kTableGrowth);
        } else if (const TCGrapAtt* att = frame->GetGrapAtt(); att && !IsVertical(frame)) {
            // The frame's shade is offset from it, so the rectangle grows to the right by that
            // offset; downwards it grows by twice the offset, and only when the span ends at the
            // chain's last line.
            r.right += att->m_shade.m_offsetX;
            if (end->GetChainLastLine() == end)
                r.bottom += 2 * att->m_shade.m_offsetY;
        }
        Send(doc, frame, r, sender);
        return 1;
    }

    TCFrame* joinedFrame = nullptr;
    TRect joined;
    for (TCLine* line = first; line; line = NextInChain(line)) {
        TCFrame* lineFrame = line->GetFrame();
        TRect r;
        // A line without a rectangle is passed over and the walk goes on, where InvalidateLines
        // would stop and set the mark.
        if (lineFrame && GetLineRectInPage(doc, lineFrame, line, r)) {
            if (joinedFrame && lineFrame != joinedFrame) {
                Send(doc, joinedFrame, Inflate(joined, kFrameGrowth, kFrameGrowth), sender);
                joinedFrame = nullptr;
            }
            joined = joinedFrame ? Union(joined, r) : r;
            joinedFrame = lineFrame;
        }
        if (line == end)
            break;
    }
    // The last frame's rectangle is still waiting when the loop ends, because the loop sends one
    // only on meeting a line in another frame.
    if (joinedFrame)
        Send(doc, joinedFrame, Inflate(joined, kFrameGrowth, kFrameGrowth), sender);
    return 1;
}

// Each step depends on a hook that may be empty. A text block doesn't end the function, so
// selected cells can follow it, whereas selected cells rule out the frame marks.
void RepaintSelection(const TCSelectionRepaint& selection)
{
    if (selection.hasTextBlock && selection.hasTextBlock()) {
        if (selection.paintTextSelection)
            selection.paintTextSelection();
        if (selection.hasSecondRange && selection.hasSecondRange() && selection.invertSecondRange)
            selection.invertSecondRange();
    }
    if (selection.hasSelectedCells && selection.hasSelectedCells()) {
        if (selection.drawCellSelection)
            selection.drawCellSelection();
        // Leaves even if there is no hook to draw the cells, so frame marks are not shown together
        // with a cell selection.
        return;
    }
    if (selection.hasSelectedFrames && selection.hasSelectedFrames() && selection.drawFrameMarks)
        selection.drawFrameMarks();
}
