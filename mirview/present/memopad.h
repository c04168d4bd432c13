// The presenter's memo pad over a running show: a small yellow note that never takes the show's
// activation. Its title strip moves it, its borders size it, the square at the top left closes it.
#pragma once

#include <functional>

#include <QPlainTextEdit>
#include <QWidget>

class CMemoPad : public QWidget {
public:
    static constexpr int kStrip = 14;
    static constexpr int kEditId = 100;

    explicit CMemoPad(QWidget* owner);
    // Centres the size on the cursor (200 x 100 for an empty size) and shows the pad.
    bool Create(QSize size);
    void SetText(const QString& text) { m_edit->setPlainText(text); }
    QString GetText() const { return m_edit->toPlainText(); }
    QPlainTextEdit* Edit() const { return m_edit; }
    // Asked to close (the square, or the edit losing the focus): the owner's command 8902.
    std::function<void()> onClose;
    // What a point of the pad is: Qt's edges to size by, a move, the close square or the text.
    enum class Zone { Text, Close, Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
    Zone HitZone(QPoint p) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_edit;
    bool m_hadFocus = false;
};
