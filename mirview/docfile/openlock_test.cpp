/*
 * Checks the lock file from both sides of a process boundary: a forked child holds the document
 * while the test body attaches too, counts entries and reads the file's raw bytes. Two pipes keep
 * parent and child in step, so the checks do not depend on timing. A child can leave by releasing
 * or by being killed, and the tests compare what each way leaves in the file. The fixture gives
 * each test its own temporary folder, which keeps lock files of different tests apart.
 */
#include "docfile/openlock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "framework/records.h"

namespace {

// A second program holding the document: a forked child that attaches and adds a shared or an
// editing entry, reports, and releases when told (or is killed).
class OtherProgram {
public:
    // Returns only after the child has reported over the first pipe, so its entry is already in
    // the file when the test's next statement runs. The child sends 'r' when both calls succeeded,
    // 'x' otherwise.
    OtherProgram(const QString& doc, int flag)
    {
        int up[2], down[2];
        EXPECT_EQ(::pipe(up), 0);
        EXPECT_EQ(::pipe(down), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            TCOpenLock lock;
            char ok = lock.Attach(doc, 0) && lock.AddEntry(flag) ? 'r' : 'x';
            (void)!::write(up[1], &ok, 1);
            char cmd = 0;
            (void)!::read(down[0], &cmd, 1);
            // The _exit below runs no destructors, so the child must release here. It writes 'd'
            // only after Release has returned, and Close waits for that byte.
            lock.Release();
            (void)!::write(up[1], "d", 1);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_up = up[0];
        m_down = down[1];
        char ok = 0;
        EXPECT_EQ(::read(m_up, &ok, 1), 1);
        EXPECT_EQ(ok, 'r');
    }
    ~OtherProgram()
    {
        // Wait sets the pid to -1, so a child already closed or killed is skipped. Without this
        // test, kill would get -1, which signals every process the user may signal.
        if (m_pid > 0)
            Kill();
        ::close(m_up);
        ::close(m_down);
    }
    void Close()
    {
        (void)!::write(m_down, "c", 1);
        char done = 0;
        EXPECT_EQ(::read(m_up, &done, 1), 1);
        Wait();
    }
    // SIGKILL cannot be caught, so the child never reaches Release: its entry stays marked active
    // while the kernel drops its flock. Waiting for its end makes sure the lock is gone before the
    // test goes on.
    void Kill()
    {
        ::kill(m_pid, SIGKILL);
        Wait();
    }

private:
    void Wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    pid_t m_pid = -1;
    int m_up = -1;
    int m_down = -1;
};

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The index is 0-based, unlike GetEntryIndex: index 1 reads at 24 + 292 + 272 = 588. The pointer
// read has no bounds check, so check the file's size first.
uint32_t ActiveWord(const QByteArray& lockFile, int index)
{
    return fw::GetU32(reinterpret_cast<const uint8_t*>(lockFile.constData()) + TCOpenLock::kHeaderSize
                      + size_t(index) * TCOpenLock::kEntrySize + 272);
}

class OpenLockTest : public ::testing::Test {
protected:
    // Must stay the first member, because the two paths below are initialised from it.
    QTemporaryDir m_dir;
    QString m_doc = m_dir.filePath(QStringLiteral("report.mrt"));
    QString m_lock = m_dir.filePath(QStringLiteral("z~hop~$report.mrt"));
};

} // namespace

TEST_F(OpenLockTest, LockFileLiesBesideTheDocument)
{
    EXPECT_EQ(TCOpenLock::LockFilePath(QStringLiteral("/docs/report.mrt")), QStringLiteral("/docs/z~hop~$report.mrt"));
    EXPECT_EQ(TCOpenLock::LockFilePath(m_doc), m_lock);
    EXPECT_EQ(CountOpenLockEntries(m_doc), -1);
    EXPECT_TRUE(IsDocumentFree(m_doc));
}

TEST_F(OpenLockTest, TwoProgramsShareOneFileAndTheLastOneDeletesIt)
{
    OtherProgram other(m_doc, 1);
    TCOpenLock mine;
    ASSERT_TRUE(mine.Attach(m_doc, 0));
    ASSERT_TRUE(mine.AddEntry(1));
    EXPECT_EQ(mine.GetEntryIndex(), 2);
    EXPECT_TRUE(mine.IsHeld());
    EXPECT_TRUE(mine.IsHeldShared());
    EXPECT_EQ(CountOpenLockEntries(m_doc), 2);
    QByteArray bytes = ReadAll(m_lock);
    // Two entries make 24 + 2 * 292 = 608 bytes.
    ASSERT_EQ(bytes.size(), qsizetype(TCOpenLock::kHeaderSize + 2 * TCOpenLock::kEntrySize));
    EXPECT_EQ(bytes.left(20), QByteArray("ZelMarCheckFileInfo", 20));
    EXPECT_EQ(fw::GetU16(reinterpret_cast<const uint8_t*>(bytes.constData()) + 20), 1);
    EXPECT_EQ(fw::GetU16(reinterpret_cast<const uint8_t*>(bytes.constData()) + 22), 2);
    // Shared entries never make the document busy.
    EXPECT_TRUE(IsDocumentFree(m_doc));
    EXPECT_TRUE(QFile::exists(m_lock));

    other.Close();
    bytes = ReadAll(m_lock);
    ASSERT_EQ(bytes.size(), qsizetype(TCOpenLock::kHeaderSize + 2 * TCOpenLock::kEntrySize));
    // Releasing clears the active word but keeps the slot, so the file stays at 608 bytes and the
    // second entry does not move.
    EXPECT_EQ(ActiveWord(bytes, 0), 0u);
    EXPECT_EQ(ActiveWord(bytes, 1), 1u);
    EXPECT_EQ(CountOpenLockEntries(m_doc), 1);
    QString computer, user;
    // The number counts active entries, not slots: 0 finds the second slot here, and 1 finds
    // nothing.
    EXPECT_TRUE(GetOpenLockHolder(m_doc, computer, user, 0));
    EXPECT_FALSE(user.isEmpty());
    EXPECT_FALSE(GetOpenLockHolder(m_doc, computer, user, 1));

    ASSERT_TRUE(mine.Release());
    EXPECT_FALSE(mine.IsHeld());
    EXPECT_FALSE(QFile::exists(m_lock));
    EXPECT_EQ(CountOpenLockEntries(m_doc), -1);
}

TEST_F(OpenLockTest, EditingHolderMakesTheDocumentBusyUntilItsProgramDies)
{
    {
        OtherProgram editor(m_doc, 0);
        EXPECT_FALSE(IsDocumentFree(m_doc));
        QString computer, user;
        ASSERT_TRUE(GetOpenLockHolder(m_doc, computer, user, -1));
        EXPECT_FALSE(computer.isEmpty());
        EXPECT_FALSE(user.isEmpty());
        editor.Kill();
    }
    // The dead program's entry is still in the file, but nobody holds the file: it is stale.
    EXPECT_EQ(CountOpenLockEntries(m_doc), 1);
    TCOpenLock mine;
    // With no holder left, attaching resets the file, so the new entry is number 1 and the size is
    // 24 + 292 = 316.
    ASSERT_TRUE(mine.Attach(m_doc, 0));
    ASSERT_TRUE(mine.AddEntry(1));
    EXPECT_EQ(mine.GetEntryIndex(), 1);
    EXPECT_EQ(CountOpenLockEntries(m_doc), 1);
    EXPECT_EQ(ReadAll(m_lock).size(), qsizetype(TCOpenLock::kHeaderSize + TCOpenLock::kEntrySize));
    EXPECT_TRUE(IsDocumentFree(m_doc));

    // The same after a stale file is found by the free test.
    mine.Release();
    {
        OtherProgram editor(m_doc, 0);
        editor.Kill();
    }
    EXPECT_TRUE(IsDocumentFree(m_doc));
    EXPECT_FALSE(QFile::exists(m_lock));
}

TEST_F(OpenLockTest, DamagedLockFileInUseIsStartedAfresh)
{
    TCOpenLock first;
    ASSERT_TRUE(first.Attach(m_doc, 0));
    ASSERT_TRUE(first.AddEntry(1));
    // An flock belongs to an open of the file, not to the process, so two objects in one program
    // count as two holders.
    TCOpenLock second;
    second.Attach(m_doc, 0);
    ASSERT_TRUE(second.AddEntry(1));
    EXPECT_EQ(second.GetEntryIndex(), 2);
    EXPECT_TRUE(second.IsValidLockFile());
    second.Release();

    // A last entry cut short: the next program does not join but starts the file again.
    {
        QFile f(m_lock);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // 100 bytes are less than one 292-byte entry, so the file no longer ends on an entry
        // boundary.
        f.write(QByteArray(100, 'x'));
    }
    EXPECT_FALSE(first.IsValidLockFile());
    TCOpenLock third;
    ASSERT_TRUE(third.Attach(m_doc, 0));
    ASSERT_TRUE(third.AddEntry(1));
    // The first object still holds the file, yet numbering starts again at 1 and its old entry is
    // no longer counted.
    EXPECT_EQ(third.GetEntryIndex(), 1);
    EXPECT_EQ(CountOpenLockEntries(m_doc), 1);
    third.Release();
    first.Release();
    EXPECT_FALSE(QFile::exists(m_lock));
}

TEST_F(OpenLockTest, ReadOnlyMarkAndDetachedState)
{
    TCOpenLock lock;
    // Without Attach, adding an entry fails, while Release succeeds because there is nothing to
    // let go.
    EXPECT_FALSE(lock.AddEntry(1));
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_TRUE(lock.Release());
    lock.SetReadOnlyMark();
    EXPECT_TRUE(lock.HasReadOnlyMark());
    lock.ClearReadOnlyMark();
    EXPECT_FALSE(lock.HasReadOnlyMark());
}
