#include "layout/invalidate.h"

#include <gtest/gtest.h>

#include "layout/navigation_testdoc.h"
#include "layout/reflow.h"
#include "model/paraatt.h"

namespace {

// A view that records the rectangles and pages it is told to repaint (the page-count hints 1
// and 0x10 carry no rectangle).
struct RecordingView : fw::Document::Listener {
    void OnUpdate(Listener*, intptr_t hint, const fw::UpdateHint& object) override
    {
        if (hint == 1 || hint == 0x10)
            return;
        rects.push_back(*reinterpret_cast<const TRect*>(hint));
        pages.push_back(static_cast<TCPage*>(object.object));
    }
    std::vector<TRect> rects;
    std::vector<TCPage*> pages;
};

// One body frame (1000..11000 x 1000..15000) with lines of 300 twips (ascent 240, descent 60),
// one paragraph each, without spacing or borders.
struct InvalDoc : TestDoc {
    TCPage* page = AddPage();
    TCFrame* body = AddFrame(page, TCFrame::kBodyText);
    std::vector<TCLine*> lines;
    RecordingView view;
    uint16_t plainPara = 0;

    InvalDoc()
    {
        body->m_rect = {1000, 1000, 11000, 15000};
        TCParaAtt plain;
        plain.SetLineSpacingMode(0);
        plain.SetLineSpacingValue(0);
        plainPara = doc.GetParaAttArray()->FindOrAdd(plain);
        for (int i = 0; i < 6; ++i)
            lines.push_back(Add(body, 300 * (i + 1)));
        doc.AddListener(&view);
        RepaintIncompleteMark() = false;
    }
    ~InvalDoc() { doc.RemoveListener(&view); }

    TCLine* Add(TCFrame* frame, int32_t y)
    {
        TCLine* l = AddLine(frame, "x", true, true);
        l->SetY(y);
        l->SetAscent(240);
        l->SetDescent(60);
        l->SetParaAttIndex(plainPara);
        return l;
    }
    TRect Rect(TCLine* l)
    {
        TRect r;
        EXPECT_EQ(GetLineRectInPage(&doc, l->GetFrame(), l, r), 1);
        return r;
    }
};

} // namespace

TEST(Invalidate, LineRectangleInPage)
{
    InvalDoc d;
    // Second line: baseline 600, so 360..660 from the frame top, 200 twips wider on each side.
    EXPECT_EQ(d.Rect(d.lines[1]), (TRect{800, 1360, 11200, 1660}));
    // The first line of a frame that is not vertically aligned starts at the frame's top edge.
    EXPECT_EQ(d.Rect(d.lines[0]), (TRect{800, 1000, 11200, 1360}));

    // Spacing before and after, a long last x position and a thick left border.
    TCParaAtt spaced;
    spaced.SetLineSpacingMode(0);
    spaced.SetLineSpacingValue(0);
    spaced.SetSpaceBefore(100);
    spaced.SetSpaceAfter(50);
    spaced.data()[68] = 0x04; // left side
    spaced.data()[69] = 1;
    fw::PutU32(spaced.data() + 72, 600); // half = 320
    d.lines[2]->SetParaAttIndex(d.doc.GetParaAttArray()->FindOrAdd(spaced));
    d.lines[2]->XPositions() = {0, 10500};
    d.lines[2]->SetFlagByte(2, 0x04);
    EXPECT_EQ(d.Rect(d.lines[2]), (TRect{680, 1000 + 660 - 100, 11000 + 700, 1000 + 960 + 50}));

    // Not laid out, or moved without a place yet: no rectangle.
    TRect r;
    d.lines[3]->SetY(0);
    EXPECT_EQ(GetLineRectInPage(&d.doc, d.body, d.lines[3], r), 0);
    d.lines[3]->SetY(-1);
    EXPECT_EQ(GetLineRectInPage(&d.doc, d.body, d.lines[3], r), 0);
}

TEST(Invalidate, OnlyTheChangedLinesAreInvalidated)
{
    InvalDoc d;
    ASSERT_EQ(InvalidateLines(&d.doc, d.lines[2], d.lines[3], 0, nullptr), 1);
    ASSERT_EQ(d.view.rects.size(), 1u);
    const TRect r = d.view.rects[0];
    EXPECT_EQ(d.view.pages[0], d.page);
    EXPECT_EQ(r, (TRect{800, 1000 + 660, 11200, 1000 + 1260}));
    // Nothing of the unchanged lines above and below.
    EXPECT_GE(r.top, d.Rect(d.lines[1]).bottom);
    EXPECT_LE(r.bottom, d.Rect(d.lines[4]).top);

    // With the rest of the frame asked for, the area below joins (grown by the margin).
    d.view.rects.clear();
    InvalidateLines(&d.doc, d.lines[2], d.lines[3], kInvalidateToFrameEnd, nullptr);
    ASSERT_EQ(d.view.rects.size(), 2u);
    EXPECT_EQ(d.view.rects[1], (TRect{800, 1000 + 1260 - 120, 11200, 15000 + 120}));
}

