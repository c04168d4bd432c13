// The object mouse state machine on a laid-out document shown through the image view: presses go
// through the real hit test and the installed object-loop entry, the gesture's input comes from
// events posted to the program's queue (the loop pulls them through the input pump), and probes
// posted between them look at what the gesture shows while it runs.
#include "editing/zelop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include "app/dispoptions.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "drawing/drawbasic.h"
#include "drawing/drawfactory.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "editing/imageview_testing.h"
#include "editing/inputservices.h"
#include "editing/mousefeed_testing.h"
#include "editing/mousehit.h"
#include "editing/objectmouse.h"
#include "framework/gdi/testing.h"
#include "framework/strings.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/viewdoc_testing.h"
#include "view/viewhosts.h"

namespace {

using namespace winmsg;

// The position pane as the gestures fill it.
class RecordingStatus : public TCStatusObject {
public:
    void SetPageInfo(int, int, int, bool) override {}
    void SetIcons(bool, bool, bool, bool) override {}
    void SetCaretInfo(int, int, const QString&, const QString&) override {}
    void SetMousePosition(int x, int y) override { positions.emplace_back(x, y); }
    void ClearPositionPane() override {}
    void SetTableManager(TCTableManager*) override {}
    void RunUpdateHandlers() override {}
    void SetPrompt(const QString& text) override { prompts << text; }
    std::vector<QPoint> positions;
    QStringList prompts;
};

// An image view whose scroll bars stand at a position.
class ScrollingView : public TCImageView {
public:
    using TCImageView::TCImageView;
    bool GetScrollPosition(bool vertical, int& position, int& limit) const override
    {
        position = vertical ? y : x;
        limit = 5000;
        return true;
    }
    QRect MainWindowClientRect() const override
    {
        return mainWindow.isEmpty() ? TCImageView::MainWindowClientRect() : mainWindow;
    }
    int ViewUnderPoint(QPoint client) const override
    {
        return viewUnder >= 0 ? viewUnder : TCImageView::ViewUnderPoint(client);
    }
    int x = 0, y = 0;
    int viewUnder = -1;  // the view under the pointer as the screen tells; -1: this one or none
    QRect mainWindow;  // the holding window's client area in view pixels; empty: the view's own
};

class ObjectMouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(1);
        ASSERT_TRUE(m_doc);
        m_op = m_doc->GetZelOp();
        m_view = std::make_unique<ScrollingView>(*m_op, 800, 600);
        m_op->m_mouseMode = 0;
        m_op->m_objectState = 0;
        m_op->FindPagesOnScreen();
        m_page = m_doc->GetBodyPages()->GetAt(0);
        ViewServices().statusObject = &m_status;
        MouseHit().Reset();
    }
    void TearDown() override
    {
        m_feed.Drain();
        MouseHit().Reset();
        m_view.reset();
        m_doc.reset();
    }
    TCFrame* AddShape(uint8_t type, TRect r)
    {
        auto* f = new TCFrame;
        f->m_type = type;
        f->m_id = m_doc->NewFrameId();
        f->SetFrameRect(r, true);
        f->SetContent(CreateDrawObjectForFrameType(type));
        auto* draw = dynamic_cast<TCDrawObj*>(f->GetContent());
        if (type == TCFrame::kLine)
            draw->SetPoints({{0, 0}, {r.Width(), r.Height()}});
        else
            draw->SetAsRectangle({0, 0}, {r.Width(), r.Height()});
        m_page->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(m_page, 0);
        return f;
    }
    QPoint Device(TPoint p) const
    {
        m_op->PageToDevicePoint(m_page, p);
        return {p.x, p.y};
    }
    // A point on the left edge of the frame, a quarter down (clear of every handle).
    QPoint OnEdge(const TCFrame* f) const { return Device({f->m_rect.left, f->m_rect.top + f->m_rect.Height() / 4}); }
    void PostMouse(QEvent::Type type, QPoint p, uint32_t keys = 0)
    {
        m_feed.Mouse(type, p, (keys & MK_SHIFT ? Qt::ShiftModifier : Qt::NoModifier)
                                  | (keys & MK_CONTROL ? Qt::ControlModifier : Qt::NoModifier));
    }
    void PostProbe(std::function<void()> probe) { m_feed.Probe(std::move(probe)); }
    // A press as the view hands it on: the hit record filled and tested, then the object loop;
    // the events posted before make up the rest of the gesture.
    TCMouseHit& Press(QPoint device, uint32_t keys = 0)
    {
        TCMouseHit& hit = MouseHit();
        hit.Reset();
        hit.device = device;
        hit.client = device;
        hit.message = WM_LBUTTONDOWN;
        hit.keyState = keys | MK_LBUTTON;
        m_op->HitTestPoint(hit);
        m_feed.Start();
        if (m_op->m_mouseMode == 0 && (hit.hitKind == TCMouseHit::kGuideVertical || hit.hitKind == TCMouseHit::kGuideHorizontal))
            InputServices().dragGuideLine(*m_op, hit);
        else
            InputServices().objectMouse(*m_op, hit);
        return hit;
    }
    TCMouseHit& Click(QPoint device, uint32_t keys = 0)
    {
        PostMouse(QEvent::MouseButtonRelease, device, keys);
        return Press(device, keys);
    }
    std::vector<TCFrame*> Selected() const { return m_op->GetSelection()->GetFrames(); }

    TCScopedEditingServices m_editing;
    TCScopedInputServices m_input;
    ScopedViewServices m_viewServices;
    RecordingStatus m_status;
    TCMouseFeed m_feed;
    std::unique_ptr<CZelDoc> m_doc;
    TCZelOp* m_op = nullptr;
    std::unique_ptr<ScrollingView> m_view;
    TCPage* m_page = nullptr;
};

