// The operation object's mapping between document units and device pixels, the placement of the
// pages on the screen surface, the visible range, scrolling limits, the current page and the
// switch between page and web layout.
#include "editing/zelop.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/formatservices.h"
#include "editing/inputservices.h"
#include "editing/macrorecord.h"
#include "editing/viewinterface.h"
#include "framework/gdi/muldiv.h"
#include "layout/glyphrun.h"
#include "layout/measure.h"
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

// Converts between frame, page, document and device coordinates, and decides where pages stand and
// which part of them a view shows. PlacePages fills m_pagePositions, ComputeLayoutExtent measures
// the result, ClampScrollOrigin limits the scroll position against that extent, and
// FindPagesOnScreen derives the visible page range. The conversions read m_zoom, the resolution,
// the page positions and the mapping origin, so a changed scroll position takes effect there after
// SyncMappingOrigin. Page numbers start at 1, while page arrays are indexed from 0.
// SwitchWebLayout exchanges the whole view state for that of the other layout and then repeats
// placement and measuring.
constexpr int32_t kOneMm = TCVectorArray::kOneMm;
// Pages stand 2 mm apart: twice the rounded millimetre, not the rounded 2 mm (113).
constexpr int32_t kTwoMm = 2 * kOneMm;
// Extra room kept in web layout to the right of an anchored frame that widens the extent, and
// below the last line of text.
constexpr int32_t kWebSlack = 113;
// 1440 units per inch times 100 percent. At 96 dpi and zoom 100 the scale is 9600, so one pixel
// covers 144000 / 9600 = 15 units.
constexpr int32_t kUnitsPerInchPercent = 144000;
// The option that shows facing pages side by side.
constexpr size_t kOptFacingPagesSideBySide = 605;

// Option fields read here.
constexpr uint16_t kFieldGuides = 2, kFieldGrid = 10, kFieldGridSize = 11, kFieldMultiPage = 12,
                   kFieldPagesPerRow = 13, kFieldFitMode = 14;

// Zoom commands for 30, 50, 70, 100, 120, 150, 200 and 400 percent, and the fit commands.
constexpr int kZoomPercents[] = {30, 50, 70, 100, 120, 150, 200, 400};
// The index in kZoomPercents is added to this, so the order of that table must match the order of
// the commands.
constexpr int kFirstZoomCommand = 4700;
// The same number as the command for 100 percent (4700 + 3), so the command alone does not tell
// whether the zoom was in the table.
constexpr int kZoomOtherCommand = 4703;
// Fit modes 1 to 3 map to 4710 to 4712; mode 0 has no command.
constexpr int kFirstFitCommand = 4710;

// Sums and products are formed in 64 bits and held at the 32-bit limits here, so extreme
// coordinates stay at the edge instead of wrapping round to the other sign.
int32_t Saturate(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The document keeps no "no gap" switch yet, so pages always keep their 1 mm margin.
bool HasNoPageGap(const CZelDoc*) { return false; }

// The pagination's first byte says how pages are arranged: 0 one column, 1 two columns when
// the option asks for facing pages side by side, 2 and above two columns.
bool UsesTwoColumns(const CZelDoc* doc)
{
    // A missing document or pagination counts as arrangement 0, one column.
    const TCPagination* pagination = doc ? doc->GetPagination() : nullptr;
    const uint8_t arrangement = pagination ? pagination->m_optionA : 0;
    if (arrangement == 0)
        return false;
    if (arrangement == 1) {
        const TCAppEnv* env = GetAppEnv();
        return env && env->GetOptionU8(kOptFacingPagesSideBySide) != 0;
    }
    return true;
}

bool IsWeb(const CZelDoc* doc) { return doc && (doc->m_flags & CZelDoc::kWebLayout); }

// Zoom 150 is at index 5 and gives 4705; a zoom outside the table, such as 80, gives
// kZoomOtherCommand.
int ZoomCommand(int zoom)
{
    for (int i = 0; i < 8; ++i)
        if (kZoomPercents[i] == zoom)
            return kFirstZoomCommand + i;
    return kZoomOtherCommand;
}

// Tells a real table entry from the fallback of ZoomCommand, which shares its number with 100
// percent. SwitchWebLayout asks this before it runs a zoom command on the way back to page layout.
bool HasZoomCommand(int zoom) { return std::find(std::begin(kZoomPercents), std::end(kZoomPercents), zoom) != std::end(kZoomPercents); }

} // namespace

// ---- draw context and scale ----

void TCZelOp::GetDrawContext(TCDrawContext* ctx) const
{
    // Copies the current resolution, zoom and option bits by value, so later changes to the
    // operation object do not reach a context already filled. The origin is zero: scrolling and
    // page positions are not part of it.
    if (!ctx)
        return;
    ctx->dpiX = m_resolutionX;
    ctx->dpiY = m_resolutionY;
    ctx->zoom = m_zoom;
    ctx->originX = 0;
    ctx->originY = 0;
    ctx->doc = m_document;
    ctx->options.SetWord(m_optionBits);
    ctx->pass = 0;
}

