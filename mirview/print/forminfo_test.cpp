/*
 * Checks the form grid record through its public methods: the positions derived from paper,
 * margins and counts, the rules for each kind, the stored element and the row queries. The first
 * tests change fields and then call the step under test, such as FitMargins or Recompute, so they
 * also show which step derives which value. The storage tests write a record to bytes, look at the
 * raw fields and tail, and load the bytes into another record. The last test sets row positions by
 * hand, so the queries are judged apart from the derivation.
 */
#include "print/forminfo.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "framework/records.h"
#include "model/elementio.h"
#include "model/modeltest_p.h"

using namespace modeltest;

TEST(FormInfo, DefaultsGiveCentredCellsWithSpreadRemainders)
{
    // The usable width is 16838 - 2721 - 2778 = 11339, which over 20 columns is 566 with 19 left
    // over. The first 19 columns therefore take one more unit, and only the last step, from 10773
    // to 11339, is 566.
    TCFormInfo f;
    EXPECT_EQ(f.m_paperWidth, 16838);
    EXPECT_EQ(f.m_paperHeight, 11906);
    EXPECT_EQ(f.m_margins, (TCFormInfo::Margins{2721, 1871, 2778, 1871}));
    EXPECT_EQ(f.m_frameLineWidth, 11);
    EXPECT_EQ(f.m_innerLineWidth, 6);
    EXPECT_EQ(f.m_bottomBoxHeight, 850);
    EXPECT_EQ(f.m_cellWidth, 566);
    ASSERT_EQ(f.m_columnPositions.size(), 21u);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(f.m_columnPositions[i], 567 * i) << i;
    EXPECT_EQ(f.m_columnPositions[20], 11339u);
    EXPECT_EQ(f.m_cellHeight, 566);
    EXPECT_EQ(f.m_rowGap, 226);
    // The rows start after one gap, at 226. The first four steps are 793 and the other six 792,
    // which is 566 + 226, so the last boundary is 226 + 4 × 793 + 6 × 792 = 8150.
    EXPECT_EQ(f.m_rowPositions,
              (std::vector<uint32_t>{226, 1019, 1812, 2605, 3398, 4190, 4982, 5774, 6566, 7358, 8150}));
}

TEST(FormInfo, SetPaperOrientsAndCountsByKind)
{
    struct Case {
        int32_t w, h;
        uint8_t kind;
        int32_t paperW, paperH;
        uint16_t cols, rows;
        uint8_t baseKind;
    } cases[] = {
        {12000, 17000, 0, 17000, 12000, 20, 10, 0}, // kind 0 turns the paper landscape
        {17000, 12000, 2, 12000, 17000, 20, 30, 2}, // kinds 1-3 portrait
        {12000, 12000, 3, 12000, 12000, 25, 40, 3}, // a square paper counts as portrait
        {17000, 12000, 4, 17000, 12000, 1, 20, 4},  // kind 4 as given
        {12000, 17000, 5, 12000, 17000, 34, 52, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TCFormInfo f;
        // A value that none of the cases expects, so the check below proves that SetPaper wrote
        // the field.
        f.m_baseKind = 9;
        f.SetPaper(c.w, c.h, c.kind);
        EXPECT_EQ(f.m_paperWidth, c.paperW);
        EXPECT_EQ(f.m_paperHeight, c.paperH);
        EXPECT_EQ(f.m_columnCount, c.cols);
        EXPECT_EQ(f.m_rowCount, c.rows);
        EXPECT_EQ(f.m_baseKind, c.baseKind);
        // There is one position more than there are cells, because the end of the last cell is
        // stored too.
        EXPECT_EQ(f.m_columnPositions.size(), size_t(c.cols) + 1);
        EXPECT_EQ(f.m_rowPositions.size(), size_t(c.rows) + 1);
        EXPECT_EQ(f.m_columnPositions.back(), uint32_t(f.m_paperWidth - f.m_margins.left - f.m_margins.right));
    }
}

TEST(FormInfo, UserKindKeepsSettingsWithinRange)
{
    TCFormInfo f;
    // Both counts are out of range and must be replaced, while the gap percentage and the base
    // kind are acceptable and must survive the call.
    f.m_columnCount = 0;
    f.m_rowCount = 250;
    f.m_rowGapPercent = 33;
    f.m_cellWidth = -5;
    f.m_baseKind = 3;
    f.SetPaper(12000, 17000, TCFormInfo::kUserKind);
    EXPECT_EQ(f.m_columnCount, 20);
    EXPECT_EQ(f.m_rowCount, 20);
    EXPECT_EQ(f.m_rowGapPercent, 33);
    EXPECT_EQ(f.m_baseKind, 3);
    EXPECT_EQ(f.m_frameColour, 0x808080u);
    // With the row gap flag off the gap is 0, although the percentage stays at 33.
    EXPECT_EQ(f.m_flags & (TCFormInfo::kRowGaps | TCFormInfo::kIndentFirstLine), 0);
    EXPECT_EQ(f.m_rowGap, 0);

    // A row count of 0 is replaced according to the orientation: the portrait paper above gave 20
    // rows, this landscape one gives 10.
    f.m_rowCount = 0;
    f.m_paperWidth = 17000;
    f.m_paperHeight = 12000;
    f.SetCountsForKind();
    EXPECT_EQ(f.m_rowCount, 10); // landscape
}

TEST(FormInfo, OneColumnAndOneRowGetTheWholeArea)
{
    TCFormInfo f;
    f.m_columnCount = 1;
    f.m_rowCount = 1;
    f.FitMargins();
    EXPECT_EQ(f.m_margins.left, 1587);
    EXPECT_EQ(f.m_margins.top, 2268);
    f.Recompute();
    EXPECT_EQ(f.m_rowGap, 0);
    EXPECT_EQ(f.m_columnPositions, (std::vector<uint32_t>{0, uint32_t(f.m_cellWidth)}));
    EXPECT_EQ(f.m_rowPositions, (std::vector<uint32_t>{0, uint32_t(f.m_cellHeight)}));

    // Margins that leave less than a third of the paper become a third each.
    f.m_margins = {9000, 0, 9000, 0};
    // The margins add up to 18000 on a paper 16838 wide, so they are cut to 16838 / 3 = 5612. The
    // column count of 0 is raised to 1.
    f.m_columnCount = 0;
    f.Recompute();
    EXPECT_EQ(f.m_columnCount, 1);
    EXPECT_EQ(f.m_margins.left, 16838 / 3);
}

TEST(FormInfo, RoundTripsByteExactWithPositionsInTheTail)
{
    TCFormInfo f;
    f.m_flags = 0x7F;
    f.m_spare = 7;
    f.m_frameColour = 0x123456;
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { f.Serialize(ar); });
    ModelElement e;
    Load(bytes, [&](fw::Archive& ar) { ASSERT_TRUE(ReadModelElement(ar, TCFormInfo::kTag, 68, e)); });
    fw::RecordView v(e.fixed), t(e.tail);
    EXPECT_EQ(v.I32(8), 2721);
    EXPECT_EQ(v.U16(24), 20);
    EXPECT_EQ(v.U8(29), 40);
    EXPECT_EQ(v.U16(30), 0x7F);
    EXPECT_EQ(v.U8(39), 7);
    EXPECT_EQ(v.U32(40), 0x123456u);
    EXPECT_EQ(v.I32(56), 226);
    // The two position counts close the fixed part. The tail holds the 21 column positions and
    // then the 11 row positions, 32 values of 4 bytes, so value 21 is the first row position.
    EXPECT_EQ(v.U16(64), 21);
    EXPECT_EQ(v.U16(66), 11);
    ASSERT_EQ(e.tail.size(), 4u * 32);
    EXPECT_EQ(t.U32(4 * 20), 11339u);
    EXPECT_EQ(t.U32(4 * 21), 226u);

    TCFormInfo back;
    // The target starts with different paper, kind and counts, so equality afterwards can only
    // come from the load.
    back.SetPaper(1000, 1000, 5);
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_TRUE(back.IsEqual(&f));
    // IsEqual leaves the position arrays out, so they need a check of their own.
    EXPECT_EQ(back.m_rowPositions, f.m_rowPositions);
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);

    // Positions are stored, not recomputed: an element without any reads back empty arrays.
    TCFormInfo bare;
    bare.m_columnPositions.clear();
    bare.m_rowPositions.clear();
    bytes = Store([&](fw::Archive& ar) { bare.Serialize(ar); });
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_TRUE(back.m_columnPositions.empty());
    EXPECT_TRUE(back.m_rowPositions.empty());
    EXPECT_EQ(back.m_rowCount, 10);
    // With no positions to look at, the queries hand back y itself.
    EXPECT_EQ(back.SnapToRowBoundary(500), 500);
    EXPECT_EQ(back.OffsetInRow(500), 500);
    EXPECT_FALSE(back.IsEqual(nullptr));
}

