// The document view offscreen: where pages stand, partial against full repaints, suspended redraw,
// direct painting, scrolling steps and guards, thumb jumps, split panes, zoom and fit, the status
// zoom pane, commands through the default accelerator table, check marks and the click-repeat
// timer.
#include "view/zelview.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/appenv.h"
#include "caret/caret.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "framework/strings.h"
#include "framework/ui/accel.h"
#include "framework/ui/command.h"
#include "satloader.h"
#include "view/viewdoc_testing.h"
#include "view/pagedraw.h"
#include "view/viewhosts.h"

namespace {

constexpr QRgb kDesk = 0xFF808080;
constexpr QRgb kPaper = 0xFFFFFFFF;

// The program's options for a test, with the defaults.
class ScopedOptions {
public:
    ScopedOptions() : m_previous(GetAppEnv())
    {
        m_env.SetDefaults();
        m_env.SetOptionU32(1268, 0x808080);
        m_env.SetOptionU32(1272, 0xFFFFFF);
        SetAppEnv(&m_env);
    }
    ~ScopedOptions() { SetAppEnv(m_previous); }
    TCAppEnv& Env() { return m_env; }

private:
    TCAppEnv m_env;
    TCAppEnv* m_previous;
};

// The off-screen image at a size for the scope.
class ScopedVirtualScreen {
public:
    explicit ScopedVirtualScreen(QSize size) : m_previous(CZelView::VirtualScreenSize()) { CZelView::ResetOffscreenDC(size); }
    ~ScopedVirtualScreen() { CZelView::ResetOffscreenDC(m_previous); }

private:
    QSize m_previous;
};

// Gives the view's client area this size.
void SizeClient(CZelView& view, int width, int height)
{
    view.show();
    for (int i = 0; i < 3 && view.GetClientSize() != QSize(width, height); ++i)
        view.resize(view.width() + width - view.viewport()->width(), view.height() + height - view.viewport()->height());
    ASSERT_EQ(view.GetClientSize(), QSize(width, height));
}

QImage FullRepaint(CZelView& view)
{
    view.InvalidateClientRect(nullptr, true);
    view.UpdateWindowNow();
    return view.Surface().copy();
}

// Paints a client rectangle magenta through the view's client DC.
void Spoil(CZelView& view, const QRect& client)
{
    fw::DC* dc = view.GetClientDC();
    ASSERT_NE(dc, nullptr);
    const QPoint o = view.CentringOffset();
    dc->FillRect(client.translated(-o), fw::LogBrush::Solid(0xFF00FF));
    view.ReleaseClientDC(dc);
}

bool IsDark(QRgb c) { return qRed(c) < 96 && qGreen(c) < 96 && qBlue(c) < 96; }

class ViewTest : public ::testing::Test {
protected:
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
    void TearDown() override
    {
        m_view.reset();
        m_doc.reset();
    }
    TCZelOp& Op() { return *m_view->GetZelOp(); }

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
    ASSERT_EQ(op.DocToDeviceX(op.m_extentWidth), 801) << op.m_zoom << " " << op.m_extentWidth;
    EXPECT_EQ(m_view->CentringOffset().x(), 50);

    // Each page's paper stands at its placed position plus the centring offset.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const TPoint at = op.m_pagePositions.GetPagePosition(n);
        const int left = 50 + op.DocXToDevice(at.x), top = m_view->CentringOffset().y() + op.DocYToDevice(at.y);
        const int bottom = top + op.DocToDeviceY(m_doc->GetPageArray()->GetAt(n - 1)->m_paper.m_height);
        if (bottom >= 700)
            continue;
        EXPECT_EQ(surface.pixel(left - 2, top + 40), kDesk);
        EXPECT_EQ(surface.pixel(left + 20, top + 20), kPaper);
        EXPECT_EQ(surface.pixel(left + 20, bottom + 2), kDesk);
    }
    // The first page's text is drawn inside its top margin's end.
    int dark = 0;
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
        Spoil(*m_view, r.adjusted(-1, -1, 1, 1));
        TRect logical{r.left() - m_view->CentringOffset().x(), r.top() - m_view->CentringOffset().y(), 0, 0};
        logical.right = logical.left + 50;
        logical.bottom = logical.top + 50;
        m_view->InvalidateDocRect(&logical, true);
        m_view->UpdateWindowNow();
        EXPECT_EQ(m_view->Surface().copy(r), full.copy(r));
    }
    EXPECT_EQ(m_view->EraseCount(), erased);
}