// Percent times dots per inch, the numerator that goes with kUnitsPerInchPercent. The product is
// formed in 64 bits before it is narrowed.
int32_t TCZelOp::ScaleX() const { return Saturate(int64_t(m_zoom) * m_resolutionX); }
int32_t TCZelOp::ScaleY() const { return Saturate(int64_t(m_zoom) * m_resolutionY); }

// Position of the page in document units, looked up by its page number; it is valid once
// PlacePages has run. Without a page the result is (0, 0).
TPoint TCZelOp::PageOrigin(const TCPage* page) const
{
    return page ? m_pagePositions.GetPagePosition(page->m_pageNumber) : TPoint{};
}

// ---- without page origins ----

int TCZelOp::DeviceToDocX(int n) const { return fw::MulDiv(n, kUnitsPerInchPercent, ScaleX()); }
int TCZelOp::DeviceToDocY(int n) const { return fw::MulDiv(n, kUnitsPerInchPercent, ScaleY()); }
void TCZelOp::DeviceToDocSize(int& width, int& height) const
{
    width = DeviceToDocX(width);
    height = DeviceToDocY(height);
}
void TCZelOp::DeviceToDocXY(int& x, int& y) const { DeviceToDocSize(x, y); }
int TCZelOp::DocToDeviceX(int n) const { return fw::MulDiv(n, ScaleX(), kUnitsPerInchPercent); }
int TCZelOp::DocToDeviceY(int n) const { return fw::MulDiv(n, ScaleY(), kUnitsPerInchPercent); }
void TCZelOp::DocToDeviceSize(int& width, int& height) const
{
    width = DocToDeviceX(width);
    height = DocToDeviceY(height);
}
// Adds the mapping origin after scaling, because the origin is kept in document units and not in
// pixels.
int TCZelOp::DeviceXToDoc(int x) const { return Saturate(int64_t(DeviceToDocX(x)) + m_mappingOriginX); }
int TCZelOp::DeviceYToDoc(int y) const { return Saturate(int64_t(DeviceToDocY(y)) + m_mappingOriginY); }
void TCZelOp::DeviceXYToDoc(int& x, int& y) const
{
    x = DeviceXToDoc(x);
    y = DeviceYToDoc(y);
}
// The reverse of DeviceXToDoc: the origin comes off before scaling, so the difference is rounded
// once instead of two scaled values being rounded separately.
int TCZelOp::DocXToDevice(int x) const { return DocToDeviceX(Saturate(int64_t(x) - m_mappingOriginX)); }
int TCZelOp::DocYToDevice(int y) const { return DocToDeviceY(Saturate(int64_t(y) - m_mappingOriginY)); }

// ---- page coordinates ----

int TCZelOp::PageXToDevice(const TCPage* page, int x) const
{
    // Without a page the value comes back unscaled, so a caller that may have no page must not
    // take the result for pixels.
    if (!page)
        return x;
    // For x 1200 on a page at 600 with mapping origin 300, the distance is 1500 units, which is
    // 100 pixels at a scale of 9600.
    return DocToDeviceX(Saturate(int64_t(x) + PageOrigin(page).x - m_mappingOriginX));
}

int TCZelOp::PageYToDevice(const TCPage* page, int y) const
{
    if (!page)
        return y;
    return DocToDeviceY(Saturate(int64_t(y) + PageOrigin(page).y - m_mappingOriginY));
}

void TCZelOp::PageToDeviceXY(const TCPage* page, int& x, int& y) const
{
    x = PageXToDevice(page, x);
    y = PageYToDevice(page, y);
}

void TCZelOp::PageToDevicePoint(const TCPage* page, TPoint& point) const { PageToDeviceXY(page, point.x, point.y); }

void TCZelOp::PageToDeviceRect(const TCPage* page, TRect* rect) const
{
    if (!rect)
        return;
    // The two corners are converted independently, so the pixel width can differ by rounding from
    // the width scaled as a length.
    PageToDeviceXY(page, rect->left, rect->top);
    PageToDeviceXY(page, rect->right, rect->bottom);
}

int TCZelOp::DeviceXToPage(const TCPage* page, int x) const
{
    if (!page)
        return x;
    // Undoes PageXToDevice up to rounding: pixel 100 at a scale of 9600 is 1500 units, plus
    // mapping origin 300, minus page position 600, gives 1200.
    return Saturate(int64_t(DeviceToDocX(x)) + m_mappingOriginX - PageOrigin(page).x);
}

int TCZelOp::DeviceYToPage(const TCPage* page, int y) const
{
    if (!page)
        return y;
    return Saturate(int64_t(DeviceToDocY(y)) + m_mappingOriginY - PageOrigin(page).y);
}

void TCZelOp::DeviceToPageXY(const TCPage* page, int& x, int& y) const
{
    x = DeviceXToPage(page, x);
    y = DeviceYToPage(page, y);
}

void TCZelOp::DeviceToPagePoint(const TCPage* page, TPoint& point) const { DeviceToPageXY(page, point.x, point.y); }

void TCZelOp::DeviceToPageRect(const TCPage* page, TRect* rect) const
{
    if (!rect)
        return;
    DeviceToPageXY(page, rect->left, rect->top);
    DeviceToPageXY(page, rect->right, rect->bottom);
}

