// Paragraph attribute operations and their queries on a laid-out document: the step rules, the
// scope of an apply (caret, block, defaults), the macro actions, mixed answers, line-spacing
// conversion and the toolbar labels, and undo back to the saved bytes.
#include "editing/format_testdoc.h"
#include "editing/editservices.h"
#include "editing/formatservices.h"
#include "editing/inputservices.h"
#include "print/pagelayout.h"

namespace {

using formattest::FormatDocTest;

class ParaFormatTest : public FormatDocTest {};

TEST_F(ParaFormatTest, SteppedValuesStopAtTheirLimits)
{
    struct Case {
        const char* name;
        int mode;        // line spacing mode of the paragraph
        int value;       // the field's starting value
        uint32_t mask;   // the field
        int step;        // 1 up, 2 down
        int expected;
    };
    const Case cases[] = {
        {"percent 498 up", 1, 498, kParaMaskLineSpacing, 1, 500},
        {"percent 500 up", 1, 500, kParaMaskLineSpacing, 1, 500},
        {"percent 3 down", 1, 3, kParaMaskLineSpacing, 2, 0},
        {"twips 4990 up", 0, 4990, kParaMaskLineSpacing, 1, 5000},
        {"twips 40 down", 0, 40, kParaMaskLineSpacing, 2, 20},
        {"space after 19 down", 0, 19, kParaMaskSpaceAfter, 2, 19},
        {"space after 20 down", 0, 20, kParaMaskSpaceAfter, 2, 0},
        {"space after 20 up", 0, 20, kParaMaskSpaceAfter, 1, 40},
    };
    TCParaAttArray* paras = doc->GetParaAttArray();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCParaAtt a;
        a.SetLineSpacingMode(c.mode);
        if (c.mask == kParaMaskLineSpacing)
            a.SetLineSpacingValue(int16_t(c.value));
        else
            a.SetSpaceAfter(uint16_t(c.value));
        TCParaAttChange edit;
        edit.mask = c.mask;
        const TCParaAtt& out = paras->GetAt(Op()->MapParagraphAttrIndex(edit, paras->FindOrAdd(a), c.step));
        EXPECT_EQ(c.mask == kParaMaskLineSpacing ? out.GetLineSpacingValue() : out.GetSpaceAfter(), c.expected);
        EXPECT_EQ(out.GetLineSpacingMode(), c.mode);
    }
    // Character spacing: up only from 98 or less, down only from -48 or more.
    const int spacing[][3] = {{98, 1, 100}, {99, 1, 99}, {-48, 2, -50}, {-49, 2, -49}, {0, 1, 2}};
    for (const auto& s : spacing) {
        TCTextAtt att, out;
        att.SetCharSpacing(int16_t(s[0]));
        att.SetSpaceSpacing(int16_t(s[0]));
        TCParaAttChange edit;
        edit.mask = kParaMaskCharSpacing | kParaMaskWordSpacing;
        Op()->AdjustCharacterSpacing(out, att, edit, s[1]);
        EXPECT_EQ(out.GetCharSpacing(), s[2]) << s[0];
        EXPECT_EQ(out.GetSpaceSpacing(), s[2]) << s[0];
    }
}

TEST_F(ParaFormatTest, ABlockEndingAtAParagraphStartLeavesThatParagraph)
{
    Select(0, 2, 2, 0);
    Op()->SetParagraphAlignment(2);
    EXPECT_EQ(ParaAtt(0).GetAlignment(), 2);
    EXPECT_EQ(ParaAtt(1).GetAlignment(), 2);
    EXPECT_EQ(ParaAtt(2).GetAlignment(), 0);
    ExpectUndoCycle(s0);
}

TEST_F(ParaFormatTest, UndoSelectsTheParagraphsAgainOrLeavesACaretWhileTheColumnSwitchIsOn)
{
    struct Restore {
        bool saved = InputState().columnBlockSwitch;
        ~Restore() { InputState().columnBlockSwitch = saved; }
    } restore;
    for (const bool columns : {false, true}) {
        SCOPED_TRACE(columns);
        InputState().columnBlockSwitch = columns;
        Select(0, 2, 1, 3);
        Op()->SetParagraphAlignment(2);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(ParaAtt(0).GetAlignment(), 0);
        // A block would be a column block while the switch is on: the caret stands at the start.
        EXPECT_EQ(Caret()->m_mode, columns ? TCCaret::kText : TCCaret::kBlock);
        EXPECT_EQ(Caret()->m_column, 0);
        Undo().Clear();
    }
}

