// The document view offscreen: where pages stand, partial against full repaints, suspended redraw,
// direct painting, scrolling steps and guards, thumb jumps, split panes, zoom and fit, the status
// zoom pane, commands through the default accelerator table, check marks and the click-repeat
// timer.
#include "view/zelview.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/appenv.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "fields/fieldarray.h"
#include "fields/formfields.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "framework/strings.h"
#include "framework/ui/accel.h"
#include "framework/ui/command.h"
#include "model/modelhooks.h"
#include "satloader.h"
#include "view/viewdoc_testing.h"
#include "pictures/cntritem.h"
#include "caret/selectionset.h"
#include "editing/inputservices.h"
#include "model/framelist.h"
#include "view/pagedraw.h"
#include "view/viewhosts.h"
#include "view/frameupkeep.h"
#include "model/pagearray.h"
#include "model/page.h"
#include "model/linelist.h"
#include "model/line.h"
#include "model/frame.h"
#include "layout/reflow.h"
#include "editing/charnode.h"
#include "mir_testdirs.h"

namespace {

// Same grey and white that ScopedOptions puts into options 1268 and 1272, here with the opaque
// alpha that QImage::pixel returns. Change both places together, or the pixel probes fail. Grey
// and white have equal channels, so the byte order of the option values does not matter.
constexpr QRgb kDesk = 0xFF808080;
constexpr QRgb kPaper = 0xFFFFFFFF;

// The program's options for a test, with the defaults.
class ScopedOptions {
public:
    // Takes the pointer to the environment in force before replacing it. The defaults come before
    // the two colours, because SetDefaults afterwards could overwrite them. The address of m_env
    // is handed out, so this object has to stay where it is for its whole life.
    ScopedOptions() : m_previous(GetAppEnv())
    {
        m_env.SetDefaults();
        m_env.SetOptionU32(1268, 0x808080);
        m_env.SetOptionU32(1272, 0xFFFFFF);
        SetAppEnv(&m_env);
    }
    // The body runs before m_env is destroyed, so the global pointer no longer refers to it by
    // then.
    ~ScopedOptions() { SetAppEnv(m_previous); }
    TCAppEnv& Env() { return m_env; }

private:
    TCAppEnv m_env;
    TCAppEnv* m_previous;
};

// The off-screen image at a size for the scope.
class ScopedVirtualScreen {
public:
    // The size in force is read in the initialiser list, before the reset replaces it, so that the
    // destructor can bring it back.
    explicit ScopedVirtualScreen(QSize size) : m_previous(CZelView::VirtualScreenSize()) { CZelView::ResetOffscreenDC(size); }
    ~ScopedVirtualScreen() { CZelView::ResetOffscreenDC(m_previous); }

private:
    QSize m_previous;
};

// Gives the view's client area this size.
void SizeClient(CZelView& view, int width, int height)
{
    // Shown first, so that the viewport has a real layout to measure.
    view.show();
    // Adds the difference between view and viewport to the wanted size: a view 720 wide with a
    // viewport of 700 is resized to 922 for a client of 902. A resize can make scroll bars appear
    // or vanish and so change that difference, hence up to three attempts.
    for (int i = 0; i < 3 && view.GetClientSize() != QSize(width, height); ++i)
        view.resize(view.width() + width - view.viewport()->width(), view.height() + height - view.viewport()->height());
    // A failed ASSERT returns from this helper and not from the test that called it; the test goes
    // on with the wrong size and reports further failures.
    ASSERT_EQ(view.GetClientSize(), QSize(width, height));
}

// Invalidates the whole client area, paints at once and returns a deep copy, which later painting
// on the view cannot alter. The tests use it as the reference picture.
QImage FullRepaint(CZelView& view)
{
    view.InvalidateClientRect(nullptr, true);
    view.UpdateWindowNow();
    return view.Surface().copy();
}

// Paints a client rectangle magenta through the view's client DC.
void Spoil(CZelView& view, const QRect& client)
{
    // The DC's coordinates start at the centring offset, so the client rectangle is moved back by
    // it: with an offset of 50, client x 100 is filled at 50. The DC has to be released again
    // after the fill.
    fw::DC* dc = view.GetClientDC();
    ASSERT_NE(dc, nullptr);
    const QPoint o = view.CentringOffset();
    dc->FillRect(client.translated(-o), fw::LogBrush::Solid(0xFF00FF));
    view.ReleaseClientDC(dc);
}

// All three channels must be below 96, so neither the desk's grey (128) nor the magenta of Spoil
// counts as text.
bool IsDark(QRgb c) { return qRed(c) < 96 && qGreen(c) < 96 && qBlue(c) < 96; }

// Holds one document and one view of it for a test. Tests either call Open or, when they need a
// special document or zoom, repeat its steps themselves in the same order.
class ViewTest : public ::testing::Test {
protected:
    // The application must exist before the widget, and the client size is set before the initial
    // update, so that the layout and the bars are worked out for the final size. It ends with a
    // full repaint, so a test starts from a surface with nothing left to paint. As in SizeClient,
    // a failed ASSERT leaves this method and not the test.
    void Open(int pages, int width, int height)
    {
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(pages);
        ASSERT_TRUE(m_doc);
        m_view = std::make_unique<CZelView>(m_doc.get());
        SizeClient(*m_view, width, height);
        m_view->OnInitialUpdate();
        m_view->UpdateScrollBars(3);
        FullRepaint(*m_view);
    }
    // The view holds a plain pointer to the document, so it goes first.
    void TearDown() override
    {
        m_view.reset();
        m_doc.reset();
    }
    TCZelOp& Op() { return *m_view->GetZelOp(); }

