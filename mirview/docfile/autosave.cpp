/*
 * Saves a copy of a modified document while keeping the disk writes off the calling thread.
 * AutoSave decides whether the moment is fit, the document is serialized into memory, and those
 * bytes with a locked temporary file become a job for a writer thread. The writer works on its job
 * alone, not on the document, and finishes by renaming or unlinking the temporary. It then queues
 * a report to the application's thread, which joins the writer and frees the job. One lock guards
 * the job list, and cancellation reaches a running writer through an atomic flag.
 */
#include "docfile/autosave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <system_error>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include "docfile/docpaths.h"
#include "docfile/zeldoc.h"
#include "doctools/attach.h"
#include "framework/archive.h"
#include "framework/codepage.h"
#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "framework/storage/compoundfile.h"
#include "framework/strings.h"
#include "pathstore.h"
#include "undo/undomanager.h"
#include "pictures/imgstack.h"

namespace {

constexpr int kSaveDoneCode = 113;
constexpr size_t kChunk = 256 * 1024;

std::atomic<qint64> g_writerPause{-1};

} // namespace

QString AutoSaveFolder()
{
    QString folder = TRegGetDocumentPath(1);
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    folder += QStringLiteral("AutoSave/");
    // mkpath also succeeds when the folder already exists, so an empty result means no document
    // path or a folder that could not be made.
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

// ---- the document's side ------------------------------------------------------------------

int SweepStaleAutoSaveTemporaries(const QString& folder)
{
    int removed = 0;
    if (folder.isEmpty())
        return 0;
    const QDir dir(folder);
    // The names begin with a dot, so without the Hidden filter the listing would miss them.
    for (const QString& name : dir.entryList({QStringLiteral(".autosave-*")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // A flock belongs to the open file, not to the process, so this separate open conflicts
        // even with a writer in the same program.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A writer that is alive holds the lock; a killed run's temporary has none.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

bool CZelDoc::MakeAutoSavePath(QString& path) const
{
    QString title = GetTitle();
    // A title ending in a separator leaves an empty name here and then takes the untitled name.
    const qsizetype slash = std::max(title.lastIndexOf(QLatin1Char('/')), title.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        title = title.mid(slash + 1);
    if (title.isEmpty())
        title = fw::LoadResourceString(kUntitledName);
    if (title.isEmpty())
        title = QStringLiteral("Untitled");
    // Refusing these titles keeps an opened copy from being overwritten by its own auto-save.
    if (title.endsWith(QLatin1String(".sav"), Qt::CaseInsensitive))
        return false;
    const QString folder = AutoSaveFolder();
    if (folder.isEmpty() || title.isEmpty())
        return false;
    // Only the last extension goes: "a.b.mrt" gives "a.b.sav". A leading dot does not start an
    // extension, so ".notes" gives ".notes.sav".
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    path = folder + (dot > 0 ? title.left(dot) : title) + QStringLiteral(".sav");
    return true;
}

bool CZelDoc::StartBackgroundSave(const QString& path)
{
    auto job = std::make_unique<TCSaveJob>();
    job->path = path;
    // Serializing first means a failure leaves no temporary behind. The writer gets this snapshot,
    // which later edits cannot reach.
    if (!SerializeToMemory(job->bytes))
        return false;
    // The temporary file lives beside the copy, so the rename that replaces it stays on one
    // file system.
    QByteArray pattern = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.autosave-XXXXXX"));
    // mkostemp fills in the X characters within the pattern itself, so the real name is known only
    // afterwards. O_CLOEXEC keeps programs started meanwhile from inheriting the descriptor and,
    // with it, the lock.
    job->fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (job->fd < 0)
        return false;
    job->tempPath = QFile::decodeName(pattern);
    // The lock tells a later start's sweep that this temporary is still being written.
    ::flock(job->fd, LOCK_EX);
    return TCBackgroundSaves::Instance().Start(std::move(job));
}

// A result of 1 means there was nothing to do or a writer was started, not that the copy is on
// disk yet; 0 means no save was started.
int CZelDoc::AutoSave(bool interactive)
{
    if ((GetServices().programBusy && GetServices().programBusy()) || m_embedded)
        return 0;
    if (m_saveInProgress || !IsModified() || m_autoSaved)
        return 1;
    // Half an edit group would be a state the user never saw: the next tick saves it whole.
    if (m_undoManager && m_undoManager->m_groupMode)
        return 0;
    // A running show keeps its pen strokes in the pages; saving under it would race the show.
    if (HasActivePresentation())
        return 0;
    QString path;
    if (!MakeAutoSavePath(path) || !CanWriteInFolder(path) || TCBackgroundSaves::Instance().FindBackgroundSave(path))
        return 0;
    QElapsedTimer clock;
    clock.start();
    const QDateTime now = QDateTime::currentDateTime();
    // Read before the writer starts, because from then on the copy may be replaced at any moment.
    const qint64 previousLength = QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;

    // Nothing of the document's own state changes: path, title, modified mark stay.
    const bool modified = IsModified();
    m_autoSaving = 1;
    m_ownFormatSave = 1;
    const bool ok = StartBackgroundSave(path);
    m_autoSaving = 0;
    m_ownFormatSave = 0;
    SetModifiedMark(modified);
    m_autoSaved = ok ? 1 : 0;
    if (ok && GetServices().documentState)
        GetServices().documentState(*this, 7, 1, {});
    if (!ok) {
        if (interactive)
            fw::Prompt(fw::LoadResourceString(kAutoSaveFailedMessage), fw::ProgramCaption(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return 0;
    }
    if (GetServices().writeAutoSaveLog) {
        const qint64 ms = clock.elapsed();
        const QDate d = now.date();
        const QTime t = now.time();
        const QString when = QStringLiteral("%1년 %2월 %3일 %4시 %5분 %6초.%7")
                                 .arg(d.year()).arg(d.month()).arg(d.day())
                                 .arg(t.hour()).arg(t.minute()).arg(t.second()).arg(t.msec());
        const QString line = QStringLiteral("%1\t%2 Bytes\t%3\t%4.%5\t%6 ole items \t%7 image items\n")
                                 .arg(path).arg(previousLength).arg(when).arg(ms / 1000).arg(ms % 1000)
                                 .arg(0).arg(m_imgStack ? m_imgStack->GetSize() : 0);
        GetServices().writeAutoSaveLog(fw::UnicodeToAnsi(line));
    }
    return 1;
}

// ---- the pending jobs ---------------------------------------------------------------------

TCBackgroundSaves& TCBackgroundSaves::Instance()
{
    static TCBackgroundSaves saves;
    return saves;
}

TCBackgroundSaves::~TCBackgroundSaves()
{
    // Cancelling first keeps the joins short, and the joins must come before the freeing because a
    // writer uses its job almost to its end.
    CancelAll();
    WaitForBackgroundSaves();
    ClearBackgroundSaves();
}

void TCBackgroundSaves::SetWriterPauseForTesting(qint64 bytes) { g_writerPause = bytes; }

bool TCBackgroundSaves::Start(std::unique_ptr<TCSaveJob> job)
{
    // The job enters the list before its thread exists, because the report looks for it there.
    // This pointer survives growth of the vector, which moves the owning pointers and not the
    // jobs.
    TCSaveJob* raw = job.get();
    {
        std::unique_lock lock(m_lock);
        m_jobs.push_back(std::move(job));
    }
    try {
        raw->writer = std::thread(&TCBackgroundSaves::Run, this, raw);
    } catch (const std::system_error&) {
        // No writer exists to close the descriptor or remove the file. Taking the last entry is
        // right because jobs are added on one thread only.
        std::unique_lock lock(m_lock);
        ::close(raw->fd);
        ::unlink(QFile::encodeName(raw->tempPath).constData());
        m_jobs.pop_back();
        return false;
    }
    return true;
}

void TCBackgroundSaves::Run(TCSaveJob* job)
{
    QElapsedTimer clock;
    clock.start();
    const QByteArray temp = QFile::encodeName(job->tempPath);
    bool ok = true;
    size_t done = 0;
    // A document of 600000 bytes goes out as 262144, 262144 and 75712 bytes, with the cancel flag
    // read before each piece. A short write advances by the bytes actually taken.
    while (ok && done < job->bytes.size()) {
        if (job->cancel.load()) {
            ok = false;
            break;
        }
        const qint64 pause = g_writerPause.load();
        // Reached in tests only. The piece size below is cut so that the file stops at exactly
        // this length; once cancelled, the loop returns to the check above and ends as failed.
        if (pause >= 0 && done >= size_t(pause)) {
            ::fsync(job->fd);
            while (!job->cancel.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        size_t n = std::min(kChunk, job->bytes.size() - done);
        if (pause >= 0)
            n = std::min(n, size_t(pause) - done);
        const ssize_t w = ::write(job->fd, job->bytes.data() + done, n);
        // Interrupted before anything was written, so the same piece is tried again.
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            ok = false;
        else
            done += size_t(w);
    }
    // The bytes must reach the disk before the rename, or a power loss could leave the copy's name
    // on incomplete contents.
    ok = ok && ::fsync(job->fd) == 0;
    // Only a whole copy replaces the previous one; otherwise only our temporary goes. Both happen
    // while the file is still open and locked, so no sweep takes it in between.
    if (ok && !job->cancel.load() && ::rename(temp.constData(), QFile::encodeName(job->path).constData()) == 0)
        job->written = true;
    else
        ::unlink(temp.constData());
    ::close(job->fd);
    job->fd = -1;
    // Frees the serialized document now instead of when the report is handled.
    job->bytes = {};
    job->writeNs = clock.nsecsElapsed();
    // The job is not touched after the report is queued. Without an application object no report
    // is sent, and the job stays listed until ClearBackgroundSaves.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [this, job] { OnBackgroundSaveDone(kSaveDoneCode, job); }, Qt::QueuedConnection);
}

bool TCBackgroundSaves::FindBackgroundSave(const QString& path) const
{
    std::shared_lock lock(m_lock);
    // Paths are compared as plain strings, and a cancelled job still counts until it is retired.
    return std::any_of(m_jobs.begin(), m_jobs.end(), [&](const auto& j) { return j->path == path; });
}

int TCBackgroundSaves::Count() const
{
    std::shared_lock lock(m_lock);
    return int(m_jobs.size());
}

void TCBackgroundSaves::OnBackgroundSaveDone(int code, TCSaveJob* job)
{
    if (code != kSaveDoneCode)
        return;
    std::unique_ptr<TCSaveJob> owned;
    {
        std::unique_lock lock(m_lock);
        // The pointer is compared and not followed, so a report for a job already cleared is
        // ignored.
        auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const auto& j) { return j.get() == job; });
        if (it == m_jobs.end())
            return;
        owned = std::move(*it);
        m_jobs.erase(it);
    }
    // Joined outside the lock so that lookups need not wait. Destroying a thread that is still
    // joinable would terminate the program.
    if (owned->writer.joinable())
        owned->writer.join();
    m_lastWriteNs = owned->writeNs;
}

void TCBackgroundSaves::CancelAll()
{
    std::shared_lock lock(m_lock);
    // A shared lock is enough, since the list stays unchanged and the flag is atomic.
    for (const auto& j : m_jobs)
        j->cancel = 1;
}

void TCBackgroundSaves::WaitForBackgroundSaves()
{
    std::vector<std::thread*> writers;
    {
        std::shared_lock lock(m_lock);
        for (const auto& j : m_jobs)
            writers.push_back(&j->writer);
    }
    for (std::thread* t : writers)
        if (t->joinable())
            t->join();
}

void TCBackgroundSaves::ClearBackgroundSaves()
{
    std::unique_lock lock(m_lock);
    // Joining under the lock cannot deadlock, because Run does not take it. After
    // WaitForBackgroundSaves no thread is left to join.
    for (const auto& j : m_jobs)
        if (j->writer.joinable())
            j->writer.join();
    if (!m_jobs.empty())
        m_lastWriteNs = m_jobs.back()->writeNs;
    m_jobs.clear();
}
