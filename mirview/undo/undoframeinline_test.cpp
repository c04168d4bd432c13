// A frame that changes between floating and standing in the text of a cell cut over pages. The
// step that puts it in the text (8362) sends its line on to the cell's next piece; undo makes the
// frame float again, which gives the line back to the piece before and the frame back to that
// piece's page, and redo puts it back, over three cycles. A frame in such a cell's text that is
// deleted keeps its place in the cell's text when a later layout cuts the cell afresh.
#include <functional>

#include <gtest/gtest.h>

#include "editing/charnode.h"
#include "editing/format_testdoc.h"
#include "layout/composer.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/framelist.h"
#include "table/table_testing.h"
#include "tableedit/framelookup.h"
#include "tableedit/tablechain_testing.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tablesplit.h"
#include "undo/undoframedelete.h"
#include "undo/undoframeinline.h"

namespace {

using formattest::NextLine;
using tabletest::CheckTableChains;

class CutCellFloat : public formattest::FormatDocTest {
protected:
    CutCellFloat() { m_texts = {QStringLiteral("A paragraph of text above the table."), QString()}; }
    void SetUp() override
    {
        m_saved = ComposerServices();
        InstallTableSplitServices();
        FormatDocTest::SetUp();
    }
    void TearDown() override
    {
        FormatDocTest::TearDown();
        ComposerServices() = m_saved;
    }
    TCTableManager& Tables() const { return *Op()->GetTableManager(); }
    void Relayout()
    {
        Tables().FitQueuedCells(0, 0);
        SetFullRelayout(true);
        ReflowLines(doc.get(), doc->GetFirstBodyLine(), nullptr, 0);
        SetFullRelayout(false);
    }
    // The table's pieces joined and cut again by two layouts: what the text alone gives.
    void LayOutAfresh(CTable* t)
    {
        Tables().MergeTablePieces(GetFirstTablePiece(doc.get(), t), nullptr);
        Tables().SelectTable(GetFirstTablePiece(doc.get(), t));
        Tables().BuildGrid(1);
        Relayout();
        Relayout();
    }
    std::vector<tabletest::PieceAt> Chain(int32_t id) const
    {
        auto chains = tabletest::BodyTableChains(doc.get());
        return chains.count(id) ? chains.at(id) : std::vector<tabletest::PieceAt>{};
    }
    // 40 rows of three cells, three lines each, in the last paragraph: cut over pages. The leading
    // cell of page one's last row gets words enough to be cut with its row.
    CTable* CutTable(bool tallCell = true)
    {
        TCLine* last = doc->GetFirstBodyLine();
        while (NextLine(last))
            last = NextLine(last);
        Caret()->SetPosition(last, 0, TCCaret::kText);
        TCTableInsertion what;
        what.rows = 40;
        what.columns = 3;
        CTable* t = InsertTableAtCaret(Op(), what);
        if (!t)
            return nullptr;
        const QString text = QStringLiteral("Rn line1 of a cell that wraps line2 of a cell that wraps");
        t->ForEachCell([&](TCTableCell* c) { SetText(c, text); });
        Relayout();
        if (tallCell)
            SetText(Chain(t->m_tableId).front().table->GetLastRow()->GetFirstCell(),
                    QStringLiteral("a tall cell of many words ").repeated(12));
        Relayout();
        LayOutAfresh(t);
        return t;
    }
    void SetText(TCTableCell* c, const QString& text)
    {
        TCLine* l = c->GetFrame()->GetFirstLine();
        const uint16_t attr = l->GetCharCount() ? l->GetCharNode(0)->attr : 0;
        l->GetNodes()->RemoveAll();
        l->GetNodes()->InsertText(text + QChar(10), attr, 0);
        ReflowFrame(doc.get(), c->GetFrame());
        Tables().QueueCellForFit(c, 0);
    }
    TCTableCell* CutCell(int32_t id) const
    {
        auto chain = Chain(id);
        return chain.empty() ? nullptr : chain.front().table->GetLastRow()->GetFirstCell();
    }
    // A floating text box of the height, anchored at the head of the line, on the page.
    TCFrame* FloatingBox(TCLine* line, int32_t height, TCPage* page)
    {
        auto* box = doc->NewFrame(TCFrame::kTextBox);
        // In the left margin, clear of the text, which makes way for it at its sides.
        box->SetFrameRect({100, 900, 1000, 900 + height}, true);
        box->m_flags |= 0x10;
        doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(page, 0);
        box->EnsureLineList();
        auto* inBox = new TCLine;
        inBox->EnsureNodes()->InsertText(QStringLiteral("box\n"), 0, 0);
        inBox->SetLineFlag(6, 3);
        box->GetLineList()->AddTail(inBox);
        if (box->SetAnchor(line, 0) != 1)
            return nullptr;
        box->UpdateRelativeOffset();
        ReflowFrame(doc.get(), box);
        RebuildRunAroundArray(page);
        return box;
    }
    // Undo gives the streams saved before the step back, redo those after, three times; each state
    // is checked as well. The attribute table keeps what the step added and the frame counter
    // stays past ids a record keeps: those two are left out of the undone state.
    void ExpectCycles(const formattest::Streams& start, int32_t idsAtStart, const std::function<void()>& undone,
                      const std::function<void()>& redone, const QStringList& alsoLeftOut = {})
    {
        const formattest::Streams after = Save();
        formattest::Streams wanted = start;
        wanted.erase(QStringLiteral("Attribute"));
        for (const QString& name : alsoLeftOut)
            wanted.erase(name);
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            ASSERT_EQ(Undo().Undo(Op()), 1);
            undone();
            const int32_t counter = doc->m_nextFrameId;
            EXPECT_GE(counter, idsAtStart);
            doc->m_nextFrameId = idsAtStart;
            formattest::Streams back = Save();
            doc->m_nextFrameId = counter;
            back.erase(QStringLiteral("Attribute"));
            for (const QString& name : alsoLeftOut)
                back.erase(name);
            EXPECT_TRUE(back == wanted) << formattest::Differences(back, wanted).toStdString() << Dump().toStdString();
            ASSERT_EQ(Undo().Redo(Op()), 1);
            redone();
            EXPECT_TRUE(Save() == after) << formattest::Differences(Save(), after).toStdString() << Dump().toStdString();
        }
    }
    // The table pieces with their cells' rectangles and line counts, to read a failure by.
    QString Dump() const
    {
        QString out = QStringLiteral("\n");
        for (const auto& p : tabletest::BodyTablePieces(doc.get())) {
            TCFrame* f = p.table->GetFrame();
            out += QStringLiteral("table %1 frame %2 [%3 %4 %5 %6]\n").arg(p.table->m_tableId).arg(f->m_id).arg(f->m_rect.left)
                       .arg(f->m_rect.top).arg(f->m_rect.right).arg(f->m_rect.bottom);
            for (TCTableRow* r = p.table->GetFirstRow(); r; r = r->GetNextRow()) {
                for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next) {
                    int lines = 0;
                    for (TCLine* l = c->GetFrame()->GetFirstLine(); l; l = c->GetFrame()->GetLineList()->GetNext(l))
                        ++lines;
                    out += QStringLiteral(" %1:%2-%3/%4l").arg(c->GetFrame()->m_id).arg(c->GetTop()).arg(c->GetBottom()).arg(lines);
                }
                out += QLatin1Char('\n');
            }
        }
        return out;
    }

    TCComposerServices m_saved;
};

