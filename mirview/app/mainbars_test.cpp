#include "app/mainframe.h"

#include <dlfcn.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStyle>

#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/displayinfo.h"
#include "app/recentfiles.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"
#include "hotkeys/customhotkeys.h"
#include "satloader.h"
#include "widgetry/cooltoolbar.h"
#include "widgetry/menuresource.h"
#include "mir_testdirs.h"

namespace {

// The English satellite as the resource module: menus, bars and their names come from it.
class BarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0409, "mirview");
        ASSERT_NE(m_satellite, nullptr);
        fw::SetResourceModule(m_satellite);
        m_style = QApplication::style()->name();
        m_palette = QApplication::palette();
    }
    void TearDown() override
    {
        // A theme change brings its hot-key preset; the next test starts without.
        CustomHotKeys::Get().ResetForTesting();
        fw::SetResourceModule(nullptr);
        if (m_satellite)
            dlclose(m_satellite);
        QApplication::setStyle(m_style);
        QApplication::setPalette(m_palette);
    }

    fw::TempProfile profile;
    void* m_satellite = nullptr;
    QString m_style;
    QPalette m_palette;
};

QStringList MenuTitles(QMenuBar* bar)
{
    QStringList titles;
    for (QAction* a : bar->actions())
        titles << a->text();
    return titles;
}

} // namespace

TEST_F(BarsTest, TheStartUpSetGivesTwoBarsWithTheirControlIdsAndNames)
{
    CMainFrame frame;
    ASSERT_EQ(frame.ToolbarCount(), 2);
    ASSERT_NE(frame.ToolbarAt(0), nullptr);
    EXPECT_EQ(frame.ToolbarAt(0)->property("controlId").toInt(), 59399);
    EXPECT_EQ(frame.ToolbarAt(1)->property("controlId").toInt(), 59400);
    EXPECT_EQ(frame.ToolbarAt(0)->GetResourceId(), 128u);
    EXPECT_EQ(frame.ToolbarAt(1)->GetResourceId(), 763u);
    // The bars of the start-up set have names of their own: the standard bar, the full-screen bar.
    EXPECT_EQ(frame.ToolbarAt(0)->windowTitle(), fw::LoadResourceString(21711));
    EXPECT_EQ(frame.ToolbarAt(1)->windowTitle(), fw::LoadResourceString(21725));
    EXPECT_FALSE(frame.ToolbarAt(0)->windowTitle().isEmpty());
    EXPECT_NE(frame.ToolbarAt(0)->windowTitle(), frame.ToolbarAt(1)->windowTitle());
    EXPECT_FALSE(frame.ToolbarAt(0)->isHidden());
    EXPECT_TRUE(frame.ToolbarAt(1)->isHidden());
    EXPECT_EQ(frame.ToolbarAt(0)->iconSize(), QSize(16, 15));
    // The menu bar is the theme's text menu.
    EXPECT_EQ(MenuTitles(frame.GetMenuBar()).size(), 5);
}

TEST_F(BarsTest, ToolbarNamesFollowTheSetsStringTable)
{
    ASSERT_TRUE(CMainFrame::LoadUiStringTables());
    EXPECT_EQ(CMainFrame::ToolbarSet(0)[12].name, fw::LoadResourceString(22101));
    EXPECT_EQ(CMainFrame::ToolbarSet(0)[13].name, fw::LoadResourceString(21723));
    EXPECT_EQ(CMainFrame::ToolbarSet(0)[16].name, fw::LoadResourceString(22194));
    EXPECT_EQ(CMainFrame::ToolbarSet(1)[15].name, fw::LoadResourceString(21749));
    EXPECT_EQ(CMainFrame::ToolbarSet(2)[10].name, fw::LoadResourceString(21760));
    fw::SetResourceModule(nullptr);
    EXPECT_FALSE(CMainFrame::LoadUiStringTables());
    fw::SetResourceModule(m_satellite);
}

