// The presentation settings dialog (each of its four tabs) and the two template dialogs on a
// virtual X display, photographed by a child run of this binary; the picture is kept in the build
// folder as presentdlgx.png. Skipped where Xvfb is not installed.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/satellite.h"
#include "automation/apphost_testing.h"
#include "docfile/zeldoc.h"
#include "framework/childshot_testing.h"
#include "framework/xvfb_testing.h"
#include "mir_testdirs.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/pageimages_testdoc.h"
#include "present/presentdlg.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "present/presentstyles.h"
#include "view/zelview.h"

namespace {

void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Run in a child process on a virtual display: the six windows shown, the screen written into the
// file the parent names.
TEST(PresentDialogShot, DISABLED_ShowTheDialogs)
{
    const QString path = qEnvironmentVariable("MIR_PRESENT_DIALOG_SHOT");
    ASSERT_FALSE(path.isEmpty());
    automationtest::AppHost host;
    ASSERT_TRUE(LoadSatelliteResources(0x0409));
    pagetest::PageDoc maker;
    maker.Make(3, false);
    for (int n = 1; n <= 3; ++n) {
        auto record = std::make_unique<CPresentPage>();
        record->m_transition = n;
        maker.Doc().GetBodyPages()->GetAt(n - 1)->m_showSettings = std::move(record);
    }
    for (PresentTemplateKind kind : {PresentTemplateKind::Style, PresentTemplateKind::Wizard}) {
        ASSERT_TRUE(QDir().mkpath(PresentTemplateFolder(kind)));
        for (const char* name : {"plain.frm", "report.frm"})
            ASSERT_TRUE(maker.Doc().SaveToCompoundFile(QDir(PresentTemplateFolder(kind)).filePath(QString::fromLatin1(name))));
    }
    CZelView view(&maker.Doc());
    view.OnInitialUpdate();
    maker.Doc().GetPresentObj()->m_flags |= CPresentObj::kAutoRun;
    maker.Doc().GetPresentObj()->m_fromColours = {0x0000FF};
    maker.Doc().GetPresentObj()->m_toColours = {0x00FF00};
    std::vector<std::unique_ptr<TCPresentSettingsRecord>> records;
    std::vector<std::unique_ptr<QDialog>> windows;
    for (int tab = 0; tab < 4; ++tab) {
        records.push_back(std::make_unique<TCPresentSettingsRecord>());
        records.back()->view = &view;
        records.back()->initialTab = tab;
        windows.push_back(std::make_unique<CPresentSettingsDlg>(*records.back()));
        windows.back()->move(10 + (tab % 2) * 820, 10 + (tab / 2) * 640);
    }
    TCPresentStyleRecord style;
    TCPresentWizardRecord wizard;
    windows.emplace_back(CreatePresentStyleDialog(style));
    windows.back()->move(1650, 10);
    windows.emplace_back(CreatePresentWizardDialog(wizard));
    windows.back()->move(1650, 650);
    for (auto& w : windows)
        w->show();
    Settle(1000);
    const QImage shot = QApplication::primaryScreen()->grabWindow(0).toImage();
    for (auto& w : windows)
        w->hide();
    EXPECT_EQ(style.descriptions.size(), 2u);
    EXPECT_EQ(wizard.descriptions.size(), 2u);
    ASSERT_TRUE(shot.save(path));
}

TEST(PresentDialogsInAWindow, AllShowOnAnXDisplay)
{
    fw::VirtualDisplay x(171, {"-screen", "0", "2400x1300x24"});
    if (x.Display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const QImage image = fw::ShotFromChild(x, "MIR_PRESENT_DIALOG_SHOT", QStringLiteral("presentdlg"),
                                           QStringLiteral("PresentDialogShot.DISABLED_ShowTheDialogs"));
    ASSERT_FALSE(image.isNull());
    image.save(QStringLiteral(MIR_BINARY_DIR "/presentdlgx.png"));
    // Six dialogs cover much of the black root window.
    EXPECT_GT(fw::LightSamples(image), 20000);
}
