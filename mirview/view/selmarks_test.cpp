/*
 * Checks the selection marks as the GDI calls they make, which a recording DC keeps as text lines,
 * and as rendered pixels where XOR has to cancel out. A test builds frames in a small document,
 * sets the switches of its host, calls a drawing function and compares the lines. Showing leaves
 * its traces in the DC, while hiding squares or a tracker leaves them in the host's list of
 * invalidated rectangles. Both have to be looked at to tell that nothing happened.
 */
#include "view/selmarks.h"

#include <gtest/gtest.h>

#include "drawing/drawobj.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "layout/navigation_testdoc.h"

namespace {

using fw::gditest::RecordingDC;

// Answers the marks' questions with fixed arithmetic: 15 page units make one pixel and pages have
// no offset, so expected coordinates can be worked out by hand. A frame edge at 1650 lies at pixel
// 110.
class TestHost : public TCSelectionMarksHost {
public:
    TestDoc t;
    int toolState = 0;
    bool loading = false;
    bool oleTracker = false;
    std::vector<int> errors;
    QStringList invalidated;
    std::vector<QPoint> outline;
    int anchorMarks = 0;

    CZelDoc* GetDocument() override { return &t.doc; }
    int GetToolState() override { return toolState; }
    bool IsLoading() override { return loading; }
    TRect PageToDeviceRect(TCPage*, const TRect& r) override { return {r.left / 15, r.top / 15, r.right / 15, r.bottom / 15}; }
    // Frame points count from the frame's top left corner, so the corner is added before the
    // division: 600 in a frame at 300 gives pixel 60.
    QPoint FrameToDeviceXY(TCFrame* f, TPoint p) override { return QPoint((f->m_rect.left + p.x) / 15, (f->m_rect.top + p.y) / 15); }
    void InvalidateDocRect(const TRect& r, bool erase) override
    {
        // The erase flag becomes a suffix, so one string comparison covers both the rectangle and
        // the way it was invalidated.
        invalidated << QString("%1 %2 %3 %4%5").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom).arg(erase ? " erase" : "");
    }
    // The same points come back whichever frame is asked, so the number of diamonds tells how many
    // frames were asked.
    std::vector<QPoint> GetOutlineDevicePoints(TCFrame*) override { return outline; }
    bool SetupTracker(TCFrame*, TRect& r) override
    {
        // The rectangle is filled in even when the answer is false; a caller has to go by the
        // return value.
        r = {5, 5, 50, 50};
        return oleTracker;
    }
    // A move to -1,-1 serves as the tracker's signature in the recorded lines.
    void DrawTracker(fw::DC& dc, const TRect&) override { dc.MoveTo(-1, -1); }
    void DrawAnchorMark(fw::DC&, TCFrame*, bool) override { ++anchorMarks; }
    void ShowErrorCode(int code) override { errors.push_back(code); }

    TCFrame* Frame(TCPage* page, int type, TRect r)
    {
        TCFrame* f = t.AddFrame(page, type);
        f->m_rect = r;
        return f;
    }
    // Replaces the frame's content with a drawing object. The points are relative to the frame, so
    // the frame's rectangle shifts them too.
    static void Points(TCFrame* f, std::vector<TPoint> pts)
    {
        auto obj = std::make_unique<TCDrawObj>();
        obj->SetPoints(pts);
        f->SetContent(std::move(obj));
    }
};

QStringList Squares(const RecordingDC& dc) { return dc.Lines().filter("Rectangle"); }

TEST(SelectionMarks, EightFrameHandlesAtTheirPositions)
{
    TestHost host;
    RecordingDC dc;
    // The squares are 7 pixels wide and run clockwise from the top left. Around 10 a square covers
    // 7 to 14. The far edge 110 is not inside the rectangle, so its square centres on 109 and
    // covers 106 to 113, while the midpoint 60 gives 57 to 64.
    DrawFrameHandles(host, dc, nullptr, {10, 20, 110, 70}, true);
    EXPECT_EQ(Squares(dc).join('|'),
              "Rectangle 7 17 14 24|Rectangle 57 17 64 24|Rectangle 106 17 113 24|Rectangle 106 42 113 49|"
              "Rectangle 106 66 113 73|Rectangle 57 66 64 73|Rectangle 7 66 14 73|Rectangle 7 42 14 49");
    RecordingDC hide;
    // Hiding draws nothing: one rectangle around all eight squares is invalidated instead, from
    // 7,17 to 113,73.
    DrawFrameHandles(host, hide, nullptr, {10, 20, 110, 70}, false);
    EXPECT_EQ(hide.Text(), "");
    EXPECT_EQ(host.invalidated, QStringList{"7 17 113 73"});
}

