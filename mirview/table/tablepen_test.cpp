// The table pen: how strokes are classified and snapped, and what committing them does to a real
// table through the table manager (splits, drawn edges, merges, diagonals, locked cells, the
// heading rows, the text of a split cell, and the undo history that goes).
#include "table/tablepen.h"

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/cellrange.h"
#include "table/table.h"
#include "table/table_testing.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"

namespace {

QString LineText(const TCLine* line)
{
    QString s;
    for (uint16_t i = 0; i < line->GetCharCount(); ++i)
        if (line->GetCharNode(i)->IsText())
            s.append(QChar(char16_t(line->GetCharNode(i)->TextCode())));
    return s;
}

TEST(TablePen, StrokesAreClassifiedBySlopeAgainstTheCellsDiagonal)
{
    struct Case {
        const char* name;
        int32_t width, height, dx, dy;
        int mode;
        uint32_t diagonals;
        int kind;
    } cases[] = {
        {"down-right in a square cell", 1000, 1000, 400, 400, 1, 0, 3},
        {"up-right in a square cell", 1000, 1000, 400, -400, 1, 0, 4},
        {"the same stroke in a cell twice as wide", 2000, 1000, 400, 400, 1, 0, 0},
        {"straight down", 1000, 1000, 0, 500, 1, 0, 1},
        {"nearly flat", 1000, 1000, 500, 40, 1, 0, 2},
        {"steep", 1000, 1000, 40, 500, 1, 0, 1},
        {"too short", 1000, 1000, 10, 10, 1, 0, 0},
        {"a cell of no height, flat", 1000, 0, 400, 0, 1, 0, 2},
        {"eraser, no diagonals", 1000, 1000, 400, 400, 0, 0, 0},
        {"eraser, falling shown", 1000, 1000, 400, 400, 0, 1, 3},
        {"eraser, falling shown, rising stroke", 1000, 1000, 400, -400, 0, 1, 0},
        {"eraser, rising shown", 1000, 1000, 400, -400, 0, 2, 4},
        {"eraser, both shown", 1000, 1000, 400, -400, 0, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CTable::ClassifyStroke(c.width, c.height, c.dx, c.dy, c.mode, c.diagonals), c.kind);
    }
}

// A 2×2 table of 1000 × 600 cells from (1000, 1000) on the document's first body page.
struct PenTable {
    CZelDoc doc;
    std::unique_ptr<TCFrame> frame;
    CTable* t = nullptr;
    TCTableManager* manager = nullptr;
    ModelMessageHook previousHook;
    std::vector<int> shown;

    PenTable()
    {
        TCPage* page = doc.GetBodyPages()->GetAt(0);
        frame = tabletest::MakeTableFrame(doc, page, 2, 2, 1000, 1000, 1000, 600);
        t = TableOfFrame(frame.get());
        t->SetFrame(frame.get());
        manager = doc.GetTableManager();
        manager->m_penLine = TCCellLine(0x0000FF, 0xFFFFFF, 1, 40, 2);
        previousHook = SetModelMessageHook([this](int id, const std::vector<int>&) { shown.push_back(id); });
        // Something to undo before the pen is used.
        auto plain = std::make_unique<TCUndoRecord>();
        doc.m_undoManager->PushAction(8560, plain);
    }
    ~PenTable() { SetModelMessageHook(previousHook); }

    TCTableCell* Cell(int row, int column) const
    {
        TCTableRow* r = t->GetFirstRow();
        while (row-- > 0)
            r = r->GetNextRow();
        return r->GetCellAt(column);
    }

