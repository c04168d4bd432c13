// Drops of text that holds footnote references: a move into a text box is refused and a copy
// there allowed; a move within the body text renumbers the notes in their new order and undoes
// in one step.
#include "editing/selectiondrop.h"

#include <gtest/gtest.h>

#include "caret/caret.h"
#include "caret/position.h"
#include "editing/inputservices.h"
#include "editing/notes_testdoc.h"
#include "layout/lineedit.h"
#include "model/frame.h"
#include "undo/undorecord.h"

namespace {

class SelectionDropTest : public notetest::NoteDocTest {
protected:
    SelectionDropTest() : NoteDocTest(12) {}
    void SetUp() override
    {
        NoteDocTest::SetUp();
        if (HasFatalFailure())
            return;
        InstallSelectionDropServices();
    }
    void TearDown() override
    {
        LineEditHooks() = m_lines;
        UndoServices() = m_undo;
        DropPosition().Clear();
        NoteDocTest::TearDown();
    }
    // The text of a line chain from the line on (characters only).
    static QString TextFrom(TCLine* line)
    {
        QString out;
        for (TCLine* l = line; l; l = notetest::Next(l)) {
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 0 && n->value != 10)
                    out += QChar(char16_t(n->value));
            if (l->IsParagraphLast())
                break;
        }
        return out;
    }
    void Drop(TCLine* line, int index, bool copy)
    {
        DropPosition().Set(line, index);
        uint32_t keys = copy ? winmsg::MK_CONTROL : 0;
        DropSelection(*Op(), nullptr, keys, 1, nullptr);
    }

    std::remove_reference_t<decltype(LineEditHooks())> m_lines = LineEditHooks();
    std::remove_reference_t<decltype(UndoServices())> m_undo = UndoServices();
};

TEST_F(SelectionDropTest, TextWithAFootnoteMovesIntoATextBoxOnlyAsACopy)
{
    Footnote(1, 2);
    const QString paragraph = TextFrom(Paragraph(1));
    TCFrame* box = CreateFrameObject(*Op(), Page(1), {2000, 9000, 7000, 10000}, 0, 0, TCFrame::kNoZOrder, 0xFF);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetFirstLine(), nullptr);
    Caret()->SetSelection(Paragraph(1), 0, Paragraph(1), 4);
    Drop(box->GetFirstLine(), 0, false);
    EXPECT_EQ(TextFrom(Paragraph(1)), paragraph) << "a refused move leaves the text";
    EXPECT_EQ(Refs(1).size(), 1u);
    EXPECT_EQ(Caret()->m_mode, TCCaret::kText);
    EXPECT_EQ(Caret()->m_line, box->GetFirstLine());
    EXPECT_TRUE(TextFrom(box->GetFirstLine()).isEmpty());

    Caret()->SetSelection(Paragraph(1), 0, Paragraph(1), 4);
    Drop(box->GetFirstLine(), 0, true);
    EXPECT_EQ(TextFrom(Paragraph(1)), paragraph);
    EXPECT_EQ(TextFrom(box->GetFirstLine()), paragraph.left(3));
}

TEST_F(SelectionDropTest, AMovedReferenceTakesTheNumberOfItsNewPlaceAndUndoesInOneStep)
{
    Footnote(1, 2);
    Footnote(3, 2);
    Type(QStringLiteral("third"));
    s0 = Save();
    const int count = Undo().GetUndoCount();
    const QString before = TextFrom(Paragraph(1));
    Caret()->SetSelection(Paragraph(1), 0, Paragraph(1), 4);
    Drop(Paragraph(5), 0, false);
    EXPECT_EQ(TextFrom(Paragraph(5)).left(3), before.left(3));
    const std::vector<std::pair<int, int>> refs = Refs(1);
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].first, 1);
    EXPECT_EQ(refs[1].first, 2);
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_EQ(Undo().GetUndoCount(), count);
    EXPECT_EQ(TextFrom(Paragraph(1)), before);
    EXPECT_EQ(Refs(1).size(), 2u);
}

} // namespace
