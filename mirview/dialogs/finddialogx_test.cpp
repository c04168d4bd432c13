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
#include "framework/childshot_testing.h"
#include "framework/xvfb_testing.h"

// Disabled so that an ordinary run passes over it; the test below names it in a child process and
// hands over the picture's path in the environment.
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
        // Without a view the window can be shown but not searched with. It is deleted by hand
        // before the engine leaves the scope, because it points to it.
        auto* dialog = new CFindReplaceDlg(nullptr, &engine);
        dialog->move(20, 20);
        dialog->show();
        // Gives the window about a second, 20 rounds of 50 ms, to appear and be painted before the
        // screen is grabbed.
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
    // A machine without Xvfb skips the test instead of failing it.
    if (x.Display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const QImage image =
        fw::ShotFromChild(x, "MIR_FIND_DIALOG_SHOT", QStringLiteral("finddialog"),
                          QStringLiteral("FindDialogShot.DISABLED_ShowTheWindow"));
    ASSERT_FALSE(image.isNull());
    // The window covers part of the black root window.
    EXPECT_GT(fw::LightSamples(image), 100);
}
