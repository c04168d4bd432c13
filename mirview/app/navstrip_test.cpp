/*
 * Tests the navigation strip, the document tab bar and the saved child window state inside a real
 * main frame, with documents opened from copies of one sample file. The fixture installs the
 * strings, options and application core and hooks document opening to the frame. The tests then
 * drive the widgets by direct calls, command numbers or mouse events, and read back page numbers,
 * scroll positions, profile values or pixels. The options, the strip's layout table and the
 * application object outlive a test, so set-up and tear-down have to follow their order.
 */
#include "app/navstrip.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/childsplitter.h"
#include "app/doctabbar.h"
#include "app/hovertip.h"
#include "app/mainframe.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"
#include "satloader.h"
#include "view/zelview.h"
#include "mir_testdirs.h"

namespace {

const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

// The program's frame with documents in child frames, the English strings, and strip options of
// the test's own.
class ChildFrameTest : public ::testing::Test {
protected:
    // The options are set and installed before ComputeLayout reads them, and the table is ready
    // before the frame and its strips exist. The strip options all start as on, so a test that
    // wants fewer buttons switches them off itself.
    void SetUp() override
    {
        m_satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0409, "mirview");
        ASSERT_NE(m_satellite, nullptr);
        fw::SetResourceModule(m_satellite);
        InstallDocumentServices();
        env.SetDefaults();
        for (size_t offset : {656, 657, 658, 660})
            env.SetOptionU8(offset, 1);
        SetAppEnv(&env);
        // The table is static, so without this call the strips would show the buttons chosen by
        // whatever computed it last.
        CNavButtonStrip::ComputeLayout();
        app.InitCore({"mirview"});
        frame = std::make_unique<CMainFrame>();
        // Opening a document goes through the application; this callback is what gives the
        // document its window, and Open relies on it when it calls FindChild.
        app.m_onDocumentOpened = [this](CZelDoc* doc) { frame->AddDocumentWindow(doc); };
        frame->resize(900, 700);
        frame->show();
    }
    // Undoes SetUp from the outside in: the callback goes first because it captures the fixture,
    // then the children and the frame go while the application core is still up.
    void TearDown() override
    {
        app.m_onDocumentOpened = nullptr;
        frame->CloseAllChildren();
        frame.reset();
        app.ExitInstance();
        // env is a member of the fixture, so the global pointer must leave it before the fixture
        // is destroyed. The shared layout table is then computed again from the options that were
        // in force before.
        SetAppEnv(previousEnv);
        CNavButtonStrip::ComputeLayout();
        // The module is unset before dlclose, so that no string is looked up through a closed
        // handle.
        fw::SetResourceModule(nullptr);
        if (m_satellite)
            dlclose(m_satellite);
    }
    // Copies the sample into the temporary folder on the first use of a name, so two names give
    // two documents with equal content and the sample itself is never opened. Pending events are
    // processed before the return, since the tests read sizes and positions at once. Null when the
    // document did not open.
    CChildFrame* Open(const QString& name)
    {
        const QString path = dir.filePath(name);
        if (!QFile::exists(path)) {
            EXPECT_TRUE(QFile::copy(kWelcome, path));
        }
        CZelDoc* doc = app.OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr);
        QCoreApplication::processEvents();
        return doc ? frame->FindChild(doc) : nullptr;
    }
    static int Page(CZelView* view) { return view->GetZelOp()->GetCurrentPageNumber(true); }

    fw::TempProfile profile;
    QTemporaryDir dir;
    CZelApp& app = TheApp();
    std::unique_ptr<CMainFrame> frame;
    TCAppEnv env;
    // Taken when the fixture is constructed, which is before SetUp installs env.
    TCAppEnv* previousEnv = GetAppEnv();
    void* m_satellite = nullptr;
};

} // namespace

// Option 658 alone stands for the four page buttons, kinds 3 to 6; the other three options bring
// kinds 0, 1, 2 and 8 between them. There is no kind 7.
TEST_F(ChildFrameTest, TheStripsButtonsFollowTheOptionsAndAllOffGivesNoHeight)
{
    CChildFrame* child = Open("welcome.mrt");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(CNavButtonStrip::LayoutKinds(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8}));
    EXPECT_GT(child->GetNavStrip()->height(), 0);
    for (size_t offset : {656, 657, 658, 660})
        env.SetOptionU8(offset, 0);
    EXPECT_TRUE(CNavButtonStrip::ComputeLayout());
    EXPECT_FALSE(CNavButtonStrip::ComputeLayout()); // no change the second time
    // Computing the table does not go through this window, so the child is laid out again before
    // its strip's height is read.
    child->RecalcLayout();
    EXPECT_EQ(CNavButtonStrip::StripHeight(), 0);
    EXPECT_EQ(child->GetNavStrip()->height(), 0);
    env.SetOptionU8(658, 1);
    CNavButtonStrip::ComputeLayout();
    EXPECT_EQ(CNavButtonStrip::LayoutKinds(), (std::vector<int>{3, 4, 5, 6}));
}

