// The creation gesture of the drawing modes on the real input pump: scripted mouse and key events
// reach the trackers through the program's event loop, the installed creation entry makes the
// object, and the view (an image) gets every pixel of the feedback back.
#include "editing/createtrack.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "caret/selectionset.h"
#include "app/dispoptions.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "editing/imageview_testing.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/shapecreate.h"
#include "framework/gdi/testing.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "undo/undomanager.h"
#include "view/viewdoc_testing.h"

namespace {

using namespace winmsg;

// Feeds scripted input one event at a time: the pump takes the first input of a round and hands
// everything else of that round on, so each event goes with a probe behind it, and the probe
// posts the next one, which then waits for the tracker's next call of the pump.
class InputScript : public QObject {
public:
    static constexpr QEvent::Type kProbe = QEvent::Type(QEvent::User + 75);
    void Add(QEvent* e) { m_events.emplace_back(e); }
    void Start() { Next(); }
    void Clear()
    {
        m_events.clear();
        QCoreApplication::removePostedEvents(this);
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kProbe) {
            Next();
            return true;
        }
        return QObject::event(e);
    }

private:
    void Next()
    {
        if (m_events.empty())
            return;
        QCoreApplication::postEvent(this, m_events.front().release());
        m_events.erase(m_events.begin());
        QCoreApplication::postEvent(this, new QEvent(kProbe));
    }
    std::vector<std::unique_ptr<QEvent>> m_events;
};

class CreateTrack : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(1);
        ASSERT_TRUE(m_doc);
        m_op = m_doc->GetZelOp();
        m_view = std::make_unique<TCImageView>(*m_op, 800, 600);
        m_op->FindPagesOnScreen();
        m_page = m_doc->GetBodyPages()->GetAt(0);
        ASSERT_TRUE(m_page && m_page->GetAnchoredFrameList());
        m_before = m_page->GetAnchoredFrameList()->GetCount();
        // Points stay where the script puts them: no guides or grid to snap to.
        DisplayOptionBits options;
        options.SetWord(m_op->m_optionBits);
        options.Set(2, 0);
        options.Set(10, 0);
        m_op->m_optionBits = options.GetWord();
    }
    void TearDown() override
    {
        MouseHit().Reset();
        TCMouseHit::ResetClassifier();
        m_view.reset();
        m_doc.reset();
    }

    // The device pixel of a page point.
    QPoint Device(TPoint p) const
    {
        int x = p.x, y = p.y;
        m_op->PageToDeviceXY(m_page, x, y);
        return {x, y};
    }
    void Post(QEvent::Type type, TPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
        Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const QPointF at(Device(p));
        m_target.Add(new QMouseEvent(type, at, at, button, buttons, keys));
    }
    void Move(TPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        Post(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, keys);
    }
    void Release(TPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        Post(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, keys);
    }
    void Click(TPoint p)
    {
        Post(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        Release(p);
    }
    void Key(int key) { m_target.Add(new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier)); }
    // The press that starts the gesture in a mode, through the view's hit test; then the scripted
    // input and the installed creation entry. A trailing Esc ends a track the script left open,
    // so that a tracker that waits for more fails the test instead of hanging it.
    void Gesture(int mode, TPoint press, const std::function<void()>& script,
        Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        m_op->m_mouseMode = int16_t(mode);
        TCMouseHit& hit = MouseHit();
        hit.Reset();
        hit.device = hit.client = Device(press);
        hit.message = WM_LBUTTONDOWN;
        hit.keyState = MouseKeyState(Qt::LeftButton, keys);
        m_op->HitTestPoint(hit);
        ASSERT_EQ(hit.page, m_page);
        script();
        Key(Qt::Key_Escape);
        ASSERT_TRUE(InputServices().createObjectByDrag);
        m_target.Start();
        InputServices().createObjectByDrag(*m_op, hit);
        // What the tracker left (the closing Esc of a finished track) goes with this gesture.
        m_target.Clear();
    }
    // The frame the gesture made (the newest in the page's anchored list); null when none.
    TCFrame* Made() const
    {
        TCFrameList* list = m_page->GetAnchoredFrameList();
        return list->GetCount() > m_before ? list->GetLast() : nullptr;
    }
    TCDrawObj* Drawing(TCFrame* f) const { return f ? dynamic_cast<TCDrawObj*>(f->GetContent()) : nullptr; }
    // A page length at least one device pixel away from what the pixel grid makes of it.
    int Pixel() const { return m_op->DeviceToDocX(1) + 1; }

    InputScript m_target;
    viewtest::ScopedOptions m_options;
    std::unique_ptr<CZelDoc> m_doc;
    TCZelOp* m_op = nullptr;
    std::unique_ptr<TCImageView> m_view;
    TCPage* m_page = nullptr;
    int m_before = 0;
};

// Page points land on device pixels: the tests compare with that tolerance.
#define EXPECT_NEAR_TWIPS(a, b) EXPECT_NEAR((a), (b), Pixel())