    // Declared before the document and the view: the options are in place before either is made
    // and outlive both.
    ScopedOptions m_options;
    ScopedDrawState m_drawState;
    std::unique_ptr<CZelDoc> m_doc;
    std::unique_ptr<CZelView> m_view;
};

TEST_F(ViewTest, ASavedAndReopenedDocumentShowsItsPagesCentredWherePlacePagesPutsThem)
{
    fw::gditest::EnsureGuiApp();
    QTemporaryDir dir;
    auto original = viewtest::MakeDocument(3);
    m_doc = viewtest::SaveAndReopen(*original, dir.filePath("three.mrt"));
    ASSERT_TRUE(m_doc);
    ASSERT_EQ(m_doc->GetPageCount(), 3);
    m_view = std::make_unique<CZelView>(m_doc.get());
    // The layout is 801 pixels wide at 100 % and 96 dpi: 101 pixels to spare give 50 on the left.
    SizeClient(*m_view, 902, 700);
    m_view->OnInitialUpdate();
    m_view->UpdateScrollBars(3);
    const QImage surface = FullRepaint(*m_view);
    const TCZelOp& op = Op();
    // Guards the arithmetic that follows: (902 - 801) / 2 is 50 in whole pixels. If the layout's
    // width changes, this fails first and prints the zoom and the extent.
    ASSERT_EQ(op.DocToDeviceX(op.m_extentWidth), 801) << op.m_zoom << " " << op.m_extentWidth;
    EXPECT_EQ(m_view->CentringOffset().x(), 50);

    // Each page's paper stands at its placed position plus the centring offset.
    for (int n = 1; n <= 2; ++n) {
        // Page positions are asked for with numbers from 1, while the page array is indexed from
        // 0, hence GetAt(n - 1) below.
        SCOPED_TRACE(n);
        const TPoint at = op.m_pagePositions.GetPagePosition(n);
        const int left = 50 + op.DocXToDevice(at.x), top = m_view->CentringOffset().y() + op.DocYToDevice(at.y);
        const int bottom = top + op.DocToDeviceY(m_doc->GetPageArray()->GetAt(n - 1)->m_paper.m_height);
        // A page whose lower edge is not inside the 700 pixel client cannot be probed there, so it
        // is passed over.
        if (bottom >= 700)
            continue;
        // Probes close to the edges: 2 pixels left of the paper is desk, 20 pixels inside is
        // paper, 2 pixels below is desk again. A shift of a few pixels in the placement is enough
        // to fail.
        EXPECT_EQ(surface.pixel(left - 2, top + 40), kDesk);
        EXPECT_EQ(surface.pixel(left + 20, top + 20), kPaper);
        EXPECT_EQ(surface.pixel(left + 20, bottom + 2), kDesk);
    }
    // The first page's text is drawn inside its top margin's end.
    int dark = 0;
    // Counts dark pixels in the top 200 rows over the full width. Desk and paper are both too
    // light to count, so what is left is drawn content; the limit of 50 asks for some text without
    // tying the test to a font.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 902; ++x)
            dark += IsDark(surface.pixel(x, y)) ? 1 : 0;
    EXPECT_GT(dark, 50);
}

TEST_F(ViewTest, APartialRepaintEqualsThatRegionOfAFullRepaintAndErasesNothing)
{
    Open(3, 700, 500);
    const QImage full = FullRepaint(*m_view);
    const int erased = m_view->EraseCount();
    // Over the paper's edge, the text and the desk.
    for (const QRect r : {QRect(30, 40, 50, 50), QRect(100, 90, 50, 50), QRect(640, 300, 50, 50)}) {
        SCOPED_TRACE(r.x());
        // The magenta reaches one pixel beyond the rectangle on each side, while the repaint is
        // asked for the 50 x 50 inside. The comparison therefore fails if the repaint falls short
        // of any edge of it.
        Spoil(*m_view, r.adjusted(-1, -1, 1, 1));
        // InvalidateDocRect takes pixels without the centring offset, so the offset is subtracted
        // from the client position. Right and bottom are exclusive: left + 50 covers 50 pixels.
        TRect logical{r.left() - m_view->CentringOffset().x(), r.top() - m_view->CentringOffset().y(), 0, 0};
        logical.right = logical.left + 50;
        logical.bottom = logical.top + 50;
        m_view->InvalidateDocRect(&logical, true);
        m_view->UpdateWindowNow();
        EXPECT_EQ(m_view->Surface().copy(r), full.copy(r));
    }
    // The three invalidations ask for erasing, yet the count must not move: the partial repaint
    // covers the old pixels itself, without a separate erase that would flicker.
    EXPECT_EQ(m_view->EraseCount(), erased);
}

TEST_F(ViewTest, SuspendedRedrawChangesNothingAndAViewLargerThanTheScreenPaintsDirectly)
{
    Open(3, 700, 500);
    const QImage full = m_view->Surface().copy();
    Spoil(*m_view, QRect(100, 100, 80, 80));
    const QImage spoiled = m_view->Surface().copy();
    // The flag sits on the document and stops both the paint of the invalidated area and drawing
    // through the client DC. The surface must still equal the copy taken after the first Spoil,
    // which shows that neither got through.
    m_doc->m_flags |= CZelDoc::kRedrawSuspended;
    m_view->InvalidateClientRect(nullptr, false);
    m_view->UpdateWindowNow();
    Spoil(*m_view, QRect(300, 100, 80, 80)); // drawing through the client DC goes nowhere
    EXPECT_EQ(m_view->Surface(), spoiled);
    m_doc->m_flags &= ~CZelDoc::kRedrawSuspended;
    // Clearing the flag is followed by a fresh invalidation of the whole client area, and that
    // repaint has to remove the magenta.
    m_view->InvalidateClientRect(nullptr, false);
    m_view->UpdateWindowNow();
    EXPECT_EQ(m_view->Surface(), full);

    // Smaller virtual screen than the window: partial repaints draw straight onto the window.
    ScopedVirtualScreen small(QSize(320, 240));
    Spoil(*m_view, QRect(100, 100, 80, 80));
    const QRect paper(100, 100, 80, 80);
    m_view->InvalidateClientRect(&paper, false);
    m_view->UpdateWindowNow();
    EXPECT_EQ(m_view->Surface().copy(paper), full.copy(paper));
    EXPECT_EQ(FullRepaint(*m_view), full);
}

TEST_F(ViewTest, ScrollDeltasMoveInStepsOfEightPixels)
{
    Open(10, 700, 500);
    // Moves away from the top first, so that the upward rows of the table have room and are not
    // cut off at zero.
    m_view->OnScrollBy(QSize(0, 800), true);
    struct Row {
        int delta;
        // Deltas are rounded down to a multiple of 8, with 8 as the least downward step. Rounding
        // down makes upward moves larger: 17 gives 16, but -17 gives -24, and 10 gives 8, but -10
        // gives -16. A delta of 3 would round to 0 and is raised to 8.
        int moved;
    } rows[] = {{3, 8}, {8, 8}, {10, 8}, {17, 16}, {-3, -8}, {-8, -8}, {-10, -16}, {-17, -24}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.delta);
        const int before = Op().m_scrollY;
        EXPECT_TRUE(m_view->OnScrollBy(QSize(0, r.delta), true));
        // m_scrollY is in document units, so the expected pixels are converted with the engine's
        // own function rather than a fixed factor.
        EXPECT_EQ(Op().m_scrollY - before, Op().DeviceToDocY(r.moved));
    }
    // A slow thumb drag keeps its own distance.
    const int before = Op().m_scrollY;
    // The position passed with code 5 is absolute, in document units. Five pixels is below the
    // step of 8 and must survive unrounded.
    m_view->OnVScroll(5, before + Op().DeviceToDocY(5));
    EXPECT_EQ(Op().m_scrollY - before, Op().DeviceToDocY(5));

