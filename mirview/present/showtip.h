// The slide show's tip window: the text in a large face (24 points, the face named by the
// program's strings) on the tooltip colours, sized to the text it shows.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class CShowTipCtrl : public QWidget {
public:
    static constexpr unsigned kFaceString = 4276;
    static constexpr int kPointSize = 24;
    // Face names are read into 80 characters (79 and the terminator).
    static constexpr int kMaxFaceUnits = 79;

    explicit CShowTipCtrl(QWidget* owner = nullptr);

    void SetText(const QString& text);
    const QString& Text() const { return m_text; }
    // The size of the text laid out from (0, 0) in cx by cy: every line on its own, no wrapping,
    // '&' drawn as itself.
    QSize CalcTextSize(int cx, int cy) const;
    // A size asked of the tip becomes the size of its text laid out in it.
    void ResizeTo(int cx, int cy);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
