/*
 * Waits for documents held by someone else to become free, then offers to open them for editing. A
 * watch is listed and gets a worker thread that sleeps on change events of the document's folder;
 * once the file is free the worker posts to the application's thread, which takes the watch off
 * the list, asks the user and reopens the document or starts a new watch. A watch that is busy at
 * that moment gets a second thread that posts again later. m_lock guards the list, and one event
 * descriptor stops the threads; it stays signalled until Restart.
 */
#include "app/releasewatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include "app/availability.h"
#include "app/mainframe.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "docfile/openlock.h"
#include "docfile/zeldoc.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/opendocs.h"

namespace {

constexpr int kReleasedCode = 112;

// Waits for the stop signal or (when fd >= 0) for fd to become readable, at most timeoutMs
// (-1: without end). 1 fd ready, 0 timed out, -1 stopped or failed.
int WaitFor(int stopFd, int fd, int timeoutMs)
{
    struct pollfd fds[2] = {{stopFd, POLLIN, 0}, {fd, POLLIN, 0}};
    const int n = ::poll(fds, fd >= 0 ? 2 : 1, timeoutMs);
    // The stop signal is tested first, so it wins when both are ready. It is not read here: left
    // in place, one write wakes every waiting thread.
    if (n < 0 || (fds[0].revents & POLLIN))
        return -1;
    if (n == 0)
        return 0;
    // An error on fd without readable data also ends the wait; a caller that took it for a timeout
    // would spin.
    return (fd >= 0 && (fds[1].revents & POLLIN)) ? 1 : -1;
}

} // namespace

ReleaseWatchers& ReleaseWatchers::Instance()
{
    static ReleaseWatchers watchers;
    return watchers;
}

// Non-blocking, so that Restart can read until nothing is left. A failure leaves -1, and
// WatchFileUntilFree then refuses to start a watch.
ReleaseWatchers::ReleaseWatchers() : m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// Threads end first, then their watches go, then the descriptor they wait on is closed.
ReleaseWatchers::~ReleaseWatchers()
{
    StopReleaseWatchers();
    ClearReleaseWatches();
    if (m_stopFd >= 0)
        ::close(m_stopFd);
}

// Takes back the stop signal. Without this, a worker started after StopReleaseWatchers would end
// at its first wait.
void ReleaseWatchers::Restart()
{
    uint64_t value = 0;
    while (::read(m_stopFd, &value, sizeof value) > 0) {
    }
}

int ReleaseWatchers::Count() const
{
    std::shared_lock lock(m_lock);
    return int(m_watches.size());
}

bool ReleaseWatchers::IsWatched(const QString& path) const
{
    std::shared_lock lock(m_lock);
    return std::any_of(m_watches.begin(), m_watches.end(), [&](const auto& w) { return w->path == path; });
}

// Compares addresses only and never looks into the watch, so it may be asked about one that is
// already destroyed.
bool ReleaseWatchers::Listed(ReleaseWatch* watch) const
{
    std::shared_lock lock(m_lock);
    return std::any_of(m_watches.begin(), m_watches.end(), [&](const auto& w) { return w.get() == watch; });
}

// Null when the path is already watched, when there is no stop descriptor or when the thread
// cannot start. The list owns the returned watch, which is destroyed once its release is handled
// or the watches are cleared.
ReleaseWatch* ReleaseWatchers::WatchFileUntilFree(const QString& path, const QString& ownerComputer,
                                                  const QString& ownerUser)
{
    if (IsWatched(path) || m_stopFd < 0)
        return nullptr;
    auto watch = std::make_unique<ReleaseWatch>();
    watch->path = path;
    watch->ownerComputer = ownerComputer;
    watch->ownerUser = ownerUser;
    ReleaseWatch* raw = watch.get();
    {
        // Listed before the worker runs, so its report always finds it.
        std::unique_lock lock(m_lock);
        m_watches.push_back(std::move(watch));
    }
    try {
        raw->folderWatcher = std::thread(&ReleaseWatchers::FolderWatchThread, this, raw);
    } catch (const std::system_error&) {
        std::unique_lock lock(m_lock);
        m_watches.pop_back();
        return nullptr;
    }
    return raw;
}

void ReleaseWatchers::FolderWatchThread(ReleaseWatch* watch)
{
    // The folder is watched rather than the file, since a replacement or a vanishing lock file is
    // an event of the folder. A bare file name means the current folder.
    const QByteArray folder = QFile::encodeName(FolderOfPath(watch->path).isEmpty() ? QStringLiteral("./")
                                                                                     : FolderOfPath(watch->path));
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return;
    // The holder's write ends (a close after writing, a replacement, the lock file going).
    if (::inotify_add_watch(fd, folder.constData(), IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_DELETE | IN_ATTRIB) < 0) {
        ::close(fd);
        return;
    }
    // The holder may have let go before the watch was in place: look once before waiting.
    if (!IsDocumentHeld(watch->path)) {
        PostReleased(watch);
        ::close(fd);
        return;
    }
    for (;;) {
        if (WaitFor(m_stopFd, fd, -1) != 1)
            break;
        char buffer[4096];
        // The events' contents do not matter, only that something changed. Unread ones would wake
        // the next wait at once.
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        // Let the holder finish what it is doing before the file is tested.
        if (WaitFor(m_stopFd, -1, 500) < 0)
            break;
        // Still held: wait for the next event. Events that came during the half second stay
        // queued, so a release in that time is not missed.
        if (!IsDocumentHeld(watch->path)) {
            PostReleased(watch);
            break;
        }
    }
    ::close(fd);
}

