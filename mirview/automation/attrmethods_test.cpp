/*
 * Drives a document through named automation calls and checks what they leave in the document
 * model. Each test gets a new document of two paragraphs, whose number goes first in the calls
 * that work on it. A test changes something through AppHost, then reads it back through Para,
 * Char, Paper or straight from the page layout and the caret. A result of 0 means refused, but 1
 * does not prove a change, because some out-of-range values are accepted and ignored; the state is
 * therefore compared as well. State builds up within a test, so the order of the calls matters.
 */
#include "automation/attrmethods.h"

#include <QApplication>

#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "dialogs/bullet.h"
#include "editing/zelop.h"
#include "layout/navigation.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "print/pagelayout.h"

namespace {

using automationtest::AppHost;

// GoogleTest builds a new fixture object for each test, so host, document and caret position never
// carry over from one test to the next. The program's user bullet lies outside the fixture and has
// to be reset by the test that fills it.
class Attributes : public ::testing::Test {
protected:
    // A failed ASSERT here ends the set-up and keeps the test body from running, so the tests can
    // use id, op and doc without checking them. The leading line break in the second string is
    // what makes the second paragraph.
    void SetUp() override
    {
        id = AppHost::CallInt("NewDoc", {});
        ASSERT_GT(id, 0);
        QApplication::processEvents();
        ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("first paragraph")}), 1);
        ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("\nsecond one")}), 1);
        op = TC_IF::ZelOpFromDocId(id);
        ASSERT_NE(op, nullptr);
        doc = host.Document(id);
        ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 1, 3}), 1);
    }
    // The attribute is set to its defaults before the query and returned by value, so a result
    // kept from before a call can be compared with a later one.
    TCParaAtt Para() const
    {
        TCParaAttChange e;
        e.att.SetDefault();
        op->GetParagraphAttribute(e, false);
        return e.att;
    }
    TCTextAtt Char() const
    {
        TCTextAttChange c;
        c.att.SetDefault();
        op->GetCharAttribute(c, false);
        return c.att;
    }
    // Gives width and height, or {0, 0} when the call fails, which matches no size expected here.
    // The values handed back are read from index 1 on.
    std::pair<int, int> Paper(int page = -1) const
    {
        QVariantList out;
        if (AppHost::Call("GetPaperSize", {id, page, 0, 0}, &out).toInt() != 1)
            return {0, 0};
        return {out.value(1).toInt(), out.value(2).toInt()};
    }

    AppHost host;
    int id = 0;
    // Both pointers are borrowed and go with the document numbered id; the fixture never deletes
    // them. They have to be fetched again when id changes.
    TCZelOp* op = nullptr;
    CZelDoc* doc = nullptr;
};

