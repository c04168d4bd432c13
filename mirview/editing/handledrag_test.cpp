// Handle drags and handle editing: the proportional rule, rotation steps, the scaling of the
// selected frames by a resize handle (limits, mirroring, the 10-twip stop), rotation and slant,
// command 4510, and the drags themselves run through the real input pump on a view's device
// context: resize with Shift and Ctrl, rotation, line points with Shift and a connector end
// linking to shapes (the notice before a plain ellipse is converted).
#include "editing/handledrag.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "app/appenv_testing.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "dialogs/infonotices.h"
#include "docfile/zeldoc.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "editing/editservices.h"
#include "editing/handleedit.h"
#include "editing/imageview_testing.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "shapes/template.h"
#include "table/table_testing.h"
#include "undo/undomanager.h"
#include "view/viewdoc_testing.h"

namespace {

using namespace winmsg;

// Keeps the program-wide resize reference as it was.
struct ScopedResizeReference {
    // ResizeReference() returns a reference to one shared object, so a copy is kept by value and
    // written back through the same call. Without it, the fixed point set by one test would reach
    // the next test that constrains or drags.
    ScopedResizeReference() : saved(ResizeReference()) {}
    ~ScopedResizeReference() { ResizeReference() = saved; }
    TCResizeReference saved;
};

// Each row is traced from the fixed point (100, 100). In the first, the pointer (500, 150) is 400
// across, twice the reference's 200, but only 50 down, half of its 100. So x is recomputed from y
// as 100 + 50 * 200 / 100 = 200 and y stays 150.
TEST(HandleGeometry, ConstrainToAspectRatioRows)
{
    ScopedResizeReference keep;
    // Just the fixed point is set, because the function takes the kind and the reference point as
    // arguments and reads the fixed point from the shared object.
    ResizeReference().fixed = QPoint(100, 100);
    struct Row {
        const char* name;
        int kind, refX, refY, x, y, wantX, wantY;
    };
    // The third row is 200 left and 200 down. Down is twice the reference, so y becomes 100 * 200
    // / 200 = 100 below the fixed point, not above it, although x is negative. In the level rows
    // an extent is zero, so no ratio exists: the level axis ends on the fixed point and the other
    // keeps the pointer's value.
    const Row rows[] = {
        // The reference spans 200 x 100 from the fixed point.
        {"x grew more: x follows y", 3, 300, 200, 500, 150, 200, 150},
        {"y grew more: y follows x", 3, 300, 200, 200, 400, 200, 150},
        {"x flipped, y grew more: y follows with its own sign", 3, 300, 200, -100, 300, -100, 200},
        {"reference level on x", 1, 100, 200, 250, 260, 100, 260},
        {"pointer level on x", 1, 300, 200, 100, 260, 100, 260},
        {"reference level on y", 2, 300, 100, 250, 260, 250, 100},
        {"edge kinds are left alone", 6, 300, 200, 500, 150, 500, 150},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The function changes x and y in place, so copies are passed and the row keeps its input.
        int x = r.x, y = r.y;
        ConstrainToAspectRatio(r.kind, r.refX, r.refY, x, y);
        EXPECT_EQ(x, r.wantX);
        EXPECT_EQ(y, r.wantY);
    }
}

// Steps are signed and rounded to the nearest: 2.6 goes up to 5, and -2.6 goes to -5 rather than
// to 0. No row lies exactly between two steps, so the rounding of a tie such as 2.5 is not fixed
// here.
TEST(HandleGeometry, RotationStepsAndTheShownAngle)
{
    struct Row {
        double difference;
        bool fine;
        int angle, shown;
    };
    // Either way round the same distance gives the same step.
    const Row rows[] = {
        {7, false, 5, 5},      {-7, false, -5, 355},   {-5, false, -5, 355}, {2.4, false, 0, 0},
        {-2.4, false, 0, 0},   {2.6, false, 5, 5},     {-2.6, false, -5, 355}, {1.6, true, 2, 2},
        {-1.6, true, -2, 358}, {-359.2, true, -359, 1}, {92, false, 90, 90},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.difference << (r.fine ? " fine" : ""));
        EXPECT_EQ(RotationStepAngle(r.difference, r.fine), r.angle);
        // The shown angle is taken from the signed step, which is wrapped into a full turn: -5 is
        // shown as 355 and -359 as 1.
        EXPECT_EQ(ShownAngle(RotationStepAngle(r.difference, r.fine)), r.shown);
    }
}

// The limit of 26.6 degrees is a ratio of one half. (200, 120) is 100 across and 20 down, 0.2, so
// it is laid level. (180, 160) is 80 by 60, 0.75, so both extents become 60. (40, 170) is -60 by
// 70 and becomes -60 by 60, each axis keeping its sign.
TEST(HandleGeometry, ALineWithShiftLiesOnAnAxisOrTheDiagonalWithTheShorterExtent)
{
    const QPoint from(100, 100);
    EXPECT_EQ(ConstrainLineSegment(from, {200, 120}), QPoint(200, 100));
    EXPECT_EQ(ConstrainLineSegment(from, {110, 30}), QPoint(100, 30));
    EXPECT_EQ(ConstrainLineSegment(from, {180, 160}), QPoint(160, 160));
    EXPECT_EQ(ConstrainLineSegment(from, {40, 170}), QPoint(40, 160));
}

