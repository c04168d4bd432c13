// The flat image button of the show's controls: three pictures (normal, pressed, hover) from the
// resource library, or faces drawn in code when a picture does not load. A left press of the menu
// button and every right press ask the parent for the button's menu at the cursor instead of
// clicking.
#pragma once

#include <functional>

#include <QAbstractButton>
#include <QImage>

class CFlatImageButton : public QAbstractButton {
public:
    static constexpr int kMenuButtonId = 8929;

    CFlatImageButton(int id, QWidget* parent);

    int Id() const { return m_id; }
    void SetBitmaps(unsigned normal, unsigned pressed, unsigned hover);
    // 0: the normal state (hidden and shown again, so what lies behind is painted first).
    void Redraw(int state);
    // The parent's menu request: the button's id and the cursor's screen position.
    std::function<void(int id, QPoint screen)> onMenuRequest;
    // The face drawn in code for each command: an arrow, a bar, a pen or a menu mark.
    static void DrawFace(QPainter& painter, const QRect& rect, int id, int state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_id;
    QImage m_bitmaps[3];
    bool m_hover = false;
    int m_state = 0;
};
