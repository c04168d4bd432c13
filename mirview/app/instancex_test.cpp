// The real program as separate processes: a second start hands its file to the running instance
// and ends; a start after the running instance was killed takes over its socket. Under a virtual
// X server (Xvfb); skipped where it is not installed. Every process started here is ended here.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/procstate.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xvfb_testing.h"
#include "app/xwindows_testing.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

// A started program that is killed (and waited for) when the test leaves, whatever happened.
struct Program {
    QProcess process;
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

// Each instance's documents recorded as open (by their "Recent File").
std::map<QString, QStringList> OpenDocuments()
{
    const QString launcher = QString(kMakerKey) + "\\" + kLauncherKey;
    std::map<QString, QStringList> out;
    for (const QString& instance : fw::ProfileSubKeys(fw::ProfileRoot::User, launcher)) {
        QStringList& files = out[instance];
        for (const QString& doc : fw::ProfileSubKeys(fw::ProfileRoot::User, launcher + "\\" + instance)) {
            const QString key = QString(kLauncherKey) + "\\" + instance + "\\" + doc;
            if (ReadProfileDwordKey(key, "Working", 0) == 1)
                files << ReadProfileStringKey(key, "Recent File");
        }
    }
    return out;
}

// Waits until some instance has the file open; the instance's key, or empty.
QString WaitForOpen(const QString& path, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    do {
        for (const auto& [instance, files] : OpenDocuments())
            if (files.contains(path))
                return instance;
        QThread::msleep(100);
    } while (clock.elapsed() < ms);
    return {};
}

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (m_x.Display().isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(m_dir.isValid() && m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* name : {"first.mrt", "second.mrt", "third.mrt"})
            ASSERT_TRUE(QFile::copy(kWelcome, m_dir.filePath(name)));
        // No tip of the day: an instance that waits for nobody.
        fw::WriteProfileInt("Tip", "StartUp", 1);
    }

    QProcessEnvironment Environment(bool window) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        if (window) {
            env.insert("DISPLAY", m_x.Display());
            env.insert("QT_QPA_PLATFORM", "xcb");
        } else {
            env.remove("DISPLAY");
            env.insert("QT_QPA_PLATFORM", "offscreen");
        }
        return env;
    }
    // An instance in a window with its file open (a start with a file asks for none).
    void StartInstance(Program& p, const QString& file)
    {
        p.process.setProcessEnvironment(Environment(true));
        p.process.start(kProgram, {file});
        ASSERT_TRUE(p.process.waitForStarted());
        ASSERT_FALSE(WaitForOpen(file).isEmpty());
    }
    // `mirview /o file` without a screen: its exit code (-1 when it did not end). It must end
    // long before the 30 s a start waits for an instance's answer; on a quiet machine it takes
    // well under 5 s, a loaded one is given more.
    int HandOver(const QString& file)
    {
        Program p;
        p.process.setProcessEnvironment(Environment(false));
        QElapsedTimer clock;
        clock.start();
        p.process.start(kProgram, {"/o", file});
        if (!p.process.waitForFinished(60000))
            return -1;
        EXPECT_LT(clock.elapsed(), 20000) << "the start waited for an answer";
        std::fprintf(stderr, "hand-over start ended after %lld ms\n", static_cast<long long>(clock.elapsed()));
        return p.process.exitStatus() == QProcess::NormalExit ? p.process.exitCode() : -1;
    }

    fw::TempProfile m_profile;
    fw::VirtualDisplay m_x{120};
    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
};

} // namespace

TEST_F(InstanceTest, ASecondStartHandsItsFileToTheRunningInstanceAndEnds)
{
    Program a;
    StartInstance(a, m_dir.filePath("first.mrt"));
    const QString instance = WaitForOpen(m_dir.filePath("first.mrt"));

    EXPECT_EQ(HandOver(m_dir.filePath("second.mrt")), 0);
    EXPECT_EQ(WaitForOpen(m_dir.filePath("second.mrt")), instance);
    EXPECT_EQ(OpenDocuments().size(), 1u) << "the second start left an instance behind";
    a.process.terminate();
    EXPECT_TRUE(a.process.waitForFinished(10000));
}

TEST_F(InstanceTest, AStartAfterTheInstanceWasKilledTakesItsSocketOver)
{
    {
        Program a;
        StartInstance(a, m_dir.filePath("first.mrt"));
        ::kill(pid_t(a.process.processId()), SIGKILL);
        a.process.waitForFinished(5000);
    }
    // The killed instance's socket file is still there; the next instance replaces it.
    Program c;
    StartInstance(c, m_dir.filePath("second.mrt"));
    const QString instance = WaitForOpen(m_dir.filePath("second.mrt"));
    EXPECT_EQ(HandOver(m_dir.filePath("third.mrt")), 0);
    EXPECT_EQ(WaitForOpen(m_dir.filePath("third.mrt")), instance);
    c.process.terminate();
    EXPECT_TRUE(c.process.waitForFinished(10000));
}
