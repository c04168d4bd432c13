/*
 * Drives the main frame, the documents opened into it and its status bar, working on a temporary
 * profile and a copied sample document. Two fixtures start the application core, build a frame and
 * set m_onDocumentOpened, so that a document the application opens becomes an MDI child of that
 * frame. The tests then send commands, options and geometry and read back windows, titles, panes
 * and flags. One fixture owns its application object; the other borrows the program's single one
 * and gives it options of its own. Both take things down in one order: hook, windows, frame,
 * application, then the earlier options. Prompts and dialogs under test are answered by scripts
 * set up beforehand.
 */
#include "app/mainframe.h"

#include <dlfcn.h>

#include <QFile>
#include <QApplication>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/appenv_testing.h"

#include "app/appenv.h"
#include "app/filedialog.h"
#include "app/recovery.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "docfile/zeldoc.h"
#include "framework/clipboard.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "framework/strings.h"
#include "satloader.h"
#include "view/viewhosts.h"
#include "view/zelview.h"
#include "mir_testdirs.h"

namespace {

// The fixtures copy this sample into their temporary directory and the tests open the copy, so the
// source tree is not written to.
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

// Fixture with an application object of its own, which has to be told of its frame through
// SetMainFrame. Members are built in the order declared and destroyed in reverse, so the temporary
// profile exists before the application and outlasts it.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        ASSERT_TRUE(QFile::copy(kWelcome, dir.filePath("welcome.mrt")));
        app.InitCore({"mirview"});
        frame = std::make_unique<CMainFrame>();
        app.SetMainFrame(frame.get());
        app.m_onDocumentOpened = [this](CZelDoc* doc) { frame->AddDocumentWindow(doc); };
    }
    void TearDown() override
    {
        // The hook captures the fixture and uses its frame, so it goes before the frame does; a
        // document opened later would otherwise reach a null pointer.
        app.m_onDocumentOpened = nullptr;
        // The windows close while the frame and the application that their documents belong to
        // still exist.
        frame->CloseAllChildren();
        frame.reset();
        app.ExitInstance();
        // previousEnv was read when the fixture was constructed, before InitCore ran, so this puts
        // back the options in force before the test.
        SetAppEnv(previousEnv);
    }

    fw::TempProfile profile;
    QTemporaryDir dir;
    CZelApp app;
    std::unique_ptr<CMainFrame> frame;
    TCAppEnv* previousEnv = GetAppEnv();
};

// A clip of text or objects for the exit question.
class SizedClip : public fw::ClipSource {
public:
    // The flag behind freed must outlive the clip, because the destructor writes through the
    // pointer. It turns true at the moment the clipboard lets go of the clip, which is how a test
    // tells a dropped clip from a kept one.
    SizedClip(bool frames, qint64 length, bool* freed) : m_frames(frames), m_length(length), m_freed(freed) {}
    ~SizedClip() override { *m_freed = true; }
    std::vector<unsigned> Formats() const override { return {fw::CF_UNICODETEXT}; }
    QByteArray Render(unsigned) override { return "x"; }
    bool HoldsFrames() const override { return m_frames; }
    // The length is only claimed: Render still gives one character, so a case of 100001 characters
    // needs no such text.
    qint64 TextLength() const override { return m_length; }

private:
    bool m_frames;
    qint64 m_length;
    bool* m_freed;
};

} // namespace

// The path runs from OpenDocumentFile through the fixture's hook to AddDocumentWindow, and the
// active view must lead back to the same document object.
TEST_F(FrameTest, AnOpenedDocumentGetsOneChildWithItsViewAndTitle)
{
    CZelDoc* doc = app.OpenDocumentFile(dir.filePath("welcome.mrt"));
    ASSERT_NE(doc, nullptr);
    const QList<QMdiSubWindow*> children = frame->MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.front()->windowTitle(), QStringLiteral("welcome.mrt"));
    CZelView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), doc);
    // The layout finds the document through the frame.
    EXPECT_EQ(GetActiveZelDoc(), doc);
}

TEST_F(FrameTest, ADocumentOpenedAsACopyHasItsWindowTitledAsTheCopy)
{
    fw::ui::ScopedDialogScript script;
    // Stands in for the user in the open dialog: the callback picks the file, ticks the copy
    // option and answers OK, and OnOpenCopy goes on from the filled record.
    script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [this](TCFileDialogRecord& r) {
        r.files = {dir.filePath("welcome.mrt")};
        r.copyOption = true;
        return fw::IDOK;
    });
    app.OnOpenCopy();
    const QList<QMdiSubWindow*> children = frame->MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    // The expected title comes from CopyTitle for the same path, so the test does not depend on
    // how that title is worded.
    EXPECT_EQ(children.front()->windowTitle(), CopyTitle(dir.filePath("welcome.mrt")));
}

