/*
 * Draws a column of view buttons and turns clicks into menu, zoom and page commands on the active
 * view. One list of button kinds, shared by all strips and built from the options, decides
 * painting, hit testing and height, so ComputeLayout has to run before these are used. A press
 * remembers a button and a release over the same button runs Act. The jog kind instead switches
 * the whole strip to a mode with mouse and keyboard grabbed, where the offset of a knob sets how
 * fast a timer scrolls the view until EndJog.
 */
#include "app/navstrip.h"

#include <algorithm>

#include <QCursor>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimerEvent>

#include "app/appenv.h"
#include "app/appservices.h"
#include "app/hovertip.h"
#include "app/mainframe.h"
#include "app/mainstatusbar.h"
#include "app/zelapp.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "model/pagearray.h"
#include "framework/strings.h"
#include "view/zelview.h"
#include "widgetry/cooltoolbar.h"
#include "widgetry/menuresource.h"

namespace {

// The computed flag is separate from the list because an empty list is a valid result: it is what
// ComputeLayout gives with all the options off.
struct Layout {
    bool computed = false;
    std::vector<int> kinds;
};

Layout& SharedLayout()
{
    static Layout layout;
    return layout;
}

int Extent() { return QWidget().style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

int TipString(int kind)
{
    // The kind indexes this table directly, so the order here has to follow the kind values. Entry
    // 7 is 0, the same result as for a kind outside 0 to 8.
    static constexpr int kTips[] = {9563, 9564, 9565, 9566, 9567, 9568, 9569, 0, 9571};
    return kind >= 0 && kind <= 8 ? kTips[kind] : 0;
}

const char* Picture(int kind)
{
    switch (kind) {
    case CNavButtonStrip::kViewMenu: return "open-menu";
    case CNavButtonStrip::kZoomIn: return "zoom-in";
    case CNavButtonStrip::kZoomOut: return "zoom-out";
    case CNavButtonStrip::kFirst: return "go-top";
    case CNavButtonStrip::kPrevious: return "go-up";
    case CNavButtonStrip::kNext: return "go-down";
    case CNavButtonStrip::kLast: return "go-bottom";
    default: return "object-flip-vertical";
    }
}

int CurrentZoom(const CZelView* view) { return view && view->GetZelOp() ? view->GetZelOp()->m_zoom : 100; }

// The next preset above (or below) the zoom; -1 beyond the ends.
int NextPreset(int zoom, bool larger)
{
    // The result is an index into kZoomPresets, not a zoom, and the search relies on rising
    // presets. Upwards the first larger one wins; downwards found is overwritten until the last
    // smaller one, the nearest, remains. If the presets began 50, 75, 100, a zoom of 80 would give
    // 2 upwards and 1 downwards.
    int found = -1;
    for (int i = 0; i < 8; ++i) {
        const int preset = CZelView::kZoomPresets[i];
        if (larger && preset > zoom)
            return i;
        if (!larger && preset < zoom)
            found = i;
    }
    return found;
}

} // namespace

CNavButtonStrip::CNavButtonStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NavStrip%1").arg(0xE800));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Just the first strip builds the shared list here. A later change of the options takes effect
    // when ComputeLayout is called again.
    if (!SharedLayout().computed)
        ComputeLayout();
    if (!HoverTipWindow::Shared())
        HoverTipWindow::Create(this, HoverTipWindow::kSideAbove);
}

CNavButtonStrip::~CNavButtonStrip() = default;

// Returns true on the first run or when the list differs from the stored one; it resizes and
// repaints no strip itself. Without an environment all options read as off. The order of the
// insertions is the order from top to bottom: with just 656 and 660 on, the strip holds zoom in,
// zoom out and jog and is three extents high.
bool CNavButtonStrip::ComputeLayout()
{
    const TCAppEnv* env = GetAppEnv();
    const auto on = [env](size_t offset) { return env && env->GetOptionU8(offset) != 0; };
    std::vector<int> kinds;
    if (on(657))
        kinds.push_back(kViewMenu);
    if (on(656))
        kinds.insert(kinds.end(), {kZoomIn, kZoomOut});
    if (on(658))
        kinds.insert(kinds.end(), {kFirst, kPrevious, kNext, kLast});
    if (on(660))
        kinds.push_back(kJog);
    Layout& layout = SharedLayout();
    const bool changed = !layout.computed || kinds != layout.kinds;
    layout.kinds = kinds;
    layout.computed = true;
    return changed;
}

