/*
 * Keeps a set of ticked days in the first 31 cells of an array; a left press toggles a cell and
 * painting reads the set back. SetData and GetData convert the set from and to a bit mask.
 * CellRect holds the one geometry that hit testing and painting share, so a change there moves
 * both together. A click emits no signal, so the owner has to ask with GetData.
 */
#include "datebook/dayselctrl.h"

#include "datebook/drawing.h"

#include <QMouseEvent>
#include <QPainter>

CDaySelCtrl::CDaySelCtrl(QWidget* parent) : QWidget(parent)
{
    for (int i = 0; i < 31; ++i)
        m_cells[size_t(i)].text = QString::number(i + 1);
}

void CDaySelCtrl::SetData(long mask)
{
    // Bits 31 and up are dropped, so a mask that has them set does not come back unchanged from
    // GetData.
    for (int i = 0; i < 31; ++i)
        m_cells[size_t(i)].selected = (mask >> i) & 1;
    update();
}

long CDaySelCtrl::GetData() const
{
    long mask = 0;
    for (int i = 0; i < 31; ++i)
        if (m_cells[size_t(i)].selected)
            mask |= 1L << i;
    return mask;
}

QRect CDaySelCtrl::CellRect(int cell) const
{
    // Whole-number division leaves up to 6 pixels at the right and 4 at the bottom outside the
    // grid. In a widget of 140 by 100 a cell is 20 by 20, and cell 30 (column 2, row 4) starts at
    // (40, 80).
    const int w = width() / 7, h = height() / 5;
    return QRect(cell % 7 * w, cell / 7 * h, w, h);
}

void CDaySelCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_capturing = true;
    for (int i = 0; i < 31; ++i) {
        if (CellRect(i).contains(e->position().toPoint())) {
            m_cells[size_t(i)].selected = !m_cells[size_t(i)].selected;
            // The black frame from drawRect reaches one pixel past the cell's right and bottom, so
            // the repainted area grows by one.
            update(CellRect(i).adjusted(0, 0, 1, 1));
            break;
        }
    }
}

void CDaySelCtrl::mouseReleaseEvent(QMouseEvent*) { m_capturing = false; }

void CDaySelCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), isEnabled() ? pal.color(QPalette::Base) : pal.color(QPalette::Button));
    if (parentWidget())
        p.setFont(parentWidget()->font());
    for (int i = 0; i < 31; ++i) {
        const Cell& c = m_cells[size_t(i)];
        const QRect r = CellRect(i);
        QColor back = pal.color(QPalette::Button), text = pal.color(QPalette::ButtonText);
        if (!isEnabled())
            text = pal.color(QPalette::Disabled, QPalette::Text);
        else if (c.selected)
            back = pal.color(QPalette::Highlight), text = pal.color(QPalette::HighlightedText);
        p.fillRect(r, back);
        p.setPen(Qt::black);
        p.drawRect(r);
        const QRect in = r.adjusted(1, 1, 0, 0);
        if (c.selected) {
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(in.topLeft(), in.topRight() - QPoint(1, 0));
            p.drawLine(in.topLeft(), in.bottomLeft() - QPoint(0, 1));
        } else {
            datebook::DrawEdge(p, in, pal, false);
        }
        p.setPen(text);
        // The text area of a ticked cell starts one pixel further right and down, which adds to
        // the pressed look.
        const QRect t = c.selected ? r.adjusted(3, 3, -2, -2) : r.adjusted(2, 2, -2, -2);
        p.drawText(t, Qt::AlignCenter | Qt::TextSingleLine, c.text);
    }
    // Drawn last, or the cells would cover it.
    if (m_border)
        datebook::BorderPaint(p, rect(), pal);
}
