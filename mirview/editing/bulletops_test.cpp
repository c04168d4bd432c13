// Bullets and outline numbering on a laid-out document: generated numbers and their tab,
// renumbering after changes, the restart mark, levels, the full-width symbol rule, the missing
// number font, the outline depth operations and undo back to the saved bytes.
#include "dialogs/bullet.h"
#include "editing/format_testdoc.h"
#include "editing/formatservices.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/style.h"

namespace {

using formattest::FormatDocTest;

std::unique_ptr<TCBullet> BuiltIn(int type)
{
    auto b = std::make_unique<TCBullet>();
    b->BuildBuiltIn(type, 1033);
    return b;
}

class BulletTest : public FormatDocTest {
protected:
    BulletTest()
    {
        m_texts = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")};
    }
    void NumberAll(int type = 11)
    {
        Select(0, 0, ParagraphCount() - 1, 1);
        Op()->ApplyOutline(*BuiltIn(type), 0, 0, 0, 0, 0, 0, 1);
    }
};

TEST_F(BulletTest, NumbersAreGeneratedWithATab)
{
    Select(0, 0, 2, 1);
    Op()->ApplyOutline(*BuiltIn(11), 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(Text(0), QStringLiteral("[1.\\t]one"));
    EXPECT_EQ(Text(1), QStringLiteral("[2.\\t]two"));
    EXPECT_EQ(Text(2), QStringLiteral("[3.\\t]three"));
    EXPECT_EQ(Text(3), QStringLiteral("four"));
    const TCCharNode* tab = Paragraph(0)->GetCharNode(2);
    EXPECT_EQ(tab->value, 9u);
    EXPECT_EQ(tab->flags, kNumberingTextFlag);
    // Level 0 of the style: the number at 0, the text at 340 with a tab stop there.
    EXPECT_EQ(ParaAtt(1).GetLeftIndent(), 340);
    EXPECT_EQ(ParaAtt(1).GetFirstIndent(), -340);
    EXPECT_EQ(ParaAtt(1).GetTabPos(0), 340);
    EXPECT_EQ(Paragraph(1)->GetNumberingValue(), 2);
    EXPECT_TRUE(Op()->HasNumbering());
    ExpectUndoCycle(s0);
}

TEST_F(BulletTest, RemovingTheMiddleNumberRenumbersTheRest)
{
    NumberAll();
    PlaceCaret(1, 4);
    Op()->DeleteOutline();
    EXPECT_EQ(Text(1), QStringLiteral("two"));
    EXPECT_EQ(Text(2), QStringLiteral("[2.\\t]three"));
    EXPECT_EQ(Text(3), QStringLiteral("[3.\\t]four"));
    EXPECT_EQ(ParaAtt(1).GetFirstIndent(), 0);
    EXPECT_EQ(ParaAtt(1).GetLeftIndent(), 0);
}

TEST_F(BulletTest, TheRestartMarkStopsRenumbering)
{
    NumberAll();
    Paragraph(2)->SetFlagByte(3, uint8_t(Paragraph(2)->GetFlagByte(3) | 0x08));
    PlaceCaret(0, 4);
    Op()->DeleteOutline();
    EXPECT_EQ(Text(1), QStringLiteral("[1.\\t]two"));
    EXPECT_EQ(Text(2), QStringLiteral("[3.\\t]three"));
    EXPECT_EQ(Text(3), QStringLiteral("[4.\\t]four"));
}

TEST_F(BulletTest, LevelsCountApart)
{
    NumberAll();
    // The second paragraph one level deeper: its own count starts at 1 and shows its parent's.
    PlaceCaret(1, 4);
    ASSERT_TRUE(Op()->IncreaseBulletDepth(0, 1, nullptr));
    EXPECT_EQ(Text(1), QStringLiteral("[1.1.\\t]two"));
    EXPECT_EQ(Text(2), QStringLiteral("[2.\\t]three"));
    // After a paragraph one level higher a deeper one starts at 1 again.
    PlaceCaret(3, 5);
    ASSERT_TRUE(Op()->IncreaseBulletDepth(0, 1, nullptr));
    EXPECT_EQ(Text(3), QStringLiteral("[2.1.\\t]four"));
    // Undo takes the steps back one by one.
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Text(3), QStringLiteral("[3.\\t]four"));
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Text(1), QStringLiteral("[2.\\t]two"));
}

