/*
 * Checks the character attribute record, its merge and narrowing rules, and the shared table,
 * mostly with small hand-computed values. Fields without a setter are written through data(), so
 * byte offsets are part of what the tests rely on. Storage tests write to a byte vector and load
 * it back, comparing raw bytes or the reported message. Tests that narrow a selection reset the
 * remembered shadow first, since it outlives any single record.
 */
#include "model/textatt.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "model/elementio.h"
#include "model/fonttable.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

// Everything except the two sizes stays at the default, so a failing comparison points at the
// sizes.
TCTextAtt WithSizes(uint16_t hangul, uint16_t latin)
{
    TCTextAtt a;
    a.SetHangulSize(hangul);
    a.SetLatinSize(latin);
    return a;
}

TEST(TextAtt, DefaultRecordBytes)
{
    // Sizes are little-endian, so 200 fills only the low byte at offsets 6 and 8; white fills
    // three bytes from offset 32, and the fourth stays zero.
    TCTextAtt a;
    std::array<uint8_t, 40> expected{};
    expected[6] = 200;
    expected[8] = 200;
    expected[32] = expected[33] = expected[34] = 0xFF;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), a.data()));
}

// Each case runs on both sizes at once, since they share one stepping rule.
TEST(TextAtt, SizeStepsAndLimits)
{
    struct Case {
        uint16_t size;
        int mode;
        uint16_t limit;
        uint16_t expected;
    };
    // 39 holds only one whole point, so stepping down gives the floor of 20. Mode -1 behaves like
    // 2, as any mode other than 0 and 1 steps down. 65530 would reach 65540 and is clamped. In
    // mode 0 the starting size of 333 plays no part.
    const Case cases[] = {
        {210, 1, 0, 220}, {210, 2, 0, 180}, {20, 2, 0, 20},   {39, 2, 0, 20},    {40, -1, 0, 20},
        {400, 1, 400, 400}, {390, 1, 400, 400}, {200, 1, 0, 220}, {65530, 1, 0, 65535}, {333, 0, 0, 500},
    };
    const TCTextAtt source = WithSizes(500, 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " mode " << c.mode);
        TCTextAtt t = WithSizes(c.size, c.size);
        MergeTextAttribute(t, source, kTextMaskHangulSize | kTextMaskLatinSize, c.mode, c.limit);
        EXPECT_EQ(t.GetHangulSize(), c.expected);
        EXPECT_EQ(t.GetLatinSize(), c.expected);
    }
    // Only the selected size changes.
    TCTextAtt t = WithSizes(210, 210);
    // The Hangul size must stay at 210 even though the source differs in it.
    MergeTextAttribute(t, source, kTextMaskLatinSize, 1, 0);
    EXPECT_EQ(t.GetHangulSize(), 210);
    EXPECT_EQ(t.GetLatinSize(), 220);
}

