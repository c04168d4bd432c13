// The automation's Find: the program's engine from the caret, match case and whole words from the
// flags, the engine's result returned and the caret left where it was.
#include <QApplication>

#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "caret/findreplace.h"
#include "editing/zelop.h"
#include "framework/profile_testing.h"

using automationtest::AppHost;

TEST(AutomationFind, FindsFromTheCaretWithTheFlags)
{
    fw::TempProfile profile;
    AppHost host;
    const int id = AppHost::CallInt("NewDoc", {});
    ASSERT_GT(id, 0);
    QApplication::processEvents();
    ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("Alpha and alphabet")}), 1);
    TCZelOp* op = TC_IF::ZelOpFromDocId(id);
    ASSERT_TRUE(op && op->GetCaret());
    TCCaret& caret = *op->GetCaret();
    caret.SetPosition(caret.m_line, 0, TCCaret::kText);
    const struct {
        const char* text;
        int matchCase, wholeWords, result;
    } cases[] = {
        {"alpha", 0, 0, 1}, {"alpha", 1, 0, 1}, {"ALPHA", 1, 0, 0}, {"alphab", 0, 1, 0}, {"and", 0, 1, 1}, {"", 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        caret.SetPosition(caret.m_line, 0, TCCaret::kText);
        EXPECT_EQ(AppHost::CallInt("Find", {id, QString::fromLatin1(c.text), c.matchCase, c.wholeWords, 0}), c.result);
        // The match is not selected in the view.
        EXPECT_EQ(caret.m_mode, TCCaret::kText);
        EXPECT_EQ(caret.m_index, 0);
    }
    ReleaseProgramFindEngine();
}