TEST_F(FrameTest, IdleWorkWaitsWhileADocumentIsRead)
{
    ASSERT_NE(app.OpenDocumentFile(dir.filePath("welcome.mrt")), nullptr);
    // A repaint is left pending by hand: a rectangle and the flag that arms it.
    ViewGlobals().deferredRepaint = QRect(1, 1, 10, 10);
    ViewGlobals().deferredArmed = true;
    g_bDocumentLoading = true;
    // OnIdle returns false in both calls, so the return value tells nothing here. The armed flag
    // does: it stays set while a document loads and is cleared by the first idle call after
    // loading ends.
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_TRUE(ViewGlobals().deferredArmed);
    g_bDocumentLoading = false;
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_FALSE(ViewGlobals().deferredArmed);
}

TEST_F(FrameTest, ALargeClipAtExitIsKeptDroppedOrKeepsTheProgramOpen)
{
    TCAppEnv env;
    env.SetOptionU32(1372, 1);
    // Installs env for the length of the test. It is declared after env, so it is undone first and
    // the global pointer is not left on a destroyed object.
    ScopedAppEnv options(&env);
    // The last three fields are the outcome: whether a prompt came, whether the program may close,
    // and whether the clip was destroyed. Cancel keeps both program and clip, No closes and drops
    // the clip, Yes closes and keeps it. The limit lies above 100000 characters: 100001 asks,
    // 100000 does not, and there the queued No is left unused, so the clip survives.
    struct Case {
        const char* name;
        bool frames;
        qint64 length;
        int answer;
        bool asked;
        bool closes;
        bool freed;
    } cases[] = {
        {"objects, cancel", true, 0, fw::IDCANCEL, true, false, false},
        {"objects, no", true, 0, fw::IDNO, true, true, true},
        {"long text, yes", false, 100001, fw::IDYES, true, true, false},
        {"exactly 100000 characters", false, 100000, fw::IDNO, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool freed = false;
        fw::SetClipboardClip(std::make_unique<SizedClip>(c.frames, c.length, &freed));
        fw::ScriptedResponder script;
        script.Queue(c.answer);
        fw::ScopedPromptResponder scoped(&script);
        // SaveAllModified answers true when the program may go on closing. No document is open, so
        // the clip is the only thing to ask about.
        EXPECT_EQ(app.SaveAllModified(), c.closes);
        EXPECT_EQ(script.Shown().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(freed, c.freed);
        // A clip that survived is destroyed here, while the flag it writes to is still in scope.
        fw::ClearClipboardClip();
    }
    // With the option off nothing is asked.
    env.SetOptionU32(1372, 0);
    bool freed = false;
    fw::SetClipboardClip(std::make_unique<SizedClip>(true, 0, &freed));
    // No answer is queued, because with the option at 0 even a clip of objects, which asked above,
    // must pass without a prompt.
    fw::ScriptedResponder script;
    fw::ScopedPromptResponder scoped(&script);
    EXPECT_TRUE(app.SaveAllModified());
    EXPECT_TRUE(script.Shown().empty());
    fw::ClearClipboardClip();
}

// ---- frame messages, placement, auto-save, status layouts ------------------------------------

#include <QCoreApplication>
#include <QDir>

#include "app/displayinfo.h"
#include "app/framemessages.h"
#include "app/mainstatusbar.h"
#include "framework/profile.h"

namespace {

// The frame works with the program's one application object; options of the test's own, put back
// when the test ends.
class FrameOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        ASSERT_TRUE(QFile::copy(kWelcome, dir.filePath("welcome.mrt")));
        // The defaults are set and installed before InitCore, so that the core and the frame both
        // start on known options rather than on those of an earlier test.
        env.SetDefaults();
        SetAppEnv(&env);
        app.InitCore({"mirview"});
        frame = std::make_unique<CMainFrame>();
        app.m_onDocumentOpened = [this](CZelDoc* doc) { frame->AddDocumentWindow(doc); };
    }
    void TearDown() override
    {
        app.m_onDocumentOpened = nullptr;
        frame->CloseAllChildren();
        frame.reset();
        app.ExitInstance();
        // env is a member and dies with the fixture, so the global pointer must be moved off it
        // before then.
        SetAppEnv(previousEnv);
    }

    fw::TempProfile profile;
    QTemporaryDir dir;
    // A reference to the one application, shared by the tests of this fixture. State left in it
    // would reach the next test, which is why the hook is cleared and the instance ended each
    // time.
    CZelApp& app = TheApp();
    std::unique_ptr<CMainFrame> frame;
    TCAppEnv env;
    TCAppEnv* previousEnv = GetAppEnv();
};

} // namespace

