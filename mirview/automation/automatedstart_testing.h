// Test fixture: a session bus of the test's own whose activation file starts the real program
// (`mirview /Automation`) off-screen with the test's folders when a client first calls; the
// program is ended at the end if it is still running.
#pragma once

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "automation/automation_testing.h"
#include "automation/dbusservice.h"
#include "framework/env_testing.h"
#include "mir_testdirs.h"

namespace automationtest {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
const QString kClient = QStringLiteral(MIR_SOURCE_DIR "/mirview/automation/dbusclient_testing.py");

class AutomatedStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() || !QFile::exists("/usr/bin/python3"))
            GTEST_SKIP() << "dbus-daemon or python3 is not installed";
        ASSERT_TRUE(m_data.isValid() && m_runtime.isValid() && m_config.isValid() && m_files.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* name : {"one.mrt", "two.mrt"})
            ASSERT_TRUE(QFile::copy(kWelcome, m_files.filePath(name)));
        // The activation file as every run writes it, in a data folder of the test's own.
        {
            fw::ScopedEnv data("XDG_DATA_HOME", m_data.path().toUtf8());
            ASSERT_TRUE(TCAutomationService::WriteActivationFile(kProgram));
        }
        QFile written(m_data.filePath("dbus-1/services/ZEL90.IF.service"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QStringLiteral("[D-BUS Service]\nName=ZEL90.IF\nExec=%1 /Automation\n").arg(kProgram).toUtf8());
        // A bus whose activated programs run off-screen with the test's folders.
        QProcessEnvironment env = Environment();
        m_daemon.setProcessEnvironment(env);
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(m_daemon.waitForStarted());
        ASSERT_TRUE(m_daemon.waitForReadyRead(20000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());
    }
    void TearDown() override
    {
        if (m_client.state() != QProcess::NotRunning) {
            m_client.kill();
            m_client.waitForFinished(5000);
        }
        // Only while that number is still our program's: once it ended, the number may be
        // another process's.
        if (m_serverPid > 0 && ServerCommandLine() == kProgram + " /Automation")
            ::kill(pid_t(m_serverPid), SIGKILL);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }
    // The command line of the process numbered m_serverPid; empty when there is none.
    QString ServerCommandLine() const
    {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(m_serverPid));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).replace(QChar(0), QChar(' ')).trimmed() : QString();
    }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", m_data.path());
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.insert("XDG_CONFIG_HOME", m_config.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("MIR_AUTOMATION_IDLE_SECONDS", "4");
        env.remove("DISPLAY");
        // The private print scheduler of the test, when it has one, is the program's too.
        for (const char* name : {"CUPS_SERVER", "MIR_CUPS_PDF_DIR"})
            if (qEnvironmentVariableIsSet(name))
                env.insert(name, qEnvironmentVariable(name));
        if (!m_address.isEmpty())
            env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        return env;
    }
    // The next output line of the client that starts with prefix (bounded).
    QString WaitFor(const QString& prefix, int ms = 120000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            while (m_client.canReadLine())
                m_lines << QString::fromUtf8(m_client.readLine()).trimmed();
            for (int i = 0; i < m_lines.size(); ++i)
                if (m_lines[i].startsWith(prefix))
                    return m_lines.takeAt(i);
            if (m_client.state() == QProcess::NotRunning && !m_client.canReadLine())
                break;
            m_client.waitForReadyRead(100);
        }
        return QStringLiteral("(nothing; seen: %1; stderr: %2)")
            .arg(m_lines.join(" / "), QString::fromUtf8(m_client.readAllStandardError()));
    }
    bool HasLine(const QString& prefix)
    {
        while (m_client.canReadLine())
            m_lines << QString::fromUtf8(m_client.readLine()).trimmed();
        for (const QString& l : m_lines)
            if (l.startsWith(prefix))
                return true;
        return false;
    }
    // Whether the automated program ended within two minutes.
    bool ServerEnds() const
    {
        QElapsedTimer clock;
        clock.start();
        while (ServerCommandLine() == kProgram + " /Automation" && clock.elapsed() < 120000)
            QThread::msleep(100);
        return ServerCommandLine() != kProgram + " /Automation";
    }
    int HandOver(const QString& file)
    {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(kProgram, {"/o", file});
        if (!p.waitForFinished(120000))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // `gdbus call` to the program instance: the reply as gdbus prints it, or "error: ..." when the
    // call failed. The first call starts the program; its process id is noted for the clean-up.
    QString Gdbus(const QString& method, const QStringList& args, int timeoutMs = 120000)
    {
        QStringList all = {"call", "--session", "--dest", "ZEL90.IF", "--object-path", "/ZEL90/IF",
                           "--timeout", QString::number(timeoutMs / 1000), "--method", "ZEL90.IF." + method, "--"};
        all += args;
        const ChildResult r = RunChild("gdbus", all, Environment(), timeoutMs + 10000);
        if (m_serverPid == 0) {
            const ChildResult pid = RunChild("gdbus",
                                             {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                              "/org/freedesktop/DBus", "--method",
                                              "org.freedesktop.DBus.GetConnectionUnixProcessID", "ZEL90.IF"},
                                             Environment());
            if (pid.out.startsWith("(uint32 "))
                m_serverPid = pid.out.mid(8).section(',', 0, 0).toLongLong();
        }
        return r.exitCode == 0 ? r.out.trimmed() : QStringLiteral("error: ") + r.err.trimmed();
    }

    QTemporaryDir m_data, m_runtime, m_config, m_files;
    QProcess m_daemon, m_client;
    QString m_address;
    QStringList m_lines;
    qint64 m_serverPid = 0;
};


} // namespace automationtest