    // High-resolution wheel steps wait until they make 8 pixels; Shift with the wheel does nothing.
    const auto wheel = [&](int delta, Qt::KeyboardModifiers keys) {
        // The pixel delta is left empty, so the view has the angle delta to go by. The event goes
        // to the viewport, which is where Qt delivers the wheel for a scroll area.
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, keys,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view->viewport(), &e);
    };
    const int still = Op().m_scrollY;
    wheel(-3, Qt::NoModifier);
    wheel(-3, Qt::NoModifier);
    EXPECT_EQ(Op().m_scrollY, still);
    // The three steps add up to 9, which passes 8 and moves the view by one step of 8 pixels;
    // after two the sum was 6 and nothing moved.
    wheel(-3, Qt::NoModifier);
    EXPECT_EQ(Op().m_scrollY - still, Op().DeviceToDocY(8));
    wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(Op().m_scrollY - still, Op().DeviceToDocY(8));
    wheel(120, Qt::NoModifier);
    // A whole notch of 120 moves 120 pixels up, so the net distance from the start is 8 - 120 =
    // -112 pixels.
    EXPECT_EQ(Op().m_scrollY - still, Op().DeviceToDocY(8 - 120));
}

TEST_F(ViewTest, LineAndPageStepsPastTheGuardEndWhereAFullRepaintWouldBe)
{
    m_options.Env().SetOptionU32(1248, 1); // fast scrolling
    Open(40, 700, 500);
    int steps = 0;
    for (int i = 0; i < 3; ++i, ++steps)
        m_view->OnVScroll(1, 0);
    // Pages down until the drawing base leaves zero, since the case of interest is scrolling after
    // that. The limit of 200 steps makes a base that never moves fail at the assertion below
    // instead of looping for ever.
    while (Op().m_mappingOriginY == 0 && steps < 200) {
        m_view->OnVScroll(3, 0);
        ++steps;
    }
    ASSERT_NE(Op().m_mappingOriginY, 0) << "the drawing base never moved";
    // Steps in both directions once the base has moved, so that strips are exposed at the bottom
    // and at the top.
    m_view->OnVScroll(3, 0);
    m_view->OnVScroll(1, 0);
    m_view->OnVScroll(2, 0);
    // The program goes idle: the collected strips are repainted.
    EXPECT_TRUE(ViewGlobals().deferredArmed);
    EXPECT_FALSE(ViewGlobals().deferredRepaint.isEmpty());
    // The deferred repaint needs a running event loop; 50 ms gives it the chance to run.
    QEventLoop idle;
    QTimer::singleShot(50, &idle, &QEventLoop::quit);
    idle.exec();
    // The copy has to be taken before FullRepaint, which would paint over any strip that scrolling
    // had left wrong.
    const QImage scrolled = m_view->Surface().copy();
    EXPECT_EQ(scrolled, FullRepaint(*m_view));
    EXPECT_FALSE(ViewGlobals().deferredArmed);
    EXPECT_TRUE(ViewGlobals().deferredRepaint.isEmpty());
}

TEST_F(ViewTest, AThumbJumpLandsOneMillimetreAboveThePage)
{
    Open(20, 700, 500);
    const int page = 12;
    const int top = Op().m_pagePositions.GetPagePosition(page).y;
    // Drags to 3000 twips below the top of page 12. The view snaps to the page instead, 57 twips
    // above its top: 1440 / 25.4 is 56.7 twips to the millimetre.
    m_view->OnVScroll(5, top + 3000);
    EXPECT_EQ(Op().m_scrollY, top - 57);
    // The bar's value is in the same units as m_scrollY and must follow the snapped position, not
    // the one asked for.
    EXPECT_EQ(m_view->verticalScrollBar()->value(), top - 57);
    m_view->OnVScroll(4, 0);
    // Code 4 ends the drag, and no page is left in the page tip.
    EXPECT_EQ(ViewGlobals().pageTipPage, 0);

    // The bar's own actions take the view's steps: a line is one inch, and the bar follows.
    const int before = Op().m_scrollY;
    m_view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // 1440 twips are one inch. Qt's own single step would move the bar by its own amount, so this
    // shows that the action was turned into the view's line step.
    EXPECT_EQ(Op().m_scrollY - before, 1440);
    EXPECT_EQ(m_view->verticalScrollBar()->value(), Op().m_scrollY);
}

