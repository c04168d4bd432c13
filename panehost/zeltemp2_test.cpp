/*
 * Runs the docking template in a real main window with small pane modules built for the tests, and
 * checks what it shows, what it stores and what the modules were told. Most tests put modules in
 * the folder, or a prepared cache beside them, then create the template, drive it through its
 * public methods or commands, and compare tabs, profile values and the modules' own counters. The
 * order matters: profile values and cache must be in place before the template reads them. Prompts
 * and the set-up dialog are answered by scripts, so no test waits for a user.
 */
#include "panehost.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "panehost/docktab.h"
#include "panehost/panetest.h"
#include "panehost/setupdlg.h"

namespace {

using panehost::DLVList;

// Gives each test a shown 800 × 600 frame on top of the base fixture. The template becomes a child
// of that frame, so a test deletes it itself when it wants to see the effects of its destruction.
class ZelTemp2 : public panetest::PaneFixture {
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        frame = std::make_unique<QMainWindow>();
        frame->setCentralWidget(new QWidget);
        frame->resize(800, 600);
        frame->show();
    }
    void TearDown() override
    {
        // The frame goes first, and with it a template left over from a test that stopped at a
        // failed assertion, before the base fixture clears up.
        frame.reset();
        PaneFixture::TearDown();
    }

    // The modules in the folder, their list cached with the given enabled flags, in this order.
    void CacheModules(const std::vector<std::pair<const char*, int>>& modules)
    {
        for (const auto& m : modules)
            AddModule(m.first);
        // Records are built from the real files, so titles and the rest are genuine; the loops
        // below then only put them in the caller's order and set the flags. A failed ASSERT here
        // leaves this helper, not the calling test.
        DLVList built = panehost::BuildDLVList(nullptr, panehost::ScanDLVFolder(), 1);
        DLVList ordered;
        for (const auto& m : modules)
            for (auto& r : built)
                if (r.fileName == QLatin1String(m.first) + QStringLiteral(".dlv")) {
                    r.enabled = m.second;
                    ordered.push_back(r);
                }
        ASSERT_TRUE(panehost::WriteDLVCache(ordered));
    }
    // Create reads the profile, so a test that wants a certain place or state stores it before
    // calling this.
    CZelTemp2* MakeTemplate()
    {
        auto* t = new CZelTemp2;
        EXPECT_EQ(t->Create(frame.get()), 1);
        return t;
    }
    // Reads the raw number, without the range correction of the template's own readers. The
    // default of -99 keeps a missing value apart from the real ones, among them -1 and 0.
    int Stored(unsigned key, int missing = -99)
    {
        return fw::GetProfileInt(panehost::String(panehost::kIdsProfileSection), panehost::String(key), missing);
    }
    void Store(unsigned key, int value)
    {
        fw::WriteProfileInt(panehost::String(panehost::kIdsProfileSection), panehost::String(key), value);
    }
    // Counter 0 is the number of windows the module made, counter 1 the number of notifications it
    // got. The tests expect -1 for a module that is not loaded.
    int Created(const char* file) { return Counts(QString::fromLatin1(file))[0]; }
    int Told(const char* file) { return Counts(QString::fromLatin1(file))[1]; }

    std::unique_ptr<QMainWindow> frame;
};