TEST_F(BulletTest, ParagraphsOfAStyleWithNumberingOfItsOwnCountOnAcrossBulletEntries)
{
    auto other = BuiltIn(11);
    other->levels[0]->suffix = QStringLiteral(")");
    PlaceCaret(0, 1);
    Op()->ApplyOutline(*BuiltIn(11), 0, 0, 0, 0, 0, 0, 1);
    PlaceCaret(1, 1);
    Op()->ApplyOutline(*other, 0, 0, 0, 0, 0, 0, 1);
    ASSERT_NE(Paragraph(0)->GetBulletNumber(), Paragraph(1)->GetBulletNumber());
    EXPECT_EQ(Text(1), QStringLiteral("[1)\\t]two")) << "another bullet entry is another list";
    // Both paragraphs take one style that brings numbering: they are one list.
    TCStyleAtt added;
    added.m_name = QStringLiteral("numbered list");
    const uint16_t id = doc->GetStyleAttArray()->AddStyle(added);
    TCStyleAtt* style = doc->GetStyleAttArray()->FindById(id);
    ASSERT_NE(style, nullptr);
    style->SetBullet(BuiltIn(11).get());
    for (int n : {0, 1})
        for (TCLine* l = Paragraph(n); l; l = formattest::NextLine(l)) {
            l->SetStyleNumber(style->m_id);
            if (l->IsParagraphLast())
                break;
        }
    Op()->RenumberBullets(Paragraph(0));
    EXPECT_EQ(Text(1), QStringLiteral("[2)\\t]two"));
    // A style without numbering of its own joins nothing.
    style->SetBullet(nullptr);
    Op()->RenumberBullets(Paragraph(0));
    EXPECT_EQ(Text(1), QStringLiteral("[1)\\t]two"));
}

TEST_F(BulletTest, ALevelWithZeroIndentsTakesLevelZero)
{
    for (TCLine* l = Paragraph(0); l; l = formattest::NextLine(l)) {
        l->SetOutlineLevel(1);
        if (l->IsParagraphLast())
            break;
    }
    PlaceCaret(0, 1);
    Op()->ApplyBullet(*BuiltIn(1), 0, 0);
    EXPECT_EQ(Paragraph(0)->GetOutlineLevel(), 0);
    EXPECT_EQ(Text(0), QStringLiteral("[-\\t]one"));
    EXPECT_TRUE(Op()->HasSymbolBullet());
    EXPECT_TRUE(Op()->HasDefaultBullet(1));
    EXPECT_EQ(Op()->GetBulletButtonIndex(), 0);
    Op()->DeleteBullet();
    EXPECT_EQ(Text(0), QStringLiteral("one"));
    EXPECT_EQ(Paragraph(0)->GetBulletNumber(), 0);
}

TEST_F(BulletTest, AFullWidthSymbolIsNeverFollowedByASpace)
{
    auto b = BuiltIn(1);
    b->levels[0]->symbol = 9633; // white square
    b->levels[0]->extraFlag = 1;  // the level asks for a space
    b->levels[0]->textPos = 0;
    b->levels[0]->numberPos = 0;
    PlaceCaret(0, 1);
    Op()->ApplyBullet(*b, 0, 0);
    EXPECT_EQ(Text(0), QString::fromUtf16(u"[□\\t]one"));
    // The same level with an ordinary symbol takes the space.
    b->levels[0]->symbol = 0x2D;
    PlaceCaret(1, 1);
    Op()->ApplyBullet(*b, 0, 0);
    EXPECT_EQ(Text(1), QStringLiteral("[- ]two"));
}

TEST_F(BulletTest, NumbersInTheMissingSymbolFontAreNotGenerated)
{
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    auto b = BuiltIn(11);
    b->levels[0]->kind = 8;
    PlaceCaret(0, 1);
    Op()->ApplyOutline(*b, 0, 0, 0, 0, 0, 0, 1);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, fw::LoadResourceString(21543));
    EXPECT_EQ(Text(0), QStringLiteral("one"));
}

TEST_F(BulletTest, RenumberingKeepsNumbersWhenTheSymbolFontIsMissing)
{
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    NumberAll();
    // A document whose numbers are drawn in the symbol font, on a machine that lacks it.
    TCBullet* stored = doc->GetBulletArray()->GetAt(Paragraph(1)->GetBulletNumber() - 1);
    ASSERT_NE(stored, nullptr);
    stored->levels[0]->kind = 8;
    Op()->RenumberBullets(Paragraph(0));
    EXPECT_EQ(Text(1), QStringLiteral("[2.\\t]two"));
    EXPECT_EQ(Text(3), QStringLiteral("[4.\\t]four"));
    EXPECT_EQ(responder.Shown().size(), 1u);
}

