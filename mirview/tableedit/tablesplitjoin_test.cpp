// Putting continued tables back together on hand-built tables: continuation cells folded into
// their earlier pieces, pieces of one table met again in a cell's text made one.
#include <gtest/gtest.h>

#include "table/table_testing.h"
#include "tableedit/tablechain_testing.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablesplit.h"
#include "tableedit/tablesplitjoin.h"

namespace {

using tabletest::CellAt;

// Marks the cell a piece of the cut cell with the split id.
void MakePiece(TCTableCell* c, int state, int32_t splitId)
{
    c->SetPieceState(state);
    c->GetFrame()->m_ownerFrameId = splitId;
}

QStringList Texts(TCTableCell* c)
{
    QStringList out;
    for (TCLine* l = c->GetFrame()->GetFirstLine(); l; l = c->GetFrame()->GetLineList()->GetNext(l))
        out << l->CopyText(true).trimmed();
    return out;
}

TEST(TableRejoin, ContinuationCellsFoldIntoTheirEarlierPiecesAndStatesMerge)
{
    tabletest::ChainDoc d;
    // One column: a cell cut over three rows of one table, as a merge of its pieces leaves it.
    CTable* t = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 3, 1, 1000, 1000, 2000, 400), 5);
    TCTableCell* first = CellAt(t, 0, 0);
    MakePiece(first, TCTableCell::kFirstPiece, first->GetFrame()->m_id);
    MakePiece(CellAt(t, 1, 0), TCTableCell::kMiddlePiece, first->GetFrame()->m_id);
    MakePiece(CellAt(t, 2, 0), TCTableCell::kLastPiece, first->GetFrame()->m_id);

    // The middle piece goes first: the cell still goes on, so its first piece stays first.
    FoldContinuedCellsIntoRows(&d.doc, {t->GetFirstRow()->GetNextRow()}, 0);
    EXPECT_EQ(t->GetRowCount(), 2) << "the emptied row goes";
    EXPECT_EQ(first->GetPieceState(), int(TCTableCell::kFirstPiece));
    EXPECT_GE(first->GetBottom(), 1800) << "the earlier piece takes the later one's room (and fits its text)";
    // Then the last: the cell is whole, its text in order.
    FoldContinuedCellsIntoRows(&d.doc, {t->GetFirstRow()->GetNextRow()}, 0);
    EXPECT_EQ(t->GetRowCount(), 1);
    EXPECT_EQ(first->GetPieceState(), int(TCTableCell::kWhole));
    EXPECT_GE(first->GetBottom(), 2200);
    EXPECT_EQ(Texts(first), (QStringList{"r0c0", "r1c0", "r2c0"}));
    EXPECT_EQ(tabletest::CheckTableChains(&d.doc).toStdString(), std::string());
}

TEST(TableRejoin, AContinuationCellWithoutAnEarlierPieceInItsTableStartsTheCell)
{
    struct Case {
        int state;
        int becomes;
    };
    const Case cases[] = {
        {TCTableCell::kLastPiece, TCTableCell::kWhole},
        {TCTableCell::kMiddlePiece, TCTableCell::kFirstPiece},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        tabletest::ChainDoc d;
        CTable* t = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 2, 2, 1000, 1000, 2000, 400), 5);
        // Its earlier piece stands in another column: not the same cell.
        MakePiece(CellAt(t, 0, 0), TCTableCell::kFirstPiece, 77);
        MakePiece(CellAt(t, 1, 1), c.state, 78);
        FoldContinuedCellsIntoRows(&d.doc, {t->GetFirstRow()->GetNextRow()}, 0);
        EXPECT_EQ(t->GetRowCount(), 2);
        EXPECT_EQ(CellAt(t, 1, 1)->GetPieceState(), c.becomes);
        EXPECT_EQ(CellAt(t, 0, 0)->GetPieceState(), int(TCTableCell::kFirstPiece)) << "another cell is left alone";
    }
}

