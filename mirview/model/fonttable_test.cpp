/*
 * Checks the model's font table: finding and adding entries, building a TCLogFont from an entry or
 * from character attributes, and storing and loading the table. Tests that need a table make a
 * fresh one, so its two default entries take indexes 0 and 1 and the first added font gets 2. The
 * storage tests pass a lambda to Store and Load, which hand it an archive, and the damaged tables
 * must fail with one message and leave the table as it was.
 */
#include "model/fonttable.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "model/elementio.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

// Sets only face, character set and weight; the other fields keep what a new TCLogFont and
// TCFontEntry start with.
TCFontEntry Entry(const QString& face, uint8_t charSet, int32_t weight = 400)
{
    TCLogFont lf;
    lf.SetFaceName(face);
    lf.SetCharSet(charSet);
    lf.SetWeight(weight);
    TCFontEntry e;
    e.SetLogFont(lf);
    return e;
}

TEST(FontTable, StartsWithTheTwoDefaultFaces)
{
    TCFontArray fonts;
    EXPECT_EQ(fonts.GetCount(), 2);
    EXPECT_EQ(GetDefaultHangulFontIndex(), 0);
    EXPECT_EQ(GetDefaultLatinFontIndex(), 1);
    EXPECT_EQ(fonts.GetAt(2), nullptr);
}

TEST(FontTable, FindOrAddByFaceAndCharacterSet)
{
    TCFontArray fonts;
    const TCFontEntry first = *fonts.GetAt(0);
    TCFontEntry same = first;
    TCLogFont lf = same.GetLogFont();
    lf.SetWeight(900); // other fields do not matter
    same.SetLogFont(lf);
    EXPECT_EQ(fonts.FindOrAddFont(same), 0);
    EXPECT_EQ(fonts.GetCount(), 2);

    const int mine = fonts.FindOrAddFont(Entry(QStringLiteral("Mine"), 0));
    EXPECT_EQ(mine, 2);
    EXPECT_EQ(fonts.FindOrAddFont(Entry(QStringLiteral("Mine"), 0, 700)), 2);
    EXPECT_EQ(fonts.FindOrAddFont(Entry(QStringLiteral("Mine"), 129)), 3) << "another character set is another entry";
    EXPECT_EQ(fonts.FindOrAddFont(Entry(QStringLiteral("MINE"), 0)), 4) << "faces compare with case";
    EXPECT_EQ(fonts.GetAt(2)->GetLogFont().GetWeight(), 400) << "the first added wins";
    // A null entry resolves to index 0 and adds nothing, so the count stays at 5: the two defaults
    // and the three distinct entries added above.
    EXPECT_EQ(fonts.FindOrAddFontEntry(nullptr), 0);
    EXPECT_EQ(fonts.GetCount(), 5);
}

TEST(FontTable, LogFontFromAttributes)
{
    struct Case {
        const char16_t* face;
        uint8_t charSet;
        uint16_t size, style, ratio, angle;
        int32_t height, width, weight;
        uint8_t italic, underline, strike, outCharSet;
    };
    // Each row gives the inputs first, then the expected results from height on. Sizes 1 and 0
    // both give -1, so the height never becomes 0. Styles 0x8001 and 0x0002 shrink 200 to 120.
    // Ratio 50 at size 200 gives width 50 for one face and 100 for another, while ratio 100 leaves
    // the width at 0.
    const Case cases[] = {
        {u"Plain", 0, 200, 0x8001, 0, 0, -120, 0, 700, 0, 0, 0, 0},
        {u"Plain", 0, 1, 0, 0, 0, -1, 0, 400, 0, 0, 0, 0},
        {u"Plain", 0, 0, 0, 0, 0, -1, 0, 400, 0, 0, 0, 0},
        {u"Plain", 0, 200, 0x7000, 50, 0, -200, 50, 400, 1, 1, 1, 0},
        {u"tovFace", 0, 200, 0, 50, 0, -200, 100, 400, 0, 0, 0, 0},
        {u"Plain", 0, 200, 0, 100, 0, -200, 0, 400, 0, 0, 0, 0},
        {u"Plain", 0, 200, 0x0002, 0, 900, -120, 0, 400, 0, 0, 0, 0},
        {u"영문꾸미기(가)", 129, 200, 0, 0, 0, -200, 0, 400, 0, 0, 0, 0},
        {u"바탕", 129, 200, 0, 0, 0, -200, 0, 400, 0, 0, 0, 129},
    };
    for (const Case& c : cases) {
        const QString face = QString::fromUtf16(c.face);
        SCOPED_TRACE(face.toStdString() + " size " + std::to_string(c.size));
        TCLogFont lf;
        lf.SetFaceName(face);
        lf.SetCharSet(c.charSet);
        // Italic and weight start with values that no row expects as left over: a call that
        // skipped a field instead of overwriting it would fail the rows with italic 0 or weight
        // 400.
        lf.SetItalic(1);
        lf.SetWeight(100);
        FillLogFontFromAttributes(lf, c.size, c.style, c.ratio, c.angle);
        EXPECT_EQ(lf.GetHeight(), c.height);
        EXPECT_EQ(lf.GetWidth(), c.width);
        EXPECT_EQ(lf.GetWeight(), c.weight);
        EXPECT_EQ(lf.GetItalic(), c.italic);
        EXPECT_EQ(lf.GetUnderline(), c.underline);
        EXPECT_EQ(lf.GetStrikeOut(), c.strike);
        EXPECT_EQ(lf.GetCharSet(), c.outCharSet);
        EXPECT_EQ(lf.GetEscapement(), c.angle);
        EXPECT_EQ(lf.GetOrientation(), c.angle);
    }
    // Zero percent means unscaled, not zero. 333 at 50 percent is 166.5, and the fraction is cut
    // off.
    EXPECT_EQ(ScaleByPercent(333, 0), 333);
    EXPECT_EQ(ScaleByPercent(333, 50), 166);
}

