/*
 * Lays page thumbnails in a row of slots over a running show and turns clicks on them into page
 * changes. Create binds the bar to a show and its pages; until then Show refuses. Show re-reads
 * the current page, adjusts the scroll range and starts the hide timer. Painting and hit testing
 * both place slots from m_firstVisible with SlotWidth, so a click opens the page drawn there.
 * Indexes are 0-based here, while the page set and the show count from 1.
 */
#include "present/presentbar.h"

#include <algorithm>

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "framework/gdi/muldiv.h"
#include "framework/strings.h"
#include "present/presentpage.h"
#include "present/showpageset.h"
#include "present/zelscreen.h"

using fw::MulDiv;

// ---- the up-down pair ----

CBarUpDown::CBarUpDown(QWidget* parent) : QWidget(parent)
{
    m_left = new QToolButton(this);
    m_left->setArrowType(Qt::LeftArrow);
    m_right = new QToolButton(this);
    m_right->setArrowType(Qt::RightArrow);
    for (QToolButton* b : {m_left, m_right})
        b->setFocusPolicy(Qt::NoFocus);
    connect(m_left, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(m_right, &QToolButton::clicked, this, [this] { Step(1); });
}

// An upper bound below the lower one is raised to it, because std::clamp needs its bounds in
// order: SetRange(0, -3) gives 0 to 0. Neither this nor SetPos calls onPosition, so the bar can
// set both without being sent into OnScroll.
void CBarUpDown::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = std::max(lower, upper);
    m_pos = std::clamp(m_pos, m_lower, m_upper);
}

void CBarUpDown::SetPos(int pos) { m_pos = std::clamp(pos, m_lower, m_upper); }

void CBarUpDown::Step(int by)
{
    const int pos = std::clamp(m_pos + by, m_lower, m_upper);
    if (pos == m_pos)
        return;
    m_pos = pos;
    if (onPosition)
        onPosition(m_pos);
}

void CBarUpDown::resizeEvent(QResizeEvent*)
{
    const int half = width() / 2;
    m_left->setGeometry(0, 0, half, height());
    m_right->setGeometry(half, 0, width() - half, height());
}

// ---- the bar ----

CPresentBar::CPresentBar() = default;

CPresentBar::~CPresentBar()
{
    if (m_hideTimer)
        killTimer(m_hideTimer);
}

// Page widths are in 1440ths of an inch: 11520 * 5 / 1440 is 40 pixels, giving a slot of 48. The
// extra 8 are a gap of 2, then 3 for the frame on either side of the picture. An index with no
// page gets the bare 8.
int CPresentBar::SlotWidth(int index) const
{
    const CPresentPage* page = m_pages ? m_pages->GetPage(index + 1) : nullptr;
    return (page ? MulDiv(page->m_pageWidth, kPixelsPerInch, 1440) : 0) + 8;
}

int CPresentBar::SlotLeft(int index) const
{
    int x = kLeft;
    for (int i = m_firstVisible; i < index; ++i)
        x += SlotWidth(i);
    return x;
}

QRect CPresentBar::PictureRect(int index) const
{
    const CPresentPage* page = m_pages ? m_pages->GetPage(index + 1) : nullptr;
    if (!page || index < m_firstVisible)
        return {};
    const int left = SlotLeft(index) + 5;
    const int right = left + MulDiv(page->m_pageWidth, kPixelsPerInch, 1440);
    // The height is that of the tallest page, whatever this page's own: 5 of the bar's 24 spare
    // pixels lie above the picture and 19 below it. Create adds the same 24, so the two must
    // change together.
    return QRect(left, 5, right - left, m_barHeight - 19 - 5);
}

// In a 48-pixel slot at 54, x 54 and 55 hit nothing without clamp, and 56 to 101 hit the slot.
// Past the last slot clamp gives the last page, or -1 when there are no pages.
int CPresentBar::HitSlot(int x, bool clamp) const
{
    const int count = m_pages ? m_pages->GetCount() : 0;
    int left = kLeft;
    for (int i = m_firstVisible; i < count; ++i) {
        const int w = SlotWidth(i);
        if (!clamp && x < left + 2)
            return -1;
        if (x >= left && x < left + w)
            return i;
        left += w;
    }
    return clamp ? count - 1 : -1;
}

// With slots of 48 and a width of 200, slots begin at 54, 102, 150 and 198, so the edge lies over
// page 4 and ten pages leave 6. If the slots end before the edge, the result is 0.
int CPresentBar::Overflow() const
{
    const int count = m_pages ? m_pages->GetCount() : 0;
    // Walked from page 1, whatever is scrolled: the slot under the right edge, counted from 1.
    int left = kLeft, under = count;
    for (int i = 0; i < count; ++i) {
        const int w = SlotWidth(i);
        if (width() >= left && width() < left + w) {
            under = i + 1;
            break;
        }
        left += w;
    }
    return count - under;
}

