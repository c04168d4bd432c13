// Ending on a signal: SIGTERM (a desktop logging out or a service manager stopping the program),
// SIGHUP and SIGINT reach the program through its event loop, which then ends the way File > Exit
// does, so open-lock files are removed and auto-save records settled. The signal handler only
// writes a byte into a pipe; everything else runs on the user-interface thread.
#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

class TerminationWatcher : public QObject {
public:
    // Catches the signals from now on; onSignal runs on the user-interface thread at each one.
    explicit TerminationWatcher(std::function<void()> onSignal, QObject* parent = nullptr);
    // The signals take their default action again.
    ~TerminationWatcher() override;
    TerminationWatcher(const TerminationWatcher&) = delete;
    TerminationWatcher& operator=(const TerminationWatcher&) = delete;

    // A signal came since the watcher was made.
    bool Requested() const { return m_requested; }

private:
    void OnReadable();

    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
    bool m_requested = false;
};
