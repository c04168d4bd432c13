/*
 * Checks the progress window's arithmetic and its cancelling. The first test installs no window
 * factory and reads line, title and position back from the object; the second installs the widget
 * window and clicks its button; the last checks the time estimate alone. Most expected texts come
 * from the same string resources, so the chosen string and its numbers are tested rather than the
 * wording.
 */
#include "app/progressdialog.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "app/satellite.h"
#include "framework/strings.h"
#include "framework/ui/widgetprompt.h"

namespace {

// The screen's progress windows for the time of a test.
struct ScopedProgressWindows {
    ScopedProgressWindows() { fw::InstallProgressViewFactory(ProgressWindow); }
    // Taking the factory out again keeps this window out of tests that run later.
    ~ScopedProgressWindows() { fw::InstallProgressViewFactory(nullptr); }
    static std::unique_ptr<fw::ProgressView> ProgressWindow(QObject* parent)
    {
        return std::make_unique<fw::ui::PercentProgressWindow>(qobject_cast<QWidget*>(parent));
    }
};

QString Formatted(unsigned id, std::initializer_list<int> arguments)
{
    return fw::FormatWithArguments(fw::LoadResourceString(id), std::span<const int>(arguments.begin(), arguments.size()));
}

} // namespace

TEST(ProgressDialog, PositionNeedsARangeAndTheLineShowsPercentOrTimeLeft)
{
    // Both languages have every text of the window.
    for (unsigned short language : {0x0412, 0x0409}) {
        ASSERT_TRUE(LoadSatelliteResources(language));
        for (unsigned id : {136u, 137u, 138u, 139u, 140u, 141u, 483u, 484u, 485u})
            EXPECT_FALSE(fw::LoadResourceString(id).isEmpty()) << language << " " << id;
    }
    ProgressDialog dialog;
    // The range starts at -1, so a position is refused until one is set.
    EXPECT_FALSE(dialog.SetPos(1));
    EXPECT_EQ(dialog.Pos(), 0);
    dialog.SetRange(3);
    ASSERT_TRUE(dialog.SetPos(1));
    dialog.ShowPercent(1);
    EXPECT_EQ(dialog.Line(), Formatted(139, {33}));
    dialog.ShowPercent(2);
    EXPECT_EQ(dialog.Line(), Formatted(139, {67}));
    dialog.ShowPercent(-1);
    EXPECT_TRUE(dialog.Line().isEmpty());
    // A range wider than 16 bits still divides by itself.
    dialog.SetRange(70000);
    EXPECT_EQ(dialog.Pos(), 0);
    // The rounding sum is 7070000 / 140000, which is cut to 50.
    dialog.ShowPercent(35000);
    EXPECT_EQ(dialog.Line(), Formatted(139, {50}));

    struct Case {
        int seconds;
        unsigned id;
        std::initializer_list<int> shown;
    };
    // 60 is the last value shown in seconds alone; 61 is the first to be split, into 1 and 1.
    const Case cases[] = {{60, 141, {60}}, {61, 140, {1, 1}}, {125, 140, {2, 5}}, {0, 141, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        dialog.ShowTimeLeft(c.seconds);
        EXPECT_EQ(dialog.Line(), Formatted(c.id, c.shown));
        EXPECT_FALSE(dialog.Line().contains(u'%'));
    }
    dialog.ShowTimeLeft(125);
    // The English wording holds because the loop above loaded language 0x0409 last.
    EXPECT_EQ(dialog.Line(), QStringLiteral("About 2 min 5 s left"));
    dialog.ShowTimeLeft(-1);
    EXPECT_TRUE(dialog.Line().isEmpty());

    SetWindowTextResource(dialog, 483);
    EXPECT_EQ(dialog.Title(), fw::LoadResourceString(483));
    EXPECT_FALSE(dialog.Title().isEmpty());
    dialog.Cancel();
    EXPECT_FALSE(dialog.SetPos(2));
    EXPECT_EQ(dialog.Pos(), 0);
}

TEST(ProgressDialog, TheCancelButtonStopsTheJobAtItsNextPosition)
{
    // Declared before the dialog, which makes its window on construction, and so destroyed after
    // it.
    ScopedProgressWindows windows;
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    ProgressDialog dialog(&parent);
    auto* window = parent.findChild<fw::ui::PercentProgressWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    dialog.SetRange(4);
    ASSERT_TRUE(dialog.SetPos(2));
    EXPECT_EQ(window->Bar()->value(), 50);
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("2"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isHidden());
    // The click hides the window at once, but the dialog learns of it only at the next SetPos,
    // which then leaves position and bar at 2 and 50.
    cancel->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(dialog.SetPos(3));
    EXPECT_TRUE(dialog.Cancelled());
    EXPECT_EQ(dialog.Pos(), 2);
    EXPECT_EQ(window->Bar()->value(), 50);
}

TEST(ProgressDialog, SecondsLeftFollowThePaceSoFar)
{
    EXPECT_EQ(EstimatedSecondsLeft(4000, 2, 3), 6);
    EXPECT_EQ(EstimatedSecondsLeft(1000, 1, 0), 0);
    // Without a timed step there is no pace to divide by, so the answer is 0.
    EXPECT_EQ(EstimatedSecondsLeft(1000, 0, 5), 0);
}
