// The macro recorder offscreen, opened by the view's command 4628 and driven by clicks on its
// buttons while keys go to the view: the recording made through the program's log becomes the
// last macro (a private file on OK, the saved file after Save), command 4630 repeats it on a new
// document, and closing the recorder in any state leaves no recording running.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include "app/filedialog.h"
#include "automation/macrolist/macrorecorderdlg.h"
#include "automation/macrolist/macrorunhook.h"
#include "automation/macrolog.h"
#include "automation/macros/macros_testing.h"
#include "editing/zelop.h"
#include "framework/ui/command.h"
#include "framework/ui/dialogrunner.h"
#include "tableedit/tableinsert.h"
#include "view/zelview.h"

namespace {

using macrotest::Dump;

// The log, the editor launcher and the open recorder are shared by the whole program, so each test
// starts with an empty, stopped log and a launcher that only notes paths, and TearDown undoes all
// of it even when an assertion ended the test early.
class MacroRecorderTest : public macrotest::MacroFixture {
protected:
    void SetUp() override
    {
        MacroFixture::SetUp();
        CMacroLog::Instance().StopRecording();
        CMacroLog::Instance().Clear();
        MacroEditorLauncher() = [this](const QString& path) {
            edited << path;
            return true;
        };
    }
    void TearDown() override
    {
        // A recorder is still open here when a test stopped half way or never closed it. Its
        // destructor ends a recording it was running, and deleting a null pointer does nothing.
        delete CMacroRecordDlg::Open();
        MacroEditorLauncher() = m_launcher;
        CMacroLog::Instance().StopRecording();
        CMacroLog::Instance().Clear();
        MacroFixture::TearDown();
    }