// Counts the mouse events that reach a receiver.
class Receiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        // The event types from button press to mouse move are consecutive in Qt, with release and
        // double click between them, so one range check covers all four.
        if (e->type() >= QEvent::MouseButtonPress && e->type() <= QEvent::MouseMove)
            ++mice;
        return QObject::event(e);
    }
    int mice = 0;
};

// The receiver stands for a widget under the pointer. Its events are queued before the first wait,
// and each NextInput() must take exactly one of them, turn it into a Windows message number with a
// client point, and leave the rest for the next call.
TEST(MousePump, InputsQueuedTogetherReachTheWaitsInOrder)
{
    fw::gditest::EnsureGuiApp();
    Receiver target;
    const auto post = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        // postEvent takes ownership of the event, so it is created with new and not deleted here.
        // The same point serves as local and global position.
        QCoreApplication::postEvent(&target, new QMouseEvent(type, p, p, button, held, Qt::NoModifier));
    };
    post(QEvent::MouseMove, {1, 1}, Qt::NoButton, Qt::LeftButton);
    post(QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::LeftButton);
    post(QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
    // Should an input be lost, a later Esc ends the wait rather than the test hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    guard.start(2000);
    TCMouseHit hit;
    const std::pair<uint32_t, QPoint> expected[] = {
        {WM_MOUSEMOVE, {1, 1}}, {WM_MOUSEMOVE, {2, 2}}, {WM_LBUTTONUP, {3, 3}}};
    for (const auto& [message, point] : expected) {
        // A wait ended by the guard's Esc must not be read as a mouse input, so any result but 1
        // stops the test here.
        ASSERT_EQ(hit.NextInput(), 1);
        EXPECT_EQ(hit.message, message);
        EXPECT_EQ(hit.client, point);
    }
    guard.stop();
    // The waits consume what they report: a count above zero would mean that an input also went on
    // to the receiver and would be handled twice.
    EXPECT_EQ(target.mice, 0);
}

// A one-page document shown on a 900 x 1200 image, with drawing frames floating on its page.
class HandleTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes the framework skip the test body, so the tests can use the
    // document and the page without checking them again.
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(1);
        ASSERT_TRUE(m_doc);
        m_op = m_doc->GetZelOp();
        m_view = std::make_unique<TCImageView>(*m_op, 900, 1200);
        // State 0 is what the resize drags run in. Tests of rotation and slant set the object
        // state to 3, and those of edit points to 5, before they start the drag.
        m_op->m_mouseMode = 0;
        m_op->m_objectState = 0;
        // Snapping off: the points the tests drag to stay where they are.
        m_op->m_altDown = true;
        m_op->FindPagesOnScreen();
        m_page = m_doc->GetBodyPages()->GetAt(0);
        ASSERT_TRUE(m_page);
    }
    void TearDown() override
    {
        // The view was built on the operation object obtained from the document, so it has to go
        // before the document does.
        m_view.reset();
        m_doc.reset();
    }

    // Builds a floating frame from a page rectangle. The drawing object gets its geometry relative
    // to the frame, from (0, 0) to the size, while the frame carries the position on the page. A
    // connector gets no geometry here, so the tests that drag one set its rectangle and route it
    // themselves.
    TCFrame* AddShape(int type, TRect r)
    {
        TCFrame* f = m_doc->NewFrame(type);
        std::unique_ptr<TCDrawObj> obj = CreateDrawObjectForFrameType(type);
        const TPoint size{r.Width(), r.Height()};
        if (type == TCFrame::kLine)
            obj->SetAsLine({0, 0}, size);
        else if (type == TCFrame::kEllipse)
            obj->SetAsEllipse({0, 0, size.x, size.y});
        else if (type != TCFrame::kConnector)
            obj->SetAsRectangle({0, 0}, size);
        f->SetContent(std::move(obj));
        f->SetFrameRect(r, false);
        // The corner points are stored apart from the rectangle, and the mirroring, rotation and
        // slant tests read them, so they must agree with it before a drag starts.
        f->ResetCornersFromRect();
        m_doc->GetBodyAnchoredFrames()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(m_page, 0);
        return f;
    }
    // A text box holds lines instead of a drawing object. The line list is created at once so that
    // a test can append a line to it.
    TCFrame* AddTextBox(TRect r)
    {
        TCFrame* f = m_doc->NewFrame(TCFrame::kTextBox);
        f->SetFrameRect(r, false);
        f->ResetCornersFromRect();
        f->EnsureLineList();
        m_doc->GetBodyAnchoredFrames()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(m_page, 0);
        return f;
    }
    // Selection is recorded twice, in the document's list and in a flag on the frame, and both are
    // set here so that the code under test finds them in agreement.
    void Select(std::initializer_list<TCFrame*> frames)
    {
        m_doc->m_selection->DeleteAllNodes();
        for (TCFrame* f : frames) {
            m_doc->m_selection->AddTail(f);
            f->m_flags |= TCFrame::kFlagSelected;
        }
    }
    TRect Device(const TRect& page) const
    {
        TRect r = page;
        // The conversion works in place, so it gets a copy. The cast makes the argument a pointer
        // to const, which selects the matching overload.
        m_op->PageToDeviceRect(static_cast<const TCPage*>(m_page), &r);
        return r;
    }
    QPoint DevicePoint(TPoint p) const
    {
        int x = p.x, y = p.y;
        m_op->PageToDeviceXY(m_page, x, y);
        return {x, y};
    }
    // Moves with the left button held through the points, then the release at the last.
    void PostDrag(std::initializer_list<QPoint> points, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        // Everything is queued before Run() starts the drag, whose own loop then takes the events
        // in order. The release ends that loop and repeats the last point, so the drop falls
        // exactly where the last move went. With no points the release would go to (0, 0).
        QPoint last;
        for (QPoint p : points) {
            QCoreApplication::postEvent(&m_target, new QMouseEvent(QEvent::MouseMove, p, p, Qt::NoButton,
                                                                   Qt::LeftButton, keys));
            last = p;
        }
        QCoreApplication::postEvent(&m_target, new QMouseEvent(QEvent::MouseButtonRelease, last, last, Qt::LeftButton,
                                                               Qt::NoButton, keys));
    }
    // Takes the place of a real hit test. Kinds 1-8 are the frame's handles, clockwise from the
    // top-left for the corners 1-4. Kind 10 is an edit point, and then the index says which one;
    // for the handles it stays -1.
    TCMouseHit HitOn(TCFrame* frame, int kind, int index = -1)
    {
        TCMouseHit hit;
        hit.frame = frame;
        hit.page = m_page;
        hit.hitKind = uint8_t(kind);
        hit.index = index;
        return hit;
    }
    // The drag is passed as a pointer to a TCZelOp member, so resize, rotation and edit-point
    // drags share this path. The device context is fetched before and given back after, whatever
    // the drag returns. The call returns when the queued release has been taken.
    template <class Drag>
    bool Run(Drag drag, TCMouseHit& hit)
    {
        fw::DC* dc = m_op->GetViewDC();
        const bool done = (m_op->*drag)(dc, hit);
        m_op->ReleaseViewDC(dc);
        return done;
    }

    // Members are destroyed in reverse order, so the services declared here are still in place
    // when the view and the document go.
    TCScopedEditingServices m_editing;
    TCScopedInputServices m_input;
    // Resize drags set the program-wide reference, so each test puts the earlier one back.
    ScopedResizeReference m_reference;
    fw::TempProfile m_profile;
    QObject m_target;
    std::unique_ptr<CZelDoc> m_doc;
    // Not owned: obtained from the document and of no use after m_doc is reset.
    TCZelOp* m_op = nullptr;
    std::unique_ptr<TCImageView> m_view;
    TCPage* m_page = nullptr;
};

