/*
 * Checks the frame fitting calls on a small document with one text box of two hand-placed lines,
 * so the expected positions can be worked out without the composer. Services such as the object
 * offset and the shape insets are replaced by lambdas that record or dictate values, and a
 * document listener collects the invalidated rectangles. The tests go through alignment, its
 * undoing, growth to the paper height, the fit to the text and the shape's insets.
 */
#include "layout/framefit.h"

#include <gtest/gtest.h>

#include "layout/reflow_testdoc.h"
#include "model/grapatt.h"
#include "model/modeltest_p.h"

using namespace flowtest;

namespace {

// A text box on page 1 with two laid-out lines: text from 0 to 400.
struct BoxDoc : FlowDoc {
    TCFrame* box = nullptr;
    explicit BoxDoc(int type = TCFrame::kTextBox, int32_t height = 1000)
    {
        box = new TCFrame;
        box->m_type = uint8_t(type);
        box->m_id = doc.NewFrameId();
        box->m_rect = {0, 0, 2000, height};
        Page(1)->GetLayoutFrames().AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(Page(1), 0);
        for (int i = 0; i < 2; ++i) {
            // The baselines stand at kAscent and one line height further, so the first line's top
            // is 0 and the last one's bottom is two line heights.
            TCLine* l = AddLine(box, QStringLiteral("t%1").arg(i));
            l->SetY(kAscent + i * kLineHeight);
            l->SetAscent(kAscent);
            l->SetDescent(kLineHeight - kAscent);
        }
    }
    // The top of the text, which the alignment calls move; the ascent is the same for both lines.
    int32_t FirstTop() const { return box->GetFirstLine()->GetY() - kAscent; }
};

TEST(FrameFit, VerticalAlignmentShiftsByTheFreeSpace)
{
    struct Case {
        const char* what;
        int type;
        int alignment;
        int32_t height;
        int32_t startTop; // where the text starts before aligning
        int32_t top;      // where it starts after
    } cases[] = {
        {"centred, odd free space truncates", TCFrame::kTextBox, 1, 1001, 0, 300},
        {"bottom", TCFrame::kTextBox, 2, 1001, 0, 601},
        {"top", TCFrame::kTextBox, 0, 1001, 0, 0},
        {"undefined alignment stays", TCFrame::kTextBox, 3, 1001, 0, 0},
        {"text box exactly filled stays", TCFrame::kTextBox, 1, 400, 50, 50},
        {"cell exactly filled goes back to the top", TCFrame::kCellText, 1, 400, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxDoc d(c.type, c.height);
        // The alignment lives in bits 2 and 3 of the frame flags.
        d.box->m_flags |= uint32_t(c.alignment) << 2;
        for (TCLine* l = d.box->GetFirstLine(); l; l = d.box->GetLineList()->GetNext(l))
            l->SetY(l->GetY() + c.startTop);
        const int moved = AlignFrameTextVertically(&d.doc, d.box, 1);
        EXPECT_EQ(d.FirstTop(), c.top);
        // The result reports a real move, so the filled cell that goes from 50 to 0 counts while
        // the text box that stays at 50 does not.
        EXPECT_EQ(moved, c.top != c.startTop ? 1 : 0);
        // Both lines must move by the same amount, which leaves their distance at one line height.
        EXPECT_EQ(d.box->GetLastLine()->GetY() - d.box->GetFirstLine()->GetY(), kLineHeight);
        if (moved) {
            EXPECT_TRUE(d.box->GetLastLine()->GetFlagByte(2) & 0x02); // moved without composing
        }
    }
}

TEST(FrameFit, ObjectsMoveAlongOnlyWhenALineHoldsThemAndTheSwitchIsSet)
{
    for (int withObject : {0, 1})
        for (int moveSwitch : {0, 1}) {
            BoxDoc d;
            // Bottom alignment in a box of 1000 with text of 400 gives the vertical offset of 600
            // expected below.
            d.box->m_flags |= 2 << 2;
            // Sets the bit by which a line says it holds anchored objects; no real object is
            // needed, since the service only records its arguments.
            if (withObject)
                d.box->GetFirstLine()->SetFlagByte(0, uint8_t(d.box->GetFirstLine()->GetFlagByte(0) | 0x01));
            std::vector<std::pair<int32_t, int32_t>> offsets;
            FlowServices().offsetFrameText = [&](CZelDoc*, TCFrame*, int32_t dx, int32_t dy, int) {
                offsets.emplace_back(dx, dy);
            };
            AlignFrameTextVertically(&d.doc, d.box, moveSwitch);
            if (withObject && moveSwitch)
                EXPECT_EQ(offsets, (std::vector<std::pair<int32_t, int32_t>>{{0, 600}}));
            else
                EXPECT_TRUE(offsets.empty());
            // Brings the text back from 600 to 0 whatever the alignment bits say, with the object
            // switch off.
            AlignFrameTextTop(&d.doc, d.box, 0);
            EXPECT_EQ(d.FirstTop(), 0);
        }
}

TEST(FrameFit, PullToTopUndoesTheShiftAndComposesOn)
{
    BoxDoc d;
    // Imitates an alignment shift of 300 for the pull to take out.
    for (TCLine* l = d.box->GetFirstLine(); l; l = d.box->GetLineList()->GetNext(l))
        l->SetY(l->GetY() + 300);
    // This line has no position yet. The two before it hold no objects and are moved by
    // subtraction, so it is the first line to reach the composer.
    TCLine* pending = FlowDoc::AddLine(d.box, "t2");
    TCLine* stop = PullFrameTextToTop(&d.doc, d.box);
    EXPECT_EQ(d.FirstTop(), 0);
    EXPECT_EQ(stop, pending);
    // Directly below the two lines, which shows that composing started from the positions after
    // the pull.
    EXPECT_EQ(pending->GetY(), 2 * kLineHeight + kAscent);
}

TEST(FrameFit, AutoSizeBoxGrowsToThePaperOnlyWhileShorter)
{
    BoxDoc d;
    const int32_t paper = d.Page(1)->m_paper.m_height;
    // The box starts 1000 high and is brought to the paper height, not enlarged by it.
    EXPECT_EQ(GrowAutoSizeTextBox(d.Page(1), d.box), 1);
    EXPECT_EQ(d.box->m_rect.bottom, paper);
    EXPECT_TRUE(LayoutState().boxGrown);
    // Taller than the paper: no growth, unless its first node anchors an object taller still.
    EXPECT_EQ(GrowAutoSizeTextBox(d.Page(1), d.box), 0);
    EXPECT_FALSE(LayoutState().boxGrown);

    TCFrame* tall = d.doc.NewFrame(TCFrame::kRectangle);
    tall->m_rect = {0, 0, 100, paper + 1};
    d.doc.GetAnchoredFrameList()->AddFrame(tall, TCFrame::kNoZOrder);
    // Index 0 matters: only the first node of the first line is looked at for a tall object.
    d.box->GetFirstLine()->GetNodes()->InsertAt(0, MakeCharNode(uint32_t(tall->m_id), 0, 3));
    EXPECT_EQ(GrowAutoSizeTextBox(d.Page(1), d.box), 1);
    // The object is just one unit taller than the paper, yet the box gains a whole paper height.
    EXPECT_EQ(d.box->m_rect.bottom, 2 * paper);
}

TEST(FrameFit, FittingAnAutoSizeBoxInvalidatesOnlyWhatChanged)
{
    struct Case {
        const char* what;
        bool filled, afterGrowth;
        TRect area; // before the 180-twip margin
    } cases[] = {
        {"unfilled shrink: the strip given up", false, false, {0, 500, 2000, 3000}},
        {"unfilled after growth: below the text", false, true, {0, 400, 2000, 500}},
        {"filled shrink: the whole old area", true, false, {0, 0, 2000, 3000}},
        {"filled after growth: the new frame", true, true, {0, 0, 2000, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxDoc d(TCFrame::kTextBox, 3000);
        d.box->m_insets.bottom = 100;
        // The picture flag alone makes the frame count as filled, without a brush.
        if (c.filled)
            d.box->m_flags |= TCFrame::kFlagPicture;
        // Stands in for a preceding GrowAutoSizeTextBox; the fit must clear it again, as checked
        // below.
        LayoutState().boxGrown = c.afterGrowth;
        HintLog view;
        d.doc.AddListener(&view);
        EXPECT_EQ(FitAutoSizeTextBox(d.Page(1), d.box, 0), 1);
        EXPECT_EQ(d.box->m_rect.bottom, 500);
        EXPECT_FALSE(LayoutState().boxGrown);
        const TRect& a = c.area;
        ASSERT_EQ(view.rects.size(), 1u);
        EXPECT_EQ(view.rects[0], (TRect{a.left - 180, a.top - 180, a.right + 180, a.bottom + 180}));
        EXPECT_EQ(view.objects[0], d.Page(1));
        // Fitting again changes nothing and invalidates nothing.
        view.rects.clear();
        // The size now matches the text, so the result is 0 and no rectangle is sent.
        EXPECT_EQ(FitAutoSizeTextBox(d.Page(1), d.box, 0), 0);
        EXPECT_TRUE(view.rects.empty());
        // The listener is a local of the loop body and has to be taken off before it goes out of
        // scope.
        d.doc.RemoveListener(&view);
    }
}

TEST(FrameFit, ShapeInsetsResizeTheBoxAndMoveTheText)
{
    BoxDoc d;
    d.box->SetGrapAtt(std::make_unique<modeltest::TestShape>(0x11010b00));
    std::vector<std::pair<int32_t, int32_t>> offsets;
    FlowServices().offsetFrameText = [&](CZelDoc*, TCFrame*, int32_t dx, int32_t dy, int) { offsets.emplace_back(dx, dy); };
    // The test shape keeps 100 twips around its text.
    FlowServices().computeTextInsets = [](TCFrame*, const TRect&, TRect& insets) {
        insets = {100, 100, 100, 100};
        return true;
    };
    EXPECT_EQ(FitShapeToTextBox(&d.doc, d.Page(1), d.box), 1);
    // The text area of 2000 by 1000 is kept and 100 is added on each side; the text moves by the
    // new left and top insets.
    EXPECT_EQ(d.box->m_rect, (TRect{0, 0, 2200, 1200}));
    EXPECT_EQ(offsets, (std::vector<std::pair<int32_t, int32_t>>{{100, 100}}));
    // A shape that refuses leaves the box alone.
    FlowServices().computeTextInsets = [](TCFrame*, const TRect&, TRect&) { return false; };
    // The result is still 1, because it does not tell whether the box changed.
    EXPECT_EQ(FitShapeToTextBox(&d.doc, d.Page(1), d.box), 1);
    EXPECT_EQ(d.box->m_rect, (TRect{0, 0, 2200, 1200}));
}

} // namespace