TEST(FormInfo, ShortTailOrMissingRecordFailsTheRead)
{
    fw::RecordBuffer fixed(68);
    // Three column and two row positions need 20 bytes of tail. The second case supplies 19, one
    // too few, and the third has a fixed part of 64 bytes instead of 68.
    fixed.U16(64, 3);
    fixed.U16(66, 2);
    std::vector<uint8_t> cases[] = {
        {},
        Store([&](fw::Archive& ar) { WriteModelElement(ar, TCFormInfo::kTag, fixed, std::vector<uint8_t>(19)); }),
        Store([&](fw::Archive& ar) { WriteModelElement(ar, TCFormInfo::kTag, fw::RecordBuffer(64)); }),
    };
    for (const auto& bytes : cases) {
        MessageLog log;
        TCFormInfo f;
        EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { f.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{TCFormInfo::kIdsReadFailed});
        // The record must still equal a new one after the failure, its 11 row positions included.
        EXPECT_TRUE(f.IsEqual(std::make_unique<TCFormInfo>().get()));
        EXPECT_EQ(f.m_rowPositions.size(), 11u);
    }
}

TEST(FormInfo, RowQueries)
{
    TCFormInfo f;
    f.m_rowCount = 3;
    f.m_cellHeight = 100;
    // The cells run from 50 to 150, 200 to 300 and 350 to 450, and 500 is the closing boundary.
    f.m_rowPositions = {50, 200, 350, 500};
    struct Case {
        int32_t y, snap, bottom, offset;
    } cases[] = {
        {10, 500, 150, -40},  // above the first row: the last boundary
        {50, 50, 150, 0},     // on a boundary: that boundary
        {120, 200, 150, 70},
        {180, 200, 300, -20}, // in the gap before row 1: measured from that row
        {200, 200, 300, 0},
        {460, 500, 460, -40}, // below the last cell, inside the grid
        {600, 500, 600, 100}, // past the grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(f.SnapToRowBoundary(c.y), c.snap);
        EXPECT_EQ(f.RowBottomAtOrBelow(c.y), c.bottom);
        EXPECT_EQ(f.OffsetInRow(c.y), c.offset);
    }
    // A stored row count larger than the stored positions only reaches the positions there are.
    f.m_rowCount = 60000;
    EXPECT_EQ(f.SnapToRowBoundary(600), 500);
    EXPECT_EQ(f.OffsetInRow(600), 100);
}
