/*
 * Checks the tool bar sheet without drawing it: a scripted answer stands in for the on-screen
 * dialog, receives the record and edits or copies it. The frame's commands start the sheet, so the
 * path from command to record to changed bars is covered. Each test gets a fresh frame built on
 * the English satellite.
 */
#include "app/customizedialog.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "app/mainframe.h"
#include "app/services.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "satloader.h"
#include "widgetry/cooltoolbar.h"
#include "mir_testdirs.h"

namespace {

// The English satellite gives the menus and bars; the start-up set has bar 128 shown and 763
// hidden.
class CustomizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0409, "mirview");
        ASSERT_NE(m_satellite, nullptr);
        // The module has to be in place before the frame is made, because the frame takes its
        // menus and bars from it.
        fw::SetResourceModule(m_satellite);
        frame = std::make_unique<CMainFrame>();
        ASSERT_EQ(frame->ToolbarCount(), 2);
    }
    void TearDown() override
    {
        // The frame goes first, while its resources are still loaded; then the module is unset, so
        // nothing looks up a text in a closed library. TearDown also runs after a failed SetUp,
        // hence the null check.
        frame.reset();
        fw::SetResourceModule(nullptr);
        if (m_satellite)
            dlclose(m_satellite);
    }

    fw::TempProfile profile;
    void* m_satellite = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST_F(CustomizeTest, BothCommandsOpenTheSheetOnTheirPageWithMenu743sCategoriesAndTheBars)
{
    for (const auto& [command, page] : {std::pair{59355, 0}, std::pair{4640, 2}}) {
        SCOPED_TRACE(command);
        fw::ui::ScopedDialogScript script;
        // Page -1 matches neither expected page, so the check below passes only if the script ran.
        // The fields are copied one by one because the record's reference member rules out
        // assignment.
        CToolbarCustomizeDialog seen(*frame, -1);
        script.Answer<CToolbarCustomizeDialog>(59355, [&seen](CToolbarCustomizeDialog& d) {
            seen.m_page = d.m_page;
            seen.m_categories = d.m_categories;
            seen.m_bars = d.m_bars;
            return int(fw::IDCANCEL);
        });
        EXPECT_TRUE(frame->OnCommand(command));
        ASSERT_EQ(script.Shown(), std::vector<int>{59355});
        EXPECT_EQ(seen.m_page, page);
        // One category per pop-up of menu 743, named without its mnemonic; the first is the
        // file menu with the open command.
        ASSERT_GE(seen.m_categories.size(), 2u);
        EXPECT_EQ(seen.m_categories[0].name, fw::LoadResourceString(41001).remove('&'));
        EXPECT_NE(std::find(seen.m_categories[0].commands.begin(), seen.m_categories[0].commands.end(), 57601),
                  seen.m_categories[0].commands.end());
        ASSERT_EQ(seen.m_bars.size(), 2u);
        EXPECT_EQ(seen.m_bars[0].imageId, 128u);
        EXPECT_TRUE(seen.m_bars[0].visible);
        EXPECT_EQ(seen.m_bars[1].imageId, 763u);
        EXPECT_FALSE(seen.m_bars[1].visible);
    }
}

TEST_F(CustomizeTest, OKShowsAndHidesTheBarsAsTheUsersChoiceAndResetGoesBackToTheSet)
{
    fw::ui::ScopedDialogScript script;
    // Captured by reference, so the one script can answer Cancel first and OK later.
    int answer = fw::IDOK;
    script.Answer<CToolbarCustomizeDialog>(59355, [&answer](CToolbarCustomizeDialog& d) {
        d.m_bars[0].visible = false;
        d.m_bars[1].visible = true;
        return answer;
    });
    // Cancel changes nothing.
    answer = fw::IDCANCEL;
    frame->OnCommand(59355);
    EXPECT_TRUE(frame->IsToolbarVisible(128));
    EXPECT_FALSE(frame->IsToolbarVisible(763));
    answer = fw::IDOK;
    frame->OnCommand(59355);
    EXPECT_FALSE(frame->IsToolbarVisible(128));
    EXPECT_TRUE(frame->IsToolbarVisible(763));
    // The context rule leaves a bar the user chose alone.
    EXPECT_TRUE(frame->FindToolbar(763)->IsManualShowed());
    EXPECT_FALSE(frame->FindToolbar(128)->IsManualShowed());

    // A new record reads the bars as the OK left them, 128 hidden and 763 shown. The set's
    // defaults are the reverse, so Apply has to flip both.
    CToolbarCustomizeDialog reset(*frame, 1);
    reset.ResetBars();
    reset.Apply();
    EXPECT_TRUE(frame->IsToolbarVisible(128));
    EXPECT_FALSE(frame->IsToolbarVisible(763));
}
