// The view's input dispatch: Qt's key, character and mouse events become the window messages the
// view has always dispatched (virtual keys, character codes, MK_ key-state words, client points),
// and OnWndMsg hands each to the operation object of the current mouse mode. Also the mouse-mode
// setters and the commands that carry a value.
#include "view/zelview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include "caret/caret.h"
#include "caret/findreplace.h"
#include "caret/selectionset.h"
#include "editing/formatservices.h"
#include "editing/macrorecord.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/objectmouse.h"
#include "editing/mouseselect.h"
#include "editing/zelop.h"
#include "framework/cursors.h"
#include "framework/gdi/dc.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/accel.h"
#include "hangul/imefilter.h"
#include "model/frame.h"
#include "pictures/cntritem.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"
#include "view/viewhosts.h"
#include "view/viewime.h"

using namespace winmsg;

namespace {

// Lets IsKeyHeld answer for the left mouse button in the same way as for the modifier keys.
constexpr uint32_t VK_LBUTTON = 0x01;
// Limits how long after a double click a further press still counts as the third click.
// OnLeftButtonDblClk starts it and the third press in OnLeftButtonDown stops it.
constexpr int kClickRepeatTimer = 5011;
constexpr int kRefusedInsertionMessage = 9059;

// Handles the three modifiers itself and leaves other keys to the accelerator table's translation.
// A result of 0 means no virtual key: the callers then send no key message, though keyPressEvent
// still sends the characters.
uint32_t VirtualKeyOf(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default: return fw::ui::VirtualKeyFromQt(event->key());
    }
}

// A key, character or click moved the caret: the next search starts afresh from it.
void MarkFindEngineMoved()
{
    // Works only on a search engine that already exists; without one there is no search position
    // to forget.
    if (TCFindReplace* engine = ExistingProgramFindEngine()) {
        engine->m_options &= ~TCFindReplace::kMatchSelected;
        engine->m_newSearch = true;
    }
}

// The casts to int16_t restore the sign, which matters during a drag beyond the left or top edge:
// a low word of 0xFFFB becomes -5, not 65531.
QPoint PointOf(intptr_t lParam) { return {int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)}; }

// The inverse of PointOf for coordinates that fit 16 bits. Each is cut to 16 bits first, so a
// negative x cannot spill into y: (-5, -2) packs to 0xFFFEFFFB.
intptr_t PackPoint(QPoint p) { return intptr_t((uint32_t(uint16_t(p.y())) << 16) | uint16_t(p.x())); }

// A null document counts as writable, so callers need their own check for a missing engine or
// document.
bool ReadOnly(const CZelDoc* doc) { return doc && (doc->m_flags & CZelDoc::kReadOnly); }

// The cursor shows on the view that took the last mouse event. The program's cursor resources
// are stood in for by Qt's shapes of the same meaning.
QPointer<QWidget> g_cursorWidget;

// Includes the ids the mode setters below use: 294 for text, 287 for frame creation, 286 and 475
// for drawing. An unlisted id shows the arrow.
Qt::CursorShape ShapeOf(int id)
{
    switch (id) {
    case fw::IDC_IBEAM:
    case 294: // text
    case 290: // vertical text
        return Qt::IBeamCursor;
    case fw::IDC_WAIT: return Qt::WaitCursor;
    case fw::IDC_SIZENWSE: return Qt::SizeFDiagCursor;
    case fw::IDC_SIZENESW: return Qt::SizeBDiagCursor;
    case fw::IDC_SIZEWE: return Qt::SizeHorCursor;
    case fw::IDC_SIZENS: return Qt::SizeVerCursor;
    case fw::IDC_NO: return Qt::ForbiddenCursor;
    case 288: return Qt::DragMoveCursor;
    case 301: return Qt::DragCopyCursor;
    case 298: return Qt::SizeAllCursor;
    case 292:
    case 293: return Qt::PointingHandCursor;
    case 284: case 286: case 287: case 305: case 475: return Qt::CrossCursor;
    default: return Qt::ArrowCursor;
    }
}

void ShowCursorOnView(int id)
{
    // The QPointer turns null when its widget is destroyed, and it is null before the first mouse
    // event; a cursor request is then dropped.
    if (g_cursorWidget)
        g_cursorWidget->setCursor(QCursor(ShapeOf(id)));
}

// The mode switches are recorded as actions without parameters (while a macro is recorded).
void RecordMacroAction(int action)
{
    MacroAddAction(action);
}

} // namespace

// Answers from the modifiers and buttons stored with the last Qt event, not from the live
// keyboard. The event handlers must therefore store them before they dispatch, and a key changed
// while another window has the focus is not noticed until the next event here.
bool CZelView::IsKeyHeld(uint32_t virtualKey) const
{
    switch (virtualKey) {
    case VK_SHIFT: return m_keyModifiers & Qt::ShiftModifier;
    case VK_CONTROL: return m_keyModifiers & Qt::ControlModifier;
    case VK_MENU: return m_keyModifiers & Qt::AltModifier;
    case VK_LBUTTON: return m_mouseButtons & Qt::LeftButton;
    default: return false;
    }
}

