// The view's format commands on a laid-out document: the toggles read the current style once,
// their check marks, the shadow and width-ratio macro values, the indents from visible positions
// with their blanks and one undo, the numbered-text alignment, and the bullet block helper.
#include "view/zelview.h"

#include "app/appenv.h"
#include "dialogs/bullet.h"
#include "editing/format_testdoc.h"
#include "editing/editservices.h"
#include "editing/formatservices.h"
#include "framework/ui/command.h"
#include "framework/ui/dialogrunner.h"
#include "view/formatdialogs.h"

namespace {

using formattest::FormatDocTest;

// Runs command numbers through a real CZelView on the fixture's document, so a test covers the
// view's dispatch and update handler as well as the edit. The fixture's text is three paragraphs,
// alpha, bravo and charlie.
class FormatCommandTest : public FormatDocTest {
protected:
    void SetUp() override
    {
        FormatDocTest::SetUp();
        m_view = std::make_unique<CZelView>(doc.get());
        m_view->OnInitialUpdate();
        m_view->GetZelOp()->m_mouseMode = 1;
    }
    void TearDown() override
    {
        // The view goes first: it was given the raw document pointer in SetUp, and the base class
        // tears the document down.
        m_view.reset();
        FormatDocTest::TearDown();
    }
    TCZelOp* ViewOp() const { return m_view->GetZelOp(); }
    // Changes one character only. The attribute is copied, looked up or added in the document's
    // table, and the node gets the resulting index, so other characters that share the old entry
    // keep their style. It writes to the node directly, not through a command.
    void SetStyle(int paragraph, int index, uint16_t style)
    {
        TCTextAtt a = CharAtt(paragraph, index);
        a.SetStyle(style);
        Paragraph(paragraph)->GetCharNode(uint16_t(index))->attr = doc->GetTextAttArray()->FindOrAdd(a);
    }
    // Each call starts with a fresh CmdUI, so the check and enabled state it returns come from
    // this one update and not from an earlier one.
    fw::ui::CmdUI Update(int id)
    {
        fw::ui::CmdUI ui(id);
        m_view->OnUpdateCommand(ui);
        return ui;
    }
    std::unique_ptr<CZelView> m_view;
};

TEST_F(FormatCommandTest, BoldOnASelectionStartingBoldClearsItEverywhere)
{
    // Characters 0 and 2 are bold, 1 and 3 are not. The command reads the first character and
    // applies one result to all four; a toggle made character by character would leave 1 and 3
    // bold.
    SetStyle(0, 0, 0x8000);
    SetStyle(0, 2, 0x8000);
    Select(0, 0, 0, 4);
    EXPECT_EQ(Update(4202).GetCheck(), 1);
    ASSERT_TRUE(m_view->OnCommand(4202));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(CharAtt(0, i).GetStyle() & 0x8000) << i;
    EXPECT_EQ(Update(4202).GetCheck(), 0);
    // Now the first character is not bold, so the same command sets the bit on the whole
    // selection.
    ASSERT_TRUE(m_view->OnCommand(4202));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(CharAtt(0, i).GetStyle() & 0x8000) << i;
}

TEST_F(FormatCommandTest, PlainIsCheckedOnlyWithoutAnyStyleBit)
{
    const struct {
        uint16_t style;
        int check;
    } cases[] = {{0x0000, 1}, {0x0002, 1}, {0x0800, 0}, {0x0040, 0}, {0x8000, 0}};
    // 0x0002 is not zero and yet leaves Plain checked, so the check must test particular bits and
    // not compare the whole style with zero.
    for (const auto& c : cases) {
        SetStyle(1, 0, c.style);
        Select(1, 0, 1, 1);
        EXPECT_EQ(Update(4201).GetCheck(), c.check) << c.style;
    }
    // The selection from the last case is still there, so only the read-only flag can disable the
    // command.
    doc->m_flags |= CZelDoc::kReadOnly;
    EXPECT_FALSE(Update(4201).IsEnabled());
}

TEST_F(FormatCommandTest, ShadowOffWithoutShadowAndTheWidthRatioMacros)
{
    TCScopedFormatServices guard;
    // The macro recorder is on: actions are recorded only while it records.
    TCScopedEditingServices recording;
    EditingServices().macroRecording = [] { return true; };
    std::vector<std::pair<int, std::vector<int>>> log;
    FormatServices().recordMacroAction = [&](int action, const std::vector<int>& values, const QString&) {
        log.push_back({action, values});
    };
    Select(0, 0, 0, 3);
    const int count = Undo().GetUndoCount();
    // Switching the shadow off where there is none still counts as handled, but it must leave
    // neither a recorded action nor an undo step.
    ASSERT_TRUE(m_view->OnCommand(4208));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Undo().GetUndoCount(), count);
    // This command sets the ratio to 0 and is recorded as action 8339, whereas the percentage
    // preset below is recorded as action 8338 with its number.
    ASSERT_TRUE(m_view->OnCommand(4217));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), (std::pair<int, std::vector<int>>{8339, {0}}));
    EXPECT_EQ(CharAtt(0, 0).GetHangulRatio(), 0);
    EXPECT_EQ(Update(4217).GetCheck(), 1);
    // Only the front entry is compared, so the log must be emptied before the next command.
    log.clear();
    ASSERT_TRUE(m_view->OnCommand(4224)); // 120 %
    EXPECT_EQ(log.front(), (std::pair<int, std::vector<int>>{8338, {120}}));
    EXPECT_EQ(Update(4224).GetCheck(), 1);
    // A shadow kind is checked by its own command.
    ASSERT_TRUE(m_view->OnCommand(4211));
    EXPECT_EQ(Update(4211).GetCheck(), 1);
    EXPECT_EQ(Update(4208).GetCheck(), 0);
}