TEST_F(HandleTest, TheRightEdgeOfTwoFramesScalesBothFromOneFixedPointAndHeightsStay)
{
    TCFrame* a = AddShape(TCFrame::kRectangle, {1440, 1440, 2880, 2880});
    TCFrame* b = AddShape(TCFrame::kEllipse, {2160, 3600, 2880, 4320});
    Select({a, b});
    // Handle 6 is the right edge. The points are the fixed one, the handle's start and its end, so
    // the factor is (4320 - 1440) / (2880 - 1440) = 2, and the y values do not matter to the
    // result.
    TCHandleScale s = ComputeHandleScale(6, {1440, 2880}, {2880, 1440}, {4320, 1440});
    EXPECT_FLOAT_EQ(s.factorX, 2);
    ASSERT_TRUE(ScaleSelectedFrames(*m_op, m_page, {a, b}, s));
    EXPECT_EQ(a->m_rect, (TRect{1440, 1440, 4320, 2880}));
    // Each frame keeps its own left side; its right side goes twice as far from the fixed point.
    EXPECT_EQ(b->m_rect, (TRect{2160, 3600, 4320, 4320}));
}

// The frames are scaled in the order of the list, and the first one that would become too narrow
// ends the work. Limits differ by type: a rectangle stops the scaling, while a text box and text
// art are given a least width and the call succeeds.
TEST_F(HandleTest, UnderTenTwipsStopsTheScalingATextBoxGrowsAndTextArtKeeps150)
{
    TCFrame* first = AddShape(TCFrame::kRectangle, {1000, 1000, 3000, 2000});
    TCFrame* narrow = AddShape(TCFrame::kRectangle, {1000, 3000, 1100, 4000});
    TCFrame* after = AddShape(TCFrame::kEllipse, {1000, 5000, 3000, 6000});
    // The right edge pulled to a twentieth: 2000 wide gives 100, 100 gives 5.
    const TCHandleScale s = ComputeHandleScale(6, {1000, 6000}, {3000, 1000}, {1100, 1000});
    // There is no rollback: the first frame keeps its new width although the call returns false,
    // while the narrow frame and the one after it are left as they were.
    EXPECT_FALSE(ScaleSelectedFrames(*m_op, m_page, {first, narrow, after}, s));
    EXPECT_EQ(first->m_rect, (TRect{1000, 1000, 1100, 2000}));
    EXPECT_EQ(narrow->m_rect, (TRect{1000, 3000, 1100, 4000}));
    EXPECT_EQ(after->m_rect, (TRect{1000, 5000, 3000, 6000}));

    TCFrame* box = AddTextBox({1000, 7000, 1100, 8000});
    EXPECT_TRUE(ScaleSelectedFrames(*m_op, m_page, {box}, s));
    // 100 twips would become 5, yet the box ends 15 wide instead of stopping the scaling.
    EXPECT_EQ(box->m_rect, (TRect{1000, 7000, 1015, 8000}));

    TCFrame* art = AddShape(TCFrame::kTextArt, {1000, 9000, 3000, 10000});
    EXPECT_TRUE(ScaleSelectedFrames(*m_op, m_page, {art}, s));
    // 2000 twips would become 100, which is raised to 150, measured from the left side that stays.
    EXPECT_EQ(art->m_rect, (TRect{1000, 9000, 1150, 10000}));
}