TEST_F(CreateTrack, AClickWithTheTextBoxToolMakesATextBoxThere)
{
    const TPoint at{2000, 3000};
    Gesture(2, at, [&] { Release(at); });
    TCFrame* box = Made();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->m_type, TCFrame::kTextBox);
    EXPECT_NEAR_TWIPS(box->m_rect.left, at.x);
    EXPECT_NEAR_TWIPS(box->m_rect.top, at.y);
    // A click is smaller than 400 twips each way: the box grows with its text in width.
    EXPECT_TRUE(box->m_flags & 0x2000);
}

TEST_F(CreateTrack, AClickInTheClosedShapeModesLeavesTheTrackOpenUntilTheNextRelease)
{
    const struct {
        int mode;
        uint8_t type;
    } cases[] = {{6, TCFrame::kRectangle}, {7, TCFrame::kRoundRect}, {8, TCFrame::kEllipse}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        m_before = m_page->GetAnchoredFrameList()->GetCount();
        const TPoint press{1500, 1500}, corner{3500, 2700};
        Gesture(c.mode, press, [&] {
            Release(press);
            Move(corner);
            Release(corner);
        });
        TCFrame* f = Made();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->m_type, c.type);
        EXPECT_NEAR_TWIPS(f->m_rect.left, press.x);
        EXPECT_NEAR_TWIPS(f->m_rect.top, press.y);
        EXPECT_NEAR_TWIPS(f->m_rect.right, corner.x);
        EXPECT_NEAR_TWIPS(f->m_rect.bottom, corner.y);
    }
}

TEST_F(CreateTrack, ShiftSquaresARectangleAndCtrlCentresAnEllipse)
{
    const TPoint press{2000, 2000};
    Gesture(6, press, [&] {
        Move({3000, 2400}, Qt::ShiftModifier);
        Move({4000, 2600}, Qt::ShiftModifier);
        Release({4000, 2600}, Qt::ShiftModifier);
    });
    TCFrame* square = Made();
    ASSERT_TRUE(square);
    EXPECT_NEAR_TWIPS(square->m_rect.Width(), 600);
    EXPECT_NEAR_TWIPS(square->m_rect.Height(), 600);

    m_before = m_page->GetAnchoredFrameList()->GetCount();
    Gesture(8, press, [&] {
        Move({3000, 2500}, Qt::ControlModifier);
        Release({3000, 2500}, Qt::ControlModifier);
    });
    TCFrame* ellipse = Made();
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse->m_type, TCFrame::kEllipse);
    EXPECT_NEAR_TWIPS((ellipse->m_rect.left + ellipse->m_rect.right) / 2, press.x);
    EXPECT_NEAR_TWIPS((ellipse->m_rect.top + ellipse->m_rect.bottom) / 2, press.y);
    EXPECT_NEAR_TWIPS(ellipse->m_rect.Width(), 2000);
}

TEST_F(CreateTrack, AnAutoShapeKeepsItsAspectRatioWithOrWithoutShift)
{
    m_op->m_autoShapeCode = 234;
    for (Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        SCOPED_TRACE(int(keys));
        m_before = m_page->GetAnchoredFrameList()->GetCount();
        Gesture(16, {1000, 1000}, [&] {
            Move({2000, 1200}, keys);
            Release({2000, 1200}, keys);
        });
        TCFrame* f = Made();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->m_type, TCFrame::kTextBox);
        EXPECT_NEAR(f->m_rect.Height(), f->m_rect.Width() * 3 / 2, 2 * Pixel());
        EXPECT_NEAR_TWIPS(f->m_rect.Width(), 1000);
    }
}

TEST_F(CreateTrack, APolygonClosesInItsStartMarkerWithoutTakingThatPoint)
{
    const TPoint p0{2000, 2000}, p1{4000, 2000}, p2{3000, 3500};
    Gesture(10, p0, [&] {
        Move(p1);
        Release(p1);
        Move(p2);
        Click(p2);
        Move({p0.x + 10, p0.y + 10});
        Click({p0.x + 10, p0.y + 10});
    });
    TCFrame* f = Made();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->m_type, TCFrame::kPolygon);
    TCDrawObj* poly = Drawing(f);
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->GetPoints().size(), 3u);
    EXPECT_EQ(poly->GetFlagA(), 1) << "closed";
    EXPECT_EQ(poly->GetFlagB(), 0) << "straight";
}

TEST_F(CreateTrack, APieEndsAtItsThirdPointWithItsRadiusFromTheFirst)
{
    const TPoint p0{3000, 3000}, centre{2000, 3000}, p2{2000, 4000};
    // Nothing after the third click: a tracker that waited for more would take the closing Esc.
    Gesture(13, p0, [&] {
        Move(centre);
        Release(centre);
        Move(p2);
        Click(p2);
    });
    TCFrame* f = Made();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->m_type, TCFrame::kPie);
    EXPECT_NEAR(f->m_rect.Width(), 2000, 3 * Pixel());
    EXPECT_NEAR((f->m_rect.left + f->m_rect.right) / 2, centre.x, 2 * Pixel());
}

