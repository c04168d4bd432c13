// Connection marks: where they sit, which one a point snaps to, and that any sequence of showing,
// tracking and hiding that ends hidden leaves the view's pixels as they were.
#include "drawing/drawobj.h"

#include <random>

#include <QImage>
#include <gtest/gtest.h>

#include "drawing/drawbasic.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "drawing/viewpage_testing.h"

namespace {

class ConnMarks : public ::testing::Test {
protected:
    // The content is a rectangle whatever type is asked for, which suffices because the marks
    // depend only on the frame's type and size. The frame takes over the content.
    TCFrame* Add(int type, const TRect& r)
    {
        TCFrame* f = m_t.AddFrame(m_page, type);
        f->SetFrameRect(r);
        auto obj = std::make_unique<TCDrawRectangle>();
        obj->SetAsRectangle({0, 0}, {r.Width(), r.Height()});
        f->SetContent(std::move(obj));
        return f;
    }
    TCViewPage m_view;
    TestDoc& m_t = m_view.t;
    TCZelOp* m_op = m_view.op;
    TCPage* m_page = m_view.page;
};

} // namespace

TEST_F(ConnMarks, MarksSitAtTheEdgeMiddlesAndTheFirstWins)
{
    TCFrame* f = Add(TCFrame::kRectangle, {2000, 2000, 3000, 2501});
    // The frame is 1000 by 501, so the side marks lie at 501 >> 1 = 250 while the bottom one keeps
    // the full 501.
    const TPoint marks[] = {{0, 250}, {500, 0}, {1000, 250}, {500, 501}};
    for (int i = 0; i < 4; ++i) {
        // Off by 7 and -20 with a tolerance of 20: the second offset lies exactly on the limit and
        // must still snap.
        TPoint p{marks[i].x + 7, marks[i].y - 20};
        EXPECT_EQ(TCDrawObj::HitConnectionMark(p, *f, 20), i);
        EXPECT_EQ(p, marks[i]);
    }
    // One unit decides: 20 away is a hit, 21 is a miss, and a miss must leave the point alone.
    TPoint in{20, 250}, out{21, 250};
    EXPECT_EQ(TCDrawObj::HitConnectionMark(in, *f, 20), 0);
    EXPECT_EQ(TCDrawObj::HitConnectionMark(out, *f, 20), -1);
    EXPECT_EQ(out, (TPoint{21, 250}));

    // Within the tolerance of all four marks: the lowest index.
    TCFrame* small = Add(TCFrame::kEllipse, {5000, 5000, 5030, 5030});
    // In a 30 by 30 frame the centre is at most 15 from each mark on either axis, inside the
    // tolerance of 20, so only the search order decides.
    TPoint p{15, 15};
    EXPECT_EQ(TCDrawObj::HitConnectionMark(p, *small, 20), 0);
    EXPECT_EQ(p, (TPoint{0, 15}));

    for (int type : {TCFrame::kLine, TCFrame::kArc, TCFrame::kPie, TCFrame::kPolygon, TCFrame::kConnector}) {
        TCFrame* g = Add(type, {0, 0, 1000, 501});
        // This is exactly where the left mark would be at this size, so nothing but the frame type
        // can cause the miss.
        TPoint q{0, 250};
        EXPECT_EQ(TCDrawObj::HitConnectionMark(q, *g, 20), -1) << type;
    }
}

TEST_F(ConnMarks, AnySequenceEndingHiddenLeavesThePixels)
{
    TCFrame* f = Add(TCFrame::kRoundRect, {1500, 1500, 4500, 3000});
    TCDrawObj* obj = dynamic_cast<TCDrawObj*>(f->GetContent());
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(0xFFFFFFFF);
    // Scattered pixels of varying colour make the background uneven, so the comparison also covers
    // restoring pixels that are not white.
    for (int y = 0; y < 300; y += 5)
        for (int x = (y * 3) % 11; x < 400; x += 11)
            image.setPixel(x, y, 0xFF204080 + uint32_t(x));
    const QImage before = image.copy();

    std::random_device rd;
    // Differs on each run; the failure messages print it so that a failing sequence can be
    // repeated.
    const unsigned seed = rd();
    std::mt19937 rng(seed);
    // Frame-relative marks of the 3000 by 1500 frame added above.
    const TPoint marks[] = {{0, 750}, {1500, 0}, {3000, 750}, {1500, 1500}};
    bool drawn = false;
    for (int round = 0; round < 40; ++round) {
        fw::PainterDC dc(&image);
        const int steps = std::uniform_int_distribution<int>(1, 12)(rng);
        for (int s = 0; s < steps; ++s) {
            switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
            case 0: obj->ShowConnectionMarks(dc, *m_op, *f); break;
            case 1: obj->HideConnectionMarks(dc, *m_op, *f); break;
            // Takes two of the four draws, so about half of the steps track.
            default: {
                // On a mark, near one, or nowhere; tolerances change between calls.
                const TPoint m = marks[std::uniform_int_distribution<int>(0, 3)(rng)];
                const int off = std::uniform_int_distribution<int>(-60, 60)(rng);
                const int tol = std::uniform_int_distribution<int>(10, 80)(rng);
                // The point strays along both axes: with off 60 it is 60 and 30 away, which misses
                // at tolerance 50 and hits at 70. The marks are too far apart for a neighbour to
                // catch it.
                const int hit = obj->TrackConnectionMark(dc, *m_op, *f, m.x + off, m.y - off / 2, tol);
                EXPECT_EQ(hit != 0, obj->m_selectedMarker != -1) << "seed " << seed;
                break;
            }
            }
            // Remembers whether any step changed the image; otherwise the test would also pass if
            // nothing were ever drawn.
            drawn = drawn || image != before;
        }
        // Brings each round to the hidden state whatever its last step was, so the next one starts
        // clean.
        obj->HideConnectionMarks(dc, *m_op, *f);
        EXPECT_EQ(obj->m_selectedMarker, -1) << "seed " << seed;
        EXPECT_EQ(obj->m_marksShown, 0) << "seed " << seed;
        ASSERT_EQ(image, before) << "seed " << seed << ", round " << round;
    }
    EXPECT_TRUE(drawn) << "seed " << seed;

    // Tracking the same mark twice draws its highlight once.
    fw::PainterDC dc(&image);
    EXPECT_EQ(obj->TrackConnectionMark(dc, *m_op, *f, 0, 750, 20), 1);
    const QImage once = image.copy();
    EXPECT_NE(once, before);
    // Still within 20 of the left mark at (0, 750), so it counts as the same mark and no second
    // XOR may happen.
    EXPECT_EQ(obj->TrackConnectionMark(dc, *m_op, *f, 5, 745, 20), 1);
    EXPECT_EQ(image, once);
    // 300 below the top mark and so out of reach: the highlight is erased. The marks were not
    // shown here, so the image must be back to its start.
    EXPECT_EQ(obj->TrackConnectionMark(dc, *m_op, *f, 1500, 300, 20), 0);
    EXPECT_EQ(image, before);
    EXPECT_EQ(obj->m_selectedMarker, -1);
}
