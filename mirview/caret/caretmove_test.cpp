// Caret movement on lines laid out by the real composer with a fixed-advance face: the column Up
// and Down keep, line ends and paragraph marks, word moves, turned arrows in vertical frames,
// stops the caret never rests inside, and the keyboard faces of typed text.
#include "caret/caret.h"

#include "caret/caretedit_testdoc.h"
#include "editing/zelop.h"

namespace {

// Its own suite, so that this file runs only its own cases.
class CaretMoveTest : public CaretEditTest {};


constexpr uint32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kEnd = 0x23, kPageDown = 0x22;

TEST_F(CaretMoveTest, UpAndDownKeepTheColumnOfTheFirstMove)
{
    SetText(QStringLiteral("abcdefghij\nab\nabcdefghij"));
    TCLine* first = Body()->GetFirstLine();
    Caret().SetPosition(first, 7, TCCaret::kText);
    Caret().OnKeyDown(kDown, 1);
    EXPECT_EQ(Offset(), 11 + 2) << "the short line's end, before its mark";
    Caret().OnKeyDown(kDown, 1);
    EXPECT_EQ(Offset(), 14 + 7) << "back in the first column";
    Caret().OnKeyDown(kUp, 1);
    Caret().OnKeyDown(kUp, 1);
    EXPECT_EQ(Offset(), 7);
    // A Left move forgets the column.
    Caret().OnKeyDown(kLeft, 1);
    Caret().OnKeyDown(kDown, 1);
    Caret().OnKeyDown(kDown, 1);
    EXPECT_EQ(Offset(), 14 + 6);
    // On the first line Up goes to its start, on the last Down before its mark.
    PlaceAt(3);
    Caret().OnKeyDown(kUp, 1);
    EXPECT_EQ(Offset(), 0);
    PlaceAt(16);
    Caret().OnKeyDown(kDown, 1);
    EXPECT_EQ(Offset(), 24);
}

// The column is the one of the move that began the run of Up and Down keys: a caret placed
// elsewhere (a click) starts a new run from its own column.
TEST_F(CaretMoveTest, ACaretPlacedBetweenVerticalMovesTakesItsOwnColumn)
{
    SetText(QStringLiteral("abcdefghij\nabcdefghij\nabcdefghij"));
    TCLine* first = Body()->GetFirstLine();
    Caret().SetPosition(first, 7, TCCaret::kText);
    Caret().OnKeyDown(kDown, 1);
    EXPECT_EQ(Offset(), 11 + 7);
    Caret().SetPosition(first, 3, TCCaret::kText);
    Caret().OnKeyDown(kDown, 1);
    Caret().OnKeyDown(kDown, 1);
    EXPECT_EQ(Offset(), 22 + 3);
}

TEST_F(CaretMoveTest, EndStopsBeforeTheMarkAndRightThereGoesOn)
{
    SetText(QStringLiteral("abc\ndef"));
    PlaceAt(1);
    Caret().OnKeyDown(kEnd, 1);
    EXPECT_EQ(Caret().m_line, Body()->GetFirstLine());
    EXPECT_EQ(Caret().m_index, 3);
    Caret().OnKeyDown(kRight, 1);
    EXPECT_EQ(Caret().m_line, Next(Body()->GetFirstLine()));
    EXPECT_EQ(Caret().m_index, 0);
    Caret().OnKeyDown(kLeft, 1);
    EXPECT_EQ(Offset(), 3) << "Left at a line start goes before the previous paragraph mark";
    // PageDown with nothing left to scroll: before the last mark.
    PlaceAt(0);
    Caret().OnKeyDown(kPageDown, 1);
    EXPECT_EQ(Offset(), 7);
}

TEST_F(CaretMoveTest, WordMoves)
{
    SetText(QStringLiteral("one two  three"));
    struct Case {
        const char* name;
        int from;
        bool next;
        int want;
    } cases[] = {
        {"next word from a word's end", 3, true, 4},
        {"next word from inside a word", 5, true, 9},
        {"previous word from inside a word", 6, false, 4},
        {"previous word from a word's start", 4, false, 0},
        {"previous word over two blanks", 9, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceAt(c.from);
        c.next ? Caret().NextWord() : Caret().PrevWord();
        EXPECT_EQ(Offset(), c.want);
    }
}

TEST_F(CaretMoveTest, ArrowsTurnInVerticalFrames)
{
    SetText(QStringLiteral("abc\ndef"));
    Body()->m_textDirection = 1;
    PlaceAt(5);
    Caret().OnKeyDown(kRight, 1);
    EXPECT_EQ(Caret().m_line, Body()->GetFirstLine()) << "Right moves to the previous line";
    PlaceAt(5);
    Caret().OnKeyDown(kDown, 1);
    EXPECT_EQ(Offset(), 6) << "Down moves forward a character";
    Caret().OnKeyDown(kUp, 1);
    EXPECT_EQ(Offset(), 5);
}

TEST_F(CaretMoveTest, TheCaretNeverRestsInsideSkipRunsOrClusters)
{
    // A caret-skip mark on "t" ties it to the character after it.
    SetText(QStringLiteral("xtay"));
    TCLine* line = Body()->GetFirstLine();
    TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(m_att);
    att.data()[16] |= 0x04;
    line->GetCharNode(1)->attr = doc->GetTextAttArray()->FindOrAdd(att);
    PlaceAt(1);
    Caret().MoveRight(1, 0);
    EXPECT_EQ(Offset(), 3);
    Caret().MoveLeft(1, 0);
    EXPECT_EQ(Offset(), 1);
    // A Vietnamese vowel and its tone mark.
    SetText(QStringLiteral("ta\u0301o"));
    PlaceAt(1);
    Caret().MoveRight(1, 0);
    EXPECT_EQ(Offset(), 3);
    Caret().MoveLeft(1, 0);
    EXPECT_EQ(Offset(), 1);
}

TEST_F(CaretMoveTest, ALeftwardBlockExtensionTakesFieldsWhole)
{
    // a b [start X Y end] c; the field's result is editable or not.
    auto setField = [&](uint8_t startFlags, uint8_t textFlags) {
        SetText(QStringLiteral("abc"));
        TCLine* line = Body()->GetFirstLine();
        line->GetNodes()->InsertAt(2, MakeCharNode(7, m_att, 4, startFlags));
        line->GetNodes()->InsertAt(3, MakeCharNode('X', m_att, 4, textFlags));
        line->GetNodes()->InsertAt(4, MakeCharNode('Y', m_att, 4, textFlags));
        line->GetNodes()->InsertAt(5, MakeCharNode(7, m_att, 4, 0x02));
        line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 1));
        ReflowFrame(doc.get(), Body());
    };
    auto extendLeftFrom = [&](int offset) {
        PlaceAt(offset);
        Caret().StepCaret(0x25, 0);
        EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
        return std::make_pair(std::min(Offset(), Offset(true)), std::max(Offset(), Offset(true)));
    };
    // Into an editable result, stopping just after the start mark: the end goes before it.
    setField(0x81, 0xC4);
    EXPECT_EQ(extendLeftFrom(4), std::make_pair(2, 4));
    // From after the end mark of a field whose text is no place to rest: past the whole field.
    setField(0x01, 0x04);
    EXPECT_LE(extendLeftFrom(6).first, 2);
    // Outside fields a leftward extension is one step.
    SetText(QStringLiteral("abc"));
    EXPECT_EQ(extendLeftFrom(2), std::make_pair(1, 2));
}

