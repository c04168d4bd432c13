#include "tableedit/tablemanager.h"

#include <gtest/gtest.h>

#include "editing/zelop.h"
#include "framework/exceptions.h"
#include "model/modeltest_p.h"

using namespace modeltest;

TEST(TableManager, IdsContinueFromTheStoredCounter)
{
    TCTableManager m;
    EXPECT_EQ(m.NextTableId(), 0);
    EXPECT_EQ(m.NextTableId(), 1);
    EXPECT_EQ(m.NextTableId(), 2);
    EXPECT_EQ(m.m_lastTableId, 2);

    m.m_idCounter = 7;
    const auto bytes = Store([&](fw::Archive& ar) { m.SerializeIdCounter(ar); });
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
    for (const auto& bytes : {std::vector<uint8_t>{0, 0, 0, 0x15, 4, 0, 0, 0, 0, 0, 0, 0, 7, 0},
                              std::vector<uint8_t>{0, 0, 0, 0x14, 4, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}}) {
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
    m.NextTableId();
    m.Reset();
    EXPECT_EQ(m.GetDocument(), nullptr);
    EXPECT_EQ(m.m_currentTableId, -1);
    EXPECT_EQ(m.NextTableId(), 0);
}