void TCZelOp::ClampToPageDevice(const TCPage* page, int& x, int& y) const
{
    if (!page)
        return;
    // The paper is taken to device space and compared there, so the caller's pixel values are not
    // rounded through document units. Values on the right and bottom edges are kept as they are.
    TRect paper{0, 0, page->m_paper.m_width, page->m_paper.m_height};
    PageToDeviceRect(page, &paper);
    if (x < paper.left)
        x = paper.left;
    else if (x > paper.right)
        x = paper.right;
    if (y < paper.top)
        y = paper.top;
    else if (y > paper.bottom)
        y = paper.bottom;
}

// ---- frame coordinates ----

namespace {
// Frame rectangles come from files; a damaged one must not overflow the sum (the result is
// held at the int range, far beyond any page).
int ClampedSum(int64_t v)
{
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

// Frame coordinates count from the top left of m_rect, which is itself in page units. A null frame
// leaves the values as they are.
void PageToFrameXY(const TCFrame* frame, int& x, int& y)
{
    if (!frame)
        return;
    x = ClampedSum(int64_t(x) - frame->m_rect.left);
    y = ClampedSum(int64_t(y) - frame->m_rect.top);
}

void PageToFrameRect(const TCFrame* frame, TRect& rect)
{
    PageToFrameXY(frame, rect.left, rect.top);
    PageToFrameXY(frame, rect.right, rect.bottom);
}

void PageToFramePoint(const TCFrame* frame, TPoint& point) { PageToFrameXY(frame, point.x, point.y); }

void FrameToPageXY(const TCFrame* frame, int& x, int& y)
{
    if (!frame)
        return;
    x = ClampedSum(int64_t(x) + frame->m_rect.left);
    y = ClampedSum(int64_t(y) + frame->m_rect.top);
}

void FrameToPageRect(const TCFrame* frame, TRect& rect)
{
    FrameToPageXY(frame, rect.left, rect.top);
    FrameToPageXY(frame, rect.right, rect.bottom);
}

void FrameToPagePoint(const TCFrame* frame, TPoint& point) { FrameToPageXY(frame, point.x, point.y); }

void TCZelOp::FrameToDeviceXY(const TCFrame* frame, int& x, int& y) const
{
    if (!frame)
        return;
    // Goes through page units, since a frame's rectangle is relative to its page and the page
    // position is added in the second step. DeviceToFrameXY takes the same two steps in reverse
    // order.
    FrameToPageXY(frame, x, y);
    PageToDeviceXY(frame->GetPage(), x, y);
}

void TCZelOp::DeviceToFrameXY(const TCFrame* frame, int& x, int& y) const
{
    if (!frame)
        return;
    DeviceToPageXY(frame->GetPage(), x, y);
    PageToFrameXY(frame, x, y);
}

int TCZelOp::FrameXToDevice(const TCFrame* frame, int x) const
{
    return frame ? PageXToDevice(frame->GetPage(), x + frame->m_rect.left) : x;
}

int TCZelOp::FrameYToDevice(const TCFrame* frame, int y) const
{
    return frame ? PageYToDevice(frame->GetPage(), y + frame->m_rect.top) : y;
}

int TCZelOp::DeviceXToFrame(const TCFrame* frame, int x) const
{
    return frame ? DeviceXToPage(frame->GetPage(), x) - frame->m_rect.left : x;
}

int TCZelOp::DeviceYToFrame(const TCFrame* frame, int y) const
{
    return frame ? DeviceYToPage(frame->GetPage(), y) - frame->m_rect.top : y;
}

// ---- paper limits ----

void ClampXYToPage(const TCPage* page, int& x, int& y)
{
    if (!page)
        return;
    // Both limits are inclusive. The inner max keeps the upper bound from dropping below 0 on a
    // damaged paper size, which std::clamp does not allow.
    x = std::clamp(x, 0, std::max(0, page->m_paper.m_width));
    y = std::clamp(y, 0, std::max(0, page->m_paper.m_height));
}

void ClampPointToPage(const TCPage* page, TPoint& point) { ClampXYToPage(page, point.x, point.y); }

// Clamps the corners one by one, without sorting them. On paper 12000 wide, a rectangle from 12500
// to 13000 shrinks to zero width at 12000.
void ClampRectToPage(const TCPage* page, TRect& rect)
{
    ClampXYToPage(page, rect.left, rect.top);
    ClampXYToPage(page, rect.right, rect.bottom);
}

// ---- snapping ----

bool TCZelOp::SnapToGuidesAndGrid(TCPage* page, TPoint& point, bool moving)
{
    // Each axis is settled separately and the first hit counts: guides of the master page, then
    // guides of the page itself, then the grid.
    if (!page)
        return false;
    DisplayOptionBits options;
    options.SetWord(m_optionBits);
    // A grid size of 0 is replaced by 2 and stored back in the option bits, even if nothing is
    // snapped afterwards; a spacing of 0 would make SnapToGrid refuse.
    if (options.Get(kFieldGridSize) == 0) {
        options.Set(kFieldGridSize, 2);
        m_optionBits = options.GetWord();
    }
    const bool guides = options.Get(kFieldGuides), grid = options.Get(kFieldGrid);
    // Holding Alt turns snapping off for the moment without touching the options.
    if (m_altDown || (!guides && !grid))
        return false;
    int x = point.x, y = point.y;
    bool snappedX = false, snappedY = false;
    if (guides) {
        // Without the service the distance becomes 0, and SnapToGuides then reports no hit.
        const int32_t tolerance = EditingServices().hitTolerance ? EditingServices().hitTolerance(*this) : 0;
        const int d = 2 * tolerance;
        TCPage* master = (page->m_pageFlags & TCPage::kShowMaster) ? page->GetMasterPage(m_document) : nullptr;
        if (master) {
            // The guides are read from the master, but page is passed as the origin, because
            // tracked device positions have to be converted relative to the page being edited.
            snappedX = SnapToGuides(master, x, d, moving, false, page);
            snappedY = SnapToGuides(master, y, d, moving, true, page);
        }
        if (!snappedX)
            snappedX = SnapXToGuides(page, x, d, moving);
        if (!snappedY)
            snappedY = SnapYToGuides(page, y, d, moving);
    }
    if (grid) {
        // The grid size is in millimetres and is converted at 1440 units to 25.4 mm, so size 2
        // gives a spacing of 113.
        const int g = fw::MulDiv(options.Get(kFieldGridSize), 14400, 254);
        if (!snappedX)
            snappedX = SnapXToGrid(page, x, g, moving);
        if (!snappedY)
            snappedY = SnapYToGrid(page, y, g, moving);
    }
    if (!snappedX && !snappedY)
        return false;
    // An axis that found nothing still holds its original value here, so it is written back
    // unchanged.
    point = {x, y};
    return true;
}

bool TCZelOp::SnapXToGuides(TCPage* page, int& value, int distance, bool moving)
{
    return SnapToGuides(page, value, distance, moving, false);
}

bool TCZelOp::SnapYToGuides(TCPage* page, int& value, int distance, bool moving)
{
    return SnapToGuides(page, value, distance, moving, true);
}

bool TCZelOp::SnapXToGrid(TCPage* page, int& value, int spacing, bool moving)
{
    return SnapToGrid(page, value, spacing, moving, false);
}

bool TCZelOp::SnapYToGrid(TCPage* page, int& value, int spacing, bool moving)
{
    return SnapToGrid(page, value, spacing, moving, true);
}

// Snaps value to the first guide in array order that lies closer than distance, not to the nearest
// one. With guides at 1000 and 1030 and a distance of 50, the value 1028 lands on 1000.
bool TCZelOp::SnapToGuides(TCPage* page, int& value, int distance, bool moving, bool horizontal, TCPage* origin)
{
    if (!origin)
        origin = page;
    // Vertical guides hold x positions, horizontal guides y positions.
    const int count = page ? (horizontal ? page->m_hGuideCount : page->m_vGuideCount) : 0;
    // A count outside the fixed size of the guide arrays is treated as having no guides, which
    // keeps the loop from reading past their end.
    if (!page || distance <= 0 || count < 1 || count > TCPage::kMaxGuides)
        return false;
    const int32_t* guides = horizontal ? page->m_hGuides : page->m_vGuides;
    int lead = 0, trail = 0, anchor = 0;
    // While something is being moved, value is the pointer position, but its outer edges should
    // meet the guide. The service reports both edges and the anchor in device units.
    const bool tracked = moving && EditingServices().trackedEdges
                         && EditingServices().trackedEdges(*this, !horizontal, lead, trail, anchor);
    if (tracked) {
        auto toPage = [&](int device) { return horizontal ? DeviceYToPage(origin, device) : DeviceXToPage(origin, device); };
        lead = toPage(lead);
        trail = toPage(trail);
        anchor = toPage(anchor);
    }
    for (int i = 0; i < count; ++i) {
        const int64_t f = guides[i];
        if (!tracked) {
            if (std::llabs(int64_t(value) - f) < distance) {
                value = int(f);
                return true;
            }
            continue;
        }
        // The leading edge will stand at lead + value - anchor. With lead 400, anchor 500 and
        // value 620 that is 520; a guide at 510 within distance 20 turns value into 610, which
        // puts the edge on 510.
        if (std::llabs(int64_t(lead) + value - anchor - f) < distance) {
            value = Saturate(int64_t(anchor) + f - lead);
            return true;
        }
        // The trailing edge is tried after the leading one for the same guide, so the leading edge
        // wins when both are in reach.
        if (std::llabs(int64_t(value) + trail - anchor - f) < distance) {
            value = Saturate(int64_t(anchor) + f - trail);
            return true;
        }
    }
    return false;
}

// Moves value to a multiple of spacing and reports success even if it was there already. Values at
// or left of the page edge are refused.
bool TCZelOp::SnapToGrid(TCPage* page, int& value, int spacing, bool moving, bool horizontal)
{
    if (!page || spacing <= 0 || value <= 0)
        return false;
    const int64_t g = spacing;
    int lead = 0, trail = 0, anchor = 0;
    const bool tracked = moving && EditingServices().trackedEdges
                         && EditingServices().trackedEdges(*this, !horizontal, lead, trail, anchor);
    if (!tracked) {
        const int64_t r = value % g;
        // Rounds to the nearest grid line, and down when exactly halfway. With a spacing of 113,
        // 400 is 3 * 113 + 61; the next line is 52 away, so the result is 452.
        value = Saturate(g * (value / g + (g - r < r ? 1 : 0)));
        return true;
    }
    lead = horizontal ? DeviceYToPage(page, lead) : DeviceXToPage(page, lead);
    anchor = horizontal ? DeviceYToPage(page, anchor) : DeviceXToPage(page, anchor);
    // The leading edge lands on the grid.
    const int64_t e = int64_t(value) + lead - anchor;
    // Here the edge position is rounded and value follows it. With lead 400, anchor 500, value 500
    // and spacing 113, the edge goes from 400 to 452 and value becomes 552.
    const int64_t r = e % g;
    value = Saturate(anchor + g * (e / g + (g - r < r ? 1 : 0)) - lead);
    return true;
}

// ---- placement ----

void TCZelOp::SyncMappingOrigin()
{
    // The scroll position turns negative when ClampScrollOrigin centres a document smaller than
    // the window; the conversions then work with origin 0. Call this after writing m_scrollX or
    // m_scrollY, or they keep using the old origin.
    m_mappingOriginX = std::max(0, m_scrollX);
    m_mappingOriginY = std::max(0, m_scrollY);
}

int16_t TCZelOp::PlacePages(TCPageArray* pages, int16_t start)
{
    if (!pages)
        return 0;
    const int count = pages->GetSize();
    // Sized for the full array even when start is later, because the loop reads the positions of
    // earlier pages.
    m_pagePositions.SetCount(size_t(count));
    DisplayOptionBits options;
    options.SetWord(m_optionBits);
    // With several pages per row the view arranges them, and the column rules below do not apply.
    if (options.Get(kFieldMultiPage)) {
        if (m_view)
            m_view->ArrangePages(std::max<int>(1, options.Get(kFieldPagesPerRow)));
        return 0;
    }
    const int32_t gap = HasNoPageGap(m_document) ? 0 : kOneMm;
    const bool twoColumns = UsesTwoColumns(m_document);
    auto height = [&](int number) {
        const TCPage* p = pages->GetAt(number - 1);
        return p ? p->m_paper.m_height : 0;
    };
    auto width = [&](int number) {
        const TCPage* p = pages->GetAt(number - 1);
        return p ? p->m_paper.m_width : 0;
    };
    // Positions build on the one or two pages before, so pages ahead of start must have been
    // placed already. A start below 1 counts as 1.
    for (int i = std::max<int>(1, start); i <= count; ++i) {
        TPoint at{gap, gap};
        if (i > 1 && !twoColumns) {
            at.y = Saturate(int64_t(m_pagePositions.GetPagePosition(i - 1).y) + height(i - 1) + kTwoMm);
        } else if (i > 1 && i % 2 == 0) {
            // kTwoMm covers the left margin of the first column and the gap between the columns.
            // The right page shares the top of its left neighbour.
            at = {width(i - 1) + kTwoMm, m_pagePositions.GetPagePosition(i - 1).y};
        } else if (i > 1) {
            // A new row starts under the left page of the row above, whatever its neighbour's height.
            at = {kOneMm, Saturate(int64_t(m_pagePositions.GetPagePosition(i - 2).y) + height(i - 2) + kTwoMm)};
        }
        m_pagePositions.SetPagePosition(i, at);
    }
    return 0;
}

void TCZelOp::ComputeLayoutExtent()
{
    CZelDoc* doc = m_document;
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    if (!pages)
        return;
    int32_t w = 0, h = 0;
    for (int i = 1; i <= pages->GetSize(); ++i) {
        const TCPage* page = pages->GetAt(i - 1);
        if (!page)
            continue;
        // Uses the stored positions, so PlacePages has to run first. The extent reaches 1 mm past
        // the farthest right and bottom paper edges.
        const TPoint at = m_pagePositions.GetPagePosition(i);
        w = std::max(w, Saturate(int64_t(page->m_paper.m_width) + kOneMm + at.x));
        h = std::max(h, Saturate(int64_t(page->m_paper.m_height) + kOneMm + at.y));
    }
    const TCPage* first = pages->GetAt(0);
    // In web layout the height follows the content instead of the paper, measured on the first
    // page.
    if (IsWeb(doc) && first) {
        int32_t lowest = 0;
        bool anyContent = false;
        if (const TCFrameList* anchored = doc->GetAnchoredFrameList()) {
            for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f)) {
                if (f->m_rect.right > w)
                    w = f->m_rect.right + kWebSlack;
                // Frames without content can widen the extent but do not lengthen it. anyContent
                // lets the first such bottom edge replace the initial 0, even if it is negative.
                if (f->GetContent()) {
                    lowest = anyContent ? std::max(lowest, f->m_rect.bottom) : f->m_rect.bottom;
                    anyContent = true;
                }
            }
        }
        // Without a last line the height computed from the paper stays in force.
        if (const TCLine* last = first->GetLastLine()) {
            const TCPageLayout& layout = first->m_layout;
            h = last->GetY() + GetLineSpacingExtra(doc, last, false) + layout.m_top + layout.m_bottom + kWebSlack;
            if (anyContent)
                h = std::max(h, lowest + int32_t(layout.m_bottom));
        }
    }
    if (w != m_extentWidth || h != m_extentHeight) {
        m_extentWidth = w;
        m_extentHeight = h;
    }
    // The document's own operation object, or one without a view, needs the extent alone; scroll
    // position and scroll bars are left alone.
    if (this == doc->GetZelOp() || !m_view)
        return;
    // Once web content is shorter than the window there is nothing to scroll, so the view returns
    // to the top. The old offset is saved first, because ScrollBy needs that distance in pixels.
    if (IsWeb(doc) && m_scrollY > 0 && m_extentHeight < DeviceToDocY(m_view->GetClientSize().height())) {
        const int back = m_scrollY;
        m_scrollY = 0;
        SyncMappingOrigin();
        m_view->ScrollBy(0, DocToDeviceY(back));
    }
    m_view->UpdateScrollBars(3);
}