// A floating box anchored in the cut cell's last line on page one. Put in the text, it makes the
// line too tall for the page: the line opens the cell's next piece, and the box goes with it.
// Undo (the frame floats again) gives the line back to page one's piece and the box back to its
// place on that page; redo puts it back in the text at the head of the next piece. Undo gives
// the streams saved with the floating box back, redo those of the box in the text.
TEST_F(CutCellFloat, AFrameMadeToFloatAtTheHeadOfALaterPieceGoesBackToThePieceBefore)
{
    CTable* t = CutTable();
    ASSERT_TRUE(t);
    const int32_t id = t->m_tableId;
    TCTableCell* tall = CutCell(id);
    ASSERT_EQ(tall->GetPieceState(), TCTableCell::kFirstPiece);
    TCLine* line = tall->GetFrame()->GetLastLine();
    TCPage* first = tall->GetFrame()->GetPage();
    TCFrame* box = FloatingBox(line, 2400, first);
    ASSERT_TRUE(box);
    LayOutAfresh(t);
    line = box->m_anchorLine;
    ASSERT_TRUE(line);
    ASSERT_EQ(line->GetFrame(), CutCell(id)->GetFrame()) << "floating, the box leaves the line its room";
    ASSERT_EQ(box->GetPage(), first);
    Caret()->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    Undo().Clear();
    const TRect floatingRect = box->m_rect;
    ASSERT_TRUE(FrameHasWrapSide(box));
    const formattest::Streams floating = Save();
    const int32_t ids = doc->m_nextFrameId;

    // Into the text: the step's record, then what the command does.
    ASSERT_EQ(Undo().RecordAnchorFrame(doc.get(), line, box->m_anchorIndex, 1), 1);
    box->m_flags = (box->m_flags & ~TCFrame::kFlagPlacementMask) | (1u << 8);
    LayOutAfresh(t);
    TCTableCell* later = TCTableCell::GetNextPiece(doc.get(), CutCell(id));
    ASSERT_TRUE(later);
    ASSERT_EQ(later->GetFrame()->GetFirstLine(), box->m_anchorLine) << "in the text the line opens the next piece";
    ASSERT_EQ(box->GetPage(), later->GetFrame()->GetPage());
    ASSERT_NE(box->GetPage(), first);

    ExpectCycles(
        floating, ids,
        [&] {
            EXPECT_EQ(box->GetPlacementMode(), 0);
            ASSERT_TRUE(box->m_anchorLine);
            EXPECT_EQ(box->m_anchorLine->GetFrame(), CutCell(id)->GetFrame()) << "the line is back in the piece before" << Dump().toStdString();
            EXPECT_EQ(box->GetPage(), first);
            EXPECT_EQ(box->m_rect, floatingRect);
            EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        },
        [&] {
            EXPECT_NE(box->GetPlacementMode(), 0);
            TCTableCell* next = TCTableCell::GetNextPiece(doc.get(), CutCell(id));
            ASSERT_TRUE(next && box->m_anchorLine);
            EXPECT_EQ(next->GetFrame()->GetFirstLine(), box->m_anchorLine) << "in the text again, the line opens the next piece";
            EXPECT_EQ(box->GetPage(), next->GetFrame()->GetPage());
            EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        });
}

