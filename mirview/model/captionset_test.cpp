/*
 * Checks how caption settings are looked up, formatted and stored. The round-trip test compares
 * bytes as well as members, so a change of the record layout on one side alone shows up. The
 * damage test builds its streams by hand, because the normal storing path writes a length that
 * matches its label.
 */
#include "model/captionset.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "model/elementio.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

TEST(CapEnv, FindOrAddHandsOutIds)
{
    TCCapEnvArray table;
    EXPECT_EQ(table.FindOrAdd(QStringLiteral("그림"), false), nullptr);
    TCCapEnv* fig = table.FindOrAdd(QStringLiteral("그림"), true);
    TCCapEnv* tab = table.FindOrAdd(QStringLiteral("표"), true);
    ASSERT_TRUE(fig && tab);
    EXPECT_EQ(fig->m_id, 0u);
    EXPECT_EQ(tab->m_id, 1u);
    EXPECT_EQ(table.FindOrAdd(QStringLiteral("그림"), true), fig);
    EXPECT_EQ(table.GetNextId(), 2u);
    table.RemoveByName(QStringLiteral("그림"));
    EXPECT_EQ(table.GetCount(), 1);
    // Two labels took ids 0 and 1; after one is removed the count is 1, yet the next id is 2, so
    // ids cannot be derived from the count.
    EXPECT_EQ(table.FindOrAdd(QStringLiteral("식"), true)->m_id, 2u) << "ids are never reused";
}

TEST(CapEnv, CaptionText)
{
    TCCapEnv c;
    c.SetName(QStringLiteral("Figure"));
    c.m_bracket = 3;
    c.m_numberStyle = 1;
    c.m_startNumber = 1;
    // Stored 3 plus start 1 gives 4, written IV. The chapter text is passed but left out, since
    // chapter numbering is still off.
    EXPECT_EQ(c.FormatCaptionText(3, QStringLiteral("2-")), u"[Figure IV] "_qs);
    c.m_chapterNumbering = 1;
    c.m_bracket = 0;
    c.m_numberStyle = 0;
    // Stored 0 plus start 1 gives 1. The chapter text arrives with its separator already in it, so
    // nothing is put between it and the number.
    EXPECT_EQ(c.FormatCaptionText(0, QStringLiteral("2-")), u"Figure 2-1 "_qs);
    c.m_chapterSeparator = 5;
    EXPECT_EQ(c.GetChapterSeparator(), u"/"_qs);
}

TEST(CapEnv, TableRoundTripsByteExact)
{
    TCCapEnvArray table;
    TCCapEnv* c = table.FindOrAdd(QStringLiteral("그림"), true);
    c->m_bracket = 1;
    c->m_numberStyle = 5;
    c->m_startNumber = 10;
    c->m_further = 0x1234;
    c->m_chapterNumbering = 1;
    c->m_chapterLevel = 2;
    c->m_chapterSeparator = 3;
    // An empty label covers the record whose length is zero.
    table.FindOrAdd(QString(), true);
    const auto bytes = Store([&](fw::Archive& ar) { table.Serialize(ar); });

    TCCapEnvArray back;
    // A setting present before the load shows that reading replaces the table and does not append
    // to it.
    back.FindOrAdd(QStringLiteral("old"), true);
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetCount(), 2);
    const TCCapEnv* b = back.GetAt(0);
    EXPECT_EQ(b->GetName(), u"그림"_qs);
    EXPECT_EQ(b->m_startNumber, 10);
    EXPECT_EQ(b->m_further, 0x1234);
    EXPECT_EQ(b->m_chapterSeparator, 3);
    EXPECT_EQ(back.GetNextId(), 2u);
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
}

TEST(CapEnv, DamagedRecordsFailTheRead)
{
    // The length field and the tail size are set independently, so that they can contradict each
    // other.
    auto setting = [](uint16_t length, size_t tailBytes) {
        fw::RecordBuffer fixed(16);
        fixed.U16(4, length);
        return std::pair{fixed, std::vector<uint8_t>(tailBytes, 0x41)};
    };
    auto stream = [](uint32_t count, std::vector<std::pair<fw::RecordBuffer, std::vector<uint8_t>>> settings) {
        return Store([&](fw::Archive& ar) {
            fw::RecordBuffer head(8);
            head.U32(4, count);
            WriteModelElement(ar, TCCapEnvArray::kTag, head);
            for (auto& [fixed, tail] : settings)
                WriteModelElement(ar, TCCapEnv::kTag, fixed, tail);
        });
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int message;
    };
    // The message tells which element failed: 9623 for the table, 9622 for a setting. With the
    // huge count the one setting is read and the second attempt meets the end of the stream. In
    // the last case 5 units need 10 bytes, but the tail has 4.
    const Case cases[] = {
        {"no table", {}, 9623},
        {"count beyond the settings", stream(0xFFFFFFFF, {setting(0, 0)}), 9622},
        {"label longer than its tail", stream(1, {setting(5, 4)}), 9622},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageLog log;
        TCCapEnvArray table;
        EXPECT_THROW(Load(c.bytes, [&](fw::Archive& ar) { table.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{c.message});
    }
    // A length without a tail keeps the label as it was.
    TCCapEnvArray table;
    Load(stream(1, {setting(5, 0)}), [&](fw::Archive& ar) { table.Serialize(ar); });
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_TRUE(table.GetAt(0)->GetName().isEmpty());
}

} // namespace
