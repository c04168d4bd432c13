// Test fixtures of the automation service: a private session bus of the test's own (never the
// machine's), and a child process run while the test's event loop keeps serving calls.
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <QUuid>

namespace automationtest {

// A dbus-daemon of the test's own; its address in Address(), a connection to it in Bus().
class PrivateBus {
public:
    PrivateBus()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000))
            return;
        QElapsedTimer clock;
        clock.start();
        while (!m_daemon.canReadLine() && clock.elapsed() < 20000)
            m_daemon.waitForReadyRead(500);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_address.isEmpty())
            return;
        m_name = QStringLiteral("automation-test-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_name));
    }
    ~PrivateBus()
    {
        m_bus.reset();
        if (!m_name.isEmpty())
            QDBusConnection::disconnectFromBus(m_name);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool IsUp() const { return m_bus && m_bus->isConnected(); }
    const QString& Address() const { return m_address; }
    QDBusConnection& Bus() { return *m_bus; }
    // The environment of a child that talks to this bus.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return env;
    }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_name;
    std::unique_ptr<QDBusConnection> m_bus;
};

struct ChildResult {
    int exitCode = -1; // -1: did not end in time, or crashed
    QString out;
    QString err;
};

// Runs a program to its end while this thread's events are processed (the service under test
// answers from here); bounded generously.
inline ChildResult RunChild(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                            int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ChildResult r;
    if (!p.waitForStarted(10000))
        return r;
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(5);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// `gdbus call` on the test's bus: the reply as gdbus prints it.
inline ChildResult GdbusCall(const PrivateBus& bus, const QString& path, const QString& method, const QStringList& args)
{
    QStringList all = {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                       QStringLiteral("ZEL90.IF"), QStringLiteral("--object-path"), path,
                       QStringLiteral("--method"), QStringLiteral("ZEL90.IF.") + method};
    all += args;
    return RunChild(QStringLiteral("gdbus"), all, bus.Environment());
}

} // namespace automationtest
