// Size alignment of a table continued over pieces: the pieces go back into one table, which takes
// the new width whole.
#include "editing/framealign.h"

#include <gtest/gtest.h>

#include "caret/selectionset.h"
#include "editing/zelop.h"
#include "table/table_testing.h"
#include "tableedit/tablechain.h"

namespace {

// Follows the row links, so rows taken over from a merged piece are counted as well.
int RowCount(const CTable* table)
{
    int n = 0;
    for (TCTableRow* r = table->GetFirstRow(); r; r = r->GetNextRow())
        ++n;
    return n;
}

// Resizes only the first piece, through the document's own selection, and expects the second to be
// absorbed.
TEST(FrameSizeAlign, AContinuedTableIsMergedBackAndTakesTheWidthWhole)
{
    tabletest::ChainDoc d;
    CTable* first = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 2, 2, 1000, 1000, 1000, 400), 8);
    CTable* second = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 3, 2, 1000, 2000, 1000, 400), 8);
    // The two tables must already be linked as pieces; otherwise the checks after the resize would
    // prove nothing about merging.
    ASSERT_EQ(GetNextTablePiece(&d.doc, first), second);
    TCZelOp* op = d.doc.GetZelOp();
    ASSERT_TRUE(op && op->GetTableManager());
    TCFrame* frame = first->GetFrame();
    op->GetSelection()->DeleteAllNodes();
    op->GetSelection()->AddTail(frame);

    TCFrameSizeParams size;
    // Mode 3 takes the given width; the height mode stays 0, so the height is kept.
    size.widthMode = 3;
    size.width = 3000;
    ASSERT_EQ(AlignFrameSizes(*op, op->GetSelection(), &size), 1);
    EXPECT_EQ(GetNextTablePiece(&d.doc, first), nullptr) << "the later piece stayed apart";
    // The 2 rows of the first piece and the 3 of the second.
    EXPECT_EQ(RowCount(first), 5);
    EXPECT_EQ(frame->m_rect.Width(), 3000);
    op->GetSelection()->DeleteAllNodes();
}

} // namespace
