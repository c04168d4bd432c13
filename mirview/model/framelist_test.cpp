/*
 * Checks the frame list by building small lists of heap frames and comparing the order of their
 * ids. The helpers make a frame or a whole group and read a list back as ids, so one comparison
 * covers linking, order and membership together. A frame is the test's own until it is added to a
 * list, after which the list deletes it. A test that unlinks a frame must therefore link it again
 * or delete it.
 */
#include "model/framelist.h"

#include <gtest/gtest.h>

#include "model/frame.h"
#include "model/page.h"

namespace {

// The z value is only recorded on the frame here. Where the frame lands depends on the z passed to
// AddFrame, so a test can give the two different values.
TCFrame* Make(int32_t id, int32_t z = TCFrame::kNoZOrder, TRect r = {})
{
    auto* f = new TCFrame;
    f->m_id = id;
    f->m_zOrder = z;
    f->m_type = TCFrame::kRectangle;
    f->m_rect = r;
    return f;
}

std::vector<int32_t> Ids(const TCFrameList& list)
{
    std::vector<int32_t> ids;
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f))
        ids.push_back(f->m_id);
    return ids;
}

TCFrame* MakeGroup(int32_t id, std::initializer_list<TCFrame*> members)
{
    TCFrame* g = Make(id);
    g->m_type = TCFrame::kGroup;
    // The content has to be set before members are added, because GetGroupList hands out the list
    // that lives in it.
    g->SetContent(g->CreateContent(TCFrame::kGroup));
    for (TCFrame* m : members)
        g->GetGroupList()->AddFrame(m, TCFrame::kNoZOrder);
    return g;
}

} // namespace

TEST(FrameList, EmptyListAndEndsNeverShowTheSentinel)
{
    TCFrameList list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetLast(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.AddFrame(nullptr, 1), nullptr);
    TCFrame* a = list.AddFrame(Make(1), TCFrame::kNoZOrder);
    EXPECT_EQ(list.GetNext(a), nullptr);
    EXPECT_EQ(list.GetPrev(a), nullptr);
    EXPECT_EQ(a->GetOwnerList(), &list);
    list.RemoveFrame(a);
    EXPECT_EQ(a->GetOwnerList(), nullptr);
    EXPECT_TRUE(list.IsEmpty());
    // RemoveFrame only unlinked the frame, so the list's destructor no longer reaches it.
    delete a;
}

TEST(FrameList, AddFrameByZOrderKeepsArrivalOrderForEqualValues)
{
    TCFrameList list;
    list.AddFrame(Make(1), 1);
    list.AddFrame(Make(2), 5);
    list.AddFrame(Make(3), 3);
    list.AddFrame(Make(4), 3);   // after the first 3
    list.AddFrame(Make(5, 42), TCFrame::kNoZOrder); // appended, z kept
    // Frame 3 with z 3 goes before frame 2 with z 5, frame 4 follows its equal, and frame 5 goes
    // last whatever its own z of 42.
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 3, 4, 2, 5}));
    EXPECT_EQ(list.GetLast()->m_zOrder, 42);
    // A null position for InsertBefore puts the frame at the head.
    list.InsertBefore(nullptr, Make(6));
    list.InsertAfter(list.GetFirst(), Make(7));
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{6, 7, 1, 3, 4, 2, 5}));
}

TEST(FrameList, SortByZOrderIsStableWithUnorderedFramesLast)
{
    TCFrameList list;
    list.AddFrame(Make(1, 3), TCFrame::kNoZOrder);
    list.AddFrame(Make(2), TCFrame::kNoZOrder);
    list.AddFrame(Make(3, 1), TCFrame::kNoZOrder);
    list.AddFrame(Make(4, 3), TCFrame::kNoZOrder);
    list.AddFrame(Make(5), TCFrame::kNoZOrder);
    list.SortByZOrder();
    // The z values in arrival order are 3, none, 1, 3, none. The 1 comes first, the two 3s keep
    // their order as 1 and 4, and the unordered 2 and 5 follow in theirs.
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{3, 1, 4, 2, 5}));
    EXPECT_EQ(list.GetCount(), 5);
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f))
        EXPECT_EQ(f->GetOwnerList(), &list);
}

TEST(FrameList, FindByIdDescendsIntoGroupsAndNeverReturnsADestroyedFrame)
{
    TCFrameList list;
    list.AddFrame(Make(1), TCFrame::kNoZOrder);
    TCFrame* deep = Make(30);
    // The target sits two groups deep, so the search has to go down through 10 and then 20.
    list.AddFrame(MakeGroup(10, {Make(11), MakeGroup(20, {Make(21), deep})}), TCFrame::kNoZOrder);
    list.AddFrame(Make(2), TCFrame::kNoZOrder);

    EXPECT_EQ(list.FindFrameById(30), deep);
    EXPECT_EQ(TCFrameList::CachedFrame(), deep);
    EXPECT_EQ(list.FindFrameById(2)->m_id, 2);
    EXPECT_EQ(list.FindFrameById(1)->m_id, 1); // backward from the cache
    EXPECT_EQ(list.FindFrameById(30), deep);
    // The frame is destroyed while the cache still points at it, so the cache must be emptied on
    // the way.
    deep->Delete();
    EXPECT_EQ(TCFrameList::CachedFrame(), nullptr);
    EXPECT_EQ(list.FindFrameById(30), nullptr);
    EXPECT_EQ(list.FindFrameById(21)->m_id, 21);
}