void TCZelOp::ClampScrollOrigin()
{
    if (!m_view || !m_document)
        return;
    const QSize client = m_view->GetClientSize();
    const int cw = DeviceToDocX(client.width()), ch = DeviceToDocY(client.height());
    const int W = m_extentWidth, H = m_extentHeight;
    const bool web = IsWeb(m_document);
    // A narrower document is centred by a negative scroll position: width 12000 in a window of
    // 15000 gives -1500. Web layout stays at the left edge.
    if (W < cw)
        m_scrollX = web ? 0 : -(cw - W) / 2;
    else
        m_scrollX = std::clamp(m_scrollX, 0, W - cw);
    TCPageArray* pages = m_document->GetPageArray();
    const TCPage* first = pages ? pages->GetAt(m_firstPageOnScreen - 1) : nullptr;
    if (W > cw && first) {
        const int L = first->m_layout.m_left, R = first->m_layout.m_right;
        // Inside the left margin of the first visible page the clamped position is replaced, so
        // that the text area gets the window instead of blank margin.
        if (m_scrollX < L) {
            DisplayOptionBits options;
            options.SetWord(m_optionBits);
            if (options.Get(kFieldFitMode) == 1)
                m_scrollX = HasNoPageGap(m_document) ? L + kOneMm : L;
            else
                m_scrollX = W - R - L > cw ? L : (W - cw) / 2;
        }
    }
    if (H < ch)
        m_scrollY = web ? 0 : -(ch - H) / 2;
    else
        m_scrollY = std::clamp(m_scrollY, 0, H - ch);
    SyncMappingOrigin();
}

