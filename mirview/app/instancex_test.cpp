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
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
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
#include "pictures/pageimages_testdoc.h"
#include "mir_testdirs.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
// SIGTERM ends an instance as File > Exit does (documents closed, records settled): a sanitised
// build on a loaded machine takes seconds for it.
constexpr int kOrderlyExitMs = 60000;

using xtest::Program;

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
    fw::VirtualDisplay m_x{120, {"-screen", "0", "1280x1024x24"}};
    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
};

// The whole screen through ImageMagick's import; a null image without it.
QImage Shot(const QString& display, const QString& file)
{
    if (QStandardPaths::findExecutable("import").isEmpty())
        return {};
    QProcess import;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    import.setProcessEnvironment(env);
    import.start("import", {"-window", "root", file});
    import.waitForFinished(20000);
    return QImage(file);
}

// The bounding box of the pixels of one colour (give or take a little), empty when none.
QRect BoxOf(const QImage& img, QRgb colour)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40
                && std::abs(qBlue(p) - qBlue(colour)) < 40)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Three A4 pages: a blue picture near the top of page 1, a green one near the top of page 2 and a
// text box under it on every page.
void WriteThreePageDocument(const QString& path)
{
    pagetest::PageDoc doc;
    doc.Make(3, false);
    doc.AddPicture(2, {6000, 1440, 9000, 3000}, 0x00FF00);
    ASSERT_TRUE(doc.Doc().SaveToCompoundFile(path));
}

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
    EXPECT_TRUE(a.process.waitForFinished(kOrderlyExitMs));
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
    EXPECT_TRUE(c.process.waitForFinished(kOrderlyExitMs));
}

// /G2 and /V handed to a running instance: the document opens at page 2 in viewer mode (no frame
// boundaries), like the same document handed over without /V opens at page 2 for editing (with
// them). The hand-over goes through the main frame's handler of other starts' command lines.
TEST_F(InstanceTest, HandedOverStartPageAndViewerModeTakeEffect)
{
    Program a;
    StartInstance(a, m_dir.filePath("first.mrt"));
    const QString viewer = m_dir.filePath("viewer.mrt"), editing = m_dir.filePath("editing.mrt");
    WriteThreePageDocument(viewer);
    WriteThreePageDocument(editing);
    auto handOver = [&](const QStringList& args, const QString& file, const QString& shot) {
        Program p;
        p.process.setProcessEnvironment(Environment(false));
        p.process.start(kProgram, args + QStringList{file});
        EXPECT_TRUE(p.process.waitForFinished(60000));
        EXPECT_EQ(p.process.exitCode(), 0);
        EXPECT_FALSE(WaitForOpen(file).isEmpty());
        // The page settles: green (page 2's picture) shown, and the screen no longer changing.
        QImage img, previous;
        for (int i = 0; i < 80; ++i) {
            QThread::msleep(250);
            img = Shot(m_x.Display(), shot);
            if (!img.isNull() && !BoxOf(img, qRgb(0, 255, 0)).isEmpty() && img == previous)
                break;
            previous = img;
        }
        QFile::remove(QStringLiteral(MIR_BINARY_DIR "/") + QFileInfo(shot).fileName());
        QFile::copy(shot, QStringLiteral(MIR_BINARY_DIR "/") + QFileInfo(shot).fileName());
        return img;
    };
    const QImage v = handOver({"/G2", "/V"}, viewer, m_dir.filePath("instancex-viewer.png"));
    if (v.isNull())
        GTEST_SKIP() << "ImageMagick's import is not installed";
    const QImage e = handOver({"/o", "/G2"}, editing, m_dir.filePath("instancex-editing.png"));
    for (const QImage* img : {&v, &e}) {
        SCOPED_TRACE(img == &v ? "viewer" : "editing");
        // Page 2 fills the top of the window: its green picture shows, page 1's blue one does not.
        const QRect green = BoxOf(*img, qRgb(0, 255, 0));
        ASSERT_FALSE(green.isEmpty());
        EXPECT_LT(green.top(), img->height() / 2);
        EXPECT_TRUE(BoxOf(*img, qRgb(0, 0, 255)).isEmpty());
    }
    // The text box of page 2, placed by the green picture ((6000, 1440) to (9000, 3000) twips): its
    // bottom edge at 6000 twips, from 1440 to 10000 twips across, below its one line of text.
    // Editing shows its boundary, viewing does not.
    auto boundary = [](const QImage& img) {
        const QRect g = BoxOf(img, qRgb(0, 255, 0));
        const double scale = double(g.width()) / 3000;
        const auto x = [&](int twips) { return g.left() + int((twips - 6000) * scale + 0.5); };
        const int y = g.top() + int((6000 - 1440) * scale + 0.5);
        int marked = 0;
        for (int px = x(3000); px < x(9000); ++px)
            for (int dy = -3; dy <= 3; ++dy)
                if (qGray(img.pixel(px, y + dy)) < 235)
                    ++marked;
        return marked;
    };
    EXPECT_GT(boundary(e), 10) << "the editing view shows the text box's boundary";
    EXPECT_EQ(boundary(v), 0) << "the viewer shows none";
    EXPECT_EQ(OpenDocuments().size(), 1u);
    a.process.terminate();
    EXPECT_TRUE(a.process.waitForFinished(kOrderlyExitMs));
}

