/*
 * Turns Qt input into one shared hit record and derives a click state and a cursor from it.
 * NextInput runs a nested event loop under an application-wide filter, which writes the first
 * fitting input into the record, quits the loop and posts further input of the same batch again.
 * TrackButton shifts button samples into a three-sample history that is shared program-wide and
 * names the click state from it. ChooseCursor reads mode, tool, frame type and hit kind;
 * UpdateCursor applies the result. Record, history and handle size are function-local statics, so
 * their contents carry over from one call to the next.
 */
#include "editing/mousehit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "docfile/zeldoc.h"
#include "editing/inputservices.h"
#include "framework/cursors.h"
#include "model/frame.h"

namespace {

// What must survive between two samples. Once set, the moved flag holds until the button pattern
// starts over, so a drag that returns to its press point is still a drag.
struct Classifier {
    unsigned history = 0;
    bool moved = false;
    QPoint press;
};

Classifier& History()
{
    static Classifier c;
    return c;
}

// The window message of a mouse event (0x200 to 0x20A); 0 for other events.
uint32_t MouseMessage(const QEvent* e)
{
    const auto button = [e] { return static_cast<const QMouseEvent*>(e)->button(); };
    // Right and middle messages lie 3 and 6 above the left one: a right release is 0x202 + 3 =
    // 0x205. Other buttons give 0, and the pump then lets their events through.
    const auto by = [&](uint32_t left) -> uint32_t {
        switch (button()) {
        case Qt::LeftButton: return left;
        case Qt::RightButton: return left + 3;
        case Qt::MiddleButton: return left + 6;
        default: return 0;
        }
    };
    switch (e->type()) {
    case QEvent::MouseMove: return 0x200;
    case QEvent::MouseButtonPress: return by(0x201);
    case QEvent::MouseButtonRelease: return by(0x202);
    case QEvent::MouseButtonDblClick: return by(0x203);
    case QEvent::Wheel: return 0x20A;
    default: return 0;
    }
}

// Whether the pump would take the event: a mouse event or a press of Esc or Enter.
bool IsPumpInput(const QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent*>(e)->key();
        return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    return MouseMessage(e) != 0;
}

// Watches every event of the program while the pump waits; takes the first input it records.
class InputPump : public QObject {
public:
    explicit InputPump(TCMouseHit& hit) : m_hit(hit) {}
    bool Taken() const { return m_taken; }
    QEventLoop& Loop() { return m_loop; }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if (m_taken) {
            // Inputs that arrived in the same batch as the one taken belong to the next wait (or,
            // when the gesture ends, to their receiver): post them again, in their order.
            if (IsPumpInput(e)) {
                // The sender still owns the original event, while postEvent takes ownership of
                // what it is given, so a clone has to go into the queue.
                QCoreApplication::postEvent(receiver, e->clone());
                return true;
            }
            return false;
        }
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            const uint8_t end = key == Qt::Key_Escape ? 1 : (key == Qt::Key_Return || key == Qt::Key_Enter) ? 2 : 0;
            // Other keys go on to their receiver and the wait continues.
            if (!end)
                return false;
            m_hit.message = 0x0100;
            m_hit.keyState = end == 1 ? 27 : 13;
            m_hit.endKey = end;
            return Take();
        }
        const uint32_t message = MouseMessage(e);
        if (!message)
            return false;
        // A nonzero message means a mouse or wheel event, and both classes derive from
        // QSinglePointEvent, so this cast holds.
        const auto* input = static_cast<const QSinglePointEvent*>(e);
        m_hit.message = message;
        m_hit.endKey = 0;
        m_hit.keyState = MouseKeyState(input->buttons(), input->modifiers());
        m_hit.client = input->position().toPoint();
        return Take();
    }

private:
    bool Take()
    {
        // Set before quit(), which only asks the loop to end: events of the running batch still
        // pass the filter and must find the flag set. Returning true keeps the event from its
        // receiver.
        m_taken = true;
        m_loop.quit();
        return true;
    }
    TCMouseHit& m_hit;
    QEventLoop m_loop;
    bool m_taken = false;
};

} // namespace

int TCMouseHit::NextInput()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown())
        return 0;
    InputPump pump(*this);
    // Installed on the application, the filter sees an event before its receiver does. The pump
    // lives on the stack, so the filter serves this one wait only.
    app->installEventFilter(&pump);
    pump.Loop().exec();
    app->removeEventFilter(&pump);
    // The loop also ends when the application quits; the flag tells that apart from input.
    return pump.Taken() ? 1 : 0;
}

uint32_t MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys)
{
    using namespace winmsg;
    uint32_t w = 0;
    if (buttons & Qt::LeftButton)
        w |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        w |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        w |= MK_MBUTTON;
    if (keys & Qt::ShiftModifier)
        w |= MK_SHIFT;
    if (keys & Qt::ControlModifier)
        w |= MK_CONTROL;
    if (keys & Qt::AltModifier)
        w |= MK_ALT;
    return w;
}

