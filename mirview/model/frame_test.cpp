/*
 * Checks what happens to frames and frame lists when they are stored to bytes and read back, and
 * how frames deal with damaged records, shape changes, layers and anchoring cycles. The record
 * tests share a fixture with an in-memory document and a log of the messages shown. They build
 * frames in memory or set fields at fixed record offsets, run them through Store and Load, then
 * compare bytes, text dumps, message numbers and fields. A single frame stored with Serialize
 * starts with a 12-byte element header, so record offset n lies at byte 12 + n.
 */
#include "model/frame.h"

#include <gtest/gtest.h>

#include "editing/charnode.h"
#include "framework/exceptions.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modeltest_p.h"
#include "model/pagearray.h"

using namespace modeltest;

namespace {

// The frame comes from plain new, so the caller has to pass it to a list's AddFrame. The default
// rectangle is 1000 wide and 700 high, and its left edge gives the x100 seen in the dumps.
TCFrame* Make(int type, int32_t id, TRect r = {100, 200, 1100, 900})
{
    auto* f = new TCFrame;
    f->m_type = uint8_t(type);
    f->m_id = id;
    f->m_rect = r;
    return f;
}

// Writes one line per frame in list order and recurses into group members, indenting two spaces
// per level. A text box with id 7 on page 1 that has a shape gives "7 t3 p1 x100 shape"; a frame
// without a page shows p0.
std::string Dump(const TCFrameList& list, int depth = 0)
{
    std::string s;
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f)) {
        s += std::string(size_t(depth) * 2, ' ') + std::to_string(f->m_id) + " t" + std::to_string(f->m_type) +
             " p" + std::to_string(f->GetPage() ? f->GetPage()->m_pageNumber : 0) + " x" + std::to_string(f->m_rect.left) +
             (f->GetGrapAtt() ? " shape" : "") + "\n";
        if (TCFrameList* members = f->GetGroupList())
            s += Dump(*members, depth + 1);
    }
    return s;
}

class FrameRecords : public ::testing::Test {
protected:
    ScopedFactories factories; // before the document, whose pages need header/footer settings
    MessageLog log;
    MemDoc doc;
    // Page numbers count from 1, so Body(1) is array index 0. The number is not checked here.
    TCPage* Body(int n) { return doc.GetBodyPages()->GetAt(n - 1); }
};

} // namespace