bool CZelView::IsLeftButtonDown() const { return IsKeyHeld(VK_LBUTTON); }

bool CZelView::GetScrollPosition(bool vertical, int& position, int& limit) const
{
    const QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // On false both outputs keep the caller's values.
    if (!bar)
        return false;
    position = bar->value();
    limit = bar->maximum();
    return true;
}

void CZelView::ScrollStep(bool vertical, int code)
{
    if (vertical)
        OnVScroll(code, 0);
    else
        OnHScroll(code, 0);
}

// ---- Qt events into window messages ------------------------------------------------------------

void CZelView::keyPressEvent(QKeyEvent* event)
{
    // Stored before any dispatch, because OnWndMsg asks IsKeyHeld whether Control or Alt is down
    // when the character messages arrive.
    m_keyModifiers = event->modifiers();
    intptr_t result = 0;
    const uint32_t vk = VirtualKeyOf(event);
    // Laid out like the system's key-message parameter: a repeat count of 1 in the low bits, and
    // bit 30 set when the key was already down, which Qt reports as auto-repeat.
    const intptr_t flags = 1 | (event->isAutoRepeat() ? (1 << 30) : 0);
    if (vk)
        OnWndMsg(WM_KEYDOWN, vk, flags, &result);
    // The characters of the key follow as character messages, as the system's key translation
    // gives them (Delete makes none).
    for (QChar c : event->text())
        if (c.unicode() != 0x7F)
            OnWndMsg(WM_CHAR, c.unicode(), 1, &result);
    // Accepted whatever the dispatch returned, so the key does not travel on to the parent widget.
    event->accept();
}

void CZelView::keyReleaseEvent(QKeyEvent* event)
{
    m_keyModifiers = event->modifiers();
    intptr_t result = 0;
    if (const uint32_t vk = VirtualKeyOf(event))
        OnWndMsg(WM_KEYUP, vk, 1, &result);
    event->accept();
}

void CZelView::inputMethodEvent(QInputMethodEvent* event)
{
    // The event stands for the input method's messages; they take the filter's road, and the
    // composition stands in the text at the caret.
    RouteInputMethodEvent(*this, *event);
    event->accept();
}

QVariant CZelView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) {
        // A hidden caret is passed as a null rectangle, and a shown caret without a size as 1 by
        // 16 pixels. If CandidateRect returns a null rectangle, the base class answers below.
        const QRect caret = m_caretShown ? QRect(m_caretPos, m_caretSize.isEmpty() ? QSize(1, 16) : m_caretSize) : QRect();
        if (const QRect r = m_ime->CandidateRect(caret); !r.isNull())
            return r;
    }
    // This answer does not depend on the input kind. The input method is kept away during built-in
    // Korean input by the widget's WA_InputMethodEnabled attribute.
    if (query == Qt::ImEnabled)
        return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}

// ---- the dispatch ------------------------------------------------------------------------------