    // Command 4628 on the view; the recorder it opened.
    CMacroRecordDlg* OpenRecorder()
    {
        // The handler is called directly, without asking whether the command is enabled. The tests
        // use this to send 4628 during a recording, when it is disabled, and expect the same
        // window back.
        view->OnCommand(4628);
        return CMacroRecordDlg::Open();
    }
    static QPushButton* ButtonOf(CMacroRecordDlg* dlg, int id)
    {
        // The dialog gives each of its buttons the decimal form of its id as object name, which is
        // what makes this lookup work.
        return dlg->findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
    }
    static void Click(CMacroRecordDlg* dlg, int id)
    {
        // A failed ASSERT leaves only this helper and the calling test goes on. The enabled check
        // matters because a click on a disabled button would have no effect, and the failure would
        // show up later somewhere else.
        QPushButton* b = ButtonOf(dlg, id);
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    bool Enabled(int id) const
    {
        fw::ui::CmdUI ui(id);
        view->OnUpdateCommand(ui);
        return ui.IsEnabled();
    }
    QString Pane() const
    {
        // 8505 serves twice: as the id of the pane asked about here, and as the string the tests
        // expect in it while nothing is being recorded. During a recording the expected string is
        // 9546.
        fw::ui::CmdUI ui(8505);
        view->OnUpdateCommand(ui);
        return ui.GetText();
    }
    // Which of start/stop, pause/resume and save are enabled, as "111".
    static std::string Buttons(CMacroRecordDlg* dlg)
    {
        // Idle with an empty log gives "100", recording "110", paused "010", and idle with
        // recorded actions "101".
        std::string s;
        for (int id : {CMacroRecordDlg::kStartStopId, CMacroRecordDlg::kPauseResumeId, CMacroRecordDlg::kSaveId})
            s += ButtonOf(dlg, id)->isEnabled() ? '1' : '0';
        return s;
    }
    static QString Caption(CMacroRecordDlg* dlg, int id) { return ButtonOf(dlg, id)->text(); }
    static QString Text(unsigned id) { return fw::LoadResourceString(id); }

    QStringList edited;

private:
    // Initialised when the fixture object is built, before SetUp replaces the launcher, so it
    // holds the one TearDown has to put back.
    std::function<bool(const QString&)> m_launcher = MacroEditorLauncher();
};

// One full round trip: record by keys, commands and a direct table insertion, hand over with OK,
// then replay on a fresh document and compare the two dumps. The focus checks come first because
// the recorder is useful only if typing still lands in the document after a click on its buttons.
TEST_F(MacroRecorderTest, KeysBoldAlignmentAndATableRecordedThenOkAndRunLastMacroRepeatThem)
{
    host.Frame().show();
    host.Frame().activateWindow();
    QApplication::processEvents();
    // The later focus checks compare against this window, so the test stops here if the platform
    // did not activate it.
    ASSERT_EQ(QApplication::activeWindow(), view->window());
    ASSERT_TRUE(Enabled(4628));
    CMacroRecordDlg* dlg = OpenRecorder();
    ASSERT_NE(dlg, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(dlg->GetState(), CMacroRecordDlg::kIdle);
    EXPECT_EQ(Buttons(dlg), "100");
    EXPECT_EQ(Caption(dlg, CMacroRecordDlg::kStartStopId), Text(21645));

    // A click on the recorder activates it; the keyboard goes back to the document.
    dlg->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), dlg);
    Click(dlg, CMacroRecordDlg::kStartStopId);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), view->window());
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(dlg->GetState(), CMacroRecordDlg::kRecording);
    EXPECT_TRUE(CMacroLog::Instance().IsRecording());
    EXPECT_EQ(Buttons(dlg), "110");
    EXPECT_EQ(Caption(dlg, CMacroRecordDlg::kStartStopId), Text(21646));
    EXPECT_EQ(Pane(), Text(9546));
    // No second recorder and no macro list while recording.
    EXPECT_FALSE(Enabled(4628));
    EXPECT_FALSE(Enabled(4629));
    EXPECT_EQ(OpenRecorder(), dlg);

    QTest::keyClicks(view, QStringLiteral("ab"));
    view->OnCommand(4202);
    QTest::keyClicks(view, QStringLiteral("cd"));
    QTest::keyClick(view, Qt::Key_Return);
    view->OnCommand(5128);
    QTest::keyClicks(view, QStringLiteral("e"));
    // The table goes in through the edit operation, not through a key or a command. The comparison
    // at the end holds only if this insertion was logged as well.
    TCZelOp* op = view->GetZelOp();
    ASSERT_NE(op, nullptr);
    ASSERT_NE(InsertTableOfSize(op, 2, 2), nullptr);
    Click(dlg, CMacroRecordDlg::kStartStopId);
    EXPECT_EQ(dlg->GetState(), CMacroRecordDlg::kIdle);
    EXPECT_EQ(Buttons(dlg), "101");
    // Taken before OK, as the reference for the replay. The three checks after it make sure that
    // the dump really shows the formatting, the alignment and the table, so that two poor dumps
    // cannot match by accident.
    const QString recorded = Dump(doc);
    ASSERT_TRUE(recorded.contains(QStringLiteral("b "))) << recorded.toStdString();
    ASSERT_TRUE(recorded.contains(QStringLiteral("[2]"))) << recorded.toStdString();
    ASSERT_TRUE(recorded.contains(QStringLiteral("object"))) << recorded.toStdString();

    Click(dlg, fw::IDOK);
    EXPECT_EQ(CMacroRecordDlg::Open(), nullptr);
    const QString script = LastScriptPath();
    EXPECT_EQ(QFileInfo(script).fileName(), QStringLiteral("_Macro.SBL"));
    EXPECT_EQ(QFileInfo(script).absolutePath(), QFileInfo(MacroRecorderFolder()).absoluteFilePath());
    // The script must lie in a folder of its own and not directly in the shared temporary folder.
    // Masking the permissions with all group and other bits must leave nothing, as it does for
    // mode 0700.
    EXPECT_NE(QFileInfo(script).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(MacroRecorderFolder()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                                  | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_EQ(CMacroLog::Instance().ActionCount(), 0);
    EXPECT_FALSE(CMacroLog::Instance().IsRecording());
    EXPECT_TRUE(edited.isEmpty());

    // The replay on a new document, with a recorder recording meanwhile: the log gains nothing.
    const int second = host.NewDocument();
    CZelView* replay = TC_IF::ViewFromDocId(second);
    ASSERT_NE(replay, nullptr);
    replay->OnCommand(4628);
    CMacroRecordDlg* watching = CMacroRecordDlg::Open();
    ASSERT_NE(watching, nullptr);
    Click(watching, CMacroRecordDlg::kStartStopId);
    ASSERT_TRUE(CMacroLog::Instance().IsRecording());
    replay->OnCommand(4630);
    // The replay edits the document while the log is recording, yet no action may be added. That
    // is also why Save stays disabled after the stop that follows.
    EXPECT_EQ(CMacroLog::Instance().ActionCount(), 0);
    Click(watching, CMacroRecordDlg::kStartStopId);
    EXPECT_FALSE(ButtonOf(watching, CMacroRecordDlg::kSaveId)->isEnabled());
    EXPECT_TRUE(prompts.Shown().empty()) << prompts.Shown().front().text.toStdString();
    EXPECT_EQ(Dump(host.Document(second)), recorded);
}

// Walks the buttons through "110", "010", "110", "101", then "110" and "100" for a second
// recording that is left empty. The action count tells resuming, which adds to the log, from
// starting, which empties it.
TEST_F(MacroRecorderTest, ButtonsFollowRecordPauseResumeStop)
{
    CMacroRecordDlg* dlg = OpenRecorder();
    ASSERT_NE(dlg, nullptr);
    CMacroLog& log = CMacroLog::Instance();
    Click(dlg, CMacroRecordDlg::kStartStopId);
    QTest::keyClicks(view, QStringLiteral("a"));
    // Used twice: the count must equal it after typing while paused, and exceed it after typing
    // once resumed.
    const int afterA = log.ActionCount();
    ASSERT_GT(afterA, 0);

    Click(dlg, CMacroRecordDlg::kPauseResumeId);
    EXPECT_EQ(dlg->GetState(), CMacroRecordDlg::kPaused);
    EXPECT_EQ(Buttons(dlg), "010");
    EXPECT_EQ(Caption(dlg, CMacroRecordDlg::kPauseResumeId), Text(21647));
    EXPECT_FALSE(log.IsRecording());
    EXPECT_EQ(Pane(), Text(8505));
    // Paused: typing is not recorded, and command 4628 shows the one recorder.
    QTest::keyClicks(view, QStringLiteral("zz"));
    EXPECT_EQ(log.ActionCount(), afterA);
    EXPECT_TRUE(Enabled(4628));
    EXPECT_EQ(OpenRecorder(), dlg);

    // Resuming keeps what was recorded.
    Click(dlg, CMacroRecordDlg::kPauseResumeId);
    EXPECT_EQ(dlg->GetState(), CMacroRecordDlg::kRecording);
    EXPECT_EQ(Buttons(dlg), "110");
    EXPECT_EQ(Caption(dlg, CMacroRecordDlg::kPauseResumeId), Text(21648));
    QTest::keyClicks(view, QStringLiteral("b"));
    EXPECT_GT(log.ActionCount(), afterA);
    Click(dlg, CMacroRecordDlg::kStartStopId);
    EXPECT_EQ(Buttons(dlg), "101");

    // A new recording empties the log; stopped with nothing recorded, Save stays off and OK
    // makes nothing the last macro.
    Click(dlg, CMacroRecordDlg::kStartStopId);
    EXPECT_EQ(log.ActionCount(), 0);
    Click(dlg, CMacroRecordDlg::kStartStopId);
    EXPECT_EQ(Buttons(dlg), "100");
    // A path that no recording produces, so any hand-over by OK would show as a change.
    LastScriptPath() = QStringLiteral("/before");
    Click(dlg, fw::IDOK);
    EXPECT_EQ(LastScriptPath(), QStringLiteral("/before"));
    EXPECT_EQ(CMacroRecordDlg::Open(), nullptr);
}

// Closing the recorder while it records or pauses: no recording goes on without a recorder (4628
// is not left disabled and typing is not logged). OK while paused hands the recording over; OK
// while recording writes nothing.
TEST_F(MacroRecorderTest, OkCancelOrCloseInAnyStateLeaveNoRecordingRunning)
{
    // One way of closing the recorder: whether it is paused first, which button ends it, and
    // whether the last macro is expected to change. All cases share one fixture, so each also
    // checks that the one before left the recorder closed and 4628 usable.
    struct Case {
        const char* name;
        bool pause;
        int button; // 0: the window's close box
        bool handedOver;
    };
    for (const Case c : {Case{"ok recording", false, fw::IDOK, false}, Case{"cancel recording", false, fw::IDCANCEL, false},
                         Case{"close recording", false, 0, false}, Case{"ok paused", true, fw::IDOK, true},
                         Case{"cancel paused", true, fw::IDCANCEL, false}}) {
        SCOPED_TRACE(c.name);
        LastScriptPath() = QStringLiteral("/before");
        CMacroRecordDlg* dlg = OpenRecorder();
        ASSERT_NE(dlg, nullptr);
        Click(dlg, CMacroRecordDlg::kStartStopId);
        QTest::keyClicks(view, QStringLiteral("x"));
        if (c.pause)
            Click(dlg, CMacroRecordDlg::kPauseResumeId);
        if (c.button)
            Click(dlg, c.button);
        else
            dlg->close();
        EXPECT_EQ(CMacroRecordDlg::Open(), nullptr);
        EXPECT_FALSE(CMacroLog::Instance().IsRecording());
        EXPECT_TRUE(Enabled(4628));
        if (c.handedOver)
            EXPECT_EQ(QFileInfo(LastScriptPath()).fileName(), QStringLiteral("_Macro.SBL"));
        else
            EXPECT_EQ(LastScriptPath(), QStringLiteral("/before"));
        if (c.button == fw::IDOK) {
            EXPECT_EQ(CMacroLog::Instance().ActionCount(), 0);
        }
        // Compared with itself and not with zero, because cancelling stops the log without
        // emptying it. Only the OK cases are required to leave no actions.
        const int before = CMacroLog::Instance().ActionCount();
        QTest::keyClicks(view, QStringLiteral("y"));
        EXPECT_EQ(CMacroLog::Instance().ActionCount(), before);
        QApplication::processEvents();
    }
}

// Runs the same sequence twice. The first pass leaves the saved script intact, so OK makes it the
// last macro; the second empties it after saving, so OK deletes it and the last macro stays as it
// was.
TEST_F(MacroRecorderTest, SaveAsksOnceWritesTheFileAndOkMakesItTheLastMacroOrDeletesItEmpty)
{
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptied" : "kept");
        const QString target = folder.filePath(emptied ? QStringLiteral("gone.sbl") : QStringLiteral("kept.sbl"));
        const QString unwritable = folder.filePath(QStringLiteral("no/such/folder.sbl"));
        // Each file dialog takes one answer from the front: a cancel, a path whose folder does not
        // exist, then the good target. The count of three shown dialogs later proves that the
        // fourth Save did not ask.
        QStringList answers{QString(), unwritable, target};
        fw::ui::ScopedDialogScript dialogs;
        dialogs.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&answers](TCFileDialogRecord& r) {
            EXPECT_FALSE(r.open);
            EXPECT_EQ(r.defaultExtension, QStringLiteral("sbl"));
            // The dialog code passes its filter with bars between the parts, and the record
            // receives it as a list separated by double semicolons.
            EXPECT_EQ(r.filter, QStringLiteral("TScript Files (*.sbl);;All Files (*.*)"));
            const QString path = answers.takeFirst();
            if (path.isEmpty())
                return int(fw::IDCANCEL);
            r.files = QStringList{path};
            return int(fw::IDOK);
        });
        edited.clear();
        LastScriptPath() = QStringLiteral("/before");
        CMacroRecordDlg* dlg = OpenRecorder();
        ASSERT_NE(dlg, nullptr);
        Click(dlg, CMacroRecordDlg::kStartStopId);
        QTest::keyClicks(view, QStringLiteral("hi"));
        Click(dlg, CMacroRecordDlg::kStartStopId);

        // Cancelled, then a file that cannot be made: nothing written, no editor, asked again.
        Click(dlg, CMacroRecordDlg::kSaveId);
        EXPECT_TRUE(dlg->TargetPath().isEmpty());
        Click(dlg, CMacroRecordDlg::kSaveId);
        EXPECT_TRUE(dlg->TargetPath().isEmpty());
        EXPECT_TRUE(edited.isEmpty());
        Click(dlg, CMacroRecordDlg::kSaveId);
        EXPECT_EQ(dlg->TargetPath(), target);
        EXPECT_EQ(edited, QStringList{target});
        EXPECT_EQ(dialogs.Shown().size(), 3u);
        // The second Save rewrites the same file without asking.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        file.close();
        EXPECT_TRUE(written.startsWith("Sub Main\r\n")) << written.toStdString();
        EXPECT_TRUE(written.contains("InsertString(-1, \"hi\")")) << written.toStdString();
        // The file is emptied behind the recorder's back, so finding the full text again proves
        // that the next Save wrote it anew and did not merely open the editor.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.close();
        Click(dlg, CMacroRecordDlg::kSaveId);
        EXPECT_EQ(dialogs.Shown().size(), 3u);
        EXPECT_EQ(edited.size(), 2);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), written);
        file.close();

        // The user may empty the file in the editor: then OK deletes it.
        if (emptied) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.close();
        }
        // An earlier test may have left this file in the shared recorder folder. With it removed,
        // its absence after OK shows that a saved recording is not also written as a temporary
        // script.
        const QString temporary = QDir(MacroRecorderFolder()).filePath(QStringLiteral("_Macro.SBL"));
        QFile::remove(temporary);
        Click(dlg, fw::IDOK);
        EXPECT_EQ(LastScriptPath(), emptied ? QStringLiteral("/before") : target);
        EXPECT_EQ(QFileInfo::exists(target), !emptied);
        EXPECT_FALSE(QFileInfo::exists(temporary));
        EXPECT_EQ(CMacroLog::Instance().ActionCount(), 0);
    }
}