// The factor is (1000 - 2000) / (4000 - 2000) = -0.5. The width becomes 1000 and lies on the other
// side of the fixed x of 2000, giving 1000 to 2000. The rectangle stays ordered from left to
// right, so the flip has to be read from the corner points.
TEST_F(HandleTest, ASideDraggedPastTheFixedSideMirrorsTheEllipseAndItsCorners)
{
    TCFrame* e = AddShape(TCFrame::kEllipse, {2000, 2000, 4000, 3000});
    auto* obj = dynamic_cast<TCDrawObj*>(e->PeekContent());
    obj->m_mirrored = 0;
    // The right edge dragged to 1000 left of the fixed left side.
    const TCHandleScale s = ComputeHandleScale(6, {2000, 3000}, {4000, 2000}, {1000, 2000});
    // Asserted first, because with a positive factor the checks below would say nothing about
    // mirroring.
    ASSERT_LT(s.factorX, 0);
    ASSERT_TRUE(ScaleSelectedFrames(*m_op, m_page, {e}, s));
    EXPECT_EQ(e->m_rect, (TRect{1000, 2000, 2000, 3000}));
    // The corner points swap sides: the first corner is now on the right.
    EXPECT_EQ(e->m_corners[0].x, 2000);
    EXPECT_EQ(e->m_corners[1].x, 1000);
}

// Half the width is 1000 and half the height 500. About the centre (3000, 2500) they change
// places: 3000 - 500 to 3000 + 500 across and 2500 - 1000 to 2500 + 1000 down. One twip is allowed
// for rounding.
TEST_F(HandleTest, AQuarterTurnOfARectangleSwapsWidthAndHeightAboutTheCentre)
{
    TCFrame* r = AddShape(TCFrame::kRectangle, {2000, 2000, 4000, 3000});
    ApplyRotation(*m_op, r, {3000, 2500}, 90);
    EXPECT_NEAR(r->m_rect.left, 2500, 1);
    EXPECT_NEAR(r->m_rect.right, 3500, 1);
    EXPECT_NEAR(r->m_rect.top, 1500, 1);
    EXPECT_NEAR(r->m_rect.bottom, 3500, 1);
}

