/*
 * Carries a signal from its handler to the event loop through a pipe: the handler's byte wakes the
 * notifier on the read end, and OnReadable then runs the callback. The pipe opens before the
 * handlers go in and closes after they come out. The notifier also marks the one watcher that owns
 * both ends, so a watcher without it tears nothing down.
 */
#include "app/termination.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe the handler writes into; -1 while no watcher lives.
int g_pipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    // The interrupted code may be about to check errno.
    errno = saved;
}

} // namespace

TerminationWatcher::TerminationWatcher(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // One watcher at a time: a second one watches nothing.
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

TerminationWatcher::~TerminationWatcher()
{
    if (!m_notifier)
        return;
    for (int s : kSignals)
        ::signal(s, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationWatcher::OnReadable()
{
    char bytes[16];
    // Signals that pile up before this runs share one callback.
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    m_requested = true;
    if (m_onSignal)
        m_onSignal();
}