bool CZelView::OnWndMsg(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result)
{
    TCInputState& input = InputState();
    // While the mouse is captured or a translation runs, key presses and characters are swallowed,
    // so typing cannot change the text in the middle of a drag. Mouse releases do not test this
    // flag, because they are what ends the capture.
    const bool busy = input.mouseCaptured || input.translating;
    switch (message) {
    case WM_KEYDOWN:
        if (busy) {
            // A drag shows the copy or move shape at once.
            if (wParam == VK_CONTROL || wParam == VK_SHIFT)
                fw::RefreshMouseCursor();
            return true;
        }
        if (m_engine) {
            // Both flags hold for this block, so code called from OnKeyDown can tell that a key
            // caused it.
            TCScopedEditFlag dispatch(EditState().keyboardDispatch, true);
            TCScopedEditFlag inputFlag(input.inputDispatch, true);
            // The scrolls a key causes know the key (fast scrolling follows the navigation keys).
            ScopedViewMessage message(0, int(wParam));
            m_engine->OnKeyDown(uint32_t(wParam), uint32_t(lParam));
            MarkFindEngineMoved();
        }
        return true;
    case WM_KEYUP:
        // Releasing Control or Shift during a drag can change between the copy and move shapes,
        // just as pressing it does.
        if (busy && (wParam == VK_CONTROL || wParam == VK_SHIFT))
            fw::RefreshMouseCursor();
        return true;
    case WM_CHAR:
        if (busy)
            return true;
        // Characters made with Control or Alt held belong to commands, not to the text: Control+A,
        // for example, arrives as character 1 and is dropped here.
        if (m_engine && !IsKeyHeld(VK_MENU) && !IsKeyHeld(VK_CONTROL)) {
            TCScopedEditFlag dispatch(EditState().keyboardDispatch, true);
            TCScopedEditFlag inputFlag(input.inputDispatch, true);
            m_engine->OnChar(uint32_t(wParam), uint32_t(lParam));
            MarkFindEngineMoved();
        }
        return false;
    case WM_CONTEXTMENU:
        PrepareContextMenu(message, wParam, lParam);
        return true;
    case WM_MOUSEMOVE:
        if (EditState().bulkLoad || input.translating)
            return false;
        return OnMouseMove(wParam, PointOf(lParam));
    case WM_LBUTTONDOWN:
        // Runs before OnLeftButtonDown makes its own checks, so the search is reset even by a
        // press that is then turned away.
        MarkFindEngineMoved();
        return OnLeftButtonDown(wParam, PointOf(lParam));
    case WM_LBUTTONUP:
        if (EditState().bulkLoad || input.translating)
            return false;
        return OnLeftButtonUp(wParam, PointOf(lParam));
    case WM_LBUTTONDBLCLK:
        return OnLeftButtonDblClk(wParam, PointOf(lParam));
    case WM_RBUTTONUP:
        // With the magnifier the right button zooms out, the counterpart of the left press that
        // zooms in, and no context menu is prepared.
        if (MagnifierOn()) {
            if (EditState().bulkLoad || input.translating)
                return false;
            FillHit(WM_RBUTTONUP, wParam, PointOf(lParam));
            if (m_engine) {
                TCMouseHit& hit = MouseHit();
                m_engine->HitTestPoint(hit);
                hit.UpdateCursor(m_engine->m_mouseMode, m_engine->m_objectState, m_doc, wParam & MK_CONTROL);
                if (hit.hitKind == TCMouseHit::kMagnifier)
                    ZoomByMagnifier(hit.device, false);
            }
            return true;
        }
        // Without the print preview's magnifier: a running table-edge resize ends, no menu.
        if (input.scriptRunning)
            return true;
        if (m_engine)
            if (TCTableManager* tables = m_engine->GetTableManager(); tables && InputServices().cancelResize)
                InputServices().cancelResize(*tables);
        PrepareContextMenu(message, wParam, lParam);
        return true;
    case WM_MBUTTONDOWN:
        // The starting point for panning with the middle button; OnMouseMove measures its first
        // step from here. Both map through the view in the same way, so a constant offset cancels
        // out in the difference.
        m_lastMiddleScreen = mapToGlobal(PointOf(lParam));
        return false;
    case WM_MBUTTONUP:
        return true;
    // What the input-method dispatcher posts after a language or mode change.
    case WM_USER + 1:
        // The dispatcher's messages must set the result, since the sender reads it. This one also
        // brings the keyboard focus back to the view.
        setFocus(Qt::OtherFocusReason);
        *result = 0;
        return true;
    case WM_USER + 2:
        *result = 0;
        return true;
    case WM_USER + 3:
        *result = m_ime->OnImeModeChanged();
        return true;
    case WM_USER + 4:
        *result = m_ime->OnImeOpenStatusChanged();
        return true;
    default:
        break;
    }
    return false;
}

// ---- commands with a value ---------------------------------------------------------------------

bool CZelView::OnCommand(int id, intptr_t lParam)
{
    // Commands 4111 and 4164 carry a character as their value. With the value 0 they run as plain
    // commands, as do ids that are not listed here.
    TCUndoManager* undo = m_engine ? m_engine->GetUndoManager() : nullptr;
    switch (id) {
    case 4111:
    case 4164: {
        if (lParam == 0) {
            // The value 0 ends the typing: the undo group left open by earlier 4111 characters is
            // closed before the plain command runs.
            if (id == 4111 && undo)
                undo->SetGroupMode(0, 0);
            return OnCommand(id);
        }
        TCCaret* caret = GetCaret();
        if (!m_engine || !caret)
            return false;
        bool groupOpened = false;
        if (id == 4111 && undo) {
            // With a block selected the group covers this one insertion and is closed again below.
            // Otherwise it stays open, so that 'a' and then 'b' are undone together, until 4111
            // comes with 0.
            if (caret->m_mode == TCCaret::kBlock) {
                undo->SetGroupMode(1, 8622);
                groupOpened = true;
            } else {
                // Typed characters join one group until the command comes with no character.
                undo->SetGroupMode(1, 8622);
            }
        }
        // Without the editing service installed, the caret counts as editable.
        const auto canEdit = [caret] {
            return !EditingServices().canEditAtCaret || EditingServices().canEditAtCaret(*caret, true);
        };
        // A refusal is reported and the check then made once more, so the character still goes in
        // if the obstacle is gone by the time the message closes. During a bulk load there is no
        // message and the command simply fails.
        bool ok = canEdit();
        if (!ok && !EditState().bulkLoad) {
            ShowResourceMessage(kRefusedInsertionMessage, 0, fw::MB_OK);
            ok = canEdit();
        }
        if (ok && EditingServices().insertTypedChar)
            EditingServices().insertTypedChar(*caret, uint32_t(lParam), 0, id == 4111 ? 5 : 0);
        // Reached after a refused insertion too, so the group opened for a block is not left open.
        if (groupOpened)
            undo->SetGroupMode(0, 0);
        return ok;
    }
    case 5125:
        return true;
    case 5207: {
        static int16_t s_step = 0;
        if (s_step >= 0)
            s_step = int16_t(lParam);
        QString text;
        // The strings lie in one row from 9628 to 9640: -6 gives 9628, -1 gives 9633, 0 gives 9634
        // and 6 gives 9640. A value outside -6 to 6 leaves the text empty and the status line as
        // it was.
        if (lParam >= -6 && lParam <= -1)
            text = fw::LoadResourceString(unsigned(9628 + (lParam + 6)));
        else if (lParam >= 0 && lParam <= 6)
            text = fw::LoadResourceString(unsigned(9634 + lParam));
        if (!text.isEmpty())
            ShowPrompt(text);
        return true;
    }
    default:
        return OnCommand(id);
    }
}