TEST(TextAtt, MarkContinuationRuns)
{
    TCTextAtt source = WithSizes(300, 300);
    source.SetStyle(TCTextAtt::kStyleBold);
    source.SetHangulFace(5);

    // Placement 0 with the mark option: sizes take half the source, nothing else changes.
    TCTextAtt t = WithSizes(200, 200);
    t.SetMarkFlags(0x02);
    // 0x40 sets the option bit and leaves the placement bits at 0, so this run counts as marked
    // and accepts sizes.
    t.data()[11] = 0x40;
    MergeTextAttribute(t, source, kTextMaskHangulSize | kTextMaskBold | kTextMaskHangulFace, 0, 0);
    // Half of the source's 300; the bold and face bits of the mask have no effect.
    EXPECT_EQ(t.GetHangulSize(), 150);
    EXPECT_EQ(t.GetStyle(), 0);
    EXPECT_EQ(t.GetHangulFace(), 0);
    // Stepping marked text moves by half points.
    MergeTextAttribute(t, source, kTextMaskHangulSize, 1, 0);
    // 150 twips is 7.5 points; adding half a point gives 8, or 160 twips.
    EXPECT_EQ(t.GetHangulSize(), 160);
    MergeTextAttribute(t, source, kTextMaskHangulSize, 2, 0);
    EXPECT_EQ(t.GetHangulSize(), 150);

    // Without the mark option the run is left entirely unchanged.
    TCTextAtt still = WithSizes(200, 200);
    // Byte 11 stays zero: placement 0 without the option bit.
    still.SetMarkFlags(0x02);
    const TCTextAtt before = still;
    // Even a full mask must not reach the record.
    MergeTextAttribute(still, source, 0xFFFFFF, 0, 0);
    EXPECT_EQ(still, before);

    // Placement 2 merges as usual, except that kind 0x40 keeps its faces.
    TCTextAtt kind = WithSizes(200, 200);
    // 0x42 combines the mark flag 0x02 with a high nibble of 4.
    kind.SetMarkFlags(0x42);
    // 0x20 puts 2 in the placement bits, which takes the run out of the marked case, so it gets
    // the full 300 rather than half.
    kind.data()[11] = 0x20;
    MergeTextAttribute(kind, source, kTextMaskHangulSize | kTextMaskBold | kTextMaskHangulFace, 0, 0);
    EXPECT_EQ(kind.GetHangulSize(), 300);
    EXPECT_EQ(kind.GetStyle(), TCTextAtt::kStyleBold);
    EXPECT_EQ(kind.GetHangulFace(), 0);
}

TEST(TextAtt, NormalCharacterChange)
{
    TCTextAtt t;
    // With all bits set, whatever remains afterwards shows exactly which bits the normal change
    // spares.
    t.SetStyle(0xFFFF);
    t.SetUnderlineDetail(0xFF);

    TCTextAtt bold;
    bold.SetStyle(TCTextAtt::kStyleBold);
    TCTextAtt a = t;
    // Bold is one of bits 6-15, so the clearing branch is skipped; with no single style bit in the
    // mask, nothing else is copied either.
    MergeTextAttribute(a, bold, kTextMaskNormal, 0, 0);
    EXPECT_EQ(a.GetStyle(), 0xFFFF) << "a source with style bits does not clear";

    TCTextAtt plain;
    // Position bits do not count as style here, so this source still qualifies as plain.
    plain.SetStyle(0x0002); // subscript only
    a = t;
    MergeTextAttribute(a, plain, kTextMaskNormal, 0, 0);
    // Without the position mask the target keeps its own bits 0-1; 0xFF without bits 1-5 leaves
    // 0xC1.
    EXPECT_EQ(a.GetStyle(), 0x0033);
    EXPECT_EQ(a.GetUnderlineDetail(), 0xC1);
    a = t;
    MergeTextAttribute(a, plain, kTextMaskNormal | kTextMaskPosition, 0, 0);
    // The position is now taken from the source: 0x0033 with its low two bits replaced by 2.
    EXPECT_EQ(a.GetStyle(), 0x0032);
}

TEST(TextAtt, MergeCopiesSelectedGroups)
{
    TCTextAtt source;
    // All style bits are offered, so only the mask can hold some back.
    source.SetStyle(0xFFFF);
    source.SetUnderlineDetail(0x3E);
    source.SetHangulRatio(80);
    source.SetTextColor(0x123456);
    source.SetBackShown(1);
    source.data()[22] = 7;
    TCTextAtt t;
    MergeTextAttribute(t, source, kTextMaskUnderline | kTextMaskShadowBits8to9 | kTextMaskHangulRatio |
                                      kTextMaskTextColor | kTextMaskValue22, 0, 0);
    // Underline gives 0x2000 and shadow bits 8-9 give 0x0300; 0x0800 is missing because the shadow
    // bit itself was not selected.
    EXPECT_EQ(t.GetStyle(), 0x2300);
    EXPECT_EQ(t.GetUnderlineDetail(), 0x3E);
    EXPECT_EQ(t.GetHangulRatio(), 80);
    EXPECT_EQ(t.GetTextColor(), 0x123456u);
    // The source has 1 here, but the field was not in the mask.
    EXPECT_EQ(t.GetBackShown(), 0);
    EXPECT_EQ(t.data()[22], 7);
    EXPECT_TRUE(TextMaskAffectsLayout(kTextMaskLatinRatio));
    EXPECT_FALSE(TextMaskAffectsLayout(kTextMaskUnderline | kTextMaskTextColor));
}