// Commands 4707 and 4700 set the two end presets, 400 and 30. A step outwards leaves the zoom
// alone and a step inwards goes to the neighbouring preset: 400 to 200, 30 to 50.
TEST_F(ChildFrameTest, ZoomButtonsStopAtTheEndPresets)
{
    CChildFrame* child = Open("welcome.mrt");
    ASSERT_NE(child, nullptr);
    CNavButtonStrip* strip = child->GetNavStrip();
    CZelView* view = strip->ActiveView();
    ASSERT_NE(view, nullptr);
    view->OnCommand(4707);
    ASSERT_EQ(view->GetZelOp()->m_zoom, 400);
    strip->Act(CNavButtonStrip::kZoomIn);
    EXPECT_EQ(view->GetZelOp()->m_zoom, 400);
    strip->Act(CNavButtonStrip::kZoomOut);
    EXPECT_EQ(view->GetZelOp()->m_zoom, 200);
    view->OnCommand(4700);
    ASSERT_EQ(view->GetZelOp()->m_zoom, 30);
    strip->Act(CNavButtonStrip::kZoomOut);
    EXPECT_EQ(view->GetZelOp()->m_zoom, 30);
    strip->Act(CNavButtonStrip::kZoomIn);
    EXPECT_EQ(view->GetZelOp()->m_zoom, 50);
}

// At either end the button does nothing and its tip changes to string 20177. The string's id is
// compared, not its wording. At least two pages are needed, or first and last would be the same
// page.
TEST_F(ChildFrameTest, PreviousOnTheFirstPageAndNextOnTheLastStayWithTip20177)
{
    CChildFrame* child = Open("welcome.mrt");
    ASSERT_NE(child, nullptr);
    CNavButtonStrip* strip = child->GetNavStrip();
    CZelView* view = strip->ActiveView();
    ASSERT_NE(view, nullptr);
    const int count = view->GetDocument()->GetPageCount();
    ASSERT_GE(count, 2);
    view->OnCommand(4700); // 30%: pages are small, but one page still leads
    strip->Act(CNavButtonStrip::kFirst);
    EXPECT_EQ(Page(view), 1);
    int id = 0;
    strip->TipText(CNavButtonStrip::kPrevious, &id);
    EXPECT_EQ(id, 20177);
    strip->Act(CNavButtonStrip::kPrevious);
    EXPECT_EQ(Page(view), 1);
    view->OnCommand(4703);
    strip->Act(CNavButtonStrip::kLast);
    EXPECT_EQ(Page(view), count);
    strip->TipText(CNavButtonStrip::kNext, &id);
    EXPECT_EQ(id, 20177);
    strip->Act(CNavButtonStrip::kNext);
    EXPECT_EQ(Page(view), count);
    // One page back from the end makes the last page a valid target again. With three pages the
    // view is now on page 2, and the tip for next must contain "3".
    strip->Act(CNavButtonStrip::kPrevious);
    EXPECT_EQ(Page(view), count - 1);
    // A reachable target names its page.
    const QString tip = strip->TipText(CNavButtonStrip::kNext, &id);
    EXPECT_EQ(id, 9568);
    EXPECT_TRUE(tip.contains(QString::number(count))) << tip.toStdString();
}

// The ticks are called directly and no events are processed in between, so the result does not
// depend on the jog timer's period.
TEST_F(ChildFrameTest, JogOffsetInTheDeadBandDoesNotScrollAndTheEndEndsJogMode)
{
    CChildFrame* child = Open("welcome.mrt");
    ASSERT_NE(child, nullptr);
    CNavButtonStrip* strip = child->GetNavStrip();
    CZelView* view = strip->ActiveView();
    ASSERT_NE(view, nullptr);
    view->OnCommand(4707); // 400%: a long way to the end
    strip->Act(CNavButtonStrip::kFirst);
    strip->StartJog();
    ASSERT_TRUE(strip->InJogMode());
    const int before = view->verticalScrollBar()->value();
    // A move by 0 leaves the knob where StartJog put it, which is inside the dead band: the speed
    // is 0, and a tick neither scrolls nor ends the mode.
    strip->MoveKnob(0);
    EXPECT_EQ(strip->JogSpeed(), 0);
    strip->OnJogTick();
    EXPECT_EQ(view->verticalScrollBar()->value(), before);
    EXPECT_TRUE(strip->InJogMode());
    // The knob at its lowest: full speed down, until the end of the document ends jog mode.
    strip->MoveKnob(10000);
    EXPECT_GT(strip->JogSpeed(), 0);
    // The bound turns a jog that never reaches the end into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 5000 && strip->InJogMode(); ++i)
        strip->OnJogTick();
    EXPECT_FALSE(strip->InJogMode());
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    EXPECT_EQ(strip->JogOffset(), 0);
}