TEST_F(BulletTest, DepthOfPlainParagraphs)
{
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    auto setLevel = [&](int paragraph, int level) {
        for (TCLine* l = Paragraph(paragraph); l; l = formattest::NextLine(l)) {
            l->SetOutlineLevel(level);
            if (l->IsParagraphLast())
                break;
        }
    };
    setLevel(0, 7);
    PlaceCaret(0, 1);
    EXPECT_TRUE(Op()->IncreaseBulletDepth(0, 1, nullptr));
    EXPECT_EQ(Paragraph(0)->GetOutlineLevel(), 8);
    EXPECT_EQ(ParaAtt(0).GetLeftIndent(), 340);
    EXPECT_FALSE(Op()->IncreaseBulletDepth(0, 1, nullptr));
    EXPECT_EQ(ParaAtt(0).GetLeftIndent(), 340);
    // Level 0 with a left indent of 500: the whole indent goes.
    TCParaAtt a = ParaAtt(1);
    a.SetLeftIndent(500);
    const uint16_t index = doc->GetParaAttArray()->FindOrAdd(a);
    Paragraph(1)->SetParaAttIndex(index);
    PlaceCaret(1, 1);
    EXPECT_TRUE(Op()->DecreaseBulletDepth(0, 1, nullptr));
    EXPECT_EQ(ParaAtt(1).GetLeftIndent(), 0);
    EXPECT_EQ(responder.Beeps(), 0);
    // Both indents 0: nothing to take, a beep and no record left behind.
    const int count = Undo().GetUndoCount();
    EXPECT_FALSE(Op()->DecreaseBulletDepth(0, 1, nullptr));
    EXPECT_EQ(responder.Beeps(), 1);
    EXPECT_EQ(Undo().GetUndoCount(), count);
}

TEST_F(BulletTest, DecreasingANumberedListAtLevelZeroBeepsAndKeepsTheNumbers)
{
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    NumberAll();
    const int count = Undo().GetUndoCount();
    Select(0, 3, 3, 3);
    EXPECT_FALSE(Op()->DecreaseBulletDepth(0, 1, nullptr));
    EXPECT_EQ(responder.Beeps(), 1);
    EXPECT_EQ(Undo().GetUndoCount(), count);
    EXPECT_EQ(Text(3), QStringLiteral("[4.\\t]four"));
}

TEST_F(BulletTest, UndoingARemovalLaysOutTheParagraphsItRenumbers)
{
    // 1. 2. and, after a plain paragraph, 3.
    Select(0, 0, 1, 1);
    Op()->ApplyOutline(*BuiltIn(11), 0, 0, 0, 0, 0, 0, 1);
    PlaceCaret(3, 1);
    Op()->ApplyOutline(*BuiltIn(11), 0, 0, 0, 0, 0, 0, 1);
    ASSERT_EQ(Text(3), QStringLiteral("[3.\\t]four"));
    const formattest::Streams numbered = Save();
    Select(0, 3, 1, 4);
    Op()->DeleteOutline();
    ASSERT_EQ(Text(3), QStringLiteral("[1.\\t]four"));
    // Undo gives the last paragraph its number back, laid out.
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Text(3), QStringLiteral("[3.\\t]four"));
    for (TCLine* l = Body()->GetFirstLine(); l; l = formattest::NextLine(l))
        EXPECT_FALSE(l->IsRelayoutPending()) << l->GetCharCount();
    formattest::Streams a = Save(), b = numbered;
    a.erase(QStringLiteral("Attribute"));
    b.erase(QStringLiteral("Attribute"));
    EXPECT_TRUE(a == b) << formattest::Differences(a, b).toStdString();
}

TEST_F(BulletTest, UndoingTheDepthOfAPartlyNumberedBlockTakesTheNewNumbersOff)
{
    PlaceCaret(0, 1);
    Op()->ApplyOutline(*BuiltIn(11), 0, 0, 0, 0, 0, 0, 1);
    const formattest::Streams start = Save();
    // The numbered first paragraph decides: the plain ones of the block are numbered too.
    Select(0, 1, 2, 2);
    ASSERT_TRUE(Op()->IncreaseBulletDepth(0, 1, nullptr));
    ASSERT_EQ(Text(0), QStringLiteral("[1.1.\\t]one"));
    ASSERT_EQ(Text(1), QStringLiteral("[1.\\t]two"));
    ASSERT_EQ(Text(2), QStringLiteral("[2.\\t]three"));
    ExpectUndoCycle(start);
    EXPECT_EQ(Text(0), QStringLiteral("[1.\\t]one"));
    EXPECT_EQ(Text(1), QStringLiteral("two"));
    EXPECT_EQ(Text(2), QStringLiteral("three"));
}

TEST_F(BulletTest, NumbersSurviveSavingAndReopening)
{
    NumberAll();
    const QString path = m_dir.filePath(QStringLiteral("numbered.mrt"));
    ASSERT_TRUE(doc->SaveToCompoundFile(path));
    const QString before = Text(0) + Text(1) + Text(2) + Text(3);
    doc = std::make_unique<CZelDoc>();
    ASSERT_TRUE(doc->LoadFromCompoundFile(path));
    EXPECT_EQ(Text(0) + Text(1) + Text(2) + Text(3), before);
    EXPECT_EQ(Paragraph(3)->GetNumberingValue(), 4);
}

} // namespace
