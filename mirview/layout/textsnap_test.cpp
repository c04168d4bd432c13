// Text range snapshots: moving a range out into a line list, saving and restoring attribute
// indexes, character values and paragraph settings in the same order.
#include "layout/textsnap.h"

#include <gtest/gtest.h>

#include "caret/position.h"
#include "layout/navigation_testdoc.h"

namespace {

// One paragraph spread over five lines: the first carries the start flag, the last the paragraph
// mark and the end flag.
struct FiveLines : TestDoc {
    TCFrame* body = nullptr;
    std::vector<TCLine*> lines;
    FiveLines()
    {
        TCPage* page = AddPage();
        body = AddFrame(page, TCFrame::kBodyText);
        lines.push_back(AddLine(body, QStringLiteral("aaaa"), true, false));
        lines.push_back(AddLine(body, QStringLiteral("bbbb"), false, false));
        lines.push_back(AddLine(body, QStringLiteral("cccc"), false, false));
        lines.push_back(AddLine(body, QStringLiteral("dddd"), false, false));
        lines.push_back(AddLine(body, QStringLiteral("eeee\n"), false, true));
    }
};

} // namespace

TEST(TextSnap, CopyLineRangeMovesTheMiddleLinesAndTakesTheEndPartsOut)
{
    FiveLines d;
    TCLineList out;
    // The range leaves out the first a and ends behind the second e, so it takes "aaa", three
    // whole lines and "ee", five entries in the list.
    ASSERT_EQ(CopyLineRange(d.lines[0], 1, d.lines[4], 2, &out), 1);
    ASSERT_EQ(out.GetCount(), 5);
    // The three middle lines are the same objects, now in the list.
    TCLine* second = out.GetNext(out.GetFirst());
    EXPECT_EQ(second, d.lines[1]);
    EXPECT_EQ(out.GetNext(second), d.lines[2]);
    EXPECT_EQ(out.GetNext(d.lines[2]), d.lines[3]);
    // Lines moved whole get 0 as their place, while the copies of the end parts get -1, as checked
    // below.
    EXPECT_EQ(d.lines[1]->GetY(), 0);
    EXPECT_TRUE(d.lines[1]->IsRelayoutPending());
    // The end lines stay, without the parts that went.
    EXPECT_EQ(TestDoc::Text(out.GetFirst()), QStringLiteral("aaa"));
    EXPECT_EQ(TestDoc::Text(out.GetLast()), QStringLiteral("ee"));
    EXPECT_EQ(out.GetFirst()->GetY(), -1);
    EXPECT_EQ(TestDoc::Text(d.lines[0]), QStringLiteral("a"));
    EXPECT_EQ(TestDoc::Text(d.lines[4]), QStringLiteral("ee\n"));
    // The first and the last line remain in the frame, even though most of their text went.
    EXPECT_EQ(d.body->GetLineList()->GetCount(), 2);

    // On one line only the part between the indexes goes.
    TCLineList one;
    // The line holds "ee\n" after the first call, so 0 to 2 leaves just the paragraph mark.
    ASSERT_EQ(CopyLineRange(d.lines[4], 0, d.lines[4], 2, &one), 1);
    EXPECT_EQ(TestDoc::Text(one.GetFirst()), QStringLiteral("ee"));
    EXPECT_EQ(TestDoc::Text(d.lines[4]), QStringLiteral("\n"));
    // A to line that is not on the chain moves nothing.
    FiveLines other;
    TCLineList none;
    EXPECT_EQ(CopyLineRange(other.lines[2], 0, d.lines[4], 1, &none), 0);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(other.body->GetLineList()->GetCount(), 5);
}

