/*
 * Runs the split window inside a real main frame with a sample document open, and checks the grid,
 * the shared scroll bars, the split boxes and the window rules around print preview and full
 * screen. The fixture builds the application, the frame and one document window for each test and
 * puts the process-wide state back afterwards. Tests act through frame commands, direct splitter
 * calls or events sent straight to widgets, then read the result from the panes. Removed panes are
 * deleted late, so a test that looks for their end must first deliver the pending deletions.
 */
#include "app/childsplitter.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QScreen>
#include <QScrollBar>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/appservices.h"
#include "app/dispoptions.h"
#include "app/doctabbar.h"
#include "app/mainframe.h"
#include "app/navstrip.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "editing/inputservices.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/ui/command.h"
#include "hotkeys/customhotkeys.h"
#include "hotkeys/hotkeyengine.h"
#include "view/viewhosts.h"
#include "view/zelview.h"
#include "mir_testdirs.h"

namespace {

// MIR_SOURCE_DIR has to be a string literal, since it is joined to the path at compile time. Tests
// open a copy in a temporary folder, not this file.
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
// The same id goes to the update handler, through Enabled, and to OnCommand. It splits a single
// pane and joins a split window.
constexpr int kSplit = 57653;

// A document view that counts the key releases it receives.
class CountingView : public CZelView {
public:
    using CZelView::CZelView;
    // A release consumed by an event filter never gets to keyReleaseEvent, so this count tells a
    // swallowed release from a delivered one.
    int releases = 0;

protected:
    void keyReleaseEvent(QKeyEvent* event) override
    {
        ++releases;
        CZelView::keyReleaseEvent(event);
    }
};

// Google Test makes a new fixture object for each test, so the member initialisers that save
// global state run before SetUp changes it.
class SplitTest : public ::testing::Test {
protected:
    // The order matters: the environment is installed before InitCore, and the opening hook and
    // the view factory are in place before the document is opened, because the opening uses them
    // to give the document its window and its view.
    void SetUp() override
    {
        InstallDocumentServices();
        ASSERT_TRUE(QFile::copy(kWelcome, dir.filePath("welcome.mrt")));
        env.SetDefaults();
        SetAppEnv(&env);
        app.InitCore({"mirview"});
        frame = std::make_unique<CMainFrame>();
        frame->resize(900, 700);
        // OpenDocumentFile gives the document a window through this hook; without it FindChild
        // below would have no window to find.
        app.m_onDocumentOpened = [this](CZelDoc* doc) { frame->AddDocumentWindow(doc); };
        // Making the view here lets a test cast the first pane to CountingView and read its count.
        CChildFrame::GetServices().makeView = [](CZelDoc* doc, CChildFrame* child) -> QWidget* {
            auto* view = new CountingView(doc, child);
            view->OnInitialUpdate();
            return view;
        };
        doc = app.OpenDocumentFile(dir.filePath("welcome.mrt"));
        ASSERT_NE(doc, nullptr);
        child = frame->FindChild(doc);
        ASSERT_NE(child, nullptr);
        // Showing the window, giving it a normal size and running the pending events settles the
        // layout, so the pixel positions used by the tests (200, 300, 150, 250) fall well inside
        // the window.
        frame->show();
        child->showNormal();
        child->resize(800, 600);
        QCoreApplication::processEvents();
        splitter = child->GetSplitterWindow();
    }
    // The hook captures this fixture and the application object outlives it, so the hook is
    // cleared. The windows go before ExitInstance, and the previous environment returns before the
    // member env is destroyed, which would otherwise leave the global pointer dangling.
    void TearDown() override
    {
        // The mark is global; left set by one test, it could swallow a key release in the next.
        InputState().altUsed = false;
        app.m_onDocumentOpened = nullptr;
        frame->CloseAllChildren();
        frame.reset();
        app.ExitInstance();
        SetAppEnv(previousEnv);
        CChildFrame::GetServices() = savedChild;
    }
    // Returns the state the frame's update handler leaves for the command, without running the
    // command.
    bool Enabled(int id)
    {
        fw::ui::CmdUI ui(id);
        frame->OnUpdateCommand(ui);
        return ui.IsEnabled();
    }
    // The focus event is sent directly instead of calling setFocus, which delivers one only when
    // the window is active on the desktop. Event filters on the view still see it, but the view
    // does not gain the real keyboard focus.
    static void Activate(CZelView* view)
    {
        QFocusEvent focus(QEvent::FocusIn);
        QCoreApplication::sendEvent(view, &focus);
    }
    // deleteLater only posts a DeferredDelete event, and a test body does not return to an event
    // loop that would deliver it. The null receiver means the events of all objects are sent.
    static void DeletePending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Copied while the fixture is constructed, before SetUp replaces makeView; TearDown writes the
    // copy back.
    CChildFrame::Services savedChild = CChildFrame::GetServices();
    fw::TempProfile profile;
    QTemporaryDir dir;
    CZelApp& app = TheApp();
    std::unique_ptr<CMainFrame> frame;
    TCAppEnv env;
    TCAppEnv* previousEnv = GetAppEnv();
    CZelDoc* doc = nullptr;
    CChildFrame* child = nullptr;
    CChildSplitter* splitter = nullptr;
};

} // namespace

