// The macro keys and the macro list dialog offscreen: binding a script file to a key from the
// dialog's controls writes the profile, Ctrl+Shift+digit on the view hands the bound file to the
// runner, a vanished file loses its key, and the folder list shows subfolders before the scripts.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "automation/automationhost_testing.h"
#include "automation/macrolist/macrokeys.h"
#include "automation/macrolist/macrolistdlg.h"
#include "automation/macrolist/macrorunhook.h"
#include "automation/macrolist/shellfolders.h"
#include "automation/macrolog.h"
#include "automation/tcif.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/ui/command.h"
#include "framework/ui/dialogrunner.h"
#include "model/scriptlist.h"
#include "pathstore.h"
#include "view/zelview.h"

namespace {

// Reads the stored text directly rather than through LoadMacroKeyAssignment, so the tests see the
// exact profile entries, including an empty count that the loader would turn into 0.
QString Bound(int n) { return fw::GetProfileString(QLatin1String(kMacroKeySection), QStringLiteral("Macro#%1").arg(n)); }
QString BoundCount(int n)
{
    return fw::GetProfileString(QLatin1String(kMacroKeySection), QStringLiteral("Iteration#%1").arg(n));
}

// Gives each test a host with one document and its view, a temporary script folder, and a runner
// that records instead of running. The dialog starts in that folder because SetUp stores it as the
// script path before a test builds a window.
class MacroListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scripts.isValid());
        ASSERT_EQ(TRegSetScriptPath(m_scripts.path()), 1);
        const int id = m_host.NewDocument();
        doc = m_host.Document(id);
        ASSERT_NE(doc, nullptr);
        view = TC_IF::ViewFromDocId(id);
        ASSERT_NE(view, nullptr);
        // The runner is a global hook, so the previous one is kept for TearDown to put back.
        m_savedRunner = MacroFileRunner();
        MacroFileRunner() = [this](const QString& path, int count) {
            // The file is read during the call, because a document's script is deleted as soon as
            // the run is over. A run leaves one line such as "a.sbl x3: A-text", or "(gone)" in
            // place of the text when the file cannot be opened.
            QFile f(path);
            runs << QStringLiteral("%1 x%2: %3")
                        .arg(QFileInfo(path).fileName())
                        .arg(count)
                        .arg(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(gone)"));
            runPaths << path;
            return true;
        };
    }
    void TearDown() override { MacroFileRunner() = m_savedRunner; }

    // Creates or overwrites a file in the script folder and returns its full path. The QFile
    // closes on return, so the text is written out before the caller uses it.
    QString Script(const QString& name, const QByteArray& text = "Sub Main\r\nEnd Sub\r\n")
    {
        const QString path = QDir(m_scripts.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // The file list's rows (names).
    static QStringList Rows(CShellFileList* list)
    {
        QStringList names;
        for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
            names << list->model()->index(r, 0, list->rootIndex()).data().toString();
        return names;
    }
    static void SelectFile(CShellFileList* list, const QString& name)
    {
        for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
            const QModelIndex i = list->model()->index(r, 0, list->rootIndex());
            if (i.data().toString() == name) {
                // Selecting through the selection model emits selectionChanged, which drives the
                // dialog just as a click would.
                list->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
                return;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    template <class W>
    static W* Child(QWidget& dlg, int id)
    {
        // The dialog names its controls by their decimal ids, so an id and a widget type are
        // enough to find one; null when either does not match.
        return dlg.findChild<W*>(QString::number(id));
    }
    // Picks the key combo's entry with the keyboard, as the user does.
    static void ChooseKey(QComboBox* keys, int index)
    {
        // Key presses make the combo emit activated, which setCurrentIndex would not, and the
        // dialog saves on that signal. Every entry passed on the way is chosen in turn: going from
        // 0 to 3 binds key 1, then 2, then 3. The combo must be enabled and hold the index, or the
        // loop does not end.
        while (keys->currentIndex() < index)
            QTest::keyClick(keys, Qt::Key_Down);
        while (keys->currentIndex() > index)
            QTest::keyClick(keys, Qt::Key_Up);
    }
    // Ctrl+Shift+digit pressed in the view, through the main frame's key handling.
    void PressMacroKey(Qt::Key shifted)
    {
        CMainFrame& frame = m_host.Frame();
        frame.show();
        QApplication::setActiveWindow(&frame);
        view->setFocus();
        QApplication::processEvents();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
        // With Shift held the key event carries the shifted symbol, so on a US layout the 5 key is
        // passed as Key_Percent.
        QTest::keyClick(target, shifted, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::processEvents();
    }

    automationtest::Host m_host;
    QTemporaryDir m_scripts;
    CZelDoc* doc = nullptr;
    CZelView* view = nullptr;
    QStringList runs, runPaths;
    std::function<bool(const QString&, int)> m_savedRunner;
};

TEST_F(MacroListTest, AKeyChosenInTheDialogMovesWithTheFileAndRunsItsCount)
{
    const QString a = Script(QStringLiteral("a.sbl"), "A-text");
    CMacroListDlg record(view);
    CMacroListWindow dlg(record);
    ASSERT_EQ(dlg.FileList()->CurrentFolder(), QDir::cleanPath(m_scripts.path()));
    ASSERT_EQ(Rows(dlg.FileList()), QStringList{QStringLiteral("a.sbl")});
    auto* keys = Child<QComboBox>(dlg, CMacroListWindow::kKeyComboId);
    auto* count = Child<QSpinBox>(dlg, CMacroListWindow::kCountId);
    ASSERT_TRUE(keys && count);
    EXPECT_FALSE(keys->isEnabled());

    SelectFile(dlg.FileList(), QStringLiteral("a.sbl"));
    ASSERT_TRUE(keys->isEnabled());
    EXPECT_FALSE(count->isEnabled());
    ChooseKey(keys, 3);
    EXPECT_EQ(Bound(3), a);
    // The count comes from the spin box, which still shows its initial 1.
    EXPECT_EQ(BoundCount(3), QStringLiteral("1"));
    ASSERT_TRUE(count->isEnabled());
    count->setValue(3);
    EXPECT_EQ(BoundCount(3), QStringLiteral("3"));

    // The path moves from key 3 through 4 to 5; each step clears the key left behind and carries
    // the spin box's 3 along.
    ChooseKey(keys, 5);
    EXPECT_EQ(Bound(3), QString());
    EXPECT_EQ(BoundCount(3), QString());
    EXPECT_EQ(Bound(5), a);
    EXPECT_EQ(BoundCount(5), QStringLiteral("3"));

    // Selecting the file again shows its key and count and writes nothing.
    dlg.FileList()->clearSelection();
    EXPECT_EQ(keys->currentIndex(), 0);
    // Changed behind the dialog's back: if showing the key wrote the spin box's value, the 7 would
    // be lost.
    fw::WriteProfileString(QLatin1String(kMacroKeySection), QStringLiteral("Iteration#5"), QStringLiteral("7"));
    SelectFile(dlg.FileList(), QStringLiteral("a.sbl"));
    EXPECT_EQ(keys->currentIndex(), 5);
    EXPECT_EQ(count->value(), 7);
    EXPECT_EQ(BoundCount(5), QStringLiteral("7"));
    // The key is shown again, so this change is stored and the run below gets 3.
    count->setValue(3);

    // Ctrl+Shift+5 on the view: the runner gets the file and the count.
    PressMacroKey(Qt::Key_Percent);
    EXPECT_EQ(runs, QStringList{QStringLiteral("a.sbl x3: A-text")});

    // The no-key entry frees the key.
    ChooseKey(keys, 0);
    EXPECT_EQ(Bound(5), QString());
    EXPECT_FALSE(count->isEnabled());
}

TEST_F(MacroListTest, KeysRunWhatTheyHoldAndDropAVanishedFileSilently)
{
    const QString b = Script(QStringLiteral("b.SBL"), "B");
    // No answer is queued, and the empty Shown() further down proves that dropping the key asked
    // nothing.
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    struct Case {
        const char* key;
        Qt::Key shifted;
        QString path;
        int count;
        QStringList expected;
    } cases[] = {
        {"Ctrl+Shift+0", Qt::Key_ParenRight, b, 2, {QStringLiteral("b.SBL x2: B")}},
        {"Ctrl+Shift+1", Qt::Key_Exclam, b, -1, {}},   // an empty count runs nothing
        {"Ctrl+Shift+2", Qt::Key_At, QString(), 4, {}}, // a free key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        runs.clear();
        ASSERT_TRUE(SaveMacroKeyAssignment(QLatin1String(c.key), c.path, c.count));
        PressMacroKey(c.shifted);
        EXPECT_EQ(runs, c.expected);
    }
    EXPECT_EQ(Bound(0), b);

    ASSERT_TRUE(QFile::remove(b));
    runs.clear();
    PressMacroKey(Qt::Key_ParenRight);
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(Bound(0), QString());
    EXPECT_EQ(BoundCount(0), QString());
    EXPECT_TRUE(prompts.Shown().empty());

    // No runner: the key does nothing.
    const QString c = Script(QStringLiteral("c.sbl"));
    ASSERT_TRUE(SaveMacroKeyAssignment(QStringLiteral("Ctrl+Shift+9"), c, 1));
    // TearDown restores the hook, so clearing it here does not reach the next test.
    MacroFileRunner() = nullptr;
    PressMacroKey(Qt::Key_ParenLeft);
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(Bound(9), c);
}

TEST_F(MacroListTest, AssignmentsReadAndWriteAsStored)
{
    QString path;
    // Starts away from 0 so that the later check shows the loader wrote it.
    int count = -5;
    // Names are compared with case, a capacity of 0 is below the minimum of 1, and the table has
    // no key 10.
    EXPECT_FALSE(LoadMacroKeyAssignment(QStringLiteral("ctrl+shift+1"), &path, 260, &count));
    EXPECT_FALSE(LoadMacroKeyAssignment(QStringLiteral("Ctrl+Shift+1"), &path, 0, &count));
    EXPECT_FALSE(SaveMacroKeyAssignment(QStringLiteral("Ctrl+Shift+10"), QStringLiteral("/x"), 1));
    ASSERT_TRUE(LoadMacroKeyAssignment(QStringLiteral("Ctrl+Shift+1"), &path, 260, &count));
    EXPECT_EQ(path, QString());
    EXPECT_EQ(count, 0);
    // Digits count only from the start of the text: "4x" stops at the x and gives 4, "x3" has none
    // there and gives 0.
    for (auto [text, expected] : {std::pair{"12", 12}, {"", 0}, {"x3", 0}, {"4x", 4}}) {
        fw::WriteProfileString(QLatin1String(kMacroKeySection), QStringLiteral("Iteration#1"), QLatin1String(text));
        ASSERT_TRUE(LoadMacroKeyAssignment(QStringLiteral("Ctrl+Shift+1"), &path, 260, &count));
        EXPECT_EQ(count, expected) << text;
    }
    ASSERT_TRUE(SaveMacroKeyAssignment(QStringLiteral("Ctrl+Shift+1"), QStringLiteral("/abcdef"), 2));
    // Capacity 4 leaves 3 characters, so "/abcdef" is cut to "/ab"; the count is unaffected.
    ASSERT_TRUE(LoadMacroKeyAssignment(QStringLiteral("Ctrl+Shift+1"), &path, 4, &count));
    EXPECT_EQ(path, QStringLiteral("/ab"));
    EXPECT_EQ(count, 2);
}

TEST_F(MacroListTest, TheFileListShowsSubfoldersFirstAndScriptsOfAnyCase)
{
    ASSERT_TRUE(QDir(m_scripts.path()).mkdir(QStringLiteral("sub")));
    Script(QStringLiteral("a.sbl"));
    Script(QStringLiteral("B.SBL"));
    Script(QStringLiteral("c.txt"));
    CMacroListDlg record(view);
    CMacroListWindow dlg(record);
    // The text file is filtered out, and B.SBL passes despite its case. It sorts after a.sbl,
    // where a plain character comparison would put the capital first.
    EXPECT_EQ(Rows(dlg.FileList()), (QStringList{QStringLiteral("sub"), QStringLiteral("a.sbl"), QStringLiteral("B.SBL")}));

    // The combo holds the chain from the root, one level deeper each.
    CShellFolderCombo* combo = dlg.FolderCombo();
    // A folder such as /tmp/x has two parts and gives three entries, the root being the extra one
    // at depth 0.
    const QStringList parts = QDir::cleanPath(m_scripts.path()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    ASSERT_EQ(combo->count(), parts.size() + 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("/"));
    for (int i = 0; i < combo->count(); ++i)
        EXPECT_EQ(combo->EntryDepth(i), i);
    EXPECT_EQ(combo->currentIndex(), combo->count() - 1);

    // Into the subfolder by a double click, then back up through the combo.
    const QModelIndex sub = dlg.FileList()->model()->index(0, 0, dlg.FileList()->rootIndex());
    dlg.OnItemActivated(sub);
    EXPECT_EQ(dlg.FileList()->CurrentFolder(), QDir(m_scripts.path()).filePath(QStringLiteral("sub")));
    EXPECT_EQ(combo->count(), parts.size() + 2);
    combo->setFocus();
    // The entry above the current one is its parent; choosing it drops the deeper level, so the
    // count shrinks by one.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->count(), parts.size() + 1);
    EXPECT_EQ(dlg.FileList()->CurrentFolder(), QDir::cleanPath(m_scripts.path()));
    QTest::keyClick(combo, Qt::Key_Home);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(dlg.FileList()->CurrentFolder(), QStringLiteral("/"));
}

TEST_F(MacroListTest, DocumentScriptsAreListedPickedAndRunOnlyWithConsent)
{
    TCScriptList* list = doc->GetScriptList();
    ASSERT_NE(list, nullptr);
    const QString source = Script(QStringLiteral("src.sbl"), "Doc-text");
    // Three kinds of script, of which the dialog lists just the one added with kContent.
    ASSERT_GT(list->AddScript(QStringLiteral("plain"), QString(), source, QString(), TCScriptList::kContent), 0);
    ASSERT_GT(list->AddScript(QStringLiteral("outside"), QString(), source, QString(), TCScriptList::kOutsideFile), 0);
    ASSERT_GT(list->AddScript(QStringLiteral("proc"), QString(), QStringLiteral("MoveToNextField"), QString(),
                              TCScriptList::kProcedure),
              0);
    {
        CMacroListDlg record(view);
        // In picker mode the Run button only hands the name back: nothing runs, no consent is
        // asked for, and the dialog ends as rejected.
        record.m_picker = 1;
        CMacroListWindow dlg(record);
        auto* names = Child<QListWidget>(dlg, CMacroListWindow::kDocListId);
        ASSERT_EQ(names->count(), 1);
        EXPECT_EQ(names->item(0)->text(), QStringLiteral("plain"));
        names->setCurrentRow(0);
        QTest::mouseClick(Child<QPushButton>(dlg, CMacroListWindow::kRunId), Qt::LeftButton);
        EXPECT_EQ(record.m_pickedName, QStringLiteral("plain"));
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_TRUE(runs.isEmpty());
    }
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    // Each answer gets a fresh dialog. No must leave nothing run, and Yes must run the script
    // once.
    for (int answer : {fw::IDNO, fw::IDYES}) {
        SCOPED_TRACE(answer);
        prompts.Queue(answer);
        CMacroListDlg record(view);
        CMacroListWindow dlg(record);
        Child<QListWidget>(dlg, CMacroListWindow::kDocListId)->setCurrentRow(0);
        QTest::mouseClick(Child<QPushButton>(dlg, CMacroListWindow::kRunId), Qt::LeftButton);
        if (answer == fw::IDNO) {
            EXPECT_TRUE(runs.isEmpty());
            continue;
        }
        ASSERT_EQ(runs.size(), 1);
        // The runner saw the script's text while the temporary copy existed; the next lines show
        // that the copy lay outside the script folder and is gone now.
        EXPECT_TRUE(runs[0].endsWith(QStringLiteral("x1: Doc-text"))) << runs[0].toStdString();
        EXPECT_FALSE(runPaths[0].startsWith(m_scripts.path()));
        EXPECT_FALSE(QFile::exists(runPaths[0]));
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(prompts.Shown().size(), 2u);
}

TEST_F(MacroListTest, ScriptsMoveOutToFilesAndFilesCopyIn)
{
    TCScriptList* list = doc->GetScriptList();
    const QString source = Script(QStringLiteral("src.sbl"), "S1");
    ASSERT_GT(list->AddScript(QStringLiteral("mine"), QString(), source, QString(), TCScriptList::kContent), 0);
    ASSERT_GT(list->AddScript(QStringLiteral("../up"), QString(), source, QString(), TCScriptList::kContent), 0);
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    CMacroListDlg record(view);
    CMacroListWindow dlg(record);
    auto* names = Child<QListWidget>(dlg, CMacroListWindow::kDocListId);
    ASSERT_EQ(names->count(), 2);

    names->setCurrentRow(0);
    QTest::mouseClick(Child<QPushButton>(dlg, CMacroListWindow::kMoveOutId), Qt::LeftButton);
    QFile out(QDir(m_scripts.path()).filePath(QStringLiteral("mine.SBL")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("S1"));
    EXPECT_EQ(names->count(), 1);
    // Moved, not copied: the document loses the script once the file is written.
    EXPECT_EQ(list->GetCount(), 1);

    // A name that leads out of the folder is not written.
    names->setCurrentRow(0);
    // Called directly, so the refusal tested is that of OnMoveOut itself and not of a disabled
    // button.
    dlg.OnMoveOut();
    EXPECT_FALSE(QFile::exists(QDir(m_scripts.path()).filePath(QStringLiteral("../up.SBL"))));
    EXPECT_EQ(list->GetCount(), 1);

    // Back in: the file's base name; an existing name asks first.
    SelectFile(dlg.FileList(), QStringLiteral("mine.SBL"));
    // The list shows mine.SBL because OnMoveOut refilled it, and the name is free in the document
    // again, so this copy asks nothing.
    QTest::mouseClick(Child<QPushButton>(dlg, CMacroListWindow::kCopyInId), Qt::LeftButton);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(names->count(), 2);
    prompts.Queue(fw::IDNO);
    dlg.OnCopyIn();
    EXPECT_EQ(list->GetCount(), 2);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_TRUE(prompts.Shown()[0].text.startsWith(QStringLiteral("[") + doc->GetTitle() + QStringLiteral("]://mine")));
}

TEST_F(MacroListTest, TheListAndRecorderCommandsWaitForARecordingToEnd)
{
    // The scripted dialog answers in place of the real window, so Shown() tells how often the
    // command opened it.
    fw::ui::ScopedDialogScript script;
    script.Answer<CMacroListDlg>(CMacroListDlg::kTemplateId, [](CMacroListDlg& r) {
        return r.m_view ? int(fw::IDOK) : int(fw::IDCANCEL);
    });
    auto enabled = [this](int id) {
        fw::ui::CmdUI ui(id);
        view->OnUpdateCommand(ui);
        return ui.IsEnabled();
    };
    EXPECT_TRUE(enabled(4629));
    // The recorder command also needs an opener to be installed, so the expected state follows the
    // hook.
    EXPECT_EQ(enabled(4628), bool(MacroRecorderOpener()));
    view->OnCommand(4629);
    EXPECT_EQ(script.Shown(), std::vector<int>{CMacroListDlg::kTemplateId});

    ASSERT_TRUE(CMacroLog::Instance().StartRecording());
    EXPECT_FALSE(enabled(4629));
    EXPECT_FALSE(enabled(4628));
    // Sent although the command is disabled: the handler has to refuse on its own, and the count
    // of one dialog below shows that it did.
    view->OnCommand(4629);
    // CMacroLog is one shared instance, so the recording is ended and cleared before the next
    // test.
    CMacroLog::Instance().StopRecording();
    CMacroLog::Instance().Clear();
    EXPECT_EQ(script.Shown().size(), 1u);
}

} // namespace