TCMouseHit& MouseHit()
{
    static TCMouseHit hit;
    return hit;
}

TCHandleSize& LastHandleSize()
{
    static TCHandleSize size;
    return size;
}

void TCMouseHit::ResetClassifier() { History() = Classifier(); }

int TCMouseHit::TrackButton(bool buttonDown)
{
    Classifier& c = History();
    // The newest sample enters at bit 0 and the mask drops the oldest. Press, hold, hold, release
    // runs 001, 011, 111, 110.
    c.history = ((c.history << 1) | (buttonDown ? 1u : 0u)) & 7u;
    switch (c.history) {
    case 0b001:
    // 101 is a new press right after a single sample with the button up, so it starts over just as
    // 001 does.
    case 0b101:
        clickState = kPressed;
        c.press = client;
        c.moved = false;
        break;
    case 0b010:
        clickState = kClicked;
        c.moved = false;
        break;
    case 0b011:
    case 0b111:
        // There is no threshold: one pixel away from the press point is a drag.
        if (c.moved || client.x() != c.press.x() || client.y() != c.press.y()) {
            c.moved = true;
            clickState = kDragging;
        } else {
            clickState = kHeld;
        }
        break;
    case 0b110:
        // Only the flag from the held samples counts here; the release point itself is not
        // compared with the press point.
        clickState = c.moved ? kDragReleased : kClicked;
        break;
    default: // 000, 100
        clickState = kIdle;
        c.moved = false;
        break;
    }
    return clickState;
}

// The special cases come first and return: drawing frames in mode 3, then modes 11 to 13, then
// connectors and lines. Only what is left reaches the table by hit kind, so moving a block changes
// which rule wins.
int TCMouseHit::ChooseCursor(int mode, int tool, const CZelDoc* doc, bool controlHeld) const
{
    (void)doc; // the link-browsing state of the document is not kept yet
    using namespace fw;
    const int type = frame ? frame->m_type : -1;
    if (mode == 3 && frame && TCFrame::IsDrawingType(type)) {
        switch (hitKind) {
        case 1: case 2: case 3: case 4: return 309;
        case 5: case 7: return 473;
        case 6: case 8: return 474;
        case 14: return 298;
        default: return IDC_ARROW;
        }
    }
    if (mode == 11)
        return 598;
    if (mode == 12)
        return 710;
    if (mode == 13)
        return 712;
    if (type == TCFrame::kConnector || type == TCFrame::kLine) {
        switch (hitKind) {
        case 1: case 2: case 3: case 4: case 10: return 305;
        case 14: return 298;
        default: return IDC_ARROW;
        }
    }
    switch (hitKind) {
    case 0:
        if (mode == 0) {
            if (tool <= 1)
                return IDC_ARROW;
            if (tool == 2)
                return 287;
            if (tool >= 3 && tool <= 5)
                return 713;
            if (tool >= 7 && tool <= 14) {
                // Indexed by tool - 7: tool 9 takes the third entry, 717. The range test above
                // keeps the index within the eight entries.
                static constexpr int kTools[] = {714, 715, 717, 716, 719, 720, 721, 718};
                return kTools[tool - 7];
            }
            if (tool == 15)
                return 475;
            if (tool == 16)
                return 722;
            if (tool == 112)
                return 299;
            return 286; // 6 and the tools above 16
        }
        if (mode == 2 || mode == 4 || mode == 6 || mode == 7)
            return 284;
        if (mode == 10)
            return 597;
        return IDC_ARROW;
    case 1: case 3: return mode == 10 ? 597 : IDC_SIZENWSE;
    case 2: case 4: return mode == 10 ? 597 : IDC_SIZENESW;
    case 5: case 7: return mode == 10 ? 597 : IDC_SIZENS;
    case 6: case 8: return mode == 10 ? 597 : IDC_SIZEWE;
    case 9: case 10: return 305;
    case 11: return IDC_ARROW;
    case 12: return 291;
    case 13: return 308;
    case 14: return 298;
    case 15: return 283;
    case 16: return 296;
    case 17: return 297;
    case 18: return 295;
    case 19: return 304;
    case 20: case 22: return 303;
    case 21: return 302;
    case 23: return 306;
    case 24: return 294;
    case 25: return 290;
    case 26: return tool == 1 && !controlHeld ? 292 : 293;
    case 27: return 592;
    case 28: return 593;
    case 29: return 594;
    case 30: return 595;
    case 31: return 596;
    case 33: return 689;
    default: return 0; // 32 and above 33: no change
    }
}

void TCMouseHit::UpdateCursor(int mode, int tool, const CZelDoc* doc, bool controlHeld) const
{
    fw::SetAppCursor(ChooseCursor(mode, tool, doc, controlHeld));
}
