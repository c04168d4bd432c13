// Character attribute operations on a laid-out document: size steps, the toggles and their
// remembered underline form, colours (which never recompose), the paragraph-end mark at the
// caret, numbering text that keeps a level colour, the state queries, and undo to the saved bytes.
#include "dialogs/bullet.h"
#include "editing/format_testdoc.h"
#include "editing/editservices.h"
#include "editing/macrohooks_testing.h"
#include "editing/formatservices.h"
#include "framework/prompt.h"
#include "model/framelist.h"

namespace {

using formattest::FormatDocTest;

class CharFormatTest : public FormatDocTest {
protected:
    // A text box that grows with its text, standing like a character at the index of the
    // paragraph; the body laid out again around it.
    TCFrame* AddGrowingBox(int paragraph, int index, const QString& text)
    {
        auto* box = new TCFrame;
        box->m_type = TCFrame::kTextBox;
        box->m_id = doc->NewFrameId();
        box->m_rect = {1000, 1000, 4000, 1400};
        box->m_flags |= 0x100 | TCFrame::kFlagGrowsWithText;
        doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(doc->GetBodyPages()->GetAt(0), 0);
        box->EnsureLineList();
        auto* boxLine = new TCLine;
        boxLine->EnsureNodes()->InsertText(text + QChar(10), Paragraph(paragraph)->GetCharNode(0)->attr, 0);
        boxLine->SetLineFlag(6, 3);
        box->GetLineList()->AddTail(boxLine);
        if (box->SetAnchor(Paragraph(paragraph), index) != 1)
            return nullptr;
        ReflowFrame(doc.get(), box);
        ReflowFrame(doc.get(), Body());
        return box;
    }
};

TEST_F(CharFormatTest, SizeStepsMoveEachCharacterByWholePoints)
{
    // Characters of 1, 1.5 and 10.5 points in paragraph 0.
    const uint16_t sizes[] = {20, 30, 210};
    for (int i = 0; i < 3; ++i) {
        TCTextAtt a = CharAtt(0, i);
        a.SetHangulSize(sizes[i]);
        a.SetLatinSize(sizes[i]);
        Paragraph(0)->GetCharNode(uint16_t(i))->attr = doc->GetTextAttArray()->FindOrAdd(a);
    }
    Select(0, 0, 0, 3);
    Op()->SetFontSize(0, 0, 2);
    EXPECT_EQ(CharAtt(0, 0).GetLatinSize(), 20);
    EXPECT_EQ(CharAtt(0, 1).GetLatinSize(), 20);
    EXPECT_EQ(CharAtt(0, 2).GetLatinSize(), 180);
    Select(0, 2, 0, 3);
    Op()->SetFontSize(0, 0, 1);
    EXPECT_EQ(CharAtt(0, 2).GetLatinSize(), 200);
    // 10.5 points grow to 11.
    TCTextAtt half = CharAtt(0, 2);
    half.SetHangulSize(210);
    half.SetLatinSize(210);
    Paragraph(0)->GetCharNode(2)->attr = doc->GetTextAttArray()->FindOrAdd(half);
    Op()->SetFontSize(0, 0, 1);
    EXPECT_EQ(CharAtt(0, 2).GetLatinSize(), 220);
    EXPECT_EQ(CharAtt(0, 2).GetHangulSize(), 220);
    Op()->SetFontSize(300, 1, 0);
    EXPECT_EQ(CharAtt(0, 2).GetHangulSize(), 300);
    EXPECT_EQ(CharAtt(0, 2).GetLatinSize(), 220);
}

TEST_F(CharFormatTest, UnderlineRemembersItsForm)
{
    Select(0, 0, 0, 2);
    Op()->ToggleCharStyle(0x2000);
    EXPECT_TRUE(CharAtt(0, 0).GetStyle() & 0x2000);
    EXPECT_EQ(CharAtt(0, 0).GetUnderlineDetail() & 0x3E, 4);
    // Off keeps only bits 0, 6 and 7 of the form byte (read from the caret's attribute).
    TCTextAtt input = Caret()->GetInputAttr();
    input.SetUnderlineDetail(0xFF);
    Caret()->SetInputAttr(input);
    Op()->ToggleCharStyle(0x2003);
    EXPECT_FALSE(CharAtt(0, 0).GetStyle() & 0x2000);
    EXPECT_EQ(CharAtt(0, 0).GetUnderlineDetail(), 0xC1);
    EXPECT_EQ(Op()->m_underlineForm, 0xC1);
}

TEST_F(CharFormatTest, ToggleTable)
{
    struct Case {
        uint16_t value;
        uint16_t start;
        uint16_t expected;
    };
    const Case cases[] = {
        {0x8000, 0x0000, 0x8000}, {0x8003, 0x8000, 0x0000}, {0x4000, 0x0001, 0x4001}, {0x1000, 0, 0x1000},
        {0x0040, 0, 0x0040},      {0x0083, 0x0080, 0},       {0x0000, 0xF8C2, 0x0002}, // plain keeps the position
        {0x0A00, 0x0000, 0x0A00}, {0x0803, 0x0B00, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TCTextAtt a = CharAtt(1, 0);
        a.SetStyle(c.start);
        Paragraph(1)->GetCharNode(0)->attr = doc->GetTextAttArray()->FindOrAdd(a);
        Select(1, 0, 1, 1);
        Op()->ToggleCharStyle(c.value);
        EXPECT_EQ(CharAtt(1, 0).GetStyle(), c.expected);
    }
    // A shadow kind set is read back unchanged.
    Select(1, 0, 1, 1);
    Op()->ToggleCharStyle(uint16_t(0x800 | (5 << 8)));
    EXPECT_EQ(Op()->GetShadowKind(), 6);
}

TEST_F(CharFormatTest, AColourOnlyRedrawsAndALayoutChangeRecomposes)
{
    // A composer run would put the lines back where they belong.
    Paragraph(1)->SetY(12345);
    Select(0, 0, 2, 3);
    Op()->SetTextColor(0x0000FF, false, true);
    EXPECT_EQ(CharAtt(1, 0).GetTextColor(), 0x0000FFu);
    EXPECT_EQ(Paragraph(1)->GetY(), 12345);
    Op()->ToggleCharStyle(0x8000);
    EXPECT_NE(Paragraph(1)->GetY(), 12345);
    // Nothing for -1 as a text colour: no change, no record.
    const int count = Undo().GetUndoCount();
    Op()->SetTextColor(-1, false, true);
    EXPECT_EQ(Undo().GetUndoCount(), count);
    // -1 as shade switches shading off.
    Op()->SetTextColor(0x00FF00, true, true);
    EXPECT_EQ(CharAtt(1, 0).GetBackShown(), 1);
    Op()->SetTextColor(-1, true, true);
    EXPECT_EQ(CharAtt(1, 0).GetBackShown(), 0);
    EXPECT_EQ(CharAtt(1, 0).GetBackColor(), 0xFFFFFFu);
}

TEST_F(CharFormatTest, TheParagraphEndTakesTheChangeOnlyRightBeforeIt)
{
    const int end = Paragraph(0)->GetCharCount() - 1;
    PlaceCaret(0, 2);
    Op()->ToggleCharStyle(0x8000);
    EXPECT_TRUE(Caret()->GetInputAttr().GetStyle() & 0x8000);
    EXPECT_FALSE(CharAtt(0, end).GetStyle() & 0x8000);
    EXPECT_EQ(Undo().GetUndoCount(), 0);
    PlaceCaret(0, end);
    Op()->ToggleCharStyle(0x8000);
    EXPECT_TRUE(CharAtt(0, end).GetStyle() & 0x8000);
    ExpectUndoCycle(s0);
    // A block ending right before the paragraph end takes it too.
    Select(1, 1, 1, Paragraph(1)->GetCharCount() - 1);
    Op()->ToggleCharStyle(0x4000);
    EXPECT_TRUE(CharAtt(1, Paragraph(1)->GetCharCount() - 1).GetStyle() & 0x4000);
    EXPECT_FALSE(CharAtt(1, 0).GetStyle() & 0x4000);
}

TEST_F(CharFormatTest, BlockChangesUndoToTheSavedBytes)
{
    Select(0, 1, 2, 3);
    Op()->ToggleCharStyle(0x8000);
    Op()->SetCharWidthRatio(80, 0);
    Op()->SetScriptPosition(1);
    ExpectUndoCycle(s0, 3);
}

TEST_F(CharFormatTest, ATextBoxStandingInTheBlockTakesTheChangeWithItsOwnUndo)
{
    // A text box anchored like a character in paragraph 1, with text of its own.
    auto* box = new TCFrame;
    box->m_type = TCFrame::kTextBox;
    box->m_id = doc->NewFrameId();
    box->m_rect = {1000, 1000, 4000, 2000};
    box->m_flags |= 0x100;
    doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
    box->SetPage(doc->GetBodyPages()->GetAt(0), 0);
    box->EnsureLineList();
    auto* boxLine = new TCLine;
    boxLine->EnsureNodes()->InsertText(QStringLiteral("box text\n"), Paragraph(1)->GetCharNode(0)->attr, 0);
    boxLine->SetLineFlag(6, 3);
    box->GetLineList()->AddTail(boxLine);
    ASSERT_EQ(box->SetAnchor(Paragraph(1), 2), 1);
    ReflowFrame(doc.get(), box);
    ReflowFrame(doc.get(), Body());
    const formattest::Streams start = Save();

    Select(1, 0, 1, 5);
    Op()->ToggleCharStyle(0x8000);
    const auto boxBold = [&] { return bool(doc->GetTextAttArray()->GetAtOrDefault(boxLine->GetCharNode(0)->attr).GetStyle() & 0x8000); };
    ASSERT_TRUE(boxBold());
    ASSERT_TRUE(CharAtt(1, 0).GetStyle() & 0x8000);
    // One step gives both texts back, the box's too.
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_FALSE(boxBold());
    EXPECT_FALSE(CharAtt(1, 0).GetStyle() & 0x8000);
    ASSERT_EQ(Undo().Redo(Op()), 1);
    EXPECT_TRUE(boxBold());
    ExpectUndoCycle(start);
}

// A box that grows with its text, standing in the text like a character: a larger size over the
// block grows the box and pushes the text below it down, onto a new page when the box outgrows
// the page's room; each undo gives the saved file back and each redo the file the change wrote,
// box size, lines and pages included.
TEST_F(CharFormatTest, AGrowingTextBoxInTheBlockFitsItsTextAndUndoesToTheSavedBytes)
{
    const struct {
        const char* what;
        int repeats; // of the box's sentence
        bool newPage;
    } cases[] = {{"a box that grows on its page", 1, false}, {"a box that outgrows the page", 6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        TCFrame* box = AddGrowingBox(1, 2, QStringLiteral("box text that wraps when it is larger ").repeated(c.repeats));
        ASSERT_TRUE(box);
        const auto boxSize = [&] { return doc->GetTextAttArray()->GetAtOrDefault(box->GetFirstLine()->GetCharNode(0)->attr).GetLatinSize(); };
        const auto boxLines = [&] {
            int n = 0;
            for (TCLine* l = box->GetFirstLine(); l; l = box->GetLineList()->GetNext(l))
                ++n;
            return n;
        };
        const auto withoutAttributes = [](formattest::Streams s) {
            s.erase(QStringLiteral("Attribute"));
            return s;
        };
        const int size = boxSize();
        const int height = box->m_rect.Height();
        const int lines = boxLines();
        const int pages = doc->GetBodyPageCount();
        const int32_t below = Paragraph(2)->GetY();
        const formattest::Streams start = Save();

        Select(0, 0, 2, 3);
        ASSERT_EQ(Op()->SetFontSize(size * 3, 0, 0), 1);
        EXPECT_EQ(boxSize(), size * 3);
        EXPECT_GT(boxLines(), lines) << "the box's text wraps at the larger size";
        EXPECT_GT(box->m_rect.Height(), height) << "the box grows with its text";
        const int grown = box->m_rect.Height();
        const int32_t pushed = Paragraph(2)->GetY();
        const int grownPages = doc->GetBodyPageCount();
        EXPECT_EQ(grownPages > pages, c.newPage) << grownPages;
        if (!c.newPage) {
            EXPECT_GT(pushed - below, grown - height - 1) << "the text below goes down at least by the growth";
        }
        const formattest::Streams formatted = Save();
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            ASSERT_EQ(Undo().Undo(Op()), 1);
            EXPECT_EQ(boxSize(), size);
            EXPECT_EQ(box->m_rect.Height(), height);
            EXPECT_EQ(boxLines(), lines);
            EXPECT_EQ(Paragraph(2)->GetY(), below);
            EXPECT_EQ(doc->GetBodyPageCount(), pages);
            const formattest::Streams undone = withoutAttributes(Save()), wanted = withoutAttributes(start);
            EXPECT_TRUE(undone == wanted) << formattest::Differences(undone, wanted).toStdString();
            ASSERT_EQ(Undo().Redo(Op()), 1);
            EXPECT_EQ(box->m_rect.Height(), grown);
            EXPECT_EQ(Paragraph(2)->GetY(), pushed);
            EXPECT_EQ(doc->GetBodyPageCount(), grownPages);
            EXPECT_TRUE(Save() == formatted) << formattest::Differences(Save(), formatted).toStdString();
        }
    }
}

// The box stands early in a long paragraph and grows: the paragraph's later lines take the change
// too, and the text outside the block keeps its size.
TEST_F(CharFormatTest, AGrowingBoxEarlyInALongBlockLeavesTheRestOfTheBlockToTakeTheChange)
{
    m_texts = {QStringLiteral("before"), QStringLiteral("words of a long paragraph ").repeated(20), QStringLiteral("after")};
    TearDown();
    SetUp();
    TCFrame* box = AddGrowingBox(1, 2, QStringLiteral("box text that wraps when it is larger ").repeated(2));
    ASSERT_TRUE(box);
    const int size = CharAtt(1, 0).GetLatinSize();
    const formattest::Streams start = Save();
    TCLine* first = Paragraph(1);
    TCLine* last = first;
    while (!last->IsParagraphLast())
        last = formattest::NextLine(last);
    ASSERT_NE(first, last) << "the paragraph spans lines";
    Caret()->SetSelection(first, 0, last, last->GetCharCount() - 1);
    ASSERT_EQ(Op()->SetFontSize(size * 3, 0, 0), 1);
    for (int p = 0; p < ParagraphCount(); ++p) {
        SCOPED_TRACE(p);
        for (TCLine* l = Paragraph(p); l; l = formattest::NextLine(l)) {
            for (int i = 0; i + 1 < l->GetCharCount(); ++i)
                if (!l->GetCharNode(uint16_t(i))->IsObject()) {
                    ASSERT_EQ(doc->GetTextAttArray()->GetAtOrDefault(l->GetCharNode(uint16_t(i))->attr).GetLatinSize(), p == 1 ? size * 3 : size)
                        << "node " << i;
                }
            if (l->IsParagraphLast())
                break;
        }
    }
    EXPECT_EQ(doc->GetTextAttArray()->GetAtOrDefault(box->GetFirstLine()->GetCharNode(0)->attr).GetLatinSize(), size * 3);
    ExpectUndoCycle(start);
}

TEST_F(CharFormatTest, QueriesOfTheSelection)
{
    Select(0, 0, 0, 3);
    Op()->SetCharWidthRatio(0, 0);
    EXPECT_EQ(Op()->GetCharWidthIndex(), 0);
    Op()->SetCharWidthRatio(100, 0);
    EXPECT_EQ(Op()->GetCharWidthIndex(), 0);
    Op()->SetCharWidthRatio(130, 0);
    EXPECT_EQ(Op()->GetCharWidthIndex(), 8);
    Op()->SetCharWidthRatio(77, 0);
    EXPECT_EQ(Op()->GetCharWidthIndex(), -1);
    Op()->m_userWidthRatios[1] = 77;
    EXPECT_EQ(Op()->GetCharWidthIndex(), 12);
    // Mixed width ratios over the block.
    Select(0, 0, 1, 2);
    EXPECT_EQ(Op()->GetCurrentCharWidth(), 255);
    Op()->SetScriptPosition(2);
    EXPECT_EQ(Op()->GetCurrentScriptPosition(), 2);
    // Two styles over the block's lines.
    Paragraph(1)->SetStyleNumber(3);
    EXPECT_EQ(Op()->GetSelectionStyleIndex(), -1);
    Select(1, 0, 1, 2);
    EXPECT_EQ(Op()->GetSelectionStyleIndex(), 3);
    Caret()->ClearMode();
    EXPECT_EQ(Op()->GetSelectionStyleIndex(), -2);
    // Colours: uniform text colour, shading mixed.
    Select(0, 0, 0, 2);
    Op()->SetTextColor(0x112233, false, true);
    Op()->SetTextColor(0x445566, true, true);
    Select(0, 0, 0, 4);
    uint32_t text = 0;
    int64_t shade = 0;
    int state = 0xFF;
    Op()->GetSelectionColors(text, shade, state);
    EXPECT_EQ(state & 3, 0) << "the text colour differs too: only two of four characters have it";
    Select(0, 0, 0, 2);
    Op()->GetSelectionColors(text, shade, state);
    EXPECT_EQ(state & 3, 3);
    EXPECT_EQ(text, 0x112233u);
    EXPECT_EQ(shade, 0x445566);
}

TEST_F(CharFormatTest, NothingSelectedChangesTheDefaultAttribute)
{
    Caret()->ClearMode();
    Caret()->m_line = nullptr;
    Op()->ToggleCharStyle(0x8000);
    EXPECT_TRUE(doc->GetTextAttArray()->GetDefault().GetStyle() & 0x8000);
    EXPECT_FALSE(CharAtt(0, 0).GetStyle() & 0x8000);
}

TEST_F(CharFormatTest, StepValueMovesByTensAndBeepsAtTheEnds)
{
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    Select(0, 0, 0, 2);
    for (int i = 0; i < 10; ++i)
        Op()->StepCharacterPercent(true);
    EXPECT_EQ(CharAtt(0, 0).GetStepValue(), 100);
    Op()->StepCharacterPercent(true);
    EXPECT_EQ(responder.Beeps(), 1);
    Op()->StepCharacterPercent(false);
    EXPECT_EQ(CharAtt(0, 0).GetStepValue(), 0);
    Op()->StepCharacterPercent(false);
    EXPECT_EQ(CharAtt(0, 0).GetStepValue(), -10);
}

TEST_F(CharFormatTest, MacroActionsFollowTheMask)
{
    TCScopedFormatServices guard;
    // The macro recorder is on: actions are recorded only while it records.
    TCMacroCapture log;
    Select(0, 0, 0, 2);
    Op()->ToggleCharStyle(0x8000);
    Op()->SetTextColor(0x030201, false, true);
    Op()->SetScriptPosition(1);
    ASSERT_EQ(log.actions.size(), 3u);
    EXPECT_EQ(log.actions[0], (TCMacroCapture::Action{8331, {1}, {}}));
    EXPECT_EQ(log.actions[1], (TCMacroCapture::Action{8282, {1, 2, 3}, {}}));
    EXPECT_EQ(log.actions[2], (TCMacroCapture::Action{8334, {2}, {}}));
}

} // namespace