// A failed hand-over must show one warning, keep the previous last macro and still empty the log.
TEST_F(MacroRecorderTest, OkTellsWhenTheTemporaryScriptCannotBeWritten)
{
    // A folder in the way of the file.
    const QString blocker = QDir(MacroRecorderFolder()).filePath(QStringLiteral("_Macro.SBL"));
    // A script left by an earlier test would keep mkpath from making a folder of that name, so it
    // goes first.
    QFile::remove(blocker);
    ASSERT_TRUE(QDir().mkpath(blocker));
    LastScriptPath() = QStringLiteral("/before");
    CMacroRecordDlg* dlg = OpenRecorder();
    ASSERT_NE(dlg, nullptr);
    Click(dlg, CMacroRecordDlg::kStartStopId);
    QTest::keyClicks(view, QStringLiteral("q"));
    Click(dlg, CMacroRecordDlg::kStartStopId);
    Click(dlg, fw::IDOK);
    // Removed before the assertions, since a failed ASSERT would otherwise leave the folder
    // blocking the tests that follow.
    QDir(blocker).removeRecursively();
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].text, Text(21513));
    // The message type combines buttons and icon; the mask 0xF0 keeps only the icon bits.
    EXPECT_EQ(prompts.Shown()[0].type & 0xF0, unsigned(fw::MB_ICONEXCLAMATION));
    EXPECT_EQ(LastScriptPath(), QStringLiteral("/before"));
    EXPECT_EQ(CMacroLog::Instance().ActionCount(), 0);
}

} // namespace
