/*
 * Checks the stored form of the book list by writing it, reading the raw record back through
 * ReadModelElement, and then loading it into a second list. The tests cover a filled list, an
 * empty one, and damaged records, which must leave the receiving list as it was.
 */
#include "doctools/bookbind.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "framework/records.h"
#include "model/elementio.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

// Builds a record by hand, so count and tail can disagree in ways Serialize does not write.
std::vector<uint8_t> Element(uint16_t count, uint8_t mode, const std::vector<uint8_t>& tail)
{
    fw::RecordBuffer fixed(TCBookBindArray::kFixedSize);
    fixed.U16(0, count);
    fixed.U8(2, mode);
    return Store([&](fw::Archive& ar) { WriteModelElement(ar, TCBookBindArray::kTag, fixed, tail); });
}

} // namespace

TEST(BookBind, ThreePathsRoundTripWithLengthTableThenText)
{
    TCBookBindArray list;
    list.m_paths = {"/docs/a.mrt", "/docs/책.mrt", "b"};
    list.m_mode = TCBookBindArray::kContinueEven;
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { list.Serialize(ar); });

    ModelElement e;
    Load(bytes, [&](fw::Archive& ar) { ASSERT_TRUE(ReadModelElement(ar, TCBookBindArray::kTag, 4, e)); });
    fw::RecordView f(e.fixed), t(e.tail);
    EXPECT_EQ(f.U16(0), 3);
    EXPECT_EQ(f.U8(2), 2);
    EXPECT_EQ(f.U8(3), 0);
    // Three 2-byte lengths make 6 bytes and 23 characters make 46, so the tail is 52 bytes. The
    // last path starts at 6 + 22 + 22 = 50.
    ASSERT_EQ(e.tail.size(), 6u + 2 * (11 + 11 + 1));
    EXPECT_EQ(t.U16(0), 11);
    EXPECT_EQ(t.U16(2), 11);
    EXPECT_EQ(t.U16(4), 1);
    EXPECT_EQ(t.Utf16(6, 11), "/docs/a.mrt");
    EXPECT_EQ(t.Utf16(6 + 22 + 22, 1), "b");

    TCBookBindArray back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_paths, list.m_paths);
    EXPECT_EQ(back.m_mode, 2);
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
}

TEST(BookBind, EmptyListHasNoTailAndKeepsMode)
{
    TCBookBindArray list;
    list.m_mode = 3;
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { list.Serialize(ar); });
    ModelElement e;
    Load(bytes, [&](fw::Archive& ar) { ASSERT_TRUE(ReadModelElement(ar, TCBookBindArray::kTag, 4, e)); });
    EXPECT_TRUE(e.tail.empty());
    TCBookBindArray back;
    // A leftover path shows that loading a count of zero replaces the list instead of adding to
    // it.
    back.m_paths = {"stale"};
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_TRUE(back.m_paths.empty());
    EXPECT_EQ(back.m_mode, 3);
}

TEST(BookBind, DamagedRecordsFailWithMessageAndKeepTheList)
{
    // Each case stops at a different check: the cut table has 2 of its 4 bytes, and the short text
    // has 4 of the 6 bytes its length of 3 needs.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no record", {}},
        {"count without tail", Element(2, 1, {})},
        {"length table cut", Element(2, 1, {1, 0})},
        {"text shorter than its length", Element(1, 1, {3, 0, 'a', 0, 'b', 0})},
        {"other tag", Store([](fw::Archive& ar) { WriteModelElement(ar, 0x11010F01, fw::RecordBuffer(4)); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageLog log;
        TCBookBindArray list;
        list.m_paths = {"kept"};
        list.m_mode = 1;
        EXPECT_THROW(Load(c.bytes, [&](fw::Archive& ar) { list.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{TCBookBindArray::kIdsReadFailed});
        EXPECT_EQ(list.m_paths, std::vector<QString>{"kept"});
        EXPECT_EQ(list.m_mode, 1);
    }
}