void TCZelOp::GoToPage(uint16_t n)
{
    CZelDoc* doc = m_document;
    if (!doc)
        return;
    const uint16_t count = uint16_t(doc->GetPageCount());
    if (n == 0)
        n = 1;
    if (n > count)
        n = count;
    m_rememberedPage = int16_t(n);
    TCPage* page = GetBodyPage(doc, n);
    if (!page)
        return;
    // Read before DeselectAll, which sets the caret mode to kNone; otherwise the caret could not
    // be put back on the new page below.
    const uint8_t caretMode = m_caret ? m_caret->m_mode : TCCaret::kNone;
    DeselectAll();
    const TPoint corner = m_pagePositions.GetPagePosition(n);
    // Stops 1 mm short of the page corner, so the gap around the paper stays visible.
    const int targetX = corner.x - TCVectorArray::kOneMm, targetY = corner.y - TCVectorArray::kOneMm;
    if (m_scrollX == targetX && m_scrollY == targetY)
        return;
    // A scroll bar whose range ends before the page holds the window at its end.
    const auto limited = [this](bool vertical, int target) {
        int position = 0, limit = 0;
        // A limit of 0 or 1 is not treated as a real range, and the target then stands.
        if (m_view && m_view->GetScrollPosition(vertical, position, limit) && limit > 1 && limit < target)
            return limit;
        return target;
    };
    m_scrollX = limited(false, targetX);
    m_scrollY = limited(true, targetY);
    ClampScrollOrigin();
    if (m_view)
        m_view->UpdateScrollBars(3);
    LayoutUpToPage(m_lastPageOnScreen, 0);
    // A former block selection comes back as a plain caret at the start of the page's first line.
    if (m_caret && (caretMode == TCCaret::kText || caretMode == TCCaret::kBlock))
        if (TCLine* line = PageFirstLine(page)) {
            m_caret->SetPosition(line, 0, TCCaret::kText, true, true);
            m_caret->ShowCaret();
        }
    if (m_view)
        m_view->Invalidate(nullptr, true);
    // Page changes made by a running script are not recorded as user actions.
    if (!InputState().scriptRunning)
        MacroRecordGotoPage(int16_t(n));
}

