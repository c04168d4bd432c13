/*
 * Shows a short text in a borderless tooltip window that does not take the focus. The owner sets
 * the text and then asks for a size, which CalcTextSize turns into the extent of the text.
 */
#include "present/showtip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>

#include "framework/strings.h"

namespace {

// Shared by measuring and painting, so the text is drawn as it was measured.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop;

} // namespace

CShowTipCtrl::CShowTipCtrl(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ShowTip"));
    QFont font = this->font();
    // The installed Korean sans faces stand in when the named face is missing.
    QStringList families{fw::LoadResourceString(kFaceString).left(kMaxFaceUnits)};
    families << QStringLiteral("UnDotum") << QStringLiteral("NanumGothic");
    families.removeAll(QString());
    font.setFamilies(families);
    font.setPointSize(kPointSize);
    setFont(font);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void CShowTipCtrl::SetText(const QString& text)
{
    m_text = text;
    // Only repaints; the window keeps its old size until ResizeTo is called.
    update();
}

QSize CShowTipCtrl::CalcTextSize(int cx, int cy) const
{
    const QRect laid = QFontMetrics(font()).boundingRect(QRect(0, 0, cx, cy), kTextFlags, m_text);
    // The width counts from x 0, not from the text's left edge: left 2 and width 50 give 52.
    return QSize(laid.right() + 1, laid.height());
}

void CShowTipCtrl::ResizeTo(int cx, int cy)
{
    resize(CalcTextSize(cx, cy));
}

void CShowTipCtrl::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.setFont(font());
    p.drawText(rect(), kTextFlags, m_text);
}