// ---- mouse modes -------------------------------------------------------------------------------

void CZelView::SetArrowMode()
{
    if (!m_engine)
        return;
    // Text editing is left while the mode is still 1; the setters that leave text mode all keep
    // this order.
    if (m_engine->m_mouseMode == 1)
        m_engine->LeaveTextEditing();
    fw::SetAppCursor(fw::IDC_ARROW);
    m_engine->m_mouseMode = 0;
    m_engine->DeselectAll();
    // Saved after DeselectAll, so the previous state is the one the deselection leaves behind, not
    // necessarily the one before the call.
    m_engine->m_previousObjectState = m_engine->m_objectState;
    m_engine->m_objectState = 0;
    RecordMacroAction(8235);
}

void CZelView::SetTextMode(int restoreCaret)
{
    if (!m_engine)
        return;
    // A lock of 2 would make SwitchModeForHit ignore hits, so choosing text mode explicitly
    // releases it.
    if (m_toolLock == 2)
        m_toolLock = 0;
    fw::SetAppCursor(294);
    m_engine->m_mouseMode = 1;
    m_engine->DeselectAll();
    m_engine->m_previousObjectState = m_engine->m_objectState;
    m_engine->m_objectState = 0;
    // Puts the caret back at its own line and index in plain text mode. Callers that react to a
    // click pass 0, because the press places the caret itself. A read-only document, or a caret
    // without a line, is left alone.
    if (restoreCaret && !ReadOnly(m_doc)) {
        if (TCCaret* caret = GetCaret(); caret && caret->m_line) {
            caret->SetPosition(caret->m_line, caret->m_index, TCCaret::kText);
            caret->ShowCaret();
        }
    }
    // Kind 1 is the built-in automaton. It is reset where the service is installed, and bit 0x2 of
    // the caret's input flags is flipped, not set, so its new value depends on the old one; bit 0
    // is untouched.
    if (EditState().inputMethodChoice == 1) {
        if (EditingServices().resetAutomaton)
            EditingServices().resetAutomaton();
        if (TCCaret* caret = GetCaret())
            caret->m_nativeInput ^= 0x2;
    }
    RecordMacroAction(8234);
}

namespace {
// The common part of modes 2, 150 and 151. A read-only document keeps its current mode, since
// these modes create frames. Unlike the arrow, text and draw setters, it records no macro action.
void SetCreationMode(CZelView& view, TCZelOp* engine, CZelDoc* doc, int mode)
{
    if (!engine || ReadOnly(doc))
        return;
    if (engine->m_mouseMode == 1)
        engine->LeaveTextEditing();
    fw::SetAppCursor(287);
    engine->m_mouseMode = int16_t(mode);
    engine->DeselectAll();
    engine->m_previousObjectState = engine->m_objectState;
    engine->m_objectState = 0;
    (void)view;
}
} // namespace

void CZelView::SetTextFrameMode() { SetCreationMode(*this, m_engine.get(), m_doc, 2); }
void CZelView::SetFrameTool150() { SetCreationMode(*this, m_engine.get(), m_doc, 150); }
void CZelView::SetFrameTool151() { SetCreationMode(*this, m_engine.get(), m_doc, 151); }

void CZelView::SetDrawMode(int kind)
{
    if (!m_engine || ReadOnly(m_doc))
        return;
    if (m_engine->m_mouseMode == 1)
        m_engine->LeaveTextEditing();
    // A lock of 2 is dropped only when drawing starts from arrow mode; a change from one draw mode
    // to another keeps it.
    if (m_toolLock == 2 && m_engine->m_mouseMode == 0)
        m_toolLock = 0;
    fw::SetAppCursor(kind == 15 ? 475 : 286);
    // Kind 0 asks for the last drawing tool, which is shared by all views: after kind 9, a call
    // with 0 selects 9 again. Before any tool was used it selects 6.
    if (kind == 0)
        kind = InputState().lastDrawMode ? InputState().lastDrawMode : 6;
    m_engine->m_mouseMode = int16_t(kind);
    InputState().lastDrawMode = int16_t(kind);
    m_engine->DeselectAll();
    m_engine->m_previousObjectState = m_engine->m_objectState;
    m_engine->m_objectState = 0;
    // The shared hit still describes the old mode, so it is emptied before the cursor is chosen
    // for the new one.
    MouseHit().Reset();
    MouseHit().UpdateCursor(kind, 0, m_doc, IsKeyHeld(VK_CONTROL));
    RecordMacroAction(8236);
}

