// Keeping the caret in view (laying pages out on demand, then a small scroll or a jump), the page
// under a device point, centring an object on a page, the visibility tests of points and
// rectangles against the client area, and the two scrolling primitives the mouse uses.
#include "editing/zelop.h"

#include <algorithm>
#include <cstdlib>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/viewinterface.h"
#include "framework/gdi/dc.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace {

// 20 mm in twips: MulDiv(20, 14400, 254).
constexpr int32_t kMargin = 1134;
// When the line stands on the last page laid out and the document already has more than this many
// pages, EnsureCaretVisible gives up. With exactly 500 pages it still lays out page 501.
constexpr int kMaxOnDemandPages = 500;
// The menu bar and caption heights of a 96-dpi screen.
constexpr int kMenuHeight = 20;
// The halves are taken in integers, 23 / 2 = 11, so the bands in IsDocPointVisible end 20, 31 and
// 43 pixels below the bottom margin.
constexpr int kCaptionHeight = 23;

// A null frame counts as horizontal. In vertical text the lines advance from the frame's right
// edge to the left, so the callers swap the roles of x and y.
bool IsVertical(const TCFrame* frame) { return frame && frame->m_textDirection == 1; }

// GetY is the baseline: with y 500 and ascent 200 the top is 300.
int32_t LineTop(const TCLine* line) { return line->GetY() - line->GetAscent(); }

} // namespace

// ---- the client area in device units ----------------------------------------------------------

namespace {
// The client area in the device coordinates of the document. If the document origin falls at
// client point (-30, -100), the rectangle starts at (30, 100).
QRect ClientDeviceRect(const TCViewInterface* view)
{
    // Without a view the rectangle is empty, which the visibility tests catch with isEmpty.
    if (!view)
        return {};
    const QPoint offset = view->DocToClientPoint(QPoint(0, 0));
    return QRect(-offset, view->GetClientSize());
}
} // namespace

// The margins work in two ways. Without side they shrink the area that counts as visible; with
// side the plain client area counts, and the margins widen a zone around it that reports 1. *side
// is written only for a miss in one of the known zones, so the caller must set it beforehand.
bool TCZelOp::IsDocPointVisible(QPoint device, int marginX, int marginY, int* side)
{
    const QRect client = ClientDeviceRect(m_view);
    if (client.isEmpty())
        return false;
    // Edges as the window rectangle gives them: right and bottom one past the last pixel.
    const auto inside = [&](int l, int t, int r, int b) {
        return device.x() >= l && device.x() < r && device.y() >= t && device.y() < b;
    };
    // Not QRect::right() and bottom(), which give the last pixel inside the rectangle and would
    // make every test one pixel short.
    const int l = client.left(), t = client.top(), r = client.left() + client.width(), b = client.top() + client.height();
    if (!side)
        return inside(l + marginX, t + marginY, r - marginX, b - marginY);
    if (inside(l, t, r, b))
        return true;
    if (inside(l - marginX, t - marginY, r + marginX, b + marginY)) {
        *side = 1;
        return false;
    }
    // Only y counts from here on. With b = 600 and marginY = 10, y = 635 gives d = 25 and side 3;
    // d from 0 to 20 gives 2, and 32 to 43 gives 4. A larger or negative d leaves *side alone.
    const int d = device.y() - (b + marginY);
    if (d == 0 || (d > 0 && d <= kMenuHeight))
        *side = 2;
    else if (d > kMenuHeight && d <= kMenuHeight + kCaptionHeight / 2)
        *side = 3;
    else if (d > kMenuHeight + kCaptionHeight / 2 && d <= kMenuHeight + kCaptionHeight)
        *side = 4;
    return false;
}