TEST_F(BarsTest, ToolbarMenuIdsEqualTheBarsControlIds)
{
    CMainFrame frame;
    frame.OnThemeChange(129); // set 0: listed bars first, the unlisted ones come after
    ASSERT_EQ(frame.ToolbarCount(), 17);
    std::unique_ptr<QMenu> menu(frame.BuildToolbarMenu(nullptr));
    int listed = 0;
    for (QAction* a : menu->actions()) {
        const int id = a->data().toInt();
        if (id < 59399 || id > 59399 + 19)
            continue;
        CCoolTBarWGX* bar = frame.ToolbarAt(id - 59399);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->property("controlId").toInt(), id);
        EXPECT_EQ(a->text(), bar->windowTitle());
        ++listed;
    }
    EXPECT_EQ(listed, 12); // the twelve bars with flag bit 1; 766, 2420, 141, 763 and 2460 are not listed
    // Choosing an item is the user's choice of that bar.
    frame.OnCommand(59399 + 5);
    EXPECT_FALSE(frame.ToolbarAt(5)->isHidden());
    EXPECT_TRUE(frame.ToolbarAt(5)->IsManualShowed());
}

TEST_F(BarsTest, AContextBarGoesWithTheContextUnlessTheUserShowedIt)
{
    CMainFrame frame;
    frame.OnThemeChange(129);
    frame.ShowToolbarById(2420, 1, false);
    EXPECT_TRUE(frame.IsToolbarVisible(2420));
    frame.HideContextToolbars();
    EXPECT_FALSE(frame.IsToolbarVisible(2420));
    // Shown from the tool-bar menu (index 13, id 59412): it stays.
    frame.OnCommand(59399 + 13);
    ASSERT_TRUE(frame.IsToolbarVisible(2420));
    frame.HideContextToolbars();
    EXPECT_TRUE(frame.IsToolbarVisible(2420));
    // Bars shown by default are never hidden by the rule.
    EXPECT_TRUE(frame.IsToolbarVisible(128));
    // Unknown bars change nothing.
    frame.ShowToolbarById(99999, 1, true);
}

TEST_F(BarsTest, ThemesComeBackWithTheirBarsWhereTheUserLeftThem)
{
    CMainFrame frame;
    frame.OnThemeChange(129);
    ASSERT_EQ(frame.GetMenuTheme(), 129);
    frame.ShowToolbarById(2420, 1, true);  // the user shows print preview's bar
    frame.ShowToolbarById(140, 0, true);   // and hides the second default bar
    frame.OnThemeChange(130);
    EXPECT_EQ(frame.GetMenuTheme(), 130);
    EXPECT_EQ(frame.ToolbarCount(), 18);
    EXPECT_EQ(fw::GetProfileInt("ZelBar", "Bar Theme", -1), 1);
    EXPECT_EQ(frame.ToolbarAt(0)->GetResourceId(), 21522u);
    frame.OnThemeChange(129);
    EXPECT_EQ(frame.ToolbarCount(), 17);
    EXPECT_TRUE(frame.IsToolbarVisible(2420));
    EXPECT_TRUE(frame.FindToolbar(2420)->IsManualShowed());
    EXPECT_FALSE(frame.IsToolbarVisible(140));
    EXPECT_TRUE(frame.IsToolbarVisible(128));
    // The same theme again changes nothing.
    frame.SelectMenuTheme(129, true);
    EXPECT_EQ(frame.GetMenuTheme(), 129);
}

TEST_F(BarsTest, BarsNotDockedAtCreationFloatAtTheFramesClientOrigin)
{
    CMainFrame frame;
    frame.setGeometry(120, 90, 700, 500);
    frame.OnThemeChange(129);
    // Flags bit 0 clear: 2419 and 141 (bars the start-up set did not have); 128 and 140 are docked.
    for (uint32_t id : {2419u, 141u}) {
        SCOPED_TRACE(id);
        CCoolTBarWGX* bar = frame.FindToolbar(id);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isFloating());
        EXPECT_EQ(bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(bar->pos(), frame.mapToGlobal(QPoint(0, 0)));
    }
    for (uint32_t id : {128u, 140u}) {
        SCOPED_TRACE(id);
        ASSERT_NE(frame.FindToolbar(id), nullptr);
        EXPECT_FALSE(frame.FindToolbar(id)->isFloating());
    }
    // A floating bar shown takes no room from the docked ones.
    const int docked = frame.GetDockedBarsHeight();
    frame.ShowToolbarById(2419, 1, true);
    EXPECT_EQ(frame.GetDockedBarsHeight(), docked);
}

