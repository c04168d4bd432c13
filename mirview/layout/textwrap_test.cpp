#include "layout/textwrap.h"

#include <QScopedValueRollback>
#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "layout/navigation_testdoc.h"
#include "layout/reflow.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

constexpr uint32_t kDocAnchoredFrames = 0x40;

void SetWrap(TCFrame* f, int side, int inlineWrap = 0, int placement = 0)
{
    f->m_flags = (f->m_flags & ~0x3F0u) | uint32_t(side) << 4 | uint32_t(inlineWrap) << 6 | uint32_t(placement) << 8;
}

// A page of a hand-built document with one body frame (1000..11000 x 1000..15000) and one line.
struct WrapDoc : TestDoc {
    TCPage* page = AddPage();
    TCFrame* body = AddFrame(page, TCFrame::kBodyText);
    TCLine* line = AddLine(body, "text", true, true);
    WrapDoc() { body->m_rect = {1000, 1000, 11000, 15000}; }

    // A header-list frame with a wrap side, rectangle and outer margins.
    TCFrame* AddLayoutFrame(int side, TRect rect, TRect margins = {})
    {
        TCFrame* f = AddFrame(page, TCFrame::kTextBox, &page->GetLayoutFrames());
        f->m_rect = rect;
        f->m_margins = margins;
        SetWrap(f, side);
        return f;
    }
    // A floating frame of the anchored list, placed on the page at the rectangle, whose anchor
    // node sits in the line.
    TCFrame* AnchorIn(TCLine* l, int side, TRect rect, TCPage* on)
    {
        TCFrame* f = AddFrame(on, TCFrame::kTextBox, doc.GetBodyAnchoredFrames());
        f->m_rect = rect;
        f->m_basis = 0;
        f->m_offsetX = rect.left;
        f->m_offsetY = rect.top;
        SetWrap(f, side);
        l->GetNodes()->Add(MakeCharNode(uint32_t(f->m_id), 0, 3));
        l->SetLineFlag(1, 1);
        return f;
    }
    int Segments(const TRect& band, TCLineSegments& segs)
    {
        return ComputeLineSegments(&doc, body, line, band, page, segs);
    }
};

const TRect kBand{1000, 3000, 11000, 3300};

} // namespace

