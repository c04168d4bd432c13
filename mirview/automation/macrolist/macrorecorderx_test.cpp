// The macro recorder on a real X display, photographed while it records: run in a child process
// on Xvfb.
#include "automation/macrolist/macrorecorderdlg.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/satellite.h"
#include "automation/macrolog.h"
#include "framework/childshot_testing.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"
#include "framework/xvfb_testing.h"

// The DISABLED_ prefix keeps this out of ordinary runs: it needs a display and the output path in
// MIR_MACRO_RECORDER_SHOT, both of which the second test arranges before it names this one for the
// child process.
TEST(MacroRecorderShot, DISABLED_ShowTheWindow)
{
    const QString path = qEnvironmentVariable("MIR_MACRO_RECORDER_SHOT");
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(LoadSatelliteResources(0x0412));
    fw::TempProfile profile;
    {
        auto* dialog = new CMacroRecordDlg(nullptr);
        dialog->move(20, 20);
        dialog->Create();
        QPushButton* start = dialog->findChild<QPushButton*>(QString::number(CMacroRecordDlg::kStartStopId));
        ASSERT_NE(start, nullptr);
        QTest::mouseClick(start, Qt::LeftButton);
        // Twenty rounds of 50 ms, about one second, let the window be mapped and painted and the
        // click take effect before the screen is grabbed.
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QTest::qWait(50);
        }
        QImage shot = QApplication::primaryScreen()->grabWindow(0).toImage();
        ASSERT_TRUE(shot.save(path));
        // Deleted while still recording, on purpose: the log is one per process and outlives the
        // dialog, so the check after it proves that the destructor stopped it.
        delete dialog;
        EXPECT_FALSE(CMacroLog::Instance().IsRecording());
    }
    fw::SetResourceLookup(nullptr);
}

TEST(MacroRecorderInAWindow, ShowsOnAnXDisplay)
{
    // Without Xvfb the display name is empty and the test is skipped, not failed.
    fw::VirtualDisplay x(260, {"-screen", "0", "800x600x24"});
    if (x.Display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const QImage image = fw::ShotFromChild(x, "MIR_MACRO_RECORDER_SHOT", QStringLiteral("macrorecorder"),
                                           QStringLiteral("MacroRecorderShot.DISABLED_ShowTheWindow"));
    ASSERT_FALSE(image.isNull());
    // The window covers part of the black root window.
    EXPECT_GT(fw::LightSamples(image), 100);
}
