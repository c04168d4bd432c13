/*
 * Checks recovery from both sides of a crash. A forked child changes a document, auto-saves it and
 * is killed, and the test process then plays the next start, with scripted answers in place of the
 * dialogs. The two runs meet only in what the dead one left: its process-state record in the
 * temporary profile and the copy and log in the document folder. One test starts the real program
 * instead, and smaller ones cover the column order file, the size format and the log switch.
 */
#include "app/recovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopedValueRollback>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/recovery_testing.h"
#include "app/releasewatch.h"
#include "app/services.h"
#include "app/shellservices.h"
#include "app/zelapp.h"
#include "docfile/autosave.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "pathstore.h"
#include "mir_testdirs.h"

using namespace recoverytest;

namespace {

const QString kWelcomeSample = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

// A file that cannot be opened reads as empty, so it shows up as a failed comparison with the
// expected bytes.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this helper: the failure is recorded, but the
// caller goes on.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncate matters because the cases reuse one path: a short case must not keep the tail of a
    // longer one before it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray Le32(std::initializer_list<uint32_t> values)
{
    QByteArray out;
    // Low byte first whatever the host's byte order: 3 becomes 03 00 00 00.
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

} // namespace

// A stored order counts only when it is a permutation of the list's columns; any doubt gives the
// default order, never a partly used one.
TEST(RecoveryList, ColumnOrderIsReadOnlyWhenWholeAndBounded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DRFHO.Dat");
    const std::vector<int> def{0, 1, 2};
    // Nothing has been written yet, so this is the missing-file case.
    EXPECT_EQ(LoadColumnOrder(path, 3), def);
    // The first value is the count, the rest are positions: {3, 2, 0, 1} is three columns in the
    // order 2, 0, 1. 0xFFFFFFFF is -1 when read as signed. The last case passes its length, since
    // a zero byte would otherwise end the text.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<int> expected;
    } cases[] = {
        {"a whole order", Le32({3, 2, 0, 1}), {2, 0, 1}},
        {"count larger than the data", Le32({3, 2, 0}), def},
        {"count beyond the columns", Le32({1000, 2, 0, 1}), def},
        {"fewer columns than the list", Le32({2, 1, 0}), def},
        {"a position twice", Le32({3, 1, 1, 0}), def},
        {"a position out of range", Le32({3, 0, 1, 7}), def},
        {"a negative count", Le32({0xFFFFFFFFu, 0, 1, 2}), def},
        {"too short for a count", QByteArray("\x03\x00", 2), def},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(path, c.bytes);
        EXPECT_EQ(LoadColumnOrder(path, 3), c.expected);
    }
    // Written: the count, then the positions, 32-bit little-endian, for this user only.
    ASSERT_TRUE(SaveColumnOrder(path, {1, 2, 0}));
    EXPECT_EQ(Read(path), Le32({3, 1, 2, 0}));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
    EXPECT_EQ(LoadColumnOrder(path, 3), (std::vector<int>{1, 2, 0}));
}

// The sign is no digit of a group: -1234 gives "-1,234", and 999 is the longest number without a
// comma.
TEST(RecoveryList, SizesAreGroupedInThrees)
{
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatNumberGrouped(value), text) << value;
}

// welcome.mrt in a folder of the test's own, with a document folder beside it, after a run that
// changed it, auto-saved it and was killed.
class KilledRunTest : public ::testing::Test {
protected:
    // The order matters: the killed run is a fork of this process, so the document folder and the
    // services must be set before it starts. The original's bytes are read first too, so that a
    // later comparison shows whether the killed run or the recovery touched it. A failed ASSERT
    // here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath("docs")));
        TRegSetDocumentPath(dir.filePath("docs"));
        original = dir.filePath("welcome.mrt");
        ASSERT_TRUE(QFile::copy(kWelcomeSample, original));
        originalBytes = Read(original);
        InstallDocumentServices();
        ASSERT_TRUE(ChangeAutoSaveAndDie(original));
    }

    // The instance keys in the process-state records.
    static QStringList Instances()
    {
        return fw::ProfileSubKeys(fw::ProfileRoot::User, QString(kMakerKey) + "\\" + kLauncherKey);
    }

    fw::TempProfile profile;
    QTemporaryDir dir;
    QString original;
    QByteArray originalBytes;
};