const std::vector<int>& CNavButtonStrip::LayoutKinds() { return SharedLayout().kinds; }

int CNavButtonStrip::StripHeight() { return int(SharedLayout().kinds.size()) * Extent(); }

QSize CNavButtonStrip::sizeHint() const { return {Extent(), StripHeight()}; }

QRect CNavButtonStrip::ButtonRect(int index) const
{
    const int h = Extent();
    return QRect(0, index * h, width(), h);
}

int CNavButtonStrip::KindAt(QPoint pos) const
{
    const std::vector<int>& kinds = LayoutKinds();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (ButtonRect(int(i)).contains(pos))
            return kinds[i];
    return -1;
}

QString CNavButtonStrip::TipText(int kind, int* stringId) const
{
    CZelView* view = ActiveView();
    int id = TipString(kind);
    int number = 0;
    if (kind == kZoomIn || kind == kZoomOut) {
        const int next = NextPreset(CurrentZoom(view), kind == kZoomIn);
        // Beyond the last preset the tip shows the current zoom, since there is no next one.
        number = next < 0 ? CurrentZoom(view) : CZelView::kZoomPresets[next];
    } else if (kind == kPrevious || kind == kNext) {
        CZelDoc* doc = view ? view->GetDocument() : nullptr;
        const int current = view && view->GetZelOp() ? view->GetZelOp()->GetCurrentPageNumber(true) : 1;
        number = current + (kind == kNext ? 1 : -1);
        // A page that can't be reached gets another string. On page 1 the previous button gives
        // number 0 and so id 20177; the same happens without a document. The id handed back is the
        // one really used, which mouseMoveEvent compares.
        if (number < 1 || !doc || number > doc->GetPageCount())
            id = 20177;
    }
    if (stringId)
        *stringId = id;
    return FormatWithArguments(fw::LoadResourceString(unsigned(id)), {number});
}

void ScrollViewToPage(CZelView& view, int page)
{
    TCZelOp* op = view.GetZelOp();
    const TCPageArray* pages = view.GetDocument() ? view.GetDocument()->GetPageArray() : nullptr;
    // Page numbers start at 1. Act relies on this check: without a document its count is 0, and
    // the resulting page 0 is ignored here.
    if (!op || !pages || page < 1 || page > pages->GetSize())
        return;
    op->GoToPage(uint16_t(page));
}

void CNavButtonStrip::GoToPage(int page)
{
    if (CZelView* view = ActiveView())
        ScrollViewToPage(*view, page);
}

void CNavButtonStrip::Act(int kind)
{
    CZelView* view = ActiveView();
    if (!view)
        return;
    TCZelOp* op = view->GetZelOp();
    CZelDoc* doc = view->GetDocument();
    const int count = doc ? doc->GetPageCount() : 0;
    const int current = op ? op->GetCurrentPageNumber(true) : 1;
    switch (kind) {
    case kViewMenu: {
        // popup() returns at once, so the menu has to live on the heap; it deletes itself when
        // closed.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const std::vector<TCMenuItem> items = LoadMenuResource(612);
        if (!items.empty())
            FillMenu(menu, items.front().children);
        connect(menu, &QMenu::triggered, this, [](QAction* a) {
            if (CMainFrame* frame = TheApp().GetMainFrame())
                frame->OnCommand(a->data().toInt());
        });
        // The first button's rectangle fits because ComputeLayout puts kViewMenu at the top
        // whenever it is present.
        menu->popup(mapToGlobal(ButtonRect(0).topLeft()));
        break;
    }
    // The preset index is added to the first command id, so the zoom commands have to be numbered
    // in the order of kZoomPresets.
    case kZoomIn:
    case kZoomOut:
        // Beyond the first or last preset nothing happens.
        if (const int next = NextPreset(CurrentZoom(view), kind == kZoomIn); next >= 0)
            view->OnCommand(CZelView::kFirstZoomPreset + next);
        break;
    case kFirst: GoToPage(1); break;
    case kPrevious: GoToPage(std::max(1, current - 1)); break;
    case kNext: GoToPage(std::min(count, current + 1)); break;
    case kLast: GoToPage(count); break;
    case kJog: StartJog(); break;
    default: break;
    }
}

void CNavButtonStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_jog) {
        painter.fillRect(rect(), palette().button());
        const int half = height() / 2;
        QStyleOptionButton knob;
        knob.initFrom(this);
        // The knob is 16 pixels high and centred on the middle plus the offset: at height 200 and
        // offset 30 it spans 122 to 138. The arrow appears only when the rounded speed isn't zero,
        // that is, when a tick would scroll.
        knob.rect = QRect(0, half + m_jogOffset - 8, width(), 16);
        knob.state |= QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButton, &knob, &painter, this);
        if (JogSpeed() != 0)
            style()->drawPrimitive(m_jogOffset > 0 ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowUp,
                                   &knob, &painter, this);
        return;
    }
    const std::vector<int>& kinds = LayoutKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = ButtonRect(int(i));
        // A button dragged off stays in m_current but is drawn raised until the pointer returns.
        const bool pressed = kinds[i] == m_current && m_pressedDrawn;
        button.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        if (kinds[i] == m_hot)
            button.state |= QStyle::State_MouseOver;
        style()->drawControl(QStyle::CE_PushButton, &button, &painter, this);
        const QSize image(button.rect.height() - 4, button.rect.height() - 4);
        const QIcon icon = ThemePicture(Picture(kinds[i]), image);
        const QPoint at = button.rect.center() - QPoint(image.width() / 2, image.height() / 2) + (pressed ? QPoint(1, 1) : QPoint());
        icon.paint(&painter, QRect(at, image));
    }
}

void CNavButtonStrip::mousePressEvent(QMouseEvent* event)
{
    if (HoverTipWindow* tip = HoverTipWindow::Shared())
        tip->Request(false, 0, nullptr, nullptr, nullptr);
    if (event->button() != Qt::LeftButton || m_jog)
        return;
    if (auto* child = qobject_cast<QMdiSubWindow*>(window()))
        child->setFocus();
    const int kind = KindAt(event->position().toPoint());
    if (kind < 0)
        return;
    m_current = kind;
    m_pressedDrawn = true;
    update();
}

void CNavButtonStrip::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_jog) {
        const QPoint global = event->globalPosition().toPoint();
        // Movement is taken as a difference of global positions. m_lastCursor advances even while
        // the knob is held at its limit, so moving back takes effect at once.
        MoveKnob(global.y() - m_lastCursor.y());
        m_lastCursor = global;
        return;
    }
    if (event->buttons() == Qt::LeftButton && m_current >= 0) {
        const bool over = KindAt(pos) == m_current;
        if (over != m_pressedDrawn) {
            m_pressedDrawn = over;
            update();
        }
        return;
    }
    const int kind = KindAt(pos);
    HoverTipWindow* tip = HoverTipWindow::Shared();
    if (tip && kind >= 0 && event->buttons() == Qt::NoButton && window()->isActiveWindow()) {
        tip->SetPlacement(HoverTipWindow::kSideLeft, nullptr);
        int id = 0;
        const QString text = TipText(kind, &id);
        // The tip is requested again only when the string id changes, so moving about within one
        // button doesn't restart it.
        if (tip->CurrentId() != id) {
            const QRect r = ButtonRect(int(std::find(LayoutKinds().begin(), LayoutKinds().end(), kind) - LayoutKinds().begin()));
            tip->Request(true, id, &r, this, &text);
        }
    } else if (tip && tip->isVisible()) {
        tip->Request(false, 0, nullptr, nullptr, nullptr);
    }
    if (kind != m_hot) {
        m_hot = kind;
        update();
    }
}