TEST_F(Attributes, PaperSizesByCodeAndOrientation)
{
    // Code 0 brings its own size, so the 1 by 1 passed along is ignored. The fifth argument turns
    // the sheet: 1 gives 16838 across, 0 gives 11906. Lengths are in 1/1440 inch, so 11906 is 210
    // mm.
    ASSERT_EQ(AppHost::CallInt("PaperSize", {id, 0, 1, 1, 1, 0}), 1);
    EXPECT_EQ(Paper(), std::make_pair(16838, 11906));
    ASSERT_EQ(AppHost::CallInt("PaperSize", {id, 0, 1, 1, 0, 0}), 1);
    EXPECT_EQ(Paper(), std::make_pair(11906, 16838));
    // A code outside the standard sizes keeps the given size as user-defined.
    for (int code : {15, -1, 6}) {
        SCOPED_TRACE(code);
        // The given pair reads back the other way round: 12000, 10000 becomes 10000 wide and 12000
        // high. Whichever code was passed, 6 is the one stored.
        ASSERT_EQ(AppHost::CallInt("PaperSize", {id, code, 12000, 10000, 0, 0}), 1);
        EXPECT_EQ(Paper(), std::make_pair(10000, 12000));
        EXPECT_EQ(GetBodyPage(doc, 1)->m_paper.m_code, 6);
    }
    EXPECT_EQ(AppHost::CallInt("PaperSize", {545454, 0, 1, 1, 0, 0}), 0);
    // Columns: region 0 is every region; one column takes the whole body width.
    auto layoutOfPage = [&] { return GetBodyPage(doc, 1)->m_layout; };
    ASSERT_EQ(AppHost::CallInt("Regions", {id, 2, 0}), 1);
    ASSERT_EQ(layoutOfPage().GetRegionCount(), 2);
    ASSERT_EQ(AppHost::CallInt("Columns", {id, 0, 3, 0, 0}), 1);
    EXPECT_EQ(layoutOfPage().m_columnCount[0], 3);
    EXPECT_EQ(layoutOfPage().m_columnCount[1], 3);
    // A copy, so the sums below use one state of the layout even though later calls change the
    // page. Three columns have two gaps between them, and together they must fill the body
    // exactly.
    const TCPageLayout three = layoutOfPage();
    const int body = GetBodyPage(doc, 1)->m_paper.m_width - three.m_left - three.m_right;
    EXPECT_EQ(three.m_columnWidth[0][0] + three.m_columnWidth[0][1] + three.m_columnWidth[0][2] + three.m_columnGap[0][0] +
                  three.m_columnGap[0][1],
              body);
    // 6 mm in 1/1440 inch is 6 / 25.4 * 1440 = 340.16, stored as 340.
    EXPECT_EQ(three.m_columnGap[0][0], 340) << "a gap below 1 is 6 mm";
    // The body need not divide evenly by three, so the first column may be one unit wider than the
    // last.
    EXPECT_LE(three.m_columnWidth[0][0] - three.m_columnWidth[0][2], 1);
    // Regions are numbered from 1 in this call but from 0 in the layout arrays, so region 2 is
    // m_columnCount[1].
    ASSERT_EQ(AppHost::CallInt("Columns", {id, 2, 1, 0, 0}), 1);
    EXPECT_EQ(layoutOfPage().m_columnCount[1], 1);
    EXPECT_EQ(layoutOfPage().m_columnWidth[1][0], body);
    // The call still returns 1, so only the unchanged region count shows that no region was added.
    ASSERT_EQ(AppHost::CallInt("Columns", {id, 5, 2, 0, 0}), 1) << "a region that is not there";
    EXPECT_EQ(layoutOfPage().GetRegionCount(), 2);
    // Margins go into both layouts.
    ASSERT_EQ(AppHost::CallInt("PaperMargin", {id, 1000, 1100, 1200, 1300, 0}), 1);
    QVariantList out;
    ASSERT_EQ(AppHost::Call("GetPaperMargins", {id, 0, 0, 0, 0}, &out).toInt(), 1);
    EXPECT_EQ(out.mid(1), (QVariantList{1000, 1100, 1200, 1300}));
}

TEST_F(Attributes, CharacterStylesAndTheirRefusals)
{
    // The mark stays set for the whole test; the style calls below are read back through Char()
    // without marking again.
    ASSERT_EQ(AppHost::CallInt("TextMark", {id, 0, 1, 1, 1, 6}), 1);
    ASSERT_EQ(AppHost::CallInt("Bold", {id, 1}), 1);
    EXPECT_TRUE(Char().GetStyle() & TCTextAtt::kStyleBold);
    ASSERT_EQ(AppHost::CallInt("Bold", {id, 2}), 1);
    EXPECT_FALSE(Char().GetStyle() & TCTextAtt::kStyleBold) << "any other value clears";
    ASSERT_EQ(AppHost::CallInt("SuperSub", {id, 1}), 1);
    EXPECT_EQ(Char().GetStyle() & 3, 2);
    // Taken before two calls that must change nothing but answer differently: SuperSub refuses 3
    // with 0, while Shade returns 1 for 9. Comparing the whole attribute also catches a change
    // outside the style bits.
    const TCTextAtt before = Char();
    EXPECT_EQ(AppHost::CallInt("SuperSub", {id, 3}), 0);
    EXPECT_EQ(AppHost::CallInt("Shade", {id, 9}), 1);
    EXPECT_EQ(Char(), before) << "nothing changed";
    ASSERT_EQ(AppHost::CallInt("Shade", {id, 3}), 1);
    // The level sits in bits 8 to 10 with bit 11 as the switch: 0x0800 | (3 << 8) = 0x0B00. Level
    // 0 clears the switch too.
    EXPECT_EQ(Char().GetStyle() & 0x0F00, 0x0B00);
    ASSERT_EQ(AppHost::CallInt("Shade", {id, 0}), 1);
    EXPECT_EQ(Char().GetStyle() & 0x0F00, 0);
    ASSERT_EQ(AppHost::CallInt("TextForeColour", {id, 0x112, 0x34, 0x56}), 1);
    // 0x112 keeps only its low byte 0x12. The first component goes into the lowest byte and the
    // third into the highest, which gives 0x563412.
    EXPECT_EQ(Char().GetTextColor(), 0x563412u) << "components modulo 256";
    EXPECT_EQ(AppHost::CallInt("Font", {id, QStringLiteral("No Such Face Anywhere"), 0}), 0);
}

