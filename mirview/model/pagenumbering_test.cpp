/*
 * Checks the page-number list through its public calls: the default look, drawing geometry, text
 * building, merging of ranges, page lookup, and storing and loading. The range cases build formats
 * with Range, merge them with SetFormat and compare the outcome as triples from Ranges. Drawing
 * goes to a RecordingTarget whose text width depends only on the character count, so expected
 * boxes can be worked out by hand. The stored-record cases pass through Store and Load, and the
 * damaged ones also compare the message numbers collected by a MessageLog.
 */
#include "model/pagenumbering.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "model/elementio.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

// A length of 0 makes the range open, so it runs to the end of the document. Position, look,
// prefix and suffix keep their defaults.
TCPageNumberFormat Range(int start, int length, int number = 1)
{
    TCPageNumberFormat f;
    f.SetStart(start);
    f.SetLength(length);
    f.SetStartNumber(number);
    return f;
}

// (start, length, start number) of every format.
std::vector<std::array<int, 3>> Ranges(const TCPagination& p)
{
    std::vector<std::array<int, 3>> v;
    for (int i = 0; i < p.GetCount(); ++i)
        v.push_back({p.GetFormat(i)->GetStart(), p.GetFormat(i)->GetLength(), p.GetFormat(i)->GetStartNumber()});
    return v;
}

// Records the printing calls a page number makes; text measures 10 units per character.
class RecordingTarget : public TCPageNumberTarget {
public:
    int MeasureSampleText(const QString& text, int height, uint16_t, const QString&) override
    {
        measuredHeight = height;
        // The five characters of "- 1 -" therefore measure 50, whatever the height, style or face.
        return int(text.size()) * 10;
    }
    void DrawStraightLine(int x1, int y1, int x2, int y2, int width, uint32_t color) override
    {
        lines.push_back({x1, y1, x2, y2, width, int(color)});
    }
    void DrawSampleText(const TRect& b, const QString& t, int height, uint16_t, uint32_t, const QString& face) override
    {
        box = b;
        text = t;
        textHeight = height;
        faceName = face;
        ++texts;
    }
    int measuredHeight = 0, textHeight = 0, texts = 0;
    TRect box;
    QString text, faceName;
    std::vector<std::array<int, 6>> lines;
};

TEST(Pagination, DefaultFormat)
{
    TCPagination p;
    ASSERT_EQ(p.GetCount(), 1);
    const TCPageNumberFormat& f = *p.GetFormat(0);
    EXPECT_EQ(f.GetDistance(), 113);
    EXPECT_EQ(f.GetRuleWidth(), 6);
    QString text;
    EXPECT_EQ(TCPagination::BuildPageNumberText(f, text, nullptr, 1, true, true, 1), 5);
    EXPECT_EQ(text, u"- 1 -"_qs);

    // Centred, 2 mm below the reference rectangle, at 10 points, at scale 1.
    RecordingTarget t;
    // The middle is (1000 + 5000) / 2 = 3000 and the text is 5 * 10 = 50 wide, hence 2975 to 3025.
    // The box is 240 high for a text height of 200.
    TCPagination::DrawPageNumber(f, &t, {1000, 1000, 5000, 8000}, 1, 1.0, false);
    EXPECT_EQ(t.text, u"- 1 -"_qs);
    EXPECT_EQ(t.textHeight, 200);
    EXPECT_EQ(t.box, (TRect{3000 - 25, 8000 + 113, 3000 + 25, 8000 + 113 + 240}));
    EXPECT_TRUE(t.lines.empty());
    EXPECT_TRUE(t.faceName.isEmpty());
}