TEST(SelectionMarks, HandlesPerFrameKind)
{
    TestHost host;
    TCPage* page = host.t.AddPage();
    TCFrame* box = host.Frame(page, TCFrame::kTextBox, {150, 300, 1650, 1050});
    TCFrame* line = host.Frame(page, TCFrame::kLine, {150, 150, 1650, 1650});
    TestHost::Points(line, {{0, 0}, {1500, 1500}});
    TCFrame* dot = host.Frame(page, TCFrame::kLine, {150, 150, 150, 150});
    // Both ends fall on pixel 10,10, where a second square would only cover the first.
    TestHost::Points(dot, {{0, 0}, {0, 0}});
    TCFrame* body = host.Frame(page, TCFrame::kBodyText, {0, 0, 3000, 3000});

    struct Case {
        const char* name;
        TCFrame* frame;
        int squares;
    } cases[] = {
        {"text box: frame handles", box, 8},
        {"line: two ends", line, 2},
        {"line whose ends coincide: one", dot, 1},
        {"body text: none", body, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TCFrame*> sel{c.frame};
        RecordingDC dc;
        DrawSelectionMarks(host, &dc, &sel, true);
        EXPECT_EQ(Squares(dc).size(), c.squares);
    }
    std::vector<TCFrame*> sel{line};
    RecordingDC dc;
    DrawSelectionMarks(host, &dc, &sel, true);
    // Line ends are points, not far edges: 1650 / 15 = 110 gives a square from 107 to 114, one
    // pixel further than a frame's right edge at 110 would.
    EXPECT_EQ(Squares(dc).join('|'), "Rectangle 7 7 14 14|Rectangle 107 107 114 114");
}

TEST(SelectionMarks, NothingWhileSuspendedOrLoading)
{
    TestHost host;
    TCPage* page = host.t.AddPage();
    std::vector<TCFrame*> sel{host.Frame(page, TCFrame::kTextBox, {0, 0, 1500, 1500})};
    host.loading = true;
    RecordingDC loading;
    DrawSelectionMarks(host, &loading, &sel, false);
    DrawSelectionMarks(host, &loading, &sel, true);
    // Loading is switched off again so that the document flag alone has to keep the marks away.
    host.loading = false;
    host.t.doc.m_flags |= CZelDoc::kRedrawSuspended;
    RecordingDC suspended;
    DrawSelectionMarks(host, &suspended, &sel, true);
    DrawSelectionMarks(host, &suspended, &sel, false);
    EXPECT_EQ(loading.Text() + suspended.Text(), "");
    EXPECT_TRUE(host.invalidated.isEmpty());
}

TEST(SelectionMarks, OnlyTheFirstFramesPage)
{
    TestHost host;
    TCPage* p1 = host.t.AddPage();
    TCPage* p2 = host.t.AddPage();
    TCFrame* a = host.Frame(p1, TCFrame::kTextBox, {0, 0, 1500, 1500});
    TCFrame* b = host.Frame(p2, TCFrame::kTextBox, {0, 0, 1500, 1500});
    TCFrame* c = host.Frame(p1, TCFrame::kTextBox, {0, 0, 1500, 1500});
    // The third frame is on the first page again, yet only 8 squares are expected and not 16: the
    // marks end at the first frame of another page instead of skipping it.
    std::vector<TCFrame*> sel{a, b, c};
    RecordingDC dc;
    DrawSelectionMarks(host, &dc, &sel, true);
    EXPECT_EQ(Squares(dc).size(), 8);
}

TEST(SelectionMarks, RotationGlyphsAndSmallFrames)
{
    TestHost host;
    host.toolState = 3;
    TCPage* page = host.t.AddPage();
    // The height is 200 pixels, so one short side is enough to get squares in place of the glyphs,
    // here with a grey brush under XOR.
    std::vector<TCFrame*> small{host.Frame(page, TCFrame::kRectangle, {0, 0, 1125, 3000})}; // 75 pixels wide
    RecordingDC s;
    DrawSelectionMarks(host, &s, &small, true);
    EXPECT_EQ(Squares(s).size(), 8);
    EXPECT_TRUE(s.Lines().contains("SelectBrush style=0 color=0x808080 hatch=0"));
    EXPECT_TRUE(s.Lines().contains("SetROP2 7"));

    std::vector<TCFrame*> large{host.Frame(page, TCFrame::kRectangle, {0, 0, 1500, 1500})}; // 100 x 100
    RecordingDC l;
    DrawSelectionMarks(host, &l, &large, true);
    EXPECT_EQ(Squares(l).size(), 0);
    EXPECT_EQ(l.Lines().filter("Arc ").size(), 4);
    EXPECT_EQ(l.Lines().filter("Polygon ").size(), 16);
    // The box is centred on 6,6. The arc runs from its top, 6,-3, to its left, -3,6, a quarter
    // turn around the frame's top left corner.
    EXPECT_TRUE(l.Lines().contains("Arc -3 -3 15 15 6 -3 -3 6"));
}

TEST(SelectionMarks, ConnectorDiamondsAreXor)
{
    fw::gditest::EnsureGuiApp();
    TestHost host;
    TCPage* page = host.t.AddPage();
    TCFrame* conn = host.Frame(page, TCFrame::kConnector, {300, 300, 1500, 1500});
    TestHost::Points(conn, {{0, 0}, {600, 0}, {600, 900}});
    std::vector<TCFrame*> sel{conn};
    const QImage plain = fw::gditest::Render(120, 120, [](fw::DC&) {});
    const QImage once = fw::gditest::Render(120, 120, [&](fw::DC& dc) { DrawSelectionMarks(host, &dc, &sel, true); });
    // Both calls pass true for show: the second drawing removes the first.
    const QImage twice = fw::gditest::Render(120, 120, [&](fw::DC& dc) {
        DrawSelectionMarks(host, &dc, &sel, true);
        DrawSelectionMarks(host, &dc, &sel, true);
    });
    // White XOR blue is yellow: the diamond centred on the first point.
    EXPECT_EQ(fw::gditest::PixelAt(once, 20, 20), fw::RGB(255, 255, 0));
    EXPECT_EQ(fw::gditest::CountDifferent(plain, twice), 0);

    RecordingDC dc;
    DrawSelectionMarks(host, &dc, &sel, true);
    EXPECT_EQ(dc.Lines().filter("Polygon").join('|'),
              "Polygon 16,20 20,16 24,20 20,24|Polygon 56,20 60,16 64,20 60,24|Polygon 56,80 60,76 64,80 60,84");
}

TEST(SelectionMarks, PointEditingShowsOutlineDiamonds)
{
    TestHost host;
    host.toolState = 5;
    host.outline = {{10, 10}, {40, 10}};
    TCPage* page = host.t.AddPage();
    std::vector<TCFrame*> sel{host.Frame(page, TCFrame::kTextBox, {0, 0, 1500, 1500}),
                              host.Frame(page, TCFrame::kBodyText, {0, 0, 1500, 1500})};
    RecordingDC dc;
    DrawSelectionMarks(host, &dc, &sel, true);
    // Two polygons are the outline of one frame. Four would mean that the body text was asked as
    // well.
    EXPECT_EQ(dc.Lines().filter("Polygon").size(), 2);
    EXPECT_EQ(Squares(dc).size(), 0);
}

TEST(SelectionMarks, SingleOleObjectGetsItsTracker)
{
    TestHost host;
    TCPage* page = host.t.AddPage();
    std::vector<TCFrame*> sel{host.Frame(page, TCFrame::kOleItem, {0, 0, 1500, 1500})};
    host.oleTracker = true;
    RecordingDC shown;
    DrawSelectionMarks(host, &shown, &sel, true);
    EXPECT_TRUE(shown.Lines().contains("MoveTo -1 -1"));
    EXPECT_EQ(Squares(shown).size(), 0);
    DrawSelectionMarks(host, &shown, &sel, false);
    // The tracker's own rectangle is invalidated, with erasing, unlike the squares of plain frame
    // handles.
    EXPECT_EQ(host.invalidated, QStringList{"5 5 50 50 erase"});

    host.oleTracker = false; // active in place: plain frame handles
    RecordingDC active;
    DrawSelectionMarks(host, &active, &sel, true);
    EXPECT_EQ(Squares(active).size(), 8);
}

TEST(SelectionMarks, LineWithoutContentStopsTheMarks)
{
    TestHost host;
    TCPage* page = host.t.AddPage();
    TCFrame* empty = host.Frame(page, TCFrame::kLine, {0, 0, 1500, 1500});
    empty->SetContent(nullptr);
    // The text box after the empty line would get 8 squares by itself. None are expected, because
    // the error ends the whole drawing and not just the line's part.
    std::vector<TCFrame*> sel{empty, host.Frame(page, TCFrame::kTextBox, {0, 0, 1500, 1500})};
    RecordingDC dc;
    DrawSelectionMarks(host, &dc, &sel, true);
    EXPECT_EQ(host.errors, std::vector<int>{kMissingContentError});
    EXPECT_EQ(Squares(dc).size(), 0);
}

} // namespace
