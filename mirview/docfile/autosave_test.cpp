/*
 * Drives auto-save from title to finished file, using real documents, real writer threads and a
 * temporary document folder. A typical test fills a document, sets its title and modified mark,
 * calls AutoSave and then pumps events until no job is pending, since jobs are retired by a queued
 * call. The interrupted cases hold the writer at a chosen byte count, which makes the half-written
 * state observable instead of a matter of timing. That pause setting and the job list are shared
 * by the whole process, so a test has to leave both as it found them.
 */
#include "docfile/autosave.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/olefile_testing.h"
#include "docfile/zeldoc.h"
#include "doctools/docpassword.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/navigation_testdoc.h"
#include "pathstore.h"
#include "undo/undomanager.h"

namespace {

// Sleeping would not do: the report that retires a job arrives through the event loop, so Count()
// would stay above 0 without processEvents. The condition is evaluated once more at the end, so
// success right at the deadline still counts.
bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A file that cannot be opened reads as empty, so comparisons against it need expected contents
// that are not empty.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A private document folder for the test's profile.
class DocumentFolder {
public:
    DocumentFolder()
    {
        InstallDocumentServices();
        // Both members are already constructed when the body runs, so the profile and the
        // directory exist before the path is set.
        TRegSetDocumentPath(m_dir.path());
    }
    QString AutoSave(const QString& name) const { return m_dir.path() + "/AutoSave/" + name; }
    QString Path() const { return m_dir.path(); }

private:
    fw::TempProfile m_profile;
    QTemporaryDir m_dir;
};

void Fill(TestDoc& d, const QString& text)
{
    TCPage* page = d.AddPage();
    page->CreateBodyFrames();
    TCFrame* body = page->GetFirstFrame();
    body->EnsureLineList();
    TestDoc::AddLine(body, text, true, true);
}

// Lists the streams through an independent reader, so the container format is not checked solely
// by the code that wrote it. No output gives an empty list.
QStringList OleStreams(const QString& path)
{
    const QString out = olefiletest::Run("import olefile,sys\n"
                                         "o=olefile.OleFileIO(sys.argv[1])\n"
                                         "for e in sorted(o.listdir(streams=True,storages=False)):\n"
                                         "  print('/'.join(e))\n",
                                         path);
    return out.split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(AutoSave, PathsFollowTheTitle)
{
    DocumentFolder folder;
    struct Case {
        const char* title;
        bool ok;
        const char* file;
    } cases[] = {
        {"Report.mrt", true, "Report.sav"},
        {"some/folder/Report.mrt", true, "Report.sav"},
        {"notes", true, "notes.sav"},
        {"old.SAV", false, ""},
        {"x.sav", false, ""},
    };
    // The cases cover a plain name, a name behind a folder, a name without extension, and the
    // refused extension in both letter cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CZelDoc doc;
        doc.SetTitle(QString::fromUtf8(c.title));
        QString path;
        ASSERT_EQ(doc.MakeAutoSavePath(path), c.ok);
        if (c.ok) {
            EXPECT_EQ(path, folder.AutoSave(c.file));
        }
    }
    // Untitled: the untitled name.
    CZelDoc doc;
    QString path;
    ASSERT_TRUE(doc.MakeAutoSavePath(path));
    // Repeats the fallback of MakeAutoSavePath, so the check holds whether or not the resource
    // string is available.
    const QString untitled = fw::LoadResourceString(CZelDoc::kUntitledName);
    EXPECT_EQ(path, folder.AutoSave((untitled.isEmpty() ? QStringLiteral("Untitled") : untitled) + ".sav"));
    EXPECT_TRUE(QFileInfo(folder.Path() + "/AutoSave").isDir());
}

TEST(AutoSave, WritesAWholeCopyInTheBackgroundAndLeavesTheDocumentAsItWas)
{
    DocumentFolder folder;
    TestDoc d;
    Fill(d, "Auto-saved text\n");
    d.doc.SetTitle("Report.mrt");
    const QString copy = folder.AutoSave("Report.sav");

    // Unchanged: nothing to save.
    d.doc.SetModifiedMark(false);
    // The result is 1 here as well as after a real start, so the job count and the missing file
    // are what show that nothing was written.
    EXPECT_EQ(d.doc.AutoSave(false), 1);
    EXPECT_EQ(TCBackgroundSaves::Instance().Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(copy));

    d.doc.SetModifiedMark(true);
    EXPECT_EQ(d.doc.AutoSave(false), 1);
    // Only after this wait is the file looked at: AutoSave returns while the writer may still be
    // busy.
    ASSERT_TRUE(WaitUntil([] { return TCBackgroundSaves::Instance().Count() == 0; }, 20000));
    ASSERT_TRUE(QFileInfo(copy).isFile());
    // An auto-save must not pass for a real save: the document stays modified, keeps its title and
    // does not adopt the copy's path.
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(d.doc.GetTitle(), "Report.mrt");
    EXPECT_TRUE(d.doc.GetPathName().isEmpty());
    // Only the copy is left in the folder: the temporary became it.
    EXPECT_EQ(QDir(folder.Path() + "/AutoSave").entryList(QDir::Files | QDir::Hidden), QStringList{"Report.sav"});
    const QStringList streams = OleStreams(copy);
    // The stream names are checked only when the reader produced output; the reopening below does
    // not depend on it.
    if (!streams.isEmpty()) {
        EXPECT_TRUE(streams.contains("Contents"));
        EXPECT_TRUE(streams.contains("Attribute"));
        EXPECT_TRUE(streams.contains("PAGE0"));
    }
    // The copy reads back with the text.
    CZelDoc back;
    ASSERT_TRUE(back.OnOpenDocument(copy));
    const QByteArray before = Read(copy);
    // Once auto-saved, not again until the document is reset.
    EXPECT_EQ(d.doc.AutoSave(false), 1);
    EXPECT_EQ(TCBackgroundSaves::Instance().Count(), 0);
    EXPECT_EQ(Read(copy), before);
}

TEST(AutoSave, WaitsWhileAnEditGroupIsOpen)
{
    DocumentFolder folder;
    TestDoc d;
    Fill(d, "Grouped edits\n");
    d.doc.SetTitle("Grouped.mrt");
    d.doc.SetModifiedMark(true);
    ASSERT_NE(d.doc.m_undoManager, nullptr);
    d.doc.m_undoManager->SetGroupMode(1, 0);
    // Refused with 0, before the auto-saved mark is set; otherwise the call after the group closes
    // would be skipped as already done.
    EXPECT_EQ(d.doc.AutoSave(false), 0);
    EXPECT_EQ(TCBackgroundSaves::Instance().Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder.AutoSave("Grouped.sav")));
    // Once the group is closed the next tick saves.
    d.doc.m_undoManager->SetGroupMode(0, 0);
    EXPECT_EQ(d.doc.AutoSave(false), 1);
    ASSERT_TRUE(WaitUntil([] { return TCBackgroundSaves::Instance().Count() == 0; }, 20000));
    EXPECT_TRUE(QFileInfo(folder.AutoSave("Grouped.sav")).isFile());
}