TEST(Pagination, DrawingPositionsAndRule)
{
    struct Case {
        uint8_t vpos, align;
        bool parity;
        TRect box;
    };
    // Vertical position 1 centres the box on (1000 + 8000) / 2 = 4500. Position 0 puts it above
    // the rectangle, its bottom at 1000 - 57 = 943, and 2 and 6 put it below, from 8057.
    // Alignments 3 and 4 mirror each other: with parity true, 3 goes left and 4 goes right, and
    // with parity false they swap.
    const TRect r{1000, 1000, 5000, 8000};
    // At scale 0.5: h = 120, d = 57 (rounded), text "- 1 -" 50 wide.
    const Case cases[] = {
        {1, 0, false, {1000, 4440, 1050, 4560}},
        {0, 2, false, {4950, 823, 5000, 943}},
        {6, 3, true, {1000, 8057, 1050, 8177}},
        {6, 3, false, {4950, 8057, 5000, 8177}},
        {2, 4, true, {4950, 8057, 5000, 8177}},
        {2, 4, false, {1000, 8057, 1050, 8177}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.vpos) << "/" << int(c.align) << "/" << c.parity);
        TCPageNumberFormat f;
        f.SetVerticalPos(c.vpos);
        f.SetAlignment(c.align);
        RecordingTarget t;
        TCPagination::DrawPageNumber(f, &t, r, 1, 0.5, c.parity);
        EXPECT_EQ(t.box, c.box);
        EXPECT_EQ(t.textHeight, 100);
    }
    TCPageNumberFormat f;
    // The rule runs along the bottom edge of the box, its default width of 6 scaled to 3. Two
    // centimetres are about 1134 twips, or 567 at half scale, which outweighs the 50 units of the
    // text.
    f.SetFlags(TCPageNumberFormat::kRuleFlag);
    f.SetRuleColor(0xFF);
    RecordingTarget t;
    TCPagination::DrawPageNumber(f, &t, r, 1, 0.5, false);
    EXPECT_EQ(t.box.Width(), 567) << "a rule makes the box at least 2 cm wide";
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_EQ(t.lines[0], (std::array<int, 6>{t.box.left, t.box.bottom, t.box.right, t.box.bottom, 3, 0xFF}));
    // With this colour no line is drawn even though the rule flag is still set.
    f.SetRuleColor(0xFFFFFFFF);
    RecordingTarget none;
    TCPagination::DrawPageNumber(f, &none, r, 1, 0.5, false);
    EXPECT_TRUE(none.lines.empty());
    // The target is reused, so the one text counted below comes from the previous draw.
    TCPagination::DrawPageNumber(f, &none, r, 0, 0.5, false);
    EXPECT_EQ(none.texts, 1) << "page 0 draws nothing";
}

TEST(Pagination, TextOfStylesPrefixesAndAlternate)
{
    TCPageNumberFormat f;
    f.SetNumberStyle(8);
    QString text, alt;
    // 20 is above 15, so the number becomes a single character that also goes to alt. The text
    // then adds the two-character default suffix, which makes the length 3.
    EXPECT_EQ(TCPagination::BuildPageNumberText(f, text, &alt, 20, false, true, 1), 3);
    EXPECT_EQ(text, u"\u0035 -"_qs);
    EXPECT_EQ(alt, u"\u0035"_qs);
    f.SetNumberStyle(16);
    // Style 16 shows the number and the total together, so the total of 9 matters here.
    EXPECT_EQ(TCPagination::BuildPageNumberText(f, text, nullptr, 3, false, false, 9), 3);
    EXPECT_EQ(text, u"3/9"_qs);
    // Number 0 gives no text at all, even with prefix and suffix requested.
    EXPECT_EQ(TCPagination::BuildPageNumberText(f, text, nullptr, 0, true, true, 9), 0);

    // The prefix field has 40 units: 39 characters and a terminator just fit, while 40 are cut to
    // 40 - 2 = 38, not to 39. The 32-unit face name follows the same rule, with 31 kept whole and
    // 32 cut to 30.
    const QString x39(39, QLatin1Char('x')), x40(40, QLatin1Char('y'));
    TCPagination::SetPrefix(f, x39);
    EXPECT_EQ(f.GetPrefix(), x39);
    TCPagination::SetPrefix(f, x40);
    EXPECT_EQ(f.GetPrefix(), x40.left(38));
    TCPagination::SetSuffix(f, QString());
    EXPECT_TRUE(f.GetSuffix().isEmpty());
    TCPagination::SetFaceName(f, QString(31, QLatin1Char('f')));
    EXPECT_EQ(f.GetFaceName().size(), 31);
    TCPagination::SetFaceName(f, QString(32, QLatin1Char('f')));
    EXPECT_EQ(f.GetFaceName().size(), 30);
}

TEST(Pagination, SetFormatSplitsAndRenumbers)
{
    TCPagination p;
    p.SetFormat(Range(1, 4), true);
    p.SetFormat(Range(5, 0), false);
    ASSERT_EQ(Ranges(p), (std::vector<std::array<int, 3>>{{1, 4, 1}, {5, 0, 1}}));
    // Page 2 lies inside the range of pages 1 to 4, which splits into page 1 and pages 3 to 4. The
    // tail starts at number 1 + (3 - 1) = 3, so its pages show what they showed before. The format
    // at page 5 is untouched.
    p.SetFormat(Range(2, 1), false);
    EXPECT_EQ(Ranges(p), (std::vector<std::array<int, 3>>{{1, 1, 1}, {2, 1, 1}, {3, 2, 3}, {5, 0, 1}}));

    TCPagination q;
    // The default format is open, so its remainder after pages 3 and 4 stays open and begins at
    // page 5 with number 5. The inserted format's own numbers, 7 and 8, do not shift it.
    q.SetFormat(Range(3, 2, 7), false);
    EXPECT_EQ(Ranges(q), (std::vector<std::array<int, 3>>{{1, 2, 1}, {3, 2, 7}, {5, 0, 5}}));
    const int expected[] = {1, 2, 7, 8, 5, 6, 7};
    for (int page = 1; page <= 7; ++page)
        EXPECT_EQ(q.GetPageNumber(page, 7), expected[page - 1]) << "page " << page;

    // An open format drops every later one.
    q.SetFormat(Range(2, 0, 10), false);
    EXPECT_EQ(Ranges(q), (std::vector<std::array<int, 3>>{{1, 1, 1}, {2, 0, 10}}));
    // Applied to the whole document, the format replaces the list and keeps its own start, even
    // when that is not page 1.
    q.SetFormat(Range(4, 0, 3), true);
    EXPECT_EQ(Ranges(q), (std::vector<std::array<int, 3>>{{4, 0, 3}}));
}

