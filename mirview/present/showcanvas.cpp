/*
 * Keeps the show's pictures: the page as given, the copy of what the screen shows and the item's
 * work bitmap. The page-rectangle copies do nothing until SetPage has taken a page, and again
 * after ReleaseObjects.
 */
#include "present/showcanvas.h"

#include <algorithm>
#include <cstring>

void BlitImage(QImage& dst, int x, int y, const QImage& src, int sx, int sy, int w, int h)
{
    // Cut the rectangle to both pictures.
    if (sx < 0) {
        // sx is zeroed last because x and w need its old value: sx = -4, x = 0, w = 10 becomes x =
        // 4, w = 6, sx = 0.
        x -= sx, w += sx, sx = 0;
    }
    if (sy < 0) {
        y -= sy, h += sy, sy = 0;
    }
    if (x < 0) {
        sx -= x, w += x, x = 0;
    }
    if (y < 0) {
        sy -= y, h += y, y = 0;
    }
    w = std::min({w, src.width() - sx, dst.width() - x});
    h = std::min({h, src.height() - sy, dst.height() - y});
    if (w <= 0 || h <= 0)
        return;
    Q_ASSERT_X(src.depth() == 32 && dst.depth() == 32, "BlitImage", "32-bit pictures only");
    for (int row = 0; row < h; ++row)
        std::memcpy(reinterpret_cast<QRgb*>(dst.scanLine(y + row)) + x,
                    reinterpret_cast<const QRgb*>(src.constScanLine(sy + row)) + sx, size_t(w) * 4);
}

CShowCanvas::CShowCanvas() = default;
CShowCanvas::~CShowCanvas() { ReleaseObjects(); }

void CShowCanvas::Reset() { ReleaseObjects(); }

void CShowCanvas::ReleaseObjects()
{
    m_basePage = QImage();
    m_hasPage = false;
    m_shown = QImage();
    m_itemWork = QImage();
}

int CShowCanvas::SetPage(const QImage& page, int index)
{
    if (page.isNull())
        return 0;
    // A different picture under the same index is ignored. ReleaseObjects clears m_hasPage but
    // leaves the index, so after it the same page is taken anew.
    if (index == m_pageIndex && m_hasPage)
        return 1;
    m_pageIndex = index;
    m_pageWidth = page.width();
    m_pageHeight = page.height();
    // The shown-page copy is reused when its size fits.
    const QImage src = page.convertToFormat(QImage::Format_RGB32);
    if (m_shown.size() != src.size())
        m_shown = QImage(src.size(), QImage::Format_RGB32);
    BlitImage(m_shown, 0, 0, src, 0, 0, src.width(), src.height());
    m_basePage = src;
    m_hasPage = true;
    return 1;
}

void CShowCanvas::SetTransition(int n) { m_transition = std::clamp(n, 0, kRandomTransition); }

void CShowCanvas::SetItem(CPresentFrame* frame, const TRect& rect)
{
    m_item = frame;
    m_itemRect = {rect.left, rect.top, rect.right + 3, rect.bottom + 3};
    m_itemEffect = frame ? frame->m_effect : CPresentFrame::kRandomEffect;
    // Points into the frame, which must therefore outlive its use here.
    m_itemMetafile = frame && !frame->m_metafile.empty() ? &frame->m_metafile : nullptr;
    if (m_itemMetafile)
        EnsureItemBitmap(rect.Width() + 23, rect.Height() + 23);
}

QImage& CShowCanvas::EnsureItemBitmap(int cx, int cy)
{
    // Too small in either direction means a new white bitmap of just the asked size: 800 by 200
    // asked for 500 by 300 becomes 500 by 300. One that is large enough keeps its old contents.
    if (!m_itemWork.isNull() && (m_itemWork.width() < cx || m_itemWork.height() < cy))
        m_itemWork = QImage();
    if (m_itemWork.isNull()) {
        m_itemWork = QImage(std::max(1, cx), std::max(1, cy), QImage::Format_RGB32);
        m_itemWork.fill(0xFFFFFFFFu);
    }
    return m_itemWork;
}

void CShowCanvas::CopyPageRect(fw::DC& dc, const QRect& r)
{
    if (m_hasPage)
        dc.BitBlt(0, 0, r.width(), r.height(), m_basePage, r.left(), r.top(), fw::SRCCOPY);
}

void CShowCanvas::PastePageRect(fw::DC& dc, const QRect& r)
{
    QImage* src = dc.TargetImage();
    // The base page may share its pixels with the caller's picture; scanLine in BlitImage detaches
    // it first, so the caller's stays unchanged.
    if (m_hasPage && src)
        BlitImage(m_basePage, r.left(), r.top(), src->convertToFormat(QImage::Format_RGB32), 0, 0, r.width(), r.height());
}

void CShowCanvas::PaintShown(fw::DC& dc, const QRect& r, const QImage* bitmap, int dx, int dy)
{
    // Without a shown page the result is black even when a bitmap is passed.
    if (m_shown.isNull()) {
        dc.FillRect(r, fw::LogBrush::Solid(0));
        return;
    }
    // Palettes do not exist on true-colour targets.
    const QImage& src = bitmap && !bitmap->isNull() ? *bitmap : m_shown;
    dc.BitBlt(r.left(), r.top(), r.width(), r.height(), src, r.left() + dx, r.top() + dy, fw::SRCCOPY);
}