TEST(TextAtt, CommonMaskOfASelection)
{
    TCTextAtt::ResetCommonShade();
    TCTextAtt a;
    a.SetHangulRatio(100);
    TCTextAtt b;
    b.SetHangulRatio(0);
    uint32_t mask = 0xFFFFFF;
    EXPECT_EQ(a.NarrowCommonMask(b, mask), 1);
    EXPECT_EQ(mask, 0xFFFFFFu) << "ratios 100 and 0 are the same here";
    TCTextAttArray table;
    // b still equals the default entry and gets index 0, while a, with its ratio of 100, is
    // appended.
    EXPECT_NE(table.FindOrAdd(a), table.FindOrAdd(b)) << "but different records";

    b.SetStyle(TCTextAtt::kStyleBold);
    b.SetLatinSize(300);
    b.SetTextColor(1);
    EXPECT_EQ(a.NarrowCommonMask(b, mask), 1);
    // Bold takes the normal bit with it, because a selection that mixes bold and plain text is not
    // uniformly normal.
    EXPECT_EQ(mask, 0xFFFFFFu & ~(kTextMaskBold | kTextMaskNormal | kTextMaskLatinSize | kTextMaskTextColor));

    // With a single bit in the mask, one differing field is enough to reach the -1 result.
    uint32_t one = kTextMaskItalic;
    b.SetStyle(TCTextAtt::kStyleItalic);
    EXPECT_EQ(a.NarrowCommonMask(b, one), -1);
}

TEST(TextAtt, CommonMaskRemembersTheFirstShadow)
{
    // The remembered shadow is shared by the whole process, so an earlier scan could otherwise
    // decide the outcome here.
    TCTextAtt::ResetCommonShade();
    TCTextAtt a;
    a.SetStyle(TCTextAtt::kStyleShadow);
    TCTextAtt b;
    // Bits 8 and 10 are set besides the shadow bit, giving 0x0D00.
    b.SetStyle(uint16_t(TCTextAtt::kStyleShadow | 0x0500));
    uint32_t mask = kTextMaskShadowBit10 | kTextMaskShadowBits8to9;
    a.NarrowCommonMask(b, mask);
    EXPECT_EQ(a.GetStyle(), TCTextAtt::kStyleShadow | 0x0500) << "the first shadow is written into the accumulated record";
    // The accumulated record started with a different variant, yet both fields stay, as b is
    // compared with the variant it has just set.
    EXPECT_EQ(mask, kTextMaskShadowBit10 | kTextMaskShadowBits8to9);
    TCTextAtt c;
    c.SetStyle(uint16_t(TCTextAtt::kStyleShadow | 0x0100));
    a.NarrowCommonMask(c, mask);
    // 0x0900 against 0x0D00 differs in bit 10 alone.
    EXPECT_EQ(mask, kTextMaskShadowBits8to9);
    TCTextAtt::ResetCommonShade();
}

TEST(TextAtt, FindOrAddAndDefaultEntry)
{
    TCTextAttArray table;
    EXPECT_EQ(table.GetCount(), 1);
    // A new table already holds the default record, so nothing is added.
    EXPECT_EQ(table.FindOrAdd(TCTextAtt()), 0);
    TCTextAtt big = WithSizes(400, 400);
    EXPECT_EQ(table.FindOrAdd(big), 1);
    EXPECT_EQ(table.GetCurrentIndex(), 1);
    // Going back to an older record must find it again even though the current index points
    // elsewhere.
    EXPECT_EQ(table.FindOrAdd(TCTextAtt()), 0);
    EXPECT_EQ(table.FindOrAdd(big), 1);
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetAtOrDefault(1), big);
    // An index past the end yields the default record.
    EXPECT_EQ(table.GetAtOrDefault(0xFFFF), TCTextAtt());
}

