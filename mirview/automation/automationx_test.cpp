// The program started for another program: a client's first call starts `mirview /Automation`
// through the bus's activation file, with no window; later starts hand their files over to it;
// it ends when its last client is gone.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/automation_testing.h"
#include "automation/dbusservice.h"
#include "framework/env_testing.h"
#include "mir_testdirs.h"

namespace {

using ::testing::HasSubstr;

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
        env.remove("DISPLAY");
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
    int HandOver(const QString& file)
    {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(kProgram, {"/o", file});
        if (!p.waitForFinished(120000))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QTemporaryDir m_data, m_runtime, m_config, m_files;
    QProcess m_daemon, m_client;
    QString m_address;
    QStringList m_lines;
    qint64 m_serverPid = 0;
};

TEST_F(AutomatedStart, AClientsCallStartsTheProgramWhichEndsWhenTheClientLeaves)
{
    m_client.setProcessEnvironment(Environment());
    m_client.start("/usr/bin/python3", {kClient});
    ASSERT_TRUE(m_client.waitForStarted());
    ASSERT_THAT(WaitFor("object").toStdString(), HasSubstr("/ZEL90/IF/"));
    const QString server = WaitFor("server");
    ASSERT_TRUE(server.startsWith("server ")) << qPrintable(server);
    m_serverPid = server.mid(7).toLongLong();
    ASSERT_GT(m_serverPid, 0);
    EXPECT_EQ(ServerCommandLine(), kProgram + " /Automation");

    // A hand-over before SetConnectPoint: the file opens, no event.
    EXPECT_EQ(HandOver(m_files.filePath("one.mrt")), 0);
    m_client.write("call RemoveEvent a b c\n");
    WaitFor("reply");
    EXPECT_FALSE(HasLine("event"));
    // Connected: the next open tells this client.
    m_client.write("connect\n");
    EXPECT_EQ(WaitFor("reply").toStdString(), "reply 1");
    EXPECT_EQ(HandOver(m_files.filePath("two.mrt")), 0);
    EXPECT_EQ(WaitFor("event").toStdString(), "event 1 Document Init");

    // The client leaves: the program ends by itself.
    m_client.write("quit\n");
    m_client.closeWriteChannel();
    ASSERT_TRUE(m_client.waitForFinished(30000));
    QElapsedTimer clock;
    clock.start();
    while (QFile::exists(QStringLiteral("/proc/%1").arg(m_serverPid)) && clock.elapsed() < 120000)
        QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(m_serverPid))) << "the automated program is still running";
}

TEST(AutomationSwitches, EmbeddingEndsWithoutAWindowAndHelpListsBoth)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(kProgram, {"/Embedding"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_THAT(QString::fromUtf8(p.readAllStandardError()).toStdString(), HasSubstr("not available on this system"));
    p.start(kProgram, {"--help"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string help = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
    EXPECT_THAT(help, HasSubstr("/Automation"));
    EXPECT_THAT(help, HasSubstr("/Embedding"));
}

} // namespace
