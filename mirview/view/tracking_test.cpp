/*
 * Checks the tracking outlines on two kinds of device: rendered images show whether a second XOR
 * draw restores the pixels, and recorded call text pins the coordinates. A test fills the host's
 * drag state as a press would, calls a draw function and then its erase, which reads back what the
 * draw stored there, so both must use the same host. The host stubs convert with plain integer
 * arithmetic and one page at the origin, which lets every expected number be worked out by hand.
 */
#include "view/tracking.h"

#include <gtest/gtest.h>

#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "model/frame.h"
#include "model/page.h"

namespace {

using fw::gditest::RecordingDC;

// One page at the view's origin, 15 twips to the pixel unless told otherwise.
class TestHost : public TCTrackingHost {
public:
    TCPage page;
    int twipsPerPixel = 15;
    bool symmetric = false;
    int selected = 1;

    QRect PageToDeviceRect(TCPage*, const TRect& r) override
    {
        // QRect's two-point constructor takes inclusive corners, hence the - 1: twips 150..1500 at
        // 15 to the pixel become pixels 10..99.
        return QRect(QPoint(r.left / twipsPerPixel, r.top / twipsPerPixel),
                     QPoint(r.right / twipsPerPixel - 1, r.bottom / twipsPerPixel - 1));
    }
    TPoint DeviceToPageXY(TCPage*, QPoint p) override { return {p.x() * twipsPerPixel, p.y() * twipsPerPixel}; }
    QPoint ClampToPageDevice(TCPage*, QPoint p) override { return QPoint(std::max(p.x(), 0), std::max(p.y(), 0)); }
    // Half-open bounds, so pixel 199 is on the page and 200 is not; the null result is what the
    // off-page move below depends on.
    TCPage* PageFromPoint(QPoint p) override { return p.x() >= 0 && p.x() < 200 && p.y() >= 0 && p.y() < 200 ? &page : nullptr; }
    QPoint ClampMoveToPage(TCPage*, QPoint offset, const QRect&) override { return offset; }
    QPoint FrameToDeviceXY(TCFrame* f, TPoint p) override
    {
        return QPoint((f->m_rect.left + p.x) / twipsPerPixel, (f->m_rect.top + p.y) / twipsPerPixel);
    }
    // Makes a line run from its top-right corner to its bottom-left, which fixes the order of the
    // end points expected when a line is moved.
    int CompareEdges(TCFrame*) override { return 2; }
    bool IsSymmetricMode() override { return symmetric; }
    int SelectionCount() override { return selected; }
};

// What the resize handlers select around the calls: XOR, a dotted black pen, no fill.
void PrepareResizeDC(fw::DC& dc)
{
    // The resize functions issue nothing but the shape calls, as the recorded texts below show, so
    // mode, pen and brush have to be selected before them.
    dc.SetROP2(fw::R2_XORPEN);
    fw::LogPen pen = fw::LogPen::Solid(0, 1);
    pen.style = fw::PS_DOT;
    dc.SelectPen(pen);
    dc.SelectBrush(fw::LogBrush::Null());
}

// A background that is not uniform, so XOR has something to restore.
void Background(fw::DC& dc) { dc.FillRect(QRect(20, 20, 60, 60), fw::LogBrush::Solid(fw::RGB(200, 30, 90))); }

TEST(TrackingOutlines, DrawnTwiceRestoresThePixels)
{
    fw::gditest::EnsureGuiApp();
    for (int type : {int(TCFrame::kRectangle), int(TCFrame::kTextBox), int(TCFrame::kLine)}) {
        SCOPED_TRACE(type);
        TestHost host;
        TCFrame frame;
        frame.m_type = uint8_t(type);
        frame.m_rect = {300, 300, 1500, 1200};
        host.drag.anchor = QPoint(20, 20);
        host.drag.handle = 3;
        const QImage plain = fw::gditest::Render(200, 200, Background);
        const QImage once = fw::gditest::Render(200, 200, [&](fw::DC& dc) {
            Background(dc);
            PrepareResizeDC(dc);
            DrawResizeTracking(host, dc, 90, 70, &frame);
        });
        const QImage twice = fw::gditest::Render(200, 200, [&](fw::DC& dc) {
            Background(dc);
            PrepareResizeDC(dc);
            DrawResizeTracking(host, dc, 90, 70, &frame);
            EraseResizeTracking(host, dc, &frame, false);
        });
        // Guards the next check: a function that drew nothing would also leave the pixels
        // restored.
        EXPECT_GT(fw::gditest::CountDifferent(plain, once), 20);
        EXPECT_EQ(fw::gditest::CountDifferent(plain, twice), 0);
        EXPECT_EQ(host.drag.last, QPoint(90, 70));
    }
}

TEST(TrackingOutlines, ShapesByFrameTypeAndHandle)
{
    TestHost host;
    TCFrame frame;
    frame.m_rect = {150, 300, 1500, 1500}; // device 10 20 100 100
    // A corner handle spans anchor and pointer, with right and bottom one larger because GDI's
    // Rectangle leaves those edges out: (5,5) to (50,40) gives 5 5 51 41. An edge handle ignores
    // the anchor and moves one side of the frame's own rectangle, so the top edge takes y = 40 and
    // keeps 10, 101 and 101. A line goes to the pointer itself, without the extra pixel.
    struct Case {
        const char* name;
        int type;
        int handle;
        const char* drawn;
    } cases[] = {
        {"corner from the anchor", TCFrame::kRectangle, 3, "Rectangle 5 5 51 41"},
        {"top edge", TCFrame::kEllipse, 5, "Rectangle 10 40 101 101"},
        {"right edge", TCFrame::kEllipse, 6, "Rectangle 10 20 51 101"},
        {"line from the anchor", TCFrame::kLine, 1, "MoveTo 5 5\nLineTo 50 40"},
        {"body text draws nothing", TCFrame::kBodyText, 3, ""},
        {"cell text draws nothing", TCFrame::kCellText, 3, ""},
        {"header draws nothing", TCFrame::kHeader, 3, ""},
        {"other text draws nothing", TCFrame::kOtherText, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.m_type = uint8_t(c.type);
        host.drag.anchor = QPoint(5, 5);
        host.drag.handle = c.handle;
        RecordingDC dc;
        DrawResizeTracking(host, dc, 50, 40, &frame);
        EXPECT_EQ(dc.Text(), c.drawn);
    }
}

TEST(TrackingOutlines, EraseRepeatsTheOutlineDrawnBeforeCtrlChanged)
{
    TestHost host;
    TCFrame frame;
    frame.m_type = TCFrame::kRectangle;
    host.drag.anchor = QPoint(10, 10);
    host.drag.press = QPoint(60, 60);
    host.drag.handle = 3;
    RecordingDC drawn, erased, symmetric;
    DrawResizeTracking(host, drawn, 50, 40, &frame);
    host.symmetric = true; // Ctrl went down after the draw
    // With modeChanged set, the erase draws in the reverse of the mode the host now reports, which
    // gives 10 10 51 41 again. Drawing in the present mode would add a second rectangle and leave
    // the first on the view.
    EraseResizeTracking(host, erased, &frame, true);
    EXPECT_EQ(erased.Text(), drawn.Text());
    EraseResizeTracking(host, symmetric, &frame, false);
    // Symmetric: the anchor moves by press - pointer = (10, 20).
    EXPECT_EQ(symmetric.Text(), "Rectangle 20 30 51 41");
}

TEST(TrackingOutlines, SquareToTheWholeMillimetre)
{
    TestHost host;
    // Makes the pixel arguments plain twips; a millimetre is about 56.7 of them.
    host.twipsPerPixel = 1;
    TCFrame frame;
    frame.m_type = TCFrame::kRectangle;
    host.drag.anchor = QPoint(0, 0);
    host.drag.handle = 3;
    // 30.4 mm x 30.2 mm is 1723 x 1712 twips: both 30 mm.
    EXPECT_TRUE(IsTrackedSquare(host, 1723, 1712, &frame));
    // 30 mm x 31 mm.
    EXPECT_FALSE(IsTrackedSquare(host, 1701, 1758, &frame));
    frame.m_type = TCFrame::kLine;
    // A line is not compared by the millimetre: 3 twips, about 0.05 mm, already make it not
    // upright.
    EXPECT_TRUE(IsTrackedSquare(host, 0, 500, &frame));
    EXPECT_FALSE(IsTrackedSquare(host, 3, 500, &frame));
}

TEST(TrackingOutlines, QuarterArcBoundsAndDirection)
{
    // The box is the whole ellipse: for (10,50) to (40,20) the centre is (10,20) and both radii
    // are 30, so it spans -20 -10 40 50. GDI's Arc runs counterclockwise from its first point to
    // its second, so the end points are swapped where needed; in the wrong order the other three
    // quarters would appear.
    struct Case {
        int x1, y1, x2, y2;
        const char* drawn;
    } cases[] = {
        {10, 50, 40, 20, "Arc -20 -10 40 50 10 50 40 20"},
        {40, 50, 10, 20, "Arc 10 -10 70 50 10 20 40 50"},
        {10, 20, 40, 50, "Arc -20 20 40 80 40 50 10 20"},
        {40, 20, 10, 50, "Arc 10 20 70 80 40 20 10 50"},
    };
    for (const Case& c : cases) {
        RecordingDC dc;
        DrawTrackingArc(dc, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(dc.Text(), c.drawn);
    }
}

TEST(TrackingOutlines, MovesDrawTheFrameAndTheSelectionBounds)
{
    TestHost host;
    TCFrame frame;
    frame.m_type = TCFrame::kRectangle;
    host.drag.press = QPoint(50, 50);
    host.drag.pressFrameRect = QRect(40, 40, 20, 10);
    host.drag.pressSelectionRect = QRect(30, 30, 50, 50);

    RecordingDC single;
    // The offset is pointer minus press, (5,2), applied to the rectangle kept at the press: 40 40
    // 60 50 becomes 45 42 65 52.
    DrawMoveTracking(host, single, QPoint(55, 52), &frame, false);
    EXPECT_EQ(single.Lines().filter("Rectangle").join('|'), "Rectangle 45 42 65 52");
    // 7 is R2_XORPEN: the move functions select the mode themselves, unlike the resize ones.
    EXPECT_TRUE(single.Lines().contains("SetROP2 7"));

    // With more than one frame selected, the selection's rectangle is drawn too, even though
    // withBounds is false.
    host.selected = 2;
    RecordingDC two;
    DrawMoveTracking(host, two, QPoint(55, 52), &frame, false);
    EXPECT_EQ(two.Lines().filter("Rectangle").join('|'), "Rectangle 45 42 65 52|Rectangle 35 32 85 82");
    RecordingDC erased;
    EraseMoveTracking(host, erased, &frame, false);
    EXPECT_EQ(erased.Text(), two.Text());

    frame.m_type = TCFrame::kLine; // first point at the top-right corner
    RecordingDC line;
    DrawMoveTracking(host, line, QPoint(55, 52), &frame, false);
    EXPECT_TRUE(line.Text().contains("MoveTo 65 42\nLineTo 45 52"));

    // Off every page: nothing drawn, nothing kept for the erase.
    RecordingDC off;
    DrawMoveTracking(host, off, QPoint(500, 500), &frame, true);
    // The line drawn before had kept its page, so the off-page draw has to clear it, or this erase
    // would draw that outline again.
    EraseMoveTracking(host, off, &frame, true);
    EXPECT_EQ(off.Text(), "");
}

// Returns a route set by the test whatever the end points are. The box starts 1440 twips, one
// inch, from the page's left: 96 pixels at 96 dpi and zoom 100, so with the page origin at 10 the
// first x is 106.
class ConnectorHost : public TCConnectorTrackingHost {
public:
    std::vector<TPoint> route;
    TPoint DeviceToPagePoint(TCPage*, QPoint p) override { return {p.x() * 15, p.y() * 15}; }
    bool RouteConnector(const TCTrackingLink&, TPoint, TPoint, bool, std::vector<TPoint>& out, TPoint& box) override
    {
        out = route;
        box = {1440, 0};
        return true;
    }
    int DpiX() override { return 96; }
    int DpiY() override { return 96; }
    int Zoom() override { return 100; }
    QPoint PageOrigin(TCPage*) override { return QPoint(10, 20); }
};

TEST(TrackingOutlines, ConnectorRouteSegments)
{
    ConnectorHost host;
    TCFrame connector;
    connector.m_type = TCFrame::kConnector;
    TCTrackingLink link{nullptr, &connector, 1, nullptr};

    host.route = {{0, 0}, {1440, 0}};
    RecordingDC two;
    DrawTrackingOutline(host, two, link, QPoint(0, 0), QPoint(5, 5), false, false);
    EXPECT_EQ(two.Text(), "MoveTo 106 20\nLineTo 202 20");

    // Each segment gets its own MoveTo, so the middle point appears twice. The last y is 1440
    // twips down: 20 + 96 = 116.
    host.route = {{0, 0}, {1440, 0}, {1440, 1440}};
    RecordingDC three;
    DrawTrackingOutline(host, three, link, QPoint(0, 0), QPoint(5, 5), false, false);
    EXPECT_EQ(three.Text(), "MoveTo 106 20\nLineTo 202 20\nMoveTo 202 20\nLineTo 202 116");

    TCFrame notConnector;
    notConnector.m_type = TCFrame::kRectangle;
    RecordingDC none;
    // The stub would still supply a three-point route, so the empty text comes from the check on
    // the frame's type.
    DrawTrackingOutline(host, none, {nullptr, &notConnector, 1, nullptr}, QPoint(0, 0), QPoint(5, 5), false, false);
    EXPECT_EQ(none.Text(), "");
}

} // namespace