TEST_F(FrameOptionsTest, AHandOverWithSwitchesOpensThePathViewOnlyWithItsStartOption)
{
    const QString path = dir.filePath("welcome.mrt");
    // Start values that the expected results cannot equal: if the hook never ran, both checks
    // below would fail.
    int startSeen = -1;
    bool viewOnlySeen = false;
    // Replaces the fixture's hook to sample the two switches at the moment the document opens.
    // They cannot be read afterwards, since the view-only switch is already cleared when the call
    // returns. It still has to add the window, as the replaced hook did.
    app.m_onDocumentOpened = [&](CZelDoc* doc) {
        startSeen = app.m_startPage;
        viewOnlySeen = app.m_readOnlyViewing;
        frame->AddDocumentWindow(doc);
    };
    // Switches come before the quoted path: "/v" asks for view only and "/g12" carries the number
    // 12 that must arrive in m_startPage.
    EXPECT_TRUE(frame->OnOpenFromOtherInstance(QStringLiteral("/v /g12 \"") + path + QLatin1Char('"')));
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(startSeen, 12);
    EXPECT_TRUE(viewOnlySeen);
    // Once opened, the view-only switch is cleared; the document is marked as opened from outside.
    EXPECT_FALSE(app.m_readOnlyViewing);
    auto* child = dynamic_cast<CChildFrame*>(frame->MdiArea()->subWindowList().front());
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->GetDocument()->m_flags & 0x800);
}

TEST_F(FrameOptionsTest, DroppingAFolderAndADocumentOpensOnlyTheDocument)
{
    // The folder carries the document extension, so a check of the name alone would let it
    // through; what the path is on disk has to decide.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mrt"));
    frame->OnDropFiles({dir.filePath("folder.mrt"), dir.filePath("welcome.mrt")});
    const QList<QMdiSubWindow*> children = frame->MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.front()->windowTitle(), QStringLiteral("welcome.mrt"));
}

TEST_F(FrameOptionsTest, DockingNotificationsAnswerZeroAndScreenUpdateGoesThroughTheSwitches)
{
    for (int code = 0; code <= 30; ++code)
        EXPECT_EQ(frame->NotifyDockTemplate(code, 5), 0) << code;
    // Command 4741 is taken and changes nothing.
    EXPECT_TRUE(frame->OnCommand(4741));
    // The switches are global, so the whole record is saved here and put back at the end.
    const TCScreenUpdateSwitches saved = ScreenUpdateSwitches();
    // A mixed pattern on purpose. Code 2 must clear all four, and code 3 must bring back 0, 1, 1,
    // 0; switching everything on instead would show up as a difference.
    ScreenUpdateSwitches().current = {0, 1, 1, 0};
    EXPECT_EQ(frame->OnScreenUpdate(2), 0);
    EXPECT_EQ(ScreenUpdateSwitches().current, (std::array<uint8_t, 4>{0, 0, 0, 0}));
    frame->OnScreenUpdate(3);
    EXPECT_EQ(ScreenUpdateSwitches().current, (std::array<uint8_t, 4>{0, 1, 1, 0}));
    ScreenUpdateSwitches() = saved;
}

TEST_F(FrameOptionsTest, InputToolTextWithoutAnActiveViewBeeps)
{
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    // With 1 as first argument the text needs a view to go to, and without one the result is 0 and
    // one beep. With 0 and no text the answer is 1, view or not.
    EXPECT_EQ(frame->InsertTextFromInputTool(1, QStringLiteral("abc")), 0);
    EXPECT_EQ(responder.Beeps(), 1);
    EXPECT_EQ(frame->InsertTextFromInputTool(0, QString()), 1);
}

TEST_F(FrameOptionsTest, AutoSaveTimerFollowsTheOptionsAndItsTickAsksEveryDocument)
{
    env.SetOptionU8(81, 1);
    // Option 82 counts minutes and the timer milliseconds: 7 becomes 420000. Option 81 is the
    // switch.
    env.SetOptionU8(82, 7);
    frame->StartAutoSaveTimer();
    EXPECT_TRUE(frame->IsAutoSaveTimerRunning());
    EXPECT_EQ(frame->AutoSaveInterval(), 7 * 60000);
    env.SetOptionU8(81, 0);
    // Starting with the switch off stops the timer already running, so this one call serves after
    // any change of the two options.
    frame->StartAutoSaveTimer();
    EXPECT_FALSE(frame->IsAutoSaveTimerRunning());

    ASSERT_NE(app.OpenDocumentFile(dir.filePath("welcome.mrt")), nullptr);
    std::vector<CZelDoc*> saved;
    const auto previous = CMainFrame::GetServices().autoSaveDocument;
    CMainFrame::GetServices().autoSaveDocument = [&](CZelDoc* doc) { saved.push_back(doc); };
    frame->OnAutoSaveTick();
    // Put back before the assertion, which may leave the test early: the services are shared, and
    // the handler refers to the local vector.
    CMainFrame::GetServices().autoSaveDocument = previous;
    ASSERT_EQ(saved.size(), 1u);
    // The tick also brings the status layout in line: a document's view is active.
    EXPECT_EQ(frame->GetStatusBar()->GetLayout(), 1);
}