TEST(TextSnap, AttributeIndexesAndValuesComeBackInOrder)
{
    FiveLines d;
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < d.lines[i]->GetCharCount(); ++k)
            d.lines[i]->GetNodes()->GetData()[k].attr = uint16_t(10 * i + k);
    // Two nodes of the first line, four from each of the next two and one of the fourth make 11
    // values.
    const TCPosition from(d.lines[0], 2), to(d.lines[3], 1);
    std::vector<uint16_t> attrs;
    std::vector<uint32_t> values;
    ASSERT_EQ(SaveRestoreCharAttrIndexes(from, to, kSnapSave, attrs), 1);
    ASSERT_EQ(SaveRestoreCharValues(from, to, kSnapSave, values), 1);
    EXPECT_EQ(attrs, (std::vector<uint16_t>{2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30}));
    EXPECT_EQ(values.size(), 11u);
    // Nodes outside the range are overwritten as well; those that still hold 99 or z afterwards
    // show where the restore stopped.
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < d.lines[i]->GetCharCount(); ++k) {
            d.lines[i]->GetNodes()->GetData()[k].attr = 99;
            d.lines[i]->GetNodes()->GetData()[k].value = 'z';
        }
    ASSERT_EQ(SaveRestoreCharAttrIndexes(from, to, kSnapRestore, attrs), 1);
    ASSERT_EQ(SaveRestoreCharValues(from, to, kSnapRestore, values), 1);
    EXPECT_EQ(d.lines[0]->GetCharNode(1)->attr, 99);
    EXPECT_EQ(d.lines[0]->GetCharNode(2)->attr, 2);
    EXPECT_EQ(d.lines[3]->GetCharNode(0)->attr, 30);
    EXPECT_EQ(d.lines[3]->GetCharNode(1)->attr, 99);
    EXPECT_EQ(TestDoc::Text(d.lines[1]), QStringLiteral("bbbb"));
    EXPECT_EQ(TestDoc::Text(d.lines[0]), QStringLiteral("zzaa"));
    // Any other mode, or an invalid position, does nothing.
    EXPECT_EQ(SaveRestoreCharAttrIndexes(from, to, 2, attrs), 0);
    // Index 9 lies beyond the line's four characters, which makes the position invalid.
    EXPECT_EQ(SaveRestoreCharAttrIndexes(TCPosition(d.lines[0], 9), to, kSnapSave, attrs), 0);
}

TEST(TextSnap, ParagraphValuesFollowTheirParagraphAndRunOutOnTheLastSaved)
{
    TestDoc d;
    TCFrame* body = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
    std::vector<TCLine*> l;
    for (const auto& [text, first, last] : std::vector<std::tuple<const char*, bool, bool>>{
             {"p1a", true, false}, {"p1b\n", false, true}, {"p2\n", true, true}, {"p3a", true, false}, {"p3b\n", false, true}})
        l.push_back(TestDoc::AddLine(body, QString::fromLatin1(text), first, last));
    const uint16_t paras[] = {4, 4, 5, 6, 6};
    for (int i = 0; i < 5; ++i) {
        l[i]->SetParaAttIndex(paras[i]);
        // Styles are kept 10 above the attributes, so swapping the two arrays would be noticed.
        l[i]->SetStyleNumber(uint16_t(paras[i] + 10));
    }
    std::vector<uint16_t> attrs, styles;
    // One value is saved for a paragraph, not for a line, so five lines give three entries.
    ASSERT_EQ(SaveRestoreParagraphAttrs(TCPosition(l[0], 0), TCPosition(l[4], 1), kSnapSave, attrs, styles, true), 1);
    EXPECT_EQ(attrs, (std::vector<uint16_t>{4, 5, 6}));
    EXPECT_EQ(styles, (std::vector<uint16_t>{14, 15, 16}));
    // Two saved values for three paragraphs: the third takes the last one.
    std::vector<uint16_t> fewer {7, 8}, noStyles;
    // Running out of values still answers 1 here, whereas the node walks stop and answer 0.
    ASSERT_EQ(SaveRestoreParagraphAttrs(TCPosition(l[0], 0), TCPosition(l[4], 1), kSnapRestore, fewer, noStyles, false),
        1);
    const uint16_t expected[] = {7, 7, 8, 8, 8};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(l[i]->GetParaAttIndex(), expected[i]) << i;
        EXPECT_EQ(l[i]->GetStyleNumber(), paras[i] + 10) << i; // styles untouched without the flag
    }
}
