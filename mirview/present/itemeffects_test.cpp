#include "present/showcanvas.h"

#include <gtest/gtest.h>

#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "present/gradient.h"
#include "present/showclock.h"
#include "present/showpageset.h"

namespace {

// A text item in a classic metafile whose window is the item's pixel size.
PresentMetafile TextItem(int w, int h)
{
    fw::WmfRecorder wmf;
    wmf.SetMapMode(fw::MM_ANISOTROPIC);
    wmf.SetWindowOrg(0, 0);
    wmf.SetWindowExt(w, h);
    wmf.SetBkMode(fw::TRANSPARENT);
    wmf.SelectFont(fw::gditest::FontEntry(QStringLiteral("DejaVu Sans"), -h / 2, fw::FW_BOLD));
    wmf.SetTextColor(fw::RGB(200, 0, 0));
    wmf.ExtTextOut(2, 2, 0, nullptr, QStringLiteral("Slide █"));
    wmf.SelectPen(fw::LogPen::Solid(fw::RGB(0, 0, 160), 2));
    wmf.MoveTo(0, h - 2);
    wmf.LineTo(w, h - 2);
    return wmf.Finish();
}

QImage GradientPage(int w, int h)
{
    return fw::gditest::Render(w, h, [&](fw::DC& dc) {
        CGradientPainter p(32);
        p.SetStyle(6);
        p.SetColors(fw::RGB(20, 60, 120), fw::RGB(240, 240, 200));
        p.PaintGradient(dc, QRect(0, 0, w, h));
    }).convertToFormat(QImage::Format_RGB32);
}

// One item played over a gradient page onto a target: the target and the shown-page copy after
// it, and the frames presented on the way.
struct ItemRun {
    QImage target, shown;
    std::vector<QImage> frames;
    int played = -1;
};

ItemRun PlayItem(int effect, const TRect& rect, bool withTarget = true, QSize targetSize = QSize(640, 400),
                 bool keepFrames = false)
{
    fw::gditest::EnsureGuiApp();
    ScopedShowClock clock;
    ShowScreenRect() = QRect(0, 0, 640, 400);
    const QImage page = GradientPage(640, 400);
    fw::ImageDC target(targetSize.width(), targetSize.height(), fw::RGB(1, 2, 3));
    target.BitBlt(0, 0, 640, 400, page, 0, 0, fw::SRCCOPY);
    CShowCanvas canvas;
    canvas.m_screenWidth = 640;
    canvas.m_screenHeight = 400;
    canvas.SetPage(page, 1);
    CPresentPage record;
    CShowPageSet pages;
    pages.AddPage(&record, 16838, 11906);
    CPresentFrame item;
    item.m_effect = effect;
    item.m_metafile = TextItem(rect.Width(), rect.Height());
    canvas.SetItem(&item, rect);
    ItemRun run;
    canvas.SetPresenter([&](const QRect&) {
        if (keepFrames)
            run.frames.push_back(target.TargetImage()->copy());
    });
    canvas.PlayItemEffect(withTarget ? &target : nullptr, pages, 1);
    run.target = target.TargetImage()->convertToFormat(QImage::Format_RGB32);
    run.shown = canvas.ShownPage().copy();
    run.played = canvas.m_playedEffect;
    return run;
}

const TRect kItem{200, 150, 420, 230};

TEST(ItemEffects, EveryEffectEndsAsEffectZero)
{
    const ItemRun base = PlayItem(0, kItem);
    // The item is there: the shown page changed inside the item and nowhere else.
    const QImage page = GradientPage(640, 400);
    EXPECT_GT(fw::gditest::CountDifferent(base.shown, page), 500);
    EXPECT_EQ(fw::gditest::CountDifferent(base.shown.copy(0, 0, 640, 140), page.copy(0, 0, 640, 140)), 0);
    for (int e = 1; e <= 43; ++e) {
        SCOPED_TRACE(testing::Message() << "effect " << e);
        const ItemRun run = PlayItem(e, kItem);
        if (e < 42) {
            EXPECT_EQ(run.played, e);
        } else if (e == 42) {
            EXPECT_TRUE(run.played >= 32 && run.played <= 41) << run.played;
        } else {
            EXPECT_TRUE(run.played >= 0 && run.played <= 42) << run.played;
        }
        EXPECT_EQ(fw::gditest::CountDifferent(run.shown, base.shown), 0);
        EXPECT_EQ(fw::gditest::CountDifferent(run.target, base.target), 0);
    }
}

TEST(ItemEffects, FlyInFromTheTopStandsWhereItsStepSays)
{
    const ItemRun base = PlayItem(0, kItem);
    const ItemRun run = PlayItem(1, kItem, true, QSize(640, 400), true);
    // O = (190, 140, 433, 243); M's bottom at B - 10 = 233 starts at 233 mod 10 = 3: 23 moves.
    ASSERT_EQ(run.frames.size(), size_t(23 + 1 + 1));
    // At step k the item is 230 - 10 k pixels above its place.
    const int k = 15, dy = -(230 - 10 * k);
    int compared = 0;
    for (int y = 150; y < 230; ++y)
        for (int x = 200; x < 420; ++x) {
            // Only the item's own ink: its background is the page at the place it flies over.
            const QRgb ink = base.shown.pixel(x, y) | 0xFF000000u;
            if (y + dy < 0 || (ink != qRgb(200, 0, 0) && ink != qRgb(0, 0, 160)))
                continue;
            EXPECT_EQ(run.frames[size_t(k)].pixel(x, y + dy) | 0xFF000000u, base.shown.pixel(x, y) | 0xFF000000u)
                << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, 100);
}

// The lowest row of the colour inside the area, or -1.
int LowestRowOf(const QImage& img, const QRect& area, QRgb colour)
{
    for (int y = area.bottom(); y >= area.top(); --y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((img.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u))
                return y;
    return -1;
}

TEST(ItemEffects, DrawInFromTheTopMovesTheTextTenPixelsAStepOntoItsPlace)
{
    const ItemRun base = PlayItem(0, kItem);
    const ItemRun run = PlayItem(32, kItem, true, QSize(640, 400), true);
    const QRgb red = qRgb(200, 0, 0), blue = qRgb(0, 0, 160);
    const QRect column(kItem.left - 10, 0, kItem.Width() + 20, kItem.bottom + 10);
    const int finalBottom = LowestRowOf(base.shown, column, red);
    ASSERT_GT(finalBottom, 150);
    // The flight: frames with the text and without the item's line, which lands with the whole
    // item at the end.
    std::vector<int> bottoms;
    for (const QImage& f : run.frames)
        if (LowestRowOf(f, column, blue) < 0)
            if (const int b = LowestRowOf(f, column, red); b >= 0)
                bottoms.push_back(b);
    // The last of them puts the shown page back over the flight's way (no traces), the text now
    // in it at its place.
    ASSERT_GE(bottoms.size(), size_t(finalBottom / 10));
    EXPECT_EQ(bottoms.back(), finalBottom);
    bottoms.pop_back();
    // Step k from the end stands 10 k pixels above the text's place: the last at it.
    for (size_t k = 0; k < bottoms.size(); ++k)
        EXPECT_EQ(bottoms[bottoms.size() - 1 - k], finalBottom - 10 * int(k)) << "step " << k << " from the end";
    // Then the whole item, exactly as effect 0 leaves it.
    EXPECT_EQ(fw::gditest::CountDifferent(run.target, base.target), 0);
}

TEST(ItemEffects, AnItemHalfOffScreenDrawsNothingOutsideTheScreen)
{
    // The target is wider than the show's screen; the item straddles the screen's right edge.
    const TRect half{560, 100, 720, 160};
    for (int e : {0, 2, 4, 6, 8, 10, 14, 16, 21, 25, 28, 32, 35, 39, 41}) {
        SCOPED_TRACE(e);
        const ItemRun run = PlayItem(e, half, true, QSize(800, 400));
        EXPECT_EQ(fw::gditest::CountColor(run.target, QRect(640, 0, 160, 400), fw::RGB(1, 2, 3)), 160 * 400);
        // The shown page still receives the item's visible part.
        EXPECT_GT(fw::gditest::CountDifferent(run.shown.copy(560, 100, 80, 60), GradientPage(640, 400).copy(560, 100, 80, 60)), 50);
    }
}

TEST(ItemEffects, WithoutATargetTheItemOnlyJoinsTheShownPage)
{
    const ItemRun base = PlayItem(0, kItem);
    const ItemRun run = PlayItem(17, kItem, false);
    EXPECT_EQ(run.played, 0);
    EXPECT_EQ(fw::gditest::CountDifferent(run.shown, base.shown), 0);
    // The target still shows the bare page.
    EXPECT_EQ(fw::gditest::CountDifferent(run.target, GradientPage(640, 400)), 0);
}

TEST(ItemEffects, DrawInFlightsEndOnTheText)
{
    const ItemRun base = PlayItem(0, kItem);
    for (int e = 32; e <= 41; ++e) {
        SCOPED_TRACE(e);
        const ItemRun run = PlayItem(e, kItem, true, QSize(640, 400), true);
        // The text flies in several steps before the whole item is copied.
        EXPECT_GT(run.frames.size(), 5u);
        EXPECT_EQ(fw::gditest::CountDifferent(run.target, base.target), 0);
    }
}

} // namespace