TEST_F(FrameOptionsTest, NewAndTheApplicationsNewCommandShowDisabled)
{
    for (int id : {4000, 57600, 31999}) {
        // A fresh CmdUI for each id, so that no state is carried from one command to the next.
        fw::ui::CmdUI ui(id);
        frame->OnUpdateCommand(ui);
        EXPECT_FALSE(ui.IsEnabled()) << id;
    }
    // The opposite group: without it a handler that disables everything would pass.
    for (int id : {57601, 4002, 4801}) {
        fw::ui::CmdUI ui(id);
        frame->OnUpdateCommand(ui);
        EXPECT_TRUE(ui.IsEnabled()) << id;
    }
}

// The stages build on one another through the WinSize section of the temporary profile: one frame
// saves, and frames built later read what was saved or what the test wrote over it.
TEST_F(FrameOptionsTest, PlacementOverTwoRuns)
{
    // First run: nothing saved, the frame opens maximised.
    EXPECT_FALSE(frame->ApplySavedPlacement());
    // Show command 3 is maximised and 1 is normal, the numbering of the Windows show commands.
    EXPECT_EQ(frame->ShowCommand(), 3);
    frame->ShowAsPlaced();
    // The frame leaves the maximised state before it is moved and sized, so that the saved style
    // is 1 and the rectangle is the normal one.
    frame->showNormal();
    frame->move(50, 40);
    frame->resize(800, 600);
    frame->SaveWindowPlacement();
    EXPECT_EQ(fw::GetProfileInt("WinSize", "WinStyle", -1), 1);

    CMainFrame second;
    // One monitor of 1920 by 1080 with 40 rows kept off the work area at the bottom. The table is
    // set after the frame is built and before its placement is worked out, so the result does not
    // depend on the machine's own screens.
    Displays().SetMonitors({TCMonitor{nullptr, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true, "a"}});
    EXPECT_TRUE(second.ApplySavedPlacement());
    EXPECT_EQ(second.ShowCommand(), 1);
    EXPECT_EQ(second.pos(), QPoint(50, 40));
    EXPECT_EQ(second.size(), QSize(800, 600));

    // The saved point lies on a monitor that is gone: the origin, with the saved size.
    fw::WriteProfileInt("WinSize", "WinSx", 2500);
    // A left edge of 2500 lies beyond the 1920 columns of the only monitor, so the position is
    // given up while the size of 800 by 600 is kept.
    CMainFrame third;
    Displays().SetMonitors({TCMonitor{nullptr, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true, "a"}});
    EXPECT_TRUE(third.ApplySavedPlacement());
    EXPECT_EQ(third.pos(), QPoint(0, 0));
    EXPECT_EQ(third.size(), QSize(800, 600));

    // A session that ended small, or larger than the screen: the frame is usable and on the work area.
    struct Saved {
        const char* name;
        QRect saved;
        QRect placed;
    } saved[] = {
        {"tiled small", QRect(10, 20, 250, 200), QRect(10, 20, 640, 480)},
        {"wider than the screen", QRect(100, 0, 2500, 900), QRect(0, 0, 1920, 900)},
        {"hanging off the bottom", QRect(1000, 900, 800, 600), QRect(1000, 440, 800, 600)},
    };
    // The minimum is 640 by 480, so 250 by 200 grows in place. A width of 2500 is cut to 1920, and
    // the left edge moves from 100 to 0 to fit it. A frame at 900 with height 600 would end at
    // 1500, so its top moves up to 1040 - 600 = 440.
    for (const Saved& c : saved) {
        SCOPED_TRACE(c.name);
        fw::WriteProfileInt("WinSize", "WinSx", c.saved.x());
        fw::WriteProfileInt("WinSize", "WinSy", c.saved.y());
        fw::WriteProfileInt("WinSize", "WinWidth", c.saved.width());
        fw::WriteProfileInt("WinSize", "WinHeight", c.saved.height());
        CMainFrame placed;
        Displays().SetMonitors({TCMonitor{nullptr, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true, "a"}});
        EXPECT_TRUE(placed.ApplySavedPlacement());
        EXPECT_EQ(QRect(placed.pos(), placed.size()), c.placed);
    }
    // The application and the monitor table are shared, so both leave the made-up state: the
    // application points to the fixture's frame again after the other frames built here.
    app.SetMainFrame(frame.get());
    Displays().Refresh();
}

namespace {

// One row of the layout table: the values of three option bytes, the layout asked for, and the
// pane ids expected from left to right, where 0 is a separator.
struct LayoutCase {
    const char* name;
    uint8_t page, message, zoom;
    int layout;
    std::vector<int> panes;
};

} // namespace