// With an empty profile the defaults apply: location 1, which is left, and not shown. No tab
// window exists until the first showing.
TEST_F(ZelTemp2, FirstStartDocksLeftHiddenAndShowingBuildsTheTabs)
{
    AddModule("alpha");
    AddModule("beta");
    CZelTemp2* t = MakeTemplate();
    EXPECT_EQ(frame->dockWidgetArea(t), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(t->isFloating());
    EXPECT_EQ(t->IsVisible(), 0);
    EXPECT_EQ(t->TabWindow(), nullptr);
    EXPECT_EQ(t->GetActiveDLV(), -1);

    // Showing sets off the whole chain: tabs are built, the missing stored number becomes tab 0,
    // its module is loaded, and both the shown flag and the active tab are written.
    t->ShowTemplate(1);
    EXPECT_EQ(t->IsVisible(), 1);
    ASSERT_NE(t->TabWindow(), nullptr);
    EXPECT_EQ(t->TabWindow()->tabPosition(), QTabWidget::South);
    EXPECT_EQ(t->TabWindow()->count(), 2);
    EXPECT_EQ(t->GetActiveDLV(), 0);
    EXPECT_EQ(Stored(panehost::kIdsShownKey), 1);
    EXPECT_EQ(Stored(panehost::kIdsActiveTabKey), 0);
    // Only the active tab's module was loaded and made its window, with id 100 + its position.
    const QString first = t->GetDLVModuleName(0);
    const std::array<int, 8> counts = Counts(first);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[7], 100);
    EXPECT_EQ(Counts(t->GetDLVModuleName(1))[0], -1);
    EXPECT_TRUE(QFile::exists(CachePath()));

    // The next start restores the shown template with its tabs.
    delete t;
    // Deleting the template is not closing it: no close event runs, so the shown flag is still 1
    // and Create builds the tabs at once.
    CZelTemp2* again = MakeTemplate();
    EXPECT_EQ(again->IsVisible(), 1);
    ASSERT_NE(again->TabWindow(), nullptr);
    EXPECT_EQ(again->TabWindow()->count(), 2);
    delete again;
}

// Each row stores a raw number and reads it back through the template with write = 0. Location and
// dock type differ at 0: as a location it means floating and stays, as a dock type it becomes 1.
TEST_F(ZelTemp2, ProfileValuesReadBackInRange)
{
    CZelTemp2* t = MakeTemplate();
    struct Case {
        unsigned key;
        int stored;
        int readBack;
    };
    const Case cases[] = {
        {panehost::kIdsLocationKey, 7, 4},  {panehost::kIdsLocationKey, -1, 4}, {panehost::kIdsLocationKey, 0, 0},
        {panehost::kIdsLocationKey, 3, 3},  {panehost::kIdsDockTypeKey, 0, 1},  {panehost::kIdsDockTypeKey, 9, 4},
        {panehost::kIdsDockTypeKey, -2, 4}, {panehost::kIdsDockTypeKey, 2, 2},  {panehost::kIdsShownKey, 5, 1},
        {panehost::kIdsShownKey, 0, 0},
    };
    for (const Case& c : cases) {
        Store(c.key, c.stored);
        const int read = c.key == panehost::kIdsLocationKey ? t->TemplateLocation(0)
                       : c.key == panehost::kIdsDockTypeKey ? t->RecentDockType(0)
                                                              : t->SaveTemplateActive(0);
        EXPECT_EQ(read, c.readBack) << c.key << " " << c.stored;
    }
    delete t;

    // A stored place is where the template comes back: floating, or docked at the stored side.
    Store(panehost::kIdsLocationKey, 0);
    // The side has no visible effect while the location is 0; it is where the bar would dock next.
    Store(panehost::kIdsDockTypeKey, 3);
    t = MakeTemplate();
    EXPECT_TRUE(t->isFloating());
    delete t;
    Store(panehost::kIdsLocationKey, 7);
    // The stored 7 reads as 4, so the bar is docked at the bottom and the dock type of 3 is not
    // used.
    t = MakeTemplate();
    EXPECT_FALSE(t->isFloating());
    EXPECT_EQ(frame->dockWidgetArea(t), Qt::BottomDockWidgetArea);
    delete t;
}