// Returns 0 when the rectangle overlaps or touches the window, 1 above it, 2 below, 3 to the left,
// 4 to the right. Above and below are tested first, so a rectangle both above and to the left
// gives 1. An empty client area also gives 0.
int TCZelOp::GetRectVisibility(TCPage* page, const TRect& rect)
{
    const QRect client = ClientDeviceRect(m_view);
    if (client.isEmpty())
        return 0;
    TRect area{client.left(), client.top(), client.left() + client.width(), client.top() + client.height()};
    // The window is converted to the page's coordinates, so rect can be compared as it stands.
    DeviceToPageRect(page, &area);
    if (rect.bottom < area.top)
        return 1;
    if (rect.top > area.bottom)
        return 2;
    if (rect.right < area.left)
        return 3;
    if (rect.left > area.right)
        return 4;
    return 0;
}

// Scrolls towards each edge that the point has reached or passed, and returns the distance moved
// in device units. A stepY of -1 means the same step as stepX.
QPoint TCZelOp::AutoScroll(fw::DC* dc, QPoint device, int stepX, int stepY, bool slowNearEdge)
{
    (void)dc;
    if (!m_view)
        return {};
    if (stepY == -1)
        stepY = stepX;
    const QRect client = ClientDeviceRect(m_view);
    const int l = client.left(), t = client.top(), r = client.left() + client.width(), b = client.top() + client.height();
    const bool button = slowNearEdge && m_view->IsLeftButtonDown();
    // With the button down and the point less than 100 pixels past the edge, a step of 40 becomes
    // 5. The added 1 keeps small steps from vanishing, but it also turns a step of 0 into 1.
    const auto step = [&](int full, int distance) { return button && distance < 100 ? full / 10 + 1 : full; };
    int dx = 0, dy = 0;
    // An axis moves only while the document still extends beyond that edge of the window.
    if (device.x() >= r && DocXToDevice(m_extentWidth) > r)
        dx = step(stepX, device.x() - r);
    else if (device.x() <= l && DocXToDevice(0) < l)
        dx = -step(stepX, l - device.x());
    if (device.y() >= b && DocYToDevice(m_extentHeight) > b)
        dy = step(stepY, device.y() - b);
    else if (device.y() <= t && DocYToDevice(0) < t)
        dy = -step(stepY, t - device.y());
    if (!dx && !dy)
        return {};
    // The result is taken from the change in the scroll position, not from the step asked for.
    const int32_t beforeX = m_scrollX, beforeY = m_scrollY;
    m_view->ScrollBy(dx, dy);
    const QPoint done(DocToDeviceX(m_scrollX - beforeX), DocToDeviceY(m_scrollY - beforeY));
    if (m_caret && m_caret->m_mode == TCCaret::kText) {
        m_caret->HideCaret();
        m_caret->ShowCaret();
    }
    return done;
}

// Takes document units. An axis whose coordinate is already in the window stays put; otherwise the
// point goes to the left or top edge as far as the extent allows. With extent 10000, window 3000
// and y = 9000 the target is 7000; an extent smaller than the window gives 0.
void TCZelOp::ScrollToDocPoint(int x, int y)
{
    if (!m_view)
        return;
    const QSize client = m_view->GetClientSize();
    const int width = DeviceToDocX(client.width());
    const int height = DeviceToDocY(client.height());
    int32_t targetX = m_scrollX, targetY = m_scrollY;
    if (x < m_scrollX || x >= m_scrollX + width)
        targetX = std::max(0, std::min(x, m_extentWidth - width));
    if (y < m_scrollY || y >= m_scrollY + height)
        targetY = std::max(0, std::min(y, m_extentHeight - height));
    if (targetX == m_scrollX && targetY == m_scrollY)
        return;
    m_view->ScrollBy(DocToDeviceX(targetX - m_scrollX), DocToDeviceY(targetY - m_scrollY));
    m_view->Invalidate(nullptr, false);
}

// ---- pages under points -----------------------------------------------------------------------

