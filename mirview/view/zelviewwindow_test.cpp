// The view in a real window: the test starts a virtual X server on a free display, runs itself
// there to show the view and photograph the screen with ImageMagick's import, and compares the
// photograph with the offscreen render of the same view: paper and text pixels stand in the same
// places. The server is stopped whatever happens.
#include "view/zelview.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "app/appenv.h"
#include "framework/xvfb_testing.h"
#include "view/pagedraw.h"
#include "view/viewdoc_testing.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr char kChildDirVariable[] = "MIR_VIEW_WINDOW_DIR";

// The view of a three-page document at a fixed client size, painted.
struct ShownView {
    ShownView() : previous(GetAppEnv())
    {
        env.SetDefaults();
        env.SetOptionU32(1268, 0x808080);
        env.SetOptionU32(1272, 0xFFFFFF);
        SetAppEnv(&env);
        doc = viewtest::MakeDocument(3);
        view = std::make_unique<CZelView>(doc.get());
        view->setWindowFlags(Qt::FramelessWindowHint);
        view->move(0, 0);
        view->show();
        for (int i = 0; i < 5 && view->GetClientSize() != QSize(kWidth, kHeight); ++i) {
            view->resize(view->width() + kWidth - view->viewport()->width(),
                         view->height() + kHeight - view->viewport()->height());
            QCoreApplication::processEvents();
        }
        view->OnInitialUpdate();
        view->UpdateScrollBars(3);
        view->InvalidateClientRect(nullptr, true);
        view->UpdateWindowNow();
    }
    ~ShownView()
    {
        view.reset();
        doc.reset();
        SetAppEnv(previous);
    }
    TCAppEnv env;
    TCAppEnv* previous;
    ScopedDrawState drawState;
    std::unique_ptr<CZelDoc> doc;
    std::unique_ptr<CZelView> view;
};

bool IsDark(QRgb c) { return qRed(c) < 96 && qGreen(c) < 96 && qBlue(c) < 96; }
bool IsPaper(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

// Run by the test below on the virtual display: shows the view, photographs the screen.
TEST(ViewWindow, ShowsTheViewForThePhotograph)
{
    const QString dir = qEnvironmentVariable(kChildDirVariable);
    if (dir.isEmpty())
        GTEST_SKIP() << "run by ViewWindow.TheWindowShowsThePixelsOfTheOffscreenRender";
    ShownView shown;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QPoint at = shown.view->viewport()->mapToGlobal(QPoint(0, 0));
    QFile where(dir + QStringLiteral("/origin.txt"));
    ASSERT_TRUE(where.open(QIODevice::WriteOnly));
    where.write(QStringLiteral("%1 %2").arg(at.x()).arg(at.y()).toUtf8());
    where.close();
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), dir + QStringLiteral("/shot.png")});
    ASSERT_TRUE(import.waitForFinished(30000));
    ASSERT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
}

TEST(ViewWindow, TheWindowShowsThePixelsOfTheOffscreenRender)
{
    if (!qEnvironmentVariable(kChildDirVariable).isEmpty())
        GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        GTEST_SKIP() << "ImageMagick's import is not installed (scripts/deps installs it)";
    fw::VirtualDisplay display(91, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                    QStringLiteral("-dpi"), QStringLiteral("96")});
    if (display.Display().isEmpty())
        GTEST_SKIP() << "no virtual X server could start (scripts/deps installs xvfb)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // The offscreen render of the same view.
    QImage offscreen;
    {
        ShownView shown;
        offscreen = shown.view->Surface().copy();
    }
    ASSERT_EQ(offscreen.size(), QSize(kWidth, kHeight));
    offscreen.save(dir.filePath(QStringLiteral("offscreen.png")));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(kChildDirVariable, dir.path());
    // The X client libraries keep caches to the end of the process: the helper checks no leaks.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=ViewWindow.ShowsTheViewForThePhotograph")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();

    QFile where(dir.filePath(QStringLiteral("origin.txt")));
    ASSERT_TRUE(where.open(QIODevice::ReadOnly)) << output.toStdString();
    const QStringList xy = QString::fromUtf8(where.readAll()).split(' ');
    ASSERT_EQ(xy.size(), 2);
    const QPoint origin(xy[0].toInt(), xy[1].toInt());
    QImage shot(dir.filePath(QStringLiteral("shot.png")));
    ASSERT_FALSE(shot.isNull());
    shot = shot.convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.rect().contains(QRect(origin, offscreen.size())));
    if (const char* keep = getenv("MIR_KEEP_VIEW_SHOT"))
        shot.save(QString::fromLocal8Bit(keep));

    // Every paper pixel and nearly every text pixel of the offscreen render is one in the photo.
    int paper = 0, paperKept = 0, text = 0, textKept = 0;
    for (int y = 0; y < offscreen.height(); ++y)
        for (int x = 0; x < offscreen.width(); ++x) {
            const QRgb o = offscreen.pixel(x, y), s = shot.pixel(origin.x() + x, origin.y() + y);
            if (IsPaper(o)) {
                ++paper;
                paperKept += IsPaper(s) ? 1 : 0;
            } else if (IsDark(o)) {
                ++text;
                textKept += IsDark(s) ? 1 : 0;
            }
        }
    ASSERT_GT(paper, kWidth * kHeight / 4);
    ASSERT_GT(text, 100);
    EXPECT_GE(paperKept, paper * 99 / 100);
    EXPECT_GE(textKept, text * 95 / 100);
}

} // namespace
