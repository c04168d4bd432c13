/*
 * Shows a small frameless note window and turns clicks on its rim into system moves, system
 * resizes or a close request. HitZone sorts a point into a zone, and both mouse handlers act on
 * its answer. The text edit covers the rest of the window, so those handlers serve just the strip
 * and the borders. The pad does not close itself: it calls onClose, from the square or when the
 * edit loses the focus.
 */
#include "present/memopad.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

CMemoPad::CMemoPad(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("MemoPad"));
    setWindowTitle(QStringLiteral("MemoPad"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette yellow = palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    yellow.setColor(QPalette::Base, QColor(255, 255, 0));
    yellow.setColor(QPalette::Text, Qt::black);
    setPalette(yellow);
    setAutoFillBackground(true);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QString::number(kEditId));
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setPalette(yellow);
    QFont font = m_edit->font();
    font.setPointSize(9);
    m_edit->setFont(font);
    m_edit->installEventFilter(this);
}

bool CMemoPad::Create(QSize size)
{
    // A size with either side at zero or less is replaced whole: 0 x 50 becomes 200 x 100, not 200
    // x 50.
    if (size.isEmpty())
        size = QSize(200, 100);
    const QPoint cursor = QCursor::pos();
    setGeometry(QRect(cursor - QPoint(size.width() / 2, size.height() / 2), size));
    show();
    // Typing goes to the pad; the show stays where it is under it.
    activateWindow();
    m_edit->setFocus();
    return true;
}

CMemoPad::Zone CMemoPad::HitZone(QPoint p) const
{
    const int w = width(), h = height();
    // The corner bands are 6 pixels high but 2 wide, and x is tested first: (1, 5) is TopLeft, (5,
    // 1) is Top and (5, 5) falls through to Close.
    const bool top = p.y() < 6, bottom = p.y() >= h - 6;
    if (p.x() < 2)
        return top ? Zone::TopLeft : bottom ? Zone::BottomLeft : Zone::Left;
    if (p.x() >= w - 2)
        return top ? Zone::TopRight : bottom ? Zone::BottomRight : Zone::Right;
    if (p.y() < 2)
        return Zone::Top;
    if (p.y() >= h - 2)
        return Zone::Bottom;
    if (p.x() < kStrip && p.y() < kStrip)
        return Zone::Close;
    if (p.y() < kStrip)
        return Zone::Move;
    return Zone::Text;
}

void CMemoPad::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 0));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The close square of the title strip.
    const QRect box(3, 3, kStrip - 6, kStrip - 6);
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

void CMemoPad::resizeEvent(QResizeEvent*)
{
    // Leaves the strip and a 2-pixel rim to HitZone; a 200 x 100 pad gives the edit 196 x 84.
    m_edit->setGeometry(2, kStrip, std::max(0, width() - 4), std::max(0, height() - kStrip - 2));
}

void CMemoPad::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QWindow* window = windowHandle();
    const Zone zone = HitZone(event->position().toPoint());
    static const std::pair<Zone, Qt::Edges> edges[] = {
        {Zone::Left, Qt::LeftEdge},
        {Zone::Right, Qt::RightEdge},
        {Zone::Top, Qt::TopEdge},
        {Zone::Bottom, Qt::BottomEdge},
        {Zone::TopLeft, Qt::TopEdge | Qt::LeftEdge},
        {Zone::TopRight, Qt::TopEdge | Qt::RightEdge},
        {Zone::BottomLeft, Qt::BottomEdge | Qt::LeftEdge},
        {Zone::BottomRight, Qt::BottomEdge | Qt::RightEdge},
    };
    if (zone == Zone::Move && window) {
        window->startSystemMove();
        return;
    }
    for (const auto& [z, e] : edges)
        if (z == zone && window) {
            window->startSystemResize(e);
            return;
        }
}

// Acting on release lets a press on the square be abandoned by letting go elsewhere.
void CMemoPad::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && HitZone(event->position().toPoint()) == Zone::Close && onClose)
        onClose();
}

bool CMemoPad::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::FocusIn)
        m_hadFocus = true;
    // Needs an earlier FocusIn and a visible pad, so a focus loss while hidden asks for nothing.
    // The queued call is dropped if the pad is destroyed first, and onClose is tested again
    // because it may be cleared meanwhile.
    if (watched == m_edit && event->type() == QEvent::FocusOut && m_hadFocus && isVisible() && onClose) {
        // Closed after the focus change settles, so the pad is not deleted inside its own event.
        QMetaObject::invokeMethod(this, [this] { if (onClose) onClose(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}