TEST_F(BarsTest, StoredThemeAndLookAreClampedAndTheThemeWrittenBack)
{
    fw::WriteProfileInt("ZelBar", "Bar Theme", 7);
    fw::WriteProfileInt("ZelBar", "AppLook", -3);
    CMainFrame frame;
    EXPECT_EQ(frame.GetMenuTheme(), 131);
    EXPECT_EQ(fw::GetProfileInt("ZelBar", "Bar Theme", -1), 2);
    EXPECT_EQ(frame.GetAppLook(), 1606);
    // Looks are palettes on one style; the system theme is the platform's look.
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    fw::WriteProfileInt("ZelBar", "AppLook", 1);
    frame.ReloadLook();
    EXPECT_EQ(frame.GetAppLook(), 1607);
    const QColor olive = QApplication::palette().color(QPalette::Window);
    fw::WriteProfileInt("ZelBar", "AppLook", 2);
    frame.ReloadLook();
    EXPECT_NE(QApplication::palette().color(QPalette::Window), olive);
    // In every look a disabled command reads differently from an enabled one.
    for (int look = 0; look <= 4; ++look) {
        fw::WriteProfileInt("ZelBar", "AppLook", look);
        frame.ReloadLook();
        const QPalette p = QApplication::palette();
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            EXPECT_NE(p.color(QPalette::Disabled, role), p.color(QPalette::Active, role)) << look << ' ' << role;
        EXPECT_EQ(p.color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    }
}

TEST_F(BarsTest, LargeIconsReloadTheBarsAtTheLargeSize)
{
    CMainFrame frame;
    frame.SetLargeIcons(true);
    EXPECT_EQ(frame.ToolbarAt(0)->iconSize(), QSize(22, 21));
    EXPECT_EQ(frame.ToolbarAt(0)->ButtonSize(), QSize(28, 27));
    EXPECT_EQ(fw::GetProfileInt("ZelBar", "LargeIcons", -1), 1);
    frame.SetLargeIcons(false);
    EXPECT_EQ(frame.ToolbarAt(0)->iconSize(), QSize(16, 15));
    EXPECT_EQ(fw::GetProfileInt("ZelBar", "LargeIcons", -1), 0);
}

TEST_F(BarsTest, MenuCommandsWithoutAHandlerShowDisabled)
{
    CMainFrame frame;
    QMenu* file = frame.GetMenuBar()->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow();
    int checked = 0;
    for (QAction* a : file->actions()) {
        if (a->isSeparator())
            continue;
        const int id = a->data().toInt();
        if (id == 57601 || id == 57665) {
            EXPECT_TRUE(a->isEnabled()) << id;
        }
        if (id == 57600 || id == 4000 || id == 57604) {
            EXPECT_FALSE(a->isEnabled()) << id;
        }
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

TEST_F(BarsTest, TheViewMenusToolbarListIsRebuiltEachTimeItShows)
{
    CMainFrame frame;
    frame.OnThemeChange(130);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QMenu* toolbars = nullptr;
    for (QMenu* m : frame.GetMenuBar()->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->data().toInt() == 59399)
                toolbars = m;
    ASSERT_NE(toolbars, nullptr);
    const auto barItems = [&] {
        int n = 0;
        for (QAction* a : toolbars->actions())
            n += a->data().toInt() >= 59399 && a->data().toInt() < 59399 + 20;
        return n;
    };
    emit toolbars->aboutToShow();
    EXPECT_EQ(barItems(), 13); // set 1 lists thirteen bars
    // Hidden bars show unchecked, and the list follows the bars each time.
    frame.ShowToolbarById(21527, 1, true);
    emit toolbars->aboutToShow();
    EXPECT_EQ(barItems(), 13);
    int checked = 0;
    for (QAction* a : toolbars->actions())
        checked += a->isChecked();
    EXPECT_EQ(checked, 4); // three shown by default and the one the user showed
}

TEST_F(BarsTest, TheFileMenuNumbersTheRecentFilesAndTheHelpMenuOffersTheDefaultProgram)
{
    fw::WriteProfileString("Recent File List", "File1", "/nowhere/first.mrt");
    fw::WriteProfileString("Recent File List", "File2", "/nowhere/second.mrt");
    LoadRecentFileList();
    ASSERT_NE(RecentFiles(), nullptr);
    CMainFrame frame;
    QMenu* file = frame.GetMenuBar()->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow();
    QStringList recent;
    for (QAction* a : file->actions()) {
        const int id = a->data().toInt();
        if (id >= RecentFileMenuList::kFirstCommand && id <= RecentFileMenuList::kLastCommand) {
            EXPECT_TRUE(a->isEnabled()) << id;
            recent << a->text();
        }
    }
    ASSERT_EQ(recent.size(), 2);
    EXPECT_TRUE(recent[0].startsWith("&1 ")) << recent[0].toStdString();
    EXPECT_TRUE(recent[1].startsWith("&2 ")) << recent[1].toStdString();
    // The default-program question hangs on the Help menu, enabled.
    QMenu* help = frame.GetMenuBar()->actions().back()->menu();
    ASSERT_NE(help, nullptr);
    emit help->aboutToShow();
    bool offered = false;
    for (QAction* a : help->actions())
        offered = offered || (a->data().toInt() == 4803 && a->isEnabled());
    EXPECT_TRUE(offered);
    DropRecentFileList();
}

// Every menu item says what it does: no two items of one menu show the same text, in either
// language (the page set-up for new documents once showed as a second "New").
TEST_F(BarsTest, NoTwoItemsOfAMenuShareATextInEitherLanguage)
{
    for (unsigned short language : {0x0409, 0x0412}) {
        SCOPED_TRACE(language);
        void* satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", language, "mirview");
        ASSERT_NE(satellite, nullptr);
        fw::SetResourceModule(satellite);
        {
            CMainFrame frame;
            for (QAction* top : frame.GetMenuBar()->actions()) {
                QMenu* menu = top->menu();
                if (!menu)
                    continue;
                emit menu->aboutToShow();
                QStringList seen;
                for (QAction* a : menu->actions()) {
                    if (a->isSeparator() || a->text().isEmpty())
                        continue;
                    EXPECT_FALSE(seen.contains(a->text()))
                        << top->text().toStdString() << ": " << a->text().toStdString() << " (" << a->data().toInt() << ")";
                    seen << a->text();
                }
            }
        }
        fw::SetResourceModule(m_satellite);
        dlclose(satellite);
    }
}

TEST_F(BarsTest, AFloatingBarShownOnAnotherMonitorComesToTheFramesMonitor)
{
    // Two monitors side by side; the second one's work area starts 40 px down.
    {
        CMainFrame frame;
        Displays().SetMonitors({{nullptr, QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 760), true, "one"},
                                {nullptr, QRect(1000, 0, 1000, 800), QRect(1000, 40, 1000, 760), false, "two"}});
        frame.setGeometry(100, 100, 600, 400);
        CCoolTBarWGX* bar = frame.ToolbarAt(1);
        ASSERT_NE(bar, nullptr);
        // Floating: a window of its own, on the second monitor.
        bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        bar->setGeometry(1500, 300, 120, 30);
        ASSERT_TRUE(bar->isFloating());
        ASSERT_TRUE(bar->isHidden());
        frame.OnCommand(59400); // the bar's visibility command shows it
        ASSERT_FALSE(bar->isHidden());
        // The same place relative to the work area, on the frame's monitor.
        EXPECT_EQ(bar->frameGeometry().topLeft(), QPoint(500, 260));

        // A bar already on the frame's monitor stays where it is; so does a docked one.
        bar->move(300, 500);
        frame.MoveBarToFrameMonitor(bar);
        EXPECT_EQ(bar->frameGeometry().topLeft(), QPoint(300, 500));
        CCoolTBarWGX* docked = frame.ToolbarAt(0);
        const QPoint at = docked->pos();
        frame.MoveBarToFrameMonitor(docked);
        EXPECT_EQ(docked->pos(), at);
    }
    Displays().Refresh();
}

// Every button of every bar set and every entry of every menu has a name and a tip from the
// satellite, in English and in Korean; on the frame's bars the buttons show them.
TEST_F(BarsTest, EveryButtonAndMenuEntryHasANameAndATipInBothLanguages)
{
    const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
    for (const unsigned short language : {uint16_t(0x0409), uint16_t(0x0412)}) {
        SCOPED_TRACE(::testing::Message() << "language " << std::hex << language);
        void* satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", language, "mirview");
        ASSERT_NE(satellite, nullptr);
        fw::SetResourceModule(satellite);
        std::set<int> commands;
        for (int set = 0; set < 4; ++set)
            for (const CMainFrame::ToolbarDescriptor& bar : CMainFrame::ToolbarSet(set))
                for (unsigned command : LoadToolbarResource(bar.imageId))
                    if (command != 0)
                        commands.insert(int(command));
        // The preview's bar (the start-up set makes one when the preview opens).
        for (unsigned command : LoadToolbarResource(2420))
            if (command != 0)
                commands.insert(int(command));
        for (unsigned menu : {129u, 130u, 131u, 612u, 617u, 715u, 743u, 2054u})
            for (int command : MenuCommands(LoadMenuResource(menu)))
                commands.insert(command);
        ASSERT_GT(commands.size(), 40u);
        for (int command : commands) {
            SCOPED_TRACE(command);
            const QString prompt = CommandPrompt(command), tip = CommandTip(command);
            EXPECT_FALSE(prompt.isEmpty());
            EXPECT_FALSE(tip.isEmpty());
            EXPECT_NE(prompt, tip) << "a prompt and a short name";
            if (language == 0x0412) {
                EXPECT_TRUE(hangul.match(tip).hasMatch()) << tip.toStdString();
            }
        }
        {
            CMainFrame frame;
            for (int theme : {129, 130, 131}) {
                frame.OnThemeChange(theme);
                for (int i = 0; i < frame.ToolbarCount(); ++i)
                    for (QAction* a : frame.ToolbarAt(i)->actions()) {
                        if (a->isSeparator())
                            continue;
                        SCOPED_TRACE(a->data().toInt());
                        EXPECT_EQ(a->toolTip(), CommandTip(a->data().toInt()));
                        EXPECT_NE(a->text(), QString::number(a->data().toInt()));
                    }
            }
        }
        fw::SetResourceModule(m_satellite);
        dlclose(satellite);
    }
}

// The keys of the frame's table stand beside their menu entries, and the usual document keys are
// in it.
TEST_F(BarsTest, MenusShowTheKeysOfTheKeyTable)
{
    CMainFrame frame;
    std::map<int, QString> keys;
    const std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (a->data().toInt() > 0)
                keys[a->data().toInt()] = a->text().section(QLatin1Char('\t'), 1);
        }
    };
    for (QAction* top : frame.GetMenuBar()->actions())
        if (top->menu())
            walk(top->menu());
    EXPECT_EQ(keys[57601], QStringLiteral("Ctrl+O"));
    EXPECT_EQ(keys[57607], QStringLiteral("Ctrl+P"));
    EXPECT_EQ(keys[57602], QStringLiteral("Ctrl+W"));
    EXPECT_EQ(keys[57643], QStringLiteral("Ctrl+Z"));
    EXPECT_EQ(keys[57650], QString()) << "a command without a key shows none";
}
