// The program started for another program: a client's first call starts `mirview /Automation`
// through the bus's activation file, with no window; later starts hand their files over to it;
// it ends when its last client is gone, or when calls stopped coming (stateless callers, a
// registered object its client left behind).
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/automatedstart_testing.h"
#include "automation/automation_testing.h"
#include "automation/dbusservice.h"
#include "framework/env_testing.h"
#include "mir_testdirs.h"

namespace {

using automationtest::AutomatedStart;
using automationtest::kClient;
using automationtest::kProgram;
using automationtest::kWelcome;
using ::testing::HasSubstr;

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

    // The client leaves: its registered object is kept until the program has been idle, then
    // the program ends by itself.
    m_client.write("quit\n");
    m_client.closeWriteChannel();
    ASSERT_TRUE(m_client.waitForFinished(30000));
    EXPECT_TRUE(ServerEnds()) << "the automated program is still running";
}

// A stateless caller that never makes an object: its call starts the program, which answers
// while it is called and ends once the calls stopped for the idle time.
TEST_F(AutomatedStart, AStatelessCallStartsTheProgramWhichEndsWhenCallsStop)
{
    const QStringList call = {"call", "--session", "--dest", "ZEL90.IF", "--object-path", "/ZEL90/IF",
                              "--method", "ZEL90.IF.InsertChar", "0", "65"};
    const QStringList pid = {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                             "ZEL90.IF"};
    automationtest::ChildResult r = automationtest::RunChild("gdbus", call, Environment());
    ASSERT_EQ(r.out.trimmed(), "(0,)") << qPrintable(r.err);
    r = automationtest::RunChild("gdbus", pid, Environment());
    ASSERT_TRUE(r.out.startsWith("(uint32 ")) << qPrintable(r.err);
    m_serverPid = r.out.mid(8).section(',', 0, 0).toLongLong();
    ASSERT_GT(m_serverPid, 0);
    // Calls a second apart (less than the idle time) keep it running.
    for (int i = 0; i < 3; ++i) {
        QThread::msleep(1000);
        r = automationtest::RunChild("gdbus", call, Environment());
        EXPECT_EQ(r.out.trimmed(), "(0,)") << qPrintable(r.err);
        r = automationtest::RunChild("gdbus", pid, Environment());
        EXPECT_EQ(r.out.mid(8).section(',', 0, 0).toLongLong(), m_serverPid) << "the same run answers";
    }
    EXPECT_TRUE(ServerEnds()) << "the automated program is still running";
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