TEST_F(SplitTest, TheSplitCommandMakesFourViewsOfTheDocumentAndJoinsIntoTheActiveOne)
{
    CZelView* first = child->GetPane(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(doc->m_paneCount, 1);
    EXPECT_TRUE(Enabled(kSplit));
    ASSERT_TRUE(frame->OnCommand(kSplit));
    ASSERT_EQ(child->GetRowCount(), 2);
    ASSERT_EQ(child->GetColumnCount(), 2);
    EXPECT_EQ(doc->m_paneCount, 4);
    // QPointer turns null when its object is destroyed, which lets the end of the test prove that
    // the removed panes are gone.
    std::vector<QPointer<CZelView>> panes;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(testing::Message() << r << "," << c);
            CZelView* view = child->GetPane(r, c);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->GetDocument(), doc);
            EXPECT_EQ(view->GetSplitter(), splitter);
            // Each pane has an operation object of its own on the document.
            ASSERT_NE(view->GetZelOp(), nullptr);
            // Each pane is compared with those stored before it, 0 + 1 + 2 + 3 = 6 comparisons,
            // which covers every pair of the four.
            for (const auto& other : panes)
                EXPECT_NE(other->GetZelOp(), view->GetZelOp());
            // Starting at -1 exposes a search that writes nothing: the sum would be -3, while the
            // four cells give 0 to 3. Pane (1,0), for example, gives 2.
            int row = -1, column = -1;
            EXPECT_TRUE(child->FindPane(view, row, column));
            EXPECT_EQ(row * 2 + column, r * 2 + c);
            panes.emplace_back(view);
        }
    // Splitting keeps the existing view at the top left and adds new ones around it.
    EXPECT_EQ(child->GetPane(0, 0), first);
    // The tabs stay in front of the bottom-left pane's horizontal bar, the strip above the
    // top-right pane's vertical bar.
    EXPECT_TRUE(child->GetPane(1, 0)->scrollBarWidgets(Qt::AlignLeft).contains(child->GetTabBar()));
    EXPECT_TRUE(child->GetPane(0, 1)->scrollBarWidgets(Qt::AlignTop).contains(child->GetNavStrip()));
    EXPECT_FALSE(first->scrollBarWidgets(Qt::AlignLeft).contains(child->GetTabBar()));

    // The bottom-right pane takes the focus; the command joins the window into it.
    Activate(panes[3]);
    // The loop stored the panes row by row, so index 3 is pane (1,1).
    EXPECT_EQ(frame->GetActiveView(), panes[3]);
    ASSERT_TRUE(frame->OnCommand(kSplit));
    EXPECT_EQ(child->GetRowCount(), 1);
    EXPECT_EQ(child->GetColumnCount(), 1);
    // The surviving pane is the same object, now at (0,0) because the grid has a single cell
    // again.
    EXPECT_EQ(child->GetPane(0, 0), panes[3]);
    EXPECT_EQ(frame->GetActiveView(), panes[3]);
    EXPECT_EQ(doc->m_paneCount, 1);
    EXPECT_TRUE(panes[3]->scrollBarWidgets(Qt::AlignLeft).contains(child->GetTabBar()));
    EXPECT_TRUE(panes[3]->scrollBarWidgets(Qt::AlignTop).contains(child->GetNavStrip()));
    // The other three go once the command's event is over; the tabs and the strip live on.
    DeletePending();
    EXPECT_TRUE(panes[0].isNull());
    EXPECT_TRUE(panes[1].isNull());
    EXPECT_TRUE(panes[2].isNull());
    EXPECT_NE(child->GetTabBar(), nullptr);
    // A scroll area keeps its scroll bar widgets in a container of its own, hence two steps up to
    // the pane. The tab bar must have moved here before its former pane was deleted, since a
    // widget is destroyed with its parent.
    EXPECT_EQ(child->GetTabBar()->parentWidget()->parentWidget(), panes[3].data());
}