TEST_F(FormatCommandTest, SpacingPresetsAndTheirChecks)
{
    // The selection touches paragraphs 0 and 1, so the checks below may read the result from
    // either one.
    Select(0, 0, 1, 2);
    // One preset writes two fields, the spacing of characters and that of spaces, and both must
    // agree.
    ASSERT_TRUE(m_view->OnCommand(4302)); // 20
    EXPECT_EQ(CharAtt(0, 0).GetCharSpacing(), 20);
    EXPECT_EQ(CharAtt(0, 0).GetSpaceSpacing(), 20);
    EXPECT_EQ(Update(4302).GetCheck(), 1);
    ASSERT_TRUE(m_view->OnCommand(4315)); // 160 %
    EXPECT_EQ(Update(4315).GetCheck(), 1);
    ASSERT_TRUE(m_view->OnCommand(4357)); // 240 twips
    // Mode 0 goes with a value that is a length in twips, unlike the percentage set just before.
    EXPECT_EQ(ParaAtt(1).GetLineSpacingMode(), 0);
    EXPECT_EQ(ParaAtt(1).GetLineSpacingValue(), 240);
    EXPECT_EQ(Update(4357).GetCheck(), 1);
    ASSERT_TRUE(m_view->OnCommand(4370)); // 240 after
    EXPECT_EQ(ParaAtt(0).GetSpaceAfter(), 240);
    EXPECT_EQ(Update(4370).GetCheck(), 1);
    // The neighbouring preset must stay unchecked, which shows that the check compares the value
    // itself.
    EXPECT_EQ(Update(4369).GetCheck(), 0);
}

TEST_F(FormatCommandTest, TheParagraphSheetKeepsUntouchedTwipsAndSpacing)
{
    // An indent no whole number of points shows; the sheet changes only the right indent.
    TCParaAtt a = ParaAtt(0);
    // 333 twips are 16.65 points. Taken through whole points, the indent would come back as 320 or
    // 340, so an unchanged 333 proves that the untouched field was not written back.
    a.SetLeftIndent(333);
    Paragraph(0)->SetParaAttIndex(doc->GetParaAttArray()->FindOrAdd(a));
    TCTextAtt t = CharAtt(0, 0);
    t.SetCharSpacing(10);
    Paragraph(0)->GetCharNode(0)->attr = doc->GetTextAttArray()->FindOrAdd(t);
    PlaceCaret(0, 2);
    fw::ui::ScopedDialogScript script;
    // The script stands in for the user: it edits the record of template 4321 in place and answers
    // OK.
    script.Answer<TCParaSheetRecord>(TCParaSheetRecord::kTemplate, [](TCParaSheetRecord& r) {
        r.edit.att.SetRightIndent(int16_t(r.edit.att.GetRightIndent() + 3));
        return fw::IDOK;
    });
    ASSERT_TRUE(m_view->OnCommand(4321));
    EXPECT_EQ(ParaAtt(0).GetLeftIndent(), 333);
    // The sheet works in points: the 3 added there become 3 * 20 = 60 twips in the paragraph.
    EXPECT_EQ(ParaAtt(0).GetRightIndent(), 60);
    EXPECT_EQ(CharAtt(0, 0).GetCharSpacing(), 10) << "spacing bits go only when the sheet changed them";
}