TEST_F(CaretMoveTest, ABlockExtendedBackToItsAnchorAcrossALineEndEndsAndFormatsNothing)
{
    SetText(QStringLiteral("The quick brown fox jumps over the lazy dog and keeps on running far away from here"));
    TCLine* first = Body()->GetFirstLine();
    ASSERT_NE(Next(first), nullptr) << "the paragraph wraps";
    // The anchor at the end of the first line, which is the second line's start.
    Caret().SetPosition(first, first->GetCharCount(), TCCaret::kText);
    doc->GetZelOp()->m_caretKeyFlag = 1;
    Caret().OnKeyDown(kRight, 1); // onto the next line's start: the same place
    Caret().OnKeyDown(kRight, 1);
    EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
    Caret().OnKeyDown(kLeft, 1);
    doc->GetZelOp()->m_caretKeyFlag = 0;
    EXPECT_EQ(Caret().m_mode, TCCaret::kText) << "back at the anchor's place";
    // Even a block that still stands there formats nothing and leaves no entry that cannot replay.
    Caret().SetSelection(first, first->GetCharCount(), Next(first), 0);
    Caret().m_mode = TCCaret::kBlock;
    const int entries = Undo().GetUndoCount();
    doc->GetZelOp()->SetFontSize(300, 0, 0);
    EXPECT_EQ(Undo().GetUndoCount(), entries);
}

