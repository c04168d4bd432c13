// Release watchers: a document opened read-only because someone else holds it is watched; when
// the holder lets go, the user is asked whether to open it again for editing. One worker thread
// per watch waits on inotify for the file's folder and on the program's stop signal, tests the
// file, and reports back by a queued call to the user-interface thread. The lists are shared
// with the workers under a reader/writer lock; the exit stops and joins every worker.
#pragma once

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <QString>

inline constexpr unsigned kReleasedQuestion = 9754;
// The same question when the lock file named no holder (the path only).
inline constexpr unsigned kReleasedByProgramQuestion = 9756;
inline constexpr unsigned kReleasedCaption = 21529;

struct ReleaseWatch {
    QString path;
    uint32_t changeFilter = 0x10;
    QString ownerComputer;
    QString ownerUser;
    // Set by an opener while it opens this very file: a release then waits until it clears.
    std::atomic<int> busy{0};
    std::thread folderWatcher;
    std::thread releaseWait;
};

class ReleaseWatchers {
public:
    static ReleaseWatchers& Instance();
    ~ReleaseWatchers();

    // Null when the path is watched already or the worker cannot start.
    ReleaseWatch* WatchFileUntilFree(const QString& path, const QString& ownerComputer, const QString& ownerUser);
    // The worker's report, on the user-interface thread.
    void OnWatchedFileReleased(int code, ReleaseWatch* watch);
    void StartReleaseWaitThread(ReleaseWatch* watch);
    // Exit: the stop signal, then every worker joined; then the watches go.
    void StopReleaseWatchers();
    void ClearReleaseWatches();
    int Count() const;
    bool IsWatched(const QString& path) const;
    // A new run after an exit (tests; the program exits once).
    void Restart();

private:
    ReleaseWatchers();
    void FolderWatchThread(ReleaseWatch* watch);
    void ReleaseWaitThread(ReleaseWatch* watch);
    void PostReleased(ReleaseWatch* watch);
    bool Listed(ReleaseWatch* watch) const;

    mutable std::shared_mutex m_lock;
    std::vector<std::unique_ptr<ReleaseWatch>> m_watches;
    int m_stopFd = -1; // an eventfd, readable once the program stops
};
