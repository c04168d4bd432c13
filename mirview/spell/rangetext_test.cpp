// The range text the checker sees: skipped nodes and line breaks mapped back so a replacement
// lands on the right characters, the narrowing to a run of plain text, and the code page check.
#include "spell/rangetext.h"

#include <gtest/gtest.h>

#include "caret/caretedit_testdoc.h"
#include "editing/charnode.h"

namespace {

class RangeTextTest : public CaretEditTest {
protected:
    TCLine* First() const { return Body()->GetFirstLine(); }
    // The first paragraph but its paragraph mark.
    TCRange FirstParagraph() const
    {
        TCPosition end(First(), 0);
        end.MoveToEndOfPara();
        return TCRange(end, TCPosition(First(), 0));
    }
    void InsertNode(TCLine* line, int index, uint32_t value, uint8_t kind, uint8_t flags)
    {
        line->GetNodes()->InsertAt(index, MakeCharNode(value, m_att, kind, flags));
    }
};

TEST_F(RangeTextTest, AReplacementAfterALineBreakAndASkippedNodeLandsOnItsWord)
{
    // "ab", a line break (which ends the line), "cd", an anchored object, "ef wrld gh"
    SetText(QStringLiteral("ab") + QChar(11) + QStringLiteral("cdef wrld gh"));
    TCLine* second = Next(First());
    ASSERT_TRUE(second);
    ASSERT_EQ(second->GetCharNode(0)->value & 0xFFFF, uint32_t('c'));
    InsertNode(second, 2, 77, 3, 0);
    TCRangeText rt;
    rt.m_skipChar = 7;
    rt.m_range = FirstParagraph();
    ASSERT_TRUE(rt.Extract());
    EXPECT_EQ(rt.m_text, QStringLiteral("ab\r\ncdef wrld gh"));
    EXPECT_EQ(QString::fromStdU16String(std::u16string(rt.m_raw.begin(), rt.m_raw.end())), QStringLiteral("ab\ncdef wrld gh"));
    EXPECT_EQ(rt.m_skipPositions, std::vector<uint16_t> {5});
    EXPECT_EQ(rt.ToRawIndex(4), 4);
    EXPECT_EQ(rt.ToRawIndex(5), 6);

    // "wrld" is at 9..13 of the CR LF text: 8..12 of the raw text, 9..13 of the range.
    rt.m_start = 9;
    rt.m_end = 13;
    rt.ToRawOffsets();
    EXPECT_EQ(rt.m_start, 9);
    EXPECT_EQ(rt.m_end, 13);
    ASSERT_TRUE(rt.ReplaceWithString(QStringLiteral("world"), 9, 13));
    EXPECT_EQ(Text(), QStringLiteral("ab") + QChar(11) + QStringLiteral("cd") + QChar(77) + QStringLiteral("ef world gh\n"));
    // The object is still an object.
    EXPECT_EQ(second->GetCharNode(2)->kind, 3);
}

TEST_F(RangeTextTest, ExtractionFailsForAnEmptyRangeOrWhenNodesCannotBeGiven)
{
    SetText(QStringLiteral("abc"));
    InsertNode(First(), 1, 77, 3, 0);
    TCRangeText rt;
    rt.m_range = TCRange(First(), 1, First(), 1);
    EXPECT_FALSE(rt.Extract());
    // Without a skip character the object has no place in the text.
    rt.m_range = FirstParagraph();
    EXPECT_FALSE(rt.Extract());
    rt.m_skipChar = 7;
    EXPECT_TRUE(rt.Extract());
    EXPECT_EQ(rt.m_text, QStringLiteral("abc"));
}

TEST_F(RangeTextTest, NarrowingStopsAtMarksAndSkipsThoseItStartsOn)
{
    SetText(QStringLiteral("abcdefgh"));
    // A bookmark mark with flags at 3 and at 0; one without flags at 6 does not stop the run.
    InsertNode(First(), 6, 'M', 1, 0);
    InsertNode(First(), 3, 'B', 1, 4);
    InsertNode(First(), 0, 'B', 1, 4);
    // B a b c B d e M f g h
    TCRange range = FirstParagraph();
    NarrowToTextRun(range, doc.get());
    EXPECT_TRUE(range.m_start.IsSame(TCPosition(First(), 1)));
    EXPECT_TRUE(range.m_end.IsSame(TCPosition(First(), 4)));
    // From the second mark on: past it, up to the end, through the mark without flags.
    range = TCRange(First(), 11, First(), 4);
    NarrowToTextRun(range, doc.get());
    EXPECT_TRUE(range.m_start.IsSame(TCPosition(First(), 5)));
    EXPECT_TRUE(range.m_end.IsSame(TCPosition(First(), 11)));
    // Nothing checkable: collapsed onto its end.
    range = TCRange(First(), 1, First(), 0);
    NarrowToTextRun(range, doc.get());
    EXPECT_TRUE(range.m_start.IsSame(TCPosition(First(), 1)));
    EXPECT_TRUE(range.m_end.IsSame(TCPosition(First(), 1)));
}

TEST(RangeTextCodePage, KoreanTextFitsAndTooManyLostCharactersDoNot)
{
    const struct {
        const char* name;
        QString text;
        bool fits;
    } cases[] = {
        {"hangul and latin", QStringLiteral("한글 text 漢字"), true},
        {"question marks of its own", QStringLiteral("why? 왜?"), true},
        {"one lost in twenty", QStringLiteral("abcdefghijklmnopqrs") + QChar(0x0E01), true},
        {"one lost in ten", QStringLiteral("abcdefghi") + QChar(0x0E01), false},
        {"an emoji in ten", QStringLiteral("abcdefgh") + QString::fromUcs4(U"\U0001F600"), false},
        {"empty", QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCRangeText rt;
        rt.m_text = c.text;
        EXPECT_EQ(rt.FitsCodePage949(), c.fits);
    }
    EXPECT_TRUE(TCRangeText::IsLatin1Only(QStringLiteral("café")));
    EXPECT_FALSE(TCRangeText::IsLatin1Only(QStringLiteral("cafe한")));
}

} // namespace
