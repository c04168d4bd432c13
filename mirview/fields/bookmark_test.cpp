// Bookmarks: the array's ids, lookups and records, and the pairing of marks in deleted text.
#include "fields/bookmark.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "editing/charnode.h"
#include "fields/fieldio.h"
#include "fields/fieldstest_p.h"
#include "framework/exceptions.h"
#include "framework/records.h"

using fieldstest::LoadWith;
using fieldstest::MessageLog;
using fieldstest::StoreWith;

namespace {

TEST(Bookmarks, IdsAreNeverReusedAndSurviveALoad)
{
    TCBkMkArray a;
    a.AddBookmark(QStringLiteral("one"));
    a.AddBookmark(QStringLiteral("two"));
    a.AddBookmark(QStringLiteral("two"));
    a.AddBookmark(QStringLiteral("\uBD81\uB9C8\uD06C"));
    std::unique_ptr<TCBookmark> taken = a.RemoveById(1);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->m_name, QStringLiteral("two"));
    // Ids 0 to 3 were handed out and 1 has left, yet the new id is 4: it comes from the counter,
    // not from the list's size or its gaps.
    EXPECT_EQ(a.AddBookmark(QStringLiteral("five"))->m_id, 4);
    a.RemoveById(4);
    ASSERT_EQ(a.GetNextId(), 5);

    int index = -1;
    EXPECT_EQ(a.FindByName(QStringLiteral("two"), &index)->m_id, 2); // the first of equal names
    // The list now holds ids 0, 2 and 3, so the remaining "two" stands at index 1.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(a.FindByName(QStringLiteral("TWO")), nullptr);
    EXPECT_EQ(a.FindById(1), nullptr);

    std::vector<uint8_t> bytes = StoreWith([&](fw::Archive& ar) { a.Serialize(ar); });
    TCBkMkArray b;
    b.AddBookmark(QStringLiteral("dropped on load"));
    LoadWith(bytes, [&](fw::Archive& ar) { b.Serialize(ar); });
    ASSERT_EQ(b.GetSize(), 3);
    EXPECT_EQ(b.GetNextId(), 5);
    EXPECT_EQ(b.GetAt(2)->m_name, QStringLiteral("\uBD81\uB9C8\uD06C"));
    EXPECT_EQ(b.GetAt(2)->m_id, 3);
    // Storing the loaded array must give the same bytes, which covers fields not compared one by
    // one above.
    EXPECT_EQ(StoreWith([&](fw::Archive& ar) { b.Serialize(ar); }), bytes);

    // A bookmark put back keeps the id it had; Append does not draw on the counter.
    EXPECT_EQ(b.Append(std::move(taken))->m_id, 1);
    EXPECT_EQ(b.GetAt(3)->m_id, 1);
}

// Writes well-formed elements but takes the count as given, so a header can disagree with the
// bookmarks that follow it.
std::vector<uint8_t> Raw(uint16_t nextId, uint16_t count, std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> marks)
{
    return StoreWith([&](fw::Archive& ar) {
        fw::RecordBuffer head(4);
        head.U16(0, nextId);
        head.U16(2, count);
        WriteFieldElement(ar, TCBkMkArray::kTag, head.bytes(), {});
        for (auto& [fixed, tail] : marks)
            WriteFieldElement(ar, TCBookmark::kTag, fixed, tail);
    });
}

TEST(Bookmarks, DamagedRecordsFailWithTheirMessage)
{
    // Id 1 and length 1, low byte first, matched by a tail of one 2-byte unit.
    std::vector<uint8_t> good {1, 0, 1, 0};
    std::vector<uint8_t> goodTail {'a', 0};
    // kept is the number of bookmarks left after the failure. A count of 60000 would need at least
    // 240000 bytes, so the array refuses it with 9038 before reading a bookmark. A count of 2
    // needs only 8 and passes that check; the missing second bookmark then fails with 9037 and the
    // first one stays.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int message;
        int kept;
    } cases[] = {
        {"no array element", {}, 9038, 0},
        {"count beyond the stream", Raw(9, 60000, {{good, goodTail}}), 9038, 0},
        {"count larger than the bookmarks", Raw(9, 2, {{good, goodTail}}), 9037, 1},
        {"name longer than the tail", Raw(9, 2, {{good, goodTail}, {{2, 0, 3, 0}, goodTail}}), 9037, 1},
        {"name shorter than the tail", Raw(9, 1, {{{2, 0, 0, 0}, goodTail}}), 9037, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh log for each case, so the comparison below demands exactly one message from this
        // load.
        MessageLog log;
        TCBkMkArray a;
        EXPECT_THROW(LoadWith(c.bytes, [&](fw::Archive& ar) { a.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(a.GetSize(), c.kept);
        EXPECT_EQ(log.Ids(), std::vector<int> {c.message});
    }
}

TEST(Bookmarks, DeletedTextTakesBookmarksWhoseBothMarksWent)
{
    TCBkMkArray a;
    // A new array counts from 0, so the names match the ids 0, 1 and 2 that the marks below carry.
    for (const char* n : {"b0", "b1", "b2"})
        a.AddBookmark(QString::fromUtf8(n));
    TCCharNodeArray deleted;
    deleted.Add(MakeCharNode(1, 0, 1, 1)); // start of 1
    deleted.Add(MakeCharNode('x', 0, 0));
    deleted.Add(MakeCharNode(2, 0, 1, 2)); // end of 2 only
    deleted.Add(MakeCharNode(1, 0, 1, 2)); // end of 1
    deleted.Add(MakeCharNode(0, 0, 1, 1)); // start of 0 only

    // The marks come as 1, 2, 1, 0. The second 1 completes a pair and b1 moves to keep; 2 and 0
    // stay behind in that order, and the plain character is dropped.
    std::vector<std::unique_ptr<TCBookmark>> keep;
    UpdateBookmarksOfDeletedNodes(&a, deleted, &keep);
    ASSERT_EQ(keep.size(), 1u);
    EXPECT_EQ(keep[0]->m_name, QStringLiteral("b1"));
    EXPECT_EQ(a.GetSize(), 2);
    ASSERT_EQ(deleted.GetSize(), 2);
    EXPECT_EQ(deleted[0].value, 2u);
    EXPECT_EQ(deleted[1].value, 0u);

    TCCharNodeArray again;
    again.Add(MakeCharNode(0, 0, 1, 1));
    again.Add(MakeCharNode(0, 0, 1, 2));
    // Without a keep list the bookmark b0 is deleted, which leaves only b2 in the array.
    UpdateBookmarksOfDeletedNodes(&a, again, nullptr);
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(again.GetSize(), 0);
}

} // namespace
