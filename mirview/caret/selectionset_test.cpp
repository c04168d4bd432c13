// The selection set: its ring, the frame properties it exchanges and the grouping of the
// selected frames, also across a save and a reopen.
#include "caret/selectionset.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "editing/imageview_testing.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "layout/composer.h"
#include "layout/navigation_testdoc.h"

namespace {

// Each test gets a fresh document with one page and one body text frame. m_set stands apart from
// the document's own set, m_t.doc.m_selection, which only the save-and-reopen test fills.
class SelectionSetTest : public ::testing::Test {
protected:
    SelectionSetTest()
    {
        InstallDocumentServices();
        m_page = m_t.AddPage();
        m_body = m_t.AddFrame(m_page, TCFrame::kBodyText);
        m_body->SetFrameRect({1000, 1000, 10000, 15000});
    }
    TCFrame* Box(const TRect& r, TCFrameList* list = nullptr)
    {
        // New frames go to the end of the list, so the order of the Box calls is the list order
        // that the grouping tests compare against.
        TCFrame* f = m_t.AddFrame(m_page, TCFrame::kTextBox, list ? list : m_t.doc.GetBodyAnchoredFrames());
        f->SetFrameRect(r);
        return f;
    }
    // Ids stand in for pointers because a reopened document holds new frame objects; only the ids
    // can be compared across the save.
    std::vector<int32_t> Ids(TCFrameList* list)
    {
        std::vector<int32_t> ids;
        for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
            ids.push_back(f->m_id);
        return ids;
    }

    TestDoc m_t;
    TCPage* m_page = nullptr;
    TCFrame* m_body = nullptr;
    // Declared after the document and therefore destroyed before it, so the set's nodes are gone
    // before the frames they point to.
    TCSelectionSet m_set;
};

TEST_F(SelectionSetTest, RingEnds)
{
    // An empty ring is the sentinel linked to itself. The getters must turn it into null, never
    // hand it out as a node.
    EXPECT_EQ(m_set.GetHead(), nullptr);
    EXPECT_EQ(m_set.GetLast(), nullptr);
    EXPECT_EQ(m_set.AddTail(nullptr), nullptr);
    EXPECT_EQ(m_set.GetCount(), 0);
    TCFrame* a = Box({0, 0, 10, 10});
    TCFrame* b = Box({0, 0, 10, 10});
    TCSelectionNode* na = m_set.AddTail(a);
    TCSelectionNode* nb = m_set.AddTail(b);
    // The links run a, b, sentinel and back to a, so the step past either end lands on the
    // sentinel and has to read as null.
    EXPECT_EQ(m_set.GetNext(nb), nullptr);
    EXPECT_EQ(m_set.GetPrev(na), nullptr);
    EXPECT_EQ(m_set.GetFirstFrame(), a);
    EXPECT_EQ(m_set.GetLastFrame(), b);
    EXPECT_EQ(m_set.FindNode(b), nb);
    // Unlinking gives the node back to the caller, hence the delete. The frame itself is
    // untouched, and a is added again below with a new node.
    m_set.Unlink(na);
    delete na;
    EXPECT_EQ(m_set.GetHead(), nb);
    // The bits are set by hand so that RemoveAll has something to clear.
    a->m_flags |= frameflags::kSelected;
    b->m_flags |= frameflags::kSelected;
    // b has been in the set longer, but a new head goes before it, which makes the order a, b.
    m_set.AddHead(a);
    EXPECT_EQ(m_set.GetFrames(), (std::vector<TCFrame*>{a, b}));
    m_set.RemoveAll(false);
    EXPECT_TRUE(m_set.IsEmpty());
    EXPECT_FALSE(a->m_flags & frameflags::kSelected);
    EXPECT_FALSE(b->m_flags & frameflags::kSelected);
}

TEST_F(SelectionSetTest, GroupingKeepsTheListsOrderWhereTheFramesStood)
{
    TCFrameList* list = m_t.doc.GetBodyAnchoredFrames();
    TCFrame* before = Box({0, 0, 100, 100});
    TCFrame* a = Box({500, 600, 900, 1000});
    TCFrame* b = Box({200, 700, 400, 1500});
    TCFrame* c = Box({1000, 300, 1200, 800});
    TCFrame* after = Box({0, 0, 100, 100});
    // Selected as c, a, b while the list holds a, b, c: the members must come out in list order,
    // not in selection order.
    for (TCFrame* f : {c, a, b})
        m_set.AddTail(f);
    TCFrame* group = m_set.GroupSelection(&m_t.doc, -1);
    ASSERT_NE(group, nullptr);
    // The group is placed before b, the last frame selected. With a, b and c moved into the
    // group's own list, it ends up between the two frames that were not selected.
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{before->m_id, group->m_id, after->m_id}));
    EXPECT_EQ(Ids(group->GetGroupList()), (std::vector<int32_t>{a->m_id, b->m_id, c->m_id}));
    // The union of the members: left 200 from b, top 300 and right 1200 from c, bottom 1500 from
    // b.
    EXPECT_EQ(group->m_rect, (TRect{200, 300, 1200, 1500}));
    EXPECT_EQ(group->GetPage(), m_page);
    // One frame is not a group.
    TCSelectionSet one;
    one.AddTail(before);
    EXPECT_EQ(one.GroupSelection(&m_t.doc, -1), nullptr);
    m_set.DeleteAllNodes();
}