TEST_F(FrameOptionsTest, StatusLayoutsFollowThePaneOptions)
{
    // The same options give different panes by layout. Without a document the message option alone
    // counts: one separator when on, two when off. With all options off a document falls back to
    // two separators, but a table cell still has its own pane 8513 and needs no fallback. The last
    // row is a number that is no fixed layout; it becomes the id of the first pane.
    const LayoutCase cases[] = {
        {"NoDocumentWithMessagePane", 1, 1, 1, 0, {0}},
        {"NoDocumentWithoutMessagePane", 1, 0, 1, 0, {0, 0}},
        {"DocumentAllPanes", 1, 1, 1, 1, {8502, 8504, 0}},
        {"DocumentAllOff", 0, 0, 0, 1, {0, 0}},
        {"TableCellPageOnly", 1, 0, 0, 3, {8502, 8513}},
        {"TableCellAllOff", 0, 0, 0, 3, {8513}},
        {"Progress", 1, 1, 1, 9547, {9547, 0}},
    };
    CMainStatusBar* bar = frame->GetStatusBar();
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.SetOptionU8(644, c.page);
        env.SetOptionU8(645, c.message);
        env.SetOptionU8(647, c.zoom);
        // Options are read while the panes are built, so they must be set before this call;
        // changing them later alters nothing on screen by itself.
        bar->SetLayout(c.layout);
        EXPECT_EQ(bar->PaneIds(), c.panes);
    }
}

TEST_F(FrameOptionsTest, TooNarrowABarGivesItsSeparatorsNoWidthAndDisablesThem)
{
    env.SetOptionU8(644, 1);
    env.SetOptionU8(645, 1);
    env.SetOptionU8(647, 1);
    CMainStatusBar* bar = frame->GetStatusBar();
    frame->showNormal();
    // The resize reaches the bar through the frame's layout, so pending events are handled before
    // any width is read.
    const auto widen = [&](int width) {
        frame->resize(width, 500);
        QCoreApplication::processEvents();
    };
    widen(1000);
    bar->SetLayout(1);
    ASSERT_GT(bar->width(), 900);
    ASSERT_EQ(bar->PaneIds(), (std::vector<int>{8502, 8504, 0}));
    EXPECT_GT(bar->PaneWidth(2), 20);
    EXPECT_TRUE(bar->PaneEnabled(2));
    // The fixed widths, or what the widest text needs in the bar's font: "400%" is not cut.
    EXPECT_GE(bar->PaneWidth(0), 130);
    EXPECT_GE(bar->PaneWidth(1), 30);
    EXPECT_GT(bar->PaneWidth(1), bar->fontMetrics().horizontalAdvance(QStringLiteral("400%")));
    widen(200);
    // At 200 the two fixed panes need at least 130 + 30 and the gaps 3 times 6, which leaves 22.
    // Two scroll bar widths come off that, so the separator falls below the 21 it needs.
    ASSERT_LT(bar->width(), 240);
    EXPECT_EQ(bar->PaneWidth(2), 0);
    EXPECT_FALSE(bar->PaneEnabled(2));
    widen(1000);
    EXPECT_TRUE(bar->PaneEnabled(2));
    EXPECT_GT(bar->PaneWidth(2), 20);
}

TEST_F(FrameOptionsTest, EndProgressWithoutBeginProgressGivesLayoutZero)
{
    CMainStatusBar* bar = frame->GetStatusBar();
    bar->SetLayout(1);
    // With no progress bar present the call still succeeds. It goes to layout 0 and not back to
    // the layout 1 set just before, so a caller has to choose the document layout again.
    EXPECT_TRUE(bar->EndProgress());
    EXPECT_EQ(bar->GetLayout(), 0);
    EXPECT_TRUE(bar->BeginProgress(9548));
    EXPECT_EQ(bar->GetLayout(), 9548);
    bar->SetProgressPos(40);
    EXPECT_EQ(bar->ProgressPos(), 40);
    bar->EndProgress();
    EXPECT_FALSE(bar->InProgress());
    EXPECT_EQ(bar->GetLayout(), 0);
}