TEST(TableRejoin, PiecesOfANestedTableMetAgainInOneCellBecomeOne)
{
    tabletest::ChainDoc d;
    CTable* outer = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 1, 1, 1000, 1000, 6000, 3000), 1);
    TCTableCell* holder = CellAt(outer, 0, 0);
    TCLine* firstLine = holder->GetFrame()->GetFirstLine();
    auto* secondLine = new TCLine;
    secondLine->EnsureNodes();
    holder->GetFrame()->GetLineList()->AddTail(secondLine);
    // Two pieces of one nested table, one line each, its first column cut over both.
    CTable* a = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 2, 2, 1100, 1100, 1000, 300, {"a", "b", "c", "d"}), 9, firstLine);
    CTable* b = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 1, 1, 1100, 5000, 1000, 300, {"c2"}), 9, secondLine);
    TCTableCell* cut = CellAt(a, 1, 0);
    MakePiece(cut, TCTableCell::kFirstPiece, cut->GetFrame()->m_id);
    MakePiece(CellAt(b, 0, 0), TCTableCell::kLastPiece, cut->GetFrame()->m_id);
    const int32_t bFrame = b->GetFrame()->m_id;

    std::vector<TCTableRow*> rows;
    EXPECT_EQ(RejoinNestedPieces(&d.doc, holder, rows), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(a->GetRowCount(), 3) << "the later piece's rows follow the earlier piece's";
    EXPECT_FALSE(d.doc.FindFrameById(bFrame, nullptr)) << "the emptied piece and its anchor go";
    EXPECT_EQ(holder->GetFrame()->GetLineList()->GetNext(firstLine), nullptr) << "its line held nothing else";
    EXPECT_EQ(CellAt(a, 2, 0)->GetTop(), 1700) << "moved right below the earlier piece";
    FoldContinuedCellsIntoRows(&d.doc, rows, 0);
    EXPECT_EQ(a->GetRowCount(), 2) << "the continuation cell joined its earlier piece, the row with it";
    EXPECT_EQ(cut->GetPieceState(), int(TCTableCell::kWhole));
    EXPECT_EQ(Texts(cut), (QStringList{"c", "c2"}));
    EXPECT_EQ(Texts(CellAt(a, 1, 1)), QStringList{"d"});
    EXPECT_EQ(RejoinNestedPieces(&d.doc, holder, rows), 0) << "nothing left to rejoin";
    EXPECT_EQ(tabletest::CheckTableChains(&d.doc).toStdString(), std::string());
}

TEST(TablePullBack, ANextPieceOfOneRowWithoutTextGoesAndItsCellsEndInTheTable)
{
    struct Case {
        const char* what;
        bool keepsMinimum; // the piece's first cell keeps a minimum height
        int result;
    };
    const Case cases[] = {
        {"an empty piece goes", false, 3},
        {"a cell keeping its minimum height comes back", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tabletest::ChainDoc d;
        CTable* t = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 1, 1, 1000, 1000, 2000, 400), 4);
        CTable* n = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 1, 1, 1000, 1400, 2000, 400), 4);
        TCTableCell* earlier = CellAt(t, 0, 0);
        TCTableCell* later = CellAt(n, 0, 0);
        MakePiece(earlier, TCTableCell::kFirstPiece, earlier->GetFrame()->m_id);
        MakePiece(later, TCTableCell::kLastPiece, earlier->GetFrame()->m_id);
        // The later piece took no lines in the cut.
        later->GetFrame()->GetLineList()->RemoveAndDelete(later->GetFrame()->GetFirstLine());
        if (c.keepsMinimum) {
            later->m_height = 300;
            later->m_flags |= TCTableCell::kHeightMode;
        }
        const int32_t nFrame = n->GetFrame()->m_id;
        ASSERT_EQ(GetNextTablePiece(&d.doc, t), n);
        EXPECT_EQ(CheckPullBack(&d.doc, t, n, 200), c.result);
        if (c.result == 3) {
            EXPECT_EQ(earlier->GetPieceState(), int(TCTableCell::kWhole)) << "the cell ends in the table";
            EXPECT_FALSE(d.doc.FindFrameById(nFrame, nullptr)) << "the piece and its anchor went";
            EXPECT_EQ(GetNextTablePiece(&d.doc, t), nullptr);
            EXPECT_EQ(tabletest::CheckTableChains(&d.doc).toStdString(), std::string());
        } else {
            EXPECT_EQ(earlier->GetPieceState(), int(TCTableCell::kFirstPiece));
        }
    }
}

} // namespace