TEST_F(CreateTrack, APolylineEndsOnASecondClickAtTheSamePointAndALineKeepsItsDirection)
{
    const TPoint a{2000, 2000}, b{3000, 2500}, c{4000, 2000};
    Gesture(9, a, [&] {
        Move(b);
        Release(b);
        Move(c);
        Click(c);
        Click(c);
    });
    TCFrame* poly = Made();
    ASSERT_TRUE(poly);
    ASSERT_TRUE(Drawing(poly));
    EXPECT_EQ(Drawing(poly)->GetPoints().size(), 3u);

    m_before = m_page->GetAnchoredFrameList()->GetCount();
    const TPoint from{4000, 4000}, to{2500, 3000};
    Gesture(3, from, [&] {
        Move(to);
        Release(to);
    });
    TCFrame* line = Made();
    ASSERT_TRUE(line && Drawing(line));
    const std::vector<TPoint>& ends = Drawing(line)->GetPoints();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_GT(ends[0].x, ends[1].x) << "drawn from the lower right";
    EXPECT_GT(ends[0].y, ends[1].y);
    EXPECT_NEAR_TWIPS(line->m_rect.left, to.x);
}

TEST_F(CreateTrack, EscTheRightButtonAndAnEarlyDoubleClickCancelAndLeaveEveryPixel)
{
    // The gesture starts by deselecting (which hides a caret): the picture is taken after that.
    m_op->DeselectAll();
    const QImage before = m_view->Image();
    const struct {
        const char* name;
        int mode;
        std::function<void()> script;
    } cases[] = {
        {"Esc in a rectangle", 6, [&] { Move({4000, 4000}); Key(Qt::Key_Escape); }},
        {"right button in a rectangle", 8, [&] {
             Move({4000, 4000});
             Post(QEvent::MouseButtonPress, {4000, 4000}, Qt::RightButton, Qt::RightButton | Qt::LeftButton);
         }},
        {"double click before drawing", 6, [&] {
             Release({2000, 2000});
             Post(QEvent::MouseButtonDblClick, {2000, 2000}, Qt::LeftButton, Qt::LeftButton);
         }},
        {"Esc in a polygon", 10, [&] { Move({4000, 2000}); Release({4000, 2000}); Move({4000, 4000}); Key(Qt::Key_Escape); }},
        {"right button in a line", 3, [&] {
             Move({4000, 4000});
             Post(QEvent::MouseButtonPress, {4000, 4000}, Qt::RightButton, Qt::RightButton | Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gesture(c.mode, {2000, 2000}, c.script);
        EXPECT_FALSE(Made());
        EXPECT_TRUE(MouseHit().tracked.empty());
        EXPECT_EQ(m_view->Image(), before) << "the XOR feedback is all taken back";
    }
}

TEST_F(CreateTrack, TheFeedbackOfAFinishedGestureIsTakenBackAndTheCreationIsOneUndoStep)
{
    TCUndoManager* undo = m_doc->m_undoManager;
    ASSERT_TRUE(undo);
    undo->Clear();
    m_op->DeselectAll();
    const QImage before = m_view->Image();
    Gesture(10, {2000, 2000}, [&] {
        Move({4000, 2000});
        Release({4000, 2000});
        Move({3000, 3000});
        Post(QEvent::MouseButtonDblClick, {3000, 3000}, Qt::LeftButton, Qt::LeftButton);
    });
    TCFrame* f = Made();
    ASSERT_TRUE(f);
    EXPECT_EQ(m_view->Image(), before);
    EXPECT_EQ(m_doc->m_selection->GetFirstFrame(), f) << "the new frame is selected";
    ASSERT_TRUE(undo->CanUndo());
    EXPECT_EQ(undo->GetUndoTop()->m_action, 8493u);
    const int32_t id = f->m_id;
    undo->Undo(m_op);
    EXPECT_FALSE(FindDocumentFrame(m_doc.get(), id));
    EXPECT_EQ(m_page->GetAnchoredFrameList()->GetCount(), m_before);
}

TEST_F(CreateTrack, ADragPastTheWindowScrollsTowardsThePointerAndTheStrokeStaysOnThePage)
{
    m_view->scrolled = QPoint();
    Gesture(6, {2000, 2000}, [&] {
        const QPointF below(400, 700);
        m_target.Add(new QMouseEvent(QEvent::MouseMove, below, below, Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        m_target.Add(new QMouseEvent(QEvent::MouseButtonRelease, below, below, Qt::LeftButton, Qt::NoButton,
                                     Qt::NoModifier));
    });
    EXPECT_GT(m_view->scrolled.y(), 0);
    ASSERT_TRUE(Made());

    // Freehand points are never snapped and never leave the page.
    m_before = m_page->GetAnchoredFrameList()->GetCount();
    Gesture(14, {1000, 1000}, [&] {
        Move({1500, 1200});
        Move({-500, 1400});
        Release({-500, 1400});
    });
    TCFrame* curve = Made();
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->m_type, TCFrame::kPolygon);
    EXPECT_GE(curve->m_rect.left, 0);
    ASSERT_TRUE(Drawing(curve));
    EXPECT_EQ(Drawing(curve)->GetFlagB(), 1) << "a freehand stroke is a curve";
}

} // namespace