// CharAtt changes the attribute typed next: each face by its own name, the style from its flags.
TEST_F(Attributes, CharAttSetsTheTypingAttribute)
{
    // The attribute is read from the caret and not through Char(), because the call changes what
    // is typed next and not the existing text.
    TCCaret* caret = op->GetCaret();
    const uint16_t hangulBefore = caret->GetInputAttr().GetHangulFace();
    ASSERT_EQ(AppHost::CallInt("CharAtt", {id, 0x178, 20, -1, 0x00FF00, 0x03, QStringLiteral("No Such Face"),
                                           QStringLiteral("돋움"), 1400, 0}),
              1);
    const TCTextAtt& att = caret->GetInputAttr();
    // An unknown face name leaves that face alone and does not stop the rest: the Latin face, size
    // and colour from the same call still take effect.
    EXPECT_EQ(att.GetHangulFace(), hangulBefore);
    EXPECT_EQ(doc->GetFontName(att.GetLatinFace()), QStringLiteral("돋움"));
    // The ratio keeps the low byte of 0x178.
    EXPECT_EQ(att.GetHangulRatio(), 0x78);
    EXPECT_EQ(att.GetCharSpacing(), 20);
    EXPECT_EQ(att.GetBackShown(), 0);
    EXPECT_EQ(att.GetTextColor(), 0x00FF00u);
    EXPECT_EQ(att.GetHangulSize(), 1400);
    EXPECT_EQ(att.GetStyle(), 0xC000);
    // With all eight flags on, both script positions are set at once, which gives the low bits 3,
    // and the shade part is 0x0800 | (7 << 8) = 0x0F00.
    EXPECT_EQ(CharAttStyle(0xFF), 0xFF83);
    EXPECT_EQ(CharAttStyle(0x10 | 0x20), 0x0F01);
}