TEST_F(ParaFormatTest, NothingSelectedChangesTheDefaultEntry)
{
    Caret()->ClearMode();
    Caret()->m_line = nullptr;
    const uint16_t before = Paragraph(0)->GetParaAttIndex();
    Op()->SetParagraphAlignment(2);
    EXPECT_EQ(doc->GetParaAttArray()->GetDefault().GetAlignment(), 2);
    EXPECT_EQ(Paragraph(0)->GetParaAttIndex(), before);
    EXPECT_EQ(ParaAtt(0).GetAlignment(), 0);
}

TEST_F(ParaFormatTest, AlignmentMacroActionsAndWordProtection)
{
    TCScopedFormatServices guard;
    // The macro recorder is on: actions are recorded only while it records.
    TCScopedEditingServices recording;
    EditingServices().macroRecording = [] { return true; };
    std::vector<int> actions;
    FormatServices().recordMacroAction = [&](int action, const std::vector<int>&, const QString&) {
        actions.push_back(action);
    };
    PlaceCaret(0, 1);
    for (int code = 0; code <= 5; ++code)
        Op()->SetParagraphAlignment(code);
    EXPECT_EQ(actions, (std::vector<int>{8264, 8265, 8266, 8268, 8267, 8529}));
    Op()->SetProtectLatinWords(true);
    Op()->SetProtectHangulWords(false);
    EXPECT_EQ(ParaAtt(0).GetFlags0() & 0xC0, 0x40);
    EXPECT_EQ(actions.size(), 6u) << "the protection operations record nothing";
}

TEST_F(ParaFormatTest, MixedSelectionsAnswerMixed)
{
    PlaceCaret(1, 0);
    Op()->SetParagraphAlignment(2);
    Op()->SetLineSpacing(200, 1, 0);
    Op()->SetParagraphSpaceAfter(100, 0);
    Select(0, 0, 1, 3);
    EXPECT_EQ(Op()->GetCurrentAlignment(), -1);
    EXPECT_EQ(Op()->GetLineSpacingMode(), 1);
    EXPECT_EQ(Op()->GetLineSpacingValue(1), -100);
    EXPECT_EQ(Op()->GetSpaceAfter(), -100);
    EXPECT_EQ(Op()->FormatLineSpacingLabel(), QString());
    EXPECT_EQ(Op()->FormatSpaceAfterLabel(), QString());
    Select(1, 0, 1, 3);
    EXPECT_EQ(Op()->GetCurrentAlignment(), 2);
    EXPECT_EQ(Op()->FormatLineSpacingLabel(), QStringLiteral("(200%)"));
    EXPECT_EQ(Op()->FormatSpaceAfterLabel(), QStringLiteral("(5pt)"));
    // Merging the fields: the alignment and spacing bits that differ go.
    Select(0, 0, 1, 3);
    TCParaAttChange edit;
    edit.mask = kParaMaskAlignment | kParaMaskRightIndent;
    EXPECT_EQ(Op()->GetParagraphAttribute(edit, true), 1);
    EXPECT_EQ(edit.mask, uint32_t(kParaMaskRightIndent));
    edit.mask = kParaMaskAlignment;
    EXPECT_EQ(Op()->GetParagraphAttribute(edit, true), -1);
}

TEST_F(ParaFormatTest, LineSpacingConvertsBetweenModes)
{
    EXPECT_EQ(TCZelOp::ConvertLineSpacing(160, 200, 0, 1), 120);
    EXPECT_EQ(TCZelOp::ConvertLineSpacing(160, 200, 2, 1), 320);
    EXPECT_EQ(TCZelOp::ConvertLineSpacing(120, 200, 1, 0), 160);
    EXPECT_EQ(TCZelOp::ConvertLineSpacing(320, 200, 1, 2), 160);
    EXPECT_EQ(TCZelOp::ConvertLineSpacing(320, 200, 0, 2), 120);
    EXPECT_EQ(TCZelOp::ConvertLineSpacing(120, 200, 2, 0), 320);
    EXPECT_EQ(TCZelOp::ConvertLineSpacing(77, 200, 5, 0), 77);
    // The query converts with the line's text height (the default 10 points here).
    Select(0, 0, 0, 3);
    Op()->SetLineSpacing(160, 1, 0);
    EXPECT_EQ(Op()->GetLineSpacingValue(0), 120);
    EXPECT_EQ(Op()->GetLineSpacingValue(2), 320);
    Op()->SetLineSpacing(240, 2, 0);
    EXPECT_EQ(Op()->FormatLineSpacingLabel(), QStringLiteral("(12pt)"));
}