// Two stacked panes of one column.
class FakeSplitter : public TCViewSplitter {
public:
    int GetRowCount() const override { return 2; }
    int GetColumnCount() const override { return 1; }
    CZelView* GetPane(int row, int column) const override { return column == 0 && row < 2 ? panes[row] : nullptr; }
    CZelView* GetActivePane() const override { return panes[active]; }
    // Row and column are written when the view is found; otherwise they keep the caller's values
    // and the result is false.
    bool FindPane(const CZelView* view, int& row, int& column) const override
    {
        for (int r = 0; r < 2; ++r)
            if (panes[r] == view) {
                row = r;
                column = 0;
                return true;
            }
        return false;
    }
    // Plain pointers: the test owns the views and fills these in before handing the splitter to
    // them.
    CZelView* panes[2] = {nullptr, nullptr};
    int active = 0;
};

TEST_F(ViewTest, TheInactivePaneOfTwoZoomsRefusesHorizontalScrolling)
{
    Open(3, 300, 300);
    // A second view on the same document with a zoom of its own. It is a local, so it is gone
    // before TearDown deletes the document.
    CZelView second(m_doc.get());
    SizeClient(second, 300, 300);
    FakeSplitter splitter;
    splitter.panes[0] = m_view.get();
    splitter.panes[1] = &second;
    m_view->SetSplitter(&splitter);
    second.SetSplitter(&splitter);
    second.OnInitialUpdate();
    m_view->OnCommand(4706); // 200 %: wider than the pane
    second.OnCommand(4704);  // 120 %
    second.UpdateScrollBars(3);
    // The splitter's active index is 0, so this pane is the inactive one, and the zooms differ
    // (200 against 120). Sideways scrolling is refused for that combination, while the vertical
    // direction stays free.
    EXPECT_FALSE(second.OnScrollBy(QSize(16, 0), true));
    EXPECT_TRUE(second.OnScrollBy(QSize(0, 16), true));
    EXPECT_TRUE(m_view->OnScrollBy(QSize(16, 0), true)); // the active pane scrolls
    // With both panes at 200 % the same inactive pane may scroll sideways again, so it is the
    // difference in zoom that blocks it.
    second.OnCommand(4706);
    EXPECT_TRUE(second.OnScrollBy(QSize(16, 0), true));
    // m_view lives until TearDown, longer than the local splitter, so it has to let go of it here.
    m_view->SetSplitter(nullptr);
}

TEST_F(ViewTest, ZoomPresetsStepsFitsAndThePagesAcross)
{
    m_doc = viewtest::MakeDocument(8);
    fw::gditest::EnsureGuiApp();
    // Set on the document's engine before the view exists, because the view takes this value over
    // at its first update. 85 lies between two presets.
    m_doc->GetZelOp()->m_zoom = 85;
    m_view = std::make_unique<CZelView>(m_doc.get());
    SizeClient(*m_view, 1000, 600);
    m_view->OnInitialUpdate();
    // The first update takes the document's zoom as its scale: no preset is ticked.
    EXPECT_EQ(m_view->ScaleX(), 85);
    for (int id = 4700; id <= 4707; ++id) {
        fw::ui::CmdUI ui(id);
        m_view->OnUpdateCommand(ui);
        EXPECT_TRUE(ui.IsEnabled());
        EXPECT_EQ(ui.GetCheck(), 0) << id;
    }
    // From 85 the step up goes to the nearest larger preset, 100, and not to 85 plus some fixed
    // amount.
    m_view->OnCommand(5009);
    EXPECT_EQ(Op().m_zoom, 100);
    fw::ui::CmdUI preset(4703);
    m_view->OnUpdateCommand(preset);
    EXPECT_EQ(preset.GetCheck(), 1);
    struct Row {
        // 5009 goes to the next larger preset and 5010 to the next smaller one. From 85, which is
        // no preset, they give 100 and 70; at the ends, 400 and 30, the zoom stays.
        int from, command, to;
    } rows[] = {{100, 5009, 120}, {100, 5010, 70}, {85, 5009, 100}, {85, 5010, 70}, {400, 5009, 400}, {30, 5010, 30}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.from << " " << r.command);
        m_view->SetZoom(r.from, r.from, 100, 100);
        m_view->OnCommand(r.command);
        EXPECT_EQ(Op().m_zoom, r.to);
    }
    // Ctrl with the wheel: nothing beyond the presets' ends.
    m_view->SetZoom(400, 400, 100, 100);
    m_view->OnMouseWheel(Qt::ControlModifier, Qt::NoButton, 120, QPoint());
    EXPECT_EQ(Op().m_zoom, 400);
    m_view->OnMouseWheel(Qt::ControlModifier, Qt::NoButton, -120, QPoint());
    // Ctrl with the wheel walks the same presets, one per notch: the one below 400 is 200.
    EXPECT_EQ(Op().m_zoom, 200);
    m_view->SetZoom(30, 30, 100, 100);
    m_view->OnMouseWheel(Qt::ControlModifier, Qt::NoButton, -120, QPoint());
    EXPECT_EQ(Op().m_zoom, 30);

    // The status pane shows the zoom.
    m_view->SetZoom(75, 75, 100, 100);
    fw::ui::CmdUI pane(8504);
    m_view->OnUpdateCommand(pane);
    EXPECT_EQ(pane.GetText(), "75%");

    // Four A4 pages across on 1000 pixels at 96 dpi.
    m_view->ArrangePagesAcross(4);
    // Four pages of 11906 twips, three gaps of 342 and a margin of 171 on each side make 48992
    // twips, or 3266 pixels at 15 twips per pixel. 1000 / 3266 is 30.6 %, cut down to 30 so that
    // the row still fits.
    EXPECT_EQ(Op().m_zoom, 30);
    EXPECT_EQ(Op().m_pagePositions.GetPagePosition(2).x, 171 + 11906 + 342);
    // The fifth page starts the second row, so it has the left margin of the first page again.
    EXPECT_EQ(Op().m_pagePositions.GetPagePosition(5).x, 171);

    // Fit text width stays within 10 … 1440.
    SizeClient(*m_view, 1, 600);
    EXPECT_EQ(m_view->FitTextWidthZoom(), 10);
    SizeClient(*m_view, 1000, 600);
    // At 6 dots per inch the 1000 pixels stand for about 167 inches, many times the width of a
    // page, so the unlimited result would be far above 1440.
    Op().m_resolutionX = 6; // a window of 16 inches' worth of twips per pixel
    EXPECT_EQ(m_view->FitTextWidthZoom(), 1440);
    Op().m_resolutionY = 1;
    EXPECT_GT(m_view->FitPageZoom(), 1440); // no upper limit there
}

