// CDaySelCtrl: a 5 × 7 grid of the days 1 to 31 in which the user ticks any set of days; the set
// travels as a mask (bit i: day i + 1). Dialogs create it by the class name "KamrelDaySelCtrl".
// User-interface thread.
#pragma once

#include <QWidget>

#include <array>

class CDaySelCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CDaySelCtrl(QWidget* parent = nullptr);

    void SetData(long mask);
    long GetData() const;
    void SetBorder(bool on) { m_border = on; }
    // The cell of a day (0 to 30) in widget coordinates.
    QRect CellRect(int cell) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    struct Cell {
        bool selected = false;
        QString text;
    };
    bool m_capturing = false;
    std::array<Cell, 35> m_cells;
    bool m_border = false;
};