TEST_F(ParaFormatTest, ExtraLineSpacingMovesTheFollowingBaselinesDown)
{
    Select(0, 0, 2, 2);
    Op()->SetLineSpacing(100, 1, 0);
    const int pitch = Paragraph(2)->GetY() - Paragraph(1)->GetY();
    Op()->SetLineSpacing(160, 1, 0);
    // The default 10-point text: 160 % adds 60 % of 200 twips to every line.
    const int extra = TCZelOp::ConvertLineSpacing(160, 200, 0, 1);
    ASSERT_EQ(extra, 120);
    EXPECT_EQ(Paragraph(2)->GetY() - Paragraph(1)->GetY(), pitch + extra);
}

TEST_F(ParaFormatTest, CharacterSpacingAtTheCaretChangesTheWholeParagraph)
{
    PlaceCaret(1, 2);
    Op()->SetCharacterSpacing(20, 0);
    for (int i = 0; i < Paragraph(1)->GetCharCount(); ++i)
        EXPECT_EQ(CharAtt(1, i).GetCharSpacing(), 20) << i;
    EXPECT_EQ(CharAtt(0, 0).GetCharSpacing(), 0);
    EXPECT_EQ(Caret()->GetInputAttr().GetCharSpacing(), 20);
    EXPECT_EQ(Op()->GetCharacterSpacing(), 20);
    // Both records go as one step.
    ExpectUndoCycle(s0);
}

// Body text turns with its page: the layout's direction byte, columns measured again along the
// new axes, the frames made again around the same text, and the lines laid out along the height.
class BodyDirectionTest : public FormatDocTest {
protected:
    BodyDirectionTest()
    {
        // A long paragraph fills its lines to the end of the column.
        m_texts = {QStringLiteral("x").repeated(400), QStringLiteral("end")};
    }
    int LineCount() const
    {
        int n = 0;
        for (TCLine* l = Body()->GetFirstLine(); l; l = formattest::NextLine(l))
            ++n;
        return n;
    }
};

TEST_F(BodyDirectionTest, TheCaretPageTurnsWithItsColumnsAndText)
{
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    TCPageLayout& layout = page->m_layout;
    // Two columns side by side, so the recomputed geometry shows.
    const int32_t width = page->m_paper.m_width - layout.m_left - layout.m_right;
    const int32_t height = page->m_paper.m_height - layout.m_top - layout.m_bottom;
    ASSERT_GT(height, width);
    layout.m_columnCount[0] = 2;
    layout.m_columnGap[0][0] = 400;
    layout.m_columnWidth[0][0] = layout.m_columnWidth[0][1] = (width - 400) / 2;
    layout.m_flowNumber[0][1] = 2;
    Op()->InitPageContent(page);
    ReflowFrame(doc.get(), page->GetFirstFrame());
    const int horizontalLines = LineCount();
    const int32_t horizontalColumn = page->GetFirstFrame()->m_rect.Width();
    ASSERT_FALSE(Paragraph(0)->XPositions().empty());
    ASSERT_LE(Paragraph(0)->XPositions().back(), horizontalColumn);
    const QString text = Text(0);

    PlaceCaret(0, 3);
    Op()->SetTextDirection(1);
    EXPECT_EQ(layout.m_vertical, 1);
    // Along the page height now: the region spans the width, the columns split the height.
    EXPECT_EQ(layout.m_regionSize[0], width);
    EXPECT_EQ(layout.m_columnWidth[0][0] + layout.m_columnGap[0][0] + layout.m_columnWidth[0][1], height);
    TCFrame* f = page->GetFirstFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_textDirection, 1);
    EXPECT_EQ(f->m_rect.Height(), layout.m_columnWidth[0][0]);
    EXPECT_EQ(f->m_rect.Width(), width);
    // The first line runs down its column, further than a horizontal column is wide.
    ASSERT_FALSE(Paragraph(0)->XPositions().empty());
    EXPECT_GT(Paragraph(0)->XPositions().back(), horizontalColumn);
    EXPECT_EQ(Text(0), text);
    EXPECT_EQ(Caret()->m_line->GetFrame()->GetPage(), page);

    Op()->SetTextDirection(0);
    EXPECT_EQ(layout.m_vertical, 0);
    EXPECT_EQ(page->GetFirstFrame()->m_textDirection, 0);
    EXPECT_EQ(page->GetFirstFrame()->m_rect.Width(), layout.m_columnWidth[0][0]);
    EXPECT_EQ(LineCount(), horizontalLines);
    EXPECT_EQ(Text(0), text);
}

TEST_F(ParaFormatTest, ReadOnlyDocumentsRefuse)
{
    doc->m_flags |= CZelDoc::kReadOnly;
    PlaceCaret(0, 0);
    Op()->SetParagraphAlignment(2);
    EXPECT_EQ(ParaAtt(0).GetAlignment(), 0);
    EXPECT_EQ(Undo().GetUndoCount(), 0);
}

} // namespace