TEST_F(CaretMoveTest, IndexFromXTiesTakeTheLeftBoundary)
{
    SetText(QStringLiteral("abcd"));
    TCLine* line = Body()->GetFirstLine();
    const std::vector<int32_t>& off = line->XPositions();
    ASSERT_GE(off.size(), 5u);
    const int32_t mid = off[1] + (off[2] - off[1]) / 2;
    ASSERT_EQ((off[2] - off[1]) % 2, 0) << "a fixed-advance face gives an exact half-way";
    EXPECT_EQ(Caret().IndexFromX(line, mid), 1);
    EXPECT_EQ(Caret().IndexFromX(line, mid + 1), 2);
    EXPECT_EQ(Caret().IndexFromX(line, off[4] + 5000), 4) << "not past the paragraph end";
    Caret().m_columnX[0] = mid;
    Caret().m_columnX[1] = off[3] + (off[4] - off[3]) / 2;
    uint16_t first = 0, last = 0;
    ASSERT_TRUE(Caret().GetColumnBlockRange(line, first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
}

TEST_F(CaretMoveTest, AJapaneseKeyboardSetsBothFaces)
{
    SetText(QStringLiteral("ab"));
    PlaceAt(1);
    TCScopedKeyboardScript japanese(3);
    ASSERT_EQ(Caret().InsertTypedChar(0x3042, 0, 0, 1, 4), 1);
    const TCTextAtt& typed = doc->GetTextAttArray()->GetAtOrDefault(Body()->GetFirstLine()->GetCharNode(1)->attr);
    const TCFontEntry* hangul = doc->GetFontArray()->GetAt(typed.GetHangulFace());
    const TCFontEntry* latin = doc->GetFontArray()->GetAt(typed.GetLatinFace());
    ASSERT_TRUE(hangul && latin);
    EXPECT_EQ(hangul->GetFaceName(), QStringLiteral("MS Mincho"));
    EXPECT_EQ(latin->GetFaceName(), QStringLiteral("MS Mincho"));
    EXPECT_EQ(hangul->GetCharSet(), 128);
    EXPECT_EQ(typed.GetLanguage(), 3);
}

TEST_F(CaretMoveTest, EnterAtTheStartOfAContinuedLineEndsTheLineBefore)
{
    SetText(QString(QStringLiteral("word ")).repeated(40));
    TCLine* first = Body()->GetFirstLine();
    TCLine* second = Next(first);
    ASSERT_NE(second, nullptr);
    ASSERT_FALSE(first->IsParagraphLast());
    const int split = first->GetCharCount();
    Caret().SetPosition(second, 0, TCCaret::kText);
    ASSERT_EQ(Caret().InsertTypedChar(10, 0, 0, 1, 4), 1);
    const TCCharNode* mark = first->GetCharNode(uint16_t(split));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->value, 10u) << "the paragraph end went at the end of the line before";
    EXPECT_TRUE(first->IsParagraphLast());
}

} // namespace

namespace {

TEST_F(CaretMoveTest, FrameMovesCrossToTheNeighbouringPage)
{
    QStringList paragraphs;
    for (int i = 0; i < 150; ++i)
        paragraphs << QStringLiteral("line %1").arg(i);
    SetText(paragraphs.join(QLatin1Char('\n')));
    TCPageArray* pages = doc->GetBodyPages();
    ASSERT_GE(pages->GetSize(), 2);
    TCFrame* first = Body();
    TCFrame* second = pages->GetAt(1)->GetFirstFrame();
    TCFrame* last = pages->GetAt(pages->GetSize() - 1)->GetFirstFrame();
    Caret().SetPosition(first->GetFirstLine(), 2, TCCaret::kText);
    Caret().StartOfNextFrame();
    EXPECT_EQ(Caret().m_line, second->GetFirstLine());
    EXPECT_EQ(Caret().m_index, 0);
    Caret().EndOfPrevFrame();
    TCLine* end = first->GetLastLine();
    EXPECT_EQ(Caret().m_line, end);
    EXPECT_EQ(Caret().m_index, end->IsParagraphLast() ? end->GetCharCount() - 1 : end->GetCharCount());
    // Nothing before the first frame and nothing after the last: the caret stays.
    Caret().SetPosition(first->GetFirstLine(), 1, TCCaret::kText);
    Caret().EndOfPrevFrame();
    EXPECT_EQ(Caret().m_line, first->GetFirstLine());
    EXPECT_EQ(Caret().m_index, 1);
    Caret().SetPosition(last->GetFirstLine(), 1, TCCaret::kText);
    Caret().StartOfNextFrame();
    EXPECT_EQ(Caret().m_line, last->GetFirstLine());
    EXPECT_EQ(Caret().m_index, 1);
}

} // namespace
