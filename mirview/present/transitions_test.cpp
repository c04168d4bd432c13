#include "present/showcanvas.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/gdi/testing.h"
#include "present/showclock.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;

// The old page: one colour per pixel that no new-page pixel has; the new page: every pixel tells
// where it came from (never white, never an old colour).
QRgb OldPixel(int x, int y) { return qRgb(200, (x * 7 + y) % 200, 30); }
QRgb NewPixel(int x, int y) { return qRgb(x % 200, y % 200, 120 + (x / 200) * 20 + (y / 200) * 5); }

QImage MakePage(int w, int h, QRgb (*fn)(int, int))
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, fn(x, y));
    return img;
}

// Plays transition n from the old to the new page and keeps the frames presented at the steps
// asked for (-1: the last pattern step, before the final copy).
struct TransitionRun {
    std::vector<QImage> frames;   // every step's picture when kept
    QImage final;
    int steps = 0;
    int played = -1;
};

TransitionRun Play(int n, int w, int h, bool keepFrames, bool showBottom = false, int screenH = 0)
{
    fw::gditest::EnsureGuiApp();
    ScopedShowClock clock;
    TransitionRun run;
    fw::ImageDC target(w, h);
    target.BitBlt(0, 0, w, h, MakePage(w, h, OldPixel), 0, 0, fw::SRCCOPY);
    CShowCanvas canvas;
    canvas.m_screenWidth = w;
    canvas.m_screenHeight = screenH ? screenH : h;
    const QImage page = MakePage(w, h, NewPixel);
    EXPECT_EQ(canvas.SetPage(page, 1), 1);
    canvas.SetTransition(n);
    canvas.SetPresenter([&](const QRect&) {
        ++run.steps;
        if (keepFrames)
            run.frames.push_back(target.TargetImage()->copy());
    });
    canvas.PlayPageTransition(&target, showBottom);
    run.final = target.TargetImage()->copy();
    run.played = canvas.m_playedTransition;
    return run;
}

// What a pixel of a frame is: the old page's, the new page's at the same place, white, or a new
// pixel from elsewhere.
enum class Px { Old, Same, White, Moved, Other };
Px Classify(const QImage& img, int x, int y)
{
    const QRgb p = img.pixel(x, y) | 0xFF000000u;
    if (p == (OldPixel(x, y) | 0xFF000000u))
        return Px::Old;
    if (p == (NewPixel(x, y) | 0xFF000000u))
        return Px::Same;
    if (p == kWhite)
        return Px::White;
    if (qBlue(p) >= 120)
        return Px::Moved;
    return Px::Other;
}

TEST(PageTransitions, EveryTransitionEndsOnExactlyTheNewPage)
{
    for (const QSize size : {QSize(640, 400), QSize(320, 200)}) {
        const QImage expected = MakePage(size.width(), size.height(), NewPixel);
        for (int n = 1; n <= 58; ++n) {
            SCOPED_TRACE(testing::Message() << "transition " << n << " at " << size.width() << "x" << size.height());
            const TransitionRun run = Play(n, size.width(), size.height(), false);
            EXPECT_EQ(run.played, n);
            EXPECT_GT(run.steps, 1);
            EXPECT_EQ(fw::gditest::CountDifferent(run.final.convertToFormat(QImage::Format_RGB32), expected), 0);
        }
    }
}

// Frames of copies in place hold only old pixels, new pixels at their own place and white lines;
// moving and mirroring transitions also new pixels from elsewhere, never anything else.
TEST(PageTransitions, StepsShowOnlyOldNewAndWhitePixels)
{
    for (int n = 1; n <= 58; ++n) {
        SCOPED_TRACE(testing::Message() << "transition " << n);
        const TransitionRun run = Play(n, 320, 200, true);
        ASSERT_GE(run.frames.size(), 2u);
        const bool moves = n >= 33;
        for (size_t f : {size_t(0), run.frames.size() / 2, run.frames.size() - 2}) {
            const QImage& img = run.frames[f];
            std::map<Px, int> seen;
            for (int y = 0; y < 200; y += 3)
                for (int x = 0; x < 320; x += 3)
                    ++seen[Classify(img, x, y)];
            EXPECT_EQ(seen[Px::Other], 0) << "frame " << f;
            if (!moves) {
                EXPECT_EQ(seen[Px::Moved], 0) << "frame " << f;
            }
        }
    }
}