bool CPresentBar::Create(CZelScreen* show)
{
    if (!show)
        return false;
    m_show = show;
    m_pages = &show->PageSet();
    int tallest = 0;
    for (int n = 1; n <= m_pages->GetCount(); ++n)
        if (const CPresentPage* page = m_pages->GetPage(n))
            tallest = std::max(tallest, int(page->m_pageHeight));
    m_barHeight = MulDiv(tallest, kPixelsPerInch, 1440) + 24;
    // Qt::Tool keeps the bar a window of its own although the show is its parent, so its positions
    // are screen coordinates. setParent also leaves it hidden until Show.
    setParent(show, Qt::Tool | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("Present Bar"));
    setWindowTitle(QStringLiteral("Present Bar"));
    QPalette face = palette();
    face.setColor(QPalette::Window, QColor::fromRgb(kBarColour));
    setPalette(face);
    setAutoFillBackground(true);
    // Without tracking, Qt sends moves only while a button is held, and the hot picture would not
    // follow the mouse.
    setMouseTracking(true);
    const QRect owner = show->geometry();
    setGeometry(owner.left(), owner.top(), owner.width(), m_barHeight);
    const int h = m_barHeight;
    m_upDown = new CBarUpDown(this);
    m_upDown->setObjectName(QString::number(kUpDownId));
    m_upDown->setGeometry(QRect(QPoint(2, 2), QPoint(52 - 1, std::min(h / 2, 32) - 1)));
    m_upDown->onPosition = [this](int pos) { OnScroll(pos); };
    m_close = new QPushButton(fw::LoadResourceString(kCloseCaption), this);
    m_close->setObjectName(QString::number(kCloseId));
    m_close->setFocusPolicy(Qt::NoFocus);
    // The caption in a small face, to fit the strip's 50 pixels.
    QFont small = m_close->font();
    small.setPointSize(7);
    m_close->setFont(small);
    m_close->setStyleSheet(QStringLiteral("padding: 0px"));
    m_close->setGeometry(QRect(QPoint(2, std::max(h / 2, h - 32)), QPoint(52 - 1, h - 2 - 1)));
    // The show is ended from the event loop, after this click handler has returned. If the window
    // is gone by then, nothing is sent.
    connect(m_close, &QPushButton::clicked, this, [this] {
        Show(false);
        QPointer<CZelScreen> screen(m_show);
        QTimer::singleShot(0, screen, [screen] {
            if (screen)
                screen->OnCommand(CZelScreen::kEndShow);
        });
    });
    return true;
}

bool CPresentBar::Show(bool visible)
{
    if (!m_show || isVisible() == visible)
        return false;
    m_animating = true;
    if (visible) {
        m_currentIndex = m_show->CurrentPage() - 1;
        const int n = Overflow();
        m_upDown->setEnabled(n > 0);
        // An unchanged overflow leaves the scroll position as it was at the last showing. A
        // smaller one pulls m_firstVisible back, and SetPos brings the pair to the same page.
        if (m_upDown->Upper() != n) {
            m_upDown->SetRange(0, n);
            m_firstVisible = std::min(m_firstVisible, n);
            m_upDown->SetPos(m_firstVisible);
        }
        const QScreen* screen = QGuiApplication::screenAt(m_show->geometry().center());
        const QRect monitor = screen ? screen->geometry() : m_show->geometry();
        if (m_show->width() < monitor.width()) {
            QWidget::show();
        } else {
            // Slides down from just above the monitor, two pixels a step, each step drawn at once.
            int top = monitor.top() - m_barHeight;
            move(monitor.left(), top);
            QWidget::show();
            // For a 79-pixel bar on a monitor starting at 0, top runs -79, -77 and so on to -1,
            // and min turns the next step, 1, into 0. update() would not do here, as it waits for
            // the event loop.
            while (top < monitor.top()) {
                top = std::min(top + 2, monitor.top());
                move(monitor.left(), top);
                repaint();
            }
        }
        if (!m_hideTimer)
            m_hideTimer = startTimer(kHideMs);
    } else {
        if (m_hideTimer)
            killTimer(m_hideTimer);
        m_hideTimer = 0;
        hide();
        m_show->activateWindow();
        m_show->setFocus();
        m_show->update();
    }
    m_animating = false;
    return true;
}

void CPresentBar::Detach()
{
    if (m_hideTimer)
        killTimer(m_hideTimer);
    m_hideTimer = 0;
    hide();
    // With these null a late paint returns early and HitSlot gives -1, so the freed pages are not
    // touched.
    m_show = nullptr;
    m_pages = nullptr;
    m_hotIndex = -1;
}

void CPresentBar::OnScroll(int pos)
{
    if (pos == m_firstVisible)
        return;
    m_firstVisible = pos;
    // Set directly, because SetHot would work out the old picture's place from the new scroll
    // position.
    m_hotIndex = -1;
    // Everything right of the strip is drawn anew: pictures and numbers move, and no old
    // picture stays right of the last slot.
    repaint(QRect(kLeft, 0, width() - kLeft, height()));
}