// While the running instance shows a modal box (here the tip of the day at start-up), a second
// start is answered at once and ends; the file opens in the running instance once the box is
// gone, and no second instance ever runs.
TEST_F(InstanceTest, ABusyInstanceTakesTheFileAtOnceAndOpensItWhenFree)
{
    fw::WriteProfileInt("Tip", "StartUp", 0);
    const auto tipShown = [this] { return xtest::ShownWindowTitles(m_x.Display()).contains("Tip of the Day"); };
    Program a;
    a.process.setProcessEnvironment(Environment(true));
    a.process.start(kProgram, {m_dir.filePath("first.mrt")});
    ASSERT_TRUE(a.process.waitForStarted());
    const QString instance = WaitForOpen(m_dir.filePath("first.mrt"));
    ASSERT_FALSE(instance.isEmpty());
    // The tip comes up after the first document opened.
    QElapsedTimer shown;
    shown.start();
    while (!tipShown() && shown.elapsed() < 30000)
        QThread::msleep(100);
    ASSERT_TRUE(tipShown());
    Program b;
    b.process.setProcessEnvironment(Environment(false));
    QElapsedTimer clock;
    clock.start();
    b.process.start(kProgram, {"/o", m_dir.filePath("second.mrt")});
    ASSERT_TRUE(b.process.waitForFinished(60000));
    const qint64 took = clock.elapsed();
    std::fprintf(stderr, "the second start ended after %lld ms\n", static_cast<long long>(took));
    EXPECT_EQ(b.process.exitCode(), 0);
    // Well under the half minute a start once waited for an answer, allowing for a loaded machine
    // and the sanitizers.
    EXPECT_LT(took, 10000);
    // Nobody opened it yet: the running instance waits for its box, the other start did not.
    EXPECT_TRUE(WaitForOpen(m_dir.filePath("second.mrt"), 1000).isEmpty());
    EXPECT_EQ(OpenDocuments().size(), 1u);
    // Closed by its close box (asked again until the window takes the request).
    for (int i = 0; i < 100 && tipShown(); ++i) {
        xtest::CloseWindowTitled(m_x.Display(), "Tip of the Day");
        QThread::msleep(300);
    }
    ASSERT_FALSE(tipShown());
    EXPECT_EQ(WaitForOpen(m_dir.filePath("second.mrt")), instance);
    EXPECT_EQ(OpenDocuments().size(), 1u);
    a.process.terminate();
    EXPECT_TRUE(a.process.waitForFinished(kOrderlyExitMs));
}