TEST_F(SelectionSetTest, CommonPropertiesComeFromTheFirstFrame)
{
    TCFrame* a = Box({0, 0, 1000, 500});
    TCFrame* b = Box({0, 0, 10, 10});
    // The wrap side sits in bits 4-5, so 0x10 reads as 1 and b's 0x20 as 2. The two frames differ
    // in side, margins and size to show which of them the result comes from.
    a->m_flags |= 0x10 | frameflags::kBehindText;
    b->m_flags |= 0x20;
    a->m_margins = {1, 2, 3, 4};
    b->m_margins = {5, 6, 7, 8};
    m_set.AddTail(a);
    m_set.AddTail(b);
    TCFrameProps props;
    ASSERT_TRUE(m_set.GetCommonFrameProperties(&m_t.doc, props));
    EXPECT_EQ(props.wrapSide, 1);
    EXPECT_EQ(props.wrapMargins, (TRect{1, 2, 3, 4}));
    EXPECT_EQ(props.layer, 1);
    EXPECT_EQ(props.width, 1000);
    EXPECT_EQ(props.textFrame, 1);
    EXPECT_EQ(props.besideTable, 0) << "only for a single frame";
    EXPECT_TRUE(m_set.HasWrapSideSet());
    m_set.DeleteAllNodes();

    // Nothing selected: the document's defaults, written back there too.
    m_t.doc.m_flags = (m_t.doc.m_flags & ~0xF0u) | 0x20 | 0x40;
    m_t.doc.m_defaultFrameMargins = {9, 9, 9, 9};
    TCFrameProps defaults;
    ASSERT_TRUE(m_set.GetCommonFrameProperties(&m_t.doc, defaults));
    // 0x20 in the document's flags is side 2 in bits 4-5, and 0x40 is 1 in bits 6-7, the same
    // layout as in a frame's first flag byte.
    EXPECT_EQ(defaults.wrapSide, 2);
    EXPECT_EQ(defaults.wrapBits, 1);
    EXPECT_EQ(defaults.wrapMargins, (TRect{9, 9, 9, 9}));
    // Only the groups named here are written. With the set empty they go to the document: side 3
    // becomes 0x30 in its flags.
    defaults.groups = TCFrameProps::kWrap | TCFrameProps::kWrapMargins;
    defaults.wrapSide = 3;
    defaults.wrapMargins = {4, 4, 4, 4};
    m_set.ApplyFrameProperties(&m_t.doc, defaults);
    EXPECT_EQ((m_t.doc.m_flags >> 4) & 3, 3u);
    EXPECT_EQ(m_t.doc.m_defaultFrameMargins, (TRect{4, 4, 4, 4}));
}

TEST_F(SelectionSetTest, LockedFramesKeepTheirBasisButFollowAnEarlierMove)
{
    TCFrame* moved = Box({0, 0, 1000, 1000});
    TCFrame* locked = Box({3000, 3000, 4000, 4000});
    locked->m_flags |= frameflags::kLocked;
    // Basis and offsets deliberately disagree with the rectangle at 3000, so a recomputed position
    // cannot be mistaken for the old one.
    locked->m_basis = 0;
    locked->m_offsetX = 500;
    locked->m_offsetY = 600;
    m_t.doc.m_flags |= CZelDoc::kMasterPageMode; // no text to lay out again here
    TCFrameProps props;
    props.groups = TCFrameProps::kBasis;
    props.basis = 1;
    // Alone, the locked frame is not touched.
    m_set.AddTail(locked);
    m_set.ApplyFrameProperties(&m_t.doc, props);
    EXPECT_EQ(locked->m_basis, 0);
    EXPECT_EQ(locked->m_rect, (TRect{3000, 3000, 4000, 4000}));
    // After an unlocked frame moved, its rectangle comes from its unchanged basis and offsets.
    m_set.DeleteAllNodes();
    m_set.AddTail(moved);
    // The order matters: the unlocked frame has to come first for the locked one to be placed
    // anew.
    m_set.AddTail(locked);
    m_set.ApplyFrameProperties(&m_t.doc, props);
    EXPECT_EQ(moved->m_basis, 1);
    EXPECT_EQ(locked->m_basis, 0);
    // Left and top become the offsets 500 and 600; the size of 1000 by 1000 is kept, which gives
    // 1500 and 1600 for right and bottom.
    EXPECT_EQ(locked->m_rect, (TRect{500, 600, 1500, 1600}));
    EXPECT_TRUE(m_t.doc.IsModified());
    m_set.DeleteAllNodes();
}