void TCZelOp::FindPagesOnScreen()
{
    if (!m_view || !m_document)
        return;
    TCPageArray* pages = m_document->GetPageArray();
    const int count = pages ? pages->GetSize() : 0;
    if (count == 0)
        return;
    const int64_t top = m_scrollY;
    const int64_t bottom = top + DeviceToDocY(m_view->GetClientSize().height());
    // A differing count means pages were added or removed since the last placement, so the stored
    // positions cannot be used.
    if (m_pagePositions.GetCount() != size_t(count))
        PlacePages(pages, 1);
    // first stays 0 until a page is found. last starts at the final page, so the range runs to the
    // end when no page begins below the window.
    int first = 0, last = count;
    for (int i = 1; i <= count; ++i) {
        const TCPage* page = pages->GetAt(i - 1);
        const int64_t y = m_pagePositions.GetPagePosition(i).y;
        if (!first) {
            // With pages 16000 high at 100, 16200 and 32300 and a window from 17000 to 30000, page
            // 1 ends at 16100 and is passed over, page 2 becomes first, and page 3 starts too low,
            // so last is 2.
            if (y + page->m_paper.m_height >= top)
                first = i;
            continue;
        }
        // Stopping here relies on page tops not decreasing with the page number, which holds for
        // both arrangements made by PlacePages.
        if (y > bottom) {
            last = i - 1;
            break;
        }
    }
    m_firstPageOnScreen = int16_t(first ? first : 1);
    m_lastPageOnScreen = int16_t(std::max(last, int(m_firstPageOnScreen)));
}

