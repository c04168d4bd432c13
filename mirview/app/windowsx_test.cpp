// What a user meets at the program's windows, with real processes on a virtual X server (Xvfb)
// and real pointer and key events (xdotool): a start with files shows them without the open
// dialog and with the tip of the day while its box is ticked; a click into a document window
// makes it the one that File > Close (Ctrl+W) closes, and the caption names the document in
// front; a desktop that logs out (SIGTERM) ends the program as File > Exit does, and a display that
// goes away first still leaves the documents closed cleanly. Skipped where Xvfb or xdotool is not
// installed. Every process started here is ended here.
#include <signal.h>

#include <functional>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/procstate.h"
#include "docfile/openlock.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xvfb_testing.h"
#include "app/xwindows_testing.h"
#include "mir_testdirs.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
const QByteArray kCaption = "Mireth Viewer";

bool WaitUntil(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(100);
    }
    return true;
}

using xtest::Program;

// Documents some instance records as open, by path.
QStringList OpenDocuments()
{
    const QString launcher = QString(kMakerKey) + "\\" + kLauncherKey;
    QStringList files;
    for (const QString& instance : fw::ProfileSubKeys(fw::ProfileRoot::User, launcher))
        for (const QString& doc : fw::ProfileSubKeys(fw::ProfileRoot::User, launcher + "\\" + instance)) {
            const QString key = QString(kLauncherKey) + "\\" + instance + "\\" + doc;
            if (ReadProfileDwordKey(key, "Working", 0) == 1)
                files << ReadProfileStringKey(key, "Recent File");
        }
    return files;
}

class WindowsTest : public ::testing::Test {
protected:
    // One X server for the suite, which does not reset when its last client leaves (a program
    // started during the reset finds no display).
    static void SetUpTestSuite() { s_x = new fw::VirtualDisplay(170, {"-screen", "0", "1280x1024x24", "-noreset"}); }
    static void TearDownTestSuite()
    {
        delete s_x;
        s_x = nullptr;
    }

    void SetUp() override
    {
        if (m_x.Display().isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        // A known placement: the frame at the origin, 1024 x 768, not maximised (there is no
        // window manager); document windows open normal.
        xtest::PlaceFrameAtOrigin(1024, 768);
        fw::WriteProfileInt("ChildWinSize", "ChildWinStyle", 1);
        for (const char* name : {"a.mrt", "b.mrt"})
            ASSERT_TRUE(QFile::copy(kWelcome, m_dir.filePath(name)));
        ASSERT_TRUE(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void Start(Program& p, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_x.Display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        // A runtime folder of its own: the instance socket meets no other test's program.
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        p.process.setProcessEnvironment(env);
        p.process.start(kProgram, args);
        ASSERT_TRUE(p.process.waitForStarted());
    }
    void XDoTool(const QStringList& args)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_x.Display());
        tool.setProcessEnvironment(env);
        tool.start("xdotool", args);
        tool.waitForFinished(10000);
    }
    bool Shown(const QByteArray& title) { return xtest::ShownWindowTitles(m_x.Display()).contains(title); }

    static fw::VirtualDisplay* s_x;
    fw::TempProfile m_profile;
    fw::VirtualDisplay& m_x = *s_x;
    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
};

fw::VirtualDisplay* WindowsTest::s_x = nullptr;

} // namespace

TEST_F(WindowsTest, AStartWithFilesShowsThemWithTheTipAndWithoutTheOpenDialog)
{
    // Fresh settings: the tip's start-up box is ticked.
    Program p;
    Start(p, {m_dir.filePath("a.mrt")});
    ASSERT_TRUE(WaitUntil([&] { return Shown("Tip of the Day"); })) << "no tip at start-up";
    EXPECT_TRUE(Shown(kCaption + " - a.mrt"));
    // Closed by its close box (asked again until the window takes the request).
    ASSERT_TRUE(WaitUntil([&] {
        xtest::CloseWindowTitled(m_x.Display(), "Tip of the Day");
        QThread::msleep(400);
        return !Shown("Tip of the Day");
    }));
    // No open dialog follows: the files named were what the user asked for.
    QThread::msleep(3000);
    EXPECT_FALSE(Shown("Open"));
    EXPECT_TRUE(Shown(kCaption + " - a.mrt"));
    p.process.terminate();
    ASSERT_TRUE(p.process.waitForFinished(20000));

    // With the box cleared, and without files: no tip, and the open dialog asks for files.
    fw::WriteProfileInt("Tip", "StartUp", 1);
    Program q;
    Start(q, {});
    EXPECT_TRUE(xtest::CancelOpenDialog(m_x.Display()));
    EXPECT_FALSE(Shown("Tip of the Day"));
    q.process.terminate();
    q.process.waitForFinished(20000);
}

