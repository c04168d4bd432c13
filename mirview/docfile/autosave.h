// Background saves: an auto-save's document bytes, serialized on the user-interface thread, are
// written by a worker thread into a temporary file in the auto-save folder, which replaces the
// copy only when it is whole. The application keeps the pending jobs (one list, read by the
// workers' lookups, changed on the user-interface thread) and retires each when its worker
// reports back by a queued call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <QString>

struct TCSaveJob {
    QString path;     // the copy it replaces
    QString tempPath; // what the writer writes
    int fd = -1;      // the temporary file, made on the user-interface thread
    std::vector<uint8_t> bytes;
    std::atomic<int> cancel{0};
    std::atomic<bool> written{false};
    std::thread writer;
    qint64 writeNs = 0; // the writer's time
};

class TCBackgroundSaves {
public:
    static TCBackgroundSaves& Instance();
    ~TCBackgroundSaves();

    // Starts the writer; false (and nothing left behind) when it cannot.
    bool Start(std::unique_ptr<TCSaveJob> job);
    bool FindBackgroundSave(const QString& path) const;
    int Count() const;
    // A job's report on the user-interface thread: unlinked, joined and freed.
    void OnBackgroundSaveDone(int code, TCSaveJob* job);
    // Asks every pending job to stop (its temporary goes, the copy stays as it was).
    void CancelAll();
    // Exit: every writer joined, then the jobs freed.
    void WaitForBackgroundSaves();
    void ClearBackgroundSaves();

    // Test support: the writer stops after this many bytes and waits until the job is cancelled
    // (negative: never). Lets a test end a process half-way through a write.
    static void SetWriterPauseForTesting(qint64 bytes);
    // The writer time of the last job retired (benchmarks).
    qint64 LastWriteNs() const { return m_lastWriteNs; }

private:
    TCBackgroundSaves() = default;
    void Run(TCSaveJob* job);

    mutable std::shared_mutex m_lock;
    std::vector<std::unique_ptr<TCSaveJob>> m_jobs;
    qint64 m_lastWriteNs = 0;
};

// The auto-save folder with a trailing "/": "AutoSave/" in the user's document folder, made
// when missing; empty when it cannot be had.
QString AutoSaveFolder();
// Deletes the auto-save temporaries (".autosave-*") in a folder that no writer holds any more:
// what a run killed half-way through a copy left. The number deleted.
int SweepStaleAutoSaveTemporaries(const QString& folder);
