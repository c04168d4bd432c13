// Text insertion at the caret: line lists of at most 2048 codes, the fast path's carriage
// returns, strings that end before their given length, the undo record (and the history when it
// cannot be made), pasted ANSI text, and the direction bits of typed and selected text.
#include "editing/zelop.h"

#include <QMimeData>
#include <QStringEncoder>

#include "caret/caretedit_testdoc.h"

namespace {

// Its own suite, so that this file runs only its own cases.
class TextInsertTest : public CaretEditTest {};


std::vector<int> Counts(TCLine* first)
{
    std::vector<int> out;
    for (TCLine* l = first; l; l = caretedit::NextLine(l))
        out.push_back(l->GetCharCount());
    return out;
}

TEST_F(TextInsertTest, AFiveThousandCharacterStringMakesLinesOf2048)
{
    SetText(QString());
    const std::u16string text(5000, u'a');
    ASSERT_EQ(doc->GetZelOp()->InsertString(text.data(), int(text.size()), 1, 0, 0, 4, 0, nullptr), 1);
    EXPECT_EQ(Counts(Body()->GetFirstLine()), (std::vector<int>{2048, 2048, 904, 1}));
    EXPECT_EQ(Undo().GetUndoTop()->m_action, undo::kTextBlock);
    ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
    EXPECT_EQ(Text(), QStringLiteral("\n"));
}

TEST_F(TextInsertTest, ACarriageReturnLineFeedPairEndsOneParagraph)
{
    SetText(QString());
    const char16_t text[] = u"a\r\nb";
    ASSERT_EQ(doc->GetZelOp()->InsertString(text, 4, 1, 0, 0, 4, 0, nullptr), 1);
    EXPECT_EQ(Text(), QStringLiteral("a\nb\n"));
}

TEST_F(TextInsertTest, TheFastPathDropsCarriageReturns)
{
    SetText(QStringLiteral("[]"));
    PlaceAt(1);
    const char16_t text[] = u"x\r\r\ny";
    ASSERT_TRUE(doc->GetZelOp()->InsertPlainTextInLine(text, 5, 0));
    EXPECT_EQ(Text(), QStringLiteral("[x\ny]\n"));
    EXPECT_EQ(Offset(), 4);
    // At most 30000 codes.
    const std::u16string longText(30010, u'z');
    ASSERT_TRUE(doc->GetZelOp()->InsertPlainTextInLine(longText.data(), int(longText.size()), 0));
    EXPECT_EQ(Text().count(QLatin1Char('z')), 30000);
}

TEST_F(TextInsertTest, AStringEndsAtItsNulWhateverTheLength)
{
    SetText(QStringLiteral("."));
    const char16_t text[] = {u'a', u'b', 0, u'z', u'z'};
    ASSERT_EQ(doc->GetZelOp()->InsertString(text, 4000, 1, 1, 0, 4, 0, nullptr), 1);
    EXPECT_EQ(Text(), QStringLiteral("ab.\n"));
}

TEST_F(TextInsertTest, WhenTheUndoRecordFailsTheHistoryIsCleared)
{
    SetText(QStringLiteral("."));
    Caret().InsertTypedChar('q', 0, 0, 1, 4);
    ASSERT_TRUE(Undo().GetUndoCount() > 0);
    // A busy manager takes no record; its clearing waits until it is done.
    Undo().m_busy = 1;
    const char16_t text[] = u"new";
    ASSERT_EQ(doc->GetZelOp()->InsertString(text, 3, 1, 1, 0, 4, 0, nullptr), 1);
    Undo().m_busy = 0;
    EXPECT_EQ(Undo().m_clearPending, 1) << "a typing record over shifted text would undo the wrong characters";
}

TEST_F(TextInsertTest, PastedAnsiTextIsTheKoreanCodePage)
{
    SetText(QStringLiteral("<>"));
    PlaceAt(1);
    QStringEncoder encode("windows-949");
    ASSERT_TRUE(encode.isValid());
    QMimeData data;
    data.setData(QStringLiteral("text/plain"), encode(QString::fromUtf8("한글\nab")));
    ASSERT_EQ(doc->GetZelOp()->PasteTextFromDataObject(&data, 1), 1);
    EXPECT_EQ(Text(), QString::fromUtf8("<한글\nab>\n"));
    QMimeData unicode;
    unicode.setText(QString::fromUtf8("漢"));
    ASSERT_EQ(doc->GetZelOp()->PasteTextFromDataObject(&unicode, 0), 1);
    EXPECT_EQ(Text(), QString::fromUtf8("<한글\nab漢>\n"));
}

TEST_F(TextInsertTest, VerticalInputSetsTheDirectionBits)
{
    SetText(QStringLiteral("abc"));
    TCZelOp* op = doc->GetZelOp();
    PlaceAt(1);
    op->SetVerticalInput(4338);
    EXPECT_EQ(Caret().GetInputAttr().data()[17] & 0x80, 0x80);
    op->SetVerticalInput(4339); // outside the four commands: nothing
    op->SetVerticalInput(0x7FFF);
    EXPECT_EQ(Caret().GetInputAttr().data()[17] & 0xC0, 0x80);
    // A block whose characters already carry the bit keeps their attribute indexes.
    TCLine* line = Body()->GetFirstLine();
    Caret().SetSelection(line, 0, line, 2);
    Caret().m_mode = TCCaret::kBlock;
    op->SetVerticalInput(4338);
    const uint16_t set = line->GetCharNode(0)->attr;
    EXPECT_NE(set, m_att);
    EXPECT_EQ(line->GetCharNode(2)->attr, m_att);
    op->SetVerticalInput(4338);
    EXPECT_EQ(line->GetCharNode(0)->attr, set);
    EXPECT_EQ(line->GetCharNode(1)->attr, set);
}

} // namespace

namespace {
// Paragraphs inserted at a line's start go in front of its text, which stays, and every line is
// a paragraph of its own as typed ones are; undo takes them out again.
TEST_F(TextInsertTest, ParagraphsInsertedAtALinesStartKeepItsText)
{
    for (int at : {0, 2}) {
        SCOPED_TRACE(at);
        SetText(QStringLiteral("abc\ndef"));
        PlaceAt(at);
        const char16_t text[] = u"x\ny\nz";
        ASSERT_EQ(doc->GetZelOp()->InsertString(text, 5, 1, 1, 0, 4, 0, nullptr), 1);
        const QString want = QStringLiteral("abc\ndef\n").insert(at, QStringLiteral("x\ny\nz"));
        EXPECT_EQ(Text().toStdString(), want.toStdString());
        int paragraphs = 0;
        for (TCLine* l = Body()->GetFirstLine(); l; l = caretedit::NextLine(l)) {
            paragraphs += l->IsParagraphFirst() ? 1 : 0;
            EXPECT_NE(l->GetY(), -1) << "a line not laid out";
        }
        EXPECT_EQ(paragraphs, 4);
        ASSERT_EQ(Undo().Undo(doc->GetZelOp()), 1);
        EXPECT_EQ(Text().toStdString(), "abc\ndef\n");
    }
}
} // namespace
