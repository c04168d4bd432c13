// The program's frames on a real X screen (Xvfb): the main frame with its menu bar, tool bars and
// status bar, two document windows with their tabs and navigation strips. Photographed with
// ImageMagick's import; the picture is kept for a person to look at. Skipped where Xvfb or import
// is not installed.
#include <functional>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xvfb_testing.h"
#include "app/xwindows_testing.h"
#include "mir_testdirs.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
const QString kKeep = QStringLiteral(MIR_BINARY_DIR "/framesx-two-documents.png");

QImage Shot(const QString& display, const QString& file)
{
    QProcess import;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    import.setProcessEnvironment(env);
    import.start("import", {"-window", "root", file});
    import.waitForFinished(20000);
    return QImage(file);
}

int Count(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(image.pixel(x, y)))
                ++n;
    return n;
}

bool Dark(QRgb p) { return qGray(p) < 80; }
bool Light(QRgb p) { return qGray(p) > 180; }
bool White(QRgb p) { return qRed(p) > 250 && qGreen(p) > 250 && qBlue(p) > 250; }

// Waits until the screen shows the laid-out frame and has stopped changing.
QImage Settled(const QString& display, const QString& file)
{
    QImage shot, previous;
    for (int i = 0; i < 120; ++i) {
        QThread::msleep(250);
        shot = Shot(display, file);
        // A light menu bar with its titles, and no change since the last picture.
        if (!shot.isNull() && shot == previous && Count(shot, QRect(0, 0, 1024, 20), Light) > 10000
            && Count(shot, QRect(0, 0, 400, 20), Dark) > 30)
            break;
        previous = shot;
    }
    return shot;
}

// The row of the tab bar: the lowest row above the status bar whose left end (the spin) is not
// the status bar's colour; -1 when none.
int TabRow(const QImage& shot)
{
    // Above the status bar (its bottom 16 rows), whose panes show their texts from the start.
    for (int y = shot.height() - 17; y > shot.height() - 80; --y)
        if (Count(shot, QRect(30, y, 150, 1), Dark) > 10)
            return y;
    return -1;
}

} // namespace

TEST(FramesOnScreen, MenuBarsStatusBarAndTwoWindowsWithTabsAndStrips)
{
    fw::VirtualDisplay x(140, {"-screen", "0", "1024x768x24"});
    if (x.Display().isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed";
    fw::TempProfile profile;
    // No tip of the day over the windows.
    fw::WriteProfileInt("Tip", "StartUp", 1);
    // A known placement: the whole screen, not maximised (there is no window manager).
    xtest::PlaceFrameAtOrigin(1024, 768);
    QTemporaryDir dir;
    // Copies of their own: other tests open the sample at the same time, and a lock let go by one
    // of them would put the release question over these windows.
    const QString welcome = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, welcome));
    const QString copy = dir.filePath("copy.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, copy));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Core pointer events, so that a click sent to the window counts as the user's.
    env.insert("QT_XCB_NO_XI2", "1");
    program.setProcessEnvironment(env);
    program.start(kProgram, {welcome, copy});
    ASSERT_TRUE(program.waitForStarted());
    const QImage shot = Settled(x.Display(), dir.filePath("shot.png"));
    QFile::remove(kKeep);
    QFile::copy(dir.filePath("shot.png"), kKeep);
    ASSERT_FALSE(shot.isNull());
    // Menu bar: text along the top; the start-up bar below it with its pictures.
    EXPECT_GT(Count(shot, QRect(0, 0, 400, 20), Dark), 50) << kKeep.toStdString();
    EXPECT_GT(Count(shot, QRect(0, 22, 300, 24), Dark), 40);
    // Status bar: a light band along the bottom.
    EXPECT_GT(Count(shot, QRect(0, 752, 1024, 14), Light), 10000);
    // Navigation strip: the column of buttons at the top of the vertical scroll bar, with pictures.
    const QRect strip(1006, 50, 18, 130);
    EXPECT_GT(Count(shot, strip, Dark), 30);
    // Tabs: two, their texts dark; the active window's tab (the second document) is white.
    const int row = TabRow(shot);
    ASSERT_GT(row, 600) << kKeep.toStdString();
    const QRect tabs(24, row - 8, 300, 14);
    EXPECT_GT(Count(shot, tabs, Dark), 60);
    const QRect firstTab(30, row - 6, 70, 10), secondTab(125, row - 6, 50, 10);
    const int firstWhite = Count(shot, firstTab, White), secondWhite = Count(shot, secondTab, White);
    EXPECT_GT(secondWhite, firstWhite);

    // Clicking the first tab brings its window to the front: its tab becomes the white one.
    const xcb_window_t window = xtest::TopLevelOfSize(x.Display(), 1024, 768);
    ASSERT_NE(window, xcb_window_t(XCB_NONE));
    xtest::Click(x.Display(), window, 60, row - 2);
    // On a loaded machine the screen may settle before the click is handled: look again a while.
    QImage after = Settled(x.Display(), dir.filePath("after.png"));
    for (int i = 0; i < 40 && Count(after, firstTab, White) <= Count(after, secondTab, White); ++i) {
        QThread::msleep(250);
        after = Settled(x.Display(), dir.filePath("after.png"));
    }
    QFile::remove(QStringLiteral(MIR_BINARY_DIR "/framesx-after-click.png"));
    QFile::copy(dir.filePath("after.png"), QStringLiteral(MIR_BINARY_DIR "/framesx-after-click.png"));
    EXPECT_GT(Count(after, firstTab, White), Count(after, secondTab, White));
    program.terminate();
    program.waitForFinished(10000);
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}
