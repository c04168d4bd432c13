// Edits at the caret that other commands call: the caret-skip mark, in-place replacement of the
// character before the caret (codes and packed syllables), deleting composition text by offsets,
// the leading blanks of paragraphs and block ends off floating anchors.
#include "caret/caret.h"

#include "caret/caretedit_testdoc.h"
#include "editing/zelop.h"
#include "undo/undotext.h"

namespace {

class CaretInPlaceTest : public CaretEditTest {
protected:
    uint8_t SkipByte(int index) const
    {
        // The mark sits in byte 16 of the attribute record that the node's attr points to. The
        // index counts nodes of the first body line, so the texts of these tests must keep the
        // nodes they check on that line.
        return doc->GetTextAttArray()->GetAtOrDefault(Body()->GetFirstLine()->GetCharNode(uint16_t(index))->attr).data()[16];
    }
    void Type(const char* text)
    {
        // Goes through the typing path, unlike SetText, so an undo record grows with the letters.
        // Each char becomes one code, which limits the text to ASCII.
        for (const char* p = text; *p; ++p)
            Caret().InsertTypedChar(uint16_t(*p), 0, 0, 1, 4);
    }
    // The index counts nodes, earlier anchors included, so the order of the calls decides where a
    // box lands. Without flag 0x100 the box is the floating case of these tests.
    TCFrame* AddBox(int index, bool floating)
    {
        auto* box = new TCFrame;
        box->m_type = TCFrame::kTextBox;
        box->m_id = doc->NewFrameId();
        box->m_rect = {0, 0, 200, 200};
        if (!floating)
            box->m_flags |= 0x100;
        doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(doc->GetBodyPages()->GetAt(0), 0);
        EXPECT_EQ(box->SetAnchor(Body()->GetFirstLine(), index), 1);
        return box;
    }
};

TEST_F(CaretInPlaceTest, TheSkipMarkFlipsTwoPlacesBeforeTheCaretAndUndoes)
{
    SetText(QStringLiteral("abcd"));
    // One place from the line's start there is no character two places back, so the call must
    // refuse.
    PlaceAt(1);
    EXPECT_FALSE(Caret().ToggleSkipMarkBeforeCaret());
    PlaceAt(3);
    // With the caret at 3, two places back is index 1, the "b". The "c" right before the caret,
    // index 2, must keep its byte.
    const uint8_t before = SkipByte(1);
    ASSERT_TRUE(Caret().ToggleSkipMarkBeforeCaret());
    EXPECT_EQ(SkipByte(1), before ^ 0x04);
    EXPECT_EQ(SkipByte(2), before);
    ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    EXPECT_EQ(SkipByte(1), before);
}

TEST_F(CaretInPlaceTest, ThePackedOrWideCharacterBeforeTheCaretIsReplacedInPlace)
{
    SetText(QStringLiteral("a"));
    PlaceAt(1);
    ASSERT_TRUE(Caret().InsertPackedSyllable(0x1234567, 7, 0, 1));
    // The argument is 0xFFABCDEF; its low 25 bits are 0x1ABCDEF, which is what the node must hold.
    ASSERT_TRUE(Caret().ReplacePackedBeforeCaret(0xFF000000u | 0x1ABCDEF, 0, 1));
    const TCCharNode* n = Body()->GetFirstLine()->GetCharNode(1);
    EXPECT_EQ(n->value, 0x1ABCDEFu); // 25 bits, no more
    EXPECT_EQ(n->kind, 7);
    EXPECT_EQ(Offset(), 2);
    // The replacement may change the node's kind: the packed syllable of kind 7 becomes a plain
    // code of kind 0, and the next call turns it back. The caret stays behind the same node.
    ASSERT_TRUE(Caret().ReplaceCharBeforeCaret(0xAC00, 0, 1));
    n = Body()->GetFirstLine()->GetCharNode(1);
    EXPECT_EQ(n->value & 0xFFFF, 0xAC00u);
    EXPECT_EQ(n->kind, 0);
    ASSERT_TRUE(Caret().ReplacePackedBeforeCaret(0x1000001, 0, 1));
    EXPECT_EQ(Body()->GetFirstLine()->GetCharNode(1)->value, 0x1000001u);
    EXPECT_EQ(Body()->GetFirstLine()->GetCharNode(1)->kind, 7);
    // A Latin letter before the caret stays.
    PlaceAt(1);
    ASSERT_TRUE(Caret().ReplacePackedBeforeCaret(0x1000002, 0, 1));
    EXPECT_EQ(Body()->GetFirstLine()->GetCharNode(0)->value, uint32_t('a'));
}

TEST_F(CaretInPlaceTest, CompositionTextGoesByOffsetsWithItsTypingRecord)
{
    SetText(QStringLiteral("xy"));
    PlaceAt(1);
    Type("abcd");
    ASSERT_EQ(Text(), QStringLiteral("xabcdy\n"));
    TCLine* line = Body()->GetFirstLine();
    ASSERT_EQ(Undo().GetUndoTop()->m_action, undo::kTyping);
    // The end offset is exclusive, so 3 to 3 is empty and gives null.
    EXPECT_EQ(Caret().DeleteCharsByOffset(line, 3, 3), nullptr);
    // Part of the typing: the record shrinks.
    ASSERT_EQ(Caret().DeleteCharsByOffset(line, 3, 5), Body());
    EXPECT_EQ(Text(), QStringLiteral("xaby\n"));
    // Removing offsets 3 and 4, the "cd", pulls the caret back from 5 to 3, and the record's count
    // falls from 4 to 2.
    EXPECT_EQ(Offset(), 3);
    ASSERT_TRUE(Undo().CanUndo());
    EXPECT_EQ(dynamic_cast<TCUndoTypingRecord*>(Undo().GetUndoTop()->m_record.get())->m_count, 2);
    // All of it: the record goes.
    ASSERT_EQ(Caret().DeleteCharsByOffset(line, 1, 3), Body());
    EXPECT_EQ(Text(), QStringLiteral("xy\n"));
    EXPECT_FALSE(Undo().CanUndo());
    // Something else on top: the history cannot be kept.
    Type("q");
    PlaceAt(0);
    // Deletes the "x" forward, which puts a step other than typing on top of the stack.
    Caret().ClearMarkText(1, 1, 1);
    ASSERT_TRUE(Undo().CanUndo());
    ASSERT_EQ(Caret().DeleteCharsByOffset(Body()->GetFirstLine(), 0, 1), Body());
    EXPECT_FALSE(Undo().CanUndo());
}

TEST_F(CaretInPlaceTest, LeadingBlanksOfTheSelectedParagraphsGoAsOneStep)
{
    SetText(QStringLiteral(" \tone\n\u3000 two\n  three"));
    // The first paragraph takes offsets 0 to 5, so 10 is index 4 of the second, before its "o".
    // The third paragraph lies outside the block and keeps its blanks.
    PlaceAt(10);
    Caret().SetSelection(Body()->GetFirstLine(), 3, Caret().m_line, Caret().m_index);
    Caret().m_mode = TCCaret::kBlock;
    ASSERT_TRUE(Caret().RemoveLeadingBlanks(doc.get()));
    EXPECT_EQ(Text(), QStringLiteral("one\ntwo\n  three\n"));
    EXPECT_EQ(Caret().m_anchorIndex, 1); // still before "ne"
    // Nothing is left to remove, so the second call reports false and adds no step; the one Undo
    // below brings back both paragraphs.
    EXPECT_FALSE(Caret().RemoveLeadingBlanks(doc.get()));
    ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    EXPECT_EQ(Text(), QStringLiteral(" \tone\n\u3000 two\n  three\n"));
}

TEST_F(CaretInPlaceTest, BlockEndsStepOffFloatingAnchorsOnly)
{
    SetText(QStringLiteral("abcd"));
    AddBox(1, true);  // a<float>bcd
    AddBox(4, true);  // a<float>bc<float>d
    AddBox(3, false); // a<float>b<inline>c<float>d
    ReflowFrame(doc.get(), Body());
    TCLine* line = Body()->GetFirstLine();
    // The nodes are a 0, float 1, b 2, inline 3, c 4, float 5, d 6. The start steps over the float
    // to 2 and the end steps back before the other to 5; the inline box inside stays in the block.
    Caret().SetSelection(line, 1, line, 6);
    Caret().m_mode = TCCaret::kBlock;
    ASSERT_TRUE(Caret().TrimObjectEnds(doc.get()));
    EXPECT_EQ(Caret().m_anchorIndex, 2);
    EXPECT_EQ(Caret().m_index, 5);
    // Caret before anchor: the same ends move.
    Caret().SetSelection(line, 6, line, 1);
    ASSERT_TRUE(Caret().TrimObjectEnds(doc.get()));
    EXPECT_EQ(Caret().m_index, 2);
    EXPECT_EQ(Caret().m_anchorIndex, 5);
    // A text caret has no block ends to trim.
    Caret().SetPosition(line, 1, TCCaret::kText);
    EXPECT_FALSE(Caret().TrimObjectEnds(doc.get()));
}

} // namespace
