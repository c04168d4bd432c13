/*
 * Exercises how frames tie themselves to a character position in a line of text, how their offsets
 * are measured, and how a header limits a column. Each test builds a fresh AnchorDoc, puts frames
 * on it and calls the frame's methods directly. Where a test needs a drop position, it fills a
 * TCFrameGeomServices with lambdas and installs it through ScopedGeomServices, as the services are
 * one object shared by the whole process. An anchor takes up one character of its line, so many
 * checks compare character counts and indexes.
 */
#include <gtest/gtest.h>

#include "layout/navigation_testdoc.h"
#include "model/framegeom.h"
#include "model/frame.h"
#include "model/line.h"

namespace {

// The old services are saved in the initialiser list, before the body overwrites them. The
// installed lambdas capture test locals by reference, so declare the guard after those locals: it
// is then destroyed first.
struct ScopedGeomServices {
    explicit ScopedGeomServices(TCFrameGeomServices s) : saved(FrameGeomServices()) { FrameGeomServices() = std::move(s); }
    ~ScopedGeomServices() { FrameGeomServices() = saved; }
    TCFrameGeomServices saved;
};

// A page with a body column holding one paragraph of two lines, and anchored frames on the
// document's anchored list.
struct AnchorDoc {
    // Must stay the first member: the initialisers below run in declaration order and build their
    // objects through it.
    TestDoc t;
    TCPage* page = t.AddPage();
    TCFrame* column = t.AddFrame(page, TCFrame::kBodyText);
    TCLine* first = TestDoc::AddLine(column, "abc", true, false);
    // Five characters with the line break, the base for the counts below: 7 with two anchors, 8
    // with three.
    TCLine* second = TestDoc::AddLine(column, "defg\n", false, true);

