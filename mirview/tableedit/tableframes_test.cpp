/*
 * Checks tables built from a rectangle: their geometry and border lines, scaling, look-up by id,
 * saving and repainting. Each test installs the document services, builds tables with
 * BuildTableFrame and reads the cells back through TableOfFrame. Tests that need no page hold the
 * frame in a unique_ptr, while the others hand a raw pointer to a page's frame list or the
 * document's anchored list and go on using it. Expected values are in twips and follow from the
 * rectangle passed in, so a change to that rectangle means working them out again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>
#include <QTemporaryDir>

#include "app/appenv.h"
#include "app/services.h"
#include "docfile/olefile_testing.h"
#include "docfile/zeldoc.h"
#include "caret/position.h"
#include "editing/zelop.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "framework/records.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/table.h"
#include "table/tableformat.h"
#include "tableedit/tableframes.h"
#include "tableedit/tablemanager.h"

namespace {

// Follows the m_next links from the first cell, so the widths come out in the row's own cell order
// and a misplaced cell shows as well as a wrong width.
std::vector<int32_t> Widths(const TCTableRow* row)
{
    std::vector<int32_t> out;
    for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
        out.push_back(c->GetWidth());
    return out;
}

// The four margins and the six line colours all differ, so a value that lands on the wrong side
// cannot compare equal by chance. The vertical alignment keeps its initial 1.
TCTableDefaults Customised()
{
    TCTableDefaults d;
    d.customised = true;
    d.margins = {100, 50, 120, 40};
    d.left = TCCellLine(0x0000FF, 0xFFFFFF, 3, 12, 2);
    d.top = TCCellLine(0x00FF00, 0xFFFFFF, 2, 9, 2);
    d.right = TCCellLine(0xFF0000, 0xFFFFFF, 1, 15, 2);
    d.bottom = TCCellLine(0x808080, 0xFFFFFF, 4, 6, 2);
    d.innerVertical = TCCellLine(0x123456, 0xFFFFFF, 1, 3, 2);
    d.innerHorizontal = TCCellLine(0x654321, 0xFFFFFF, 5, 6, 2);
    return d;
}


} // namespace

TEST(TableFrames, BuiltTablesShareTheirWidthAndDropTheRemainderOfTheirHeight)
{
    InstallDocumentServices();
    CZelDoc doc;
    // 1000 / 3 leaves 333 and a remainder of 1 both ways. The width gives that twip to the last
    // column (334), while the height drops it, so the frame ends at 3 * 333 = 999.
    std::unique_ptr<TCFrame> frame(BuildTableFrame(&doc, nullptr, nullptr, 4, {0, 0, 1000, 1000}, 3, 3, 1, 0, nullptr));
    ASSERT_NE(frame, nullptr);
    CTable* t = TableOfFrame(frame.get());
    ASSERT_EQ(t->GetRowCount(), 3);
    EXPECT_EQ(t->m_tableId, 4);
    EXPECT_EQ(Widths(t->GetFirstRow()), (std::vector<int32_t>{333, 333, 334}));
    // The third row starts after two rows of 333 twips.
    EXPECT_EQ(t->GetLastRow()->GetFirstCell()->GetTop(), 666);
    EXPECT_EQ(t->GetLastCell()->GetHeight(), 333);
    EXPECT_EQ(t->GetLastCell()->m_height, 333); // the row height as minimum
    EXPECT_EQ(frame->m_rect, (TRect{0, 0, 1000, 999}));
    EXPECT_EQ(t->GetFirstCell()->GetFrame()->m_insets, (TRect{60, 0, 60, 0}));
    EXPECT_NE(t->GetFirstCell()->GetFrame()->GetFirstLine(), nullptr);

    // A rectangle reaching above and left of the page moves in, keeping its size.
    std::unique_ptr<TCFrame> moved(BuildTableFrame(&doc, nullptr, nullptr, 5, {-100, -50, 900, 550}, 1, 2, 0, 0, nullptr));
    // Shifted by 100 across and 50 down: 900 + 100 = 1000 and 550 + 50 = 600.
    EXPECT_EQ(moved->m_rect, (TRect{0, 0, 1000, 600}));

    // Scaled to 50 twips wide: 100 wide, the cells at the old right edge at the new one.
    ASSERT_EQ(ScaleTableCells(frame.get(), {0, 0, 50, 999}, 0, nullptr), 1);
    // The asked width of 50 is raised to the minimum of 100, a tenth of the old width. The edges
    // 333, 666 and 1000 become 33, 66 and 100 with fractions dropped, so the last cell again holds
    // the extra twip.
    EXPECT_EQ(frame->m_rect, (TRect{0, 0, 100, 999}));
    EXPECT_EQ(t->GetFirstRow()->GetLastCell()->GetRight(), 100);
    EXPECT_EQ(Widths(t->GetFirstRow()), (std::vector<int32_t>{33, 33, 34}));
    // Without a frame nothing is scaled and the result is 0.
    EXPECT_EQ(ScaleTableCells(nullptr, {0, 0, 50, 50}, 0, nullptr), 0);
}

TEST(TableFrames, AnAttributeSetGivesOuterAndInnerLinesAndLaterSidesWin)
{
    InstallDocumentServices();
    CZelDoc doc;
    const TCTableDefaults d = Customised();
    // With a single row each cell touches both the top and the bottom of the table, so all three
    // cells must show the outer lines there and no inner horizontal one.
    std::unique_ptr<TCFrame> one(BuildTableFrame(&doc, nullptr, nullptr, 1, {0, 0, 900, 300}, 1, 3, 0, 0, &d));
    CTable* t = TableOfFrame(one.get());
    TCTableCell* a = t->GetFirstCell();
    TCTableCell* b = a->m_next;
    TCTableCell* c = t->GetLastCell();
    // The order of the side numbers that Line takes: 0 left, 1 top, 2 right, 3 bottom.
    enum { L, T, R, B };
    EXPECT_EQ(a->Line(L), d.left);
    EXPECT_EQ(c->Line(R), d.right);
    for (TCTableCell* x : {a, b, c}) {
        EXPECT_EQ(x->Line(T), d.top);
        EXPECT_EQ(x->Line(B), d.bottom);
    }
    // Both sides of an inner edge carry the inner line.
    EXPECT_EQ(a->Line(R), d.innerVertical);
    EXPECT_EQ(b->Line(L), d.innerVertical);
    EXPECT_EQ(a->GetFrame()->m_insets, d.margins);

    // One column of two rows turns the case round: the shared edge is horizontal, and both cells
    // must carry the inner line on it.
    std::unique_ptr<TCFrame> two(BuildTableFrame(&doc, nullptr, nullptr, 2, {0, 0, 900, 600}, 2, 1, 0, 0, &d));
    CTable* t2 = TableOfFrame(two.get());
    EXPECT_EQ(t2->GetFirstCell()->Line(B), d.innerHorizontal);
    EXPECT_EQ(t2->GetLastCell()->Line(T), d.innerHorizontal);
    EXPECT_EQ(t2->GetLastCell()->Line(B), d.bottom);

    // Not customised: the built-in defaults, whatever the block holds.
    TCTableDefaults plain = d;
    // The margins and lines of d stay in the copy, so the built-in values checked below can only
    // come from the flag being off.
    plain.customised = false;
    TCTableFormat set;
    InitTableFormatFromDefaults(set, plain, 1);
    EXPECT_EQ(set.m_left, TCCellLine());
    EXPECT_EQ(set.m_margins, (TRect{60, 0, 60, 0}));
    EXPECT_EQ(set.m_borderMask, TCTableFormat::kMaskAll);

    // The options' 292-byte block: margins at 0, lines from 28, the customised word at 248.
    fw::RecordBuffer r(TCAppEnv::kTableSize);
    r.I32(0, 100);
    r.I32(4, 50);
    r.I32(8, 120);
    r.I32(12, 40);
    // The inner horizontal line is the sixth, so five stored lines of 20 bytes come before it: 28
    // + 5 * 20 = 128.
    d.innerHorizontal.Write(r, 28 + 5 * 20);
    r.I32(248, 1);
    const TCTableDefaults read = TCTableDefaults::FromBlock(r.data());
    EXPECT_TRUE(read.customised);
    EXPECT_EQ(read.margins, d.margins);
    EXPECT_EQ(read.innerHorizontal, d.innerHorizontal);
}

TEST(TableFrames, ThreeBuiltTablesSaveAndReopenWithIdenticalStreamsGridsAndIds)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    InstallDocumentServices();
    QTemporaryDir dir;
    const QString first = dir.filePath("tables.mrt"), second = dir.filePath("again.mrt");
    // The options carry customised table defaults: new tables take them from there.
    const TCTableDefaults custom = Customised();
    // Puts its own options in place for the length of the test. The old pointer is read before the
    // constructor body replaces it, and the destructor body puts it back before env itself goes,
    // also when a failed ASSERT leaves the test early.
    struct ScopedEnv {
        TCAppEnv env;
        TCAppEnv* previous = GetAppEnv();
        ScopedEnv() { SetAppEnv(&env); }
        ~ScopedEnv() { SetAppEnv(previous); }
    } options;
    {
        fw::RecordBuffer block(TCAppEnv::kTableSize);
        block.I32(0, custom.margins.left);
        block.I32(4, custom.margins.top);
        block.I32(8, custom.margins.right);
        block.I32(12, custom.margins.bottom);
        const TCCellLine* lines[6] = {&custom.left, &custom.top, &custom.right, &custom.bottom, &custom.innerVertical,
                                      &custom.innerHorizontal};
        for (int i = 0; i < 6; ++i)
            lines[i]->Write(block, 28 + size_t(i) * TCCellLine::kStoredSize);
        block.I32(248, 1);
        uint8_t* to = options.env.TableDefaults();
        std::copy(block.data(), block.data() + 16, to);
        std::copy(block.data() + 28, block.data() + 148, to + 28);
        std::copy(block.data() + 248, block.data() + 252, to + 248);
    }
    const TCTableDefaults d = ProgramTableDefaults();
    ASSERT_TRUE(d.customised);
    {
        // The first document lives only inside this block, so it is gone before the file is opened
        // again.
        CZelDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        TCPage* page = doc.GetBodyPages()->GetAt(0);
        TCTableManager* m = doc.GetTableManager();
        for (int i = 0; i < 3; ++i) {
            // The tables stand 3000 twips apart and are 2000 high, with 2, 3 and 4 rows. Their ids
            // come out as 0, 1 and 2, which is why the third is later looked for under 2.
            TCFrame* f = BuildTableFrame(&doc, page, nullptr, m->NextTableId(), {1000, 2000 + i * 3000, 7000, 4000 + i * 3000},
                                         2 + i, 3, 1, 0, &d);
            ASSERT_NE(f, nullptr);
            page->GetBodyFrames().AddFrame(f, TCFrame::kNoZOrder);
        }
        // The grid boxes live in fields of the cell frames that are stored: the saved document
        // holds the last grid built, here that of the third table as after the reopening.
        TCZelOp op;
        op.m_document = &doc;
        ASSERT_EQ(op.GetTableManager()->SelectTableById(2, 0, 0), 1);
        ASSERT_TRUE(doc.SaveToCompoundFile(first));
        m->Reset();
    }
    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(first));
    TCZelOp op;
    op.m_document = &reopened;
    TCTableManager* m = op.GetTableManager();
    TCFrame* last = FindTableFrameById(&reopened, 2);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(m->SelectTable(2, last, 0, 0, 0), 1);
    // Grid lines count from the frame's corner, not the page: the third table starts at y = 8000,
    // yet its lines begin at 0. Four rows of 2000 / 4 = 500 give five lines, the last being the
    // bottom edge.
    EXPECT_EQ(m->m_rowLines, (std::vector<int32_t>{0, 500, 1000, 1500, 2000}));
    EXPECT_EQ(m->m_columnLines, (std::vector<int32_t>{0, 2000, 4000, 6000}));
    EXPECT_EQ(TableOfFrame(last)->GetFirstCell()->Line(0), d.left);
    EXPECT_EQ(TableOfFrame(last)->GetFirstCell()->GetFrame()->m_insets, d.margins);
    ASSERT_TRUE(reopened.SaveToCompoundFile(second));
    const QString streams = olefiletest::StreamDigests(first);
    // Guards the comparison below, since two empty results would compare equal.
    EXPECT_FALSE(streams.isEmpty());
    EXPECT_EQ(olefiletest::StreamDigests(second).toStdString(), streams.toStdString());
    // After loading, new ids go on behind the highest one stored instead of starting again at 0.
    EXPECT_EQ(m->NextTableId(), 3);
    m->Reset();
}

TEST(TableFrames, NewCellsTakeTheDefaultAlignmentAndTheDocumentsWrapAndMargins)
{
    InstallDocumentServices();
    CZelDoc doc;
    doc.m_flags |= 0x10; // text wraps on one side of new frames
    doc.m_defaultFrameMargins = {11, 22, 33, 44};
    TCTableDefaults bottomAligned;
    bottomAligned.verticalAlignment = 2;
    std::unique_ptr<TCFrame> cell = BuildCellFrame(&doc, nullptr, {0, 0, 500, 300}, &bottomAligned);
    ASSERT_NE(cell, nullptr);
    // Bits 2 and 3 of the frame flags hold the vertical alignment, here 2 for bottom.
    EXPECT_EQ((cell->m_flags >> 2) & 3, 2u);
    // Of the bits in 0x31 only 0x10, set in the document's flags above, may be on.
    EXPECT_EQ(cell->m_flags & 0x31, 0x10u);
    EXPECT_EQ(cell->m_margins, (TRect{11, 22, 33, 44}));

    // The options' block: offset 16 holds the alignment, offset 248 the customised flag.
    uint8_t block[TCAppEnv::kTableSize] = {};
    // The struct starts out with alignment 1, so reading 0 shows that the byte was taken. The
    // customised word of this block is 0, and the alignment is still read.
    block[16] = 0;
    EXPECT_EQ(TCTableDefaults::FromBlock(block).verticalAlignment, 0);
    block[16] = 1;
    EXPECT_EQ(TCTableDefaults::FromBlock(block).verticalAlignment, 1);

    // The table frame around new cells lets text wrap on both sides.
    std::unique_ptr<TCFrame> frame(BuildTableFrame(&doc, nullptr, nullptr, 1, {0, 0, 900, 600}, 2, 3, 0, 0, nullptr));
    // The document asks for 0x10, but the table's own frame must carry 0x20 instead.
    EXPECT_EQ(frame->m_flags & 0x30, 0x20u);
    EXPECT_EQ(TableOfFrame(frame.get())->m_redrawRect, (TRect{0, 0, 900, 600}));
}

TEST(TableFrames, TheRedrawAreaReachesFurtherForTheCurrentTableAndTakesTheShadow)
{
    InstallDocumentServices();
    CZelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    TCFrame* frame = BuildTableFrame(&doc, page, nullptr, 3, {1000, 2000, 4000, 3000}, 2, 2, 0, 0, nullptr);
    doc.GetBodyAnchoredFrames()->AddFrame(frame, TCFrame::kNoZOrder);
    CTable* t = TableOfFrame(frame);
    t->ComputeRedrawRect();
    // Each side reaches 240 twips beyond the frame: 1000 - 240 = 760, 4000 + 240 = 4240.
    EXPECT_EQ(t->m_redrawRect, (TRect{760, 1760, 4240, 3240}));

    TCZelOp op;
    op.m_document = &doc;
    TCTableManager* m = op.GetTableManager();
    ASSERT_EQ(m->SelectTable(3, frame, 0, 0, 0), 1);
    t->ComputeRedrawRect();
    // Once the table is the current one, the left and top reach 360 instead (1000 - 360 = 640),
    // while the right and bottom stay at 240.
    EXPECT_EQ(t->m_redrawRect, (TRect{640, 1640, 4240, 3240}));

    // A shadow to the right and below widens those sides; one to the left, the left side (the
    // current table's 360 holds while the shadow stays within it).
    struct Shadow {
        uint8_t kind;
        int16_t x, y;
        TRect expected;
    };
    // In the first case the right grows to 4240 + 100 = 4340 and the bottom to 3240 + 50 = 3290.
    // In the second, 240 + 100 = 340 is less than 360, so the left stays at 640. In the third, 240
    // + 200 = 440 wins and the left goes to 560. The last kind adds nothing, whatever its offsets.
    for (const Shadow& s : {Shadow{201, -100, 50, {640, 1640, 4340, 3290}}, Shadow{209, 100, 30, {640, 1640, 4240, 3270}},
                            Shadow{202, 200, 0, {560, 1640, 4240, 3240}}, Shadow{7, 300, 300, {640, 1640, 4240, 3240}}}) {
        SCOPED_TRACE(int(s.kind));
        auto g = std::make_unique<TCGrapAtt>();
        g->m_shade.m_kind = s.kind;
        g->m_shade.m_offsetX = s.x;
        g->m_shade.m_offsetY = s.y;
        frame->SetGrapAtt(std::move(g));
        t->ComputeRedrawRect();
        EXPECT_EQ(t->m_redrawRect, s.expected);
    }
    frame->SetGrapAtt(nullptr);

    // Widening only moves the sides the frame left.
    t->ComputeRedrawRect();
    // The new left side would need only 1500 - 360 = 1140, which the old 640 already covers, so
    // only the right side moves, to 5000 + 240 = 5240.
    frame->m_rect = {1500, 2000, 5000, 3000};
    t->ExtendRedrawRect();
    EXPECT_EQ(t->m_redrawRect, (TRect{640, 1640, 5240, 3240}));
    m->Reset();
}

TEST(TableFrames, ATableIsFoundByItsIdInsideTheCellOfAnother)
{
    InstallDocumentServices();
    CZelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    TCFrame* body = page->GetFirstFrame();
    TCFrame* outer = BuildTableFrame(&doc, page, nullptr, 1, {1000, 1000, 5000, 2000}, 1, 2, 0, 0, nullptr);
    outer->m_flags |= 0x100;
    doc.GetBodyAnchoredFrames()->AddFrame(outer, TCFrame::kNoZOrder);
    ASSERT_EQ(outer->SetAnchor(body->GetFirstLine(), 0), 1);
    TCTableCell* holder = TableOfFrame(outer)->GetFirstRow()->GetLastCell();
    TCLine* cellLine = holder->GetFrame()->GetFirstLine();
    // Both frames stand side by side in the same anchored list. What puts this one inside the
    // other is its anchor in the cell's line, set below.
    TCFrame* inner = BuildTableFrame(&doc, page, nullptr, 7, {3100, 1100, 4900, 1900}, 1, 1, 0, 0, nullptr);
    inner->m_flags |= 0x100;
    doc.GetBodyAnchoredFrames()->AddFrame(inner, TCFrame::kNoZOrder);
    ASSERT_EQ(inner->SetAnchor(cellLine, 0), 1);

    TCPosition at;
    EXPECT_EQ(FindTableFrameById(&doc, 7, kTableSearchFlags, at), inner);
    EXPECT_EQ(at.GetLine(), cellLine);
    EXPECT_EQ(at.GetIndex(), 0);
    EXPECT_EQ(FindTableFrameById(&doc, 1), outer);
    EXPECT_EQ(FindTableFrameById(&doc, 7, 0, at), nullptr) << "no list named in the flags";
    EXPECT_EQ(FindTableFrameById(&doc, 8), nullptr);
    EXPECT_EQ(FindTableFrameById(&doc, -1), nullptr);

    int index = -1;
    EXPECT_EQ(FindTableAnchorInLine(&doc, cellLine, 0, -1, index), inner);
    EXPECT_EQ(index, 0);
    // Starting at 1 passes over the anchor at 0, and the line holds no other.
    EXPECT_EQ(FindTableAnchorInLine(&doc, cellLine, 1, -1, index), nullptr);
    EXPECT_EQ(FindFrameAnchorOnPages(7, inner, index), cellLine);
}

namespace {

// The page rectangles the views are told to repaint, and whole-view updates (an empty rectangle).
struct Repaints : fw::Document::Listener {
    std::vector<TRect> rects;
    void OnUpdate(Listener*, intptr_t hint, const fw::UpdateHint& object) override
    {
        // A page update passes the address of its rectangle as the hint, so the rectangle is
        // copied at once. An update with neither kind nor hint is kept as an empty rectangle, and
        // other updates are ignored.
        if (object.kind == fw::HintKind::Page && hint)
            rects.push_back(*reinterpret_cast<const TRect*>(hint));
        else if (object.kind == fw::HintKind::None && !hint)
            rects.push_back({});
    }
};

} // namespace

TEST(TableFrames, RedrawsRepaintTheTablesAreaAndWhatLiesBelowACell)
{
    InstallDocumentServices();
    CZelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    TCFrame* frame = BuildTableFrame(&doc, page, nullptr, 2, {1000, 2000, 4000, 3000}, 2, 2, 0, 0, nullptr);
    frame->m_flags &= ~0x30u; // floating, no text wrapping around it
    doc.GetBodyAnchoredFrames()->AddFrame(frame, TCFrame::kNoZOrder);
    CTable* t = TableOfFrame(frame);
    Repaints views;
    doc.AddListener(&views);

    // A new table's area is its rectangle; after the first repaint it takes its margins.
    RedrawTable(&doc, t, 0);
    RedrawTable(&doc, t, 0);
    // Moved right: the area widens to both places, then follows the frame.
    frame->m_rect = {2000, 2000, 5000, 3000};
    RedrawTable(&doc, t, 0);
    // The last cell still starts at 2500 because only the frame was moved. The area is now {1760,
    // 1760, 5240, 3240}. Its sides and bottom reach 100 further and its top becomes 2500 - 100 =
    // 2400.
    InvalidateTableFromCell(&doc, t, t->GetLastCell());
    EXPECT_EQ(views.rects, (std::vector<TRect>{{1000, 2000, 4000, 3000},
                                               {760, 1760, 4240, 3240},
                                               {760, 1760, 5240, 3240},
                                               {1660, 2400, 5340, 3340}}));

    // Text wrapping around a floating table: its page is laid out again and views update whole.
    views.rects.clear();
    frame->m_flags |= 0x20;
    RedrawTable(&doc, t, 1);
    ASSERT_FALSE(views.rects.empty());
    EXPECT_EQ(views.rects.back(), TRect{}) << "the page's text was laid out, then every view updated";
    // Nothing while the document holds its repaints back.
    views.rects.clear();
    doc.m_redrawSuppressFrame = frame;
    RedrawTable(&doc, t, 0);
    doc.m_redrawSuppressFrame = nullptr;
    EXPECT_TRUE(views.rects.empty());
    // The listener is declared after the document and so is destroyed first; it has to be taken
    // off while it still exists.
    doc.RemoveListener(&views);
}
