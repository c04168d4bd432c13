#include "model/paraatt.h"

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "framework/exceptions.h"
#include "model/elementio.h"
#include "model/line.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

// Sets the load-context marks for a scope, as an open in progress does.
class ScopedLoadContext {
public:
    ScopedLoadContext(bool low, bool converted) : m_saved(CZelDoc::GetLoadContext())
    {
        CZelDoc::GetLoadContext().lowFormatLevel = low;
        CZelDoc::GetLoadContext().convertedDocument = converted;
    }
    ~ScopedLoadContext() { CZelDoc::GetLoadContext() = m_saved; }

private:
    CZelDoc::LoadContext m_saved;
};

TCParaAtt WithTabs(std::initializer_list<std::pair<uint16_t, uint8_t>> stops)
{
    TCParaAtt a;
    int i = 0;
    for (auto [pos, align] : stops)
        a.SetTab(i++, pos, uint16_t(pos / 10), align);
    return a;
}

std::vector<int> Positions(const TCParaAtt& a)
{
    std::vector<int> v;
    for (int i = 0; i < a.GetTabCount(); ++i)
        v.push_back(a.GetTabPos(i));
    return v;
}

TEST(ParaAtt, DefaultRecordBytes)
{
    TCParaAtt a;
    fw::RecordView v(a.data(), TCParaAtt::kSize);
    EXPECT_EQ(v.U8(0), 0x40);
    EXPECT_EQ(v.I16(8), 160);
    EXPECT_EQ(v.U8(14), 1);
    EXPECT_EQ(v.U16(66), 600);
    EXPECT_EQ(v.U8(69), 1);
    EXPECT_EQ(v.U8(71), 60);
    EXPECT_EQ(v.I32(72), 11);
    EXPECT_EQ(v.U32(80), 0xFFFFFFu);
    EXPECT_EQ(v.U32(84), 0xFFFFFFu);
    int nonzero = 0;
    for (size_t i = 0; i < TCParaAtt::kSize; ++i)
        nonzero += a.data()[i] != 0;
    EXPECT_EQ(nonzero, 1 + 1 + 1 + 2 + 1 + 1 + 1 + 3 + 3) << "every other byte is zero";
}

TEST(ParaAtt, TabStopEditing)
{
    // Same position: one stop with the new fill and alignment.
    TCParaAtt a = WithTabs({{720, 0}, {1440, 0}});
    EXPECT_EQ(a.AddTabStop(1440, 3, 2), 1);
    EXPECT_EQ(a.GetTabCount(), 2);
    EXPECT_EQ(a.GetTabFill(1), 3);
    EXPECT_EQ(a.GetTabAlign(1), 2);
    // An alignment above 4 becomes 0; a smaller stop moves the rest up.
    EXPECT_EQ(a.AddTabStop(100, 1, 9), 0);
    EXPECT_EQ(Positions(a), (std::vector<int>{100, 720, 1440}));
    EXPECT_EQ(a.GetTabAlign(0), 0);

    TCParaAtt full = WithTabs({{100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}, {600, 0}, {700, 0}, {800, 0}, {900, 0}, {1000, 0}});
    const TCParaAtt before = full;
    EXPECT_EQ(full.AddTabStop(1100, 0, 0), -1);
    EXPECT_EQ(full, before);
    EXPECT_EQ(full.AddTabStop(150, 0, 0), 1);
    EXPECT_EQ(Positions(full), (std::vector<int>{100, 150, 200, 300, 400, 500, 600, 700, 800, 900}));

    EXPECT_EQ(full.RemoveTabStop(0), 1);
    EXPECT_EQ(full.GetTabPos(0), 150);
    EXPECT_EQ(full.GetTabPos(9), 0);
    EXPECT_EQ(full.RemoveTabStop(10), 0);

    TCParaAtt first = WithTabs({{300, 1}, {500, 1}, {900, 1}});
    first.SetFirstTabStop(600);
    EXPECT_EQ(Positions(first), (std::vector<int>{600, 900}));
    EXPECT_EQ(first.GetTabFill(0), 0);
    first.SetFirstTabStop(0);
    EXPECT_EQ(Positions(first), (std::vector<int>{600, 900}));
    first.ClearTabs();
    EXPECT_EQ(first.GetTabCount(), 0);
}

