// The program's real start-up in a window: under a virtual X server (Xvfb), photographed with
// ImageMagick's import. Skipped where Xvfb is not installed.
#include <signal.h>
#include <xcb/xcb.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/procstate.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xvfb_testing.h"
#include "app/xwindows_testing.h"
#include "mir_testdirs.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

// A virtual X server with a screen to photograph.
class VirtualDisplay : public fw::VirtualDisplay {
public:
    VirtualDisplay() : fw::VirtualDisplay(90, {"-screen", "0", "1280x1024x24"})
    {
        if (QStandardPaths::findExecutable("import").isEmpty())
            m_usable = false;
    }
    QString Usable() const { return m_usable ? Display() : QString(); }

    // The whole screen.
    QImage Shot(const QString& file) const
    {
        QProcess import;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", Display());
        import.setProcessEnvironment(env);
        import.start("import", {"-window", "root", file});
        import.waitForFinished(20000);
        return QImage(file);
    }

private:
    bool m_usable = true;
};

QProcessEnvironment WindowEnvironment(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

// Dark pixels in a rectangle of the picture.
int DarkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 80)
                ++dark;
    return dark;
}

// Dark pixels of text on paper: only counted where the area is mostly white, so an empty (black)
// screen has none.
int TextPixels(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    int white = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) > 200)
                ++white;
    return white * 2 > r.width() * r.height() ? DarkPixels(image, r) : 0;
}

// Waits until the program's window shows dark text in the top third of the screen and has
// stopped changing.
QImage WaitForPage(const VirtualDisplay& x, const QString& file)
{
    QImage shot, previous;
    for (int i = 0; i < 60; ++i) {
        QThread::msleep(250);
        shot = x.Shot(file);
        if (!shot.isNull() && TextPixels(shot, QRect(0, 60, shot.width(), shot.height() / 3)) > 500 && shot == previous)
            break;
        previous = shot;
    }
    return shot;
}

int InstanceCount()
{
    return int(fw::ProfileSubKeys(fw::ProfileRoot::User, QString(kMakerKey) + "\\" + kLauncherKey).size());
}

// Instances whose documents are recorded as open ("Working" with a path).
int InstancesWithDocuments()
{
    const QString launcher = QString(kMakerKey) + "\\" + kLauncherKey;
    int n = 0;
    for (const QString& instance : fw::ProfileSubKeys(fw::ProfileRoot::User, launcher)) {
        for (const QString& doc : fw::ProfileSubKeys(fw::ProfileRoot::User, launcher + "\\" + instance)) {
            const QString key = QString(kLauncherKey) + "\\" + instance + "\\" + doc;
            if (ReadProfileDwordKey(key, "Working", 0) == 1 && !ReadProfileStringKey(key, "Recent File").isEmpty()) {
                ++n;
                break;
            }
        }
    }
    return n;
}

} // namespace

TEST(StartUpInAWindow, ShowsTheFirstPageAndOpensAtTheStartPage)
{
    VirtualDisplay x;
    if (x.Usable().isEmpty())
        GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed";
    fw::TempProfile profile;
    // No tip of the day over the page.
    fw::WriteProfileInt("Tip", "StartUp", 1);
    QTemporaryDir dir;
    // A copy of its own: a lock on the sample let go by another test would ask over the page.
    const QString welcome = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, welcome));
    QImage pages[2];
    QString output;
    for (int i = 0; i < 2; ++i) {
        QProcess program;
        program.setProcessEnvironment(WindowEnvironment(x.Display()));
        QStringList args{welcome};
        if (i == 1)
            args.prepend("/G2");
        program.start(kProgram, args);
        ASSERT_TRUE(program.waitForStarted());
        pages[i] = WaitForPage(x, dir.filePath(QStringLiteral("page%1.png").arg(i + 1)));
        program.terminate();
        program.waitForFinished(10000);
        output += QString::fromUtf8(program.readAllStandardError());
    }
    // Kept for a person to look at.
    const QString keep = QStringLiteral(MIR_BINARY_DIR "/startupx-welcome.png");
    QFile::remove(keep);
    QFile::copy(dir.filePath("page1.png"), keep);
    QFile::remove(QStringLiteral(MIR_BINARY_DIR "/startupx-page2.png"));
    QFile::copy(dir.filePath("page2.png"), QStringLiteral(MIR_BINARY_DIR "/startupx-page2.png"));
    ASSERT_FALSE(pages[0].isNull());
    // The title line of page 1 (large bold text) lies near the top of the page.
    const QRect titleBand(0, 100, pages[0].width() / 2, 120);
    EXPECT_GT(TextPixels(pages[0], titleBand), 2000) << "no text where page 1 begins; see " << keep.toStdString()
                                                     << "\n" << output.toStdString();
    // Page 2 starts with body text, not with the title.
    ASSERT_FALSE(pages[1].isNull());
    EXPECT_GT(TextPixels(pages[1], QRect(0, 60, pages[1].width(), pages[1].height() / 3)), 500);
    EXPECT_NE(pages[0].copy(titleBand), pages[1].copy(titleBand));
}

TEST(StartUpInAWindow, ANewStartListsTheDocumentsOfTheInstanceThatWasKilled)
{
    VirtualDisplay x;
    if (x.Usable().isEmpty())
        GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed";
    fw::TempProfile profile;
    fw::WriteProfileInt("Tip", "StartUp", 1);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
    const QString a = dir.filePath("a/welcome.mrt"), b = dir.filePath("b/welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, a) && QFile::copy(kWelcome, b));

    QProcess first, second;
    for (auto [program, path] : {std::pair{&first, a}, std::pair{&second, b}}) {
        program->setProcessEnvironment(WindowEnvironment(x.Display()));
        program->start(kProgram, {path});
        ASSERT_TRUE(program->waitForStarted());
    }
    // Both instances have written their records with their documents.
    for (int i = 0; i < 200 && InstancesWithDocuments() < 2; ++i)
        QThread::msleep(100);
    ASSERT_EQ(InstancesWithDocuments(), 2);
    ASSERT_EQ(first.state(), QProcess::Running) << "the first instance ended: " << first.readAllStandardError().toStdString();
    ASSERT_EQ(second.state(), QProcess::Running) << "the second instance ended: " << second.readAllStandardError().toStdString();
    kill(pid_t(second.processId()), SIGKILL);
    second.waitForFinished(5000);

    QProcess third;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    third.setProcessEnvironment(env);
    const QString c = dir.filePath("third.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, c));
    third.start(kProgram, {c});
    // A wait, not a speed check: a loaded machine may take its time. A start that does not end
    // shows what it wrote.
    if (!third.waitForFinished(120000)) {
        third.kill();
        third.waitForFinished(5000);
        first.terminate();
        first.waitForFinished(10000);
        FAIL() << "the third start did not end: " << third.readAllStandardError().toStdString();
    }
    EXPECT_EQ(third.exitCode(), 0);
    const QString err = QString::fromUtf8(third.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("had %1 open (state 3)").arg(b))) << err.toStdString();
    EXPECT_FALSE(err.contains(a)) << err.toStdString() << "\nthe first instance: "
                                  << (first.state() == QProcess::Running ? std::string("running")
                                                                         : first.readAllStandardError().toStdString());
    // The killed instance's records are gone after that start; the living one's stay.
    EXPECT_EQ(InstanceCount(), 1);
    first.terminate();
    first.waitForFinished(10000);
}
