// Speed of the slide show's effects at a full-HD screen against the 15.6 ms tick; measures only
// with MIR_BENCH=1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "app/displayinfo.h"
#include "docfile/zeldoc.h"

#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "pictures/pageimages_testdoc.h"
#include "present/gradient.h"
#include "present/presentpage.h"
#include "present/showcanvas.h"
#include "present/showclock.h"
#include "present/presentobj.h"
#include "present/showpageset.h"
#include "present/zelscreen.h"
#include "view/zelview.h"

namespace {

// Only the exact text "1" switches the measurements on. The null test must come first, because a
// std::string cannot be built from the null that getenv returns for an unset variable.
bool Benchmarking()
{
    const char* v = std::getenv("MIR_BENCH");
    return v && std::string(v) == "1";
}

// Renders a gradient as a 32-bit RGB picture, the format the canvas keeps its pages in, so SetPage
// has no pixels to convert.
QImage Page(int w, int h, int style)
{
    return fw::gditest::Render(w, h, [&](fw::DC& dc) {
        CGradientPainter p(32);
        p.SetStyle(style);
        p.SetColors(fw::RGB(10, 40, 90), fw::RGB(250, 220, 180));
        p.PaintGradient(dc, QRect(0, 0, w, h));
    }).convertToFormat(QImage::Format_RGB32);
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

TEST(ShowBench, StepsAtFullHd)
{
    if (!Benchmarking())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    fw::gditest::EnsureGuiApp();
    ScopedShowClock clock;
    ShowScreenRect() = QRect(0, 0, 1920, 1080);
    fw::ImageDC target(1920, 1080);
    target.BitBlt(0, 0, 1920, 1080, Page(1920, 1080, 2), 0, 0, fw::SRCCOPY);
    // Each pass has a fresh canvas, but the target is painted only once, before the loop: the
    // second transition starts from whatever the first left there.
    for (int n : {20, 58}) {
        CShowCanvas canvas;
        canvas.m_screenWidth = 1920;
        canvas.m_screenHeight = 1080;
        canvas.SetPage(Page(1920, 1080, 6), 1);
        canvas.SetTransition(n);
        int steps = 0;
        // The canvas presents once at the end of each step, so counting the calls gives the
        // divisor for the average. Nothing is repainted here, which keeps window drawing out of
        // the time.
        canvas.SetPresenter([&](const QRect&) { ++steps; });
        const auto t0 = Clock::now();
        canvas.PlayPageTransition(&target, false);
        const double ms = Ms(t0, Clock::now());
        std::printf("transition %d: %d steps, %.2f ms per step (tick 15.6 ms)\n", n, steps, ms / steps);
    }
    CShowCanvas canvas;
    canvas.m_screenWidth = 1920;
    canvas.m_screenHeight = 1080;
    canvas.SetPage(Page(1920, 1080, 6), 1);
    fw::WmfRecorder wmf;
    wmf.SetMapMode(fw::MM_ANISOTROPIC);
    // The extent equals the item rectangle given to SetItem below: 1360 - 560 = 800 by 800 - 600 =
    // 200.
    wmf.SetWindowExt(800, 200);
    wmf.SelectFont(fw::gditest::FontEntry(QStringLiteral("DejaVu Sans"), -120, fw::FW_BOLD));
    wmf.SetBkMode(fw::TRANSPARENT);
    wmf.ExtTextOut(10, 10, 0, nullptr, QStringLiteral("Slide show"));
    CPresentFrame item;
    item.m_effect = 1;
    // The metafile must be in the frame before SetItem, which tests it for being empty and keeps a
    // pointer to it.
    item.m_metafile = wmf.Finish();
    CPresentPage record;
    CShowPageSet pages;
    pages.AddPage(&record, 16838, 11906);
    canvas.SetItem(&item, {560, 600, 1360, 800});
    int steps = 0;
    canvas.SetPresenter([&](const QRect&) { ++steps; });
    // The clock starts after the recording and the canvas setup, so only the effect itself is
    // measured.
    const auto t0 = Clock::now();
    canvas.PlayItemEffect(&target, pages, 1);
    const double ms = Ms(t0, Clock::now());
    std::printf("item effect 1: %d steps, %.2f ms per step (tick 15.6 ms)\n", steps, ms / steps);
}

// Joins the test fixture with the page document helper, so that the test bodies can call Make and
// Doc directly.
class ShowPageBench : public ::testing::Test, public pagetest::PageDoc {};

TEST_F(ShowPageBench, RenderPageBitmapOfA4AtFullHd)
{
    if (!Benchmarking())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    Make(2, false, 1);
    CZelDoc& doc = Doc();
    CShowPageSet set;
    set.SetDocument(&doc);
    for (int n = 1; n <= 2; ++n) {
        TCPage* p = doc.GetBodyPages()->GetAt(n - 1);
        // The page owns the record; the set is handed only a raw pointer, cast back from the type
        // the page stores it under.
        p->m_showSettings = std::make_unique<CPresentPage>();
        set.AddPage(static_cast<CPresentPage*>(p->m_showSettings.get()), p->m_paper.m_width, p->m_paper.m_height);
    }
    const auto t0 = Clock::now();
    constexpr int kRuns = 10;
    // The page number alternates 1, 2, 1, 2, so no call asks for the page just rendered; ten runs
    // give each page five.
    for (int i = 0; i < kRuns; ++i)
        ASSERT_FALSE(set.RenderPageBitmap(1 + i % 2, 1920, 1080).isNull());
    std::printf("RenderPageBitmap A4 at 1920x1080: %.1f ms\n", Ms(t0, Clock::now()) / kRuns);
}

// The whole show at a full-HD monitor: command 4613 until the first page is on the screen, then
// page steps (each rendered anew and painted) through 50 landscape pages, without transitions
// and with a wipe paced by the show clock. Under Xvfb the window is a real X window (run with
// QT_QPA_PLATFORM=xcb on a 1920x1080 display); offscreen it paints into memory.
TEST_F(ShowPageBench, StartAndPageStepsOfFiftyPagesAtFullHd)
{
    if (!Benchmarking())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    constexpr int kPages = 50;
    Make(kPages, false, 3);
    CZelDoc& doc = Doc();
    for (int n = 1; n <= kPages; ++n) {
        TCPage* p = doc.GetBodyPages()->GetAt(n - 1);
        // Height and width change places here, which turns the A4 sheet to landscape.
        p->m_paper.SetPaperSize(pagetest::kA4Height, pagetest::kA4Width);
        auto record = std::make_unique<CPresentPage>();
        record->m_backgroundKind = 0;
        p->m_showSettings = std::move(record);
    }
    // Kept so that the last line can put the real monitor list back after the single full-HD one.
    const std::vector<TCMonitor> monitors = Displays().Monitors();
    const QRect full(0, 0, 1920, 1080);
    Displays().SetMonitors({TCMonitor{nullptr, full, full, true, "bench"}});
    CZelView view(&doc);
    view.OnInitialUpdate();
    // Handling one event may post others, so a single round might stop short of the paint. The
    // sync then lets the window system catch up, so that drawing counts in the measured time.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QApplication::sync();
    };
    // Works off the events of the view's own creation, which would otherwise be charged to the
    // start of the show.
    settle();
    const auto t0 = Clock::now();
    view.OnStartShow();
    CZelScreen* screen = doc.GetPresentObj()->GetShowWindow();
    ASSERT_NE(screen, nullptr);
    settle();
    const double first = Ms(t0, Clock::now());
    std::printf("4613 to the first page at %dx%d (%s): %.1f ms\n", screen->width(), screen->height(),
                qPrintable(QGuiApplication::platformName()), first);
    for (int transition : {0, 1}) {
        for (int n = 1; n <= kPages; ++n)
            screen->PageSet().GetPage(n)->m_transition = transition;
        // Going back to page 1 stays outside the timing. The loop then makes 49 steps, pages 2 to
        // 50, which is why the total is divided by kPages - 1.
        screen->GotoPage(1);
        settle();
        const auto t1 = Clock::now();
        for (int n = 2; n <= kPages; ++n) {
            ASSERT_TRUE(screen->OnCommand(CZelScreen::kNextPage));
            settle();
        }
        // The average holds only if every command moved on by exactly one page, ending on page 50.
        ASSERT_EQ(screen->CurrentPage(), kPages);
        std::printf("page step, transition %d: %.1f ms per page\n", transition, Ms(t1, Clock::now()) / (kPages - 1));
    }
    doc.GetPresentObj()->DeleteShowWindow();
    settle();
    // processEvents does not reliably carry out deferred deletions, so they are sent explicitly
    // while the view and the document still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Displays().SetMonitors(monitors);
}

} // namespace