// Stores a list and a page's body frames, loads them into fresh lists and stores those again.
// Equal bytes show that nothing stored is lost or reordered on the way through.
TEST_F(FrameRecords, StoreLoadStoreGivesIdenticalBytesAndOrder)
{
    TCPage* page = Body(1);
    // Two columns in region 0 and three in region 1 make the five body frames counted after the
    // load.
    page->m_layout.m_columnCount[0] = 2;
    page->m_layout.m_columnCount[1] = 3;
    page->m_layout.m_regionSize[1] = 3000;
    for (int k = 0; k < 3; ++k)
        page->m_layout.m_columnWidth[1][k] = 1000 + k;
    page->m_layout.m_columnWidth[0][1] = 4000;
    page->m_layout.NumberColumns();
    page->CreateBodyFrames();

    TCFrameList list;
    TCFrame* box = Make(TCFrame::kTextBox, 7);
    auto shape = std::make_unique<TestShape>(0x11010b02);
    shape->code = 305;
    shape->m_pen.m_width = 55;
    shape->m_brush.m_colors = {1, 2, 3};
    box->SetGrapAtt(std::move(shape));
    box->EnsureLineList();
    box->m_angle = 12.5;
    box->m_corners[2] = {-5, 77};
    // The picture flag is masked out because a picture frame cannot be loaded without a picture
    // reader; the last part of UnreadableRecordsFailTheRead shows that failure.
    box->m_flags = 0x80001234 & ~TCFrame::kFlagPicture;
    box->m_reserved = 0xEE;
    list.AddFrame(box, TCFrame::kNoZOrder);
    // The groups nest two deep: 10 holds 11 and 20, and 20 holds 21 and 22. One level would not
    // show that reading and page assignment recurse.
    TCFrame* inner = Make(TCFrame::kGroup, 20);
    inner->SetContent(inner->CreateContent(TCFrame::kGroup));
    inner->GetGroupList()->AddFrame(Make(TCFrame::kTextBox, 21), TCFrame::kNoZOrder);
    inner->GetGroupList()->AddFrame(Make(TCFrame::kTextBox, 22), TCFrame::kNoZOrder);
    TCFrame* outer = Make(TCFrame::kGroup, 10);
    outer->SetContent(outer->CreateContent(TCFrame::kGroup));
    outer->GetGroupList()->AddFrame(Make(TCFrame::kTextBox, 11), TCFrame::kNoZOrder);
    outer->GetGroupList()->AddFrame(inner, TCFrame::kNoZOrder);
    list.AddFrame(outer, TCFrame::kNoZOrder);
    for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f))
        f->EnsureLineList();
    list.SetPage(page, nullptr, 4);
    // Frame 21 sits two groups down, so this proves that SetPage on the outer list reaches nested
    // members. Members without a page would show p0 in the dumps.
    EXPECT_EQ(inner->GetGroupList()->GetFirst()->GetPage(), page);

    // Both lists go into one archive back to back, so the load has to read them in the same order,
    // and the first must consume exactly its own bytes.
    auto storeBoth = [&](TCFrameList& a, TCFrameList& b) {
        return Store([&](fw::Archive& ar) {
            a.Serialize(ar);
            b.Serialize(ar);
        }, &doc);
    };
    const std::vector<uint8_t> first = storeBoth(list, page->GetBodyFrames());
    TCFrameList readList, readBody;
    Load(first, [&](fw::Archive& ar) {
        readList.Serialize(ar);
        readBody.Serialize(ar);
    }, &doc);
    EXPECT_TRUE(log.shown.empty());
    EXPECT_EQ(storeBoth(readList, readBody), first);
    EXPECT_EQ(Dump(readList), Dump(list));
    // Comparing two dumps would pass if both were wrong in the same way, so the expected text is
    // also spelled out.
    EXPECT_EQ(Dump(readList), "7 t3 p1 x100 shape\n10 t1 p1 x100\n  11 t3 p1 x100\n  20 t1 p1 x100\n    21 t3 p1 x100\n"
                              "    22 t3 p1 x100\n");
    ASSERT_EQ(readBody.GetCount(), 5);
    EXPECT_EQ(Dump(readBody), Dump(page->GetBodyFrames()));

    // The byte comparison cannot notice a field that neither storing nor loading handles, so some
    // values are checked on the loaded frame itself.
    TCFrame* back = readList.GetFirst();
    auto* backShape = dynamic_cast<TestShape*>(back->GetGrapAtt());
    ASSERT_NE(backShape, nullptr);
    EXPECT_EQ(backShape->code, 305);
    EXPECT_EQ(backShape->m_brush.m_colors, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(back->m_angle, 12.5);
    EXPECT_EQ(back->m_corners[2], (TPoint{-5, 77}));
    // Owner links must point at the newly loaded frames, not at the ones that were stored.
    EXPECT_EQ(back->GetLineList()->GetOwnerFrame(), back);
    TCFrame* readInner = readList.GetLast()->GetGroupList()->GetLast();
    EXPECT_EQ(readInner->GetGroupList()->GetOwnerFrame(), readInner);
}

// The sign of the stored reference selects the array: negative means master pages, zero the web
// page, positive body pages. So -3 gives master index 2 and 1 gives body index 0.
TEST_F(FrameRecords, PageReferenceChoosesTheArray)
{
    for (int i = 0; i < 3; ++i)
        doc.GetMasterPages()->InsertPage(doc.GetMasterPages()->GetSize(), std::make_unique<TCPage>());
    // The document starts with one master page, so three more make four. The assertion guards the
    // GetAt(2) calls that follow.
    ASSERT_EQ(doc.GetMasterPages()->GetSize(), 4);

    struct Case { int32_t ref; TCPage* expected; int32_t number; } cases[] = {
        {-3, doc.GetMasterPages()->GetAt(2), 3},
        {0, doc.GetWebPages()->GetAt(0), 0},
        {1, Body(1), 1},
        {2, nullptr, 2},   // beyond the body array
        {-9, nullptr, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        TCFrame f;
        fw::RecordBuffer r(TCFrame::kFixedSize);
        r.I32(0, c.ref);
        r.U8(12, TCFrame::kRectangle);
        // The record is handed over directly and claims no content, so the archive can be empty.
        Load({}, [&](fw::Archive& ar) { f.SerializeRecord(ar, r.bytes()); }, &doc);
        EXPECT_EQ(f.GetPage(), c.expected);
        // The number is kept without its sign even if no page is found: -9 leaves a null page and
        // m_page 9.
        EXPECT_EQ(f.m_page, c.number);
    }

    // Storing gives master pages back their negative reference.
    TCFrame f;
    f.SetPage(doc.GetMasterPages()->GetAt(2), 0);
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { f.Serialize(ar); }, &doc);
    // Skips the 12-byte element header to reach the page reference at record offset 0.
    EXPECT_EQ(fw::RecordView(bytes).I32(12), -3);
}