TEST_F(ViewTest, SuspendedRedrawChangesNothingAndAViewLargerThanTheScreenPaintsDirectly)
{
    Open(3, 700, 500);
    const QImage full = m_view->Surface().copy();
    Spoil(*m_view, QRect(100, 100, 80, 80));
    const QImage spoiled = m_view->Surface().copy();
    m_doc->m_flags |= CZelDoc::kRedrawSuspended;
    m_view->InvalidateClientRect(nullptr, false);
    m_view->UpdateWindowNow();
    Spoil(*m_view, QRect(300, 100, 80, 80)); // drawing through the client DC goes nowhere
    EXPECT_EQ(m_view->Surface(), spoiled);
    m_doc->m_flags &= ~CZelDoc::kRedrawSuspended;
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
    m_view->OnScrollBy(QSize(0, 800), true);
    struct Row {
        int delta;
        int moved;
    } rows[] = {{3, 8}, {8, 8}, {10, 8}, {17, 16}, {-3, -8}, {-8, -8}, {-10, -16}, {-17, -24}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.delta);
        const int before = Op().m_scrollY;
        EXPECT_TRUE(m_view->OnScrollBy(QSize(0, r.delta), true));
        EXPECT_EQ(Op().m_scrollY - before, Op().DeviceToDocY(r.moved));
    }
    // A slow thumb drag keeps its own distance.
    const int before = Op().m_scrollY;
    m_view->OnVScroll(5, before + Op().DeviceToDocY(5));
    EXPECT_EQ(Op().m_scrollY - before, Op().DeviceToDocY(5));
}

TEST_F(ViewTest, LineAndPageStepsPastTheGuardEndWhereAFullRepaintWouldBe)
{
    m_options.Env().SetOptionU32(1248, 1); // fast scrolling
    Open(40, 700, 500);
    int steps = 0;
    for (int i = 0; i < 3; ++i, ++steps)
        m_view->OnVScroll(1, 0);
    while (Op().m_mappingOriginY == 0 && steps < 200) {
        m_view->OnVScroll(3, 0);
        ++steps;
    }
    ASSERT_NE(Op().m_mappingOriginY, 0) << "the drawing base never moved";
    m_view->OnVScroll(3, 0);
    m_view->OnVScroll(1, 0);
    m_view->OnVScroll(2, 0);
    m_view->OnIdleRepaint();
    const QImage scrolled = m_view->Surface().copy();
    EXPECT_EQ(scrolled, FullRepaint(*m_view));
    EXPECT_TRUE(ViewGlobals().deferredRepaint.isEmpty());
}

TEST_F(ViewTest, AThumbJumpLandsOneMillimetreAboveThePage)
{
    Open(20, 700, 500);
    const int page = 12;
    const int top = Op().m_pagePositions.GetPagePosition(page).y;
    m_view->OnVScroll(5, top + 3000);
    EXPECT_EQ(Op().m_scrollY, top - 57);
    EXPECT_EQ(m_view->verticalScrollBar()->value(), top - 57);
    m_view->OnVScroll(4, 0);
    EXPECT_EQ(ViewGlobals().pageTipPage, 0);
}

// Two stacked panes of one column.
class FakeSplitter : public TCViewSplitter {
public:
    int GetRowCount() const override { return 2; }
    int GetColumnCount() const override { return 1; }
    CZelView* GetPane(int row, int column) const override { return column == 0 && row < 2 ? panes[row] : nullptr; }
    CZelView* GetActivePane() const override { return panes[active]; }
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
    CZelView* panes[2] = {nullptr, nullptr};
    int active = 0;
};