// Moves between arrow mode (0) and text mode (1) according to what lies under a press.
// OnLeftButtonDown calls it before it branches on the mode, so the same press is already handled
// in the new mode.
void CZelView::SwitchModeForHit(int hitKind)
{
    if (!m_engine)
        return;
    const int state = m_engine->m_objectState;
    // A tool lock of 2 and the object states 12 and 13 hold the mode against single clicks. For
    // those two states, a double click enters text mode instead.
    if (m_toolLock == 2 || state == 12 || state == 13)
        return;
    const int mode = m_engine->m_mouseMode;
    // Other object states block the switch too, except for hits 24 and 25 in arrow mode. In state
    // 7, hit 20 changes nothing, while hit 24 goes on to the text-mode test below.
    if (state != 0 && state != 3 && state != 5 && state != 9 && state != 10
        && !(mode == 0 && (hitKind == 24 || hitKind == 25)))
        return;
    // Frame creation and drawing modes are never left because of what was hit.
    if (mode != 0 && mode != 1)
        return;
    // Hits 14 and 15 lead from text to arrow mode. Hits 16 to 25 lead to text mode, but only with
    // no tool lock at all, so a lock of 1 prevents this direction alone.
    if ((hitKind == 14 || hitKind == 15) && mode == 1)
        SetArrowMode();
    else if (hitKind >= 16 && hitKind <= 25 && mode != 1 && m_toolLock == 0)
        SetTextMode(0);
    if (hitKind == 0 && m_engine->m_mouseMode == 1)
        SetArrowMode();
}

void CZelView::PrepareContextMenu(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    (void)message, (void)wParam, (void)lParam;
    // Prepares the state for a menu but opens none. Each service is optional and is tested before
    // its call.
    if (EditState().bulkLoad || InputState().translating)
        return;
    if (EditingServices().deletePendingSelectionScope)
        EditingServices().deletePendingSelectionScope();
    if (EditingServices().restoreTextCursor)
        EditingServices().restoreTextCursor();
    // A click still waiting to be acted on is dropped, so that it does not take effect after the
    // menu.
    if (m_engine)
        m_engine->m_pendingClick = false;
}

// ---- the mouse ---------------------------------------------------------------------------------

uint32_t CZelView::KeyStateWord(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys) const
{
    return MouseKeyState(buttons, keys);
}

bool CZelView::DispatchMouse(QMouseEvent* event)
{
    // The initializer of a static runs once, so the cursor sink is installed at the first mouse
    // event of any view and serves them all through g_cursorWidget.
    static const bool sinkInstalled = (fw::InstallCursorSink(&ShowCursorOnView), true);
    (void)sinkInstalled;
    g_cursorWidget = viewport();
    m_keyModifiers = event->modifiers();
    // Qt gives the buttons as they are after the event: a press includes its own button and a
    // release no longer does. IsLeftButtonDown is therefore already false while a left release is
    // handled.
    m_mouseButtons = event->buttons();
    const QPoint client = event->position().toPoint();
    const uintptr_t wParam = KeyStateWord(event->buttons(), event->modifiers());
    uint32_t message = 0;
    switch (event->type()) {
    case QEvent::MouseMove:
        message = WM_MOUSEMOVE;
        break;
    case QEvent::MouseButtonPress:
        // A button other than these three gives 0, and the event is reported as unhandled below.
        message = event->button() == Qt::LeftButton     ? WM_LBUTTONDOWN
                  : event->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                  : event->button() == Qt::RightButton  ? WM_RBUTTONDOWN
                                                        : 0;
        break;
    case QEvent::MouseButtonRelease:
        message = event->button() == Qt::LeftButton     ? WM_LBUTTONUP
                  : event->button() == Qt::MiddleButton ? WM_MBUTTONUP
                  : event->button() == Qt::RightButton  ? WM_RBUTTONUP
                                                        : 0;
        break;
    case QEvent::MouseButtonDblClick:
        // Only the left button has a double click here; a second quick press of another button
        // sends nothing until its release.
        message = event->button() == Qt::LeftButton ? WM_LBUTTONDBLCLK : 0;
        break;
    default:
        break;
    }
    if (!message)
        return false;
    intptr_t result = 0;
    const bool handled = OnWndMsg(message, wParam, PackPoint(client), &result);
    // The focus is taken after the press has been handled, whether or not the handler reported it
    // as handled.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        setFocus(Qt::MouseFocusReason);
    return handled;
}

