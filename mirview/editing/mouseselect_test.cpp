// Mouse input in the editing engine on a document laid out by the real composer, shown through
// the image view: the press-and-drag classifier, the handle size, hit kinds, drag selection with
// its automatic scrolling, Shift+click, word and paragraph clicks, field activation, the candidate
// list and keeping the caret visible.
#include "editing/zelop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/dispoptions.h"
#include "caret/caret.h"
#include "caret/caretinstall.h"
#include "caret/position.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "editing/imageview_testing.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/mouseselect.h"
#include "fields/field.h"
#include "fields/field_testing.h"
#include "fields/fieldarray.h"
#include "framework/gdi/testing.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "layout/navigation_testdoc.h"
#include "model/framelist.h"
#include "model/paraatt.h"
#include "view/viewdoc_testing.h"

namespace {

using namespace winmsg;

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(2);
        ASSERT_TRUE(m_doc);
        m_op = m_doc->GetZelOp();
        m_view = std::make_unique<TCImageView>(*m_op, 800, 600);
        m_op->m_mouseMode = 1;
        m_op->FindPagesOnScreen();
        m_body = m_doc->GetBodyPages()->GetAt(0)->GetFirstFrame();
        ASSERT_TRUE(m_body);
        m_caret = m_doc->m_caret;
        // The new document's own empty paragraph waits for layout; lay it out now so that the
        // points the tests take stay where they are.
        for (TCLine* l = m_body->GetLineList()->GetFirst(); l; l = m_body->GetLineList()->GetNext(l))
            if (l->IsRelayoutPending())
                ComposeParagraph(m_doc.get(), l, 1, 1);
    }
    void TearDown() override
    {
        SelectGesture() = TCSelectGesture();
        InputState().columnBlockSwitch = false;
        InputState().altUsed = false;
        m_view.reset();
        m_doc.reset();
    }
    // Line n of the body text; line 0 is the new document's empty paragraph.
    TCLine* Line(int n) const
    {
        TCLine* l = m_body->GetLineList()->GetFirst();
        for (int i = 0; i < n && l; ++i)
            l = m_body->GetLineList()->GetNext(l);
        return l;
    }
    // The device point of index i on the line's middle.
    QPoint At(TCLine* line, int i) const
    {
        int x = GetCharOffsetInLine(m_doc.get(), line, i), y = line->GetY() - line->GetAscent() / 2;
        m_op->FrameToDeviceXY(line->GetFrame(), x, y);
        return {x, y};
    }
    void Mouse(int kind, QPoint p, uint32_t keys = 0)
    {
        fw::DC* dc = m_op->GetViewDC();
        m_op->DragSelection(dc, kind, p.x(), p.y(), keys);
        m_op->ReleaseViewDC(dc);
    }
    void Click(QPoint p, uint32_t keys = 0)
    {
        Mouse(TCMouseHit::kPressed, p, keys);
        Mouse(TCMouseHit::kClicked, p, keys);
    }
    std::pair<TCLine*, int> Anchor() const { return {m_caret->m_anchorLine, m_caret->m_anchorIndex}; }
    std::pair<TCLine*, int> CaretEnd() const { return {m_caret->m_line, m_caret->m_index}; }

    TCScopedEditingServices m_editing;
    TCScopedInputServices m_input;
    std::unique_ptr<CZelDoc> m_doc;
    TCZelOp* m_op = nullptr;
    std::unique_ptr<TCImageView> m_view;
    TCFrame* m_body = nullptr;
    TCCaret* m_caret = nullptr;
};