TEST(TextWrap, SubtractingRegionsFromAStretch)
{
    struct Case {
        const char* name;
        TCWrapRegions regions;
        TCLineSegments expected;
    };
    const Case cases[] = {
        {"no region", {}, {{0, 1000}}},
        {"middle region splits", {{400, 0, 600, 10}}, {{0, 400}, {600, 1000}}},
        {"touching the start only", {{-100, 0, 0, 10}}, {{0, 1000}}},
        {"touching the end only", {{1000, 0, 1200, 10}}, {{0, 1000}}},
        {"over the start", {{-100, 0, 300, 10}}, {{300, 1000}}},
        {"over the end", {{700, 0, 1300, 10}}, {{0, 700}}},
        {"whole stretch", {{-5, 0, 1005, 10}}, {}},
        {"overlapping pair equals union", {{200, 0, 500, 10}, {400, 0, 700, 10}}, {{0, 200}, {700, 1000}}},
        {"union of the same pair", {{200, 0, 700, 10}}, {{0, 200}, {700, 1000}}},
        {"second region cuts a later piece", {{200, 0, 300, 10}, {800, 0, 900, 10}},
         {{0, 200}, {300, 800}, {900, 1000}}},
        {"empty region takes nothing", {{600, 0, 400, 10}}, {{0, 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCLineSegments segs;
        EXPECT_EQ(SubtractWrapRegions(c.regions, 0, 1000, segs), int(c.expected.size()));
        EXPECT_EQ(segs, c.expected);
    }
    // The vertical variant cuts by the regions' top and bottom.
    TCLineSegments segs;
    EXPECT_EQ(SubtractWrapRegionsVertical({{0, 400, 10, 600}}, 0, 1000, segs), 2);
    EXPECT_EQ(segs, (TCLineSegments{{0, 400}, {600, 1000}}));
}

TEST(TextWrap, SegmentAccessors)
{
    TCLineSegments segs{{0, 0}, {100, 300}, {0, 0}, {500, 900}};
    EXPECT_EQ(FindNextLineSegment(segs, 0), 1);
    EXPECT_EQ(FindNextLineSegment(segs, 2), 3);
    EXPECT_EQ(FindNextLineSegment(segs, 4), -1);
    EXPECT_EQ(FindNextLineSegment(segs, -1), -1);
    int32_t start = 0, width = 0;
    ASSERT_EQ(GetLineSegment(segs, 3, start, width), 1);
    EXPECT_EQ(start, 500);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(GetLineSegment(segs, 4, start, width), 0);
    EXPECT_EQ(SetLineSegment(segs, 10, 20), 1);
    EXPECT_EQ(segs, (TCLineSegments{{10, 20}}));
}

TEST(TextWrap, PageRecordsCutTheBandBySide)
{
    struct Case {
        const char* name;
        int side;
        TRect rect;
        TCLineSegments expected;
    };
    const Case cases[] = {
        {"side 1 in the middle: two segments around the grown frame", 1, {5000, 2500, 6000, 3500},
         {{1000, 4900}, {6200, 11000}}},
        {"side 1 outside the band", 1, {5000, 3400, 6000, 4000}, {{1000, 11000}}},
        {"side 1 touching the band's top edge", 1, {5000, 2000, 6000, 2900}, {{1000, 11000}}},
        {"side 2 blocks the band", 2, {5000, 2500, 6000, 3500}, {}},
        {"side 3 is stored but ignored", 3, {5000, 2500, 6000, 3500}, {{1000, 11000}}},
        {"side 0 gets no record", 0, {5000, 2500, 6000, 3500}, {{1000, 11000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrapDoc d;
        // Margins 100 left, 200 right; the band's top edge sits at 3000.
        d.AddLayoutFrame(c.side, c.rect, {100, 100, 200, 100});
        RebuildRunAroundArray(d.page);
        EXPECT_EQ(GetRunAroundArray(d.page)->GetCount(), c.side ? 1 : 0);
        TCLineSegments segs;
        EXPECT_EQ(d.Segments(kBand, segs), int(c.expected.size()));
        EXPECT_EQ(segs, c.expected);
    }
}

TEST(TextWrap, BlockingFrameMovesTheLineBelowIt)
{
    WrapDoc d;
    d.AddLayoutFrame(2, {5000, 2500, 6000, 3500}, {0, 0, 0, 150});
    RebuildRunAroundArray(d.page);
    TCLineSegments segs;
    // The band is blocked while it reaches into the grown frame; below it, free again.
    EXPECT_EQ(d.Segments({1000, 3500, 11000, 3651}, segs), 0);
    EXPECT_EQ(d.Segments({1000, 3650, 11000, 3950}, segs), 1);
    EXPECT_EQ(segs, (TCLineSegments{{1000, 11000}}));
    // Room below a line stops at the blocking frame's top.
    EXPECT_EQ(GetRoomBelowLine(&d.doc, d.page, d.body, 1000), 500);
    EXPECT_EQ(GetRoomBelowLine(&d.doc, d.page, d.body, 2000), 12000);
}

TEST(TextWrap, MoreThanFiftyRegionsAreAllHonoured)
{
    WrapDoc d;
    for (int i = 0; i < 60; ++i)
        d.AddLayoutFrame(1, {1100 + 150 * i, 2000, 1150 + 150 * i, 4000});
    RebuildRunAroundArray(d.page);
    ASSERT_EQ(GetRunAroundArray(d.page)->GetCount(), 60);
    TCLineSegments segs;
    ASSERT_EQ(d.Segments(kBand, segs), 61);
    EXPECT_EQ(segs.front(), (TCLineSegment{1000, 1100}));
    EXPECT_EQ(segs[59], (TCLineSegment{1000 + 150 * 59, 1100 + 150 * 59}));
    EXPECT_EQ(segs.back(), (TCLineSegment{1150 + 150 * 59, 11000}));
    // A blocking record after the first fifty still blocks.
    d.AddLayoutFrame(2, {9000, 2000, 9100, 4000});
    RebuildRunAroundArray(d.page);
    EXPECT_EQ(d.Segments(kBand, segs), 0);
}

TEST(TextWrap, FramesAnchoredInTheText)
{
    WrapDoc d;
    TCFrame* side1 = d.AnchorIn(d.line, 1, {3000, 2000, 4000, 5000}, d.page);
    side1->m_margins = {50, 0, 50, 0};
    TCLineSegments segs;
    EXPECT_EQ(d.Segments(kBand, segs), 2);
    EXPECT_EQ(segs, (TCLineSegments{{1000, 2950}, {4050, 11000}}));

    // A blocking anchored frame that meets the band across the line takes the whole band.
    WrapDoc b;
    b.AnchorIn(b.line, 2, {3000, 3200, 4000, 5000}, b.page);
    EXPECT_EQ(b.Segments(kBand, segs), 0);

    // Text on an earlier page anchors a frame: lines of this page do not see it.
    WrapDoc p;
    TCPage* second = p.AddPage();
    TCFrame* body2 = p.AddFrame(second, TCFrame::kBodyText);
    body2->m_rect = p.body->m_rect;
    TCLine* line2 = TestDoc::AddLine(body2, "next", true, true);
    p.AnchorIn(p.line, 1, {3000, 2000, 4000, 5000}, second);
    EXPECT_EQ(ComputeLineSegments(&p.doc, body2, line2, kBand, second, segs), 1);
    EXPECT_EQ(segs, (TCLineSegments{{1000, 11000}}));
}

TEST(TextWrap, InTextFrameOfAnEarlierLineReachesDown)
{
    WrapDoc d;
    TCLine* next = TestDoc::AddLine(d.body, "below", true, true);
    d.line->SetY(1500);
    d.line->SetDescent(2500); // bottom 4000 from the frame top: reaches every band above 5000
    TCFrame* inText = d.AnchorIn(d.line, 0, {2000, 2000, 3000, 4500}, d.page);
    SetWrap(inText, 0, 1, 3);
    inText->m_margins = {100, 999, 100, 999}; // only the margins along the line count
    TCLineSegments segs;
    EXPECT_EQ(ComputeLineSegments(&d.doc, d.body, next, kBand, d.page, segs), 2);
    EXPECT_EQ(segs, (TCLineSegments{{1000, 1900}, {3100, 11000}}));
    // Without the inline wrap value the frame is only a character of its line.
    SetWrap(inText, 0, 0, 3);
    EXPECT_EQ(ComputeLineSegments(&d.doc, d.body, next, kBand, d.page, segs), 1);
}

// Lines asked for one after the other, as the composer lays them out: the remembered walks give
// every line the segments a walk from the page top gives, also after an anchor line goes.
TEST(TextWrap, RememberedWalksGiveTheSegmentsOfAWalkFromThePageTop)
{
    WrapDoc d;
    std::vector<TCLine*> lines {d.line};
    for (int i = 1; i < 60; ++i)
        lines.push_back(TestDoc::AddLine(d.body, "text", true, true));
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i]->SetY(int32_t(300 * i));
        lines[i]->SetDescent(60);
    }
    // Every seventh line anchors a floating frame further down the page; every fifth from the
    // third stands an in-text frame in its text that reaches into the next line's band.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i % 7 == 1) {
            const int32_t top = 1000 + int32_t(300 * i) + 600;
            TCFrame* f = d.AnchorIn(lines[i], 1, {1000 + int32_t(100 * (i % 5)), top, 3000, top + 900}, d.page);
            f->m_anchorLine = lines[i];
        } else if (i % 5 == 3) {
            lines[i]->SetDescent(500);
            const int32_t x = 5000 + int32_t(200 * (i % 4));
            const int32_t top = 1000 + int32_t(300 * i);
            TCFrame* f = d.AnchorIn(lines[i], 0, {x, top, x + 700, top + 900}, d.page);
            SetWrap(f, 0, 1, 3);
            f->m_anchorLine = lines[i];
        }
    }
    auto walk = [&](bool memo) {
        SetTextWrapWalkMemo(memo);
        std::vector<TCLineSegments> out;
        for (TCLine* l : lines) {
            const TRect band{1000, 1000 + l->GetY(), 11000, 1000 + l->GetY() + 300};
            TCLineSegments segs;
            ComputeLineSegments(&d.doc, d.body, l, band, d.page, segs);
            out.push_back(segs);
        }
        // What was remembered stays for the next call.
        if (!memo)
            SetTextWrapWalkMemo(true);
        return out;
    };
    const std::vector<TCLineSegments> plain = walk(false);
    const auto cut = std::count_if(plain.begin(), plain.end(), [](const TCLineSegments& s) { return s.size() > 1; });
    EXPECT_GE(cut, 10) << "frames of both kinds must cut bands";
    const auto inTextCut = std::count_if(plain.begin(), plain.end(), [](const TCLineSegments& s) {
        return std::any_of(s.begin(), s.end(), [](const TCLineSegment& g) { return g.start >= 5700 && g.start <= 6300; });
    });
    EXPECT_GE(inTextCut, 5) << "the in-text frames must cut the bands below their lines";
    EXPECT_EQ(walk(true), plain);
    // An anchor line goes (its frame with it) after a remembered run: asking for the last line
    // again must not follow the remembered line.
    TCLine* gone = lines[8];
    TCFrame* itsFrame = d.doc.FindFrameById(int32_t(gone->GetCharNode(uint16_t(gone->GetCharCount() - 1))->value));
    ASSERT_TRUE(itsFrame && itsFrame->m_anchorLine == gone);
    // Reaching down the whole page, the frame would cut the last band were its line followed.
    itsFrame->m_rect = {1000, 1000, 2000, 40000};
    itsFrame->m_offsetX = 1000;
    itsFrame->m_offsetY = 1000;
    lines.erase(lines.begin() + 8);
    d.body->GetLineList()->RemoveLine(gone);
    delete gone;
    itsFrame->m_anchorLine = nullptr;
    const TRect band{1000, 1000 + lines.back()->GetY(), 11000, 1000 + lines.back()->GetY() + 300};
    TCLineSegments remembered;
    ComputeLineSegments(&d.doc, d.body, lines.back(), band, d.page, remembered);
    EXPECT_EQ(remembered, walk(false).back());
    EXPECT_EQ(walk(true), walk(false));
}

TEST(TextWrap, RecordsFollowFramesAndRoundTrip)
{
    WrapDoc d;
    TCFrame* f = d.AddLayoutFrame(1, {100, 200, 300, 400}, {10, 20, 30, 40});
    f->m_flags |= 0x80; // inline wrap value 2
    AddFrameToRunAround(d.page, f);
    TCRunAroundArray* array = GetRunAroundArray(d.page);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetCount(), 1);
    EXPECT_EQ(array->GetAt(0), (TCRunAround{uint32_t(f->m_id), 90, 180, 330, 440, 1, 2, 0, 0}));
    // Wider margins move the record by the same amounts, in place.
    AddFrameToRunAround(d.page, d.AddLayoutFrame(1, {0, 0, 10, 10}));
    f->m_margins = {110, 20, 30, 40};
    RebuildRunAroundArray(d.page);
    ASSERT_EQ(array->GetCount(), 2);
    EXPECT_EQ(array->FindByFrameId(uint32_t(f->m_id)), 0);
    EXPECT_EQ(array->GetAt(0).m_left, -10);

    const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { array->Serialize(ar); });
    TCRunAroundArray back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.Records(), array->Records());
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
}