void CNavButtonStrip::leaveEvent(QEvent* event)
{
    if (!m_jog && m_hot != -1) {
        m_hot = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void CNavButtonStrip::mouseReleaseEvent(QMouseEvent* event)
{
    // The jog starts from the release of a click, so the knob follows the pointer with no button
    // held, and the next release ends the mode.
    if (m_jog) {
        EndJog();
        return;
    }
    if (HoverTipWindow* tip = HoverTipWindow::Shared())
        tip->Request(false, 0, nullptr, nullptr, nullptr);
    // The decision is made before the reset because it reads both members. The reset comes before
    // Act, which may start the jog or open a menu and must not leave a button drawn pressed.
    const int kind = m_current;
    const bool act = kind >= 0 && m_pressedDrawn && KindAt(event->position().toPoint()) == kind;
    m_current = -1;
    m_pressedDrawn = false;
    update();
    // Released outside the pressed button: nothing happens.
    if (act)
        Act(kind);
}

void CNavButtonStrip::keyPressEvent(QKeyEvent* event)
{
    if (!m_jog) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space: EndJog(); break;
    case Qt::Key_PageUp: MoveKnob(-10); break;
    case Qt::Key_PageDown: MoveKnob(10); break;
    // Home and End pass a distance far beyond the strip and rely on MoveKnob's clamp to stop at
    // the limit.
    case Qt::Key_Home: MoveKnob(-10000); break;
    case Qt::Key_End: MoveKnob(10000); break;
    case Qt::Key_Up: MoveKnob(-1); break;
    case Qt::Key_Down: MoveKnob(1); break;
    default: break;
    }
}

void CNavButtonStrip::StartJog()
{
    m_jog = true;
    m_jogOffset = 0;
    // The first mouse move is measured from here, so the knob doesn't jump when the mode begins.
    m_lastCursor = QCursor::pos();
    grabMouse();
    grabKeyboard();
    m_jogTimer = startTimer(kJogPeriod);
    update();
}

void CNavButtonStrip::EndJog()
{
    // Release, keys and timer ticks can all end the jog; a second call does nothing.
    if (!m_jog)
        return;
    releaseMouse();
    releaseKeyboard();
    if (m_jogTimer)
        killTimer(m_jogTimer);
    m_jogTimer = 0;
    m_jog = false;
    m_jogOffset = 0;
    update();
}

void CNavButtonStrip::MoveKnob(int delta)
{
    const int half = height() / 2;
    // Keeps the whole knob inside the strip: at height 200 the offset runs from -92 to 92. The min
    // and max with 0 keep the bounds in order on a strip lower than 16 pixels, where the offset
    // stays 0; std::clamp requires that order.
    const int next = std::clamp(m_jogOffset + delta, std::min(0, 8 - half), std::max(0, half - 8));
    if (next != m_jogOffset) {
        m_jogOffset = next;
        update();
    }
}

int CNavButtonStrip::JogSpeed() const
{
    const int range = height() / 2 - 8;
    // Avoids a division by zero on a strip too low for the knob to move.
    if (range <= 0)
        return 0;
    // MulDiv: rounded to the nearest.
    const long long product = 50LL * m_jogOffset;
    // Maps the offset to -50 to 50. At height 200 the range is 92, and offset 30 gives (3000 + 92)
    // / 184 = 16. Negative offsets are rounded by magnitude, so -30 gives -16 and both directions
    // run equally fast.
    const long long rounded = product >= 0 ? (2 * product + range) / (2 * range) : -((-2 * product + range) / (2 * range));
    return int(rounded);
}

void CNavButtonStrip::OnJogTick()
{
    const int speed = JogSpeed();
    // A centred knob pauses the scrolling but leaves the mode and its timer running.
    if (speed == 0)
        return;
    CZelView* view = ActiveView();
    if (!view) {
        EndJog();
        return;
    }
    QScrollBar* bar = view->verticalScrollBar();
    // At the document's end (or its top) the jog stops by itself.
    if ((speed > 0 && bar->value() >= bar->maximum()) || (speed < 0 && bar->value() <= bar->minimum())) {
        EndJog();
        return;
    }
    // The speed is the vertical distance for one tick, so the real pace also depends on
    // kJogPeriod.
    view->OnScrollBy(QSize(0, speed), true);
    // The status bar's page pane follows the scroll.
    view->UpdatePagePane();
}

void CNavButtonStrip::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_jogTimer)
        OnJogTick();
    else
        QWidget::timerEvent(event);
}