// A main frame that records full-screen changes.
class FakeMainFrame : public TCViewMainFrame {
public:
    // The queries give fixed answers, and the calls that no test looks at do nothing. The rest are
    // counted or stored, so a test can tell which way the view took.
    QRect GetFrameRect() const override { return {10, 20, 800, 600}; }
    bool IsMaximized() const override { return false; }
    void Restore() override {}
    void PlaceAndShow(const QRect& r, int) override { placed = r; }
    void EnterFullScreen() override { ++entered; }
    void LeaveFullScreen() override { ++left; }
    void ShowFullScreenBar(bool) override {}
    int entered = 0, left = 0;
    QRect placed;
};

TEST_F(ViewTest, EscThroughTheDefaultTableCollapsesABlockThenLeavesFullScreen)
{
    Open(2, 500, 400);
    void* satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0409, "mirview");
    ASSERT_NE(satellite, nullptr);
    // The accelerator table is read from the module set here, so the module has to be set before
    // the load and taken back before the library is closed.
    fw::SetResourceModule(satellite);
    const fw::ui::AccelTable table = fw::ui::LoadAcceleratorTable(128);
    fw::SetResourceModule(nullptr);
    dlclose(satellite);
    ASSERT_FALSE(table.IsEmpty());

    ScopedViewServices services;
    FakeMainFrame frame;
    ViewServices().mainFrame = &frame;
    m_options.Env().SetOptionU8(606, 1); // full screen
    // Sends each command id that the filter finds in the table to the view. The test thus covers
    // the way from the key through the table to OnCommand, and not just the command itself.
    fw::ui::AcceleratorFilter filter(m_view.get(), [this](int id) { return m_view->OnCommand(id); });
    filter.SetTable(table);

    TCCaret* caret = m_doc->m_caret;
    ASSERT_NE(caret, nullptr);
    TCLine* line = m_doc->GetBodyPages()->GetAt(0)->GetFirstLine();
    ASSERT_NE(line, nullptr);
    caret->SetOwner(m_view->GetZelOp(), false);
    // Selects the first four characters of the line, which puts the caret into block mode. Without
    // a block the first Esc would have nothing to collapse.
    caret->SetSelection(line, 0, line, 4);
    ASSERT_EQ(caret->m_mode, TCCaret::kBlock);
    const auto esc = [&] {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(m_view->window(), &e);
    };
    esc();
    EXPECT_EQ(caret->m_mode, TCCaret::kText);
    EXPECT_EQ(caret->m_anchorLine, nullptr);
    // One key press does one thing: while there was a block, full screen must be left alone.
    EXPECT_EQ(frame.left, 0);
    esc();
    EXPECT_EQ(frame.left, 1);
    // Leaving full screen also clears the option that the test set to 1 above.
    EXPECT_EQ(m_options.Env().GetOptionU8(606), 0);
}

TEST_F(ViewTest, TheCustomZoomMenuTextAndTheModePaneComeFromTheLanguageResources)
{
    Open(1, 400, 300);
    m_options.Env().SetOptionU16(602, 85);
    // The hook is global to the program, so it is kept here and put back after the loop.
    const auto previous = ModelHooks().uiLanguage;
    struct Row {
        unsigned short satellite;
        int language;
        const char* menu;
        const char* mode;
    } rows[] = {{0x0409, 1033, "Custom Zoom(85%)", "Select"}, {0x0412, 1042, "사용자 정의 배율(85%)(&U)", "선택"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.language);
        void* satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", r.satellite, "mirview");
        ASSERT_NE(satellite, nullptr);
        fw::SetResourceModule(satellite);
        // The unary plus turns each lambda into a plain function pointer. Two lambdas have
        // different types, and the conditional operator needs a common one.
        ModelHooks().uiLanguage = r.language == 1033 ? +[] { return 1033; } : +[] { return 1042; };
        fw::ui::CmdUI menu(4708), mode(8506);
        m_view->OnUpdateCommand(menu);
        m_view->OnUpdateCommand(mode);
        EXPECT_EQ(menu.GetText(), QString::fromUtf8(r.menu));
        EXPECT_EQ(mode.GetText(), QString::fromUtf8(r.mode));
        fw::SetResourceModule(nullptr);
        dlclose(satellite);
    }
    ModelHooks().uiLanguage = previous;
    // The custom zoom command applies the options' value with scale 100.
    m_view->OnCommand(4708);
    EXPECT_EQ(Op().m_zoom, 85);
    EXPECT_EQ(m_view->ScaleX(), 100);
}