TEST_F(FormatCommandTest, IndentsAtTheCaretStripBlanksAfterNumbersAndUndoAsOne)
{
    auto b = std::make_unique<TCBullet>();
    b->BuildBuiltIn(11, 1033);
    Select(0, 0, 2, 1);
    ViewOp()->ApplyOutline(*b, 0, 0, 0, 0, 0, 0, 1);
    // A blank typed after the second number.
    TCLine* second = Paragraph(1);
    // The generated number takes nodes 0 to 2 (the digit, the dot and the tab), so index 3 is the
    // first place after it. The blank borrows the attribute of the letter it pushes along.
    second->GetNodes()->InsertAt(3, MakeCharNode(32, second->GetCharNode(3)->attr, 0));
    // The node was inserted by hand, so the lines are laid out again before positions are read and
    // the document is saved for comparison.
    ReflowFrame(doc.get(), Body());
    const formattest::Streams before = Save();
    ASSERT_EQ(Text(1), QStringLiteral("[2.\\t] bravo"));
    Select(0, 3, 2, 4);
    // Index 4 in the third paragraph lies after the three number nodes and the 'c', at the
    // selection's end. Its x is read before the command, which moves the text.
    const int x = Paragraph(2)->XPositions()[4];
    ASSERT_TRUE(m_view->OnCommand(4374));
    EXPECT_EQ(Text(1), QStringLiteral("[2.\\t]bravo"));
    EXPECT_EQ(ParaAtt(1).GetLeftIndent(), x);
    EXPECT_EQ(ParaAtt(1).GetFirstIndent(), 0);
    // Removing the blank and setting the indents must come back together in a single undo.
    ExpectUndoCycle(before);
}

TEST_F(FormatCommandTest, NumberedTextAlignmentTwiceEqualsOnceAndLeavesPlainParagraphs)
{
    Select(0, 0, 2, 1);
    const formattest::Streams plain = Save();
    // Without generated numbers the command is handled but must leave the saved document
    // identical.
    ASSERT_TRUE(m_view->OnCommand(4377));
    EXPECT_TRUE(Save() == plain) << "plain paragraphs: nothing";
    auto b = std::make_unique<TCBullet>();
    b->BuildBuiltIn(11, 1033);
    ViewOp()->ApplyOutline(*b, 0, 0, 0, 0, 0, 0, 1);
    Select(0, 0, 2, 1);
    ASSERT_TRUE(m_view->OnCommand(4377));
    const formattest::Streams once = Save();
    // Running it again on the aligned text must change nothing. Whole saved documents are
    // compared, so a drift in any saved field would show, not only one in the indents.
    Select(0, 0, 2, 1);
    ASSERT_TRUE(m_view->OnCommand(4377));
    formattest::Streams twice = Save();
    EXPECT_TRUE(twice == once) << formattest::Differences(twice, once).toStdString();
}

TEST_F(FormatCommandTest, CaseCommandsConvertTheSelectionAndUndoAsOne)
{
    Select(1, 0, 1, 5);
    const formattest::Streams before = Save();
    ASSERT_TRUE(m_view->OnCommand(4105));
    EXPECT_EQ(Text(1), QStringLiteral("BRAVO"));
    EXPECT_EQ(Text(0), QStringLiteral("alpha"));
    ExpectUndoCycle(before);
    EXPECT_EQ(Text(1), QStringLiteral("bravo"));
    Select(1, 0, 1, 5);
    ASSERT_TRUE(m_view->OnCommand(4108));
    EXPECT_EQ(Text(1), QStringLiteral("BRAVO"));
    EXPECT_TRUE(Update(4104).IsEnabled());
    // With no caret the update handler disables the command, and the command itself still returns
    // true while leaving the text alone.
    Caret()->m_mode = TCCaret::kNone;
    EXPECT_FALSE(Update(4106).IsEnabled());
    ASSERT_TRUE(m_view->OnCommand(4106));
    EXPECT_EQ(Text(1), QStringLiteral("BRAVO")) << "no caret: nothing";
    // Selecting again brings the caret back, so the disabled state below comes from the read-only
    // flag alone.
    Select(1, 0, 1, 5);
    doc->m_flags |= CZelDoc::kReadOnly;
    EXPECT_FALSE(Update(4108).IsEnabled());
}

