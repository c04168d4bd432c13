// Every test of this program starts from the program's own wiring: the document services are
// installed once, before the first test, as the start-up installs them. So no test depends on
// whether one before it installed them, and no test that rolls a slot table back can take away an
// install made while it ran (the install happens once). A test that relies on an empty slot
// empties it for its own scope. The start-up wiring test's own processes (death-test children)
// start bare, as the program does, so that it sees what the start-up itself installs.
// Every test also starts with no key held: Qt keeps the modifiers of the last spontaneous input
// event as the keyboard's state, so a test that ends on a Shift-click would otherwise leave Shift
// down for whichever test runs next in the shuffled one-process run.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include "framework/gdi/testing.h"

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "layout/reflow.h"

namespace {

class ProgramServices : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (GTEST_FLAG_GET(internal_run_death_test).empty())
            InstallDocumentServices();
    }
};

const auto* const kProgramServices = ::testing::AddGlobalTestEnvironment(new ProgramServices);

// A released Shift with no modifiers, delivered as the platform would deliver it, sets the
// application's keyboard state to "nothing held".
void ReleaseHeldKeys()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QObject sink;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&release);
    QCoreApplication::instance()->notify(&sink, &release);
}

class KeysReleased : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ReleaseHeldKeys(); }
};

const bool kKeysReleased = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeysReleased);
    return true;
}();

} // namespace

TEST(TestBaseline, TestsStartWithTheProgramsDocumentServices)
{
    EXPECT_TRUE(CZelDoc::GetServices().documentState);
    EXPECT_TRUE(CZelDoc::GetServices().initPageContent);
    EXPECT_TRUE(FlowServices().computeLayoutExtent);
}

TEST(TestBaseline, TestsStartWithNoKeyHeld)
{
    fw::gditest::EnsureGuiApp();
    QObject target;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
    QSpontaneKeyEvent::setSpontaneous(&press);
    QCoreApplication::instance()->notify(&target, &press);
    ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::ShiftModifier);
    ReleaseHeldKeys();
    EXPECT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
}
