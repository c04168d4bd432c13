/*
 * Draws a button in one of three states and sends some presses to a menu callback instead of a
 * click. Qt's down flag, the hover flag and m_state together choose the state at each paint.
 * m_state set by a menu press stays until Redraw changes it, so whoever handles the menu has to
 * call Redraw(0) afterwards.
 */
#include "present/flatbutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "drawing/drawhelpers.h"

CFlatImageButton::CFlatImageButton(int id, QWidget* parent) : QAbstractButton(parent), m_id(id)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void CFlatImageButton::SetBitmaps(unsigned normal, unsigned pressed, unsigned hover)
{
    m_bitmaps[0] = LoadResourceBitmap(normal);
    m_bitmaps[1] = LoadResourceBitmap(pressed);
    m_bitmaps[2] = LoadResourceBitmap(hover);
    update();
}

void CFlatImageButton::Redraw(int state)
{
    m_state = state;
    if (state == 0 && isVisible()) {
        hide();
        show();
    }
    repaint();
}

void CFlatImageButton::DrawFace(QPainter& p, const QRect& rect, int id, int state)
{
    // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp under
    // antialiasing.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.setBrush(state == 1 ? QColor(40, 40, 40, 220) : state == 2 ? QColor(90, 90, 90, 220) : QColor(60, 60, 60, 180));
    p.drawRoundedRect(r, 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QPointF c = r.center();
    // Expects a unit direction along one axis. For (1, 0) the tip is 6 right of the centre and the
    // back corners are at (-4, -6) and (-4, 6).
    const auto triangle = [&](qreal dx, qreal dy) {
        // An arrow head pointing along (dx, dy).
        QPainterPath path;
        path.moveTo(c + QPointF(dx * 6, dy * 6));
        path.lineTo(c + QPointF(-dx * 4 - dy * 6, -dy * 4 - dx * 6));
        path.lineTo(c + QPointF(-dx * 4 + dy * 6, -dy * 4 + dx * 6));
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (id) {
    case 8900: triangle(1, 0); break;
    case 8901: triangle(-1, 0); break;
    case 8927:
        triangle(0, -1);
        // The bar sits just beyond the tip: the tip is 6 above the centre, the bar covers 9 to 7
        // above it.
        p.drawRect(QRectF(c.x() - 6, c.y() - 9, 12, 2));
        break;
    case 8928:
        triangle(0, 1);
        p.drawRect(QRectF(c.x() - 6, c.y() + 7, 12, 2));
        break;
    case 8907: {
        // A pen nib; filled in pen mode (the on-state button is drawn pressed).
        QPainterPath path;
        path.moveTo(c + QPointF(-7, 7));
        path.lineTo(c + QPointF(-5, 2));
        path.lineTo(c + QPointF(4, -7));
        path.lineTo(c + QPointF(7, -4));
        path.lineTo(c + QPointF(-2, 5));
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    // Ids without a face of their own, the menu button among them, get three bars 5 pixels apart.
    default:
        for (int i = -1; i <= 1; ++i)
            p.drawRect(QRectF(c.x() - 7, c.y() + i * 5 - 1, 14, 2));
        break;
    }
}

void CFlatImageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Pressed wins over hover, and m_state keeps the pressed look after the mouse is released.
    const int state = isDown() || m_state == 1 ? 1 : m_hover ? 2 : 0;
    // A missing pressed or hover picture falls back to the normal one; the drawn face appears when
    // that is missing too.
    const QImage& picture = m_bitmaps[state].isNull() ? m_bitmaps[0] : m_bitmaps[state];
    if (!picture.isNull())
        p.drawImage(rect(), picture);
    else
        DrawFace(p, rect(), m_id, state);
}

void CFlatImageButton::mousePressEvent(QMouseEvent* event)
{
    if ((event->button() == Qt::LeftButton && m_id == kMenuButtonId) || event->button() == Qt::RightButton) {
        m_state = 1;
        // Painted before the callback, so the pressed look is visible even if the callback does
        // not return until its menu closes. The base class does not see this press, so no click
        // follows.
        repaint();
        if (onMenuRequest)
            onMenuRequest(m_id, event->globalPosition().toPoint());
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void CFlatImageButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CFlatImageButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