TEST_F(FrameRecords, FramesWithoutAPageAreDroppedUnlessAClipIsRead)
{
    TCFrameList list;
    TCFrame* f = Make(TCFrame::kRectangle, 1);
    list.AddFrame(f, TCFrame::kNoZOrder);
    f->SetPage(Body(1), 0);
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { list.Serialize(ar); }, &doc);
    // Page reference 5 names no body page.
    fw::PutU32(bytes.data() + 12 + 4 + 12, 5);
    // The count record still says one frame, so the empty result comes from dropping the frame and
    // not from a shorter list.
    TCFrameList read;
    Load(bytes, [&](fw::Archive& ar) { read.Serialize(ar); }, &doc);
    EXPECT_EQ(read.GetCount(), 0);
    // The same bytes are read again into the list that is still empty, so a count of 1 comes from
    // this second load.
    doc.m_clipLoading = true;
    Load(bytes, [&](fw::Archive& ar) { read.Serialize(ar); }, &doc);
    EXPECT_EQ(read.GetCount(), 1);
}

TEST_F(FrameRecords, VersionSevenInlineFramesLoseTopAndBottomMargins)
{
    // Both levels read the same record, with margins 11, 22, 33, 44 at offsets 40 to 52 and flag
    // 0x200. Level 7 gives 11, 0, 33, 0, while level 10 keeps the four values.
    for (uint16_t level : {uint16_t(7), uint16_t(10)}) {
        SCOPED_TRACE(level);
        // The format level belongs to the document and not to the record, so it has to be set
        // before the load.
        doc.m_nodeFormatLevel = level;
        TCFrame f;
        fw::RecordBuffer r(TCFrame::kFixedSize);
        r.I32(0, 1);
        r.I32(40, 11);
        r.I32(44, 22);
        r.I32(48, 33);
        r.I32(52, 44);
        r.U32(112, 0x200);
        Load({}, [&](fw::Archive& ar) { f.SerializeRecord(ar, r.bytes()); }, &doc);
        EXPECT_EQ(f.m_margins, level == 7 ? (TRect{11, 0, 33, 0}) : (TRect{11, 22, 33, 44}));
    }
}

TEST_F(FrameRecords, PresentationSettingsAtDefaultsAreNotWritten)
{
    TCFrame f;
    f.m_id = 5;
    auto p = std::make_unique<TestAttachment>();
    // Zero counts as the default value for this attachment, so the frame should be stored as if it
    // had none.
    p->value = 0;
    f.SetPresentation(std::move(p));
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { f.Serialize(ar); }, &doc);
    EXPECT_EQ(bytes.size(), 12u + TCFrame::kFixedSize);
    // Storing changes the frame here: a presentation at its defaults is removed from the object as
    // well as left out of the bytes.
    EXPECT_EQ(f.GetPresentation(), nullptr);

    auto q = std::make_unique<TestAttachment>();
    q->value = 3;
    f.SetPresentation(std::move(q));
    bytes = Store([&](fw::Archive& ar) { f.Serialize(ar); }, &doc);
    TCFrame back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); }, &doc);
    auto* read = dynamic_cast<TestAttachment*>(back.GetPresentation());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->value, 3u);
    // The attachment ends up with the id of the frame that was read, which is the 5 set before
    // storing.
    EXPECT_EQ(read->frameId, 5);
}