// Shift reverses the frame's default: a picture keeps its proportions without it, a plain frame
// with it. The top-left handle dragged to (40, 80) is 260 by 120 from the fixed corner (300, 200).
// Across grew by 1.3 and down by 1.2, so x is recomputed as 300 - 120 * 2 = 60.
TEST_F(HandleTest, ResizeDragsKeepPictureProportionsShiftFreesThemAndCtrlMirrors)
{
    struct Case {
        const char* name;
        bool picture;
        int handle;
        Qt::KeyboardModifiers keys;
        QPoint by;            // how far the handle is dragged (device)
        TRect expected;       // device, from (100, 100, 300, 200)
        bool centreOption = false; // the options' draw-from-centre byte
    };
    const Case cases[] = {
        {"picture, top-left: proportions kept", true, 1, Qt::NoModifier, {-60, -20}, {60, 80, 300, 200}},
        {"picture, top-left, Shift: free", true, 1, Qt::ShiftModifier, {-60, -20}, {40, 80, 300, 200}},
        {"plain frame, top-left: free", false, 1, Qt::NoModifier, {-60, -20}, {40, 80, 300, 200}},
        {"plain frame, top-left, Shift: proportions kept", false, 1, Qt::ShiftModifier, {-60, -20}, {60, 80, 300, 200}},
        {"Ctrl, right edge: the left edge moves back", false, 6, Qt::ControlModifier, {40, 0}, {60, 100, 340, 200}},
        {"draw-from-centre option, right edge: the same without Ctrl", false, 6, Qt::NoModifier, {40, 0},
         {60, 100, 340, 200}, true},
        {"option off, right edge: the left edge stays", false, 6, Qt::NoModifier, {40, 0}, {100, 100, 340, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCAppEnv env;
        env.SetDefaults();
        env.SetOptionU8(642, c.centreOption ? 1 : 0);
        // Declared after the environment it points to, so it is destroyed first and the program's
        // own options are back before env goes.
        ScopedAppEnv options(&env);
        const TRect start{100, 100, 300, 200};
        TRect page = start;
        // The cases are given in device pixels, so the start is converted to page units, and the
        // result is converted back before it is compared. The tolerance of one pixel covers both
        // roundings.
        m_op->DeviceToPageRect(m_page, &page);
        TCFrame* f = AddShape(TCFrame::kRectangle, page);
        if (c.picture)
            f->m_flags |= TCFrame::kFlagPicture;
        Select({f});
        // The table uses two handles, 1 at the top-left corner and 6 at the middle of the right
        // edge. A case with another handle needs its start point added here.
        const QPoint handle = c.handle == 1 ? QPoint(100, 100) : QPoint(300, 150);
        PostDrag({handle + c.by / 2, handle + c.by}, c.keys);
        TCMouseHit hit = HitOn(f, c.handle);
        ASSERT_TRUE(Run(&TCZelOp::DragResizeHandle, hit));
        const TRect got = Device(f->m_rect);
        EXPECT_NEAR(got.left, c.expected.left, 1);
        EXPECT_NEAR(got.top, c.expected.top, 1);
        EXPECT_NEAR(got.right, c.expected.right, 1);
        EXPECT_NEAR(got.bottom, c.expected.bottom, 1);
        // Removed so that the next case starts with its own frame alone at this place.
        f->Delete();
    }
}

// Runs the same drag twice, and only the answer of the table boundary hook differs. With the
// answer yes, the resized table must end up unselected and the undo history empty; with no, both
// must survive the drag.
TEST_F(HandleTest, AnInlineTableResizedOntoATableBoundaryLeavesTheSelectionAndTheHistory)
{
    TCFrame* body = m_page->GetFirstFrame();
    ASSERT_TRUE(body && body->GetFirstLine());
    TCLine* line = body->GetFirstLine();
    for (const bool boundary : {false, true}) {
        SCOPED_TRACE(boundary ? "the anchor meets a table boundary" : "clear of table boundaries");
        m_op->m_mouseMode = 1;
        m_op->GetCaret()->SetPosition(line, 0, TCCaret::kText);
        // Typing a character leaves an undo step. Without one the history would be empty anyway,
        // and the check after the drag would prove nothing. Text mode is on just for this and is
        // switched off before the drag.
        m_op->InsertChar('x', 0, 0);
        m_op->m_mouseMode = 0;
        ASSERT_TRUE(m_doc->m_undoManager && m_doc->m_undoManager->CanUndo());
        TCFrame* table = tabletest::MakeTableFrame(*m_doc, m_page, 2, 2, 1440, 4320, 1440, 720).release();
        m_doc->GetBodyAnchoredFrames()->AddFrame(table, TCFrame::kNoZOrder);
        // Replaces the placement bits with the value for a frame anchored like a character, which
        // together with the anchor makes the table inline. The IsFloating() check confirms it.
        table->m_flags = (table->m_flags & ~TCFrame::kFlagPlacementMask) | (1u << 8);
        ASSERT_TRUE(table->SetAnchor(line, 0));
        ASSERT_FALSE(table->IsFloating());
        int asked = 0;
        EditingServices().isAtTableBoundary = [&](CZelDoc*, TCLine* l, int index) {
            ++asked;
            return boundary && l == table->m_anchorLine && index == table->m_anchorIndex;
        };
        Select({table});
        const TRect device = Device(table->m_rect);
        const QPoint corner(device.right, device.bottom);
        PostDrag({corner + QPoint(10, 5), corner + QPoint(30, 10)});
        TCMouseHit hit = HitOn(table, 3);
        ASSERT_TRUE(Run(&TCZelOp::DragResizeHandle, hit));
        EXPECT_GT(asked, 0);
        EXPECT_EQ(m_doc->m_selection->GetCount(), boundary ? 0 : 1);
        EXPECT_EQ(m_doc->m_undoManager->CanUndo(), !boundary);
        // The hook captures this round's locals by reference and must not outlive them.
        EditingServices().isAtTableBoundary = nullptr;
        m_doc->m_selection->DeleteAllNodes();
        // The table is taken off the line before it is deleted, because the same line serves as
        // anchor again in the next round.
        table->RemoveAnchor();
        table->Delete();
    }
}

// XOR drawing restores a pixel when the same shape is drawn a second time, so a move or a release
// that misses one of the two leaves a trace. Comparing the whole image finds it wherever it lies.
TEST_F(HandleTest, TheFeedbackOfEveryDragGivesEveryPixelBack)
{
    // Nothing selected: no marks are drawn, so whatever the drags draw must be gone afterwards.
    TRect page{200, 200, 400, 300};
    m_op->DeviceToPageRect(m_page, &page);
    m_view->Image().fill(Qt::white);
    // Colouring every seventh row gives the feedback two backgrounds to cross, so restoring with a
    // fixed colour instead of XOR would show.
    for (int y = 0; y < 1200; y += 7)
        for (int x = 0; x < 900; ++x)
            m_view->Image().setPixel(x, y, 0xFF336699u);
    // A deep copy, since the drags draw on the view's image itself.
    const QImage before = m_view->Image().copy();
    struct Case {
        const char* name;
        int state, handle;
        bool (TCZelOp::*drag)(fw::DC*, TCMouseHit&);
    };
    // In state 3 the handle decides what the drag does: corner 2 rotates and edge 5 slants. In
    // state 0 the same numbers would resize.
    const Case cases[] = {
        {"resize a corner", 0, 3, &TCZelOp::DragResizeHandle},
        {"resize an edge to a square", 0, 7, &TCZelOp::DragResizeHandle},
        {"rotate", 3, 2, &TCZelOp::DragRotateHandle},
        {"slant", 3, 5, &TCZelOp::DragRotateHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCFrame* f = AddShape(TCFrame::kRectangle, page);
        f->m_flags |= 0x100;
        m_doc->m_selection->DeleteAllNodes();
        m_op->m_objectState = int16_t(c.state);
        // The path goes forward and then back, so the feedback both grows and shrinks before the
        // release.
        PostDrag({{420, 330}, {430, 380}, {400, 400}, {410, 390}});
        TCMouseHit hit = HitOn(f, c.handle);
        ASSERT_TRUE(Run(c.drag, hit));
        EXPECT_TRUE(m_view->Image() == before);
        f->Delete();
    }
}

// Both gestures go through DragRotateHandle, chosen by the handle in the hit. The frames are
// placed apart, and each is selected alone for its own drag.
TEST_F(HandleTest, ARotationDragTurnsInStepsAndASideHandleSlants)
{
    TRect page{100, 100, 300, 200};
    m_op->DeviceToPageRect(m_page, &page);
    TCFrame* r = AddShape(TCFrame::kRectangle, page);
    r->m_flags |= 0x100; // anchored like a character: no page check of the outline
    Select({r});
    m_op->m_objectState = 3;
    const TRect before = r->m_rect;
    // From the top-right corner (300, 100) about the centre (200, 150) round to straight up: a
    // quarter turn less the corner's own 26.6 degrees, 63.4, shown as 65.
    PostDrag({{260, 60}, {200, 30}});
    TCMouseHit hit = HitOn(r, 2);
    ASSERT_TRUE(Run(&TCZelOp::DragRotateHandle, hit));
    // The drag leaves the rotation state on, so the second drag below runs without setting it
    // again.
    EXPECT_EQ(m_op->m_objectState, 3);
    EXPECT_NE(r->m_rect, before);
    // The corners turned 65 degrees: the first corner is no longer level with the second.
    EXPECT_NE(r->m_corners[0].y, r->m_corners[1].y);

    TRect page2{400, 400, 600, 500};
    m_op->DeviceToPageRect(m_page, &page2);
    TCFrame* s = AddShape(TCFrame::kRectangle, page2);
    s->m_flags |= 0x100;
    Select({s});
    const TRect slantBefore = s->m_rect;
    // The right edge handle dragged down 40: the right side moves down, the left stays.
    PostDrag({{600, 470}, {600, 490}});
    TCMouseHit side = HitOn(s, 6);
    ASSERT_TRUE(Run(&TCZelOp::DragRotateHandle, side));
    EXPECT_EQ(s->m_corners[0].y, slantBefore.top);
    EXPECT_GT(s->m_corners[1].y, slantBefore.top);
    // Corners run clockwise from the top-left. The right side's two ends must drop by the same
    // amount, which keeps the shape a parallelogram and tells a slant from a rotation.
    EXPECT_EQ(s->m_corners[1].y - s->m_corners[0].y, s->m_corners[2].y - s->m_corners[3].y);
}

// In a mixed selection the text box is dropped from both the list and its own flag before the
// state becomes 5. With the text box alone nothing could be edited, so the command cannot start.
TEST_F(HandleTest, Command4510KeepsOnlyTheDrawingObjectsAndEntersTheEditPointState)
{
    TCFrame* box = AddTextBox({1000, 1000, 3000, 2000});
    TCFrame* rect = AddShape(TCFrame::kRectangle, {1000, 3000, 3000, 4000});
    Select({box, rect});
    m_op->m_objectState = 0;
    EXPECT_TRUE(CanStartEditPoints(*m_op));
    fw::DC* dc = m_op->GetViewDC();
    StartEditPoints(*m_op, dc);
    m_op->ReleaseViewDC(dc);
    EXPECT_EQ(m_doc->m_selection->GetFrames(), std::vector<TCFrame*>{rect});
    EXPECT_EQ(m_op->m_objectState, 5);
    EXPECT_EQ(box->m_flags & TCFrame::kFlagSelected, 0u);
    Select({box});
    EXPECT_FALSE(CanStartEditPoints(*m_op));
}

TEST_F(HandleTest, ALineEndDraggedWithShiftLiesOnTheDiagonalWithTheShorterExtent)
{
    TRect page{100, 100, 300, 200};
    m_op->DeviceToPageRect(m_page, &page);
    TCFrame* line = AddShape(TCFrame::kLine, page);
    Select({line});
    m_op->m_objectState = 5;
    // The end (300, 200) dragged to (260, 290) with Shift: 160 across, 190 down from the start.
    PostDrag({{280, 250}, {260, 290}}, Qt::ShiftModifier);
    // For a line, edit point 1 is the end and 0 the start. 160 by 190 is a ratio of 0.84, above
    // one half, so the diagonal rule applies and both extents become 160.
    TCMouseHit hit = HitOn(line, 10, 1);
    ASSERT_TRUE(Run(&TCZelOp::DragEditPoint, hit));
    EXPECT_EQ(m_op->m_objectState, 5);
    const TRect got = Device(line->m_rect);
    EXPECT_NEAR(got.left, 100, 1);
    EXPECT_NEAR(got.top, 100, 1);
    EXPECT_NEAR(got.Width(), 160, 1);
    EXPECT_NEAR(got.Height(), 160, 1);
}

TEST_F(HandleTest, ALineWhoseCornerIsDraggedDownIsAnchoredInTheTextNowUnderIt)
{
    TCFrame* body = m_page->GetFirstFrame();
    TCLine* first = body->GetFirstLine();
    // From (2000, 1500) down to (2100, 7000), anchored in the first line; the start is dragged next to the end, so the
    // frame's top-left corner goes down the page.
    TCFrame* line = AddShape(TCFrame::kLine, {2000, 1500, 2100, 7000});
    // The anchor starts in the first line, so the checks at the end can tell that the drag moved
    // it.
    ASSERT_TRUE(line->SetAnchor(first, 0));
    Select({line});
    m_op->m_objectState = 5;
    const QPoint to = DevicePoint({2050, 6800});
    PostDrag({DevicePoint({2020, 4000}), to});
    TCMouseHit hit = HitOn(line, 10, 0);
    ASSERT_TRUE(Run(&TCZelOp::DragEditPoint, hit));
    // The start lands at about (2050, 6800) and the end stays at (2100, 7000), so the top goes
    // from 1500 to about 6800. This is asserted first, because the anchor is meant to follow that
    // corner.
    ASSERT_GT(line->m_rect.top, 6000);
    ASSERT_TRUE(line->m_anchorLine);
    // The page's text (three paragraphs) ends above the new corner: its last line is the text
    // nearest under it.
    EXPECT_NE(line->m_anchorLine, first);
    EXPECT_EQ(line->m_anchorLine, body->GetLineList()->GetLast());
}

// A callout's tip dragged out of its box: the frame takes the tip in, the box part stays where it
// was on the page (nothing is scaled), and the offset from the anchor follows the corner.
TEST_F(HandleTest, ACalloutTipDraggedOutOfTheBoxGrowsTheFrameAndTheShapeStaysPut)
{
    TCFrame* box = AddTextBox({3000, 3000, 7000, 5000});
    box->SetGrapAtt(std::make_unique<TCGrapAtt>());
    box->SetShapeCode(407);
    TCTemplate* shape = ShapeOfFrame(box);
    ASSERT_TRUE(shape);
    ASSERT_EQ(shape->GetShapeCode(), 407);
    // Offsets that differ and are not zero make a wrongly reset or swapped offset visible. Moving
    // the left side by about -500 must take the horizontal one from 100 to about -400 and leave
    // the vertical one at 200.
    box->m_offsetX = 100;
    box->m_offsetY = 200;
    // Its text waits to be laid out in the shape's text area.
    auto* textLine = new TCLine;
    textLine->EnsureNodes()->InsertText(QStringLiteral("callout text") + QChar(10), 0, 0);
    textLine->SetY(0);
    textLine->SetFlagByte(2, 0x01);
    box->GetLineList()->AddTail(textLine);
    // The shape's text area is relative to the frame's corner. Adding the box's 3000 gives its
    // place on the page, which must not change when the corner itself moves.
    const TRect text = shape->GetTextRect(TRect{});
    const TRect textOnPage{text.left + 3000, text.top + 3000, text.right + 3000, text.bottom + 3000};
    Select({box});
    m_op->m_objectState = 5;
    // The tip ends left of the box, whose left side is at 3000, but at a height within it, so the
    // left side is the one that has to move.
    const QPoint tip = DevicePoint({2500, 3300});
    PostDrag({DevicePoint({2800, 3300}), tip});
    TCMouseHit hit = HitOn(box, 10, 0);
    ASSERT_TRUE(Run(&TCZelOp::DragEditPoint, hit));
    // A device pixel covers several twips, so the expected place is the pixel converted back, not
    // the 2500 asked for.
    const TPoint dropped = m_op->DeviceToPagePoint(m_page, tip);
    EXPECT_EQ(box->m_rect.left, dropped.x);
    EXPECT_EQ(box->m_rect.top, 3000);
    EXPECT_EQ(box->m_rect.right, 7000);
    EXPECT_EQ(box->m_rect.bottom, 5000);
    EXPECT_EQ(box->m_offsetX, 100 + dropped.x - 3000);
    EXPECT_EQ(box->m_offsetY, 200);
    // The text area and the tip where they were put on the page.
    const TRect now = shape->GetTextRect(TRect{});
    EXPECT_EQ(now.left + box->m_rect.left, textOnPage.left);
    EXPECT_EQ(now.right + box->m_rect.left, textOnPage.right);
    EXPECT_EQ(now.Height(), textOnPage.Height());
    ASSERT_FALSE(shape->GetHandlePoints().empty());
    // Handle point 0 is the tip, also stored relative to the frame, so the new left side is added
    // before comparing with the drop.
    EXPECT_EQ(shape->GetHandlePoints()[0].x + box->m_rect.left, dropped.x);
    EXPECT_NEAR(shape->GetHandlePoints()[0].y + box->m_rect.top, dropped.y, 1);
    ASSERT_TRUE(box->GetFirstLine());
    EXPECT_FALSE(box->GetFirstLine()->IsRelayoutPending()) << "the box's text was not laid out again";
}

// While a connector's end is dragged the route it would take is shown (runs along the axes, not
// the straight segment to the pointer), and every pixel comes back at the release.
TEST_F(HandleTest, AConnectorEndDragShowsTheConnectorsRouteAndGivesThePixelsBack)
{
    TRect line{100, 100, 300, 300};
    m_op->DeviceToPageRect(m_page, &line);
    TCFrame* connector = AddShape(TCFrame::kConnector, line);
    auto* linker = dynamic_cast<TCLinker*>(connector->PeekContent());
    ASSERT_TRUE(linker);
    // AddShape gives a connector no geometry, so its local rectangle and a first route are set
    // here, which gives the drag an end point to take hold of.
    linker->SetFrameRect({0, 0, line.Width(), line.Height()});
    linker->RouteElbows(0, 0, line.Width(), line.Height(), false);
    m_op->m_objectState = 5;
    m_view->Image().fill(Qt::white);
    const QImage before = m_view->Image().copy();
    QImage during;
    int tick = 0;
    QTimer ticks;
    ticks.setInterval(30);
    // The drag blocks in its own loop, so the picture in the middle can be taken just from a timer
    // that fires inside it. The first tick posts the move, the second, 30 ms later, copies the
    // image with the feedback on it and posts the release that ends the loop.
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (tick == 0) {
            QCoreApplication::postEvent(&m_target, new QMouseEvent(QEvent::MouseMove, QPointF(500, 260), QPointF(500, 260),
                                                                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        } else {
            during = m_view->Image().copy();
            QCoreApplication::postEvent(&m_target, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(500, 260),
                                                                   QPointF(500, 260), Qt::LeftButton, Qt::NoButton,
                                                                   Qt::NoModifier));
            ticks.stop();
        }
        ++tick;
    });
    ticks.start();
    TCMouseHit hit = HitOn(connector, 10, linker->GetLastHandleIndex());
    ASSERT_TRUE(Run(&TCZelOp::DragEditPoint, hit));
    ASSERT_FALSE(during.isNull());
    // Each changed pixel lies on a run along a row or a column.
    int changed = 0, offAxis = 0;
    for (int y = 0; y < during.height(); ++y)
        for (int x = 0; x < during.width(); ++x) {
            if (during.pixel(x, y) == before.pixel(x, y))
                continue;
            ++changed;
            int row = 0, column = 0;
            // Looks six pixels to each side, along the row and along the column. The pixel counts
            // itself in both, so a run needs three more changed neighbours in one direction. A
            // steep diagonal has about one per row and column and is counted as off the axes.
            for (int d = -6; d <= 6; ++d) {
                row += x + d >= 0 && x + d < during.width() && during.pixel(x + d, y) != before.pixel(x + d, y);
                column += y + d >= 0 && y + d < during.height() && during.pixel(x, y + d) != before.pixel(x, y + d);
            }
            offAxis += row < 4 && column < 4;
        }
    EXPECT_GT(changed, 100);
    // Up to a twentieth may lie off the axes, which leaves room for small details without letting
    // a slanting segment pass.
    EXPECT_LT(offAxis, changed / 20) << changed << " changed";
    EXPECT_TRUE(m_view->Image() == before);
    // The end went where it was let go.
    int x = linker->GetPoints().back().x, y = linker->GetPoints().back().y;
    m_op->FrameToDeviceXY(connector, x, y);
    EXPECT_NEAR(x, 500, 1);
    EXPECT_NEAR(y, 260, 1);
    connector->Delete();
}

// The same drop is made twice, with the notice accepted and then declined. Accepting converts the
// ellipse and links the connector's end to it; declining leaves the ellipse as it is and the end
// unlinked, yet the drag itself still succeeds.
TEST_F(HandleTest, AConnectorEndOntoAPlainEllipseBecomesTextBox107AfterTheNotice)
{
    TRect shape{400, 400, 600, 500};
    m_op->DeviceToPageRect(m_page, &shape);
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "confirmed" : "declined");
        TCFrame* ellipse = AddShape(TCFrame::kEllipse, shape);
        // The conversion may put another object in the ellipse's place, so the frame is found
        // again by its id after the drag and the old pointer is not used.
        const int32_t id = ellipse->m_id;
        TRect line{100, 100, 300, 300};
        m_op->DeviceToPageRect(m_page, &line);
        TCFrame* connector = AddShape(TCFrame::kConnector, line);
        auto* linker = dynamic_cast<TCLinker*>(connector->PeekContent());
        ASSERT_TRUE(linker);
        linker->SetFrameRect({0, 0, line.Width(), line.Height()});
        linker->RouteElbows(0, 0, line.Width(), line.Height(), false);
        Select({connector});
        m_op->m_objectState = 5;
        // Created anew in each round, so the list of shown dialogs starts empty and the check
        // below proves that the notice came exactly once.
        fw::ui::ScopedDialogScript script;
        script.Answer<TCInfoNotice>(LinkConnectNoticeDialog::kTemplateId,
                                    [confirm](TCInfoNotice& d) { return confirm ? d.OnOK() : fw::IDCANCEL; });
        // The left edge's midpoint of the ellipse, one pixel off.
        const QPoint site(401, 450);
        PostDrag({{350, 420}, site});
        TCMouseHit hit = HitOn(connector, 10, linker->GetLastHandleIndex());
        ASSERT_TRUE(Run(&TCZelOp::DragEditPoint, hit));
        EXPECT_EQ(script.Shown(), std::vector<int>{LinkConnectNoticeDialog::kTemplateId});
        TCFrame* now = nullptr;
        for (TCFrame* f = m_doc->GetBodyAnchoredFrames()->GetFirst(); f; f = m_doc->GetBodyAnchoredFrames()->GetNext(f))
            if (f->m_id == id)
                now = f;
        ASSERT_TRUE(now);
        if (confirm) {
            EXPECT_EQ(now->m_type, TCFrame::kTextBox);
            ASSERT_TRUE(ShapeOfFrame(now));
            EXPECT_EQ(ShapeOfFrame(now)->GetShapeCode(), 107);
            // The link is stored as the shape's id, which stays the same through the conversion; 0
            // in the other branch means no link.
            EXPECT_EQ(linker->m_endFrameId, id);
        } else {
            EXPECT_EQ(now->m_type, TCFrame::kEllipse);
            EXPECT_EQ(linker->m_endFrameId, 0);
        }
        now->Delete();
        connector->Delete();
    }
}

} // namespace
