#include "app/availability.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/releasewatch.h"
#include "app/satellite.h"
#include "app/services.h"
#include "app/shellservices.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "docfile/openlock.h"
#include "docfile/zeldoc.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "mir_testdirs.h"

namespace {

const QString kWelcomeSample = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

// A child process that takes hold of something (hold answers whether it did) and keeps it until
// Release() (or the end of the object), then lets go (letGo). Forked before anything here holds
// the same thing.
class HoldingChild {
public:
    explicit HoldingChild(const std::function<bool()>& hold, const std::function<void()>& letGo = {})
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // Another holder's release must reach its own child only.
            for (int other : ReleaseEnds())
                ::close(other);
            const char ok = hold() ? 1 : 0;
            [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
            char c;
            n = ::read(release[0], &c, 1);
            if (letGo)
                letGo();
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        ReleaseEnds().push_back(m_release);
        char ok = 0;
        m_holding = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~HoldingChild() { Release(); }
    bool Holding() const { return m_holding; }
    void Release()
    {
        if (m_release >= 0) {
            std::erase(ReleaseEnds(), m_release);
            ::close(m_release);
        }
        m_release = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    // The parent's ends of the release pipes of the children still holding.
    static std::vector<int>& ReleaseEnds()
    {
        static std::vector<int> ends;
        return ends;
    }

    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holding = false;
};

// Another program holding a file for editing: a write lock on it, no lock-file entry.
class OtherHolder : public HoldingChild {
public:
    explicit OtherHolder(const QString& path)
        : HoldingChild([path] {
              const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
              struct flock fl {};
              fl.l_type = F_WRLCK;
              fl.l_whence = SEEK_SET;
              return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
          })
    {
    }
    bool Locked() const { return Holding(); }
};

// Another instance of this program holding a document for editing, as it does: a write lock on
// the file and its shared entry in the document's lock file (no editing entry is marked).
class InstanceHolder : public HoldingChild {
public:
    explicit InstanceHolder(const QString& path, std::shared_ptr<TCOpenLock> lock = std::make_shared<TCOpenLock>())
        : HoldingChild(
              [path, lock] {
                  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
                  struct flock fl {};
                  fl.l_type = F_WRLCK;
                  fl.l_whence = SEEK_SET;
                  return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0 && lock->Attach(path, 0) && lock->AddEntry(1);
              },
              [lock] { lock->Release(); })
    {
    }
};

// The program-wide application started for a test and ended with it.
class StartedApp {
public:
    StartedApp()
    {
        InstallDocumentServices();
        ReleaseWatchers::Instance().Restart();
        TheApp().InitCore({"mirview"});
    }
    ~StartedApp() { TheApp().ExitInstance(); }
    CZelApp& app() { return TheApp(); }
};

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

} // namespace

TEST(Availability, TheWritabilityProbeIsUniqueAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath("letter.mrt");
    // A file of the old fixed probe name (another program's, or a crashed run's) does not make
    // the folder look read-only.
    QFile stale(dir.filePath("z$$$z.$$$"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_TRUE(FolderIsWritable(doc));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"z$$$z.$$$"});
    // A folder nobody can write, whatever the user's rights.
    EXPECT_FALSE(FolderIsWritable(QStringLiteral("/proc/letter.mrt")));
}

TEST(Availability, PathHelpers)
{
    EXPECT_EQ(FolderOfPath("/a/b/c.mrt"), "/a/b/");
    EXPECT_EQ(FolderOfPath("c.mrt"), "");
    EXPECT_EQ(FileNameFromPath("/a/b/c.mrt"), "c.mrt");
    EXPECT_EQ(FileNameFromPath("c.mrt"), "c.mrt");
    EXPECT_EQ(CopyWithoutLineBreaks("a\r\nb\nc", 512), "a  b c");
    EXPECT_EQ(CopyWithoutLineBreaks("abcdef", 4), "abc");
    EXPECT_EQ(CopyWithoutLineBreaks("", 4), "");
}

TEST(Availability, AnswersByFolderHolderAndWhatIsOpenHere)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcomeSample, path));
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    StartedApp started;
    CZelApp& app = started.app();

    // A read-only medium: 13 at once, and the opener learns the folder is not writable.
    bool writable = true, held = true;
    EXPECT_EQ(app.CheckDocumentAvailable("/proc/welcome.mrt", false, &writable, &held), kAvailableReadOnly);
    EXPECT_FALSE(writable);

    // Nobody holds it: 11.
    EXPECT_EQ(app.CheckDocumentAvailable(path, false, &writable, &held), kAvailableOpen);
    EXPECT_TRUE(writable);
    EXPECT_FALSE(held);
    {
        // Another program holds it: 13 and held.
        OtherHolder other(path);
        ASSERT_TRUE(other.Locked());
        EXPECT_EQ(app.CheckDocumentAvailable(path, false, &writable, &held), kAvailableReadOnly);
        EXPECT_TRUE(held);
    }
    EXPECT_EQ(app.CheckDocumentAvailable(path, false, &writable, &held), kAvailableOpen);

    // Opened here for editing: the document holds its file, so it is held, and it is ours: 14
    // with the message, silently when quiet.
    CZelDoc* doc = app.OpenDocumentOfType(path, 0, false, 0, 1);
    ASSERT_NE(doc, nullptr);
    app.NoteOpenedDocument(path, doc, true, false);
    EXPECT_TRUE(HoldsWriteLock(doc));
    EXPECT_TRUE(IsDocumentWriteLocked(path));
    responder.Queue(fw::IDOK);
    EXPECT_EQ(app.CheckDocumentAvailable(path, false, &writable, &held), kAvailableAlreadyOpen);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].type, fw::MB_OK);
    EXPECT_EQ(app.CheckDocumentAvailable(path, true, &writable, &held), kAvailableAlreadyOpen);
    EXPECT_EQ(responder.Shown().size(), 1u);

    // A save replaces the file; the lock follows it, so the file stays held.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_TRUE(IsDocumentWriteLocked(path));

    // The document goes, and with it the lock.
    app.GetDocTemplate()->CloseDocument(doc);
    EXPECT_FALSE(IsDocumentWriteLocked(path));
    EXPECT_EQ(app.CheckDocumentAvailable(path, true, &writable, &held), kAvailableOpen);
}