void CPresentBar::OnHideTimer()
{
    if (!frameGeometry().contains(QCursor::pos()))
        Show(false);
}

// Hot wins over current, so the current page under the mouse gets the hot edge. DrawSlot compares
// with m_currentIndex itself and keeps its frame colour.
int CPresentBar::StateOf(int index) const
{
    if (index == m_hotIndex)
        return 1;
    return index == m_currentIndex ? 2 : 0;
}

void CPresentBar::DrawSlot(QPainter& p, int index, int state)
{
    const QRect pic = PictureRect(index);
    if (pic.isEmpty() || !m_pages)
        return;
    const QImage thumbnail = m_pages->GetThumbnail(index + 1);
    if (!thumbnail.isNull())
        p.drawImage(pic.topLeft(), thumbnail);
    // QRect's right() and bottom() are the last pixels inside, so r and b are the first ones
    // outside.
    const int l = pic.left(), t = pic.top(), r = pic.right() + 1, b = pic.bottom() + 1;
    // What an earlier state drew outside the picture goes first.
    p.fillRect(QRect(QPoint(l - 3, t - 3), QPoint(r + 2, t - 1)), QColor::fromRgb(kBarColour));
    p.fillRect(QRect(QPoint(l - 3, b), QPoint(r + 2, b + 2)), QColor::fromRgb(kBarColour));
    p.fillRect(QRect(QPoint(l - 3, t - 3), QPoint(l - 1, b + 2)), QColor::fromRgb(kBarColour));
    p.fillRect(QRect(QPoint(r, t - 3), QPoint(r + 2, b + 2)), QColor::fromRgb(kBarColour));
    // A three-pixel frame one pixel outside the picture, in the face or the current colour.
    QPen pen(QColor::fromRgb(index == m_currentIndex ? kCurrentColour : kFaceColour), 3);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(l - 1.5, t - 1.5, r - l + 2, b - t + 2));
    const QColor light(255, 255, 255), shadow(128, 128, 128), dark(0, 0, 0);
    if (state == 0) {
        // A raised edge on the right and bottom, one pixel further out.
        p.setPen(dark);
        p.drawLine(r + 1, t - 2, r + 1, b + 1);
        p.drawLine(l - 2, b + 1, r + 1, b + 1);
        p.setPen(shadow);
        p.drawLine(r, t - 1, r, b);
        p.drawLine(l - 1, b, r, b);
    } else if (state == 1) {
        // A raised inner frame two pixels outside all round.
        p.setPen(light);
        p.drawLine(l - 2, t - 2, r + 1, t - 2);
        p.drawLine(l - 2, t - 2, l - 2, b + 1);
        p.setPen(shadow);
        p.drawLine(r + 1, t - 2, r + 1, b + 1);
        p.drawLine(l - 2, b + 1, r + 1, b + 1);
    }
    // Ends at b + 16, which is as far down as SetHot repaints.
    const QRect number(QPoint(l - 3, b + 3), QPoint(r + 3 - 1, b + 17 - 1));
    p.fillRect(number, QColor::fromRgb(kBarColour));
    p.setPen(Qt::black);
    p.drawText(number, Qt::AlignHCenter | Qt::AlignTop, QString::number(index + 1));
}

void CPresentBar::paintEvent(QPaintEvent* event)
{
    if (!m_pages)
        return;
    QPainter p(this);
    const QRect area = event->rect();
    const int count = m_pages->GetCount();
    // Skips slots that end before the damaged area and stops at the first one past it, so a hot
    // change fetches few thumbnails.
    for (int i = m_firstVisible; i < count; ++i) {
        const int left = SlotLeft(i);
        if (left > area.right())
            break;
        if (left + SlotWidth(i) >= std::max(area.left(), kLeft))
            DrawSlot(p, i, StateOf(i));
    }
}

void CPresentBar::SetHot(int index)
{
    if (index == m_hotIndex)
        return;
    const int old = m_hotIndex;
    // Stored before the repaints, since repaint runs paintEvent at once and StateOf reads it
    // there.
    m_hotIndex = index;
    for (int i : {old, index})
        if (i >= 0) {
            const QRect pic = PictureRect(i);
            repaint(pic.adjusted(-3, -3, 3, 17));
        }
}

void CPresentBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Such a y can arrive while a held button keeps the mouse grabbed.
    if (at.y() >= height() && !m_animating) {
        Show(false);
        return;
    }
    SetHot(HitSlot(at.x(), false));
}

void CPresentBar::mousePressEvent(QMouseEvent* event)
{
    const int slot = event->button() == Qt::LeftButton ? HitSlot(event->position().toPoint().x(), false) : -1;
    if (slot < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The bar also goes away for a click on the current page, which then changes nothing else.
    Show(false);
    if (slot != m_currentIndex && m_show)
        m_show->ShowPage(slot + 1, true, false, true);
}

void CPresentBar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_hideTimer) {
        OnHideTimer();
        return;
    }
    QWidget::timerEvent(event);
}
