#include "app/displayinfo.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

DisplayInfo TwoMonitors()
{
    DisplayInfo info;
    info.SetMonitors({{nullptr, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), false, "left"},
                      {nullptr, QRect(1920, 0, 1280, 1024), QRect(1920, 30, 1280, 994), true, "right"}});
    return info;
}

} // namespace

TEST(DisplayInfo, AnIndexBeyondTheListFallsBackToThePrimaryMonitor)
{
    const DisplayInfo info = TwoMonitors();
    EXPECT_EQ(info.GetPrimaryIndex(), 1);
    int index = 5;
    QRect area;
    ASSERT_TRUE(info.GetWorkArea(index, area));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(area, QRect(1920, 30, 1280, 994));
    index = 0;
    ASSERT_TRUE(info.GetMonitorRect(index, area));
    EXPECT_EQ(area, QRect(0, 0, 1920, 1080));

    DisplayInfo none;
    index = 0;
    EXPECT_FALSE(none.GetWorkArea(index, area));
    DisplayInfo noPrimary;
    noPrimary.SetMonitors({{nullptr, QRect(0, 0, 100, 100), QRect(0, 0, 100, 90), false, "only"}});
    index = 3;
    EXPECT_FALSE(noPrimary.GetWorkArea(index, area));
    EXPECT_EQ(index, -1);
}

TEST(DisplayInfo, WindowsMoveIntoTheNewWorkArea)
{
    struct Case {
        const char* name;
        QRect window, oldArea, newArea, expected;
    } cases[] = {
        {"keeps its offset", QRect(100, 50, 800, 600), QRect(0, 0, 1920, 1040), QRect(1920, 30, 1280, 994),
         QRect(2020, 80, 800, 600)},
        {"pushed back left and up", QRect(1500, 800, 800, 600), QRect(0, 0, 1920, 1040), QRect(1920, 30, 1280, 994),
         QRect(2400, 424, 800, 600)},
        {"wider than the area keeps its right edge on the area's", QRect(0, 0, 1500, 500), QRect(0, 0, 1920, 1040),
         QRect(1920, 30, 1280, 994), QRect(1700, 30, 1500, 500)},
        // The left edge comes in, the right edge stays where it was.
        {"clipped at the left", QRect(-200, 10, 400, 300), QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1040),
         QRect(0, 10, 200, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayInfo::MoveIntoWorkArea(c.window, c.oldArea, c.newArea), c.expected);
    }
}

TEST(DisplayInfo, RefreshListsTheSystemsScreens)
{
    DisplayInfo info;
    info.Refresh();
    ASSERT_EQ(info.Monitors().size(), size_t(QGuiApplication::screens().size()));
    ASSERT_EQ(info.Devices().size(), info.Monitors().size());
    if (!info.Monitors().empty()) {
        EXPECT_EQ(info.GetPrimaryIndex(), int(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen())));
        QRect area;
        EXPECT_TRUE(info.GetWorkAreaOf(QGuiApplication::primaryScreen(), area));
        EXPECT_EQ(area, QGuiApplication::primaryScreen()->availableGeometry());
    }
}
