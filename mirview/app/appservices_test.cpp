#include "app/appservices.h"

#include <gtest/gtest.h>

#include "app/appenv_testing.h"

#include "app/appenv.h"
#include "framework/prompt.h"


TEST(AppServices, MessageArgumentsFillTheConversionsInOrder)
{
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

TEST(AppServices, NewerVersionNoticeStopsOnOkUnlessSwitchedOff)
{
    TCAppEnv env;
    ScopedAppEnv options(&env);
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);

    responder.Queue(fw::IDOK);
    EXPECT_TRUE(ShowNewerVersionNotice());
    responder.Queue(fw::IDCANCEL);
    EXPECT_FALSE(ShowNewerVersionNotice());
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[0].type & fw::MB_TYPEMASK, fw::MB_OKCANCEL);

    env.SetOptionU8(1901, env.GetOptionU8(1901) | kNewerVersionNoticeOff);
    EXPECT_FALSE(ShowNewerVersionNotice());
    EXPECT_EQ(responder.Shown().size(), 2u) << "switched off, nothing is asked";
}