// ---- the current page ----

int TCZelOp::GetCurrentPageNumber(bool limitToScreen)
{
    const int n = m_document ? m_document->GetPageCount() : 0;
    // A selected frame takes precedence over the caret, and the caret over the remembered page or
    // the mouse.
    TCFrame* frame = m_selection ? m_selection->GetFirstFrame() : nullptr;
    if (!frame && m_caret && (m_caret->m_mode == TCCaret::kText || m_caret->m_mode == TCCaret::kBlock))
        frame = m_caret->GetCurrentFrame();
    int candidate = 0;
    if (frame) {
        candidate = frame->GetPage() ? frame->GetPage()->m_pageNumber : m_firstPageOnScreen;
        // The page of the selection is remembered, so it stays current after the selection is
        // gone.
        if (!limitToScreen) {
            m_rememberedPage = int16_t(candidate);
            return candidate;
        }
    } else {
        // The remembered number can exceed the count after pages were removed, so it is cut back
        // and stored again.
        if (!limitToScreen && m_rememberedPage > 0) {
            if (m_rememberedPage > n)
                m_rememberedPage = int16_t(n);
            return m_rememberedPage;
        }
        candidate = m_firstPageOnScreen;
        QPoint mouse;
        if (EditingServices().lastMousePoint && EditingServices().lastMousePoint(*this, mouse))
            if (TCPage* under = PageFromPoint(mouse, false))
                candidate = under->m_pageNumber;
    }
    // A page out of view gives way to the first visible one, also when no limit was asked for but
    // neither a frame nor a remembered page was found.
    if (candidate < m_firstPageOnScreen || candidate > m_lastPageOnScreen)
        candidate = m_firstPageOnScreen;
    return std::min(candidate, n);
}

TCPage* TCZelOp::GetCurrentPage(bool limitToScreen)
{
    TCPageArray* pages = m_document ? m_document->GetPageArray() : nullptr;
    if (!pages || pages->GetSize() == 0)
        return nullptr;
    const int number = GetCurrentPageNumber(limitToScreen);
    // A number outside the array falls back to the last page; the null result is kept for a
    // document without pages.
    if (number < 1 || number > pages->GetSize())
        return pages->GetAt(pages->GetSize() - 1);
    return pages->GetAt(number - 1);
}

TCPage* TCZelOp::PageFromPoint(QPoint device, bool wholeDocument)
{
    // Returns null when no lookup service is installed, which callers must treat like a point
    // outside the pages.
    auto& svc = EditingServices().pageFromPoint;
    return svc ? svc(*this, device, wholeDocument) : nullptr;
}

// ---- web layout ----

void TCZelOp::SetTextCaretVisible(bool visible)
{
    // Applies to a text caret; a block selection or other mode is left untouched.
    if (!m_caret || m_caret->m_mode != TCCaret::kText)
        return;
    if (visible)
        m_caret->ShowCaret();
    else
        m_caret->HideCaret();
}