TEST_F(SplitTest, NoSplitWhileTheDocumentIsInPrintPreview)
{
    ScopedViewServices scoped;
    bool preview = true;
    // The callback reads the flag by reference, so the test enters and leaves preview by changing
    // the variable alone.
    ViewServices().inPrintPreview = [&preview](const CZelDoc&) { return preview; };
    EXPECT_FALSE(Enabled(kSplit));
    // Sent although the command is disabled: the grid must stay as it is even when the command
    // arrives anyway.
    frame->OnCommand(kSplit);
    EXPECT_EQ(child->GetRowCount(), 1);
    EXPECT_EQ(child->GetColumnCount(), 1);
    // The refusal also holds for a direct call that does not come through the command.
    EXPECT_FALSE(splitter->SetGrid(2, 1));
    preview = false;
    EXPECT_TRUE(Enabled(kSplit));
    EXPECT_TRUE(splitter->SetGrid(2, 1));
    // Nor does a split window join while previewing.
    preview = true;
    // With two rows the toggle would join them; in preview it returns false and both rows stay.
    EXPECT_FALSE(splitter->ToggleSplit());
    EXPECT_EQ(child->GetRowCount(), 2);
}

TEST_F(SplitTest, ASplitBarDraggedPastAPanesMinimumRemovesThatRowOrColumn)
{
    ASSERT_TRUE(splitter->SetGrid(2, 2));
    // The pointers are taken before any drag, because the same views have other grid positions
    // once a row is gone.
    CZelView* bottomRight = child->GetPane(1, 1);
    CZelView* bottomLeft = child->GetPane(1, 0);
    // An ordinary move: both rows stay, at the new sizes.
    splitter->MoveSplitBar(true, 200);
    ASSERT_EQ(child->GetRowCount(), 2);
    EXPECT_EQ(splitter->PaneSizes(true).value(0), 200);
    // Columns line up across the rows.
    splitter->MoveSplitBar(false, 300);
    EXPECT_EQ(splitter->PaneSizes(false).value(0), 300);

    // The horizontal bar dragged to the top: the top row goes, the bottom one moves up.
    splitter->MoveSplitBar(true, CChildSplitter::kMinPane - 1);
    // The bar went to 39, one pixel under the minimum of 40, so the top row is removed and the
    // bottom panes become row 0.
    ASSERT_EQ(child->GetRowCount(), 1);
    ASSERT_EQ(child->GetColumnCount(), 2);
    EXPECT_EQ(child->GetPane(0, 0), bottomLeft);
    EXPECT_EQ(child->GetPane(0, 1), bottomRight);
    EXPECT_EQ(doc->m_paneCount, 2);
    // The vertical bar dragged to the right edge: the right column goes.
    const QList<int> widths = splitter->PaneSizes(false);
    // The position is 3 pixels short of the two widths together, which leaves the right column
    // about 3 pixels, far under the minimum of 40.
    splitter->MoveSplitBar(false, widths.value(0) + widths.value(1) - 3);
    EXPECT_EQ(child->GetColumnCount(), 1);
    EXPECT_EQ(child->GetPane(0, 0), bottomLeft);
    EXPECT_EQ(doc->m_paneCount, 1);
    DeletePending();
}