TEST(AutoSave, ACancelledJobRemovesOnlyItsTemporaryAndTheCopyStaysWhole)
{
    DocumentFolder folder;
    const QString copy = folder.AutoSave("Report.sav");
    // The helper only composes a path, so the folder must be made before the earlier copy can be
    // written into it.
    QDir().mkpath(QFileInfo(copy).absolutePath());
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the previous copy");
    }
    TestDoc d;
    Fill(d, "Changed text\n");
    d.doc.SetTitle("Report.mrt");
    d.doc.SetModifiedMark(true);
    // Must be set before AutoSave, since the writer reads it as soon as it runs. The serialized
    // document has to be longer than 512 bytes, or the writer would finish without pausing.
    TCBackgroundSaves::SetWriterPauseForTesting(512);
    ASSERT_EQ(d.doc.AutoSave(false), 1);
    ASSERT_EQ(TCBackgroundSaves::Instance().Count(), 1);
    // The same copy is not started twice while one is pending.
    EXPECT_TRUE(TCBackgroundSaves::Instance().FindBackgroundSave(copy));
    // A temporary of exactly 512 bytes shows that the writer has reached its pause, so the
    // cancellation lands in the middle of a write and not before it.
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList temps = QDir(QFileInfo(copy).absolutePath()).entryList({".autosave-*"}, QDir::Files | QDir::Hidden);
        return temps.size() == 1 && QFileInfo(QFileInfo(copy).absolutePath() + "/" + temps[0]).size() == 512;
    }, 10000));
    TCBackgroundSaves::Instance().CancelAll();
    // The cancelled writer still reports back, so its job leaves the list by the ordinary route.
    ASSERT_TRUE(WaitUntil([] { return TCBackgroundSaves::Instance().Count() == 0; }, 10000));
    // The pause applies to every later writer in the process, so it is switched off again.
    TCBackgroundSaves::SetWriterPauseForTesting(-1);
    EXPECT_EQ(Read(copy), "the previous copy");
    EXPECT_EQ(QDir(QFileInfo(copy).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"Report.sav"});
}