TEST(PageTransitions, StepsFollowTheirTables)
{
    // 1: the first step copies rows 0..7 and draws the white line at y = 8.
    {
        const TransitionRun run = Play(1, 640, 400, true);
        const QImage& f = run.frames[0];
        EXPECT_EQ(Classify(f, 10, 7), Px::Same);
        EXPECT_EQ(Classify(f, 10, 8), Px::White);
        EXPECT_EQ(Classify(f, 10, 9), Px::Old);
        const QImage& mid = run.frames[24];   // after 25 steps: rows 0..199, line at 200
        EXPECT_EQ(Classify(mid, 300, 199), Px::Same);
        EXPECT_EQ(Classify(mid, 300, 200), Px::White);
        EXPECT_EQ(Classify(mid, 300, 201), Px::Old);
        EXPECT_EQ(run.steps, 50 + 1);
    }
    // 6: top-right box; step 0 covers x(49)..W by y(1).
    {
        const TransitionRun run = Play(6, 640, 400, true);
        const QImage& f = run.frames[0];
        EXPECT_EQ(Classify(f, 639, 7), Px::Same);
        EXPECT_EQ(Classify(f, 626, 3), Px::White); // the edge line at x(49) - 1
        EXPECT_EQ(Classify(f, 620, 3), Px::Old);
        EXPECT_EQ(Classify(f, 639, 9), Px::Old);
        EXPECT_EQ(run.steps, 50 + 1);
    }
    // 9: the box opens from the centre; after the first step the centre is new, the corners old.
    {
        const TransitionRun run = Play(9, 640, 400, true);
        const QImage& f = run.frames[0];
        EXPECT_EQ(Classify(f, 0, 0), Px::Old);
        EXPECT_EQ(Classify(f, 205, 203), Px::Same);
        EXPECT_EQ(Classify(run.frames[run.frames.size() - 2], 5, 5), Px::Same);
    }
    // 11: strips from both edges: after one step columns 0..7 and W-9..W-2 are new.
    {
        const TransitionRun run = Play(11, 640, 400, true);
        const QImage& f = run.frames[0];
        EXPECT_EQ(Classify(f, 3, 100), Px::Same);
        EXPECT_EQ(Classify(f, 8, 100), Px::White);
        EXPECT_EQ(Classify(f, 635, 100), Px::Same);
        EXPECT_EQ(Classify(f, 320, 100), Px::Old);
    }
    // 33: the roll's band shows the page mirrored: row y of the band holds new row (d - 1 - y).
    {
        const TransitionRun run = Play(33, 640, 400, true);
        const QImage& f = run.frames[0];
        for (int y = 0; y < 32; ++y)
            EXPECT_EQ(f.pixel(50, y) | 0xFF000000u, NewPixel(50, 31 - y) | 0xFF000000u) << y;
        EXPECT_EQ(Classify(f, 50, 40), Px::Old);
    }
    // 37: the page slides down: the first step shows its bottom 16 rows at the top.
    {
        const TransitionRun run = Play(37, 640, 400, true);
        const QImage& f = run.frames[0];
        EXPECT_EQ(f.pixel(100, 0) | 0xFF000000u, NewPixel(100, 384) | 0xFF000000u);
        EXPECT_EQ(f.pixel(100, 15) | 0xFF000000u, NewPixel(100, 399) | 0xFF000000u);
        EXPECT_EQ(Classify(f, 100, 16), Px::White);
        EXPECT_EQ(Classify(f, 100, 17), Px::Old);
    }
    // 45: step k shows the bottom-right k/40 corner at the top left.
    {
        const TransitionRun run = Play(45, 640, 400, true);
        const QImage& f = run.frames[19];   // k = 20: w 320, h 200
        EXPECT_EQ(f.pixel(0, 0) | 0xFF000000u, NewPixel(320, 200) | 0xFF000000u);
        EXPECT_EQ(f.pixel(319, 199) | 0xFF000000u, NewPixel(639, 399) | 0xFF000000u);
        EXPECT_EQ(Classify(f, 330, 100), Px::Old);
        EXPECT_EQ(run.steps, 40 + 1);
    }
    // 49: in the first pass only rows with y mod 4 = 0 move in from the left.
    {
        const TransitionRun run = Play(49, 640, 400, true);
        const QImage& f = run.frames[0];   // k = 32
        EXPECT_EQ(f.pixel(0, 4) | 0xFF000000u, NewPixel(608, 4) | 0xFF000000u);
        EXPECT_EQ(Classify(f, 0, 5), Px::Old);
        EXPECT_EQ(Classify(f, 40, 4), Px::Old);
    }
}