TEST(StatusValues, StatisticsNumbersTakeTheirForms)
{
    // Eleven digits before the point turn to the exponent form; the next value has ten and stays
    // written out.
    EXPECT_EQ(CMainStatusBar::FormatStatValue(12345678901.5), QStringLiteral("1.234568e+10"));
    EXPECT_EQ(CMainStatusBar::FormatStatValue(1234567890.5), QStringLiteral("1234567890.5"));
    EXPECT_EQ(CMainStatusBar::FormatStatValue(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(CMainStatusBar::FormatStatValue(3), QStringLiteral("3"));
    EXPECT_EQ(CMainStatusBar::FormatStatValue(-0.25), QStringLiteral("-0.25"));
}

TEST(StatusValues, CellsWithTextOnlyShowTheCellCountAlone)
{
    TCSelectionStats text;
    text.cells = 4;
    const QString only = CMainStatusBar::FormatTableStats(text, 0);
    EXPECT_TRUE(only.endsWith(QStringLiteral(": 4 "))) << only.toStdString();
    // Each figure writes exactly one colon, so counting colons counts the figures and leaves the
    // wording of the labels open.
    EXPECT_EQ(only.count(QLatin1Char(':')), 1);
    TCSelectionStats numbers{3, 2, 1.5, 2, 1, 3};
    // A mask of 0 hides nothing, so all six figures appear. The mask 0x42 below is 0x02 + 0x40,
    // which takes two of them away and leaves four.
    EXPECT_EQ(CMainStatusBar::FormatTableStats(numbers, 0).count(QLatin1Char(':')), 6);
    // Bits 1 and 6 hidden: no average, no sum.
    EXPECT_EQ(CMainStatusBar::FormatTableStats(numbers, 0x42).count(QLatin1Char(':')), 4);
}

TEST_F(FrameOptionsTest, FullScreenFitsTheFrameToItsMonitorsWorkArea)
{
    // The entry carries the frame's real screen, which is how the frame finds it in the table. The
    // work area starts at 20, so a frame merely sized and not moved would fail.
    Displays().SetMonitors({TCMonitor{frame->screen(), QRect(0, 0, 1000, 700), QRect(0, 20, 1000, 640), true, "a"}});
    frame->showNormal();
    frame->setGeometry(30, 40, 500, 400);
    frame->FitToMonitorWorkArea();
    EXPECT_EQ(frame->geometry(), QRect(0, 20, 1000, 640));
    // A monitor the table does not know: the frame stays where it is.
    Displays().SetMonitors({});
    // Set again so that the unchanged rectangle below differs from the work area just taken.
    frame->setGeometry(30, 40, 500, 400);
    frame->FitToMonitorWorkArea();
    EXPECT_EQ(frame->geometry(), QRect(30, 40, 500, 400));
    Displays().Refresh();
}

TEST_F(FrameOptionsTest, TheCloseBoxWhilePreviewingOnlyLeavesThePreview)
{
    CZelDoc* doc = app.OpenDocumentFile(dir.filePath("welcome.mrt"));
    ASSERT_NE(doc, nullptr);
    frame->show();
    // Without a preview the close box is let through: true means the close may go on.
    EXPECT_TRUE(frame->OnSysCommandClose());
    ASSERT_NE(frame->GetActiveView(), nullptr);
    frame->GetActiveView()->OnCommand(57609);
    ASSERT_TRUE(doc->m_inViewPreview);
    // False means the close was used up by leaving the preview, so the frame must stay open.
    EXPECT_FALSE(frame->OnSysCommandClose());
    QCoreApplication::processEvents();
    EXPECT_FALSE(doc->m_inViewPreview);
    // The second close box closes.
    EXPECT_TRUE(frame->OnSysCommandClose());
}

TEST(StatusValues, TheStatisticsMenuChecksTheFiguresShown)
{
    QMenu menu;
    menu.addAction(QStringLiteral("x"))->setData(33107);
    // The bit of an item is its id less 33107, so these six stand for bits 1 to 6. The first item
    // comes out as bit 0 and must stay without a check mark, although bit 0 is set in the mask
    // below.
    for (int id = 33108; id <= 33113; ++id)
        menu.addAction(QString::number(id))->setData(id);
    // Bits 1 (average) and 6 (sum) hidden; bit 0 and bit 7 belong to no item.
    CMainStatusBar::CheckStatisticsItems(&menu, 0x02 | 0x40 | 0x01 | 0x80);
    const QList<QAction*> actions = menu.actions();
    EXPECT_FALSE(actions[0]->isCheckable());
    // An item is checked when its bit is clear, because the mask names what is hidden: bits 1 and
    // 6 give the first and the last false.
    const bool expected[6] = {false, true, true, true, true, false};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(33108 + i);
        EXPECT_TRUE(actions[i + 1]->isCheckable());
        EXPECT_EQ(actions[i + 1]->isChecked(), expected[i]);
    }
}

TEST(StatusValues, AfterASettingsChangeTheBarTakesTheChosenLanguagesFace)
{
    const QString menuFace = QApplication::font("QMenu").family();
    // Each row is the chosen language, the session's language and the face expected. The codes are
    // written in both bases: 0x0412 is 1042 and 0x0409 is 1033. The session's language matters
    // only when it equals the chosen one, which then keeps the menu font.
    const struct {
        unsigned short defined, session;
        QString face;
    } cases[] = {
        {0x0412, 0x0409, QStringLiteral("Gulim")},
        {0x0409, 0x0412, QStringLiteral("MS Sans Serif")},
        {1041, 0x0409, QStringLiteral("MS UI Gothic")},
        {2052, 0x0412, QStringLiteral("SimSun")},
        // The same language as the session's, none chosen, or one without a face of its own.
        {0x0412, 0x0412, menuFace},
        {0x0800, 0x0412, menuFace},
        {0x0407, 0x0409, menuFace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.defined << " " << c.session);
        EXPECT_EQ(CMainStatusBar::SettingsFont(c.defined, c.session).family(), c.face);
    }
}

// ---- the application's commands through the frame -----------------------------------------------

#include "app/recentfiles.h"
#include "docfile/doctemplate.h"
#include "framework/ui/dialogrunner.h"

TEST_F(FrameOptionsTest, OpenCloseAndTheRecentFilesFollowTheActiveDocumentAndItsPreview)
{
    // Asks the frame as a menu would before it opens, with a new CmdUI for each question.
    const auto enabled = [this](int id) {
        fw::ui::CmdUI ui(id);
        frame->OnUpdateCommand(ui);
        return ui.IsEnabled();
    };
    LoadRecentFileList();
    ASSERT_NE(RecentFiles(), nullptr);
    const QString path = dir.filePath("welcome.mrt");
    // One entry in the list is what enables 57616, the first recent file; 57617 stays disabled
    // because there is no second.
    AddToRecentFileList(path);
    EXPECT_FALSE(enabled(57602));
    EXPECT_TRUE(enabled(57601));
    EXPECT_TRUE(enabled(57606));
    EXPECT_TRUE(enabled(57616));
    EXPECT_FALSE(enabled(57617));

    CZelDoc* doc = app.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(enabled(57602));
    // Command 57609 works both ways: here it enters the preview, and sent again further down it
    // leaves it.
    frame->GetActiveView()->OnCommand(57609);
    ASSERT_TRUE(doc->m_inViewPreview);
    // While the active document previews nothing else opens.
    EXPECT_FALSE(enabled(57601));
    EXPECT_FALSE(enabled(57616));
    EXPECT_TRUE(enabled(57602));
    {
        // Nor through a key: the open dialog does not come.
        fw::ui::ScopedDialogScript script;
        frame->OnCommand(57601);
        EXPECT_TRUE(script.Shown().empty());
    }
    frame->GetActiveView()->OnCommand(57609);
    ASSERT_FALSE(doc->m_inViewPreview);
    EXPECT_TRUE(enabled(57601));
    EXPECT_TRUE(enabled(57616));

    // Close: the document and its window go.
    EXPECT_TRUE(frame->OnCommand(57602));
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 0);
    EXPECT_FALSE(enabled(57602));
    // The list is global, so it is dropped before the next test.
    DropRecentFileList();
}

