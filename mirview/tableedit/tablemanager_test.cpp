/*
 * Unit tests for the table manager's own state and for the calls that must do nothing without
 * their objects. They cover how table ids are given out and stored in an archive, what a damaged
 * record does, and what Reset clears. The last test passes null pointers, an unbound manager and a
 * table without a frame through the manager and the free functions around it. It checks that each
 * call returns its empty result.
 */
#include "tableedit/tablemanager.h"

#include <gtest/gtest.h>

#include "caret/selectionset.h"
#include "editing/zelop.h"
#include "framework/exceptions.h"
#include "model/modeltest_p.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableflow.h"
#include "tableedit/tableframes.h"

using namespace modeltest;

TEST(TableManager, IdsContinueFromTheStoredCounter)
{
    TCTableManager m;
    EXPECT_EQ(m.NextTableId(), 0);
    EXPECT_EQ(m.NextTableId(), 1);
    EXPECT_EQ(m.NextTableId(), 2);
    // The last id is the one just given out, not the next one, so after three ids from zero it
    // holds 2.
    EXPECT_EQ(m.m_lastTableId, 2);

    m.m_idCounter = 7;
    const auto bytes = Store([&](fw::Archive& ar) { m.SerializeIdCounter(ar); });
    // The final four bytes are the counter 7, low byte first. Loading them back makes 7 the next
    // id, so a reopened document does not give out 0 to 6 again.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0x15, 4, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}));
    TCTableManager reopened;
    Load(bytes, [&](fw::Archive& ar) { reopened.SerializeIdCounter(ar); });
    EXPECT_EQ(reopened.NextTableId(), 7);
    EXPECT_EQ(reopened.NextTableId(), 8);

    reopened.m_idCounter = INT32_MAX; // the last id a counter can give does not overflow it
    EXPECT_EQ(reopened.NextTableId(), INT32_MAX);
}

TEST(TableManager, DamagedRecordFailsWithItsMessage)
{
    MessageLog log;
    TCTableManager m;
    // The first record is two bytes short of a full one, and the second has 0x14 where the good
    // record has 0x15. Both must fail in the same way.
    for (const auto& bytes : {std::vector<uint8_t>{0, 0, 0, 0x15, 4, 0, 0, 0, 0, 0, 0, 0, 7, 0},
                              std::vector<uint8_t>{0, 0, 0, 0x14, 4, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}}) {
        // The log is emptied on each pass, so the comparison sees the message of this record
        // alone.
        log.shown.clear();
        EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { m.SerializeIdCounter(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{TCTableManager::kReadFailedMessage});
    }
}

TEST(TableManager, ResetUnbindsAndForgetsTheCurrentTable)
{
    MemDoc doc;
    TCZelOp op;
    op.m_document = &doc;
    TCTableManager m;
    EXPECT_EQ(m.GetDocument(), nullptr);
    m.m_operation = &op;
    EXPECT_EQ(m.GetDocument(), &doc);
    m.m_currentTableId = 4;
    // One id is used up here, so the 0 expected after Reset shows that the counter starts again.
    m.NextTableId();
    m.Reset();
    EXPECT_EQ(m.GetDocument(), nullptr);
    EXPECT_EQ(m.m_currentTableId, -1);
    EXPECT_EQ(m.NextTableId(), 0);
}

TEST(TableManager, WithoutDocumentOperationObjectOrTableNothingIsDone)
{
    TCTableManager m; // bound to nothing
    std::vector<TRect> rects;
    m.CollectAnchoredFrameRects(rects);
    EXPECT_TRUE(rects.empty());
    int32_t room = -1, next = -1;
    EXPECT_EQ(m.GetContainerRoom(nullptr, nullptr, room, next), 0);
    EXPECT_EQ(m.GetOwnerTable(nullptr, 0), nullptr);
    m.RejoinChainText(nullptr);
    EXPECT_EQ(m.GetCellFrameInTable(0, 0, -1), nullptr);
    EXPECT_EQ(m.MoveCaretToCellOfTable(0, 0), 0);
    m.SetAnchorCell(nullptr);
    EXPECT_EQ(m.m_anchorCell, nullptr);
    m.RefreshCalcState(100, 0, 1);
    EXPECT_TRUE(m.m_calcMatrix.empty());
    m.QueueSelectedCellsForFit({}, 1);
    EXPECT_TRUE(m.m_fitQueue.empty());

    CTable loose; // a table without a frame
    loose.ComputeRedrawRect();
    loose.ExtendRedrawRect();
    EXPECT_EQ(loose.m_redrawRect, TRect{});
    RedrawTable(nullptr, &loose, 1);
    InvalidateTableFromCell(nullptr, &loose, nullptr);
    ReflowCellText(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
    EXPECT_EQ(PullTextIntoEmptyPiece(nullptr), nullptr);
    EXPECT_EQ(JoinPieceIntoPrevious(nullptr, nullptr), 0);
    EXPECT_EQ(RemoveTablePieceAnchor(nullptr, nullptr, -1, &loose, nullptr, 0), nullptr);
    EXPECT_EQ(DetachTablePieceFromLine(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    // The index starts at -1, a value no found position would have, and the searches below must
    // return null.
    int index = -1;
    EXPECT_EQ(FindTableAnchorInLine(nullptr, nullptr, 0, -1, index), nullptr);
    EXPECT_EQ(FindFrameAnchorOnPages(0, nullptr, index), nullptr);
    EXPECT_EQ(FindFrameByIdAtPosition(nullptr, 1, kTableSearchFlags), nullptr);
    RecomposeChainCells(nullptr, &loose);
    RecomposeHoldingCell(nullptr, nullptr);
}