TEST_F(FormatCommandTest, BreakCommandsSplitTheParagraphAtTheCaret)
{
    // Both commands must split the paragraph the same way. The undo at the end of each round
    // restores three paragraphs, so the second starts from the same text.
    for (int id : {4340, 4341}) {
        SCOPED_TRACE(id);
        PlaceCaret(1, 2);
        const formattest::Streams before = Save();
        ASSERT_TRUE(m_view->OnCommand(id));
        ASSERT_EQ(ParagraphCount(), 4);
        EXPECT_EQ(Text(1), QStringLiteral("br"));
        EXPECT_EQ(Text(2), QStringLiteral("avo"));
        // After "br" at indexes 0 and 1, node 2 is the new paragraph's end character, value 10.
        const TCCharNode* end = Paragraph(1)->GetCharNode(2);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->value, 10u);
        ASSERT_EQ(Undo().Undo(ViewOp()), 1);
        EXPECT_EQ(ParagraphCount(), 3);
        EXPECT_EQ(Text(1), QStringLiteral("bravo"));
    }
    // In a read-only document the command is still reported as handled, but the paragraph count
    // stays at 3.
    doc->m_flags |= CZelDoc::kReadOnly;
    PlaceCaret(1, 2);
    ASSERT_TRUE(m_view->OnCommand(4341));
    EXPECT_EQ(ParagraphCount(), 3);
}

TEST_F(FormatCommandTest, TheSkipMarkGoesOnTheCharacterTwoBeforeTheCaretAndUndoes)
{
    PlaceCaret(1, 3); // "bra|vo": the mark belongs to the 'r' two places back
    const formattest::Streams before = Save();
    ASSERT_TRUE(m_view->OnCommand(4339));
    // The mark is bit 0x04 in byte 16 of the attribute. With the caret at 3 it belongs on index 3
    // - 2 = 1 and on no other character of the word.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ((CharAtt(1, i).data()[16] & 0x04) != 0, i == 1) << i;
    ASSERT_TRUE(Undo().GetUndoTop());
    EXPECT_EQ(Undo().GetUndoTop()->m_action, undo::kCharAttr);
    ExpectUndoCycle(before);
    // Here 1 - 2 would be -1, before the first character.
    PlaceCaret(1, 1); // too near the line's start: nothing
    ASSERT_TRUE(m_view->OnCommand(4339));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(CharAtt(1, i).data()[16] & 0x04) << i;
}

TEST_F(FormatCommandTest, TheBulletBlockHelper)
{
    Select(0, 0, 2, 1);
    EXPECT_FALSE(m_view->BlockHasOnlySymbolOrOutlineBullets()) << "no bullet at all";
    auto outline = std::make_unique<TCBullet>();
    outline->BuildBuiltIn(24, 1033);
    ASSERT_EQ(outline->type, 24);
    ASSERT_GT(outline->levelCount, 1);
    // Only the middle paragraph gets the outline, so the block below also holds two plain
    // paragraphs; these do not spoil the answer once one fitting bullet is present.
    PlaceCaret(1, 1);
    ViewOp()->ApplyOutline(*outline, 0, 0, 0, 0, 0, 0, 1);
    Select(0, 0, 2, 1);
    EXPECT_TRUE(m_view->BlockHasOnlySymbolOrOutlineBullets());
    auto numbers = std::make_unique<TCBullet>();
    numbers->BuildBuiltIn(13, 1033);
    ASSERT_EQ(numbers->GetLevel(0)->kind, 1);
    // A numbered bullet of kind 1 in the last paragraph is enough to turn the answer for the whole
    // block to false.
    PlaceCaret(2, 1);
    ViewOp()->ApplyOutline(*numbers, 0, 0, 0, 0, 0, 0, 1);
    Select(0, 0, 2, 1);
    EXPECT_FALSE(m_view->BlockHasOnlySymbolOrOutlineBullets());
    // A table frame anchors the paste options under it; any other frame clears the anchor.
    TCFrame table;
    table.m_type = TCFrame::kTable;
    table.m_rect = {-40, 500, 3000, 2500};
    // The result is the table's bottom edge, 2500, which is also the anchor's y. The left edge of
    // -40 is raised to 0 for the anchor's x.
    EXPECT_EQ(m_view->SetPasteAnchorAtTable(&table), 2500);
    EXPECT_EQ(m_view->m_pasteAnchor.x, 0);
    EXPECT_EQ(m_view->SetPasteAnchorAtTable(Body()), 0);
    EXPECT_EQ(m_view->m_pasteAnchor.y, 0);
}

} // namespace