// The last cell on page one holds two lines and fits there whole, until a box put in the text at
// the head of its second line sends that line on: the cell is cut, and the place of the box is
// in its later piece when the step that makes it float is recorded. Floating, the cell is whole
// again and that piece goes; undo cuts the cell anew, and the record still finds the box's place
// in the cell's text, in every cycle.
TEST_F(CutCellFloat, AFrameFloatedFromAPieceTheCellNoLongerHasFindsItsPlaceInTheCell)
{
    CTable* t = CutTable(false);
    ASSERT_TRUE(t);
    const int32_t id = t->m_tableId;
    TCTableCell* cell = CutCell(id);
    ASSERT_EQ(cell->GetPieceState(), TCTableCell::kWhole);
    TCLine* second = cell->GetFrame()->GetLineList()->GetNext(cell->GetFrame()->GetFirstLine());
    ASSERT_TRUE(second);
    TCFrame* box = FloatingBox(second, 2400, cell->GetFrame()->GetPage());
    ASSERT_TRUE(box);
    box->m_flags = (box->m_flags & ~TCFrame::kFlagPlacementMask) | (1u << 8);
    LayOutAfresh(t);
    cell = CutCell(id);
    TCTableCell* later = TCTableCell::GetNextPiece(doc.get(), cell);
    ASSERT_TRUE(later) << Dump().toStdString();
    ASSERT_EQ(later->GetFrame()->GetFirstLine(), box->m_anchorLine) << Dump().toStdString();
    const int32_t laterId = later->GetFrame()->m_id;
    TCPositionKey inText;
    ASSERT_EQ(inText.Set(doc.get(), box->m_anchorLine->GetFrame(), box->m_anchorLine, box->m_anchorIndex), 1);
    Caret()->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    Undo().Clear();

    ASSERT_EQ(Undo().RecordAnchorFrame(doc.get(), box->m_anchorLine, box->m_anchorIndex, 0), 1);
    box->m_flags &= ~TCFrame::kFlagPlacementMask;
    LayOutAfresh(t);
    ASSERT_EQ(CutCell(id)->GetPieceState(), TCTableCell::kWhole) << "floating, the cell fits page one" << Dump().toStdString();
    ASSERT_FALSE(FindFrameOrCellById(doc.get(), laterId) && FindFrameOrCellById(doc.get(), laterId)->m_type == TCFrame::kCellText
                 && CellOfFrame(FindFrameOrCellById(doc.get(), laterId))->IsContinued())
        << "the later piece is gone";

    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_NE(box->GetPlacementMode(), 0);
        TCPositionKey now;
        ASSERT_EQ(now.Set(doc.get(), box->m_anchorLine->GetFrame(), box->m_anchorLine, box->m_anchorIndex), 1);
        EXPECT_EQ(now.lineIndex, inText.lineIndex);
        EXPECT_EQ(now.charIndex, inText.charIndex) << "the box stands where it stood in the cell's text";
        TCTableCell* next = TCTableCell::GetNextPiece(doc.get(), CutCell(id));
        ASSERT_TRUE(next) << "in the text the cell is cut again";
        EXPECT_EQ(next->GetFrame()->GetFirstLine(), box->m_anchorLine);
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(box->GetPlacementMode(), 0);
        EXPECT_EQ(CutCell(id)->GetPieceState(), TCTableCell::kWhole);
        EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
    }
}