TEST_F(Attributes, ParagraphSpacingByMode)
{
    // Below 40 the number is multiplied by 20 and stored in mode 2: 39 * 20 = 780. From 40 on it
    // is stored as it is in mode 1. These two calls pin both sides of that limit.
    ASSERT_EQ(AppHost::CallInt("LineSpace", {id, 39}), 1);
    EXPECT_EQ(Para().GetLineSpacingValue(), 780);
    EXPECT_EQ(Para().GetLineSpacingMode(), 2);
    ASSERT_EQ(AppHost::CallInt("LineSpace", {id, 40}), 1);
    EXPECT_EQ(Para().GetLineSpacingValue(), 40);
    EXPECT_EQ(Para().GetLineSpacingMode(), 1);
    // A negative number is answered with 1, yet the value still reads 40 from the call before.
    ASSERT_EQ(AppHost::CallInt("LineSpace", {id, -5}), 1);
    EXPECT_EQ(Para().GetLineSpacingValue(), 40);
    ASSERT_EQ(AppHost::CallInt("ParagraphSpace", {id, 100, 200, 0}), 1);
    EXPECT_EQ(Para().GetSpaceBefore(), 100);
    EXPECT_EQ(Para().GetSpaceAfter(), 200);
    EXPECT_EQ(AppHost::CallInt("ParagraphSpace", {id, 7, 7, 3}), 0);
    // Mode 0x0100 sets only the space after: 300 is dropped and the 100 from the first call stays.
    // Mode 0 above set both, and the refused mode 3 set neither.
    ASSERT_EQ(AppHost::CallInt("ParagraphSpace", {id, 300, 400, 0x0100}), 1);
    EXPECT_EQ(Para().GetSpaceBefore(), 100) << "the low byte is clear";
    EXPECT_EQ(Para().GetSpaceAfter(), 400);
    ASSERT_EQ(AppHost::CallInt("Indent", {id, 500, 720}), 1);
    // The first-line indent comes from the second number, 720, and not from the 500 before it.
    EXPECT_EQ(Para().GetFirstIndent(), 720);
    ASSERT_EQ(AppHost::CallInt("ParaLeftMargin", {id, 360}), 1);
    EXPECT_EQ(Para().GetLeftIndent(), 360);
    EXPECT_EQ(AppHost::CallInt("LineVerticalAlign", {id, 4}), 0);
    ASSERT_EQ(AppHost::CallInt("LineVerticalAlign", {id, 2}), 1);
    EXPECT_EQ(Para().GetVerticalAlign(), 2);
}

TEST_F(Attributes, AlignmentCodesAreNotTheDispatchOrder)
{
    // Left has code 0 and comes last, after right has set 1, so its check cannot pass merely
    // because the paragraph still had its initial value.
    const std::pair<const char*, int> cases[] = {{"ParaAlignDistributed", 4}, {"ParaAlignBoth", 3},
                                                 {"ParaAlignBothDistributed", 5}, {"ParaAlignCentre", 2},
                                                 {"ParaAlignRight", 1}, {"ParaAlignLeft", 0}};
    for (const auto& [name, code] : cases) {
        SCOPED_TRACE(name);
        ASSERT_EQ(AppHost::CallInt(name, {id}), 1);
        EXPECT_EQ(Para().GetAlignment(), code);
    }
    EXPECT_EQ(AppHost::CallInt("ParaAlignBoth", {313131}), 0);
}

TEST_F(Attributes, TabSlotsAndInsertion)
{
    // The table has ten slots, 0 to 9; the numbers just outside on either side are refused.
    EXPECT_EQ(AppHost::CallInt("Tab", {id, 10, 1440}), 0);
    EXPECT_EQ(AppHost::CallInt("Tab", {id, -1, 1440}), 0);
    ASSERT_EQ(AppHost::CallInt("Tab", {id, 9, 1440}), 1);
    EXPECT_EQ(Para().GetTabPos(9), 1440);
    EXPECT_EQ(Para().GetTabPos(0), 0) << "slot 9 is written behind empty slots";
    ASSERT_EQ(AppHost::CallInt("TabFillCode", {id, 9, 3}), 1);
    ASSERT_EQ(AppHost::CallInt("TabAlignType", {id, 9, 0x102}), 1);
    EXPECT_EQ(Para().GetTabFill(9), 3);
    EXPECT_EQ(Para().GetTabAlign(9), 2) << "the kind's low byte";
    // Position 0 empties slot 9 again. The insertions below rely on an empty table, since they
    // expect the first stop in slot 0 and a count of 1.
    ASSERT_EQ(AppHost::CallInt("Tab", {id, 9, 0}), 1);
    // Insertion: a kind above 4 is 0; the same position replaces; a full table keeps its stops.
    ASSERT_EQ(AppHost::CallInt("AddTab", {id, 800, 1, 7}), 1);
    EXPECT_EQ(Para().GetTabPos(0), 800);
    EXPECT_EQ(Para().GetTabAlign(0), 0);
    ASSERT_EQ(AppHost::CallInt("AddTab", {id, 800, 2, 3}), 1);
    EXPECT_EQ(Para().GetTabFill(0), 2);
    EXPECT_EQ(Para().GetTabAlign(0), 3);
    EXPECT_EQ(Para().GetTabCount(), 1);
    // Adds 900 to 1700 in steps of 100; with the stop at 800 that makes ten. The eleventh is
    // answered with 1 although the table stays as it was.
    for (int i = 1; i < 10; ++i)
        ASSERT_EQ(AppHost::CallInt("AddTab", {id, 800 + 100 * i, 0, 0}), 1);
    const TCParaAtt full = Para();
    EXPECT_EQ(AppHost::CallInt("AddTab", {id, 5000, 0, 1}), 1);
    EXPECT_EQ(Para(), full);
    EXPECT_EQ(AppHost::CallInt("AddTab", {787878, 5000, 0, 1}), 0);
}