TEST(TextWrap, PageStoresItsRecordsAfterItsRecord)
{
    ScopedFactories factories;
    MessageLog log;
    RegisterTextWrapFactories();
    MemDoc doc;
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    page->CreateBodyFrames();
    auto* f = new TCFrame;
    f->m_type = TCFrame::kHeader;
    f->m_id = 7;
    f->m_rect = {-5, 6, 70000, 80000};
    SetWrap(f, 2);
    page->GetLayoutFrames().AddFrame(f, TCFrame::kNoZOrder);
    f->SetPage(page, 0);
    RebuildRunAroundArray(page);
    const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { page->Serialize(ar); }, &doc);

    auto read = std::make_unique<TCPage>(doc.GetBodyPages());
    TCPage* r = read.get();
    doc.GetBodyPages()->InsertPage(1, std::move(read));
    Load(bytes, [&](fw::Archive& ar) { r->Serialize(ar); }, &doc);
    EXPECT_TRUE(log.shown.empty());
    ASSERT_NE(GetRunAroundArray(r), nullptr);
    EXPECT_EQ(GetRunAroundArray(r)->Records(), GetRunAroundArray(page)->Records());
}

TEST(TextWrap, DamagedRecordsFailTheRead)
{
    MessageLog log;
    // The count claims a third record that the tail does not hold.
    const std::vector<uint8_t> bytes = Store([](fw::Archive& ar) {
        fw::RecordBuffer fixed(TCRunAroundArray::kFixedSize);
        fixed.U32(0, 3);
        const std::vector<uint8_t> tail(2 * TCRunAround::kSize, 1);
        WriteModelElement(ar, TCRunAroundArray::kTag, fixed, tail);
    });
    TCRunAroundArray back;
    EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); }), fw::UserException);
    EXPECT_EQ(log.Ids(), std::vector<int>{TCRunAroundArray::kReadFailedMessage});
    EXPECT_EQ(back.GetCount(), 0);
}