TEST(PageTransitions, RandomPatternsFollowTheSeed)
{
    // 15: s rows apart per pass, s from the seeded generator; 17 and 20 shuffle with it: the
    // same time gives the same frames, another time other ones.
    for (int n : {15, 17, 20}) {
        SCOPED_TRACE(n);
        const TransitionRun a = Play(n, 320, 200, true);
        const TransitionRun b = Play(n, 320, 200, true);
        ASSERT_EQ(a.frames.size(), b.frames.size());
        EXPECT_EQ(a.frames[a.frames.size() / 2], b.frames[b.frames.size() / 2]);
    }
    // 17: at the first pacing point exactly one row is new (copied twice).
    const TransitionRun r = Play(17, 320, 200, true);
    int newRows = 0;
    for (int y = 0; y < 200; ++y)
        newRows += Classify(r.frames[0], 5, y) == Px::Same;
    EXPECT_EQ(newRows, 1);
    EXPECT_EQ(r.steps, 200 / 2 + 1);
}

TEST(PageTransitions, RandomChoiceZeroGivesOnlyTheFinalCopy)
{
    // Find a time whose first draw is 0 (1 in 59), then play 59 with it.
    uint32_t t = 0;
    for (;; ++t) {
        ShowSrand(t);
        if (ShowRand() % 59 == 0)
            break;
    }
    fw::gditest::EnsureGuiApp();
    ScopedShowClock clock(t);
    fw::ImageDC target(64, 40);
    CShowCanvas canvas;
    canvas.m_screenHeight = 40;
    canvas.SetPage(MakePage(64, 40, NewPixel), 1);
    int presents = 0;
    canvas.SetPresenter([&](const QRect&) { ++presents; });
    canvas.PlayPageTransition(&target, false);
    EXPECT_EQ(canvas.m_playedTransition, 0);
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(fw::gditest::CountDifferent(target.TargetImage()->convertToFormat(QImage::Format_RGB32),
                                          MakePage(64, 40, NewPixel)),
              0);
}

TEST(PageTransitions, ShowBottomCopiesTheLastScreenful)
{
    const TransitionRun run = Play(3, 320, 300, false, true, 200);
    // The screen is 200 high: row 0 shows page row 100.
    EXPECT_EQ(run.final.pixel(10, 0) | 0xFF000000u, NewPixel(10, 100) | 0xFF000000u);
    EXPECT_EQ(run.final.pixel(10, 199) | 0xFF000000u, NewPixel(10, 299) | 0xFF000000u);
}

TEST(PageTransitions, CtrlSlowsEveryPacedStep)
{
    fw::gditest::EnsureGuiApp();
    ScopedShowClock clock;
    clock.ctrl = true;
    fw::ImageDC target(320, 200);
    CShowCanvas canvas;
    canvas.m_screenHeight = 200;
    canvas.SetPage(MakePage(320, 200, NewPixel), 1);
    canvas.SetTransition(45);
    canvas.PlayPageTransition(&target, false);
    EXPECT_EQ(clock.longSleeps, 40);
    // Sweeps take no Ctrl.
    clock.longSleeps = 0;
    canvas.SetTransition(31);
    canvas.PlayPageTransition(&target, false);
    EXPECT_EQ(clock.longSleeps, 0);
}

} // namespace