void CZelView::FillHit(uint32_t message, uintptr_t wParam, QPoint client)
{
    // One hit object serves the whole program. Filling it erases the previous event's result, so
    // anything needed from that, as in OnLeftButtonDblClk, must be read first.
    TCMouseHit& hit = MouseHit();
    hit.Reset();
    hit.client = client;
    hit.message = message;
    hit.keyState = uint32_t(wParam);
    QPoint device = client;
    // Both forms of the point are kept: client pixels as they arrived, and the view's device
    // position used for hit tests and selection.
    ClientToDocPoint(&device);
    hit.device = device;
}

bool CZelView::OnMouseMove(uintptr_t wParam, QPoint client)
{
    if (!m_engine)
        return false;
    // With the middle button down a move never selects or hovers. It pans while Control is held
    // and is otherwise ignored.
    if (wParam & MK_MBUTTON) {
        if (wParam & MK_CONTROL) {
            const QPoint screen = mapToGlobal(client);
            // Old point minus new, so the document follows the hand: moving the pointer from x 100
            // to 90 scrolls by +10.
            const QPoint delta = m_lastMiddleScreen - screen;
            OnScrollBy(QSize(delta.x(), delta.y()), true);
            // Moved along at each step; otherwise every move would scroll by the whole distance
            // since the press.
            m_lastMiddleScreen = screen;
        }
        return false;
    }
    FillHit(WM_MOUSEMOVE, wParam, client);
    TCMouseHit& hit = MouseHit();
    hit.TrackButton(wParam & MK_LBUTTON);
    // Nothing is being dragged: the move only updates the cursor, and in text mode the selection
    // code is told that it is idle.
    if (!InputState().mouseCaptured) {
        m_engine->HitTestPoint(hit);
        hit.UpdateCursor(m_engine->m_mouseMode, m_engine->m_objectState, m_doc, wParam & MK_CONTROL);
        if (m_engine->m_mouseMode == 1)
            if (fw::DC* dc = GetClientDC()) {
                m_engine->DragSelection(dc, TCMouseHit::kIdle, hit.device.x(), hit.device.y(), uint32_t(wParam));
                ReleaseClientDC(dc);
            }
        return false;
    }
    if (m_engine->m_mouseMode == 1) {
        // A one-time request: this move is passed on as a fresh click, so the selection gesture
        // begins again at this point.
        if (InputState().dragRestart) {
            hit.clickState = TCMouseHit::kClicked;
            InputState().dragRestart = false;
        }
        // Kept for OnDragRepeat, which sends the same move again while the pointer rests.
        m_lastMoveWParam = wParam;
        m_lastMoveClient = client;
        if (fw::DC* dc = GetClientDC()) {
            m_engine->DragSelection(dc, hit.clickState, hit.device.x(), hit.device.y(), uint32_t(wParam));
            ReleaseClientDC(dc);
        }
        // Resting outside the window: the last point comes again after the drag step's wait, as
        // the system's own repeated moves would bring it.
        const int delay = SelectGesture().repeatDelay;
        // The delay is read after DragSelection, so it is the one in force after this step. Each
        // move restarts the wait; a delay of 0 or a released button ends the repetition.
        if (delay > 0 && (wParam & MK_LBUTTON))
            m_dragRepeat.start(delay);
        else
            m_dragRepeat.stop();
    }
    return false;
}

bool CZelView::MagnifierOn() const { return InPrintPreview() && m_doc->m_previewMagnifier; }

void CZelView::ZoomByMagnifier(QPoint device, bool zoomIn)
{
    if (!m_engine)
        return;
    const int zoom = m_zoomX + (zoomIn ? 30 : -30);
    // Steps of 30 within 40 to 400: 100 becomes 130, but 380 would become 410, so command 4712
    // runs instead and this zoom step is not applied.
    if (zoomIn ? zoom > 400 : zoom < 40) {
        OnCommand(4712);
        return;
    }
    // The document point under the click, taken at the zoom it was clicked at.
    int x = device.x(), y = device.y();
    m_engine->DeviceXYToDoc(x, y);
    SetFitMode(0);
    SetZoom(zoom, zoom, m_scaleX, m_scaleY);
    if (zoomIn) {
        const QSize client = GetClientSize();
        // Centres the clicked point. Half the window is converted after SetZoom, hence at the new
        // scale, and subtracted from the document point; zooming out leaves the scroll position to
        // the other calls.
        m_engine->m_scrollX = x - m_engine->DeviceToDocX(client.width() / 2);
        m_engine->m_scrollY = y - m_engine->DeviceToDocY(client.height() / 2);
        ApplyZoom();
    }
    UpdateScrollBars(3);
}

void CZelView::OnDragRepeat()
{
    // The timer may fire after the button was released or the mode changed, so the conditions of a
    // text drag are checked again. The replayed move then decides whether another repeat follows.
    if (!InputState().mouseCaptured || !m_engine || m_engine->m_mouseMode != 1 || !(m_mouseButtons & Qt::LeftButton))
        return;
    OnMouseMove(m_lastMoveWParam, m_lastMoveClient);
}