TEST(TextAtt, FontForCharacterFallsBackByFaceFlags)
{
    TCFontArray fonts;
    TCFontEntry e;
    TCLogFont lf;
    lf.SetFaceName(QStringLiteral("NoIdeographs"));
    e.SetLogFont(lf);
    // The two flags point to opposite defaults, so mixing up the ranges or the fallback faces
    // would show.
    e.SetFaceFlags(TCFontEntry::kCjkFromLatinDefault | TCFontEntry::kSymbolsFromHangulDefault);
    const int face = fonts.FindOrAddFont(e);
    TCTextAtt a;
    a.SetHangulFace(uint16_t(face));
    EXPECT_EQ(a.GetFontForChar(&fonts, 0x4E00), GetDefaultLatinFontIndex());
    EXPECT_EQ(GetDefaultLatinFontIndex(), 1);
    EXPECT_EQ(a.GetFontForChar(&fonts, 0x2460), GetDefaultHangulFontIndex());
    // A Hangul syllable is in neither range, so the entry's flags are not even looked at.
    EXPECT_EQ(a.GetFontForChar(&fonts, 0xAC00), face);
    a.SetHangulFace(999);
    EXPECT_EQ(a.GetFontForChar(&fonts, 0x4E00), 999) << "a face beyond the table keeps its index";
}

TEST(TextAtt, TableRoundTripsByteExact)
{
    TCTextAttArray table;
    TCTextAtt a = WithSizes(240, 260);
    a.SetStyle(0x8001);
    a.SetTextColor(0xFF);
    // Byte 37 has no accessor, yet it must survive storing like any other.
    a.data()[37] = 9;
    a.data()[39] = 3;
    table.FindOrAdd(a);
    table.FindOrAdd(WithSizes(100, 100));
    const auto bytes = Store([&](fw::Archive& ar) { table.Serialize(ar); });
    TCTextAttArray back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    // The default entry plus the two added records.
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetAtOrDefault(1), a);
    // Storing the loaded table again also compares parts the getters do not show, such as the
    // separate default record.
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
}

TEST(TextAtt, StoredFacesOfFFFFReadAsFaceZero)
{
    TCTextAtt a;
    a.SetHangulFace(0xFFFF);
    a.SetLatinFace(0xFFFF);
    // The third face has no setter, so its two bytes are written directly.
    a.data()[4] = a.data()[5] = 0xFF;
    const auto bytes = Store([&](fw::Archive& ar) { a.StoreRecord(ar); });
    // Sizes of 1 make sure the load really replaces the record instead of leaving a default one
    // untouched.
    TCTextAtt back = WithSizes(1, 1);
    Load(bytes, [&](fw::Archive& ar) { back.LoadRecord(ar); });
    EXPECT_EQ(back, TCTextAtt());
}

TEST(TextAtt, DamagedTablesFailTheRead)
{
    // A count that promises more entries than the stream holds.
    fw::RecordBuffer head(44);
    // The header element is complete and valid in itself; only the count is wrong, with a single
    // entry following it.
    head.U32(0, 0xFFFFFFFF);
    TCTextAtt().Write(head, 4);
    const auto lying = Store([&](fw::Archive& ar) {
        WriteModelElement(ar, TCTextAttArray::kTag, head);
        TCTextAtt().StoreRecord(ar);
    });
    // Three kinds of damage: too few entries, an empty stream, and a stream cut five bytes short.
    for (const auto& bytes : {lying, std::vector<uint8_t>{}, std::vector<uint8_t>(lying.begin(), lying.end() - 5)}) {
        MessageLog log;
        TCTextAttArray table;
        // A second entry distinguishes a preserved table from one that was reset to its single
        // default entry.
        table.FindOrAdd(WithSizes(1, 1));
        EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { table.Serialize(ar); }), fw::UserException);
        // The message must appear exactly once per failed read.
        EXPECT_EQ(log.Ids(), std::vector<int>{9618});
        EXPECT_EQ(table.GetCount(), 2) << "a failed read leaves the table as it was";
    }
}

} // namespace