TEST(ParaAtt, NextTabStopAndFills)
{
    TCParaAtt a = WithTabs({{720, 0}, {1440, 4}});
    int align = -1;
    EXPECT_EQ(a.NextTabStop(800, 5000, align), 1200);
    EXPECT_EQ(align, 0);
    EXPECT_EQ(a.NextTabStop(100, 5000, align), 720);
    EXPECT_EQ(a.NextTabStop(4900, 5000, align), 5000);
    EXPECT_EQ(a.NextTabStop(6000, 5000, align), 5000);
    TCParaAtt far = WithTabs({{7000, 2}});
    EXPECT_EQ(far.NextTabStop(100, 5000, align), 5000);
    EXPECT_EQ(align, 2) << "a stop beyond the limit gives its alignment";
    far.SetDefaultTab(0);
    TCParaAtt none;
    none.SetDefaultTab(0);
    EXPECT_EQ(none.NextTabStop(333, 5000, align), 333);

    EXPECT_EQ(a.TabFillAfter(0), 72);
    EXPECT_EQ(a.TabFillAfter(800), 144) << "the list ends after a bar tab: the last used stop's fill";
    EXPECT_EQ(TCParaAtt().TabFillAfter(0), 0);
    EXPECT_EQ(a.HasBarTab(), 1);
    std::vector<int32_t> bars{5};
    EXPECT_EQ(a.CollectBarTabs(bars), 1);
    EXPECT_EQ(bars, std::vector<int32_t>{1440});
}