// Runs the handler from the application's event loop, since it shows a prompt and changes
// documents. The watch may be gone by then, which is why the handler checks the list first.
void ReleaseWatchers::PostReleased(ReleaseWatch* watch)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [this, watch] { OnWatchedFileReleased(kReleasedCode, watch); }, Qt::QueuedConnection);
}

void ReleaseWatchers::ReleaseWaitThread(ReleaseWatch* watch)
{
    // Looks twice a second; a stop ends the thread without a report.
    while (watch->busy.load() == 1)
        if (WaitFor(m_stopFd, -1, 500) != 0)
            return;
    if (watch->busy.load() == 0)
        PostReleased(watch);
}

void ReleaseWatchers::StartReleaseWaitThread(ReleaseWatch* watch)
{
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (watch->releaseWait.joinable())
        watch->releaseWait.join();
    try {
        watch->releaseWait = std::thread(&ReleaseWatchers::ReleaseWaitThread, this, watch);
    } catch (const std::system_error&) {
    }
}

void ReleaseWatchers::OnWatchedFileReleased(int code, ReleaseWatch* watch)
{
    CZelApp& app = TheApp();
    // Must come before any use of the watch: a queued call can arrive after the list was cleared.
    if (code != kReleasedCode || !Listed(watch))
        return;
    // The watch stays listed, and the waiting thread posts this same call again once it is no
    // longer busy.
    if (watch->busy.load() == 1) {
        StartReleaseWaitThread(watch);
        return;
    }
    // Taken out under the lock, but joined and asked about without it. With the path off the list,
    // WatchFileUntilFree below can accept it again.
    std::unique_ptr<ReleaseWatch> owned;
    {
        std::unique_lock lock(m_lock);
        auto it = std::find_if(m_watches.begin(), m_watches.end(), [&](const auto& w) { return w.get() == watch; });
        owned = std::move(*it);
        m_watches.erase(it);
    }
    // The worker posted and ended (or is about to): join before the watch goes.
    if (owned->folderWatcher.joinable())
        owned->folderWatcher.join();
    if (owned->releaseWait.joinable())
        owned->releaseWait.join();
    const QString path = owned->path;
    const QString computer = owned->ownerComputer;
    const QString user = owned->ownerUser;
    owned.reset();

    // A holder the lock file did not name (another program) is not named in the question either.
    const QString question = user.isEmpty() && computer.isEmpty()
                                 ? fw::FillStrings(fw::LoadResourceString(kReleasedByProgramQuestion), {path})
                                 : fw::FillStrings(fw::LoadResourceString(kReleasedQuestion), {user, computer, path});
    if (fw::Prompt(question, fw::LoadResourceString(kReleasedCaption), fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
        return;
    bool writable = true, held = false;
    QString newComputer = computer, newUser = user;
    // The question may have stood open for long and someone else may have taken the file
    // meanwhile; then the wait starts over with the names the check gave.
    if (CheckReleasedDocument(path, false, &writable, &held, &newComputer, &newUser) != kAvailableOpen) {
        WatchFileUntilFree(path, newComputer, newUser);
        return;
    }
    // The read-only copy gives way to the document opened for editing.
    if (TCDocTemplate* tmpl = app.GetDocTemplate()) {
        for (int i = 0; i < tmpl->GetDocumentCount(); ++i) {
            CZelDoc* doc = tmpl->GetDocument(i);
            // Either path may match, because a document's own path name can differ from the path
            // it was opened from.
            if (doc && (doc->GetPathName() == path || OpenedPathOf(doc) == path)) {
                // Its windows go first: no view may outlive the document.
                if (CMainFrame* frame = app.GetMainFrame())
                    frame->DeleteDocumentWindows(doc);
                tmpl->CloseDocument(doc);
                // Closing changes the template's list, so the loop must not go on with its index.
                break;
            }
        }
    }
    if (CZelDoc* doc = app.OpenDocumentOfType(path, app.m_rememberedImportType, false, 0, 0)) {
        app.NoteOpenedDocument(path, doc, writable, held);
    }
}

void ReleaseWatchers::StopReleaseWatchers()
{
    if (m_stopFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stopFd, &one, sizeof one);
    }
    // Joined after the lock is released, so other readers and writers of the list are not held up.
    // The watches stay listed, with their threads ended.
    std::vector<std::thread*> threads;
    {
        std::shared_lock lock(m_lock);
        for (const auto& w : m_watches) {
            threads.push_back(&w->releaseWait);
            threads.push_back(&w->folderWatcher);
        }
    }
    for (std::thread* t : threads)
        if (t->joinable())
            t->join();
}

// Stop the watchers first: a folder worker waits without a time limit, so the join here could
// otherwise last until its file is released. Holding the lock meanwhile is no deadlock, as the
// worker threads never take it.
void ReleaseWatchers::ClearReleaseWatches()
{
    std::unique_lock lock(m_lock);
    for (const auto& w : m_watches) {
        if (w->folderWatcher.joinable())
            w->folderWatcher.join();
        if (w->releaseWait.joinable())
            w->releaseWait.join();
    }
    m_watches.clear();
}