TEST(ReleaseWatch, AReleasedFileIsOfferedAgainForEditing)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcomeSample, path));
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    OtherHolder other(path);
    ASSERT_TRUE(other.Locked());
    StartedApp started;
    CZelApp& app = started.app();

    bool writable = true, held = false;
    ASSERT_EQ(app.CheckDocumentAvailable(path, false, &writable, &held), kAvailableReadOnly);
    CZelDoc* doc = app.OpenDocumentOfType(path, 0, false, 0, 1);
    ASSERT_NE(doc, nullptr);
    app.NoteOpenedDocument(path, doc, writable, held);
    EXPECT_TRUE(doc->m_flags & CZelDoc::kReadOnly);
    EXPECT_FALSE(HoldsWriteLock(doc));
    EXPECT_EQ(ReleaseWatchers::Instance().Count(), 1);
    // Watching a path twice gives nothing the second time.
    EXPECT_EQ(ReleaseWatchers::Instance().WatchFileUntilFree(path, {}, {}), nullptr);

    responder.Queue(fw::IDYES);
    other.Release();
    ASSERT_TRUE(WaitUntil([&] { return !responder.Shown().empty() && app.GetDocTemplate()->GetDocumentCount() == 1 &&
                                       HoldsWriteLock(app.GetDocTemplate()->GetDocument(0)); },
                          10000));
    EXPECT_EQ(responder.Shown()[0].type, fw::MB_YESNO | fw::MB_ICONQUESTION);
    // Reopened for editing: this program now holds the file.
    EXPECT_TRUE(IsDocumentWriteLocked(path));
    EXPECT_EQ(ReleaseWatchers::Instance().Count(), 0);
}