TEST(FontTable, MakeLogFontUsesEntryZeroBeyondTheCount)
{
    TCFontArray fonts;
    const int mine = fonts.FindOrAddFont(Entry(QStringLiteral("Mine"), 0));
    TCLogFont out;
    EXPECT_EQ(fonts.MakeLogFont(&out, mine, 240, 0, 0, 0), 1);
    EXPECT_EQ(out.GetFaceName(), u"Mine"_qs);
    EXPECT_EQ(out.GetHeight(), -240);
    EXPECT_EQ(fonts.MakeLogFont(&out, 77, 240, 0, 0, 0), 1);
    EXPECT_EQ(out.GetFaceName(), fonts.GetAt(0)->GetFaceName());
    EXPECT_EQ(fonts.MakeLogFont(nullptr, 0, 240, 0, 0, 0), 0);

    // A stored count of 0 leaves an empty table, which makes no fonts.
    fw::RecordBuffer zero(4);
    const auto bytes = Store([&](fw::Archive& ar) { WriteModelElement(ar, TCFontArray::kTag, zero); });
    Load(bytes, [&](fw::Archive& ar) { fonts.Serialize(ar); });
    EXPECT_EQ(fonts.GetCount(), 0);
    EXPECT_EQ(fonts.MakeLogFont(&out, 0, 240, 0, 0, 0), 0);
}

TEST(FontTable, RoundTripsByteExactAndReplacesTheTable)
{
    TCFontArray fonts;
    TCFontEntry e = Entry(QStringLiteral("Mine"), 0);
    e.data()[60] = 0x5A; // a byte after the face's terminator travels too
    e.SetFaceFlags(0x12);
    e.data()[95] = 7;
    fonts.FindOrAddFont(e);
    const auto bytes = Store([&](fw::Archive& ar) { fonts.Serialize(ar); });
    EXPECT_EQ(fw::RecordView(bytes).U32(0), TCFontArray::kTag);

    TCFontArray back;
    // The extra entry sits at index 2 before the load, so a load that appended instead of
    // replacing would show in both the count and the entry at 2.
    back.FindOrAddFont(Entry(QStringLiteral("Other"), 0));
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(*back.GetAt(2), e);
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
}

TEST(FontTable, DamagedCountFailsTheRead)
{
    auto table = [](uint32_t count, size_t tailBytes) {
        fw::RecordBuffer fixed(4);
        fixed.U32(0, count);
        std::vector<uint8_t> tail(tailBytes, 0x41);
        return Store([&](fw::Archive& ar) { WriteModelElement(ar, TCFontArray::kTag, fixed, tail); });
    };
    // In turn: three entries claimed with bytes for two, a huge count with bytes for one, one
    // entry with a byte too many, and a stream of only three bytes.
    for (const auto& bytes : {table(3, 2 * 96), table(0xFFFFFFFF, 96), table(1, 97), std::vector<uint8_t>{1, 2, 3}}) {
        MessageLog log;
        TCFontArray fonts;
        EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { fonts.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{9604});
        EXPECT_EQ(fonts.GetCount(), 2);
    }
}

} // namespace
