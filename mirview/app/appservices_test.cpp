/*
 * Checks the message formatter against a table of formats, and runs the newer-version notice with
 * scripted dialog answers in place of a user. The notice test puts its own options object in force
 * for its scope, so the bit in option byte 1901 can be read back directly. Its three calls build
 * on one another: the second sets the bit that silences the third.
 */
#include "app/appservices.h"

#include <gtest/gtest.h>

#include "app/appenv_testing.h"

#include "app/appenv.h"
#include "app/startup.h"
#include "dialogs/infonotices.h"
#include "dialogs/newerversiondlg.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"


TEST(AppServices, MessageArgumentsFillTheConversionsInOrder)
{
    // In the third row %% takes no argument, so 255 goes to %04X. In the fourth the second
    // conversion has no argument and gives nothing, which leaves two spaces in a row.
    struct Case {
        const char* format;
        std::vector<int> args;
        const char* text;
    } cases[] = {
        {"Page %d cannot be read.", {3}, "Page 3 cannot be read."},
        {"Frame %d of list %d", {7, 200}, "Frame 7 of list 200"},
        {"%d%% of %04X", {50, 255}, "50% of 00FF"},
        {"Only %d here, %d missing", {1}, "Only 1 here,  missing"},
        {"No conversion at all", {9}, "No conversion at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatWithArguments(QString::fromLatin1(c.format), c.args), QString::fromLatin1(c.text));
    }
}

// The newer-format notice is the dialog: OK stops the open; the first radio button switches the
// notice off whichever way it closes.
TEST(AppServices, NewerVersionNoticeStopsOnOkAndItsChoiceSwitchesItOff)
{
    TCAppEnv env;
    ScopedAppEnv options(&env);
    fw::ui::ScopedDialogScript script;
    int choiceShown = -1;
    QString link;
    // The inner function runs only when the dialog is shown, after this one has returned, so
    // result and choice are captured by copy.
    const auto answer = [&](int result, int choice) {
        script.Answer<CNewerVersionDlg>(CNewerVersionDlg::kTemplateId, [&, result, choice](CNewerVersionDlg& d) {
            choiceShown = d.m_choice;
            link = d.m_linkUrl;
            d.m_choice = choice;
            return result;
        });
    };
    answer(fw::IDOK, 1);
    EXPECT_TRUE(ShowNewerVersionNotice());
    EXPECT_EQ(choiceShown, 1);
    EXPECT_EQ(link, NoticePageUrl(UiLanguage()));
    EXPECT_EQ(env.GetOptionU8(1901) & kNewerVersionNoticeOff, 0);
    answer(fw::IDCANCEL, 0);
    EXPECT_FALSE(ShowNewerVersionNotice());
    EXPECT_NE(env.GetOptionU8(1901) & kNewerVersionNoticeOff, 0);
    EXPECT_EQ(script.Shown().size(), 2u);
    // This answer stays unused: the notice returns before it shows a dialog, so the count below
    // remains 2.
    answer(fw::IDOK, 1);
    EXPECT_FALSE(ShowNewerVersionNotice());
    EXPECT_EQ(script.Shown().size(), 2u) << "switched off, nothing is asked";
}