TEST_F(ObjectMouseTest, ClicksOnASelectedObjectCycleItsToolState)
{
    struct Case {
        const char* name;
        uint8_t type;
        std::vector<int> states; // after each click, the first one selecting
    };
    const Case cases[] = {
        {"rectangle: selected, rotation handles, back", TCFrame::kRectangle, {0, 3, 0, 3}},
        {"line: edit points at once", TCFrame::kLine, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCFrame* f = AddShape(c.type, {3000, 3000, 5880, 4440});
        const QPoint at = c.type == TCFrame::kLine ? Device({4440, 3720}) : OnEdge(f);
        for (size_t i = 0; i < c.states.size(); ++i) {
            SCOPED_TRACE(i);
            TCMouseHit& hit = Click(at);
            EXPECT_EQ(Selected(), std::vector<TCFrame*>{f});
            EXPECT_EQ(int(m_op->m_objectState), c.states[i]);
            EXPECT_EQ(hit.objectDone, 1) << "a click without moving";
            EXPECT_EQ(hit.bodyMark, i == 0 ? 2 : 3);
        }
        m_op->DeselectAll();
        m_op->m_objectState = 0;
        f->Delete();
    }
}

TEST_F(ObjectMouseTest, ShiftClicksAddAndRemoveWithoutMoving)
{
    TCFrame* a = AddShape(TCFrame::kRectangle, {3000, 3000, 4440, 4440});
    TCFrame* b = AddShape(TCFrame::kRectangle, {6000, 3000, 7440, 4440});
    Click(OnEdge(a));
    // Shift on an unselected frame adds it and pulls no input: nothing is posted for it.
    Press(OnEdge(b), MK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<TCFrame*>{a, b}));
    EXPECT_TRUE(b->m_flags & TCFrame::kFlagSelected);
    Press(OnEdge(a), MK_SHIFT);
    EXPECT_EQ(Selected(), std::vector<TCFrame*>{b});
    EXPECT_FALSE(a->m_flags & TCFrame::kFlagSelected);
}

TEST_F(ObjectMouseTest, APressBesideTheObjectsDeselectsThem)
{
    TCFrame* a = AddShape(TCFrame::kRectangle, {3000, 3000, 4440, 4440});
    Click(OnEdge(a));
    ASSERT_EQ(Selected().size(), 1u);
    // No band drawn over anything: the selection goes.
    Click(Device({8000, 12000}));
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(a->m_flags & TCFrame::kFlagSelected);
}