// A box in the text at the head of the cut cell's later piece is deleted, which leaves the cell
// whole, and a layout of the table afresh drops the piece the box stood in. Undo puts the box
// back at its place in the cell's text, which cuts the cell again; redo takes it out again.
// Undo composes the box's line and cuts the cell without laying the whole table out afresh, so
// the rows after the cut keep their places in the joined table's measure (the cut row counted
// whole) where a fresh layout gives them the uncut row's: the frame stream is left out of the
// undone comparison, and the pieces' rectangles, cells and lines are compared instead.
TEST_F(CutCellFloat, AnInTextFrameDeletedFromALaterPieceComesBackAfterTheTableIsCutAfresh)
{
    CTable* t = CutTable(false);
    ASSERT_TRUE(t);
    const int32_t id = t->m_tableId;
    TCTableCell* cell = CutCell(id);
    TCLine* second = cell->GetFrame()->GetLineList()->GetNext(cell->GetFrame()->GetFirstLine());
    ASSERT_TRUE(second);
    TCFrame* box = FloatingBox(second, 2400, cell->GetFrame()->GetPage());
    ASSERT_TRUE(box);
    box->m_flags = (box->m_flags & ~TCFrame::kFlagPlacementMask) | (1u << 8);
    LayOutAfresh(t);
    TCTableCell* later = TCTableCell::GetNextPiece(doc.get(), CutCell(id));
    ASSERT_TRUE(later) << Dump().toStdString();
    ASSERT_EQ(later->GetFrame()->GetFirstLine(), box->m_anchorLine) << Dump().toStdString();
    const int32_t laterId = later->GetFrame()->m_id;
    const int32_t boxId = box->m_id;
    TCPositionKey inText;
    ASSERT_EQ(inText.Set(doc.get(), box->m_anchorLine->GetFrame(), box->m_anchorLine, box->m_anchorIndex), 1);
    Caret()->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    Undo().Clear();
    const formattest::Streams withBox = Save();
    const QString piecesWithBox = Dump();
    const int32_t ids = doc->m_nextFrameId;

    Op()->GetSelection()->AddTail(box);
    DeleteSelectedFrames(*Op(), 1);
    ASSERT_FALSE(FindDocumentFrame(doc.get(), boxId));
    LayOutAfresh(t);
    ASSERT_EQ(CutCell(id)->GetPieceState(), TCTableCell::kWhole) << Dump().toStdString();
    ASSERT_FALSE(FindFrameOrCellById(doc.get(), laterId)) << "the box's piece is gone";

    ExpectCycles(
        withBox, ids,
        [&] {
            TCFrame* back = FindDocumentFrame(doc.get(), boxId);
            ASSERT_TRUE(back && back->m_anchorLine);
            TCPositionKey now;
            ASSERT_EQ(now.Set(doc.get(), back->m_anchorLine->GetFrame(), back->m_anchorLine, back->m_anchorIndex), 1);
            EXPECT_EQ(now.lineIndex, inText.lineIndex);
            EXPECT_EQ(now.charIndex, inText.charIndex) << "the box stands where it stood in the cell's text";
            TCTableCell* next = TCTableCell::GetNextPiece(doc.get(), CutCell(id));
            ASSERT_TRUE(next) << "with the box the cell is cut again" << Dump().toStdString();
            EXPECT_EQ(next->GetFrame()->GetFirstLine(), back->m_anchorLine);
            EXPECT_EQ(Dump().toStdString(), piecesWithBox.toStdString());
            EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        },
        [&] {
            EXPECT_FALSE(FindDocumentFrame(doc.get(), boxId));
            EXPECT_EQ(CutCell(id)->GetPieceState(), TCTableCell::kWhole);
            EXPECT_EQ(CheckTableChains(doc.get()).toStdString(), std::string());
        },
        {QStringLiteral("Anchored Frame")});
}

} // namespace
