// The contents dialog in a real window: the test starts a virtual X server, runs itself there to
// show the dialog and photograph the screen with ImageMagick's import, and compares the sample
// in the photograph with the sample drawn offscreen through the device context.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "dialogs/indexdialogs.h"
#include "fields/generated_testing.h"
#include "framework/gdi/dc.h"
#include "framework/xvfb_testing.h"

namespace {

// Set for the child process, where it names the shared directory; its presence decides which of
// the two tests runs and which skips.
constexpr char kChildDirVariable[] = "MIR_TOC_WINDOW_DIR";

// Dark needs each channel below 96, and paper is pure white with the alpha byte ignored; what lies
// between, such as the grey of smoothed edges, is neither.
bool IsDark(QRgb c) { return qRed(c) < 96 && qGreen(c) < 96 && qBlue(c) < 96; }
bool IsPaper(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

// Run by the test below on the virtual display.
TEST(ContentsWindow, ShowsTheDialogForThePhotograph)
{
    const QString dir = qEnvironmentVariable(kChildDirVariable);
    if (dir.isEmpty())
        GTEST_SKIP() << "run by ContentsWindow.TheSampleShowsWhatTheDeviceContextDrew";
    // The offscreen drawing uses the same strings; different texts would put the ink in different
    // places.
    gentest::ScopedProgramStrings strings;
    TCTocDlg r;
    // The offscreen drawing in the test below expects the same leader, so the two must change
    // together.
    r.leader = 1;
    CTocWindow window(r);
    window.resize(420, 420);
    window.show();
    QElapsedTimer clock;
    clock.start();
    // Showing, exposing and painting happen through events, so the loop runs for 1.5 seconds
    // before the screen is photographed.
    while (clock.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    auto* sample = window.findChild<TCSampleControl*>(QStringLiteral("11410"));
    ASSERT_TRUE(sample);
    // The photograph is of the whole root window, so the sample's place is written in screen
    // coordinates.
    const QPoint at = sample->mapToGlobal(QPoint(0, 0));
    QFile where(dir + QStringLiteral("/sample.txt"));
    ASSERT_TRUE(where.open(QIODevice::WriteOnly));
    where.write(QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(sample->width()).arg(sample->height()).toUtf8());
    where.close();
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), dir + QStringLiteral("/shot.png")});
    ASSERT_TRUE(import.waitForFinished(30000));
    ASSERT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
}

TEST(ContentsWindow, TheSampleShowsWhatTheDeviceContextDrew)
{
    // The child carries the variable, so it cannot start a further child from here.
    if (!qEnvironmentVariable(kChildDirVariable).isEmpty())
        GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        GTEST_SKIP() << "ImageMagick's import is not installed (scripts/deps installs it)";
    fw::VirtualDisplay display(151, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                     QStringLiteral("-dpi"), QStringLiteral("96")});
    if (display.Display().isEmpty())
        GTEST_SKIP() << "no virtual X server could start (scripts/deps installs xvfb)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(kChildDirVariable, dir.path());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The link names the running test program, which is started again with a filter that leaves
    // only the photographing test.
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=ContentsWindow.ShowsTheDialogForThePhotograph")});
    // Well above the child's own waits of 1.5 and 30 seconds, so a failure there can be reported
    // before this limit is reached.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();

    QFile where(dir.filePath(QStringLiteral("sample.txt")));
    ASSERT_TRUE(where.open(QIODevice::ReadOnly)) << output.toStdString();
    const QStringList v = QString::fromUtf8(where.readAll()).split(' ');
    // x, y, width and height, in the order in which the child wrote them.
    ASSERT_EQ(v.size(), 4);
    const QRect place(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
    QImage shot(dir.filePath(QStringLiteral("shot.png")));
    ASSERT_FALSE(shot.isNull());
    shot = shot.convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.rect().contains(place));
    // Saved before the comparison, so a copy remains even when that fails; the original goes with
    // the temporary directory.
    if (const char* keep = getenv("MIR_KEEP_TOC_SHOT"))
        shot.save(QString::fromLocal8Bit(keep));

    // The same sample offscreen: three levels, page numbers after a dotted leader.
    QImage offscreen(place.size(), QImage::Format_RGB32);
    {
        gentest::ScopedProgramStrings strings;
        // The context must end before the pixels are read, hence the inner scope.
        fw::PainterDC dc(&offscreen);
        DrawContentsSample(dc, QRect(QPoint(0, 0), place.size() - QSize(1, 1)), nullptr, 0, 3, {}, true, true, 1);
    }
    int paper = 0, paperKept = 0, ink = 0, inkKept = 0;
    for (int y = 0; y < offscreen.height(); ++y)
        for (int x = 0; x < offscreen.width(); ++x) {
            const QRgb o = offscreen.pixel(x, y), s = shot.pixel(place.x() + x, place.y() + y);
            if (IsPaper(o)) {
                ++paper;
                paperKept += IsPaper(s) ? 1 : 0;
            } else if (IsDark(o)) {
                ++ink;
                inkKept += IsDark(s) ? 1 : 0;
            }
        }
    // Without ink the last check would hold trivially, as 0 >= 0.
    ASSERT_GT(ink, 200) << "the sample draws its rows";
    // Integer shares: of 1000 paper pixels 980 must still be white, and of 250 ink pixels 225
    // still dark, which leaves room for small rendering differences.
    EXPECT_GE(paperKept, paper * 98 / 100);
    EXPECT_GE(inkKept, ink * 90 / 100);
}

} // namespace
