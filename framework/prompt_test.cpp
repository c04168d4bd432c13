/*
 * Checks the prompt functions against a scripted responder and a small string table, and the
 * formatter, default answers and progress dialog on their own. Tests in the PromptFunctions
 * fixture queue answers, call a message function and then inspect the recorded requests. The plain
 * Prompt tests install nothing, so they rely on the console responder and on progress dialogs
 * without a window.
 */
#include "framework/prompt.h"

#include <gtest/gtest.h>

#include "framework/strings.h"

using namespace fw;

namespace {

// A null result stands for a string that does not exist; the tests use id 999 for that.
const char* TestStrings(unsigned id)
{
    switch (id) {
    case 128: return "Viewer";
    case 130: return "Internal error %d.";
    case 200: return "Page %d could not be read.";
    case 201: return "Other caption";
    case 202: return "한글 텍스트";
    default: return nullptr;
    }
}

class PromptFunctions : public ::testing::Test {
protected:
    // The lookup is shared by the whole process, so TearDown clears it to keep these strings out
    // of other tests.
    void SetUp() override { SetResourceLookup(TestStrings); }
    void TearDown() override { SetResourceLookup(nullptr); }
    ScriptedResponder m_script;
    // Must follow m_script: members are destroyed in reverse order, so the previous responder is
    // back in place before the script goes away.
    ScopedPromptResponder m_scope{&m_script};
};

} // namespace

TEST_F(PromptFunctions, ShowErrorCodeUsesString130WithOkOnly)
{
    ShowErrorCode(7006);
    ASSERT_EQ(m_script.Shown().size(), 1u);
    EXPECT_EQ(m_script.Shown()[0].text, "Internal error 7006.");
    EXPECT_EQ(m_script.Shown()[0].caption, "Viewer");
    EXPECT_EQ(m_script.Shown()[0].type, MB_OK);
}

TEST_F(PromptFunctions, ResourceMessageCaptionFallsBackToString128)
{
    // One answer for four prompts: the first takes No, and the rest get the default button, here
    // OK.
    m_script.Queue(IDNO);
    EXPECT_EQ(ShowResourceMessage(202, 201, MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ShowResourceMessage(202, 0, MB_OK), IDOK);
    EXPECT_EQ(ShowResourceMessage(202, 999, MB_OK), IDOK);
    // A missing text id shows an empty text rather than failing.
    ShowResourceMessage(999, 0, MB_OK);
    ASSERT_EQ(m_script.Shown().size(), 4u);
    EXPECT_EQ(m_script.Shown()[0].caption, "Other caption");
    EXPECT_EQ(m_script.Shown()[0].text, "한글 텍스트");
    EXPECT_EQ(m_script.Shown()[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(m_script.Shown()[1].caption, "Viewer");
    EXPECT_EQ(m_script.Shown()[2].caption, "Viewer");
    EXPECT_TRUE(m_script.Shown()[3].text.isEmpty());
}

TEST_F(PromptFunctions, FormattedAndPlainMessages)
{
    // Only the first prompt uses this. The second finds the queue empty and answers its default,
    // index 1 of Yes, No, Cancel, which is No.
    m_script.Queue(IDCANCEL);
    EXPECT_EQ(ShowFormattedResourceMessage(200, 3, MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(AppMessageBox("plain", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
    ASSERT_EQ(m_script.Shown().size(), 2u);
    EXPECT_EQ(m_script.Shown()[0].text, "Page 3 could not be read.");
    EXPECT_EQ(m_script.Shown()[1].text, "plain");
    EXPECT_EQ(m_script.Shown()[1].caption, "Viewer");

    // Without any satellite the caption still names the program.
    SetResourceLookup(nullptr);
    AppMessageBox("x", MB_OK);
    EXPECT_EQ(m_script.Shown()[2].caption, "mirview");
}

TEST(Prompt, FormatFollowsWsprintfRules)
{
    struct Case {
        const char* format;
        int argument;
        const char* expected;
    } cases[] = {
        {"%d", -42, "-42"},
        {"[%5d]", 42, "[   42]"},
        {"[%-5d]", 42, "[42   ]"},
        {"[%05d]", -42, "[-0042]"},
        {"[%.4d]", 7, "[0007]"},
        {"%u", -1, "4294967295"},
        {"%x %X", 255, "ff "},
        {"%#x", 255, "0xff"},
        {"%ld%%", 50, "50%"},
        {"%c", 0xD55C, "한"},
        {"no argument", 1, "no argument"},
        {"trailing %", 1, "trailing %"},
        {"%q%d", 3, "%q3"},
        // The single argument is used once; later conversions stay empty.
        {"%d and %d", 9, "9 and "},
        {"%s", 9, ""},
        {"%1000000000d", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString out = FormatWithArgument(QString::fromUtf8(c.format), c.argument);
        // A null expectation marks the oversized width, where only the length of the result is
        // limited.
        if (c.expected)
            EXPECT_EQ(out, QString::fromUtf8(c.expected));
        else
            EXPECT_LE(out.size(), 10001);
    }
    // Several arguments go to the conversions in order; one past the last stays empty.
    const int two[] = {2, 5};
    // The third %d has no argument left and prints nothing, but the %% after it still gives its
    // percent sign.
    EXPECT_EQ(FormatWithArguments(QStringLiteral("%d min %02d s %d%%"), two), QStringLiteral("2 min 05 s %"));
}

// Type 0xF matches no button set and so shows OK alone; Yes/No with the third button as default
// falls back to Yes.
TEST(Prompt, DefaultAnswersAndButtons)
{
    struct Case {
        unsigned type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONSTOP, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {0xF, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(DefaultAnswer(c.type), c.answer);
    }
    // The console responder (installed when none is) answers the default without blocking.
    EXPECT_EQ(Prompt("headless", "Test", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST(Prompt, PercentProgressIsClampedAndHeadlessWithoutWindows)
{
    PercentProgressDialog dialog;
    EXPECT_EQ(dialog.Percent(), 0);
    dialog.SetPercent(100);
    EXPECT_EQ(dialog.Percent(), 100);
    dialog.SetPercent(250);
    EXPECT_EQ(dialog.Percent(), 100);
    dialog.SetPercent(-1);
    EXPECT_EQ(dialog.Percent(), 0);
}