TEST_F(ViewTest, DisplayOptionTogglesWithoutCheckMarksAndTheClickRepeatWindow)
{
    Open(1, 400, 300);
    for (int id : {4715, 4721, 4722, 4723, 4724, 4725}) {
        SCOPED_TRACE(id);
        const uint32_t before = Op().m_optionBits;
        m_view->OnCommand(id);
        fw::ui::CmdUI ui(id);
        m_view->OnUpdateCommand(ui);
        EXPECT_TRUE(ui.IsEnabled());
        EXPECT_FALSE(ui.CheckWasSet());
        // For 4725 a change in the option bits is not required; the others must change them even
        // though no check mark shows it.
        if (id != 4725) {
            EXPECT_NE(Op().m_optionBits, before);
        }
    }
    // The paragraph marks do show their state.
    m_view->OnCommand(4716);
    fw::ui::CmdUI marks(4716);
    m_view->OnUpdateCommand(marks);
    EXPECT_TRUE(marks.CheckWasSet());

    // Undo and redo belong to the undo subsystem: without it they are disabled.
    fw::ui::CmdUI undo(57643);
    m_view->OnUpdateCommand(undo);
    EXPECT_FALSE(undo.IsEnabled());

    // The clock starts before the window opens: a coarse one-second timer may fire up to 5 % early,
    // so 950 ms after it was armed is the least it can take.
    QElapsedTimer clock;
    clock.start();
    m_view->ArmClickRepeat(QPoint(5, 6));
    // 0 while the repeat window is open, -1 once it has closed.
    EXPECT_EQ(m_view->ClickRepeatState(), 0);
    // A real event loop until the window closes (or a generous limit on a loaded machine).
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Polled every 10 ms. The limit of 30 seconds ends the loop if the window never closes,
        // and the check of the state below then fails instead of the test hanging.
        if (m_view->ClickRepeatState() == -1 || clock.elapsed() > 30000)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    EXPECT_EQ(m_view->ClickRepeatState(), -1);
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_FALSE(m_view->IsTimerRunning(5011));
}

// The undo commands mark the view busy while they replay and give it the focus afterwards.
TEST_F(ViewTest, TheUndoCommandsReachTheBusyMarkAndFocusOfTheView)
{
    Open(1, 400, 300);
    QLineEdit other;
    // A second widget takes the focus first, so the view's focus at the end can come from SetFocus
    // alone.
    other.show();
    m_view->show();
    m_view->activateWindow();
    // hasFocus is true only inside the active window, so the view's window is made active
    // explicitly instead of waiting for a window manager.
    QApplication::setActiveWindow(m_view.get());
    other.setFocus();
    // Calls go through the interface, as the undo commands see the view, and their effect is then
    // read on the view itself.
    TCViewInterface& view = *m_view;
    view.SetBusy(true);
    EXPECT_EQ(m_view->IsBusy(), 1u);
    view.SetBusy(false);
    EXPECT_EQ(m_view->IsBusy(), 0u);
    view.SetFocus();
    EXPECT_TRUE(m_view->hasFocus());
}

// A status object that keeps what the panes send it.
class FakeStatus : public TCStatusObject {
public:
    // The flag is kept as 0 or 1 in the fourth place, so one vector comparison covers the whole
    // call.
    void SetPageInfo(int d, int c, int n, bool m) override { page = {d, c, n, m ? 1 : 0}; }
    void SetIcons(bool, bool, bool, bool password) override { locked = password; }
    void SetCaretInfo(int line, int column, const QString&, const QString&) override { caret = {line, column}; }
    void SetMousePosition(int, int) override {}
    void ClearPositionPane() override { caret = {0, 0}; }
    void SetTableManager(TCTableManager*) override {}
    void RunUpdateHandlers() override { ++runs; }
    void SetPrompt(const QString& text) override { prompt = text; }
    std::vector<int> page;
    std::pair<int, int> caret;
    bool locked = false;
    int runs = 0;
    QString prompt;
};

TEST_F(ViewTest, StatusPanesReportPageCaretAndPasswordAndRefreshOnRequest)
{
    Open(3, 500, 400);
    ScopedViewServices services;
    FakeStatus status;
    ViewServices().statusObject = &status;
    TCCaret* caret = m_doc->m_caret;
    TCLine* line = m_doc->GetBodyPages()->GetAt(0)->GetFirstLine();
    ASSERT_TRUE(caret && line);
    caret->SetOwner(m_view->GetZelOp(), false);
    caret->SetPosition(line, 3, TCCaret::kText);
    Op().m_mouseMode = 1;
    m_doc->m_flags |= CZelDoc::kPassword;
    // Updating these panes sends the values to the status object, so the results are read from
    // there and not from the CmdUI.
    for (int id : {8502, 8503, 8507}) {
        fw::ui::CmdUI ui(id);
        m_view->OnUpdateCommand(ui);
    }
    EXPECT_EQ(status.page, (std::vector<int>{1, 1, m_doc->GetPageCount(), 0}));
    EXPECT_EQ(status.caret.first, 1);
    // The caret stands at index 3 and the pane counts columns from 1, hence 4. The line is counted
    // from 1 as well.
    EXPECT_EQ(status.caret.second, 4);
    EXPECT_TRUE(status.locked);

    m_view->RefreshStatusIndicator(8504);
    m_view->RefreshStatusIndicator(8512); // not a pane the view refreshes
    m_doc->m_clipLoading = true;
    m_view->RefreshStatusIndicator(8502); // nothing while the clip loads
    m_doc->m_clipLoading = false;
    // Three requests but one run: 8504 is served, 8512 is ignored, and 8502 came while the clip
    // was loading. Blocked requests are not made up for once loading ends.
    EXPECT_EQ(status.runs, 1);
    m_view->ShowPrompt(QString());
    // An empty prompt is replaced by resource string 57345 and is not shown as empty.
    EXPECT_EQ(status.prompt, fw::LoadResourceString(57345));
}