TEST_F(FrameRecords, UnreadableRecordsFailTheRead)
{
    // Starts each record from zeros with page reference 1, so the edit supplies the one thing that
    // makes it unreadable.
    auto recordWith = [](auto edit) {
        fw::RecordBuffer r(TCFrame::kFixedSize);
        r.I32(0, 1);
        edit(r);
        return r.bytes();
    };
    struct Case { const char* name; std::vector<uint8_t> record; } cases[] = {
        {"unknown shape tag", recordWith([](fw::RecordBuffer& r) { r.U32(116, 0x11010bff); })},
        {"drawing content without a reader", recordWith([](fw::RecordBuffer& r) { r.U8(12, 7); r.U8(122, 1); })},
        {"content for a type that has none", recordWith([](fw::RecordBuffer& r) { r.U8(12, 12); r.U8(122, 1); })},
        {"record information without a reader", recordWith([](fw::RecordBuffer& r) { r.U8(121, 1); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log accumulates, so it is cleared for each case; otherwise the exact match on a
        // single 9606 would fail from the second case on.
        log.shown.clear();
        TCFrame f;
        EXPECT_THROW(Load({}, [&](fw::Archive& ar) { f.SerializeRecord(ar, c.record); }, &doc), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{9606});
    }

    // A picture frame needs the picture reader.
    fw::RecordBuffer count(4);
    // The list reader takes the number of frames from this record, so it must say 1 for the
    // following frame record to be read.
    count.I32(0, 1);
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) {
        WriteModelElement(ar, TCFrameList::kCountTag, count);
        WriteModelElement(ar, TCFrame::kTag, fw::RecordBuffer(TCFrame::kFixedSize));
    });
    // The offset skips the count element (12 + 4) and the frame's header (12) to reach the flags
    // at record offset 112. Flags are stored low byte first, so 0x80 in the second byte is bit 15.
    bytes[12 + 4 + 12 + 112 + 1] = 0x80; // flags bit 15
    log.shown.clear();
    TCFrameList list;
    EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { list.Serialize(ar); }, &doc), fw::UserException);
    // A failure inside a list is reported once with the list's number 9605, not with the 9606 of a
    // single record.
    EXPECT_EQ(log.Ids(), std::vector<int>{9605});
}

TEST_F(FrameRecords, ContentThatFailsToReadIsDroppedAndTheReadGoesOn)
{
    // A text box whose line list is damaged: message 175 with the type, no content, no throw.
    fw::RecordBuffer r(TCFrame::kFixedSize);
    r.I32(0, 1);
    r.U8(12, TCFrame::kTextBox);
    r.U8(122, 1);
    TCFrame f;
    // Two bytes are too few for a line list. Unlike the record faults in
    // UnreadableRecordsFailTheRead, damaged content costs the frame its content but not the load.
    Load({0xde, 0xad}, [&](fw::Archive& ar) { f.SerializeRecord(ar, r.bytes()); }, &doc);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].first, 175);
    // The message argument is the frame type, and 3 is the text box.
    EXPECT_EQ(log.shown[0].second, std::vector<int>{3});
    // GetContent can alter a frame, as NewFrameAndDrawingRepair shows, so the test looks through
    // PeekContent.
    EXPECT_EQ(f.PeekContent(), nullptr);
    EXPECT_EQ(f.GetPage(), Body(1));
}

TEST_F(FrameRecords, ShapeCodeKeepsOrReplacesTheShapeByFamily)
{
    TCFrame f;
    f.m_rect = {0, 0, 2000, 1000};
    f.SetShapeCode(302);
    auto* placard = dynamic_cast<TestShape*>(f.GetGrapAtt());
    ASSERT_NE(placard, nullptr);
    EXPECT_EQ(placard->GetShapeTag(), 0x11010b02u);
    EXPECT_EQ(f.m_insets, (TRect{100, 100, 100, 100}));
    placard->m_pen.m_width = 77;
    placard->m_shade.m_offsetX = -4;

    // 302 and 305 belong to the same family, so the shape object stays and takes the new code.
    f.SetShapeCode(305);
    EXPECT_EQ(f.GetGrapAtt(), placard);
    EXPECT_EQ(placard->code, 305);

    // 410 needs another shape class, so a new object replaces the old one and takes over its pen
    // and shade. The placard pointer must not be used from here on.
    f.SetShapeCode(410);
    auto* tag = dynamic_cast<TestShape*>(f.GetGrapAtt());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetShapeTag(), 0x11010b03u);
    EXPECT_EQ(tag->m_pen.m_width, 77);
    EXPECT_EQ(tag->m_shade.m_offsetX, -4);

    // Checks range edges: 318 is still family 1 while 319 is already family 6. A code outside the
    // known ranges, such as 999, gives 0.
    EXPECT_EQ(TCFrame::GetShapeFamily(318), 1);
    EXPECT_EQ(TCFrame::GetShapeFamily(241), 2);
    EXPECT_EQ(TCFrame::GetShapeFamily(319), 6);
    EXPECT_EQ(TCFrame::GetShapeFamily(621), 5);
    EXPECT_EQ(TCFrame::GetShapeFamily(999), 0);
}