// Follows the two stored values through each kind of move. Docking sets both to the side, floating
// sets the location to 0 and leaves the dock type alone.
TEST_F(ZelTemp2, DockingAndFloatingMoveTheBarAndAreKept)
{
    CZelTemp2* t = MakeTemplate();
    t->ShowTemplate(1);
    EXPECT_EQ(t->ChangeTemplateParent(3, nullptr), 1);
    EXPECT_EQ(frame->dockWidgetArea(t), Qt::RightDockWidgetArea);
    EXPECT_EQ(Stored(panehost::kIdsLocationKey), 3);
    EXPECT_EQ(Stored(panehost::kIdsDockTypeKey), 3);

    EXPECT_TRUE(t->OnCommand(1000)); // dock or float
    EXPECT_TRUE(t->isFloating());
    EXPECT_EQ(Stored(panehost::kIdsLocationKey), 0);
    EXPECT_EQ(Stored(panehost::kIdsDockTypeKey), 3);
    // The side is not given here: it comes from the dock type of 3 kept while floating.
    t->OnCommand(1000);
    EXPECT_FALSE(t->isFloating());
    EXPECT_EQ(frame->dockWidgetArea(t), Qt::RightDockWidgetArea);
    EXPECT_EQ(Stored(panehost::kIdsLocationKey), 3);

    const QPoint at(123, 77);
    t->ChangeTemplateParent(0, &at);
    EXPECT_TRUE(t->isFloating());
    EXPECT_EQ(t->pos(), at);
    // Docks a floating bar at a side other than its last one, so both the end of floating and the
    // change from right to top have to work.
    t->ChangeTemplateParent(2, nullptr);
    EXPECT_FALSE(t->isFloating());
    EXPECT_EQ(frame->dockWidgetArea(t), Qt::TopDockWidgetArea);
    EXPECT_EQ(t->Location(), 2);
    EXPECT_EQ(t->DockType(), 2);
    delete t;
}

TEST_F(ZelTemp2, TemporaryHideOnlyBringsBackWhatItHid)
{
    CZelTemp2* t = MakeTemplate();
    // The bar is hidden already, so this call has nothing to remember and the next one must not
    // show it.
    t->TemporaryHide(1);
    t->TemporaryHide(0);
    EXPECT_EQ(t->IsVisible(), 0);

    t->ShowTemplate(1);
    t->TemporaryHide(1);
    EXPECT_EQ(t->IsVisible(), 0);
    t->TemporaryHide(0);
    EXPECT_EQ(t->IsVisible(), 1);
    // The same toggle as in the context menu. Unlike a temporary hide, it leaves nothing for a
    // later TemporaryHide(0) to undo.
    EXPECT_TRUE(t->OnCommand(32771)); // show or hide
    EXPECT_EQ(t->IsVisible(), 0);
    EXPECT_EQ(Stored(panehost::kIdsShownKey), 0);
    delete t;
}

// Separates the two ways of counting: tabs number the enabled modules, while names, the count and
// window ids go by the full list. With beta disabled, gamma is tab 1 but position 2.
TEST_F(ZelTemp2, TabsCountEnabledModulesOnly)
{
    CacheModules({{"alpha", 1}, {"beta", 0}, {"gamma", 1}});
    CZelTemp2* t = MakeTemplate();
    // The module is enabled, yet the call does not build the tabs by itself, so the result is 0.
    EXPECT_EQ(t->LoadDLVByName(QStringLiteral("alpha.dlv")), 0); // no tabs yet
    t->ShowTemplate(1);
    CDockTabWnd* tabs = t->TabWindow();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Alpha"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Gamma"));
    EXPECT_FALSE(tabs->tabIcon(0).isNull());
    EXPECT_FALSE(tabs->tabIcon(1).isNull());
    EXPECT_EQ(t->GetDLVCount(), 3);
    EXPECT_EQ(t->IsDLVLoaded(1), 1);
    // Position 2 exists in the list, but there are just two tabs, 0 and 1.
    EXPECT_EQ(t->IsDLVLoaded(2), 0);

    EXPECT_EQ(t->SetActiveDLV(1), 1);
    EXPECT_EQ(t->GetActiveDLV(), 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(Stored(panehost::kIdsActiveTabKey), 1);
    // The active tab's number names another module by list position: a disabled one precedes it.
    EXPECT_EQ(t->GetDLVModuleName(1), QStringLiteral("beta.dlv"));
    EXPECT_EQ(Created("gamma.dlv"), 1);
    // Alpha's window was made when its tab was first active and still exists; it is merely hidden.
    // isVisibleTo asks about the state within the tab window, whether or not that is on screen.
    EXPECT_FALSE(tabs->EntryOfTab(0)->ModuleWindow()->isVisibleTo(tabs));
    // 102 is 100 plus gamma's position 2 in the list, not plus its tab number 1.
    EXPECT_EQ(Counts(QStringLiteral("gamma.dlv"))[7], 102);

    // The active number again, or one past the tabs: nothing changes.
    const std::array<int, 8> gamma = Counts(QStringLiteral("gamma.dlv"));
    t->SetActiveDLV(1);
    t->SetActiveDLV(2);
    EXPECT_EQ(t->GetActiveDLV(), 1);
    EXPECT_EQ(Counts(QStringLiteral("gamma.dlv")), gamma);

    // A module's window follows the size of its page.
    CDockPanePage* page = tabs->EntryOfTab(1)->m_page;
    // Growing by 17 and 9 makes the new size differ from the old in both directions, so a window
    // that did not follow would fail the comparison.
    page->resize(page->width() + 17, page->height() + 9);
    EXPECT_EQ(tabs->EntryOfTab(1)->ModuleWindow()->size(), page->size());

    // Clicking a tab activates it.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
    EXPECT_EQ(t->GetActiveDLV(), 0);
    EXPECT_TRUE(tabs->EntryOfTab(0)->ModuleWindow()->isVisibleTo(tabs));
    delete t;
}

