// Test helper: a virtual X server (Xvfb) on a free display for the lifetime of the object, for
// tests that need a real X display (windows photographed, the X clipboard, keyboard layouts).
// Display() is empty when Xvfb is not installed or did not start.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdio>

#include <unistd.h>

namespace fw {

class VirtualDisplay {
public:
    // `first`: the display number to try first (tests pick different ranges so that they can run
    // side by side).
    explicit VirtualDisplay(int first, const QStringList& extra = {})
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        for (int n = first + int(getpid() % 97); n < first + 300 && m_display.isEmpty(); n += 7) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            // The server's messages go to a file, shown when it ends before its test does.
            m_log = QDir::temp().filePath(QStringLiteral("mirview-xvfb-%1-%2.log").arg(n).arg(getpid()));
            m_server.setProcessChannelMode(QProcess::MergedChannels);
            m_server.setStandardOutputFile(m_log, QIODevice::Truncate);
            m_server.start(QStringLiteral("Xvfb"), QStringList{QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"),
                                                               QStringLiteral("tcp")} + extra);
            for (int i = 0; i < 50 && !QFile::exists(socket); ++i) {
                if (m_server.waitForFinished(100))
                    break;
            }
            // Another process may have started a server on the same number a moment before (both
            // saw it free): then ours ends as "already active" and the socket is the other's,
            // which goes when that process is done with it. The display is ours only while our
            // server runs and holds the display's lock.
            if (m_server.state() == QProcess::Running && QFile::exists(socket) && LockHolder(n) == m_server.processId()) {
                m_display = QStringLiteral(":%1").arg(n);
            } else {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
    }
    ~VirtualDisplay()
    {
        if (!m_display.isEmpty() && m_server.state() != QProcess::Running) {
            // A server gone before its test ended explains the test's failures: say why.
            QFile log(m_log);
            const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll().right(4000) : QByteArray();
            std::fprintf(stderr, "Xvfb %s ended before its test did (exit status %d); its last output:\n%s\n",
                         qPrintable(m_display), m_server.exitCode(), text.constData());
        }
        m_server.terminate();
        m_server.waitForFinished(5000);
        if (!m_log.isEmpty())
            QFile::remove(m_log);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const QString& Display() const { return m_display; }

private:
    // The process id written in the display's lock file; 0 when there is none.
    static qint64 LockHolder(int n)
    {
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
        return lock.open(QIODevice::ReadOnly) ? lock.readAll().trimmed().toLongLong() : 0;
    }

    QProcess m_server;
    QString m_display;
    QString m_log;
};

} // namespace fw