// The mode pane on a field: empty, with the field's description on the prompt line until the
// caret leaves the field.
TEST_F(ViewTest, TheModePaneGivesWayToTheDescriptionOfTheFieldTheCaretIsIn)
{
    Open(1, 500, 400);
    ScopedViewServices services;
    FakeStatus status;
    ViewServices().statusObject = &status;
    void* satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0409, "mirview");
    ASSERT_NE(satellite, nullptr);
    fw::SetResourceModule(satellite);
    // A guard object, because the assertions below can leave the test early. The module is taken
    // back before the library is closed.
    struct Unload {
        void* module;
        ~Unload()
        {
            fw::SetResourceModule(nullptr);
            dlclose(module);
        }
    } unload{satellite};
    TCCaret* caret = m_doc->m_caret;
    TCLine* line = m_doc->GetBodyPages()->GetAt(0)->GetFirstLine();
    ASSERT_TRUE(caret && line);
    caret->SetOwner(m_view->GetZelOp(), false);
    Op().m_mouseMode = 1;
    // Declared with the base type because InsertField takes the pointer by reference, and a
    // pointer to TCField_List would not bind to it.
    std::unique_ptr<TCField> list = std::make_unique<TCField_List>(m_doc.get());
    list->SetName(QStringLiteral("Colors"));
    list->SetResultText(QStringLiteral("red"));
    const uint16_t id = m_doc->GetFieldArray()->InsertField(list, TCPosition(line, 0), true, -1, 0);
    ASSERT_NE(id, 0);
    fw::ui::CmdUI before(8506);
    m_view->OnUpdateCommand(before);
    const QString plain = before.GetText();
    ASSERT_FALSE(plain.isEmpty());
    const QString described = fw::LoadResourceString(9682) + QStringLiteral("[Colors]");
    struct Step {
        int index;
        QString pane, prompt;
    };
    // At index 1 the caret is inside the field: the mode pane is empty and the prompt names the
    // field. Back at index 0, before the field, the mode text returns and the prompt goes back to
    // string 57345.
    for (const Step& s : {Step{1, QString(), described}, Step{0, plain, fw::LoadResourceString(57345)}}) {
        SCOPED_TRACE(s.index);
        caret->SetPosition(line, s.index, TCCaret::kText);
        // Moving the caret does not go through here by itself in this test, so the field's
        // activation is brought up to date before the pane is asked.
        Op().UpdateFieldActivation(0);
        fw::ui::CmdUI mode(8506);
        m_view->OnUpdateCommand(mode);
        EXPECT_EQ(mode.GetText(), s.pane);
        EXPECT_EQ(status.prompt, s.prompt);
    }
}

// A double click on an embedded object would open it in its program: the status line says it
// cannot be, in either mouse mode, and the document, its selection and the mode stay as they were.
TEST_F(ViewTest, ADoubleClickOnAnEmbeddedObjectSaysItCannotBeOpenedAndChangesNothing)
{
    Open(1, 600, 500);
    ScopedViewServices services;
    FakeStatus status;
    ViewServices().statusObject = &status;
    TCPage* page = m_doc->GetBodyPages()->GetAt(0);
    TCFrame* object = m_doc->NewFrame(TCFrame::kOleItem);
    ASSERT_NE(object, nullptr);
    // From 1440 to 4320 twips on both axes: two inches square, starting one inch from the page's
    // corner.
    object->SetFrameRect({1440, 1440, 4320, 4320}, true);
    object->SetContent(std::make_unique<CZelCntrItem>());
    m_doc->GetBodyAnchoredFrames()->AddFrame(object, TCFrame::kNoZOrder);
    object->SetPage(page, 0);
    TRect r = object->m_rect;
    // Two conversions in a row: from the page to device pixels, then to the client area, where
    // mouse positions are given. The middle of the result is surely on the object.
    Op().PageToDeviceRect(page, &r);
    m_view->DocToClientRect(&r);
    const QPoint middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Op().m_mouseMode = mode;
        // Emptied for each mode, so that the message from the first round cannot pass for the
        // second.
        status.prompt.clear();
        const int selected = m_doc->m_selection->GetCount();
        intptr_t result = 0;
        // Packed as Windows mouse messages do it: y in the high word and x in the low word, with x
        // masked so that it cannot spill into y.
        m_view->OnWndMsg(winmsg::WM_LBUTTONDBLCLK, 0, intptr_t((middle.y() << 16) | (middle.x() & 0xFFFF)), &result);
        EXPECT_EQ(status.prompt, fw::LoadResourceString(CZelCntrItem::kCannotActivateText));
        EXPECT_EQ(m_doc->m_selection->GetCount(), selected);
        EXPECT_EQ(Op().m_mouseMode, mode);
        EXPECT_FALSE(m_doc->IsModified());
    }
}

TEST_F(ViewTest, RemovingGuideLinesClearsTheUndoHistoryFirst)
{
    Open(3, 500, 400);
    ScopedViewServices services;
    std::vector<std::string> log;
    ViewServices().clearUndoStacks = [&](CZelDoc&) { log.push_back("undo cleared"); };
    TCPageArray* pages = m_doc->GetPageArray();
    // The first argument chooses the kind: true is counted in m_hGuideCount, false in
    // m_vGuideCount. The guides sit on the first and the third page, so removal from one page and
    // from all pages can be told apart.
    ASSERT_TRUE(pages->GetAt(0)->AddGuide(true, 1000, 10));
    ASSERT_TRUE(pages->GetAt(2)->AddGuide(false, 2000, 10));
    const auto enabled = [&](int id) {
        fw::ui::CmdUI ui(id);
        m_view->OnUpdateCommand(ui);
        return ui.IsEnabled();
    };
    EXPECT_TRUE(enabled(4738)); // the caret's page (1) has one
    EXPECT_TRUE(enabled(4739));
    // 4738 clears the caret's page and leaves the third page's guide; 4739 then clears the whole
    // document. Each command is disabled once there is nothing left for it to remove.
    m_view->OnCommand(4738);
    EXPECT_EQ(pages->GetAt(0)->m_hGuideCount, 0);
    EXPECT_EQ(pages->GetAt(2)->m_vGuideCount, 1);
    EXPECT_FALSE(enabled(4738));
    m_view->OnCommand(4739);
    EXPECT_EQ(pages->GetAt(2)->m_vGuideCount, 0);
    EXPECT_FALSE(enabled(4739));
    // One entry for each of the two removals.
    EXPECT_EQ(log, (std::vector<std::string>{"undo cleared", "undo cleared"}));
    // Read-only documents keep their guides.
    m_doc->m_flags |= CZelDoc::kReadOnly;
    EXPECT_FALSE(enabled(4736));
}