TEST(MouseClassifier, ThreeSamplesGiveTheClickStates)
{
    struct Case {
        const char* name;
        std::vector<std::pair<bool, int>> samples; // button down, client x
        std::vector<int> states;
    };
    const Case cases[] = {
        {"press, release", {{true, 10}, {false, 10}}, {1, 4}},
        {"press, still, release", {{true, 10}, {true, 10}, {false, 10}}, {1, 6, 4}},
        {"press, move, release", {{true, 10}, {true, 11}, {false, 11}}, {1, 5, 3}},
        {"press, move, back, release", {{true, 10}, {true, 11}, {true, 10}, {false, 10}}, {1, 5, 5, 3}},
        {"idle", {{false, 10}, {false, 12}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCMouseHit::ResetClassifier();
        TCMouseHit hit;
        std::vector<int> states;
        for (auto [down, x] : c.samples) {
            hit.client = QPoint(x, 5);
            states.push_back(hit.TrackButton(down));
        }
        EXPECT_EQ(states, c.states);
    }
}

// Counts the events the pump lets through.
class EventCounter : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(e)->key());
        else if (e->type() == QEvent::MouseMove)
            ++moves;
        return QObject::event(e);
    }
    std::vector<int> keys;
    int moves = 0;
};

TEST(MousePump, TheNextInputIsAMouseEventOrEscOrEnterAndEverythingElseIsDelivered)
{
    fw::gditest::EnsureGuiApp();
    EventCounter target;
    TCMouseHit hit;
    // A letter goes to its receiver; Esc ends the loop with exit code 1.
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    ASSERT_EQ(hit.NextInput(), 1);
    EXPECT_EQ(target.keys, std::vector<int>{Qt::Key_A});
    EXPECT_EQ(hit.message, WM_KEYDOWN);
    EXPECT_EQ(hit.keyState, 27u);
    EXPECT_EQ(hit.endKey, 1);
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    ASSERT_EQ(hit.NextInput(), 1);
    EXPECT_EQ(hit.endKey, 2);
    EXPECT_EQ(hit.keyState, 13u);
    // A move with the left button and Shift held: its point, MK_LBUTTON | MK_SHIFT, and it is not
    // delivered.
    QCoreApplication::postEvent(&target, new QMouseEvent(QEvent::MouseMove, QPointF(-7, 19), QPointF(-7, 19),
                                                         Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier));
    ASSERT_EQ(hit.NextInput(), 1);
    EXPECT_EQ(hit.message, WM_MOUSEMOVE);
    EXPECT_EQ(hit.keyState, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(hit.client, QPoint(-7, 19));
    EXPECT_EQ(hit.endKey, 0);
    EXPECT_EQ(target.moves, 0);
    const struct {
        QEvent::Type type;
        Qt::MouseButton button;
        uint32_t message;
    } presses[] = {{QEvent::MouseButtonRelease, Qt::LeftButton, WM_LBUTTONUP},
                   {QEvent::MouseButtonPress, Qt::RightButton, WM_RBUTTONDOWN},
                   {QEvent::MouseButtonDblClick, Qt::LeftButton, WM_LBUTTONDBLCLK},
                   {QEvent::MouseButtonRelease, Qt::MiddleButton, WM_MBUTTONUP}};
    for (const auto& c : presses) {
        SCOPED_TRACE(c.message);
        QCoreApplication::postEvent(&target, new QMouseEvent(c.type, QPointF(3, 4), QPointF(3, 4), c.button, Qt::NoButton,
                                                             Qt::ControlModifier));
        ASSERT_EQ(hit.NextInput(), 1);
        EXPECT_EQ(hit.message, c.message);
        EXPECT_EQ(hit.keyState, MK_CONTROL);
    }
}

TEST_F(MouseTest, TheHandleIsFivePixelsInPageUnitsThatFollowTheZoom)
{
    TCMouseHit hit;
    hit.device = At(Line(1), 2);
    const std::pair<int, int> cases[] = {{100, 75}, {200, 38}, {10, 750}};
    for (auto [zoom, units] : cases) {
        SCOPED_TRACE(zoom);
        m_op->m_zoom = int16_t(zoom);
        m_op->HitTestPoint(hit);
        EXPECT_EQ(LastHandleSize().pixels, 5);
        // At 10 % the tolerance is 750 units; kept to 8 bits it would be 238.
        EXPECT_EQ(LastHandleSize().pageUnits, units);
    }
}

TEST_F(MouseTest, HitKindsOfTextFieldsOverflowAndTheDesk)
{
    TCLine* line = Line(1);
    TCMouseHit hit;
    hit.device = At(line, 3);
    EXPECT_TRUE(m_op->HitTestPoint(hit));
    EXPECT_EQ(hit.hitKind, 24);
    EXPECT_EQ(hit.frame, m_body);

    // A field mark just before the point.
    auto field = std::make_unique<TCField>();
    field->SetName(QStringLiteral("f"));
    const uint16_t id = m_doc->GetFieldArray()->AddField(field);
    ASSERT_GT(id, 0);
    line->GetNodes()->InsertAt(2, MakeCharNode(id, 0, 4, 1), 1);
    line->GetNodes()->InsertAt(3, MakeCharNode(id, 0, 4, 2), 1);
    line->SetFlagByte(2, 0x01);
    ComposeParagraph(m_doc.get(), line, 1, 1);
    hit.device = At(line, 3);
    EXPECT_TRUE(m_op->HitTestPoint(hit));
    EXPECT_EQ(hit.hitKind, 26);

    // Off every page: nothing.
    hit.device = QPoint(-400, 5);
    EXPECT_FALSE(m_op->HitTestPoint(hit));
    EXPECT_EQ(hit.hitKind, 0);

    // Vertical text.
    m_body->m_textDirection = 1;
    hit.device = At(Line(3), 3);
    m_op->HitTestPoint(hit);
    EXPECT_EQ(hit.hitKind, 25);
    m_body->m_textDirection = 0;
}

TEST_F(MouseTest, ATextBoxIsTakenWholeOnItsBorderBandAndByItsTextInside)
{
    // The body frame stands in for a text box.
    m_body->m_type = TCFrame::kTextBox;
    const int w = m_body->m_rect.Width();
    const int line = Line(1)->GetY() - Line(1)->GetAscent() / 2;
    // At 100 % the handle is 75 units: the band runs 75 outside an edge to 37 inside (a pixel is 15).
    const struct {
        const char* name;
        int x;
        int kind;
    } cases[] = {{"on the left edge", 0, 14}, {"a pixel inside", 15, 14}, {"well inside", 600, 24}, {"a pixel inside the right", w - 15, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int x = c.x, y = line;
        m_op->FrameToDeviceXY(m_body, x, y);
        TCMouseHit hit;
        hit.device = QPoint(x, y);
        m_op->HitTestPoint(hit);
        EXPECT_EQ(hit.hitKind, c.kind);
        EXPECT_EQ(hit.frame, m_body);
    }
    m_body->m_type = TCFrame::kBodyText;
}

TEST_F(MouseTest, HiddenHeadersAndFootersAndTheBodyInMasterPageModeTakeNoClicks)
{
    TCPage* page = m_body->GetPage();
    const auto band = [&](int type, int top) {
        TCFrame* f = m_doc->NewFrame(type);
        page->GetLayoutFrames().AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        f->SetFrameRect({m_body->m_rect.left, top, m_body->m_rect.right, top + 600});
        f->EnsureLineList();
        TCLine* l = TestDoc::AddLine(f, QStringLiteral("band") + QChar(10), true, true);
        ComposeParagraph(m_doc.get(), l, 1, 1);
        return f;
    };
    TCFrame* header = band(TCFrame::kHeader, 200);
    TCFrame* footer = band(TCFrame::kFooter, page->m_paper.m_height - 900);
    const auto at = [&](TCFrame* f) {
        TCLine* l = f->GetFirstLine();
        int x = GetCharOffsetInLine(m_doc.get(), l, 1), y = l->GetY() - l->GetAscent() / 2;
        m_op->FrameToDeviceXY(f, x, y);
        return QPoint(x, y);
    };
    const auto show = [&](int field, bool on) {
        DisplayOptionBits options;
        options.SetWord(m_op->m_optionBits);
        options.Set(uint16_t(field), on ? 1 : 0);
        m_op->m_optionBits = options.GetWord();
    };
    // A hidden band's point falls through to the body text's column.
    const struct {
        bool headers, footers;
        TCFrame* atHeader;
        TCFrame* atFooter;
    } cases[] = {{true, true, header, footer}, {false, true, m_body, footer}, {true, false, header, m_body}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.headers << c.footers);
        show(7, c.headers);
        show(8, c.footers);
        EXPECT_EQ(m_op->FrameFromPoint(at(header), false), c.atHeader);
        EXPECT_EQ(m_op->FrameFromPoint(at(footer), false), c.atFooter);
    }
    const QPoint device = At(Line(2), 3);
    TPoint inBody{device.x(), device.y()};
    m_op->DeviceToPagePoint(page, inBody);
    EXPECT_EQ(m_op->FindFrameAtPagePoint(page, inBody, false), m_body);
    m_doc->m_flags |= CZelDoc::kMasterPageMode;
    EXPECT_EQ(m_op->FindFrameAtPagePoint(page, inBody, false), nullptr);
    m_doc->m_flags &= ~CZelDoc::kMasterPageMode;
}

TEST_F(MouseTest, TheOverflowBoxIsThereOnlyWhileTheTextOverflows)
{
    // The body frame stands in for a text box whose last line has no room.
    m_body->m_type = TCFrame::kTextBox;
    DisplayOptionBits options;
    options.SetWord(m_op->m_optionBits);
    options.Set(16, 1);
    m_op->m_optionBits = options.GetWord();
    int right = m_body->m_rect.Width(), bottom = m_body->m_rect.Height();
    m_op->FrameToDeviceXY(m_body, right, bottom);
    TCMouseHit hit;
    hit.device = QPoint(right - 6, bottom - 6);
    TCLine* last = m_body->GetLineList()->GetLast();
    const int32_t y = last->GetY();
    m_op->HitTestPoint(hit);
    EXPECT_NE(hit.hitKind, 33);
    last->SetY(-1);
    m_op->HitTestPoint(hit);
    EXPECT_EQ(hit.hitKind, 33);
    last->SetY(y);
    m_body->m_type = TCFrame::kBodyText;
}

TEST_F(MouseTest, ADragEndingPastTheParagraphMarkSelectsUpToIt)
{
    TCLine* line = Line(2);
    Mouse(TCMouseHit::kPressed, At(line, 0));
    EXPECT_EQ(SelectGesture().dragState, 2);
    QPoint past = At(line, line->GetCharCount() - 1);
    past.rx() += 200;
    Mouse(TCMouseHit::kDragging, past);
    EXPECT_EQ(SelectGesture().dragState, 4);
    EXPECT_EQ(m_caret->m_mode, TCCaret::kBlock);
    Mouse(TCMouseHit::kDragReleased, past);
    EXPECT_EQ(SelectGesture().dragState, 0);
    EXPECT_EQ(Anchor(), std::make_pair(line, 0));
    EXPECT_EQ(CaretEnd(), std::make_pair(line, line->GetCharCount() - 1));
}

TEST_F(MouseTest, ADragFromATextBoxAnchoredInTextMovesBetweenTheBoxAndItsHolderAtEveryStep)
{
    // A text box standing in line 3 of the body text, like a character, with its own paragraph.
    TCLine* holderLine = Line(3);
    TCFrame* box = m_doc->NewFrame(TCFrame::kTextBox);
    m_doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
    box->SetPage(m_body->GetPage(), 0);
    box->m_flags = (box->m_flags & ~TCFrame::kFlagPlacementMask) | 0x100;
    box->SetFrameRect({0, 0, 4000, 1200});
    box->EnsureLineList();
    TCLine* boxLine = TestDoc::AddLine(box, QStringLiteral("inside the box") + QChar(10), true, true);
    holderLine->GetNodes()->InsertAt(10, MakeCharNode(uint32_t(box->m_id), 0, 3, 0));
    holderLine->SetLineFlag(1, 1);
    ComposeParagraph(m_doc.get(), holderLine, 1, 1);
    // The taller line pushes the lines after it down.
    for (int n = 4; n <= 8; ++n)
        ComposeParagraph(m_doc.get(), Line(n), 1, 1);
    // The line that now holds the anchor (the paragraph was laid out again).
    for (TCLine* l = m_body->GetLineList()->GetFirst(); l; l = m_body->GetLineList()->GetNext(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (l->GetCharNode(uint16_t(i))->IsObject() && l->GetCharNode(uint16_t(i))->value == uint32_t(box->m_id))
                holderLine = l;
    ComposeParagraph(m_doc.get(), boxLine, 1, 1);
    ASSERT_EQ(m_op->FrameFromPoint(At(boxLine, 2), false), box);
    TCLine* below = Line(6);
    ASSERT_EQ(m_op->FrameFromPoint(At(below, 4), false), m_body);

    Mouse(TCMouseHit::kPressed, At(boxLine, 1));
    Mouse(TCMouseHit::kDragging, At(boxLine, 4));
    EXPECT_EQ(Anchor(), std::make_pair(boxLine, 1));
    EXPECT_EQ(CaretEnd(), std::make_pair(boxLine, 4));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Out into the holder's text: the selection starts at the box's place in the holder.
        Mouse(TCMouseHit::kDragging, At(below, 4));
        EXPECT_EQ(Anchor().first, holderLine);
        EXPECT_EQ(CaretEnd(), std::make_pair(below, 4));
        EXPECT_FALSE(SelectGesture().stillInside);
        // Back into the box: it starts where it began inside the box.
        Mouse(TCMouseHit::kDragging, At(boxLine, 6));
        EXPECT_EQ(Anchor(), std::make_pair(boxLine, 1));
        EXPECT_EQ(CaretEnd(), std::make_pair(boxLine, 6));
        EXPECT_TRUE(SelectGesture().stillInside);
    }
    Mouse(TCMouseHit::kDragging, At(below, 4));
    Mouse(TCMouseHit::kDragReleased, At(below, 4));
    EXPECT_EQ(Anchor().first, holderLine);
    EXPECT_EQ(CaretEnd(), std::make_pair(below, 4));
    EXPECT_EQ(m_caret->m_mode, TCCaret::kBlock);
}

TEST_F(MouseTest, HoldingTheButtonBelowTheWindowScrollsFasterFurtherAway)
{
    Mouse(TCMouseHit::kPressed, At(Line(1), 1));
    Mouse(TCMouseHit::kDragging, At(Line(1), 4));
    const int bottom = 600 - m_view->DocToClientPoint(QPoint(0, 0)).y();
    // Within the 30-pixel margin, then 1..20, 21..31 and 32..43 pixels below it.
    const std::pair<int, int> cases[] = {{10, 50}, {30 + 5, 22}, {30 + 25, 10}, {30 + 40, 5}};
    for (auto [below, wait] : cases) {
        SCOPED_TRACE(below);
        m_view->scrolled = QPoint();
        Mouse(TCMouseHit::kDragging, QPoint(200, bottom + below));
        EXPECT_EQ(SelectGesture().repeatDelay, wait);
        EXPECT_GT(m_view->scrolled.y(), 0);
    }
    Mouse(TCMouseHit::kDragging, At(Line(2), 2));
    EXPECT_EQ(SelectGesture().repeatDelay, 0);
}

TEST_F(MouseTest, ShiftClickExtendsTheSelection)
{
    TCLine* a = Line(1);
    TCLine* b = Line(3);
    Click(At(a, 5));
    EXPECT_EQ(m_caret->m_mode, TCCaret::kText);
    EXPECT_EQ(CaretEnd(), std::make_pair(a, 5));
    Mouse(TCMouseHit::kPressed, At(b, 3), MK_SHIFT);
    EXPECT_EQ(SelectGesture().dragState, 4);
    Mouse(TCMouseHit::kClicked, At(b, 3), MK_SHIFT);
    EXPECT_EQ(m_caret->m_mode, TCCaret::kBlock);
    EXPECT_EQ(Anchor(), std::make_pair(a, 5));
    EXPECT_EQ(CaretEnd(), std::make_pair(b, 3));
}

// The share of dark pixels in a rectangle of the view's picture (a highlighted stretch of text is
// mostly dark, plain text mostly light).
double DarkShare(const QImage& image, QRect r)
{
    int dark = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++all)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return all ? double(dark) / all : 0;
}

TEST_F(MouseTest, AnAltDragSelectsAColumnBlockBetweenThePressAndTheReleaseX)
{
    InstallCaretEditing(); // the column of each line (the fixture restores the table)
    TCLine* first = Line(1);
    TCLine* last = Line(3);
    const QPoint press = At(first, 3);
    const int wideX = At(first, 20).x(), endX = At(first, 12).x();
    Mouse(TCMouseHit::kPressed, press, MK_ALT);
    EXPECT_TRUE(InputState().altUsed);
    // Wide first, then back to the end column: the block follows the last x only.
    Mouse(TCMouseHit::kDragging, QPoint(wideX, At(last, 0).y()), MK_ALT);
    Mouse(TCMouseHit::kDragging, QPoint(endX, At(last, 0).y()), MK_ALT);
    Mouse(TCMouseHit::kDragReleased, QPoint(endX, At(last, 0).y()), MK_ALT);
    EXPECT_EQ(m_caret->m_mode, TCCaret::kBlock);
    EXPECT_EQ(m_caret->m_column, 1);
    EXPECT_EQ(Anchor().first, first);
    EXPECT_EQ(CaretEnd().first, last);
    uint16_t from = 0, to = 0;
    ASSERT_TRUE(m_caret->GetColumnBlockRange(first, from, to));
    EXPECT_EQ(std::make_pair(int(from), int(to)), std::make_pair(3, 12));
    // On screen: every line of the block dark inside the column, light left of it and in the
    // stretch the wide step had covered.
    const QImage& image = m_view->Image();
    for (TCLine* l : {first, Line(2), last}) {
        SCOPED_TRACE(l == first ? "first line" : l == last ? "last line" : "middle line");
        const int top = At(l, 0).y() - 2, bottom = top + 4;
        EXPECT_GT(DarkShare(image, QRect(QPoint(At(first, 4).x(), top), QPoint(At(first, 11).x(), bottom))), 0.6);
        EXPECT_LT(DarkShare(image, QRect(QPoint(At(first, 0).x() + 1, top), QPoint(At(first, 2).x(), bottom))), 0.4);
        EXPECT_LT(DarkShare(image, QRect(QPoint(At(first, 14).x(), top), QPoint(At(first, 19).x(), bottom))), 0.4);
    }
    // A point on the block's lines counts as selected only inside the column.
    EXPECT_TRUE(m_op->IsPointInSelection(m_body, QPoint(At(first, 8).x(), At(Line(2), 0).y())));
    EXPECT_FALSE(m_op->IsPointInSelection(m_body, QPoint(At(first, 16).x(), At(Line(2), 0).y())));
}

TEST_F(MouseTest, ADragRightToLeftOrdersTheColumnAndTheSwitchActsAsAlt)
{
    InstallCaretEditing();
    InputState().columnBlockSwitch = true;
    TCLine* line = Line(2);
    Mouse(TCMouseHit::kPressed, At(line, 14));
    const QPoint end(At(line, 5).x(), At(Line(4), 0).y());
    Mouse(TCMouseHit::kDragging, end);
    Mouse(TCMouseHit::kDragReleased, end);
    InputState().columnBlockSwitch = false;
    EXPECT_EQ(m_caret->m_column, 1);
    EXPECT_LE(m_caret->m_columnX[0], m_caret->m_columnX[1]);
    uint16_t from = 0, to = 0;
    ASSERT_TRUE(m_caret->GetColumnBlockRange(line, from, to));
    EXPECT_EQ(std::make_pair(int(from), int(to)), std::make_pair(5, 14));
    // A plain drag afterwards is a text block again.
    Mouse(TCMouseHit::kPressed, At(line, 2));
    Mouse(TCMouseHit::kDragging, At(line, 6));
    Mouse(TCMouseHit::kDragReleased, At(line, 6));
    EXPECT_EQ(m_caret->m_column, 0);
}

TEST_F(MouseTest, DoubleClickSelectsTheWordAndATripleClickTheParagraph)
{
    // "Paragraph 1: the quick brown fox …": the word "quick" is indexes 17..22.
    TCLine* line = Line(1);
    Click(At(line, 19));
    fw::DC* dc = m_op->GetViewDC();
    m_op->ClickText(dc, At(line, 19), 0);
    EXPECT_EQ(Anchor(), std::make_pair(line, 17));
    EXPECT_EQ(CaretEnd(), std::make_pair(line, 22));
    m_op->ClickText(dc, At(line, 19), 1);
    EXPECT_EQ(Anchor(), std::make_pair(line, 0));
    EXPECT_EQ(CaretEnd(), std::make_pair(line, int(line->GetCharCount())));
    // The text's last paragraph leaves its final mark out.
    TCLine* last = m_doc->GetBodyPages()->GetAt(m_doc->GetPageCount() - 1)->GetFirstFrame()->GetLineList()->GetLast();
    m_op->m_firstPageOnScreen = m_op->m_lastPageOnScreen = int16_t(m_doc->GetPageCount());
    Click(At(last, 4));
    m_op->ClickText(dc, At(last, 4), 1);
    EXPECT_EQ(CaretEnd(), std::make_pair(last, last->GetCharCount() - 1));
    // A double click where no word is (the empty first paragraph) leaves a plain caret.
    m_op->m_firstPageOnScreen = m_op->m_lastPageOnScreen = 1;
    Click(At(Line(0), 0));
    m_op->ClickText(dc, At(Line(0), 0), 0);
    EXPECT_EQ(m_caret->m_mode, TCCaret::kText);
    m_op->ReleaseViewDC(dc);
}

using CountingField = TCCountingField;

TEST_F(MouseTest, CrossingAFieldActivatesItOnceAndASelectionOnlyRecordsIt)
{
    TCLine* line = Line(1);
    auto owned = std::make_unique<CountingField>();
    CountingField* field = owned.get();
    field->SetName(QStringLiteral("count"));
    std::unique_ptr<TCField> base = std::move(owned);
    const uint16_t id = m_doc->GetFieldArray()->AddField(base);
    ASSERT_GT(id, 0);
    // "Pa" [start] "r" [end] "agraph …"
    line->GetNodes()->InsertAt(2, MakeCharNode(id, 0, 4, 1), 1);
    line->GetNodes()->InsertAt(4, MakeCharNode(id, 0, 4, 2), 1);
    m_caret->SetPosition(line, 3, TCCaret::kText);
    m_op->UpdateFieldActivation(0);
    EXPECT_EQ(field->activations, 1);
    EXPECT_EQ(m_caret->m_activeFieldId, id);
    // The caret stays where it was.
    EXPECT_EQ(CaretEnd(), std::make_pair(line, 3));
    m_op->UpdateFieldActivation(0);
    EXPECT_EQ(field->activations, 1);
    // Leaving it deactivates it once.
    m_caret->SetPosition(line, 8, TCCaret::kText);
    m_op->UpdateFieldActivation(0);
    EXPECT_EQ(field->deactivations, 1);
    EXPECT_EQ(m_caret->m_activeFieldId, 0u);
    // A block ending just after the start mark records the field without activating it.
    m_caret->SetAnchor(line, 0);
    m_caret->SetPosition(line, 4, TCCaret::kBlock);
    m_op->UpdateFieldActivation(0);
    EXPECT_EQ(m_caret->m_activeFieldId, id);
    EXPECT_EQ(field->activations, 1);
}

TEST_F(MouseTest, ACandidatePastTheListReplacesNothing)
{
    TCLine* line = Line(1);
    CandidateList().Clear();
    ASSERT_TRUE(CandidateList().SetStrings({QStringLiteral("AB"), QStringLiteral("CD")}));
    CandidateList().startLine = line;
    CandidateList().startIndex = 0;
    CandidateList().endLine = line;
    CandidateList().endIndex = 2;
    const QString before = TestDoc::Text(line);
    EXPECT_EQ(m_op->ReplaceWithCandidate(2), 0);
    EXPECT_EQ(TestDoc::Text(line), before);
    // A list without terminators has no entry at all.
    CandidateList().text.fill(u'x');
    EXPECT_EQ(m_op->ReplaceWithCandidate(0), 0);
    EXPECT_EQ(TestDoc::Text(line), before);
    ASSERT_TRUE(CandidateList().SetStrings({QStringLiteral("AB"), QStringLiteral("CD")}));
    EXPECT_EQ(m_op->ReplaceWithCandidate(1), 1);
    EXPECT_TRUE(TestDoc::Text(line).startsWith(QStringLiteral("CDragraph")));
    CandidateList().Clear();
}

TEST_F(MouseTest, APressTidiesTheRememberedParagraphFirst)
{
    // A tab right before the mark of the remembered paragraph goes, with its last tab stop.
    TCLine* line = Line(2);
    const int n = line->GetCharCount();
    line->GetNodes()->InsertAt(n - 1, MakeCharNode(9, line->GetCharNode(0)->attr, 0), 1);
    TCParaAtt att = m_doc->GetParaAttArray()->GetAt(line->GetParaAttIndex());
    att.SetTab(0, 2000, 0, 0);
    att.SetTab(1, 4000, 0, 0);
    line->SetParaAttIndex(m_doc->GetParaAttArray()->FindOrAdd(att));
    line->SetFlagByte(2, 0x01);
    ComposeParagraph(m_doc.get(), line, 1, 1);
    m_op->SetCurrentLine(line);
    Click(At(Line(3), 4));
    EXPECT_EQ(line->GetCharCount(), n);
    EXPECT_EQ(line->GetCharNode(uint16_t(n - 2))->value, uint32_t('.'));
    const TCParaAtt& now = m_doc->GetParaAttArray()->GetAt(line->GetParaAttIndex());
    EXPECT_EQ(now.GetTabPos(0), 2000);
    EXPECT_EQ(now.GetTabPos(1), 0);
    EXPECT_EQ(m_op->GetKeyedLine(), nullptr);
    // The press was handled on the tidied text: the caret is where it went.
    EXPECT_EQ(CaretEnd(), std::make_pair(Line(3), 4));

    // Empty paragraphs after the remembered one up to the frame's end go; their flag moves.
    TCFrame* frame = m_doc->GetBodyPages()->GetAt(m_doc->GetPageCount() - 1)->GetFirstFrame();
    TCLine* last = frame->GetLineList()->GetLast();
    for (int i = 0; i < 2; ++i) {
        auto* empty = new TCLine;
        empty->EnsureNodes()->Add(MakeCharNode(10, last->GetCharNode(0)->attr, 0, uint8_t(i == 1 ? 2 : 0)));
        empty->SetLineFlag(6, 3);
        empty->SetY(-1);
        empty->SetFlagByte(2, 0x01);
        frame->GetLineList()->AddTail(empty);
    }
    ASSERT_EQ(frame->GetLineList()->GetLast()->GetCharCount(), 1);
    m_op->SetCurrentLine(last);
    Click(At(Line(3), 4));
    EXPECT_EQ(frame->GetLineList()->GetLast(), last);
    EXPECT_EQ(last->GetLastNode()->flags & 0x02, 0x02);
}

} // namespace