TEST(TextWrap, PageAnchoredFramesAndGroupsJoinTheRecords)
{
    WrapDoc d;
    TCFrame* loose = d.AddFrame(d.page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    SetWrap(loose, 1);
    TCFrame* group = d.AddFrame(d.page, TCFrame::kGroup, d.doc.GetBodyAnchoredFrames());
    group->SetContent(std::make_unique<TCFrameList>());
    TCFrame* inner = d.AddFrame(d.page, TCFrame::kGroup, group->GetGroupList());
    inner->SetContent(std::make_unique<TCFrameList>());
    TCFrame* member = d.AddFrame(d.page, TCFrame::kRectangle, inner->GetGroupList());
    SetWrap(member, 2);
    TCFrame* anchoredInText = d.AddFrame(d.page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    SetWrap(anchoredInText, 1);
    anchoredInText->m_anchorLine = d.line;
    SetWrap(d.body, 1); // body frames never get records here

    EXPECT_EQ(FrameHasWrapSide(group), 1);
    EXPECT_EQ(FrameHasWrapSide(inner->GetGroupList()->GetFirst()), 1);
    EXPECT_EQ(FrameHasWrapSide(nullptr), 0);

    RebuildRunAroundArray(d.page);
    EXPECT_EQ(GetRunAroundArray(d.page)->GetCount(), 0); // the document does not take them in
    d.doc.m_flags2 |= kDocAnchoredFrames;
    RebuildRunAroundArray(d.page);
    const TCRunAroundArray* array = GetRunAroundArray(d.page);
    ASSERT_EQ(array->GetCount(), 2);
    EXPECT_GE(array->FindByFrameId(uint32_t(loose->m_id)), 0);
    EXPECT_GE(array->FindByFrameId(uint32_t(member->m_id)), 0);
}

TEST(TextWrap, HeaderAndFootAreaLimits)
{
    WrapDoc d;
    TCFrame* header = d.AddFrame(d.page, TCFrame::kHeader, &d.page->GetLayoutFrames());
    header->m_rect = {1000, 500, 11000, 1300};
    TCFrame* footer = d.AddFrame(d.page, TCFrame::kFooter, &d.page->GetLayoutFrames());
    footer->m_rect = {1000, 14000, 11000, 16000};
    EXPECT_EQ(GetHeaderOverlap(d.page, d.body), 300);
    EXPECT_EQ(GetFootAreaOverlap(d.page, d.body), 1000);
    EXPECT_EQ(GetFootAreaTop(d.page, d.body), 14000);
    // The note area of the body frame's own id wins over the footer.
    TCFrame* notes = d.AddFrame(d.page, TCFrame::kFootnoteArea, &d.page->GetLayoutFrames());
    notes->m_id = 77;
    notes->m_rect = {1000, 13000, 11000, 14000};
    d.body->m_ownerFrameId = 77;
    EXPECT_EQ(GetFootAreaTop(d.page, d.body), 13000);
    header->m_rect.bottom = 900;
    EXPECT_EQ(GetHeaderOverlap(d.page, d.body), 0);
}

TEST(TextWrap, PageReflowPullsTextIntoAnEmptyBodyFrame)
{
    struct Calls {
        std::vector<std::pair<TCLine*, TCLine*>> reflows;
        TCLine* movedFrom = nullptr;
    } calls;
    QScopedValueRollback saved(TextWrapServices());
    TextWrapServices().reflowAndRepaint = [&](CZelDoc*, TCLine* from, TCLine* to, int mode) {
        EXPECT_EQ(mode, 2);
        calls.reflows.emplace_back(from, to);
    };
    TextWrapServices().moveTextInto = [&](CZelDoc*, TCLine* source, TCFrame* into) {
        calls.movedFrom = source;
        into->GetLineList()->AppendList(source->GetOwner());
        return true;
    };

    WrapDoc d;
    TCLine* last = TestDoc::AddLine(d.body, "end", true, true);
    ReflowPageText(&d.doc, d.page);
    ASSERT_EQ(calls.reflows.size(), 1u);
    EXPECT_EQ(calls.reflows[0], std::make_pair(d.line, last));

    // An empty page takes the text of the next page that has any.
    TCPage* empty = d.AddPage();
    empty->m_pageNumber = 2;
    TCFrame* emptyBody = d.AddFrame(empty, TCFrame::kBodyText);
    TCPage* blank = d.AddPage();
    blank->m_pageNumber = 3;
    d.AddFrame(blank, TCFrame::kBodyText);
    TCPage* full = d.AddPage();
    full->m_pageNumber = 4;
    TCFrame* fullBody = d.AddFrame(full, TCFrame::kBodyText);
    TCLine* a = TestDoc::AddLine(fullBody, "a", true, true);
    TCLine* b = TestDoc::AddLine(fullBody, "b", true, true);
    calls.reflows.clear();
    ReflowPageText(&d.doc, empty);
    EXPECT_EQ(calls.movedFrom, a);
    EXPECT_EQ(emptyBody->GetFirstLine(), a);
    ASSERT_EQ(calls.reflows.size(), 1u);
    EXPECT_EQ(calls.reflows[0], std::make_pair(a, b));

}

TEST(TextWrap, InTextFrameReflowsItsParagraphFromTheLineBefore)
{
    QScopedValueRollback saved(TextWrapServices());
    QScopedValueRollback savedFlow(FlowServices());
    WrapDoc d;
    TCLine* anchorLine = TestDoc::AddLine(d.body, "anchor", true, true);
    TCFrame* inText = d.AddFrame(d.page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    SetWrap(inText, 0, 0, 3);
    TextWrapServices().findFramePosition = [&](CZelDoc*, TCPage*, int32_t id, TCLine*& line, int& index) {
        EXPECT_EQ(id, inText->m_id);
        line = anchorLine;
        index = 0;
        return true;
    };
    std::vector<std::pair<TCLine*, TCLine*>> reflows;
    TextWrapServices().reflowAndRepaint = [&](CZelDoc*, TCLine* from, TCLine* to, int) { reflows.emplace_back(from, to); };

    // Without a caret there is nothing to re-lay out for.
    TCCaret* ownCaret = d.doc.m_caret;
    d.doc.m_caret = nullptr;
    FlowServices().caret = nullptr;
    ReflowAroundFrame(&d.doc, inText, false);
    EXPECT_TRUE(reflows.empty());
    d.doc.m_caret = ownCaret;

    int caretStandIn = 0; // only its presence is asked
    FlowServices().caret = [&](CZelDoc*) { return reinterpret_cast<TCCaret*>(&caretStandIn); };
    ReflowAroundFrame(&d.doc, inText, false);
    ASSERT_EQ(reflows.size(), 1u);
    EXPECT_EQ(reflows[0], std::make_pair(d.line, anchorLine)); // anchor at index 0: from the line before

    // A floating frame is not laid out in the text.
    SetWrap(inText, 1, 0, 0);
    reflows.clear();
    ReflowAroundFrame(&d.doc, inText, false);
    EXPECT_TRUE(reflows.empty());

    // In a cell continued over table pieces the cell is queued for fitting instead.
    SetWrap(inText, 0, 0, 3);
    d.body->m_type = TCFrame::kCellText;
    FlowServices().cellContinuation = [](TCFrame*) { return 2; };
    TCFrame* queued = nullptr;
    TextWrapServices().queueCellForFit = [&](CZelDoc*, TCFrame* cell) { queued = cell; };
    ReflowAroundFrame(&d.doc, inText, false);
    EXPECT_EQ(queued, d.body);
    EXPECT_TRUE(reflows.empty());

}