TEST(AutoSave, AProcessKilledHalfWayLeavesThePreviousCopyWhole)
{
    DocumentFolder folder;
    const QString copy = folder.AutoSave("Report.sav");
    QDir().mkpath(QFileInfo(copy).absolutePath());
    {
        TestDoc first;
        Fill(first, "First copy\n");
        // Saved directly, without a writer thread, so a complete and readable document is in place
        // before the fork.
        ASSERT_TRUE(first.doc.SaveToCompoundFile(copy));
    }
    const QByteArray before = Read(copy);
    const pid_t child = ::fork();
    if (child == 0) {
        TestDoc d;
        Fill(d, "Second copy, never finished\n");
        d.doc.SetTitle("Report.mrt");
        d.doc.SetModifiedMark(true);
        // Set after the fork, so it affects the child alone. The child then sleeps for good and
        // never returns into the test, where it would run the destructors of the parent's objects.
        TCBackgroundSaves::SetWriterPauseForTesting(700);
        d.doc.AutoSave(false);
        for (;;)
            ::pause();
    }
    // The parent can follow the child only through the file system: a temporary of 700 bytes means
    // that its writer is paused and holding the lock.
    ASSERT_TRUE(WaitUntil([&] {
        for (const QFileInfo& t : QDir(QFileInfo(copy).absolutePath()).entryInfoList({".autosave-*"}, QDir::Files | QDir::Hidden))
            if (t.size() == 700)
                return true;
        return false;
    }, 20000));
    // A sweep while the writer lives leaves its temporary alone; after the kill the temporary is
    // stale and goes, and only it.
    const QString folderPath = QFileInfo(copy).absolutePath();
    EXPECT_EQ(SweepStaleAutoSaveTemporaries(folderPath), 0);
    EXPECT_EQ(QDir(folderPath).entryList({".autosave-*"}, QDir::Files | QDir::Hidden).size(), 1);
    ::kill(child, SIGKILL);
    // waitpid returns once the child has ended and its descriptors are closed. Without it the
    // second sweep could still meet the lock and delete nothing.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(SweepStaleAutoSaveTemporaries(folderPath), 1);
    EXPECT_EQ(QDir(folderPath).entryList(QDir::Files | QDir::Hidden), QStringList{"Report.sav"});
    // Byte equality shows the old copy was untouched, and the reopening shows that it is still a
    // usable document.
    EXPECT_EQ(Read(copy), before);
    CZelDoc back;
    EXPECT_TRUE(back.OnOpenDocument(copy));
}

TEST(AutoSave, APasswordDocumentsCopyOpensOnlyWithItsPassword)
{
    DocumentFolder folder;
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    // The document is locked by hand: the digest and check byte made from the password are stored
    // in it together with the password flag, and the background save has to carry them into the
    // copy.
    const QByteArray right = CDocPassword::PasswordBytes(QStringLiteral("opensesame"));
    uint8_t digest[8] = {};
    uint8_t check = 0;
    ASSERT_TRUE(CDocPassword::MakeDigest(reinterpret_cast<const uint8_t*>(right.constData()), int(right.size()), digest, &check));
    TestDoc d;
    Fill(d, "secret words\n");
    d.doc.SetTitle("Locked.mrt");
    d.doc.m_flags |= CZelDoc::kPassword;
    std::memcpy(d.doc.m_passwordDigest, digest, 8);
    d.doc.m_passwordCheck = check;
    d.doc.SetModifiedMark(true);
    ASSERT_EQ(d.doc.AutoSave(false), 1);
    ASSERT_TRUE(WaitUntil([] { return TCBackgroundSaves::Instance().Count() == 0; }, 20000));
    const QString copy = folder.AutoSave("Locked.sav");
    {
        // Each attempt uses a new document, so nothing from the failed opening can help the second
        // one.
        CZelDoc wrong;
        wrong.m_openPassword = QStringLiteral("letmein");
        EXPECT_FALSE(wrong.OnOpenDocument(copy));
    }
    CZelDoc back;
    back.m_openPassword = QStringLiteral("opensesame");
    ASSERT_TRUE(back.OnOpenDocument(copy));
}

// Only with MIR_BENCH=1: the user-interface thread's and the writer's time for one auto-save of
// a 500-page document.
TEST(AutoSaveBench, BenchFiveHundredPages)
{
    // Any value other than exactly "1", or none, skips the measurement.
    const char* bench = std::getenv("MIR_BENCH");
    if (!bench || std::strcmp(bench, "1") != 0)
        GTEST_SKIP() << "MIR_BENCH=1 measures";
    DocumentFolder folder;
    TestDoc d;
    // 500 pages of 40 lines give 20000 lines, with the first and last line of each page marked as
    // such.
    for (int page = 0; page < 500; ++page) {
        TCPage* p = d.AddPage();
        p->CreateBodyFrames();
        TCFrame* body = p->GetFirstFrame();
        body->EnsureLineList();
        for (int line = 0; line < 40; ++line)
            TestDoc::AddLine(body, QStringLiteral("Page %1 line %2 \uD55C\uAE00 text of the benchmark document\n").arg(page).arg(line),
                             line == 0, line == 39);
    }
    d.doc.SetTitle("Bench.mrt");
    d.doc.SetModifiedMark(true);
    QElapsedTimer ui;
    ui.start();
    ASSERT_EQ(d.doc.AutoSave(false), 1);
    // Covers what the caller waits for: serializing, making the temporary and starting the thread.
    // The writer's share is measured separately.
    const qint64 uiNs = ui.nsecsElapsed();
    // The writer's time is stored when its job is retired, so it can be read only after the list
    // is empty.
    ASSERT_TRUE(WaitUntil([] { return TCBackgroundSaves::Instance().Count() == 0; }, 120000));
    std::printf("auto-save of 500 pages: user-interface thread %.1f ms, writer %.1f ms, copy %lld bytes\n", uiNs / 1e6,
                TCBackgroundSaves::Instance().LastWriteNs() / 1e6, QFileInfo(folder.AutoSave("Bench.sav")).size());
}
