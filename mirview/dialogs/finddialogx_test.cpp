// The Find window on a real X display, photographed: run in a child process on Xvfb.
#include "dialogs/finddialog.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/satellite.h"
#include "caret/findreplace.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"
#include "framework/xvfb_testing.h"

TEST(FindDialogShot, DISABLED_ShowTheWindow)
{
    const QString path = qEnvironmentVariable("MIR_FIND_DIALOG_SHOT");
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(LoadSatelliteResources(0x0412));
    fw::TempProfile profile;
    {
        TCFindReplace engine(nullptr);
        engine.SetSearchText(QStringLiteral("earlier"));
        engine.SetSearchText(QStringLiteral("찾을 말"));
        engine.SetDirection(TCFindReplace::kAll);
        auto* dialog = new CFindReplaceDlg(nullptr, &engine);
        dialog->move(20, 20);
        dialog->show();
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QTest::qWait(50);
        }
        QImage shot = QApplication::primaryScreen()->grabWindow(0).toImage();
        ASSERT_TRUE(shot.save(path));
        delete dialog;
    }
    fw::SetResourceLookup(nullptr);
}

TEST(FindDialogInAWindow, ShowsOnAnXDisplay)
{
    fw::VirtualDisplay x(230, {"-screen", "0", "800x600x24"});
    if (x.Display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const QString shot = QDir::temp().filePath(QStringLiteral("mirview-finddialog-%1.png").arg(getpid()));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("MIR_FIND_DIALOG_SHOT", shot);
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=FindDialogShot.DISABLED_ShowTheWindow", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << QString::fromLocal8Bit(child.readAll()).toStdString();
    QImage image(shot);
    ASSERT_FALSE(image.isNull());
    // The window covers part of the black root window.
    int light = 0;
    for (int y = 0; y < image.height(); y += 8)
        for (int px = 0; px < image.width(); px += 8)
            light += qGray(image.pixel(px, y)) > 150 ? 1 : 0;
    EXPECT_GT(light, 100);
    if (qEnvironmentVariableIsEmpty("MIR_KEEP_SHOT"))
        QFile::remove(shot);
}