TEST_F(FrameRecords, DeeplyNestedGroupsAreCutOffCleanly)
{
    // A chain of groups deeper than any document needs: the innermost group that is too deep
    // fails as damaged content (its list's message, then the content message) and the groups
    // above it load without it.
    TCFrameList list;
    TCFrameList* at = &list;
    for (int i = 0; i < 80; ++i) {
        TCFrame* g = at->AddFrame(Make(TCFrame::kGroup, i + 1), TCFrame::kNoZOrder);
        // A group without a page would be dropped on load, which would cut the chain for the wrong
        // reason.
        g->SetPage(Body(1), 0);
        g->SetContent(g->CreateContent(TCFrame::kGroup));
        at = g->GetGroupList();
    }
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { list.Serialize(ar); }, &doc);
    TCFrameList read;
    Load(bytes, [&](fw::Archive& ar) { read.Serialize(ar); }, &doc);
    // One pair of messages means the failure is absorbed at the level where it happens and does
    // not repeat in the groups above.
    EXPECT_EQ(log.Ids(), (std::vector<int>{9605, 175}));
    int depth = 0;
    // Follows the first member of each group down. Groups 1 to 64 survive, and the 64th has lost
    // the content that held the 65th.
    for (TCFrame* f = read.GetFirst(); f; f = f->GetGroupList() ? f->GetGroupList()->GetFirst() : nullptr)
        ++depth;
    EXPECT_EQ(depth, 64);
}

TEST(Frame, LayerIndexCountsWithinTheLayer)
{
    TCFrameList list;
    TCFrame* frames[5];
    const uint32_t flags[5] = {TCFrame::kFlagBehindText, 0, TCFrame::kFlagBehindText, 0, TCFrame::kFlagBehindText};
    for (int i = 0; i < 5; ++i) {
        frames[i] = list.AddFrame(new TCFrame, TCFrame::kNoZOrder);
        frames[i]->m_flags = flags[i];
    }
    // Frames 0, 2 and 4 lie behind the text and count down from the top one: 4 is -1, 2 is -2 and
    // 0 is -3. Frames 1 and 3 count up from 0, so 3 gives 1.
    EXPECT_EQ(frames[2]->GetLayerIndex(), -2);
    EXPECT_EQ(frames[4]->GetLayerIndex(), -1);
    EXPECT_EQ(frames[0]->GetLayerIndex(), -3);
    EXPECT_EQ(frames[3]->GetLayerIndex(), 1);
    TCFrame alone;
    EXPECT_EQ(alone.GetLayerIndex(), 0);
}

TEST(Frame, NewFrameAndDrawingRepair)
{
    TCFrame f;
    EXPECT_EQ(f.m_zOrder, TCFrame::kNoZOrder);
    EXPECT_EQ(f.m_corners[2], (TPoint{1000, 1000}));
    EXPECT_EQ(f.GetPageKind(), -1);

    // Without a registered drawing object an empty line frame becomes type 6 with no content.
    f.m_type = TCFrame::kLine;
    // Asking for the content is what triggers the repair, so the type has to be checked after this
    // call.
    EXPECT_EQ(f.GetContent(), nullptr);
    EXPECT_EQ(f.m_type, TCFrame::kRoundRect);
}

TEST_F(FrameRecords, TextBoxesAnchoredInEachOthersTextTakeThePageOnce)
{
    // Two in-text boxes, each anchored in the other's text: a stored cycle.
    TCFrame* a = Make(TCFrame::kTextBox, 41);
    TCFrame* b = Make(TCFrame::kTextBox, 42);
    for (auto [frame, other] : {std::pair{a, b}, std::pair{b, a}}) {
        doc.GetBodyAnchoredFrames()->AddFrame(frame, TCFrame::kNoZOrder);
        frame->SetPage(Body(1), 0);
        frame->EnsureLineList();
        auto* line = new TCLine;
        // A node of kind 3 whose value is the other frame's id is how text refers to an anchored
        // frame, so a's text names b and b's text names a.
        line->EnsureNodes()->Add(MakeCharNode(uint32_t(other->m_id), 0, 3));
        frame->GetLineList()->AddTail(line);
    }
    doc.GetBodyPages()->InsertPage(2, std::make_unique<TCPage>(doc.GetBodyPages()));
    // Moving a also moves b, which is anchored in a's text, and b's text leads back to a. The call
    // must stop there instead of recursing without end.
    a->SetPage(Body(2), 2);
    EXPECT_EQ(a->GetPage(), Body(2));
    EXPECT_EQ(b->GetPage(), Body(2));
}