TEST_F(ObjectMouseTest, TheMoveShowsItsOutlineKeepsOneAxisWithShiftAndRestoresThePixels)
{
    TCFrame* f = AddShape(TCFrame::kRectangle, {3000, 3000, 4440, 4440});
    QPoint at = OnEdge(f);
    // A press on the unselected frame selects it and drags it in the same gesture.
    PostMouse(QEvent::MouseMove, at + QPoint(30, 30));
    PostMouse(QEvent::MouseButtonRelease, at + QPoint(30, 30));
    TCMouseHit& first = Press(at);
    EXPECT_EQ(Selected(), std::vector<TCFrame*>{f});
    EXPECT_EQ(first.bodyMark, 2);
    EXPECT_EQ(first.objectDone, 0) << "it moved";
    EXPECT_EQ(int(m_op->m_objectState), 0);
    EXPECT_NE(f->m_rect.left, 3000) << "the drop moved it";

    // The selected frame, where the drop put it, dragged with Shift, 40 pixels across and 10 down.
    const TRect placed = f->m_rect;
    at = OnEdge(f);
    const QImage before = m_view->Image().copy();
    m_status.positions.clear();
    PostMouse(QEvent::MouseMove, at + QPoint(40, 10), MK_SHIFT);
    int leading = 0, trailing = 0, anchor = 0;
    bool tracked = false;
    QImage during, again;
    PostProbe([&] {
        tracked = GetTrackedEdges(true, leading, trailing, anchor);
        during = m_view->Image().copy();
    });
    // Back over the press point and out again: each step takes the last outline away exactly.
    PostMouse(QEvent::MouseMove, at, MK_SHIFT);
    PostMouse(QEvent::MouseMove, at + QPoint(40, 10), MK_SHIFT);
    PostProbe([&] { again = m_view->Image().copy(); });
    PostMouse(QEvent::MouseButtonRelease, at + QPoint(40, 10), MK_SHIFT);
    TCMouseHit& hit = Press(at);
    EXPECT_EQ(hit.bodyMark, 3);
    // While it ran, the tracked edges were the frame's and the press point its anchor.
    ASSERT_TRUE(tracked);
    EXPECT_EQ(anchor, at.x());
    EXPECT_EQ(leading, Device({placed.left, 0}).x());
    EXPECT_EQ(trailing, Device({placed.right, 0}).x());
    EXPECT_FALSE(GetTrackedEdges(true, leading, trailing, anchor)) << "no move runs any more";
    // Shift kept the larger displacement only: the position pane saw the frame's top stay.
    ASSERT_FALSE(m_status.positions.empty());
    EXPECT_NEAR(m_status.positions.back().y(), placed.top, 15);
    EXPECT_GT(m_status.positions.back().x(), placed.left + 300);
    EXPECT_EQ(m_status.prompts.value(0), fw::LoadResourceString(9511));
    // The outline was on screen during the drag, and moving it restored the pixels it left.
    EXPECT_NE(during, before);
    EXPECT_EQ(again, during);
    EXPECT_EQ(int(m_op->m_objectState), 0) << "a move is no click";
}

TEST_F(ObjectMouseTest, AReadOnlyDocumentSelectsButDoesNotMove)
{
    TCFrame* f = AddShape(TCFrame::kRectangle, {3000, 3000, 4440, 4440});
    m_doc->m_flags |= CZelDoc::kReadOnly;
    const QPoint at = OnEdge(f);
    PostMouse(QEvent::MouseMove, at + QPoint(40, 0));
    PostMouse(QEvent::MouseButtonRelease, at + QPoint(40, 0));
    Press(at);
    EXPECT_EQ(Selected(), std::vector<TCFrame*>{f});
    EXPECT_TRUE(m_status.positions.empty()) << "no move drag ran";
    // No drag pulled the gesture's input: the release was never asked for.
    EXPECT_EQ(m_feed.Left(), 1u);
    m_doc->m_flags &= ~CZelDoc::kReadOnly;
}