bool CZelView::OnLeftButtonDown(uintptr_t wParam, QPoint client)
{
    if (!m_engine || !m_engine->GetTableManager())
        return false;
    if (TCTableManager* tables = m_engine->GetTableManager(); tables && InputServices().cancelResize)
        InputServices().cancelResize(*tables);
    // A composition under way goes into the text where it stands before the press moves the caret.
    if (InputServices().completeImeComposition)
        InputServices().completeImeComposition(*m_engine);
    if (EditState().bulkLoad || InputState().translating)
        return false;
    // On the first press after another view was clicked, this view's scroll bars are refreshed.
    // The very first press in the program only records the view.
    if (InputState().lastClickedView != this) {
        if (InputState().lastClickedView)
            UpdateScrollBars(3);
        InputState().lastClickedView = this;
    }
    // The button may be known from the message's key state or from the last Qt event; either is
    // enough.
    if (!(wParam & MK_LBUTTON) && !IsKeyHeld(VK_LBUTTON))
        return false;

    FillHit(WM_LBUTTONDOWN, wParam, client);
    TCMouseHit& hit = MouseHit();
    m_engine->HitTestPoint(hit);
    hit.UpdateCursor(m_engine->m_mouseMode, m_engine->m_objectState, m_doc, wParam & MK_CONTROL);
    m_engine->m_lastClickedFrameId = int16_t(hit.frame ? hit.frame->m_id : 0);
    if (hit.hitKind == TCMouseHit::kOverflowBox && hit.frame) {
        // If the relayout reports success, the press is used up, since the frame under it has
        // changed. Otherwise it goes on as a normal click.
        if (m_engine->RelayoutFrame(hit.frame, 0)) {
            fw::RefreshMouseCursor();
            return false;
        }
    }
    if (hit.hitKind == TCMouseHit::kMagnifier) {
        ZoomByMagnifier(hit.device, true);
        return false;
    }
    if ((hit.hitKind == TCMouseHit::kGuideVertical || hit.hitKind == TCMouseHit::kGuideHorizontal)
        && InputServices().dragGuideLine) {
        InputServices().dragGuideLine(*m_engine, hit);
        return false;
    }
    SwitchModeForHit(hit.hitKind);
    const QPoint device = hit.device;
    switch (m_engine->m_mouseMode) {
    case 0:
        if (InputServices().objectMouse) {
            // The capture lasts only as long as this call, which handles the whole gesture. Text
            // mode instead leaves it set when the press returns, until the release arrives.
            TCScopedEditFlag captured(InputState().mouseCaptured, true);
            InputServices().objectMouse(*m_engine, hit);
        }
        m_engine->UpdateFieldActivation(0);
        return false;
    case 1: {
        // A third click: a press close to the double click while its timer runs. Both comparisons
        // are strict, so with the press at x 100 the remembered x may be 98 to 102.
        if (m_clickRepeatState == 1 && device.x() - 3 < m_clickRepeatPoint.x() && m_clickRepeatPoint.x() < device.x() + 3
            && device.y() - 3 < m_clickRepeatPoint.y() && m_clickRepeatPoint.y() < device.y() + 3) {
            if (fw::DC* dc = GetClientDC()) {
                m_engine->ClickText(dc, device, 1);
                ReleaseClientDC(dc);
            }
            // Timer, point and state are all cleared, so the next press is an ordinary one and not
            // another third click.
            KillTimer(kClickRepeatTimer);
            m_clickRepeatPoint = QPoint(-1, -1);
            m_clickRepeatState = -1;
            return false;
        }
        // The click classification starts anew, so that earlier clicks do not influence the state
        // handed to DragSelection for this press.
        TCMouseHit::ResetClassifier();
        hit.TrackButton(true);
        if (fw::DC* dc = GetClientDC()) {
            m_engine->DragSelection(dc, hit.clickState, device.x(), device.y(), uint32_t(wParam));
            ReleaseClientDC(dc);
        }
        // From here on OnMouseMove takes its drag branch, until OnLeftButtonUp clears the flag.
        InputState().mouseCaptured = true;
        return false;
    }
    default:
        if (InputServices().createObjectByDrag) {
            TCScopedEditFlag captured(InputState().mouseCaptured, true);
            InputServices().createObjectByDrag(*m_engine, hit);
        }
        return false;
    }
}

bool CZelView::OnLeftButtonUp(uintptr_t wParam, QPoint client)
{
    if (!m_engine)
        return false;
    m_engine->m_pendingClick = false;
    m_dragRepeat.stop();
    FillHit(WM_LBUTTONUP, wParam, client);
    TCMouseHit& hit = MouseHit();
    hit.TrackButton(false);
    // The last drag step goes out only if a drag was under way. After a double or third click the
    // capture is off, so their releases leave the selection alone.
    if (m_engine->m_mouseMode == 1 && InputState().mouseCaptured)
        if (fw::DC* dc = GetClientDC()) {
            m_engine->DragSelection(dc, hit.clickState, hit.device.x(), hit.device.y(), uint32_t(wParam));
            ReleaseClientDC(dc);
        }
    InputState().mouseCaptured = false;
    TCCaret* caret = GetCaret();
    if (caret && caret->m_mode == TCCaret::kBlock)
        caret->NormalizeSelectionEnds();
    if (InputServices().finishQuickCalc && InputServices().finishQuickCalc(*m_engine))
        return true;
    const bool noFrames = !m_engine->GetSelection() || m_engine->GetSelection()->IsEmpty();
    // Field activation gets 1 only with no frame selected, and then in arrow mode or on a Control
    // click in text mode. A plain click in text mode passes 0.
    if (noFrames && (m_engine->m_mouseMode == 0 || (m_engine->m_mouseMode == 1 && (wParam & MK_CONTROL))))
        m_engine->UpdateFieldActivation(1);
    else
        m_engine->UpdateFieldActivation(0);
    if (!noFrames && InputServices().updateContextPanels)
        InputServices().updateContextPanels(*m_engine);
    return false;
}

