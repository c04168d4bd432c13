/*
 * A tool button that shows its current value as an icon and opens a grid of choices when clicked.
 * It works in two modes, told apart by m_cells: above 0 the value is the index of a cell in a
 * picture strip, otherwise it is a colour. A choice runs from ShowMenu through Pick to SetValue
 * and then to onNotify; setting the value from code redraws the button without notifying.
 */
#include "present/zelctrl.h"

#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QWidgetAction>

namespace {
// Red sits in the lowest byte, so 0x0000FF is red, the reverse of QRgb's order. ColorRef below
// packs the same way.
QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
uint32_t ColorRef(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
} // namespace

// 4 reds, 4 greens and 2 blues make 32 colours, blue changing fastest. Index 11 is red 128, green
// 128, blue 255, or 0xFF8080. ShowMenu's 8 columns give each red level its own row.
const std::vector<uint32_t>& CZelCtrl::ColourGrid()
{
    static const std::vector<uint32_t> grid = [] {
        std::vector<uint32_t> g;
        const int levels[] = {0, 128, 192, 255};
        for (int r : levels)
            for (int gr : levels)
                for (int b : {0, 255})
                    g.push_back(ColorRef(r, gr, b));
        return g;
    }();
    return grid;
}

CZelCtrl::CZelCtrl(QWidget* parent) : QToolButton(parent)
{
    setMinimumSize(40, 22);
    SetValue(0);
    connect(this, &QToolButton::clicked, this, [this] { ShowMenu(); });
}

void CZelCtrl::SetMenuBitmap(const QImage& strip, int cells, int layout)
{
    m_strip = strip;
    m_cells = std::max(0, cells);
    // At least 1, because ShowMenu divides by it to place the choices.
    m_layout = std::max(1, layout);
    SetValue(m_value);
}

void CZelCtrl::SetValue(uint32_t value)
{
    m_value = value;
    // The button shows what is chosen: the colour, or the strip's cell.
    QPixmap shown(m_cells > 0 ? QSize(32, 20) : QSize(20, 14));
    shown.fill(m_cells > 0 ? Qt::white : FromColorRef(value));
    if (m_cells > 0) {
        QPainter p(&shown);
        // An index outside the strip gives a null image and leaves the icon white.
        const QImage cell = Cell(int(value));
        if (!cell.isNull())
            p.drawImage(shown.rect(), cell);
    } else {
        QPainter p(&shown);
        p.setPen(Qt::black);
        // A one-pixel pen draws past the rectangle's right and bottom edge, hence 19 by 13 for a
        // 20 by 14 icon.
        p.drawRect(shown.rect().adjusted(0, 0, -1, -1));
    }
    setIcon(QIcon(shown));
    setIconSize(shown.size());
}

void CZelCtrl::Pick(uint32_t value)
{
    // Stored before the call, so a handler that reads the control sees the new value.
    SetValue(value);
    if (onNotify)
        onNotify(kClickNotification, value);
}

QImage CZelCtrl::Cell(int n) const
{
    if (m_strip.isNull() || m_cells <= 0 || n < 0 || n >= m_cells)
        return {};
    // Cells are stacked downwards. The division drops a remainder: a strip 100 high with 3 cells
    // gives 33 rows each, and the last row is not shown.
    const int h = m_strip.height() / m_cells;
    return m_strip.copy(0, n * h, m_strip.width(), h);
}

void CZelCtrl::ShowMenu()
{
    QMenu menu(this);
    auto* holder = new QWidget(&menu);
    auto* grid = new QGridLayout(holder);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    auto addChoice = [&](int index, int columns, const QIcon& icon, uint32_t value) {
        auto* b = new QToolButton(holder);
        b->setIcon(icon);
        b->setIconSize(icon.availableSizes().value(0, QSize(16, 16)));
        b->setAutoRaise(true);
        b->setObjectName(QString::number(index));
        // Capturing the local menu by reference works because exec below blocks until the menu is
        // closed.
        connect(b, &QToolButton::clicked, &menu, [this, &menu, value] {
            menu.close();
            Pick(value);
        });
        grid->addWidget(b, index / columns, index % columns);
    };
    if (m_cells > 0) {
        for (int n = 0; n < m_cells; ++n)
            addChoice(n, m_layout, QIcon(QPixmap::fromImage(Cell(n))), uint32_t(n));
    } else {
        const auto& colours = ColourGrid();
        for (size_t i = 0; i < colours.size(); ++i) {
            QPixmap swatch(16, 16);
            swatch.fill(FromColorRef(colours[i]));
            addChoice(int(i), 8, QIcon(swatch), colours[i]);
        }
    }
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(holder);
    menu.addAction(action);
    menu.exec(mapToGlobal(QPoint(0, height())));
}