// Grouping through the document's view: the group is anchored in the body text at the caret's
// paragraph, and the document keeps it all across a save and a reopen.
TEST_F(SelectionSetTest, GroupAndSelectSurvivesSaveAndReopen)
{
    fw::gditest::EnsureGuiApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto* line = new TCLine;
    line->EnsureNodes()->InsertText(QStringLiteral("Body text under the shapes.\n"), 0, 0);
    line->SetY(0);
    line->SetFlagByte(2, 0x01);
    m_body->GetLineList()->AddTail(line);
    ComposeParagraph(&m_t.doc, line, 1, 1);
    // Everything below anchors to this line, so the test stops here if composing gave it no
    // position.
    ASSERT_NE(line->GetY(), -1);

    TCZelOp* op = m_t.doc.GetZelOp();
    op->PlacePages(m_t.doc.GetBodyPages(), 1);
    TCImageView view(*op, 600, 800);
    TCFrame* a = Box({1500, 1200, 2500, 1800});
    TCFrame* b = Box({2600, 1200, 3500, 1800});
    TCFrame* c = Box({3600, 1200, 4500, 1800});
    // Puts three anchors into the one line; the count after grouping is measured against them.
    for (TCFrame* f : {a, b, c})
        f->SetAnchor(line, 0);
    TCSelectionSet& selection = *m_t.doc.m_selection;
    for (TCFrame* f : {c, a, b})
        selection.AddTail(f);
    ASSERT_TRUE(selection.GroupAndSelect(&m_t.doc, -1));
    TCFrame* group = selection.GetFirstFrame();
    ASSERT_EQ(selection.GetCount(), 1);
    EXPECT_EQ(group->m_type, TCFrame::kGroup);
    EXPECT_EQ(group->m_basis, 2);
    EXPECT_EQ(group->m_anchorLine, line) << "anchored at the paragraph under its corner";
    TCPosition anchor;
    ASSERT_TRUE(FindFramePosition(&m_t.doc, group->m_id, anchor, TCZelOp::kFullSearch));
    EXPECT_EQ(anchor.GetLine(), line);
    // The members' own anchors went with the grouping.
    int anchors = 0;
    // Of the three anchors set above only one may remain, and that is the group's.
    for (int i = 0; i < line->GetCharCount(); ++i)
        anchors += line->GetCharNode(uint16_t(i))->kind == 3;
    EXPECT_EQ(anchors, 1);
    TCPosition member;
    // With the extra search bit, a member that has no anchor of its own is found at its group's
    // anchor, so line and index must match the group's.
    ASSERT_TRUE(FindFramePosition(&m_t.doc, a->m_id, member, TCZelOp::kFullSearch | 0x800000));
    EXPECT_EQ(member.GetLine(), line);
    EXPECT_EQ(member.GetIndex(), anchor.GetIndex());
    const std::vector<int32_t> ids = Ids(group->GetGroupList());
    EXPECT_EQ(ids, (std::vector<int32_t>{a->m_id, b->m_id, c->m_id}));
    const int32_t groupId = group->m_id;
    const int anchorIndex = anchor.GetIndex();
    const QString path = dir.filePath("grouped.mrt");
    // Drops the node without touching the group, which stays in the document to be saved.
    selection.DeleteAllNodes();
    ASSERT_TRUE(m_t.doc.SaveToCompoundFile(path));

    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(path));
    TCFrame* again = FindDocumentFrame(&reopened, groupId);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_type, TCFrame::kGroup);
    EXPECT_EQ(Ids(again->GetGroupList()), ids);
    // Left 1500 comes from a and right 4500 from c; top and bottom are the same for all three.
    EXPECT_EQ(again->m_rect, (TRect{1500, 1200, 4500, 1800}));
    TCPosition reopenedAnchor;
    ASSERT_TRUE(FindFramePosition(&reopened, groupId, reopenedAnchor, TCZelOp::kFullSearch));
    EXPECT_EQ(reopenedAnchor.GetIndex(), anchorIndex);
    EXPECT_EQ(reopenedAnchor.GetLine()->GetFrame()->m_type, TCFrame::kBodyText);
    for (int32_t id : ids) {
        TCFrame* found = FindDocumentFrame(&reopened, id);
        ASSERT_NE(found, nullptr);
        // Finding the id is not enough: the frame must sit in the group's list, not beside the
        // group in the body's list.
        EXPECT_EQ(found->GetOwnerList(), again->GetGroupList());
    }
}

} // namespace