TEST_F(ViewTest, TheInactivePaneOfTwoZoomsRefusesHorizontalScrolling)
{
    Open(3, 300, 300);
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
    EXPECT_FALSE(second.OnScrollBy(QSize(16, 0), true));
    EXPECT_TRUE(second.OnScrollBy(QSize(0, 16), true));
    EXPECT_TRUE(m_view->OnScrollBy(QSize(16, 0), true)); // the active pane scrolls
    second.OnCommand(4706);
    EXPECT_TRUE(second.OnScrollBy(QSize(16, 0), true));
    m_view->SetSplitter(nullptr);
}

TEST_F(ViewTest, ZoomPresetsStepsFitsAndThePagesAcross)
{
    m_doc = viewtest::MakeDocument(8);
    fw::gditest::EnsureGuiApp();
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
    m_view->OnCommand(5009);
    EXPECT_EQ(Op().m_zoom, 100);
    fw::ui::CmdUI preset(4703);
    m_view->OnUpdateCommand(preset);
    EXPECT_EQ(preset.GetCheck(), 1);
    struct Row {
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
    EXPECT_EQ(Op().m_zoom, 30);
    EXPECT_EQ(Op().m_pagePositions.GetPagePosition(2).x, 171 + 11906 + 342);
    EXPECT_EQ(Op().m_pagePositions.GetPagePosition(5).x, 171);

    // Fit text width stays within 10 … 1440.
    SizeClient(*m_view, 1, 600);
    EXPECT_EQ(m_view->FitTextWidthZoom(), 10);
    SizeClient(*m_view, 1000, 600);
    Op().m_resolutionX = 6; // a window of 16 inches' worth of twips per pixel
    EXPECT_EQ(m_view->FitTextWidthZoom(), 1440);
    Op().m_resolutionY = 1;
    EXPECT_GT(m_view->FitPageZoom(), 1440); // no upper limit there
}

// A main frame that records full-screen changes.
class FakeMainFrame : public TCViewMainFrame {
public:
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
    fw::SetResourceModule(satellite);
    const fw::ui::AccelTable table = fw::ui::LoadAcceleratorTable(128);
    fw::SetResourceModule(nullptr);
    dlclose(satellite);
    ASSERT_FALSE(table.IsEmpty());

    ScopedViewServices services;
    FakeMainFrame frame;
    ViewServices().mainFrame = &frame;
    m_options.Env().SetOptionU8(606, 1); // full screen
    fw::ui::AcceleratorFilter filter(m_view.get(), [this](int id) { return m_view->OnCommand(id); });
    filter.SetTable(table);

    TCCaret* caret = m_doc->m_caret;
    ASSERT_NE(caret, nullptr);
    TCLine* line = m_doc->GetBodyPages()->GetAt(0)->GetFirstLine();
    ASSERT_NE(line, nullptr);
    caret->SetOwner(m_view->GetZelOp(), false);
    caret->SetSelection(line, 0, line, 4);
    ASSERT_EQ(caret->m_mode, TCCaret::kBlock);
    const auto esc = [&] {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(m_view->window(), &e);
    };
    esc();
    EXPECT_EQ(caret->m_mode, TCCaret::kText);
    EXPECT_EQ(caret->m_anchorLine, nullptr);
    EXPECT_EQ(frame.left, 0);
    esc();
    EXPECT_EQ(frame.left, 1);
    EXPECT_EQ(m_options.Env().GetOptionU8(606), 0);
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

    m_view->ArmClickRepeat(QPoint(5, 6));
    EXPECT_EQ(m_view->ClickRepeatState(), 0);
    QElapsedTimer clock;
    clock.start();
    while (m_view->ClickRepeatState() != -1 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(m_view->ClickRepeatState(), -1);
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_FALSE(m_view->IsTimerRunning(5011));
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
    TCPage* p = page.get();
    pages->InsertPage(pages->GetSize(), std::move(page));
    p->CopySettingsFrom(nullptr);
    p->m_layout.SetDefaults();
    m_doc->AddListener(m_view.get());
    // Background layout reports a changed page count with hint 0x10 only.
    m_doc->UpdateAllViews(nullptr, 0x10, {fw::HintKind::PageArray, pages});
    EXPECT_EQ(Op().m_pagePositions.GetCount(), 3u);
    EXPECT_GT(Op().m_extentHeight, extent);
    EXPECT_EQ(m_view->verticalScrollBar()->maximum() - before, Op().m_extentHeight - extent);
}

} // namespace
