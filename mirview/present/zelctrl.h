// CZelCtrl: the picker button of the presentation dialogs until the toolbar kit's own picker
// lands. A colour picker (colour style 1) offers a grid of colours; a bitmap-menu picker offers the
// cells of a strip. Picking sends the click notification (code -2) with the value to the owner.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QToolButton>

class CZelCtrl : public QToolButton {
public:
    static constexpr int kClickNotification = -2;
    // Colours offered by colour style 1 (COLORREF).
    static const std::vector<uint32_t>& ColourGrid();

    explicit CZelCtrl(QWidget* parent = nullptr);

    void SetColorStyle(int style) { m_colourStyle = style; }
    int ColorStyle() const { return m_colourStyle; }
    // The strip of `cells` cells stacked vertically; cell n picks value n. layout: columns of the menu.
    void SetMenuBitmap(const QImage& strip, int cells, int layout);
    const QImage& MenuBitmap() const { return m_strip; }
    int MenuCells() const { return m_cells; }

    // The value shown (a COLORREF, or a cell index for a bitmap menu); no notification.
    void SetValue(uint32_t value);
    uint32_t GetValue() const { return m_value; }
    // The user's pick: the value is shown and the owner notified.
    void Pick(uint32_t value);
    // The owner's handler of notifications (code, value).
    std::function<void(int, uint32_t)> onNotify;

private:
    void ShowMenu();
    QImage Cell(int n) const;

    int m_colourStyle = 0;
    QImage m_strip;
    int m_cells = 0;
    int m_layout = 1;
    uint32_t m_value = 0;
};