TEST_F(WindowsTest, AClickBringsItsWindowToTheFrontAndCloseClosesThatDocument)
{
    fw::WriteProfileInt("Tip", "StartUp", 1);
    const QString a = m_dir.filePath("a.mrt"), b = m_dir.filePath("b.mrt");
    Program p;
    Start(p, {a, b});
    // The window opened last is in front, and the caption names it.
    ASSERT_TRUE(WaitUntil([&] { return Shown(kCaption + " - b.mrt"); }))
        << xtest::ShownWindowTitles(m_x.Display()).join(", ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return OpenDocuments().size() == 2; }));
    // Window > Tile Vertically (the menu bar's fourth title, the menu's third entry): the window
    // in front (b) on the left, a on the right. A click into a's text brings it to the front.
    XDoTool({"mousemove", "146", "8", "click", "1"});
    QThread::msleep(1000);
    XDoTool({"mousemove", "200", "73", "click", "1"});
    QThread::msleep(1000);
    EXPECT_TRUE(Shown(kCaption + " - b.mrt"));
    XDoTool({"mousemove", "700", "400", "click", "1"});
    ASSERT_TRUE(WaitUntil([&] { return Shown(kCaption + " - a.mrt"); }, 20000))
        << xtest::ShownWindowTitles(m_x.Display()).join(", ").toStdString();
    // Ctrl+W closes the document in front: a, not b.
    XDoTool({"key", "ctrl+w"});
    ASSERT_TRUE(WaitUntil([&] { return OpenDocuments() == QStringList{b}; }, 20000)) << OpenDocuments().join(", ").toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Shown(kCaption + " - b.mrt"); }, 20000));
    p.process.terminate();
    p.process.waitForFinished(20000);
}

TEST_F(WindowsTest, ADesktopThatLogsOutEndsTheProgramAsExitDoes)
{
    fw::WriteProfileInt("Tip", "StartUp", 1);
    const QString a = m_dir.filePath("a.mrt");
    const QString lock = TCOpenLock::LockFilePath(a);
    Program p;
    Start(p, {a});
    ASSERT_TRUE(WaitUntil([&] { return OpenDocuments().contains(a); }));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(lock); }, 20000)) << "the open lock is not where it was expected";
    kill(pid_t(p.process.processId()), SIGTERM);
    // An orderly end: a sanitised build on a loaded machine takes a while for it.
    ASSERT_TRUE(p.process.waitForFinished(90000));
    EXPECT_EQ(p.process.exitStatus(), QProcess::NormalExit) << "the signal killed the program";
    EXPECT_EQ(p.process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(lock)) << "the open lock was left behind";
    EXPECT_TRUE(OpenDocuments().isEmpty()) << "the instance's records were left behind";

    // Also while a modal dialog is up (the tip at start-up).
    fw::WriteProfileInt("Tip", "StartUp", 0);
    Program q;
    Start(q, {a});
    ASSERT_TRUE(WaitUntil([&] { return Shown("Tip of the Day"); }));
    kill(pid_t(q.process.processId()), SIGTERM);
    ASSERT_TRUE(q.process.waitForFinished(90000));
    EXPECT_EQ(q.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(q.process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(lock));
}

TEST_F(WindowsTest, AnEndWhileTheDisplayGoesAwayClosesTheDocumentsCleanly)
{
    // The display of its own goes away under the program (the desktop session ends) and the
    // program is told to end: the window system's end of the process leaves the documents to the
    // program's last clean-up, which must not use what has already gone (the sanitised build
    // reports it on stderr and ends non-zero).
    auto display = std::make_unique<fw::VirtualDisplay>(230, QStringList{"-screen", "0", "1280x1024x24"});
    if (display->Display().isEmpty())
        GTEST_SKIP() << "no second virtual display";
    fw::WriteProfileInt("Tip", "StartUp", 0);
    const QString a = m_dir.filePath("a.mrt");
    const QString lock = TCOpenLock::LockFilePath(a);
    Program p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display->Display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", m_runtime.path());
    p.process.setProcessEnvironment(env);
    p.process.start(kProgram, {a});
    ASSERT_TRUE(p.process.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return OpenDocuments().contains(a); }));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(lock); }, 20000));
    display.reset();
    kill(pid_t(p.process.processId()), SIGTERM);
    ASSERT_TRUE(p.process.waitForFinished(90000));
    const QString err = QString::fromLocal8Bit(p.process.readAllStandardError());
    EXPECT_EQ(p.process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_FALSE(err.contains("AddressSanitizer")) << err.toStdString();
    EXPECT_FALSE(err.contains("runtime error")) << err.toStdString();
    // Whichever way it ended, the document was closed: its open lock went with it.
    EXPECT_FALSE(QFile::exists(lock)) << "the open lock was left behind\n" << err.toStdString();
}