int TCZelOp::SwitchWebLayout(bool webLayout)
{
    CZelDoc* doc = m_document;
    if (!doc)
        return 1;
    TCScopedEditFlag switching(EditState().webLayoutSwitching, true);
    SetTextCaretVisible(false);
    // Page numbers and mouse position belong to the layout being left. Clearing both keeps
    // GetCurrentPageNumber from answering with a page of the old layout.
    m_rememberedPage = 0;
    if (EditingServices().forgetMousePoint)
        EditingServices().forgetMousePoint(*this);
    TCPage* leaving = (webLayout ? doc->GetBodyPages() : doc->GetWebPages())->GetAt(0);
    TCPage* entering = (webLayout ? doc->GetWebPages() : doc->GetBodyPages())->GetAt(0);
    if (webLayout)
        doc->m_flags |= CZelDoc::kWebLayout;
    else
        doc->m_flags &= ~CZelDoc::kWebLayout;
    if (!webLayout)
        PlacePages(doc->GetBodyPages(), 1);
    // The text moves between the first pages of the two layouts; nothing is handed over if either
    // is missing or both are the same page.
    if (leaving && entering && leaving != entering)
        leaving->HandTextTo(*entering);

    DisplayOptionBits options;
    options.SetWord(m_optionBits);
    const int fitMode = options.Get(kFieldFitMode);
    // The m_other fields hold the view state of the inactive layout. Swapping means that a second
    // switch brings back zoom, pages, scroll position and extent as they were.
    std::swap(m_zoom, m_otherZoom);
    std::swap(m_firstPageOnScreen, m_otherFirstPage);
    std::swap(m_lastPageOnScreen, m_otherLastPage);
    std::swap(m_scrollX, m_otherScrollX);
    std::swap(m_scrollY, m_otherScrollY);
    std::swap(m_extentWidth, m_otherExtentWidth);
    std::swap(m_extentHeight, m_otherExtentHeight);
    // The fit mode sits in the packed option bits, so it is exchanged by hand: the stored value
    // must be read before the current one overwrites it.
    const int restoredFit = m_otherFitMode;
    m_otherFitMode = fitMode;
    options.Set(kFieldFitMode, uint8_t(restoredFit));
    m_optionBits = options.GetWord();
    // The scroll position was swapped directly, so the mapping origin still belongs to the other
    // layout until this call.
    SyncMappingOrigin();
    if (m_view)
        m_view->SetZoom(m_zoom);

    // Placement comes before measuring, since ComputeLayoutExtent reads the positions set here.
    PlacePages(doc->GetPageArray(), 1);
    ComputeLayoutExtent();

    if (m_view) {
        if (webLayout) {
            m_view->RunViewCommand(ZoomCommand(m_zoom));
            // Runs after the zoom is set, because the window width in document units depends on
            // it.
            FitWebPageWidth(true);
        } else if (restoredFit >= 1 && restoredFit <= 3) {
            m_view->RunViewCommand(kFirstFitCommand + restoredFit - 1);
        } else if (HasZoomCommand(m_zoom)) {
            // A zoom outside the table, such as 80, goes to SetZoom below, because its command
            // number would be the one for 100 percent.
            m_view->RunViewCommand(ZoomCommand(m_zoom));
        } else {
            m_view->SetZoom(m_zoom);
        }
        m_view->Invalidate(nullptr, true);
    }
    if (m_caret && m_caret->m_mode == TCCaret::kText) {
        m_caret->ShowCaret();
        TCFrame* frame = m_caret->GetCurrentFrame();
        if (frame && frame->m_type == TCFrame::kCellText && EditingServices().selectTableOfCellFrame)
            if (TCTableManager* manager = GetTableManager())
                EditingServices().selectTableOfCellFrame(*manager, frame);
    }
    if (m_view)
        m_view->UpdateWindow();
    doc->UpdateAllViews(nullptr);
    return 1;
}

int TCZelOp::FitWebPageWidth(bool toWindow)
{
    CZelDoc* doc = m_document;
    TCPage* page = doc ? doc->GetWebPages()->GetAt(0) : nullptr;
    // The flag is set during the reflow below; a call arriving in that time returns without
    // starting a second reflow.
    if (!page || EditState().webWidthReflowing)
        return 1;
    // 210 mm in document units, used when no fit to the window is wanted or there is no view.
    int32_t width = fw::MulDiv(210, 14400, 254);
    // Leaves the 1 mm margin on both sides of the page, but never goes below the widest anchored
    // frame.
    if (toWindow && m_view)
        width = std::max(DeviceToDocX(m_view->GetClientSize().width()) - kTwoMm, GetWidestAnchoredFrame());
    // An unchanged width ends here and saves reflowing the whole text.
    if (width == page->m_paper.m_width)
        return 1;
    SetTextCaretVisible(false);
    page->m_paper.m_width = width;
    if (TCFrame* body = page->GetFirstFrame()) {
        const TCPageLayout& l = page->m_layout;
        // The body keeps its top and bottom and spans the space between the side margins. The max
        // gives it zero width, not a negative one, when the margins exceed the page.
        body->SetFrameRect({l.m_left, body->m_rect.top, std::max<int32_t>(l.m_left, width - l.m_right), body->m_rect.bottom},
                           true);
    }
    PlacePages(doc->GetPageArray(), 1);
    ComputeLayoutExtent();
    if (TCLine* first = page->GetFirstLine()) {
        TCScopedEditFlag reflowing(EditState().webWidthReflowing, true);
        // Sets bit 0x01 of flag byte 2 on the lines before ReflowLines gets the range; the OR
        // keeps the other bits. The walk ends with the owner's list, or at once for a line without
        // an owner.
        for (TCLine* l = first; l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr)
            l->SetFlagByte(2, uint8_t(l->GetFlagByte(2) | 0x01));
        ReflowLines(doc, first, page->GetLastLine(), 0);
    }
    // The view is refreshed after the reflow, so it works with the new line positions.
    if (m_view) {
        m_view->Invalidate(nullptr, true);
        m_view->RefreshZoomAndScroll();
    }
    return 1;
}
