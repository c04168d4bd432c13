// Range text edits: replacement that keeps each character's attributes, and the case commands
// (Hangul and other codes above 255 never change).
#include "caret/position.h"

#include "caret/caretedit_testdoc.h"
#include "editing/zelop.h"

namespace {

TEST_F(CaretEditTest, ReplacingAWordKeepsEachCharactersAttribute)
{
    SetText(QStringLiteral("abcde fg"));
    TCLine* line = Body()->GetFirstLine();
    TCTextAtt bold = doc->GetTextAttArray()->GetAtOrDefault(m_att);
    bold.SetStyle(uint16_t(bold.GetStyle() | 0x8000));
    const uint16_t b = doc->GetTextAttArray()->FindOrAdd(bold);
    for (int i = 0; i < 4; ++i)
        line->GetCharNode(uint16_t(i))->attr = b;
    TCRange range(line, 5, line, 0); // the caret end first
    const char16_t word[] = u"abcXYZ";
    ASSERT_TRUE(range.ReplaceText(word, 6, false, false));
    EXPECT_EQ(Text(), QStringLiteral("abcXYZ fg\n"));
    line = Body()->GetFirstLine();
    const uint16_t want[] = {b, b, b, b, m_att, b};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(line->GetCharNode(uint16_t(i))->attr, want[i]);
    }
    // Shorter: the surplus goes.
    TCRange shorter(line, 6, line, 0);
    const char16_t two[] = u"ok";
    ASSERT_TRUE(shorter.ReplaceText(two, 2, false, false));
    EXPECT_EQ(Text(), QStringLiteral("ok fg\n"));
}

TEST_F(CaretEditTest, CaseCommandsLeaveHangulAlone)
{
    struct Case {
        int command;
        const char* before;
        const char* after;
    } cases[] = {
        {4105, "abc 한글 déf", "ABC 한글 DÉF"},
        {4106, "ABC 한글 DEF", "abc 한글 def"},
        {4104, "one. two 한글", "One. Two 한글"},
        {4108, "aBc 한글", "AbC 한글"},
        {4107, "one tWO", "One Two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SetText(QString::fromUtf8(c.before));
        TCLine* line = Body()->GetFirstLine();
        Caret().SetSelection(line, 0, line, line->GetCharCount() - 1);
        Caret().m_mode = TCCaret::kBlock;
        TCRange range;
        ASSERT_TRUE(range.ChangeCase(&Caret(), c.command));
        EXPECT_EQ(Text(), QString::fromUtf8(c.after) + QChar(10));
        ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
        EXPECT_EQ(Text(), QString::fromUtf8(c.before) + QChar(10));
    }
}

} // namespace