TCPage* TCZelOp::FindPageAtPoint(QPoint device, bool onScreenOnly)
{
    TCPageArray* pages = m_document ? m_document->GetPageArray() : nullptr;
    if (!pages)
        return nullptr;
    // In web layout the first page answers for any point.
    if (m_document->m_flags & CZelDoc::kWebLayout)
        return pages->GetSize() ? pages->GetAt(0) : nullptr;
    int x = device.x(), y = device.y();
    DeviceXYToDoc(x, y);
    // The first selected frame goes before the page bounds, with 6 units of slack at its right and
    // bottom, so a point on a part hanging over the paper's edge still finds the frame's page.
    if (TCFrame* frame = m_selection ? m_selection->GetFirstFrame() : nullptr; frame && frame->GetPage()) {
        const TPoint at = m_pagePositions.GetPagePosition(frame->GetPage()->m_pageNumber);
        const TRect& r = frame->m_rect;
        if (x >= at.x + r.left && x < at.x + r.right + 6 && y >= at.y + r.top && y < at.y + r.bottom + 6)
            return frame->GetPage();
    }
    const int count = pages->GetSize();
    // Page numbers start at 1 and GetAt at 0. Clamping to 1..count keeps the on-screen numbers
    // from indexing outside the array.
    const int first = onScreenOnly ? std::max<int>(1, m_firstPageOnScreen) : 1;
    const int last = onScreenOnly ? std::min<int>(count, m_lastPageOnScreen) : count;
    for (int n = first; n <= last; ++n) {
        TCPage* page = pages->GetAt(n - 1);
        const TPoint at = m_pagePositions.GetPagePosition(n);
        if (x >= at.x && x < at.x + page->m_paper.m_width && y >= at.y && y < at.y + page->m_paper.m_height)
            return page;
    }
    return nullptr;
}

// Replaces device with the top-left corner for an object of the given size and returns 1; on 0
// device is unchanged. It tries to keep x and centre vertically, then to keep y and centre
// horizontally, and last centres both ways on the first page on screen.
int TCZelOp::CenterOnPage(QPoint& device, QSize size)
{
    TCPageArray* pages = m_document ? m_document->GetPageArray() : nullptr;
    if (!pages || pages->GetSize() == 0)
        return 0;
    int x = device.x(), y = device.y();
    DeviceXYToDoc(x, y);
    int w = size.width(), h = size.height();
    DeviceToDocSize(w, h);
    const auto pageAt = [&](int n) -> TCPage* { return n >= 1 && n <= pages->GetSize() ? pages->GetAt(n - 1) : nullptr; };
    bool placed = false;
    // The first page whose width spans x wins, whatever y is. A page 16000 high and an object 1000
    // high put y 7500 below the page top.
    for (int n = m_firstPageOnScreen; n <= m_lastPageOnScreen && !placed; ++n) {
        TCPage* page = pageAt(n);
        if (!page)
            return 0;
        const TPoint at = m_pagePositions.GetPagePosition(n);
        if (x >= at.x && x <= at.x + page->m_paper.m_width) {
            y = at.y + (page->m_paper.m_height - h) / 2;
            placed = true;
        }
    }
    // No null test is needed: this loop does work only after the first one has found every page in
    // the same range.
    for (int n = m_firstPageOnScreen; n <= m_lastPageOnScreen && !placed; ++n) {
        TCPage* page = pageAt(n);
        const TPoint at = m_pagePositions.GetPagePosition(n);
        if (y >= at.y && y <= at.y + page->m_paper.m_height) {
            x = at.x + (page->m_paper.m_width - w) / 2;
            placed = true;
        }
    }
    if (!placed) {
        TCPage* page = pageAt(m_firstPageOnScreen);
        if (!page)
            return 0;
        const TPoint at = m_pagePositions.GetPagePosition(m_firstPageOnScreen);
        x = at.x + (page->m_paper.m_width - w) / 2;
        y = at.y + (page->m_paper.m_height - h) / 2;
    }
    device = QPoint(DocXToDevice(x), DocYToDevice(y));
    return 1;
}

// ---- keeping the caret visible -----------------------------------------------------------------