// The same three modules as above. Gamma is the useful case: enabled, on a tab that is not active,
// and not loaded at the start.
TEST_F(ZelTemp2, LoadByNameShowsAnEnabledModuleOnly)
{
    CacheModules({{"alpha", 1}, {"beta", 0}, {"gamma", 1}});
    CZelTemp2* t = MakeTemplate();
    t->ShowTemplate(1);
    ASSERT_EQ(t->GetActiveDLV(), 0);
    EXPECT_EQ(Created("gamma.dlv"), -1);
    // Written in capitals because names are compared without regard to case. One enabled module
    // comes before gamma, which gives tab 1.
    EXPECT_EQ(t->LoadDLVByName(QStringLiteral("GAMMA.DLV")), 1);
    EXPECT_EQ(Created("gamma.dlv"), 1);
    EXPECT_EQ(t->GetActiveDLV(), 0); // shown without switching tabs
    // Alpha is on the active tab already, so the call reports success without showing it again.
    EXPECT_EQ(t->LoadDLVByName(QStringLiteral("alpha.dlv")), 1);

    // A disabled module has no tab: 0, and no other module is shown in its place.
    const std::array<int, 8> gamma = Counts(QStringLiteral("gamma.dlv"));
    EXPECT_EQ(t->LoadDLVByName(QStringLiteral("beta.dlv")), 0);
    EXPECT_EQ(Created("beta.dlv"), -1);
    // Gamma would be the module to appear if beta's place in the list were taken for a tab number,
    // so its counters must stay as they were.
    EXPECT_EQ(Counts(QStringLiteral("gamma.dlv")), gamma);
    EXPECT_EQ(t->GetActiveDLV(), 0);
    EXPECT_EQ(t->LoadDLVByName(QStringLiteral("nothing.dlv")), 0);
    delete t;
}