TEST_F(Attributes, StyleSheetNamesAreExact)
{
    TCStyleAttArray* styles = doc->GetStyleAttArray();
    ASSERT_NE(styles, nullptr);
    TCStyleAtt heading;
    heading.m_name = QStringLiteral("Heading Style");
    heading.m_id = 0;
    const uint16_t added = styles->AddStyle(heading);
    const TCStyleAtt* target = styles->FindByName(heading.m_name);
    ASSERT_NE(target, nullptr) << added;
    const uint16_t before = op->GetCaret()->m_line->GetStyleNumber();
    // If the line already had this style's number, applying it would change nothing and the last
    // check could not tell success from failure.
    ASSERT_NE(before, target->m_id);
    // Another letter case names no style: nothing is applied, and there is no result.
    EXPECT_TRUE(AppHost::Call("SetStyleSheet", {id, QStringLiteral("heading style")}).isNull());
    EXPECT_EQ(op->GetCaret()->m_line->GetStyleNumber(), before);
    AppHost::Call("SetStyleSheet", {id, heading.m_name});
    EXPECT_NE(op->GetCaret()->m_line->GetStyleNumber(), before);
}

// The user bullet takes whole 30-byte records only, as many as the count says.
TEST_F(Attributes, UserBulletFromItsBlock)
{
    // Room for exactly two records of 30 bytes. Within a record the 16-bit numbers start at 0, 2,
    // 4 and 6, the flag bytes at 8, and the text slots at 12, 18 and 24. put16 writes the low byte
    // first.
    QByteArray block(60, '\0');
    auto put16 = [&](int at, int v) {
        block[at] = char(v & 0xFF);
        block[at + 1] = char((v >> 8) & 0xFF);
    };
    for (int level = 0; level < 2; ++level) {
        const int r = level * kUserBulletRecordSize;
        put16(r, 100 + level);
        put16(r + 2, 200 + level);
        put16(r + 4, 300);
        put16(r + 6, 0x2022);
        block[r + 8] = char(level ? 127 : 3);
        block[r + 9] = 1;
        put16(r + 12, '(');
        put16(r + 14, 'x');
        // A third character where only two belong to the text: the prefix must come out as "(x",
        // without the z and without running on into the suffix at 18.
        put16(r + 16, 'z'); // the slot that ends the text
        put16(r + 18, ')');
    }
    TCBullet& user = AutomationUserBullet();
    // The bullet is shared by the whole program, so it is emptied before the refusals are checked
    // and put back at the end.
    user.FreeLevels();
    EXPECT_EQ(AppHost::CallInt("InsertUserBullet", {id, block, 10}), 0);
    // Three records need 90 bytes and the block has 60. The count of 10 above fails on the limit
    // of 9.
    EXPECT_EQ(AppHost::CallInt("InsertUserBullet", {id, block, 3}), 0) << "a third record is not in the block";
    EXPECT_EQ(user.levelCount, 0) << "refused blocks leave the bullet as it was";
    ASSERT_EQ(AppHost::CallInt("InsertUserBullet", {id, block, 2}), 1);
    ASSERT_EQ(user.levelCount, 2);
    EXPECT_EQ(user.type, 11);
    const TCBulletLevel* second = user.GetLevel(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->numberPos, 101);
    EXPECT_EQ(second->textPos, 201);
    EXPECT_EQ(second->symbol, 0x2022);
    EXPECT_EQ(second->kind, 127);
    EXPECT_EQ(second->prefix, QStringLiteral("(x"));
    EXPECT_EQ(second->suffix, QStringLiteral(")"));
    EXPECT_EQ(second->hangulFace, QStringLiteral("바탕"));
    user.FreeLevels();
    user.type = 0;
}