TEST(Invalidate, TypingWithAKeyWaitingRepaintsOneLineNowInTheView)
{
    InvalDoc d;
    TCInvalidateServices saved = InvalidateServices();
    TCFlowServices savedFlow = FlowServices();
    FlowServices().isUserInputPending = [] { return true; };
    std::vector<TRect> immediate;
    InvalidateServices().repaintNow = [&](fw::Document::Listener* view, TCPage* page, const TRect& rect) {
        EXPECT_EQ(view, &d.view);
        EXPECT_EQ(page, d.page);
        immediate.push_back(rect);
    };
    RecordingView other;
    d.doc.AddListener(&other);
    InvalidateLines(&d.doc, d.lines[1], d.lines[4], kInvalidateStopOnKey | kInvalidateRepaintNow, &d.view);
    ASSERT_EQ(immediate.size(), 1u);
    EXPECT_EQ(immediate[0], d.Rect(d.lines[1]));
    // The view that painted is the sender: only the other views get the hint.
    EXPECT_TRUE(d.view.rects.empty());
    EXPECT_EQ(other.rects, immediate);
    d.doc.RemoveListener(&other);
    InvalidateServices() = saved;
    FlowServices() = savedFlow;
}

TEST(Invalidate, LineWithoutPlaceLeavesTheMarkAndTheNextWalkCatchesUp)
{
    InvalDoc d;
    d.lines[2]->SetY(0); // moved by overflow, not placed yet
    EXPECT_EQ(InvalidateLines(&d.doc, d.lines[1], d.lines[3], 0, nullptr), 0);
    EXPECT_TRUE(RepaintIncompleteMark());
    // The line before it was still sent.
    ASSERT_EQ(d.view.rects.size(), 1u);
    EXPECT_EQ(d.view.rects[0], d.Rect(d.lines[1]));

    d.lines[2]->SetY(900);
    d.lines[4]->SetFlagByte(2, 0x02); // moved
    d.view.rects.clear();
    EXPECT_EQ(InvalidateLines(&d.doc, d.lines[0], d.lines[1], 0, nullptr), 1);
    EXPECT_FALSE(RepaintIncompleteMark());
    ASSERT_EQ(d.view.rects.size(), 2u);
    // From the end line down to the moved run.
    TRect span = d.Rect(d.lines[1]);
    span.bottom = d.Rect(d.lines[4]).bottom;
    EXPECT_EQ(d.view.rects[1], span);
}

TEST(Invalidate, TableLinesAndSeveralFramesGrow)
{
    InvalDoc d;
    d.lines[1]->SetFlagByte(1, 0x02);
    InvalidateLines(&d.doc, d.lines[1], d.lines[1], 0, nullptr);
    ASSERT_EQ(d.view.rects.size(), 1u);
    TRect r = d.Rect(d.lines[1]);
    EXPECT_EQ(d.view.rects[0], (TRect{r.left - 240, r.top - 240, r.right + 240, r.bottom + 240}));

    // A span over two linked frames: one rectangle per frame, each grown by 60, on its page.
    InvalDoc two;
    TCPage* second = two.AddPage();
    TCFrame* next = two.AddFrame(second, TCFrame::kBodyText);
    next->m_rect = two.body->m_rect;
    TCLine* over = two.Add(next, 300);
    TCLineList* list = two.body->GetLineList();
    ASSERT_EQ(list->GetNextLine(two.lines.back()), over) << "body text goes on in the next page's frame";
    two.view.rects.clear();
    InvalidateLineSpan(&two.doc, two.lines[5], over, 0, nullptr);
    ASSERT_EQ(two.view.rects.size(), 2u);
    const TRect a = two.Rect(two.lines[5]);
    const TRect b = two.Rect(over);
    EXPECT_EQ(two.view.rects[0], (TRect{a.left - 60, a.top - 60, a.right + 60, a.bottom + 60}));
    EXPECT_EQ(two.view.rects[1], (TRect{b.left - 60, b.top - 60, b.right + 60, b.bottom + 60}));
    EXPECT_EQ(two.view.pages[0], two.page);
    EXPECT_EQ(two.view.pages[1], second);
}

TEST(Invalidate, TextBandFollowsIndents)
{
    struct Case {
        const char* name;
        int16_t left, first, right;
        bool paragraphFirst;
        int32_t start, width;
    };
    // Frame 10000 wide with insets 100 and 200.
    const Case cases[] = {
        {"plain", 0, 0, 0, true, 100, 9700},
        {"indents", 500, 0, 300, false, 600, 8900},
        {"first-line indent on the first line", 500, 400, 0, true, 1000, 8800},
        {"hanging: first line at the inset", 0, -400, 0, true, 100, 9700},
        {"hanging: later lines indented", 0, -400, 0, false, 500, 9300},
        {"start past the frame gives width 1", 12000, 0, 0, false, 10000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvalDoc d;
        d.body->m_insets = {100, 0, 200, 0};
        TCParaAtt att;
        att.SetLeftIndent(c.left);
        att.SetFirstIndent(c.first);
        att.SetRightIndent(c.right);
        TCLine* line = d.lines[1];
        line->SetParaAttIndex(d.doc.GetParaAttArray()->FindOrAdd(att));
        line->SetLineFlag(6, c.paragraphFirst ? 1 : 0);
        int32_t start = -1, width = -1;
        ASSERT_EQ(GetLineTextBand(&d.doc, d.body, line, start, width, true), 1);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(width, c.width);
    }
}