// ---- the rubber band ----

TEST_F(ObjectMouseTest, TheBandSelectsWhollyInsideFloatingFramesAndShiftToggles)
{
    TCFrame* a = AddShape(TCFrame::kRectangle, {2000, 2000, 3000, 3000});
    TCFrame* b = AddShape(TCFrame::kRectangle, {4000, 2000, 5000, 3000});
    TCFrame* out = AddShape(TCFrame::kRectangle, {5500, 2000, 9000, 3000}); // sticks out of the band
    TCFrame* inline_ = AddShape(TCFrame::kRectangle, {2500, 3500, 3000, 4000});
    inline_->m_flags |= 0x100; // anchored as a character
    TCMouseHit& hit = MouseHit();
    hit.Reset();
    hit.page = m_page;
    fw::DC* dc = m_op->GetViewDC();
    EXPECT_EQ(SelectFramesInBand(*m_op, dc, hit, {1000, 1000, 8000, 5000}, false), 1);
    EXPECT_EQ(Selected(), (std::vector<TCFrame*>{a, b}));
    // With Shift, a band over b and out toggles b off; out still sticks out.
    EXPECT_EQ(SelectFramesInBand(*m_op, dc, hit, {3500, 1000, 8000, 5000}, true), 1);
    EXPECT_EQ(Selected(), std::vector<TCFrame*>{a});
    // Both sets hold a: it leaves; b joins; the order is the anchored list's.
    EXPECT_EQ(SelectFramesInBand(*m_op, dc, hit, {1000, 1000, 5200, 3200}, true), 1);
    EXPECT_EQ(Selected(), std::vector<TCFrame*>{b});
    EXPECT_EQ(SelectFramesInBand(*m_op, dc, hit, {1000, 1000, 5200, 3200}, false), 1);
    EXPECT_EQ(Selected(), (std::vector<TCFrame*>{a, b}));
    (void)out;
    m_op->ReleaseViewDC(dc);
}

// ---- keys ----