// The release question names who held the document: the instance's entry of the lock file, and
// no empty names when another program held it without one.
TEST(ReleaseWatch, TheQuestionNamesTheHolder)
{
    fw::TempProfile profile;
    ASSERT_TRUE(LoadSatelliteResources(0x0409));
    QTemporaryDir dir;
    const QString path = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcomeSample, path));
    ASSERT_TRUE(QFile::copy(kWelcomeSample, dir.filePath("other.mrt")));
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    InstanceHolder holder(path);
    ASSERT_TRUE(holder.Holding());
    OtherHolder program(dir.filePath("other.mrt"));
    ASSERT_TRUE(program.Locked());
    StartedApp started;
    CZelApp& app = started.app();
    QString computer, user;
    ASSERT_TRUE(GetOpenLockHolder(path, computer, user, 0));
    ASSERT_FALSE(computer.isEmpty() || user.isEmpty());

    bool writable = true, held = false;
    ASSERT_EQ(app.CheckDocumentAvailable(path, false, &writable, &held), kAvailableReadOnly);
    ASSERT_TRUE(held);
    CZelDoc* doc = app.OpenDocumentOfType(path, 0, false, 0, 1);
    ASSERT_NE(doc, nullptr);
    app.NoteOpenedDocument(path, doc, writable, held);
    ASSERT_EQ(ReleaseWatchers::Instance().Count(), 1);
    responder.Queue(fw::IDNO);
    holder.Release();
    ASSERT_TRUE(WaitUntil([&] { return !responder.Shown().empty(); }, 10000));
    EXPECT_EQ(responder.Shown()[0].text, fw::FillStrings(fw::LoadResourceString(kReleasedQuestion), {user, computer, path}));

    // Another program's lock names nobody: the question says so without empty names.
    ASSERT_NE(ReleaseWatchers::Instance().WatchFileUntilFree(dir.filePath("other.mrt"), {}, {}), nullptr);
    responder.Queue(fw::IDNO);
    program.Release();
    ASSERT_TRUE(WaitUntil([&] { return responder.Shown().size() == 2; }, 10000));
    EXPECT_EQ(responder.Shown()[1].text,
              fw::FillStrings(fw::LoadResourceString(kReleasedByProgramQuestion), {dir.filePath("other.mrt")}));
}

TEST(ReleaseWatch, ADeclinedReleaseLeavesTheReadOnlyDocumentAndNoWatch)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcomeSample, path));
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    OtherHolder other(path);
    StartedApp started;
    ASSERT_NE(ReleaseWatchers::Instance().WatchFileUntilFree(path, "pc", "kim"), nullptr);
    responder.Queue(fw::IDNO);
    other.Release();
    ASSERT_TRUE(WaitUntil([&] { return !responder.Shown().empty(); }, 10000));
    EXPECT_EQ(responder.Shown()[0].type, fw::MB_YESNO | fw::MB_ICONQUESTION);
    EXPECT_EQ(ReleaseWatchers::Instance().Count(), 0);
    EXPECT_EQ(started.app().GetDocTemplate()->GetDocumentCount(), 0);
}

TEST(ReleaseWatch, TheExitEndsPendingWatchesAtOnce)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcomeSample, path));
    OtherHolder other(path);
    {
        StartedApp started;
        ASSERT_NE(ReleaseWatchers::Instance().WatchFileUntilFree(path, {}, {}), nullptr);
        // A busy watch's release waits too; the exit ends both without a report.
        ReleaseWatch* busy = ReleaseWatchers::Instance().WatchFileUntilFree(dir.filePath("other.mrt"), {}, {});
        ASSERT_NE(busy, nullptr);
        busy->busy = 1;
        ReleaseWatchers::Instance().StartReleaseWaitThread(busy);
        QElapsedTimer timer;
        timer.start();
        StopShellWorkers();
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(ReleaseWatchers::Instance().Count(), 0);
    }
}