TEST(Pagination, PageNumbersAndRanges)
{
    TCPagination p;
    p.SetFormat(Range(3, 0, 1), true);
    // No range holds page 2, so the lookup falls back to the first format; the number is still 0
    // because that format starts at page 3.
    EXPECT_EQ(p.GetPageNumber(2, 10), 0) << "before the matching format's start";
    EXPECT_EQ(p.GetPageNumber(3, 10), 1);
    EXPECT_EQ(p.GetPageNumber(0, 10), 0);
    EXPECT_EQ(p.GetPageNumber(3, 0), 0);
    // An open range ends at the default end passed in. A closed one ends at start + length - 1,
    // here 3 + 4 - 1 = 6, and a start of 0 gives 0.
    EXPECT_EQ(TCPagination::GetRangeEnd(*p.GetFormat(0), 10), 10);
    EXPECT_EQ(TCPagination::GetRangeEnd(Range(3, 4), 10), 6);
    EXPECT_EQ(TCPagination::GetRangeEnd(Range(0, 4), 10), 0);
    // A start number of 0 turns numbering off for the whole range instead of counting up from 0.
    p.GetFormat(0)->SetStartNumber(0);
    EXPECT_EQ(p.GetPageNumber(3, 10), 0);
    EXPECT_EQ(p.GetFormat(1), nullptr);
    p.SetFormatIndex(0);
    EXPECT_EQ(*p.GetFormat(0), TCPageNumberFormat());
}

TEST(Pagination, RoundTripCopyAndEquality)
{
    TCPagination p;
    p.m_optionA = 1;
    p.m_optionB = 2;
    p.m_optionC = 0x304;
    // This leaves three formats, so index 1 below is the inserted one and index 2 the open
    // remainder.
    p.SetFormat(Range(3, 2, 7), false);
    p.GetFormat(1)->SetFaceName(QStringLiteral("바탕"));
    const auto bytes = Store([&](fw::Archive& ar) { p.Serialize(ar); });
    TCPagination back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.IsEqual(&p), 1);
    // Storing the loaded copy must give the same bytes, which also covers data that IsEqual might
    // not look at.
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
    TCPagination copy;
    copy.CopyFrom(p);
    EXPECT_EQ(copy.IsEqual(&p), 1);
    copy.GetFormat(2)->SetTextColor(1);
    EXPECT_EQ(copy.IsEqual(&p), 0);
    EXPECT_EQ(copy.IsEqual(nullptr), 0);
}

TEST(Pagination, DamagedRecordsAreRepairedOrFail)
{
    // Builds a stored element whose count and format size need not agree with the zero-filled tail
    // that follows.
    auto record = [](uint16_t count, uint16_t size, size_t tailBytes) {
        fw::RecordBuffer fixed(8);
        fixed.U8(0, 9);
        fixed.U16(2, count);
        fixed.U16(4, size);
        return Store([&](fw::Archive& ar) {
            WriteModelElement(ar, TCPagination::kTag, fixed, std::vector<uint8_t>(tailBytes, 0));
        });
    };
    // In turn: no formats, a wrong format size, three formats claimed with bytes for one, and
    // 65535 claimed with bytes for two. Each load finishes without throwing, and the formats set
    // beforehand are gone.
    for (const auto& bytes : {record(0, 320, 0), record(1, 300, 300), record(3, 320, 320), record(0xFFFF, 320, 640)}) {
        MessageLog log;
        TCPagination p;
        p.SetFormat(Range(3, 2, 7), false);
        Load(bytes, [&](fw::Archive& ar) { p.Serialize(ar); });
        EXPECT_EQ(log.Ids(), std::vector<int>{9608});
        TCPagination fresh;
        EXPECT_EQ(p.IsEqual(&fresh), 1);
    }
    MessageLog log;
    TCPagination p;
    // With no bytes at all there is no record to repair, so the load throws and shows only 9609.
    EXPECT_THROW(Load({}, [&](fw::Archive& ar) { p.Serialize(ar); }), fw::UserException);
    EXPECT_EQ(log.Ids(), std::vector<int>{9609});
}

} // namespace