TEST_F(KilledRunTest, TheChangeComesBackAsAnUntitledCopyWhoseRecordStaysUntilItIsSavedOrLetGo)
{
    // The log has one line for the auto-save.
    const QList<QByteArray> log = Read(dir.filePath("docs/AutoSaveLog.Txt")).split('\n');
    // One line ended by a newline splits into two pieces, the second empty.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(QFile::encodeName(dir.filePath("docs/AutoSave/welcome.sav")) + "\t"));
    EXPECT_TRUE(log[1].isEmpty());
    // A killed process cannot clear its own key, so the one found here is the dead run's.
    const QStringList deadRun = Instances();
    ASSERT_EQ(deadRun.size(), 1);

    // Saved under a name the user gives, or let go when leaving: either way the record goes then,
    // and only then.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved" : "let go");
        if (!save) {
            // SetUp made the killed run for the first round; the first round used that record up,
            // so the second needs its own.
            ASSERT_TRUE(ChangeAutoSaveAndDie(original));
        }
        ASSERT_EQ(Instances().size(), 1);
        fw::ui::ScopedDialogScript script;
        QStringList offered;
        int state = 0;
        // Stands in for the user: notes what the dialog was given, picks the first copy and
        // presses OK. The captured locals must outlive RunRecovery, which runs this.
        script.Answer<CRecoveryListDlg>(CRecoveryListDlg::kTemplateId, [&](CRecoveryListDlg& dlg) {
            for (const auto& c : dlg.m_copies)
                offered << c.path;
            state = dlg.m_state;
            dlg.m_chosenPath = dlg.m_copies.front().path;
            return fw::IDOK;
        });
        CZelApp& app = TheApp();
        app.InitApplication();
        app.InitCore({"mirview"});
        // Taken after InitCore, so a key this run added for itself is part of the count compared
        // below.
        const QStringList before = Instances();
        EXPECT_TRUE(app.RunRecovery());
        // Paths are appended at every showing, so equality also proves that the dialog came once,
        // with this one copy.
        EXPECT_EQ(offered, QStringList{dir.filePath("docs/AutoSave/welcome.sav")});
        // Open and changed ("Working"), not in the middle of a save.
        EXPECT_EQ(state, 3);
        ASSERT_EQ(app.GetDocTemplate()->GetDocumentCount(), 1);
        CZelDoc* doc = app.GetDocTemplate()->GetDocument(0);
        EXPECT_TRUE(doc->GetPathName().isEmpty());
        EXPECT_EQ(doc->GetTitle(), "welcome " + fw::LoadResourceString(21490));
        EXPECT_TRUE(doc->IsModified());
        EXPECT_FALSE(doc->m_flags & CZelDoc::kReadOnly) << "unsaved work, not a file being viewed";
        EXPECT_TRUE(AllText(*doc).contains("Changed before the crash"));
        EXPECT_EQ(Read(original), originalBytes);

        // The dead run's record stays, taken over by this run: another start now offers nothing,
        // one after this run ended would offer it again.
        EXPECT_EQ(Instances(), before);
        TCRecoveryList concurrent;
        ScanProcessStates(concurrent);
        EXPECT_TRUE(concurrent.empty());

        // Leaving asks about the copy.
        fw::ScriptedResponder answers;
        fw::ScopedPromptResponder scoped(&answers);
        answers.Queue(save ? fw::IDYES : fw::IDNO);
        const QString saved = dir.filePath("saved.mrt");
        // Puts the old handler back at the end of the round; the new one refers to this round's
        // local path and must not outlive it.
        QScopedValueRollback askName(CZelDoc::GetServices().askSaveName);
        CZelDoc::GetServices().askSaveName = [&saved](CZelDoc&, QString& name, int& code, int) {
            name = saved;
            code = 0;
            return true;
        };
        EXPECT_TRUE(app.SaveAllModified());
        // The recovered copy is the only modified document, so exactly one question is expected.
        ASSERT_EQ(answers.Shown().size(), 1u);
        if (save) {
            // The record went with the save, before the document closed.
            EXPECT_EQ(Instances().size(), before.size() - 1);
            // Reads the file into a document of its own, so the text is known to come from disk
            // and not from the open copy.
            CZelDoc back;
            ASSERT_TRUE(back.OpenCompoundFile(saved));
            EXPECT_TRUE(AllText(back).contains("Changed before the crash"));
        } else {
            EXPECT_EQ(Instances(), before) << "nothing goes before the document closes";
        }
        // In the round that declines the save, the record goes here, when the document closes.
        app.ExitInstance();
        EXPECT_TRUE(Instances().isEmpty());
        EXPECT_EQ(QFileInfo::exists(saved), save);
        // Otherwise the second round would find this file and its check that nothing was saved
        // would fail.
        QFile::remove(saved);
    }
    SetAutoSaveLogSwitch(false);
}