void TCZelOp::EnsureCaretVisible(TCLine* line, int index, int code, int flag)
{
    // Brings the line into layout if needed, then scrolls a little when its page is near the
    // screen, or jumps when it is not. code selects where the line should land, and flag is passed
    // to AutoScroll as slowNearEdge.
    if (!m_caret || m_caret->m_mode == TCCaret::kNone || !line || !line->GetFrame() || !m_document)
        return;
    TCFrame* frame = line->GetFrame();

    // Layout on demand: body text only, page by page, until the line has a position. A round
    // that lays out no page and gives the line no position ends the attempt.
    if (line->GetY() == -1 || line->IsRelayoutPending()) {
        if (frame->m_type != TCFrame::kBodyText)
            return;
        // A line that has a position but awaits relayout skips this loop and is shown at its
        // present position.
        while (line->GetY() == -1) {
            const TCPage* page = line->GetPage();
            // A line without a page is treated as standing on the last page, so the round asks for
            // one page more.
            const int number = page ? page->m_pageNumber : m_document->GetPageCount();
            const int count = m_document->GetPageCount();
            if (number == count && count > kMaxOnDemandPages)
                return;
            LayoutUpToPage(number + 1);
            const TCPage* after = line->GetPage();
            if (line->GetY() == -1 && m_document->GetPageCount() == count
                && (after ? after->m_pageNumber : count) == number)
                return;
        }
        // Layout may have moved the line to another frame, so the frame is read again.
        frame = line->GetFrame();
        if (!frame || line->GetY() == -1)
            return;
    }

    TCFrame* holder = frame;
    if (frame->m_type != TCFrame::kBodyText) {
        if (frame->m_type == TCFrame::kCellText && !frame->m_tableCell)
            return;
        // A non-floating frame with an anchor line is placed by that line, so nothing is scrolled
        // until the anchor is laid out.
        if (!frame->IsFloating() && frame->m_anchorLine
            && (frame->m_anchorLine->GetY() == -1 || frame->m_anchorLine->IsRelayoutPending()))
            return;
    }
    const TCPage* page = holder->GetPage();
    if (!page)
        return;
    const int number = page->m_pageNumber;
    const bool vertical = IsVertical(frame);
    const int32_t offset = GetCharOffsetInLine(m_document, line, index);
    const int32_t extra = GetLineSpacingExtra(m_document, line, false);

    // One page of slack on each side: with pages 3 and 4 on screen, 2 to 5 count as near.
    if (number >= m_firstPageOnScreen - 1 && number <= m_lastPageOnScreen + 1 && m_view) {
        const QRect client = ClientDeviceRect(m_view);
        const int l = client.left(), t = client.top(), r = client.left() + client.width(), b = client.top() + client.height();
        int32_t top = LineTop(line);
        // After an object the point is taken from the text ascent, not from the line's own ascent.
        if (code == 0x28 && index > 0) {
            const TCCharNode* before = line->GetCharNode(uint16_t(index - 1));
            if (before && before->IsObject())
                top = line->GetY() - line->GetTextAscent(m_document, true);
        }
        // In vertical text a frame 5000 wide and a top of 300 give x = 4700, and the offset runs
        // down the frame.
        int fx = vertical ? frame->m_rect.Width() - top : offset;
        int fy = vertical ? offset : top;
        FrameToDeviceXY(frame, fx, fy);
        QPoint point(fx, fy);
        const auto insideClient = [&](QPoint p) { return p.x() >= l && p.x() < r && p.y() >= t && p.y() < b; };

        // Brings the point to the window's top-left corner, unless it is visible and within 8
        // pixels of the left or top edge. The steps are its distances from those edges: from (120,
        // 300) in a window at (0, 0), 120 right and 300 down.
        if (code == 0x21 && !vertical) {
            const int toLeft = std::abs(point.x() - l), toTop = std::abs(point.y() - t);
            if ((toLeft < 8 || toTop < 8) && insideClient(point))
                return;
            const QPoint reference(point.x() > l ? r : l, point.y() > t ? b : t);
            AutoScroll(nullptr, reference, toLeft, toTop, flag != 0);
            return;
        }

        const int lineSpan = vertical ? DocToDeviceX(line->GetHeight() + extra) : DocToDeviceY(line->GetHeight() + extra);
        // If the line's start is visible, its far edge is tested next, below it or, in vertical
        // text, to its left. A line at least as large as the window stays as it is, since it could
        // not fit.
        if (insideClient(point)) {
            if ((vertical ? client.width() : client.height()) <= lineSpan)
                return;
            point = vertical ? QPoint(point.x() - lineSpan, point.y()) : QPoint(point.x(), point.y() + lineSpan);
            if (insideClient(point))
                return;
        } else if (vertical ? (point.x() >= l && point.x() < r) : (point.y() >= t && point.y() < b)) {
            // The start is off only along the line, so the far edge still takes its place and a
            // line cut off at the bottom is corrected too.
            point = vertical ? QPoint(point.x() - lineSpan, point.y()) : QPoint(point.x(), point.y() + lineSpan);
        }

        int moveY = 0, moveX = 0;
        if (point.y() >= b) {
            if (vertical) {
                int ox = 0, oy = offset;
                FrameToDeviceXY(frame, ox, oy);
                moveY = oy + client.height() / 3 - b;
            } else {
                // Just enough to bring the line's lower edge to the window's: an edge at 640 with
                // b = 600 gives 40.
                int ox = 0, oy = line->GetY() + extra;
                FrameToDeviceXY(frame, ox, oy);
                moveY = oy - b;
            }
        } else if (point.y() <= t) {
            moveY = t - point.y() + (vertical ? client.height() / 3 : 0);
        }
        if (point.x() >= r) {
            if (vertical) {
                int ox = frame->m_rect.Width() - top + extra, oy = 0;
                FrameToDeviceXY(frame, ox, oy);
                moveX = ox - r;
            } else {
                // Leaves a third of the width beyond the caret: x = 310 with a width and right
                // edge of 300 gives 110, which puts the caret at 200.
                int ox = offset, oy = 0;
                FrameToDeviceXY(frame, ox, oy);
                moveX = ox + client.width() / 3 - r;
            }
        } else if (point.x() <= l) {
            moveX = l - point.x() + (vertical ? 0 : client.width() / 3);
        }
        // From here on these are plain amounts; the edge point given to AutoScroll sets the
        // direction.
        moveX = std::abs(moveX);
        moveY = std::abs(moveY);
        if (code == 0x28 && moveY > 0)
            moveY += 48;
        if (moveX || moveY) {
            // Scroll each axis by its own amount towards the side the point lies on.
            if (moveX)
                AutoScroll(nullptr, QPoint(point.x() >= r ? r : l, t + 1), moveX, 0, flag != 0);
            // l + 1, like t + 1 above, keeps the other axis off its edge, where AutoScroll could
            // turn its step of 0 into 1.
            if (moveY)
                AutoScroll(nullptr, QPoint(l + 1, point.y() >= b ? b : t), 0, moveY, flag != 0);
        }
        return;
    }

    // Far away: jump.
    const TPoint at = m_pagePositions.GetPagePosition(number);
    int32_t x = 0, y = 0;
    if (!vertical) {
        x = at.x + frame->m_rect.left + offset;
        const int32_t lineTop = at.y + frame->m_rect.top + LineTop(line);
        const int32_t lineBottom = at.y + frame->m_rect.top + line->GetY() + extra;
        const int32_t window = m_view ? DeviceToDocY(m_view->GetClientSize().height()) : 0;
        switch (code) {
        case 0x21:
        case 0x24:
        case 0x26:
            y = lineTop;
            break;
        case 0x22:
        case 0x23:
        case 0x28:
            // Puts the line's bottom at the window's bottom: 9000 with a window of 6000 gives
            // 3000, or 3567 for 0x28, which leaves half a margin below.
            y = lineBottom - window + (code == 0x28 && window > 0 ? kMargin / 2 : 0);
            break;
        default:
            y = lineTop - kMargin;
            break;
        }
    } else {
        // Lines are measured from the frame's right edge here, and code plays no part.
        x = at.x + frame->m_rect.right - line->GetY();
        y = at.y + frame->m_rect.top + offset - kMargin;
    }
    // An axis whose target is already in the window does not move, so a jump down the pages often
    // keeps the horizontal position.
    ScrollToDocPoint(x, y);
}