// A new region starts below the text of the caret's region, with the columns asked for.
TEST_F(Attributes, CreateNewRegionSplitsBelowTheText)
{
    const TCPageLayout before = GetBodyPage(doc, 1)->m_layout;
    ASSERT_EQ(before.GetRegionCount(), 1);
    QVariantList out;
    ASSERT_EQ(AppHost::Call("GetCurrentRegionColumnIndex", {id, 0, 0}, &out).toInt(), 1);
    // This call counts from 0, so the only region and its only column read as 0 and 0.
    EXPECT_EQ(out.mid(1), (QVariantList{0, 0}));
    ASSERT_EQ(AppHost::CallInt("CreateNewRegion", {id, 2}), 1);
    // The page is laid out again before the split is read.
    op->LayoutUpToPage(0);
    const TCPageLayout after = GetBodyPage(doc, 1)->m_layout;
    ASSERT_EQ(after.GetRegionCount(), 2);
    EXPECT_EQ(after.m_columnCount[1], 2);
    EXPECT_GE(after.m_regionSize[0], 200);
    EXPECT_LT(after.m_regionSize[0], before.m_regionSize[0] / 2) << "two short paragraphs need little room";
    // The split shares out the old height: both regions and the gap between them add up to what
    // the single region had.
    EXPECT_EQ(after.m_regionSize[0] + after.m_regionGap[0] + after.m_regionSize[1], before.m_regionSize[0]);
    // Without a text caret there is nothing to split.
    op->GetCaret()->ClearMode();
    EXPECT_EQ(AppHost::CallInt("CreateNewRegion", {id, 2}), 0);
}

// What was set survives a save and a new open of the file.
TEST_F(Attributes, PaperAndAttributesSurviveSaving)
{
    ASSERT_EQ(AppHost::CallInt("TextMark", {id, 0, 1, 1, 1, 6}), 1);
    ASSERT_EQ(AppHost::CallInt("Italic", {id, 1}), 1);
    ASSERT_EQ(AppHost::CallInt("LineSpace", {id, 39}), 1);
    ASSERT_EQ(AppHost::CallInt("ParaAlignCentre", {id}), 1);
    ASSERT_EQ(AppHost::CallInt("PaperSize", {id, 1, 0, 0, 1, 1}), 1);
    // Kept from before the save, so the reopened file is compared with what the program reported
    // and not only with a fixed number.
    const auto paper = Paper();
    const QString path = host.File("kept.mrt");
    ASSERT_EQ(AppHost::CallInt("SaveAsDoc", {id, path}), 1);
    ASSERT_EQ(AppHost::CallInt("CloseDoc", {id}), 1);
    // The reopened document has a new number, so op is looked up again below. doc is not renewed
    // and must not be used from here on.
    id = AppHost::CallInt("OpenDoc", {path});
    ASSERT_GT(id, 0);
    QApplication::processEvents();
    op = TC_IF::ZelOpFromDocId(id);
    // Para() and Char() read through op, so the caret goes back to the place SetUp chose before
    // they are compared.
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 1, 3}), 1);
    EXPECT_EQ(Paper(1), paper);
    // 420 mm in 1/1440 inch is 420 / 25.4 * 1440 = 23811.
    EXPECT_EQ(paper.first, 23811) << "A3 across";
    EXPECT_EQ(Para().GetLineSpacingValue(), 780);
    EXPECT_EQ(Para().GetAlignment(), 2);
    EXPECT_TRUE(Char().GetStyle() & TCTextAtt::kStyleItalic);
}

} // namespace