TEST_F(FrameOptionsTest, CloseAsksOnceForAChangedDocumentAndCancelKeepsIt)
{
    CZelDoc* doc = app.OpenDocumentFile(dir.filePath("welcome.mrt"));
    ASSERT_NE(doc, nullptr);
    // Opened for editing, changed.
    doc->m_flags &= ~CZelDoc::kReadOnly;
    doc->SetModifiedMark(true);
    fw::ScriptedResponder prompts;
    prompts.Queue(fw::IDCANCEL);
    const fw::ScopedPromptResponder scope(&prompts);
    // The command answers true even when the user cancels: it says that the command was taken, not
    // that the document closed. The window and document counts are what show the outcome.
    EXPECT_TRUE(frame->OnCommand(57602));
    EXPECT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 1);
    // No: closed unsaved, asked once.
    prompts.Queue(fw::IDNO);
    EXPECT_TRUE(frame->OnCommand(57602));
    // Prompts add up over the test, so 2 means one more question for the second attempt and not
    // two.
    EXPECT_EQ(prompts.Shown().size(), 2u);
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 0);
}

TEST_F(FrameOptionsTest, ADocumentsWindowsAllGoBeforeIt)
{
    // A second window on one document (as print preview makes) must not outlive it.
    CZelDoc* doc = app.OpenDocumentFile(dir.filePath("welcome.mrt"));
    ASSERT_NE(doc, nullptr);
    // Called directly, this gives the same document a second child beside the one the hook made.
    ASSERT_NE(frame->AddDocumentWindow(doc), nullptr);
    QTemporaryDir other;
    ASSERT_TRUE(QFile::copy(dir.filePath("welcome.mrt"), other.filePath("other.mrt")));
    CZelDoc* kept = app.OpenDocumentFile(other.filePath("other.mrt"));
    ASSERT_NE(kept, nullptr);
    // Two windows on the first document and one on the other. After the deletion exactly the other
    // one must be left, which shows that windows are picked by document.
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 3);
    frame->DeleteDocumentWindows(doc);
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame->FindChild(doc), nullptr);
    EXPECT_NE(frame->FindChild(kept), nullptr);
}

