/*
 * Plays a page transition in a small window by drawing into an off-screen surface that the paint
 * event copies out. SetPicture renders the metafile into a bitmap, hands it to the canvas as its
 * page and puts the prompt on the surface. Play lets the canvas draw the transition into that
 * surface and starts a timer, whose end brings the prompt back. m_running refuses a second play
 * until then. A picture has to be set before Play does anything.
 */
#include "present/effectpreview.h"

#include <QMouseEvent>
#include <QPainter>

#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/strings.h"
#include "present/showcanvas.h"

CEffectPreview::CEffectPreview(QWidget* parent) : QWidget(parent), m_canvas(std::make_unique<CShowCanvas>())
{
    setWindowTitle(QStringLiteral("Page Effect"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    m_canvas->SetOwner(this);
    // repaint() paints at once; update() would wait for the event loop, which does not run while
    // Play is still drawing steps.
    m_canvas->SetPresenter([this](const QRect& r) { repaint(r); });
}

CEffectPreview::~CEffectPreview()
{
    if (m_timer)
        killTimer(m_timer);
}

void CEffectPreview::SetPicture(const PresentMetafile& metafile)
{
    // A window without a size still gets a 1 by 1 picture, so the surface is not null and Play can
    // run.
    const QSize size = this->size().isEmpty() ? QSize(1, 1) : this->size();
    m_bitmap = QImage(size, QImage::Format_RGB32);
    m_bitmap.fill(Qt::white);
    if (!metafile.empty()) {
        fw::PainterDC dc(&m_bitmap);
        fw::PlayWmf(dc, metafile, QRect(QPoint(0, 0), size));
    }
    m_surface = QImage(size, QImage::Format_RGB32);
    m_canvas->m_screenWidth = size.width();
    m_canvas->m_screenHeight = size.height();
    // Reset first: a new picture is a new page, though its index stays 0.
    m_canvas->Reset();
    m_canvas->SetPage(m_bitmap, 0);
    DrawPrompt();
    update();
}

void CEffectPreview::SetTransition(int n) { m_canvas->SetTransition(n); }

void CEffectPreview::Play()
{
    if (m_running || m_surface.isNull())
        return;
    {
        // The inner scope ends the device context before repaint() reads the surface.
        fw::PainterDC dc(&m_surface);
        m_canvas->PlayPageTransition(&dc, false);
    }
    m_running = true;
    if (m_timer)
        killTimer(m_timer);
    m_timer = startTimer(kPromptMs);
    repaint();
}

void CEffectPreview::OnPromptTimer()
{
    // Qt timers repeat until killed, and this method can also be called directly, so it stops the
    // timer itself.
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
    m_running = false;
    DrawPrompt();
    repaint();
}

void CEffectPreview::DrawPrompt()
{
    if (m_surface.isNull())
        return;
    m_surface.fill(Qt::white);
    QPainter p(&m_surface);
    p.setFont(parentWidget() ? parentWidget()->font() : font());
    p.setPen(Qt::black);
    const QString text = fw::LoadResourceString(kPrompt);
    const QRect all(QPoint(0, 0), m_surface.size());
    const QRect needed = p.boundingRect(all, Qt::AlignHCenter | Qt::TextWordWrap, text);
    QRect box = all;
    // Centres the wrapped text by height: 60 pixels of text in a 200-pixel window start at 70.
    // Text taller than the window starts at 0, so its beginning stays visible.
    box.setTop(std::max(0, (all.height() - needed.height()) / 2));
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

void CEffectPreview::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (m_surface.isNull())
        p.fillRect(event->rect(), Qt::white);
    else
        p.drawImage(event->rect(), m_surface, event->rect());
}

void CEffectPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Play();
    else
        QWidget::mousePressEvent(event);
}

void CEffectPreview::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer) {
        OnPromptTimer();
        return;
    }
    QWidget::timerEvent(event);
}

CEffectPreview* CreateEffectPreview(QWidget* parent, const QRect& rect, int controlId, const PresentMetafile& metafile)
{
    // The parent owns the window, so DestroyEffectPreview must not be called once the parent is
    // gone. Geometry comes before SetPicture because the picture takes the window's size at that
    // moment.
    auto* preview = new CEffectPreview(parent);
    preview->setObjectName(QString::number(controlId));
    preview->setGeometry(rect);
    preview->SetPicture(metafile);
    preview->show();
    return preview;
}

bool PlayEffectPreview(CEffectPreview* preview, int transition)
{
    if (!preview)
        return false;
    preview->SetTransition(transition);
    preview->Play();
    return true;
}

void DestroyEffectPreview(CEffectPreview* preview) { delete preview; }