    // Tracks a stroke from a to b starting in the cell under a, then commits it.
    int Stroke(TPoint a, TPoint b, int mode)
    {
        TCCellRangeInfo state;
        state.m_penMode = uint8_t(mode);
        state.m_start = a;
        state.m_end = b;
        TPoint position;
        state.m_startCell = t->HitTestCell(a.x, a.y, &position);
        if (!state.m_startCell)
            return -1;
        const TCCellDiagonal* d = state.m_startCell->GetDiagonal();
        const int kind = t->TrackPenStroke(d ? d->m_flags : 0, state, *state.m_startCell->GetRect());
        manager->ApplyPenStroke(&state, &doc);
        return kind;
    }
};

TEST(TablePen, AVerticalStrokeNearAnEdgeDrawsTheEdgeAndFurtherInSplitsTheCell)
{
    struct Case {
        const char* name;
        int32_t fromLeft;
        int cells;            // cells of row 0 afterwards
        bool edgeLine;        // the shared edge got the pen's line
    } cases[] = {{"40 twips from the left edge", 40, 2, false}, {"70 twips in", 70, 3, false},
                 {"30 twips from the right edge", 970, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PenTable p;
        // Row 0 only: from the top of the cell down to 50 twips above its bottom.
        const int kind = p.Stroke({1000 + c.fromLeft, 1100}, {1000 + c.fromLeft, 1500}, 1);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(p.t->GetFirstRow()->GetCellCount(), c.cells);
        EXPECT_EQ(p.t->GetLastRow()->GetCellCount(), 2); // the stroke stayed in its row
        if (c.cells == 3) {
            EXPECT_EQ(p.Cell(0, 0)->GetRight(), 1070);
            EXPECT_EQ(p.Cell(0, 1)->GetLeft(), 1070);
            EXPECT_EQ(p.Cell(0, 1)->GetRight(), 2000);
            EXPECT_NE(p.Cell(0, 1)->GetFrame(), p.Cell(0, 0)->GetFrame());
        } else if (c.edgeLine) {
            EXPECT_EQ(p.Cell(0, 0)->Line(TCCellBorderSet::kRight), p.manager->m_penLine);
            EXPECT_EQ(p.Cell(0, 1)->Line(TCCellBorderSet::kLeft), p.manager->m_penLine);
        } else {
            // The table's outer left edge: only the cell's own left line.
            EXPECT_EQ(p.Cell(0, 0)->Line(TCCellBorderSet::kLeft), p.manager->m_penLine);
        }
        // No record of a table edit exists: nothing older may be undone over it.
        EXPECT_EQ(p.doc.m_undoManager->CanUndo(), 0);
    }
}

TEST(TablePen, DiagonalsAreAddedAndErasedAndALockedCellRefusesThem)
{
    PenTable p;
    TCTableCell* cell = p.Cell(0, 0);
    cell->GetFrame()->m_rect.right = 1600; // a square-ish cell: 600 × 600
    cell->GetFrame()->m_rect.bottom = 1600;
    EXPECT_EQ(p.Stroke({1050, 1050}, {1550, 1550}, 1), 3);
    ASSERT_NE(cell->GetDiagonal(), nullptr);
    EXPECT_EQ(cell->GetDiagonal()->m_flags, TCCellDiagonal::kFalling);
    EXPECT_EQ(cell->GetDiagonal()->m_falling, p.manager->m_penLine);
    EXPECT_EQ(p.Stroke({1050, 1550}, {1550, 1050}, 1), 4);
    EXPECT_EQ(cell->GetDiagonal()->m_flags, 3u);
    // The eraser over the falling one keeps the rising one.
    EXPECT_EQ(p.Stroke({1050, 1050}, {1550, 1550}, 0), 3);
    EXPECT_EQ(cell->GetDiagonal()->m_flags, TCCellDiagonal::kRising);
    EXPECT_EQ(p.doc.m_undoManager->CanUndo(), 0);

    // A locked cell: the diagonal is refused with the message, and so is a split.
    cell->m_flags |= TCTableCell::kLocked;
    EXPECT_EQ(p.Stroke({1050, 1050}, {1550, 1550}, 1), 3);
    EXPECT_EQ(cell->GetDiagonal()->m_flags, TCCellDiagonal::kRising);
    EXPECT_EQ(p.Stroke({1300, 1100}, {1300, 1500}, 1), 1);
    EXPECT_EQ(p.t->GetFirstRow()->GetCellCount(), 2);
    EXPECT_EQ(p.shown, (std::vector<int>{CTable::kLockedStrokeMessage, CTable::kLockedStrokeMessage}));
}

TEST(TablePen, TheEraserMergesCellsOfEqualHeightAndClearsOuterEdges)
{
    {
        PenTable p;
        // The edge between the two cells of row 0 (x 2000).
        const QString before = [&] {
            QString s;
            p.Cell(0, 1)->GetText(s, &p.doc);
            return s;
        }();
        EXPECT_EQ(p.Stroke({1990, 1100}, {1990, 1500}, 0), 1);
        ASSERT_EQ(p.t->GetFirstRow()->GetCellCount(), 1);
        EXPECT_EQ(p.Cell(0, 0)->GetRight(), 3000);
        EXPECT_EQ(p.Cell(0, 0)->GetFrame()->GetLastLine()->GetCharCount(), before.size() + 1); // its text came along
        EXPECT_EQ(p.doc.m_undoManager->CanUndo(), 0);
    }
    {
        PenTable p;
        // The table's outer left edge: the line goes, nothing merges.
        EXPECT_EQ(p.Stroke({1010, 1100}, {1010, 1500}, 0), 1);
        EXPECT_EQ(p.t->GetFirstRow()->GetCellCount(), 2);
        EXPECT_EQ(p.Cell(0, 0)->Line(TCCellBorderSet::kLeft).m_width, 0);
    }
    {
        PenTable p;
        // Cells of different heights side by side are not merged; the shared line goes.
        p.Cell(0, 1)->GetFrame()->m_rect.bottom = 1500;
        EXPECT_EQ(p.Stroke({1990, 1100}, {1990, 1400}, 0), 1);
        EXPECT_EQ(p.t->GetFirstRow()->GetCellCount(), 2);
        EXPECT_EQ(p.Cell(0, 0)->GetRight(), 2000);
    }
    {
        PenTable p;
        // Erasing the row line between rows merges the cells above and below; row 1 empties.
        EXPECT_EQ(p.Stroke({1100, 1590}, {2900, 1590}, 0), 2);
        EXPECT_EQ(p.t->GetRowCount(), 1);
        EXPECT_EQ(p.Cell(0, 0)->GetBottom(), 2200);
        EXPECT_EQ(p.Cell(0, 1)->GetBottom(), 2200);
    }
}

TEST(TablePen, AHorizontalSplitInsideTheHeadingRowsAddsAHeadingRow)
{
    PenTable p;
    p.t->m_headingRows = 1;
    EXPECT_EQ(p.Stroke({1100, 1300}, {2900, 1300}, 1), 2);
    EXPECT_EQ(p.t->GetRowCount(), 3);
    EXPECT_EQ(p.t->m_headingRows, 2);
    EXPECT_EQ(p.Cell(0, 0)->GetBottom(), 1300);
    EXPECT_EQ(p.Cell(1, 0)->GetTop(), 1300);
    EXPECT_EQ(p.Cell(1, 1)->GetBottom(), 1600);
    EXPECT_EQ(p.Cell(2, 0)->GetTop(), 1600);
}

TEST(TablePen, ASplitCellKeepsItsUpperLinesAndBookmarksWhole)
{
    PenTable p;
    TCTableCell* cell = p.Cell(0, 0);
    TCFrame* frame = cell->GetFrame();
    frame->m_rect.bottom = 3000;
    frame->GetLineList()->DeleteAll();
    // Three one-paragraph lines; a bookmark starts in the first and ends in the third.
    for (const QString& text : {QStringLiteral("aaa\n"), QStringLiteral("bbb\n"), QStringLiteral("ccc\n")}) {
        auto* line = new TCLine;
        line->EnsureNodes()->InsertText(text, 0, 0);
        frame->GetLineList()->AddTail(line);
    }
    TCCharNode start{1, 1, 0, 7}, end{1, 2, 0, 7};
    frame->GetFirstLine()->GetNodes()->InsertAt(1, start);
    frame->GetLastLine()->GetNodes()->InsertAt(1, end);
    ReflowLines(&p.doc, frame->GetFirstLine(), nullptr, 0);
    ASSERT_EQ(frame->GetLineList()->GetCount(), 3);
    ASSERT_GT(frame->GetFirstLine()->GetY(), 0);
    // Split at the first line's baseline.
    const int32_t y = frame->m_rect.top + frame->GetFirstLine()->GetY();

    auto newCell = std::make_unique<TCTableCell>(cell->GetRow());
    newCell->CopyCellAttributes(&p.doc, cell, 1);
    TCPenEditLog log;
    p.t->SplitCellText(cell, newCell.get(), y, &log);
    ASSERT_EQ(log.textSplits.size(), 1u);
    EXPECT_EQ(log.textSplits[0].appendedParagraphEnd, 0);
    EXPECT_EQ(log.textSplits[0].linesKept, 1);
    EXPECT_EQ(frame->GetLineList()->GetCount(), 1);
    ASSERT_EQ(newCell->GetFrame()->GetLineList()->GetCount(), 2);
    EXPECT_EQ(LineText(newCell->GetFrame()->GetFirstLine()), QStringLiteral("bbb\n"));
    EXPECT_EQ(LineText(newCell->GetFrame()->GetLastLine()), QStringLiteral("ccc\n"));
    // The end mark came up in front of the upper cell's paragraph end.
    TCLine* upper = frame->GetFirstLine();
    const int n = upper->GetCharCount();
    EXPECT_EQ(upper->GetCharNode(uint16_t(n - 2))->kind, 1);
    EXPECT_EQ(upper->GetCharNode(uint16_t(n - 2))->flags, 2);
    EXPECT_EQ(upper->GetLastNode()->value & 0xFFFF, 10u);

    // Splitting at the last line moves nothing: the entry is (0, 0) and the new cell keeps its
    // empty line.
    auto other = std::make_unique<TCTableCell>(cell->GetRow());
    other->CopyCellAttributes(&p.doc, cell, 1);
    TCLine* empty = other->GetFrame()->GetFirstLine();
    p.t->SplitCellText(cell, other.get(), frame->m_rect.top + upper->GetY(), &log);
    ASSERT_EQ(log.textSplits.size(), 2u);
    EXPECT_EQ(log.textSplits[1].appendedParagraphEnd, 0);
    EXPECT_EQ(log.textSplits[1].linesKept, 0);
    EXPECT_EQ(other->GetFrame()->GetFirstLine(), empty);
}

} // namespace