TEST(ParaAtt, LineSpacingByMode)
{
    struct Case {
        int mode;
        int16_t value;
        int height;
        int expected;
    };
    const Case cases[] = {{1, 80, 100, -19}, {1, 160, 100, 60}, {2, 300, 240, 60}, {0, 50, 240, 50}, {3, 50, 240, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        TCParaAtt a;
        a.SetLineSpacingMode(c.mode);
        a.SetLineSpacingValue(c.value);
        EXPECT_EQ(a.ScaleLineSpacing(c.height), c.expected);
    }
    TCParaAtt a;
    EXPECT_EQ(a.GetLineSpacing(nullptr, false, nullptr), 0);
    TCLine line;
    line.SetAscent(80);
    line.SetDescent(20);
    EXPECT_EQ(a.GetLineSpacing(&line, true, nullptr), 60);
    // A line of only anchored tables gets no spacing unless its paragraph asks for it.
    auto old = SetLineOnlyTablesTest([](const TCLine*) { return true; });
    TCParaAttArray table;
    EXPECT_EQ(a.GetLineSpacing(&line, true, &table), 0);
    EXPECT_EQ(a.GetLineSpacing(&line, false, &table), 60);
    TCParaAtt withTables;
    withTables.SetTableLineOption(1);
    line.SetParaAttIndex(table.FindOrAdd(withTables));
    EXPECT_EQ(a.GetLineSpacing(&line, true, &table), 60);
    SetLineOnlyTablesTest(old);
}

TEST(ParaAtt, PointsRoundTripKeepsUntouchedTwips)
{
    TCParaAtt twips;
    twips.SetFirstIndent(-283);
    twips.SetLeftIndent(567);
    twips.SetRightIndent(11);
    twips.SetSpaceBefore(113);
    twips.SetSpaceAfter(0);
    twips.SetDefaultTab(601);
    twips.SetTab(0, 1001, 0, 0);
    TCParaAtt points = twips;
    points.ToPoints();
    EXPECT_EQ(points.GetFirstIndent(), -14);
    EXPECT_EQ(points.GetLeftIndent(), 28);
    EXPECT_EQ(points.GetTabPos(0), 50);
    const TCParaAtt ref = points;
    TCParaAtt edited = points;
    edited.ToTwips(twips, ref);
    EXPECT_EQ(edited, twips);
    edited = points;
    edited.SetLeftIndent(30);
    edited.ToTwips(twips, ref);
    EXPECT_EQ(edited.GetLeftIndent(), 600);
    EXPECT_EQ(edited.GetFirstIndent(), -283);
}

TEST(ParaAtt, RulerAndMergeByMask)
{
    TCParaAtt a = WithTabs({{100, 0}, {200, 0}, {300, 0}});
    const int pos[] = {500, 900};
    const uint8_t al[] = {1, 2};
    a.SetFromRuler(1000, 300, 200, 2, pos, al, 0);
    EXPECT_EQ(a.GetFirstIndent(), -200);
    EXPECT_EQ(a.GetLeftIndent(), 1200);
    EXPECT_EQ(a.GetRightIndent(), 300);
    EXPECT_EQ(Positions(a), (std::vector<int>{500, 900}));
    EXPECT_EQ(a.GetTabFill(0), 10) << "fill codes stay";
    EXPECT_EQ(a.GetDefaultTab(), 600);

    TCParaAttChange target, source;
    source.att.SetAlignment(3);
    source.att.SetFlags0(uint8_t(source.att.GetFlags0() & ~0x40) | 0x80 | 0x03);
    source.att.SetLeftIndent(77);
    source.att.SetTab(0, 999, 1, 1);
    source.att.SetTableLineOption(1);
    source.charSpacing = 5;
    source.wordSpacing = 6;
    MergeParaAttribute(target, source, kParaMaskAlignment | kParaMaskKeepHangul | kParaMaskTabs | kParaMaskWordSpacing | kParaMaskTableLine);
    EXPECT_EQ(target.att.GetFlags0(), 0x40 | 0x80 | 0x03);
    EXPECT_EQ(target.att.GetLeftIndent(), 0);
    EXPECT_EQ(target.att.GetTabPos(0), 999);
    EXPECT_EQ(target.att.GetTableLineOption(), 1);
    EXPECT_EQ(target.charSpacing, 0);
    EXPECT_EQ(target.wordSpacing, 6);
}

TEST(ParaAtt, FindOrAddComparesEveryByte)
{
    TCParaAttArray table;
    TCParaAtt a;
    TCParaAtt b;
    b.SetFlags0(uint8_t(b.GetFlags0() & ~0x40));
    EXPECT_EQ(table.FindOrAdd(a), 0);
    EXPECT_EQ(table.FindOrAdd(b), 1);
    EXPECT_EQ(table.FindOrAdd(a), 0);
    EXPECT_EQ(table.GetAt(1), b);
    EXPECT_EQ(table.GetAt(0xFFFF), TCParaAtt());
}

TEST(ParaAtt, TableRoundTripsAndLowFormatLevelRewritesTableLines)
{
    TCParaAttArray table;
    TCParaAtt a = WithTabs({{720, 1}});
    a.SetTableLineOption(3);
    a.SetSpaceAfter(55);
    table.FindOrAdd(a);
    const auto bytes = Store([&](fw::Archive& ar) { table.Serialize(ar); });
    ASSERT_EQ(fw::RecordView(bytes).U32(0), TCParaAttArray::kTag);
    {
        TCParaAttArray back;
        Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
        ASSERT_EQ(back.GetCount(), 2);
        EXPECT_EQ(back.GetAt(1), a);
        EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
    }
    for (bool converted : {false, true}) {
        ScopedLoadContext lc(true, converted);
        TCParaAttArray back;
        Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
        const int code = converted ? 1 : 0;
        EXPECT_EQ(back.GetAt(1).GetTableLineOption(), code);
        EXPECT_EQ(back.GetAt(0).GetTableLineOption(), code);
        EXPECT_EQ(back.GetDefault().GetTableLineOption(), code);
        EXPECT_EQ(back.GetAt(1).GetSpaceAfter(), 55);
    }
}

TEST(ParaAtt, DamagedTablesFailTheRead)
{
    fw::RecordBuffer head(100);
    head.U32(0, 3);
    TCParaAtt().Write(head, 4);
    const auto shortOne = Store([&](fw::Archive& ar) {
        WriteModelElement(ar, TCParaAttArray::kTag, head);
        TCParaAtt().Serialize(ar);
    });
    for (const auto& bytes : {shortOne, std::vector<uint8_t>{}}) {
        MessageLog log;
        TCParaAttArray table;
        EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { table.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{9610});
        EXPECT_EQ(table.GetCount(), 1);
    }
}

} // namespace