bool CZelView::OnLeftButtonDblClk(uintptr_t wParam, QPoint client)
{
    if (!m_engine || EditState().bulkLoad || InputState().translating || MagnifierOn())
        return false;
    // The double click that follows the object loop's click in a selected frame's body toggles
    // that frame's tool state.
    if (TCMouseHit& done = MouseHit(); m_engine->m_mouseMode == 0 && done.objectDone && done.bodyMark == 3
                                       && done.message == WM_LBUTTONUP && done.frame) {
        // The test above reads the hit left by the previous release, which is why it must come
        // before FillHit resets that shared object.
        fw::DC* dc = GetClientDC();
        CycleToolStateOfFrame(*m_engine, dc, done.frame, true);
        if (dc)
            ReleaseClientDC(dc);
        // Emptied so that the same finished click cannot toggle the frame a second time.
        done.Reset();
        return true;
    }
    m_engine->m_pendingClick = false;
    // A double click on an embedded object would open it in its program, which does not run on
    // this system: the status line says so and nothing changes.
    FillHit(WM_LBUTTONDBLCLK, wParam, client);
    m_engine->HitTestPoint(MouseHit());
    if (const TCFrame* hitFrame = MouseHit().frame; hitFrame && hitFrame->m_type == TCFrame::kOleItem) {
        ShowPrompt(fw::LoadResourceString(CZelCntrItem::kCannotActivateText));
        return true;
    }
    if (m_engine->m_mouseMode == 1) {
        QPoint device = client;
        ClientToDocPoint(&device);
        // Opens the one-second window in which a press nearby counts as the third click. A repeat
        // within that time keeps the first point.
        SetTimer(kClickRepeatTimer, 1000);
        if (m_clickRepeatState != 1)
            m_clickRepeatPoint = device;
        m_clickRepeatState = 1;
        // The press of this second click may have begun a gesture; the word selection ends it.
        SelectGesture().dragState = 0;
        // With the capture off, later moves only hover and the coming release runs no drag step,
        // so the selection made below survives.
        InputState().mouseCaptured = false;
        if (fw::DC* dc = GetClientDC()) {
            // Shift asks ClickText for the same variant that a third click uses.
            m_engine->ClickText(dc, device, (wParam & MK_SHIFT) ? 1 : 0);
            ReleaseClientDC(dc);
        }
        return false;
    }
    if (m_engine->m_mouseMode == 0 && (m_engine->m_objectState == 12 || m_engine->m_objectState == 13)) {
        // Enters text mode without restoring the caret, then replays the double click as a press
        // so that the caret goes to the point clicked. The key state must still contain the left
        // button, or OnLeftButtonDown may turn the press away.
        SetTextMode(0);
        intptr_t result = 0;
        OnWndMsg(WM_LBUTTONDOWN, wParam, PackPoint(client), &result);
        return true;
    }
    return false;
}

// ---- small text commands -----------------------------------------------------------------------

void CZelView::AddInputCommands(fw::ui::CommandMap& map)
{
    // The switch belongs to the program-wide input state, so a change made in one view holds in
    // all of them, and the check mark below reads the same flag.
    map.On(7129, [](int) { InputState().columnBlockSwitch = !InputState().columnBlockSwitch; });
    map.OnUpdate(7129, [](fw::ui::CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(InputState().columnBlockSwitch ? 1 : 0);
    });
    // The special spaces are typed as keys are (the typing flag): the caret records their undo.
    map.On(7120, [this](int) {
        TCScopedEditFlag typing(EditState().keyboardDispatch, true);
        if (m_engine && !ReadOnly(m_doc))
            m_engine->TypeSpecialSpace1();
    });
    map.On(7121, [this](int) {
        TCScopedEditFlag typing(EditState().keyboardDispatch, true);
        if (m_engine && !ReadOnly(m_doc))
            m_engine->TypeSpecialSpace2();
    });
    // Ten consecutive commands choose a candidate by its zero-based position: 5222 takes 0 and
    // 5231 takes 9.
    map.OnRange(5222, 5231, [this](int id) {
        if (m_engine)
            m_engine->ReplaceWithCandidate(id - 5222);
    });
}