TEST_F(SplitTest, TheAltReleaseAfterAColumnDragIsSwallowedOnce)
{
    auto* view = dynamic_cast<CountingView*>(child->GetPane(0, 0));
    ASSERT_NE(view, nullptr);
    // The modifiers of a release are those left after it, so releasing Alt itself carries none.
    // That is why the key and the modifiers are both varied.
    struct Case {
        const char* name;
        bool altUsed;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool swallowed;
    };
    const Case cases[] = {
        {"alt released after a column drag", true, Qt::Key_Alt, Qt::NoModifier, true},
        {"a key released with alt held", true, Qt::Key_X, Qt::AltModifier, true},
        {"a plain key release", true, Qt::Key_X, Qt::NoModifier, false},
        {"alt released without a drag", false, Qt::Key_Alt, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, since a swallowed release clears the mark.
        InputState().altUsed = c.altUsed;
        view->releases = 0;
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
        QCoreApplication::sendEvent(view, &release);
        EXPECT_EQ(view->releases, c.swallowed ? 0 : 1);
        // The mark is used up by the release it swallowed and kept by any other.
        EXPECT_EQ(InputState().altUsed, c.altUsed && !c.swallowed);
    }
    // A pane made by the split swallows it too.
    ASSERT_TRUE(splitter->SetGrid(1, 2));
    // This pane did not exist when the window was first set up, so the cleared mark shows that new
    // panes are watched as well.
    InputState().altUsed = true;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(child->GetPane(0, 1), &release);
    EXPECT_FALSE(InputState().altUsed);
}

TEST_F(SplitTest, CommandsThroughADocumentWindowReachTheHotKeyManager)
{
    QTemporaryDir root;
    QFile preset(root.path() + QStringLiteral("/HKWord2003.dat"));
    ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
    preset.write("[Keys]\n4600=F7\n");
    preset.close();
    // The folder is set before ApplyPreset, which looks for the preset file there. The slash is
    // added because QTemporaryDir::path has none at its end.
    SetProgramFolderForTesting(root.path() + QLatin1Char('/'));
    ASSERT_EQ(CustomHotKeys::Get().ApplyPreset(QStringLiteral("MS Word 2003")), 1);
    TCHotKeyEngine* engine = CustomHotKeys::Get().Engine();
    ASSERT_NE(engine, nullptr);
    // The engine belongs to a process-wide object, so the test compares a difference and not an
    // absolute count.
    const int before = engine->CommandsSeen();
    // The first command splits and the second joins, so two commands are counted and the window
    // ends with one pane.
    frame->OnCommand(kSplit);
    frame->OnCommand(kSplit);
    EXPECT_EQ(engine->CommandsSeen(), before + 2);
    // The hot keys and the program folder are global, and the temporary folder is deleted when
    // this test ends, so neither may go on referring to it.
    CustomHotKeys::Get().ResetForTesting();
    SetProgramFolderForTesting({});
}

namespace {

// Reads the ruler setting, option 1, from the option word of the view's own operation object, so
// each pane can give a different answer.
int RulersOf(CZelView* view)
{
    DisplayOptionBits options;
    options.SetWord(view->GetZelOp()->m_optionBits);
    return options.Get(1);
}

// Loads the whole word, changes option 1 and stores it back, so the other options survive. No
// command runs, so the other panes are not touched.
void SetRulers(CZelView* view, int on)
{
    DisplayOptionBits options;
    options.SetWord(view->GetZelOp()->m_optionBits);
    options.Set(1, uint8_t(on));
    view->GetZelOp()->m_optionBits = options.GetWord();
}

// A press, a move and a release of the left button on a split box, the last two at a point of
// the splitter.
void DragSplitBox(CSplitBox* box, CChildSplitter* splitter, QPoint to)
{
    const QPoint start(2, 2);
    // The point is usually outside the box and may be negative, as in a real drag where the
    // pressed widget keeps receiving the mouse. mapFrom needs the splitter to be an ancestor of
    // the box.
    const QPoint local = box->mapFrom(splitter, to);
    QMouseEvent press(QEvent::MouseButtonPress, start, box->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    // A move has no button that caused it but still reports the left one as held; the release
    // below is the reverse, caused by the left button with none held after it.
    QMouseEvent move(QEvent::MouseMove, local, box->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local, box->mapToGlobal(local), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &release);
}

} // namespace

TEST_F(SplitTest, EachRowAndColumnSharesOneScrollBarThatScrollsAllItsPanes)
{
    ASSERT_TRUE(splitter->SetGrid(2, 2));
    // The scroll ranges depend on the final pane sizes, so the layout has to settle before the
    // bars are read.
    QCoreApplication::processEvents();
    // Vertical bars on the right column only, horizontal bars on the bottom row only.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(testing::Message() << r << "," << c);
            CZelView* view = child->GetPane(r, c);
            EXPECT_EQ(view->verticalScrollBarPolicy(), c == 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            EXPECT_EQ(view->horizontalScrollBarPolicy(), r == 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        }
    const auto y = [this](int r, int c) { return child->GetPane(r, c)->GetZelOp()->m_scrollY; };
    const auto x = [this](int r, int c) { return child->GetPane(r, c)->GetZelOp()->m_scrollX; };
    Activate(child->GetPane(0, 1));

    // The top row's bar, a page down: both top panes go down together, the bottom row stays.
    QScrollBar* rowBar = splitter->SharedScrollBar(true, 0);
    ASSERT_EQ(rowBar, child->GetPane(0, 1)->verticalScrollBar());
    // With an empty range the page step would move nothing and the checks after it would tell
    // nothing.
    ASSERT_GT(rowBar->maximum(), 0);
    const int bottomY = y(1, 0);
    // triggerAction sends the actionTriggered signal as a user's click does; setValue would only
    // report a changed value.
    rowBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(y(0, 1), 0);
    EXPECT_EQ(y(0, 0), y(0, 1));
    EXPECT_EQ(y(1, 0), bottomY);
    EXPECT_EQ(y(1, 1), bottomY);

    // The left column's bar, a step right: both left panes go right, the right column stays.
    QScrollBar* columnBar = splitter->SharedScrollBar(false, 0);
    ASSERT_EQ(columnBar, child->GetPane(1, 0)->horizontalScrollBar());
    ASSERT_GT(columnBar->maximum(), 0);
    // Taken from the right column before the step. The comparison with the left column below
    // relies on both columns starting at the same offset.
    const int rightX = x(0, 1);
    columnBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_NE(x(1, 0), rightX);
    EXPECT_EQ(x(0, 0), x(1, 0));
    EXPECT_EQ(x(0, 1), rightX);
    EXPECT_EQ(x(1, 1), rightX);

    // Joined again, the one pane has both bars.
    ASSERT_TRUE(splitter->SetGrid(1, 1));
    EXPECT_EQ(child->GetPane(0, 0)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(child->GetPane(0, 0)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    DeletePending();
}

TEST_F(SplitTest, DraggingASplitBoxIntoTheWindowSplitsItThere)
{
    CSplitBox* rowBox = splitter->GetSplitBox(true);
    CSplitBox* columnBox = splitter->GetSplitBox(false);
    ASSERT_NE(rowBox, nullptr);
    ASSERT_NE(columnBox, nullptr);
    EXPECT_TRUE(rowBox->isVisibleTo(splitter));
    EXPECT_TRUE(columnBox->isVisibleTo(splitter));
    // The row box sits atop the vertical bar beyond the strip, the column box left of the tabs.
    CZelView* pane = child->GetPane(0, 0);
    // Comparing whole lists checks the order too: the box comes first, then the strip.
    EXPECT_EQ(pane->scrollBarWidgets(Qt::AlignTop), (QWidgetList{rowBox, child->GetNavStrip()}));
    EXPECT_EQ(pane->scrollBarWidgets(Qt::AlignLeft), (QWidgetList{columnBox, child->GetTabBar()}));

    // Let go next to the edge: no split.
    DragSplitBox(rowBox, splitter, QPoint(100, CChildSplitter::kMinPane - 5));
    // The drop at 35 would leave a top pane under the minimum of 40.
    EXPECT_EQ(child->GetRowCount(), 1);

    // Only the height counts for the row box: the drop at (100, 150) gives a top row of 150.
    DragSplitBox(rowBox, splitter, QPoint(100, 150));
    ASSERT_EQ(child->GetRowCount(), 2);
    EXPECT_EQ(child->GetColumnCount(), 1);
    EXPECT_EQ(splitter->PaneSizes(true).value(0), 150);
    // Split into rows, the row box goes; the column box stays, now left of the bottom pane's bar.
    EXPECT_FALSE(rowBox->isVisibleTo(splitter));
    EXPECT_TRUE(child->GetPane(1, 0)->scrollBarWidgets(Qt::AlignLeft).contains(columnBox));

    // The box now sits by the bottom pane, yet the drop lies in the top row. The column split runs
    // through both rows, so two panes become four.
    DragSplitBox(columnBox, splitter, QPoint(250, 100));
    ASSERT_EQ(child->GetColumnCount(), 2);
    EXPECT_EQ(splitter->PaneSizes(false).value(0), 250);
    EXPECT_FALSE(columnBox->isVisibleTo(splitter));
    EXPECT_EQ(doc->m_paneCount, 4);
}

TEST_F(SplitTest, TurningTheRulersOffInOnePaneTurnsThemOffInEvery)
{
    ASSERT_TRUE(splitter->SetGrid(2, 2));
    // The rulers start on in each pane, so the zeros checked later can only come from the command.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            SetRulers(child->GetPane(r, c), 1);
    // The command toggles: sent to one pane it first turns the rulers off, and sent again below it
    // turns them on.
    ASSERT_TRUE(child->GetPane(1, 1)->OnCommand(4715));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(testing::Message() << r << "," << c);
            EXPECT_EQ(RulersOf(child->GetPane(r, c)), 0);
        }
    // Turning them on is the one pane's own.
    ASSERT_TRUE(child->GetPane(1, 1)->OnCommand(4715));
    EXPECT_EQ(RulersOf(child->GetPane(1, 1)), 1);
    EXPECT_EQ(RulersOf(child->GetPane(0, 0)), 0);
}

TEST_F(SplitTest, WindowCyclingKeysStayWhileTheActiveDocumentPreviews)
{
    // Cycling needs a second window; with only one, no key could change the active window.
    ASSERT_TRUE(QFile::copy(kWelcome, dir.filePath("second.mrt")));
    CZelDoc* second = app.OpenDocumentFile(dir.filePath("second.mrt"));
    ASSERT_NE(second, nullptr);
    QCoreApplication::processEvents();
    ScopedViewServices scoped;
    bool preview = false;
    ViewServices().inPrintPreview = [&preview](const CZelDoc&) { return preview; };
    struct Key {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // The presses below leave Qt's keyboard state at Ctrl+Shift, as if the keys were still held,
    // and later typing would read Shift as down; a key pressed alone at the end lets them go.
    struct ReleaseModifiers {
        // The work is in the destructor so that it also runs when a failed ASSERT leaves the test
        // early. Declared after preview and the callback, the object is destroyed before them, so
        // both still exist when the last key is sent.
        CMainFrame* frame;
        ~ReleaseModifiers()
        {
            // Looked up at the end because the key presses have changed the active window; without
            // one, the key goes to the MDI area.
            QMdiSubWindow* active = frame->MdiArea()->activeSubWindow();
            QKeyEvent alone(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
            QCoreApplication::sendEvent(active ? active->widget() : static_cast<QWidget*>(frame->MdiArea()), &alone);
        }
    } release{frame.get()};
    // Qt reports Tab with Shift as Key_Backtab, hence the different key in the last row.
    const Key keys[] = {
        {"Ctrl+F6", Qt::Key_F6, Qt::ControlModifier},
        {"Ctrl+Shift+F6", Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        // Each key is first shown to change the window without preview, so its lack of effect in
        // preview means something.
        for (bool previewing : {false, true}) {
            preview = previewing;
            // Read again for each press, since the press before may have moved to the other
            // window.
            QMdiSubWindow* before = frame->MdiArea()->activeSubWindow();
            ASSERT_NE(before, nullptr);
            QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
            QCoreApplication::sendEvent(before->widget(), &press);
            if (previewing)
                EXPECT_EQ(frame->MdiArea()->activeSubWindow(), before);
            else
                EXPECT_NE(frame->MdiArea()->activeSubWindow(), before);
        }
    }
}

TEST_F(SplitTest, ThePreviewWindowHasNoWindowButtonsAndClosingTheDocumentsWindowLeavesThePreview)
{
    CZelView* view = child->GetPane(0, 0);
    EXPECT_TRUE(child->windowFlags() & Qt::WindowMinimizeButtonHint);
    view->TogglePrintPreview(true);
    ASSERT_TRUE(doc->m_inViewPreview);
    // Preview opens in a child frame of its own, which becomes the active window and is not the
    // document's.
    auto* previewWindow = dynamic_cast<CChildFrame*>(frame->MdiArea()->activeSubWindow());
    ASSERT_NE(previewWindow, nullptr);
    ASSERT_NE(previewWindow, child);
    EXPECT_FALSE(previewWindow->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(previewWindow->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(previewWindow->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The document's own window closed while it previews: the pages go back first.
    child->close();
    EXPECT_FALSE(doc->m_inViewPreview);
    QCoreApplication::processEvents();
}

TEST_F(SplitTest, ActivatingADocumentWindowRebuildsTheMenuBar)
{
    ASSERT_TRUE(QFile::copy(kWelcome, dir.filePath("second.mrt")));
    // The new window becomes the active one, so activating the first window below is a real
    // change.
    ASSERT_NE(app.OpenDocumentFile(dir.filePath("second.mrt")), nullptr);
    QCoreApplication::processEvents();
    // Without a satellite the theme menu is empty: a stray entry shows whether the bar was made again.
    QPointer<QAction> stray = frame->GetMenuBar()->addAction(QStringLiteral("stray"));
    frame->MdiArea()->setActiveSubWindow(child);
    // The check holds whether the rebuild deleted the action, leaving a null pointer the list does
    // not contain, or merely took it off the bar.
    EXPECT_FALSE(frame->GetMenuBar()->actions().contains(stray.data()));
}

TEST_F(SplitTest, AMenuThemeBringsItsHotKeyPreset)
{
    // Theme 129 has to stay last: the check after the loop expects its preset to be still in
    // force.
    const struct {
        int theme;
        const char* file;
    } cases[] = {{130, "HKWord2003.hky"}, {131, "HKHan2004.hky"}, {129, "HKMireth.hky"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        frame->SetThemeLabel(c.theme);
        // Only the end is compared, so a folder in front of the file name does not matter.
        EXPECT_TRUE(fw::GetProfileString(QStringLiteral("Settings"), QStringLiteral("CustomHotKeyFile"))
                        .endsWith(QLatin1String(c.file)));
        EXPECT_TRUE(CustomHotKeys::Get().IsEnabled());
    }
    // Another id applies none.
    frame->SetThemeLabel(200);
    EXPECT_TRUE(fw::GetProfileString(QStringLiteral("Settings"), QStringLiteral("CustomHotKeyFile")).endsWith(QLatin1String("HKMireth.hky")));
    CustomHotKeys::Get().ResetForTesting();
}

TEST_F(SplitTest, InFullScreenAWindowIsNoTallerThanTheScreenLessTheDockedBars)
{
    // Option 606 alone turns the limit on here; the frame itself is not put into full screen. The
    // limit is worked out by UpdateTrackLimits, so it is called after each change of the option.
    env.SetOptionU8(606, 1);
    child->UpdateTrackLimits();
    const int border = child->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, child);
    const int caption = child->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, child);
    // With a border of 4, a caption of 24, a screen 1080 high and bars of 60, the limit is 4 + 24
    // + 1080 - 60 = 1048.
    EXPECT_EQ(child->maximumHeight(),
              border + caption + child->screen()->geometry().height() - frame->GetDockedBarsHeight());
    env.SetOptionU8(606, 0);
    child->UpdateTrackLimits();
    // QWIDGETSIZE_MAX is Qt's value for a widget without a size limit, so the earlier limit has
    // been lifted.
    EXPECT_EQ(child->maximumHeight(), QWIDGETSIZE_MAX);
}