TEST_F(ObjectMouseTest, ArrowsScrollOneInchWhileNothingIsSelected)
{
    struct Case {
        uint32_t key;
        int x, y;
        QPoint scrolled;
    };
    const Case cases[] = {
        {VK_RIGHT, 0, 0, {96, 0}}, {VK_DOWN, 0, 0, {0, 96}}, {VK_LEFT, 0, 0, {0, 0}},
        {VK_LEFT, 200, 0, {-96, 0}}, {VK_UP, 0, 5000, {0, -96}}, {VK_DOWN, 0, 5000, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        m_view->scrolled = QPoint();
        m_view->x = c.x;
        m_view->y = c.y;
        m_op->OnKeyDown(c.key, 1);
        EXPECT_EQ(m_view->scrolled, c.scrolled);
    }
    TCFrame* f = AddShape(TCFrame::kRectangle, {3000, 3000, 4440, 4440});
    Click(OnEdge(f));
    m_view->scrolled = QPoint();
    m_op->OnKeyDown(VK_RIGHT, 1);
    EXPECT_EQ(m_view->scrolled, QPoint()) << "keys with objects selected are the caller's";
}

// ---- hit rules ----

TEST_F(ObjectMouseTest, EditPointsAreHitInStateFiveWithTheFramesKind)
{
    TCFrame* line = AddShape(TCFrame::kLine, {3000, 3000, 5880, 4440});
    Click(Device({4440, 3720}));
    ASSERT_EQ(m_op->m_objectState, 5);
    TCMouseHit hit;
    hit.device = Device({5880, 4440});
    ASSERT_TRUE(m_op->HitTestPoint(hit));
    EXPECT_EQ(hit.frame, line);
    EXPECT_EQ(hit.index, 1);
    EXPECT_EQ(hit.hitKind, 10);
}

// ---- benchmark (MIR_BENCH=1) ----

TEST_F(ObjectMouseTest, BenchRubberBandOverAPageOfTwoThousandFrames)
{
    if (!std::getenv("MIR_BENCH") || std::string(std::getenv("MIR_BENCH")) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    // 50 columns of 40 small rectangles over the page.
    for (int i = 0; i < 2000; ++i) {
        const int32_t x = 600 + (i % 50) * 210, y = 600 + (i / 50) * 380;
        AddShape(TCFrame::kRectangle, {x, y, x + 150, y + 300});
    }
    TCMouseHit& hit = MouseHit();
    hit.Reset();
    hit.page = m_page;
    fw::DC* dc = m_op->GetViewDC();
    const TRect band{0, 0, 11906, 16838};
    const auto time = [&](bool shift) {
        const auto start = std::chrono::steady_clock::now();
        SelectFramesInBand(*m_op, dc, hit, band, shift);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const double select = time(false);
    EXPECT_EQ(m_op->GetSelection()->GetCount(), 2000);
    const double toggle = time(true);
    EXPECT_EQ(m_op->GetSelection()->GetCount(), 0);
    m_op->ReleaseViewDC(dc);
    std::printf("BENCH rubber band over 2000 frames: select %.1f ms, Shift toggle %.1f ms\n", select, toggle);
}

} // namespace

// The whole gesture through the installed services: a press on an unselected frame, a drag and
// the release move the frame by the pointer's way; with Shift only along the larger axis.
TEST_F(ObjectMouseTest, ADragMovesTheFrameByThePointersWay)
{
    TCFrame* f = AddShape(TCFrame::kRectangle, {3000, 3000, 4440, 4440});
    const QPoint at = OnEdge(f);
    const QPoint corner = Device({f->m_rect.left, f->m_rect.top});
    PostMouse(QEvent::MouseMove, at + QPoint(20, 20));
    PostMouse(QEvent::MouseMove, at + QPoint(30, 24));
    PostMouse(QEvent::MouseButtonRelease, at + QPoint(30, 24));
    Press(at);
    ASSERT_EQ(Selected(), std::vector<TCFrame*>{f});
    QPoint moved = Device({f->m_rect.left, f->m_rect.top});
    // The pointer snaps to the grid: the way is the pointer's within a few pixels.
    EXPECT_NEAR(moved.x() - corner.x(), 30, 5);
    EXPECT_NEAR(moved.y() - corner.y(), 24, 5);
    EXPECT_EQ(f->m_rect.Width(), 1440) << "a move keeps the size";

    const QPoint from = OnEdge(f);
    const QPoint start = moved;
    PostMouse(QEvent::MouseMove, from + QPoint(40, 10), MK_SHIFT);
    PostMouse(QEvent::MouseButtonRelease, from + QPoint(40, 10), MK_SHIFT);
    Press(from);
    moved = Device({f->m_rect.left, f->m_rect.top});
    EXPECT_NEAR(moved.x() - start.x(), 40, 5);
    EXPECT_EQ(moved.y(), start.y()) << "Shift keeps the other axis";
}

// An in-line rectangle in the first paragraph, dragged onto the third: it goes as text does, and
// a field whose marks enclose it goes along, marks and all; the object stays selected.
TEST_F(ObjectMouseTest, AnInlineObjectDraggedIntoOtherTextTakesTheFieldAroundIt)
{
    constexpr uint32_t kFieldId = 77;
    for (const bool field : {false, true}) {
        SCOPED_TRACE(field ? "inside a field" : "plain");
        m_view.reset();
        m_doc = viewtest::MakeDocument(1);
        m_op = m_doc->GetZelOp();
        m_view = std::make_unique<ScrollingView>(*m_op, 800, 600);
        m_op->m_mouseMode = 0;
        m_op->m_objectState = 0;
        m_op->FindPagesOnScreen();
        m_page = m_doc->GetBodyPages()->GetAt(0);
        TCFrame* body = m_page->GetFirstFrame();
        TCLine* holder = body->GetLineList()->GetFirst();
        TCLine* target = body->GetLineList()->GetNext(body->GetLineList()->GetNext(holder));
        TCFrame* box = AddShape(TCFrame::kRectangle, {0, 0, 300, 300});
        box->m_flags = (box->m_flags & ~TCFrame::kFlagPlacementMask) | 0x100;
        int at = 10;
        if (field)
            holder->GetNodes()->InsertAt(at++, MakeCharNode(kFieldId, 0, 4, 1));
        holder->GetNodes()->InsertAt(at, MakeCharNode(uint32_t(box->m_id), 0, 3, 0));
        if (field)
            holder->GetNodes()->InsertAt(at + 1, MakeCharNode(kFieldId, 0, 4, 2));
        holder->SetLineFlag(1, 1);
        box->m_anchorLine = holder;
        box->m_anchorIndex = int16_t(at);
        ComposeParagraph(m_doc.get(), holder, 1, 1);
        for (TCLine* l = body->GetLineList()->GetFirst(); l; l = body->GetLineList()->GetNext(l))
            if (l->IsRelayoutPending())
                ComposeParagraph(m_doc.get(), l, 1, 1);
        // The paragraph was laid out again: the line that holds the anchor now.
        holder = box->m_anchorLine;
        ASSERT_TRUE(holder && holder->GetNodes()->At(box->m_anchorIndex));
        ASSERT_TRUE(holder->GetNodes()->At(box->m_anchorIndex)->IsObject());

        const QPoint on = OnEdge(box);
        int x = GetCharOffsetInLine(m_doc.get(), target, 20), y = target->GetY() - target->GetAscent() / 2;
        m_op->FrameToDeviceXY(body, x, y);
        const QPoint drop(x, y);
        PostMouse(QEvent::MouseMove, on + QPoint(5, 5));
        PostMouse(QEvent::MouseMove, drop);
        PostMouse(QEvent::MouseButtonRelease, drop);
        TCMouseHit& hit = Press(on);
        ASSERT_EQ(hit.hitKind, TCMouseHit::kInlineBody);

        // The holder keeps no part of what moved.
        for (int i = 0; i < holder->GetCharCount(); ++i) {
            const TCCharNode* n = holder->GetCharNode(uint16_t(i));
            EXPECT_FALSE(n->IsObject() && n->value == uint32_t(box->m_id)) << "the object stayed at " << i;
            EXPECT_FALSE(n->kind == 4 && n->value == kFieldId) << "a field mark stayed at " << i;
        }
        std::vector<TCFrame*> selected = Selected();
        ASSERT_EQ(selected.size(), 1u);
        TCFrame* moved = selected[0];
        ASSERT_TRUE(moved->m_anchorLine);
        const TCCharNodeArray* nodes = moved->m_anchorLine->GetNodes();
        const int index = moved->m_anchorIndex;
        ASSERT_TRUE(nodes->At(index) && nodes->At(index)->IsObject());
        EXPECT_EQ(nodes->At(index)->value, uint32_t(moved->m_id));
        EXPECT_EQ(m_op->GetCaret()->m_mode, TCCaret::kObjects);
        EXPECT_EQ(m_op->GetCaret()->m_index, index);
        if (field) {
            ASSERT_TRUE(nodes->At(index - 1) && nodes->At(index + 1));
            EXPECT_EQ(nodes->At(index - 1)->kind, 4);
            EXPECT_EQ(nodes->At(index - 1)->flags & 1, 1);
            EXPECT_EQ(nodes->At(index + 1)->kind, 4);
            EXPECT_EQ(nodes->At(index + 1)->flags & 2, 2);
            // The paste gives the field its id again (this one is in no field table): the two
            // marks still name one field.
            EXPECT_EQ(nodes->At(index - 1)->value, nodes->At(index + 1)->value);
        } else {
            EXPECT_FALSE(nodes->At(index - 1) && nodes->At(index - 1)->kind == 4);
        }
        m_feed.Drain();
        MouseHit().Reset();
        m_view.reset();
    }
}

// An in-line object dragged towards the bottom edge: outside a container the view's edges decide
// (a little past them the drag leaves the view), inside one the holding window's edges do (the
// view scrolls while the pointer is still over that window, and the drag leaves only beyond it).
TEST_F(ObjectMouseTest, AnInlineObjectDragInAContainerScrollsUntilThePointerLeavesTheHoldingWindow)
{
    struct Case {
        bool embedded;
        int y;  // the pointer's last place, below the 600-pixel view
        bool scrolls, leaves;
    };
    const Case cases[] = {
        {false, 650, false, true},
        {true, 650, true, false},
        {true, 760, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.embedded ? "embedded" : "own window") << " at y " << c.y);
        m_doc->m_embedded = c.embedded;
        m_view->mainWindow = QRect(-40, -60, 880, 760);  // the view lies 40 in and 60 down; 100 below it
        m_view->scrolled = QPoint();
        m_op->m_objectState = 0;
        m_op->GetSelection()->RemoveAll(false);
        TCFrame* body = m_page->GetFirstFrame();
        TCLine* holder = body->GetLineList()->GetFirst();
        TCFrame* box = AddShape(TCFrame::kRectangle, {0, 0, 300, 300});
        box->m_flags = (box->m_flags & ~TCFrame::kFlagPlacementMask) | 0x100;
        holder->GetNodes()->InsertAt(10, MakeCharNode(uint32_t(box->m_id), 0, 3, 0));
        holder->SetLineFlag(1, 1);
        box->m_anchorLine = holder;
        box->m_anchorIndex = 10;
        ComposeParagraph(m_doc.get(), holder, 1, 1);
        int outs = 0;
        InputServices().dragSelectionOut = [&](TCZelOp&, fw::DC*, int, QPoint, uint32_t) { ++outs; };

        const QPoint on = OnEdge(box);
        PostMouse(QEvent::MouseMove, on + QPoint(5, 5));
        PostMouse(QEvent::MouseMove, QPoint(on.x(), c.y));
        PostMouse(QEvent::MouseButtonRelease, QPoint(on.x(), c.y));
        TCMouseHit& hit = Press(on);
        ASSERT_EQ(hit.hitKind, TCMouseHit::kInlineBody);
        m_feed.Drain();
        EXPECT_EQ(m_view->scrolled.y() > 0, c.scrolls) << m_view->scrolled.y();
        EXPECT_EQ(outs, c.leaves ? 1 : 0);
        MouseHit().Reset();
    }
    m_doc->m_embedded = false;
}

// The move drag of a floating frame in a container: past the view's edge the view scrolls while
// the pointer is over the holding window and no other view; another view under it, or a place
// beyond the holding window, makes it a drag out.
TEST_F(ObjectMouseTest, AMoveDragInAContainerLeavesOnlyForAnotherViewOrBeyondTheHoldingWindow)
{
    struct Case {
        int y, viewUnder;
        bool scrolls, leaves;
    };
    const Case cases[] = {
        {650, -1, true, false},
        {650, 2, false, true},
        {760, -1, false, true},
    };
    m_doc->m_embedded = true;
    m_view->mainWindow = QRect(-40, -60, 880, 760);
    int outs = 0;
    InputServices().dragSelectionOut = [&](TCZelOp&, fw::DC*, int, QPoint, uint32_t) { ++outs; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at y " << c.y << ", view under " << c.viewUnder);
        m_view->viewUnder = c.viewUnder;
        m_view->scrolled = QPoint();
        outs = 0;
        m_op->m_objectState = 0;
        m_op->GetSelection()->RemoveAll(false);
        TCFrame* f = AddShape(TCFrame::kRectangle, {3000, 3000, 4440, 4440});
        const QPoint at = OnEdge(f);
        PostMouse(QEvent::MouseMove, at + QPoint(5, 5));
        PostMouse(QEvent::MouseMove, QPoint(at.x(), c.y));
        PostMouse(QEvent::MouseButtonRelease, QPoint(at.x(), c.y));
        Press(at);
        m_feed.Drain();
        EXPECT_EQ(m_view->scrolled.y() > 0, c.scrolls) << m_view->scrolled.y();
        EXPECT_EQ(outs, c.leaves ? 1 : 0);
        MouseHit().Reset();
    }
    m_doc->m_embedded = false;
}