TEST_F(ZelTemp2, NotificationsReachTheModulesAndTheProgram)
{
    CacheModules({{"alpha", 1}, {"beta", 1}, {"gamma", 1}});
    CZelTemp2* t = MakeTemplate();
    // Notifying builds the tabs; only loaded modules with a window hear it.
    EXPECT_EQ(t->NotifyToDLV(1, 7, 0), 0);
    ASSERT_NE(t->TabWindow(), nullptr);
    // Modules are loaded when their tab is first activated and stay loaded afterwards, so this
    // round leaves the three of them listening.
    for (int tab = 0; tab < 3; ++tab)
        t->SetActiveDLV(tab);
    // alpha answers 0, beta 5, gamma 9: code 7 stops at beta, code 8 tells everyone.
    EXPECT_EQ(t->NotifyToDLV(1, 7, 0), 5);
    // One from the first notification, when alpha alone was loaded, and one from this.
    EXPECT_EQ(Told("alpha.dlv"), 2);
    EXPECT_EQ(Told("beta.dlv"), 1);
    EXPECT_EQ(Told("gamma.dlv"), 0);
    EXPECT_EQ(t->NotifyToDLV(1, 8, 0), 0);
    EXPECT_EQ(Told("gamma.dlv"), 1);
    EXPECT_EQ(Counts(QStringLiteral("gamma.dlv"))[2], 8);

    // Posted: told later, from the event loop.
    EXPECT_EQ(t->NotifyToDLV(0, 14, 3), 0);
    // Still 1 from code 8: the posted notification waits until events are processed.
    EXPECT_EQ(Told("gamma.dlv"), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(Told("gamma.dlv"), 2);
    EXPECT_EQ(Counts(QStringLiteral("gamma.dlv"))[2], 14);

    // The settings query goes out only for a module in the list.
    t->UpdateDLVSetup(QStringLiteral("nothing.dlv"));
    // Two of code 7, one of code 8 and the posted 14 make four; the unknown name added none.
    EXPECT_EQ(Told("alpha.dlv"), 4);
    t->UpdateDLVSetup(QStringLiteral("Alpha.DLV"));
    EXPECT_EQ(Told("alpha.dlv"), 5);
    EXPECT_EQ(Counts(QStringLiteral("alpha.dlv"))[2], 7);

    // A module's call reaches the program's handler.
    void* beta = dlopen(QFile::encodeName(ProgramFolder() + QStringLiteral("/beta.dlv")).constData(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only if the library is loaded already, so this also proves the
    // template holds it and that the function called belongs to the same instance.
    ASSERT_NE(beta, nullptr);
    const auto ask = reinterpret_cast<intptr_t (*)(unsigned, intptr_t)>(dlsym(beta, "TestPaneAskHost"));
    ASSERT_NE(ask, nullptr);
    // Without a handler the program's answer is 0. The call goes from the module to its page and
    // from there to the template.
    EXPECT_EQ(ask(42, 7), 0);
    t->SetDockFromDLVHandler([](unsigned code, intptr_t data) { return intptr_t(code * 1000 + data); });
    // 42 × 1000 + 7, which shows that code and data both arrive and the answer travels back.
    EXPECT_EQ(ask(42, 7), 42007);
    // The handle counts as a reference of its own; kept open, it would hold beta in memory after
    // the template is gone.
    dlclose(beta);

    // Destroying the template unloads every module (its windows first).
    delete t;
    EXPECT_EQ(Created("alpha.dlv"), -1);
}

// Works on the dialog object directly, without its modal loop, so the state of the buttons can be
// checked after each step. The three modules differ on purpose: alpha's settings report a change,
// beta's report none, and gamma's functions throw.
TEST_F(ZelTemp2, SetupDialogOrdersChecksAndRunsModuleFunctions)
{
    CacheModules({{"alpha", 1}, {"beta", 0}});
    // Added after the cache was written, so the dialog meets a module in the folder that the cache
    // does not know.
    AddModule("gamma");
    CZelTemp2* t = MakeTemplate();
    // Collects the messages the dialog would show, so that the errors raised below can be read
    // back instead of stopping the test.
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);

    CDockSetupDlg dialog(t);
    dialog.OnInitDialog();
    QListWidget* list = dialog.List();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    // The new module comes last, unchecked.
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Gamma"));
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog.Description(), QStringLiteral("The first module"));
    EXPECT_FALSE(dialog.windowTitle().isEmpty());
    for (int id : {1, 2, 1004, 1005, 1006, 1007})
        EXPECT_FALSE(dialog.Button(id)->text().isEmpty()) << id;
    // The first row is selected: it cannot go up, and alpha has settings but no second function.
    // OK stays off until something has changed.
    EXPECT_FALSE(dialog.Button(CDockSetupDlg::kUp)->isEnabled());
    EXPECT_TRUE(dialog.Button(CDockSetupDlg::kDown)->isEnabled());
    EXPECT_TRUE(dialog.Button(CDockSetupDlg::kSettings)->isEnabled());
    EXPECT_FALSE(dialog.Button(CDockSetupDlg::kSecond)->isEnabled());
    EXPECT_FALSE(dialog.Button(CDockSetupDlg::kOk)->isEnabled());

    // Settings that change nothing leave OK off; an exception in a module is reported.
    list->setCurrentRow(1);
    QTest::mouseClick(dialog.Button(CDockSetupDlg::kSettings), Qt::LeftButton);
    EXPECT_FALSE(dialog.Modified());
    EXPECT_FALSE(dialog.Button(CDockSetupDlg::kOk)->isEnabled());
    list->setCurrentRow(2);
    EXPECT_FALSE(dialog.Button(CDockSetupDlg::kDown)->isEnabled());
    QTest::mouseClick(dialog.Button(CDockSetupDlg::kSettings), Qt::LeftButton);
    QTest::mouseClick(dialog.Button(CDockSetupDlg::kSecond), Qt::LeftButton);
    // One message for each of gamma's two functions, in the order of the clicks and each with its
    // own text. Neither failure counts as a change.
    ASSERT_EQ(prompts.Shown().size(), 2u);
    EXPECT_EQ(prompts.Shown()[0].text, panehost::String(32775));
    EXPECT_EQ(prompts.Shown()[1].text, panehost::String(32774));
    EXPECT_FALSE(prompts.Shown()[0].text.isEmpty());
    EXPECT_FALSE(dialog.Modified());

    // Settings that changed something enable OK.
    list->setCurrentRow(0);
    QTest::mouseClick(dialog.Button(CDockSetupDlg::kSettings), Qt::LeftButton);
    EXPECT_TRUE(dialog.Modified());
    EXPECT_TRUE(dialog.Button(CDockSetupDlg::kOk)->isEnabled());

    // Gamma moves to the top, checked, and OK writes the order.
    list->setCurrentRow(2);
    // From alpha, beta, gamma the first click gives alpha, gamma, beta and the second gamma,
    // alpha, beta. The second works because the selection moves along with the row.
    QTest::mouseClick(dialog.Button(CDockSetupDlg::kUp), Qt::LeftButton);
    QTest::mouseClick(dialog.Button(CDockSetupDlg::kUp), Qt::LeftButton);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_FALSE(dialog.Button(CDockSetupDlg::kUp)->isEnabled());
    list->item(0)->setCheckState(Qt::Checked);
    QTest::mouseClick(dialog.Button(CDockSetupDlg::kOk), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Read back from the cache rather than from the dialog, since the cache is what the template
    // uses to build its tabs.
    const std::optional<DLVList> cache = panehost::ReadDLVCache();
    ASSERT_TRUE(cache);
    EXPECT_EQ(panetest::Names(*cache), (QStringList{QStringLiteral("gamma.dlv"), QStringLiteral("alpha.dlv"), QStringLiteral("beta.dlv")}));
    EXPECT_EQ((*cache)[0].enabled, 1);
    EXPECT_EQ((*cache)[2].enabled, 0);
    delete t;
}

TEST_F(ZelTemp2, UncheckingEveryModuleLeavesNoTabs)
{
    CacheModules({{"alpha", 1}, {"beta", 1}});
    CZelTemp2* t = MakeTemplate();
    t->ShowTemplate(1);
    ASSERT_EQ(t->TabWindow()->count(), 2);
    // The set-up command runs the dialog modally; the script takes the place of the user and its
    // return value becomes the result of DoModal.
    fw::ui::ScopedDialogScript script;
    script.Answer<CDockSetupDlg>(panehost::kSetupTemplate, [](CDockSetupDlg& d) {
        for (int i = 0; i < d.List()->count(); ++i)
            d.List()->item(i)->setCheckState(Qt::Unchecked);
        // OnOK writes the unchecked list before the script returns IDOK, which makes the template
        // rebuild its tabs from it.
        d.OnOK();
        return d.result() == QDialog::Accepted ? fw::IDOK : fw::IDCANCEL;
    });
    EXPECT_TRUE(t->OnCommand(32772)); // set-up
    EXPECT_EQ(script.Shown(), std::vector<int>{panehost::kSetupTemplate});
    // The modules remain in the list though none has a tab, and the rebuild has unloaded alpha.
    EXPECT_EQ(t->TabWindow()->count(), 0);
    EXPECT_EQ(t->GetDLVCount(), 2);
    EXPECT_EQ(Created("alpha.dlv"), -1);

    // Cancel changes nothing.
    script.Answer<CDockSetupDlg>(panehost::kSetupTemplate, [](CDockSetupDlg&) { return fw::IDCANCEL; });
    t->OnSetupTemplate();
    EXPECT_EQ(t->TabWindow()->count(), 0);
    delete t;
}

TEST_F(ZelTemp2, ContextMenuOffersItsCommandsButNotOverTheGrip)
{
    AddModule("alpha");
    CZelTemp2* t = MakeTemplate();
    t->ShowTemplate(1);
    // Lets the frame finish its layout, as the points below are taken from the tab window's place
    // on the screen.
    QCoreApplication::processEvents();
    QStringList seen;
    int shown = 0;
    // Has to be called before the event is sent: the menu runs its own event loop inside the
    // handler, and the timer queued here fires in that loop to press the key. Command 0 dismisses
    // the menu with Escape.
    auto answer = [&](int command) {
        QTimer::singleShot(0, [&, command] {
            // Over the grip no menu opens; the timer then finds no popup and shown stays
            // unchanged.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            ++shown;
            // Commands and their texts come from the library's own satellite.
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    seen << QString::number(a->data().toInt()) + (a->text().isEmpty() ? QStringLiteral(" untitled") : QString());
            for (QAction* a : menu->actions())
                if (a->data().toInt() == command)
                    menu->setActiveAction(a);
            // Return triggers the entry made active just above.
            QTest::keyClick(menu, command ? Qt::Key_Return : Qt::Key_Escape);
        });
    };

    const QPoint tabsTop = t->TabWindow()->mapToGlobal(QPoint(5, 0));
    answer(0);
    QContextMenuEvent grip(QContextMenuEvent::Mouse, t->mapFromGlobal(tabsTop - QPoint(0, 3)), tabsTop - QPoint(0, 3));
    QApplication::sendEvent(t, &grip);
    // Runs the timer left in the queue, so that it cannot answer the menu opened later.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 0);

    answer(32771);
    const QPoint inside = t->TabWindow()->mapToGlobal(QPoint(5, 5));
    QContextMenuEvent click(QContextMenuEvent::Mouse, t->mapFromGlobal(inside), inside);
    QApplication::sendEvent(t, &click);
    EXPECT_EQ(shown, 1);
    // Separators are skipped, and an entry without text would carry an addition and fail the
    // comparison. The rebuild command 2000 is not offered.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1000"), QStringLiteral("32771"), QStringLiteral("32772")}));
    EXPECT_EQ(t->IsVisible(), 0); // the chosen command hid the template
    delete t;
}

// Uses no fixture, because it needs the library attached without a satellite.
TEST(PaneHostStartUp, WithoutItsSatelliteTheLibrarySaysSoOnceAndStaysInert)
{
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    panehost::AttachForTesting(nullptr, 0);
    QMainWindow frame;
    CZelTemp2 t;
    // Three uses in a row, each stopped by the readiness check and answered with 0, must together
    // give a single message.
    EXPECT_EQ(t.Create(&frame), 0);
    EXPECT_EQ(t.CreateTab(), 0);
    EXPECT_EQ(t.NotifyToDLV(1, 7, 0), 0);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].text, QStringLiteral("Cannot find resource DLLs for panehost.DLL"));
    EXPECT_EQ(prompts.Shown()[0].caption, QStringLiteral("Error"));
    // The next use loads the satellite afresh.
    panehost::DetachForTesting();
    EXPECT_TRUE(panehost::Ready());
}

} // namespace