TEST(Recovery, RecordsWithoutCopiesOrOfOtherKindsAskNothing)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    TRegSetDocumentPath(dir.path());
    fw::ui::ScopedDialogScript script;
    TCRecoveryList list;
    // Kind 1 is outside the kinds offered, 2 to 4. The next record's kind, 3, qualifies, but the
    // new folder holds no copy for it.
    list.push_back({1, dir.filePath("a.mrt"), {}, {}, 1, true, false});
    list.push_back({3, dir.filePath("b.mrt"), {}, {}, 1, true, true});
    EXPECT_FALSE(ReopenRecoveredDocuments(list));
    // A cancelled dialog could also give false above; this shows that none was opened.
    EXPECT_TRUE(script.Shown().empty());
}

TEST(AutoSaveLog, WritesOnlyWhileSwitchedOnAndOnlyInTheDocumentFolder)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    TRegSetDocumentPath(dir.path());
    // With the switch off a write reports false and does not even create the file.
    EXPECT_FALSE(WriteAutoSaveLog("line\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("AutoSaveLog.Txt")));
    SetAutoSaveLogSwitch(true);
    // No explicit open comes first: a write opens the log itself when needed.
    EXPECT_TRUE(WriteAutoSaveLog("one\n"));
    EXPECT_TRUE(WriteAutoSaveLog("two\n"));
    // Read while the log is still open, so a line must have reached the file by the time its write
    // returns; that is what makes the log useful after a crash.
    EXPECT_EQ(Read(dir.filePath("AutoSaveLog.Txt")), "one\ntwo\n");
    EXPECT_TRUE(CloseAutoSaveLog());
    // The second close has nothing left to close and says so.
    EXPECT_FALSE(CloseAutoSaveLog());
    SetAutoSaveLogSwitch(false);
}

TEST_F(KilledRunTest, TheRealProgramsNextStartReportsTheDocumentAndItsCopy)
{

    // The program itself, without a screen: nobody can choose, so it says what the run left.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A display on the machine running the tests must not turn this into a start that waits for a
    // user.
    env.remove("DISPLAY");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(MIR_BINARY_DIR "/bin/mirview"), QStringList{});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("had %1 open (state 3)").arg(original))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("its auto-saved copy is %1").arg(dir.filePath("docs/AutoSave/welcome.sav"))))
        << err.toStdString();
    EXPECT_EQ(Read(original), originalBytes);
    // Nobody could choose, so nothing was let go: the next start reports it again.
    program.start(QStringLiteral(MIR_BINARY_DIR "/bin/mirview"), QStringList{});
    ASSERT_TRUE(program.waitForFinished(120000));
    // The first run's output was already read, so this text comes from the second run alone.
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError()).contains(QStringLiteral("had %1 open (state 3)").arg(original)));
    // Both program runs ended normally and left no key of their own; the one remaining is the
    // killed run's.
    EXPECT_EQ(Instances().size(), 1);
}