TEST_F(ChildFrameTest, TabsOneDocumentDisablesTheSpinAndAClickActivatesTheOtherWindow)
{
    CChildFrame* first = Open("welcome.mrt");
    ASSERT_NE(first, nullptr);
    // The list is refreshed before the widths, which are computed for the tabs in it; the same
    // order is used for the second window's bar below.
    first->GetTabBar()->UpdateList();
    first->GetTabBar()->ComputeWidths();
    EXPECT_FALSE(first->GetTabBar()->SpinEnabled());
    CChildFrame* second = Open("copy.mrt");
    ASSERT_NE(second, nullptr);
    // The new window must be the active one, or the click on the other tab would prove nothing.
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), second);
    CDocTabBar* bar = second->GetTabBar();
    bar->UpdateList();
    bar->ComputeWidths();
    ASSERT_EQ(DocTabList().windows.size(), 2u);
    const QRect firstTab = bar->TabRect(0);
    ASSERT_FALSE(firstTab.isEmpty());
    // A click is a press and a release at the same spot, sent synchronously. The release carries
    // no held buttons, because the left one is already up by then.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(firstTab.center()), QPointF(bar->mapToGlobal(firstTab.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(firstTab.center()),
                        QPointF(bar->mapToGlobal(firstTab.center())), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), first);
}

TEST_F(ChildFrameTest, TheGripKeepsItsLimitsAndTheRatioIsUsedByANewWindow)
{
    CChildFrame* child = Open("welcome.mrt");
    ASSERT_NE(child, nullptr);
    CDocTabBar* bar = child->GetTabBar();
    const int arrow = 16;
    // With 600 pixels of room, position 5 is raised to the minimum, 590 is held to 600 - 4 * 16 =
    // 536 at most, and 300 lies within the limits and is kept.
    EXPECT_EQ(bar->DragGripTo(5, 600, arrow), CDocTabBar::kMinWidth);
    EXPECT_LE(bar->DragGripTo(590, 600, arrow), 600 - 4 * arrow);
    EXPECT_EQ(bar->DragGripTo(300, 600, arrow), 300);
    // The two numbers are the bar's share and the remainder, not the share and the total: 150 /
    // (150 + 450) is 25 percent. A room of 800 then gives a bar of 200.
    CDocTabBar::StoreRatio(150, 450);
    EXPECT_EQ(fw::GetProfileInt("Settings", "Document Tab Ratio", -1), 25);
    EXPECT_EQ(CDocTabBar::WidthFor(800), 200);
    CChildFrame* next = Open("copy.mrt");
    ASSERT_NE(next, nullptr);
    auto* view = dynamic_cast<CZelView*>(next->GetActiveView());
    ASSERT_NE(view, nullptr);
    // The bar's room: the pane's width less the bar's arrow and the column split box at its end.
    const int room = view->width() - view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - CSplitBox::kThickness;
    EXPECT_EQ(next->GetTabBar()->width(), CDocTabBar::WidthFor(room));
    // Never below 32, never into the reserve.
    EXPECT_EQ(CDocTabBar::WidthFor(40), CDocTabBar::kMinWidth);
}

// Closing a child saves its state as ChildWinStyle, 1 for normal and 0 for maximised, and the next
// window opened takes it up. The default of -1 differs from both, so a value that was never
// written fails the check.
TEST_F(ChildFrameTest, ALastChildClosedMaximisedMakesTheNextOpenMaximised)
{
    CChildFrame* child = Open("welcome.mrt");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isMaximized()); // nothing saved yet
    child->showNormal();
    child->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(fw::GetProfileInt("ChildWinSize", "ChildWinStyle", -1), 1);
    CChildFrame* next = Open("copy.mrt");
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isMaximized());
    next->showMaximized();
    next->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(fw::GetProfileInt("ChildWinSize", "ChildWinStyle", -1), 0);
    CChildFrame* third = Open("third.mrt");
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->isMaximized());
}

TEST_F(ChildFrameTest, AModifiedDocumentsTabTextIsRed)
{
    CChildFrame* first = Open("welcome.mrt");
    CChildFrame* second = Open("copy.mrt");
    ASSERT_TRUE(first && second);
    second->GetDocument()->SetModifiedMark(true);
    CDocTabBar* bar = first->GetTabBar();
    const QImage picture = bar->grab().toImage();
    bar->ComputeWidths();
    // Counts clearly red pixels. The thresholds let slightly blended text pixels through, and more
    // than 5 are asked for below so that a stray one does not pass as text.
    const auto red = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = picture.pixel(x, y);
                n += qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90;
            }
        return n;
    };
    // The first window's bar also shows the second document, as tab 1. Cutting each tab to the
    // picture keeps pixel() within its bounds when a tab reaches past the bar.
    EXPECT_EQ(red(bar->TabRect(0).intersected(picture.rect())), 0);
    EXPECT_GT(red(bar->TabRect(1).intersected(picture.rect())), 5);
    // The mark is taken off so that TearDown closes an unmodified document.
    second->GetDocument()->SetModifiedMark(false);
}