TEST(FrameList, KindsAndZOrderNumbering)
{
    TCFrameList list;
    TCFrame* text = Make(1);
    text->m_type = TCFrame::kTextBox;
    TCFrame* ole = Make(2);
    ole->m_type = TCFrame::kOleItem;
    list.AddFrame(MakeGroup(3, {text, ole}), TCFrame::kNoZOrder);
    list.AddFrame(Make(4, 9), TCFrame::kNoZOrder);
    EXPECT_TRUE(list.HasFrameOfKind(3));
    EXPECT_TRUE(list.HasFrameOfKind(14));
    EXPECT_TRUE(list.HasFrameOfKind(4));
    EXPECT_FALSE(list.HasFrameOfKind(7));
    list.RenumberZOrder();
    EXPECT_EQ(list.GetFirst()->m_zOrder, 0);
    EXPECT_EQ(list.GetLast()->m_zOrder, 1);
    // Numbering starts again at 0 inside the group: the second member gets 1, the same value as
    // the second frame of the outer list.
    EXPECT_EQ(ole->m_zOrder, 1);
}

TEST(FrameList, MovesOfWholeLists)
{
    TCFrameList a, b;
    a.AddFrame(Make(1), TCFrame::kNoZOrder);
    b.AddFrame(Make(2), TCFrame::kNoZOrder);
    b.AddFrame(Make(3), TCFrame::kNoZOrder);
    a.AppendList(b);
    EXPECT_EQ(Ids(a), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(b.IsEmpty());
    b.AddFrame(Make(4), TCFrame::kNoZOrder);
    b.AddFrame(Make(5), TCFrame::kNoZOrder);
    a.PrependList(b);
    EXPECT_EQ(Ids(a), (std::vector<int32_t>{4, 5, 1, 2, 3}));

    // Frames taken out go back after their recorded predecessor.
    TCFrame* three = a.GetLast();
    a.RemoveFrame(three);
    TCFrame* four = a.GetFirst();
    a.RemoveFrame(four);
    // The list is now 5, 1, 2. Predecessor 2 sends frame 3 to the end, and 0 stands for no
    // predecessor, which sends frame 4 to the head.
    three->m_predecessorId = 2;
    four->m_predecessorId = 0;
    b.AddFrame(four, TCFrame::kNoZOrder);
    b.AddFrame(three, TCFrame::kNoZOrder);
    a.ReinsertFrames(nullptr, b);
    EXPECT_EQ(Ids(a), (std::vector<int32_t>{4, 5, 1, 2, 3}));

    // Neighbours taken out together: the second follows the first, which comes back first.
    TCFrame* one = a.FindFrameById(1);
    TCFrame* two = a.FindFrameById(2);
    one->m_predecessorId = 5;
    two->m_predecessorId = 1;
    a.RemoveFrame(one);
    a.RemoveFrame(two);
    b.AddFrame(one, TCFrame::kNoZOrder);
    b.AddFrame(two, TCFrame::kNoZOrder);
    a.ReinsertFrames(nullptr, b);
    EXPECT_EQ(Ids(a), (std::vector<int32_t>{4, 5, 1, 2, 3}));
}

TEST(FrameList, FitIntoPageCentresANarrowBlockAndPullsInWideFrames)
{
    TCPage page;
    page.m_paper.m_width = 10000;
    page.m_paper.m_height = 20000;

    TCFrameList narrow;
    narrow.AddFrame(Make(1, 0, {6000, 100, 9000, 200}), TCFrame::kNoZOrder);
    narrow.AddFrame(Make(2, 0, {8000, 100, 12000, 200}), TCFrame::kNoZOrder);
    narrow.FitIntoPage(&page);
    // The union runs from 6000 to 12000, 6000 wide on a page of 10000. Centring leaves (10000 -
    // 6000) / 2 = 2000 on the left, so both frames move by -4000 and keep their spacing.
    const TRect u = narrow.GetUnionRect();
    EXPECT_EQ(u.left, 2000);
    EXPECT_EQ(u.right, 8000);
    EXPECT_EQ(u.top, 100);

    TCFrameList wide;
    wide.AddFrame(Make(1, 0, {0, 0, 6000, 100}), TCFrame::kNoZOrder);
    wide.AddFrame(Make(2, 0, {5000, 0, 11000, 100}), TCFrame::kNoZOrder);
    wide.FitIntoPage(&page);
    // This union is 11000 wide and cannot fit, so frames are treated one by one: the first already
    // fits and stays, the second ends 1000 past the edge and moves left by that much.
    EXPECT_EQ(wide.GetFirst()->m_rect, (TRect{0, 0, 6000, 100}));
    EXPECT_EQ(wide.GetLast()->m_rect, (TRect{4000, 0, 10000, 100}));
}