TEST_F(ViewTest, PageArrayHintsPlaceNewPagesAndUpdateTheBars)
{
    Open(2, 500, 400);
    const int before = m_view->verticalScrollBar()->maximum();
    const int extent = Op().m_extentHeight;
    TCPageArray* pages = m_doc->GetBodyPages();
    // The page comes while the view is not listening (as background layout adds them).
    m_doc->RemoveListener(m_view.get());
    auto page = std::make_unique<TCPage>(pages);
    // Kept because ownership moves into the array with the next call, while the page still has to
    // be set up afterwards.
    TCPage* p = page.get();
    pages->InsertPage(pages->GetSize(), std::move(page));
    p->CopySettingsFrom(nullptr);
    p->m_layout.SetDefaults();
    // The view has to listen again before the hint is sent, or it would not hear about the page.
    m_doc->AddListener(m_view.get());
    // Background layout reports a changed page count with hint 0x10 only.
    m_doc->UpdateAllViews(nullptr, 0x10, {fw::HintKind::PageArray, pages});
    EXPECT_EQ(Op().m_pagePositions.GetCount(), 3u);
    EXPECT_GT(Op().m_extentHeight, extent);
    // The bar's maximum must grow by exactly as much as the extent: the client height has not
    // changed, so the difference between the two stays the same.
    EXPECT_EQ(m_view->verticalScrollBar()->maximum() - before, Op().m_extentHeight - extent);
}

} // namespace

// ---- benchmarks (MIR_BENCH=1) ----

namespace {

// The pointer is tested first, because building a std::string from a null pointer is undefined
// when the variable is not set.
bool Benchmarking() { return std::getenv("MIR_BENCH") && std::string(std::getenv("MIR_BENCH")) == "1"; }

TEST_F(ViewTest, BenchScrollingFiftyPagesByWheelNotchesAndRepaints)
{
    if (!Benchmarking())
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    QElapsedTimer build;
    build.start();
    Open(500, 800, 1000);
    std::printf("500-page document made and laid out in %lld ms\n", static_cast<long long>(build.elapsed()));
    // At least 500, since the layout may need more pages than were asked for.
    ASSERT_EQ(m_doc->GetPageCount() >= 500, true);
    m_view->OnCommand(4703); // 100 %
    const int start = Op().m_pagePositions.GetPagePosition(100).y;
    m_view->OnVScroll(5, start);
    const int target = Op().m_pagePositions.GetPagePosition(150).y;
    QElapsedTimer clock;
    clock.start();
    int frames = 0;
    // Runs until the top of page 150 is reached. The limit on the frames ends the loop if the view
    // stops moving before that.
    while (Op().m_scrollY < target && frames < 100000) {
        // Calls the handler directly, so Qt's event delivery is not part of the measured time.
        m_view->OnMouseWheel(Qt::NoModifier, Qt::NoButton, -120, QPoint());
        ++frames;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("scrolling 50 pages: %d wheel notches in %.3f s = %.1f frames per second\n", frames, seconds,
                frames / seconds);

    const QRect small(200, 200, 50, 50);
    clock.restart();
    const int rounds = 200;
    for (int i = 0; i < rounds; ++i) {
        m_view->InvalidateClientRect(&small, false);
        m_view->UpdateWindowNow();
    }
    std::printf("50 x 50 repaint: %.3f ms\n", clock.nsecsElapsed() / 1e6 / rounds);
    clock.restart();
    // The time includes the copy of the surface that FullRepaint returns. The timings are printed
    // and not checked, so a slow machine does not fail the test.
    for (int i = 0; i < 20; ++i)
        FullRepaint(*m_view);
    std::printf("full repaint (800 x 1000): %.3f ms\n", clock.nsecsElapsed() / 1e6 / 20);
    EXPECT_GT(frames, 0);
}

// A frame anchored in a cell's text is composed again with its whole cell for the view the user
// works in (the one whose engine holds the caret), not for no view.
TEST_F(ViewTest, TheCellOfAMovedTextAnchoredFrameIsComposedForTheActiveView)
{
    Open(2, 400, 300);
    // The precondition of the test: after Open the caret belongs to this view's engine, which
    // makes it the view the user works in.
    ASSERT_EQ(m_doc->m_caret->m_owner, &Op());
    auto cell = std::make_unique<TCFrame>();
    cell->m_type = TCFrame::kCellText;
    cell->m_id = m_doc->NewFrameId();
    cell->SetFrameRect({1440, 1440, 4000, 2000});
    cell->SetPage(m_doc->GetBodyPages()->GetAt(0), 0);
    TCLineList* lines = cell->EnsureLineList();
    auto* line = new TCLine(lines);
    line->EnsureNodes()->Add(MakeCharNode('x', 0, 0));
    line->EnsureNodes()->Add(MakeCharNode(10, 0, 0));
    lines->AddTail(line);
    TCFrame box;
    box.m_type = TCFrame::kTextBox;
    box.m_flags = 0x100; // laid out in the text
    // Ties the box to the line inside the cell; through this link the reflow finds the cell that
    // has to be composed again.
    box.m_anchorLine = line;
    box.SetPage(m_doc->GetBodyPages()->GetAt(0), 0);

    struct Call {
        int cellMode;
        TCFlowServices::View* view;
    };
    std::vector<Call> calls;
    // The service is global. It is replaced by a recorder that captures the local vector by
    // reference, so the original must be back before the test ends.
    const auto saved = FlowServices().reflowCellText;
    FlowServices().reflowCellText = [&](CZelDoc*, TCFrame*, TCLine*, TCLine*, int cellMode, int, TCFlowServices::View* view,
                                        int) { calls.push_back({cellMode, view}); };
    ReflowAroundFrames(m_doc.get(), {&box});
    FlowServices().reflowCellText = saved;
    box.m_anchorLine = nullptr;
    box.SetPage(nullptr, 0);
    // Asserted, because calls[1] is read next. The check is on the second call, which carries cell
    // mode 3.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].cellMode, 3);
    // The view reaches the service as its Listener base. With several bases that address can
    // differ from the view's own, so the expected pointer is cast to the same base.
    EXPECT_EQ(calls[1].view, static_cast<fw::Document::Listener*>(m_view.get()));
}

} // namespace