// An untouched new document gives way to the document opened over it, and its window goes with
// it: a view left on a destroyed document would paint freed memory.
TEST_F(FrameOptionsTest, AnUntouchedNewDocumentsWindowGoesWithIt)
{
    // The new document gets its window through the same hook as an opened one.
    CZelDoc* fresh = app.NewDocument();
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    CZelDoc* doc = app.OpenDocumentFile(dir.filePath("welcome.mrt"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 1);
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_NE(frame->FindChild(doc), nullptr);
    frame->show();
    QCoreApplication::processEvents();
    // Searches the frame's whole object tree and not just the MDI area's list, so a child taken
    // off the list but still alive would be found.
    for (CChildFrame* child : frame->findChildren<CChildFrame*>())
        EXPECT_EQ(child->GetDocument(), doc);
}

TEST_F(FrameOptionsTest, TheCaretsPageGoesToTheDockedPanesOnceTheKeyboardIsInTheView)
{
    ASSERT_NE(app.OpenDocumentFile(dir.filePath("welcome.mrt")), nullptr);
    frame->show();
    QApplication::setActiveWindow(frame.get());
    CZelView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    // The keyboard is first put into the MDI area, outside the view. The request must then survive
    // the idle call instead of being used up.
    frame->MdiArea()->setFocus();
    QCoreApplication::processEvents();
    app.m_pageNumberRequest = true;
    app.OnIdle(0);
    EXPECT_TRUE(app.m_pageNumberRequest);
    view->setFocus();
    QCoreApplication::processEvents();
    // The focus may land on the view itself or on a widget inside it; both count as being in the
    // view.
    ASSERT_TRUE(view->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == view);
    app.OnIdle(0);
    EXPECT_FALSE(app.m_pageNumberRequest);
}

// A document opened (no click into it yet): the status bar shows the document's panes with the
// page and the zoom at once.
TEST_F(FrameOptionsTest, TheStatusBarShowsTheOpenedDocumentsPanesAtOnce)
{
    // The expected pane texts come from the English resources (0x0409), so the library that holds
    // them is loaded for this test.
    void* satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0409, "mirview");
    ASSERT_TRUE(satellite);
    void* previousModule = fw::ResourceModule();
    fw::SetResourceModule(satellite);
    env.SetOptionU8(644, 1);
    env.SetOptionU8(647, 1);
    frame->showNormal();
    // No events are handled and no idle call is made between opening and the checks, which is what
    // "at once" means here.
    ASSERT_NE(app.OpenDocumentOfType(dir.filePath("welcome.mrt"), 0, false, 0, 1), nullptr);
    CMainStatusBar* bar = frame->GetStatusBar();
    EXPECT_EQ(bar->GetLayout(), 1);
    EXPECT_EQ(bar->PaneText(8502), QStringLiteral("Page 1 (1/2)"));
    EXPECT_EQ(bar->PaneText(8504), QStringLiteral("100%"));
    // The earlier module comes back before the library is closed, so string loading never points
    // into an unloaded library.
    fw::SetResourceModule(previousModule);
    dlclose(satellite);
    // The caption names the document whether or not its window is maximised.
    frame->MdiArea()->activeSubWindow()->showNormal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->windowTitle().endsWith(QStringLiteral(" - welcome.mrt"))) << frame->windowTitle().toStdString();
}

TEST_F(FrameTest, TheToolEntriesComeFromTheLaunchToolsSection)
{
    const QString section = QStringLiteral("Launch Tools");
    // Names split at ",", ";" and "/"; a tool without a command line is left out.
    fw::WriteProfileString(section, QString(), QStringLiteral("Editor,Mail;Empty/Notes"));
    // The list gives four names, Editor, Mail, Empty and Notes. No key is written for Empty, so
    // three tools remain, in the order of the list.
    fw::WriteProfileString(section, QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor --new"));
    fw::WriteProfileString(section, QStringLiteral("Mail"), QStringLiteral("/opt/mail/MAIL.EXE -c"));
    fw::WriteProfileString(section, QStringLiteral("Notes"), QStringLiteral("/home/me/notes.sbl"));
    // Built after the section is written, this frame has the tools without any further call.
    CMainFrame second;
    EXPECT_EQ(second.LaunchToolNames(), (QStringList{"Editor", "Mail", "Notes"}));
    EXPECT_EQ(second.LaunchToolCommandLines(),
              (QStringList{"/usr/bin/editor --new", "/opt/mail/MAIL.EXE -c", "/home/me/notes.sbl"}));
    // The view reaches them through the frame.
    ASSERT_NE(ViewServices().mainFrame, nullptr);
    EXPECT_EQ(ViewServices().mainFrame->ToolCommandLines(), second.LaunchToolCommandLines());
    // No section: no tools.
    fw::ProfileDeleteKey(fw::ProfileRoot::User, QString(fw::kAppProfileKey) + "\\" + section);
    // Loading again replaces the lists and does not add to them, so a section that is gone empties
    // them.
    second.LoadLaunchTools();
    EXPECT_TRUE(second.LaunchToolCommandLines().isEmpty());
}