    AnchorDoc()
    {
        column->m_rect = {1000, 1000, 9000, 14000};
        first->SetY(200);
        second->SetY(500);
    }
    TCFrame* Anchored(int type, bool floating)
    {
        TCFrame* f = t.AddFrame(page, type, t.doc.GetBodyAnchoredFrames());
        // The bit marks an in-text frame; a frame without it counts as floating.
        if (!floating)
            f->m_flags |= 0x100;
        return f;
    }
    static std::vector<int> AnchorIndexes(std::initializer_list<TCFrame*> frames)
    {
        std::vector<int> out;
        // An unanchored frame gives -1, which keeps it distinct from one anchored at index 0.
        for (TCFrame* f : frames)
            out.push_back(f->m_anchorLine ? f->m_anchorIndex : -1);
        return out;
    }
};

TEST(FrameAnchor, InsertAndRemoveKeepTheOtherAnchorIndexes)
{
    AnchorDoc d;
    TCFrame* a = d.Anchored(TCFrame::kRectangle, false);
    TCFrame* b = d.Anchored(TCFrame::kRectangle, false);
    TCFrame* c = d.Anchored(TCFrame::kRectangle, false);
    // The line grows from "defg\n" to d, a, b, c, efg and the line break, so the anchors sit at 1,
    // 2 and 3.
    ASSERT_EQ(a->SetAnchor(d.second, 1), 1);
    ASSERT_EQ(b->SetAnchor(d.second, 2), 1);
    ASSERT_EQ(c->SetAnchor(d.second, 3), 1);
    EXPECT_EQ(TestDoc::Text(d.second).size(), 8);
    EXPECT_EQ(d.second->GetLineFlag(1), 1);
    EXPECT_EQ(d.second->GetLineFlag(8), 1);
    EXPECT_EQ(AnchorDoc::AnchorIndexes({a, b, c}), (std::vector<int>{1, 2, 3}));

    EXPECT_EQ(a->RemoveAnchor(), 1);
    EXPECT_EQ(AnchorDoc::AnchorIndexes({a, b, c}), (std::vector<int>{-1, 1, 2}));
    // An anchor's character code is its frame's id, so the text itself shows which anchors are
    // left and in what order.
    EXPECT_EQ(TestDoc::Text(d.second), QString("d") + QChar(char16_t(b->m_id)) + QChar(char16_t(c->m_id)) + "efg\n");

    // A new anchor in front of them raises them by one.
    EXPECT_EQ(a->SetAnchor(d.second, 0), 1);
    EXPECT_EQ(AnchorDoc::AnchorIndexes({a, b, c}), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(d.second->GetCharNode(0)->kind, 3);
}

// Removal has to check that the node at the stored index belongs to the frame; trusting the index
// alone would delete b's anchor here and leave six characters.
TEST(FrameAnchor, RemoveLeavesAnotherFramesNodeAlone)
{
    AnchorDoc d;
    TCFrame* a = d.Anchored(TCFrame::kRectangle, false);
    TCFrame* b = d.Anchored(TCFrame::kRectangle, false);
    a->SetAnchor(d.second, 1);
    b->SetAnchor(d.second, 2);
    a->m_anchorIndex = 2; // stale: the node there is b's
    EXPECT_EQ(a->RemoveAnchor(), 0);
    EXPECT_EQ(d.second->GetCharCount(), 7);
    EXPECT_EQ(b->m_anchorIndex, 2);
    a->m_anchorIndex = 40; // past the end
    EXPECT_EQ(a->RemoveAnchor(), 0);
    // A frame that never had an anchor line has nothing to remove and reports 0.
    TCFrame loose;
    EXPECT_EQ(loose.RemoveAnchor(), 0);
}

TEST(FrameAnchor, FloatingFrameDropsAtItsParagraphStart)
{
    AnchorDoc d;
    TCFrame* other = d.Anchored(TCFrame::kRectangle, true);
    TCFrame* inText = d.Anchored(TCFrame::kRectangle, false);
    other->SetAnchor(d.first, 0);
    inText->SetAnchor(d.first, 1);
    TCFrame* f = d.Anchored(TCFrame::kRectangle, true);

    TPoint asked;
    TCFrameGeomServices s;
    // Only a search for a floating frame finds the column, so the anchoring below succeeds only if
    // it asks for one.
    s.textFrameAt = [&](TCPage*, TCFrame*, TPoint pt, bool floating, int) {
        asked = pt;
        return floating ? d.column : nullptr;
    };
    s.hitTestText = [&](TCFrame*, TPoint, int, int, TCLine*& line, int& index) {
        line = d.second; // over the middle of the paragraph
        index = 2;
        return true;
    };
    f->m_rect = {3000, 4000, 3500, 4500};
    // With these margins the outer corner is x = 3000 - 100 = 2900 and y = 4000 - 200 = 3800; the
    // extra twip is added to y only, giving 3801.
    f->m_margins = {100, 200, 0, 0};
    ScopedGeomServices scope(s);

    // Without skipping, at index 0 of the paragraph's first line.
    ASSERT_EQ(f->InsertAnchorAtCaret(0), 1);
    EXPECT_EQ(asked, (TPoint{2900, 3801})); // the top-left outer corner, one twip in
    EXPECT_EQ(f->m_anchorLine, d.first);
    EXPECT_EQ(f->m_anchorIndex, 0);
    EXPECT_EQ(AnchorDoc::AnchorIndexes({other, inText}), (std::vector<int>{1, 2}));

    // Skipping passes the floating anchors but stops before the in-text frame's.
    f->RemoveAnchor();
    ASSERT_EQ(f->InsertAnchorAtCaret(1), 1);
    EXPECT_EQ(f->m_anchorIndex, 1);
    EXPECT_EQ(AnchorDoc::AnchorIndexes({other, inText}), (std::vector<int>{0, 2}));
    EXPECT_EQ(f->IsAnchorStale(), 0);
}

TEST(FrameAnchor, NoPositionNoAnchor)
{
    AnchorDoc d;
    TCFrame* f = d.Anchored(TCFrame::kRectangle, true);
    // Sets the link without inserting a node, and no services are installed here. The failed
    // insertion must still clear the line, leaving the frame stale.
    f->m_anchorLine = d.first;
    EXPECT_EQ(f->InsertAnchorAtCaret(0), 0);
    EXPECT_EQ(f->m_anchorLine, nullptr);
    EXPECT_EQ(f->IsAnchorStale(), 1);
}

TEST(FrameAnchor, OffsetsFromTheBasis)
{
    AnchorDoc d;
    // With these margins the second case gives 2000 - 1134 = 866 and 3000 - 1417 = 1583.
    d.page->m_layout.m_left = 1134;
    d.page->m_layout.m_top = 1417;
    TCFrame* f = d.Anchored(TCFrame::kRectangle, true);
    f->m_rect = {2000, 3000, 2500, 3300};

    struct Case {
        const char* name;
        uint8_t basis;
        TPoint offset;
    } cases[] = {
        {"page", 0, {2000, 3000}},
        {"page margins", 1, {866, 1583}},
        // Anchored in the paragraph's first line: measured from the column's top.
        {"paragraph", 2, {1000, 3000 - 1000}},
    };
    // The line lies at y 200 in its column, yet the paragraph case expects 3000 - 1000 = 2000:
    // that distance does not enter the offset.
    f->SetAnchor(d.first, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->m_basis = c.basis;
        f->UpdateRelativeOffset();
        EXPECT_EQ((TPoint{f->m_offsetX, f->m_offsetY}), c.offset);
    }

    // In-text frames keep their offsets.
    TCFrame* inText = d.Anchored(TCFrame::kRectangle, false);
    inText->m_offsetX = 7;
    inText->UpdateRelativeOffset();
    EXPECT_EQ(inText->m_offsetX, 7);
}

TEST(FrameAnchor, ApplyingAnOffsetThatMovesUpReanchors)
{
    AnchorDoc d;
    TCFrame* f = d.Anchored(TCFrame::kRectangle, true);
    f->m_rect = {2000, 8000, 2500, 8300};
    // The rectangle was assigned directly, so the corners must be brought in line before
    // ApplyOffset moves both.
    f->ResetCornersFromRect();
    f->SetAnchor(d.second, 0);
    int finds = 0;
    TCFrameGeomServices s;
    s.textFrameAt = [&](TCPage*, TCFrame*, TPoint, bool, int) { return d.column; };
    s.hitTestText = [&](TCFrame*, TPoint, int, int, TCLine*& line, int& index) {
        ++finds;
        line = d.first;
        // The hit reports index 1, but a floating frame goes to the paragraph start, so index 0 is
        // expected below.
        index = 1;
        return true;
    };
    ScopedGeomServices scope(s);

    f->m_basis = 0;
    f->m_offsetX = 2100;
    f->m_offsetY = 9000; // down: the anchor stays
    f->ApplyOffset();
    EXPECT_EQ(f->m_rect, (TRect{2100, 9000, 2600, 9300}));
    EXPECT_EQ(f->m_corners[2], (TPoint{2600, 9300}));
    EXPECT_EQ(finds, 0);
    EXPECT_EQ(f->m_anchorLine, d.second);

    f->m_offsetY = 1200; // up: anchored again where the frame now lies
    f->ApplyOffset();
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(f->m_anchorLine, d.first);
    EXPECT_EQ(f->m_anchorIndex, 0);
    // The old anchor node has left the second line, which is back to its own five characters.
    EXPECT_EQ(d.second->GetCharCount(), 5);
}

TEST(FrameAnchor, HeaderPushesTheTopDown)
{
    AnchorDoc d;
    TCFrame* header = d.t.AddFrame(d.page, TCFrame::kHeader, &d.page->GetLayoutFrames());
    // The header's outer bottom is 1200 + 100 = 1300, so a column top of 1000 is pushed there,
    // while a rectangle starting at 5000 is already clear of it.
    header->m_rect = {1000, 500, 9000, 1200};
    header->m_margins = {0, 0, 0, 100};
    TRect r = d.column->m_rect;
    d.column->ClipAgainstHeader(r);
    EXPECT_EQ(r.top, 1300);
    TRect clear{1000, 5000, 9000, 6000};
    d.column->ClipAgainstHeader(clear);
    EXPECT_EQ(clear.top, 5000);
}

} // namespace
