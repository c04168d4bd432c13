/*
 * Keeps the list of show pages and decides, question by question, whether a show-wide setting or
 * the page's own value applies. Page numbers are checked in GetPage, and the per-page methods
 * build on its null answer. Rendering goes from the background, painted here, to the document
 * code, which is handed that background and leaves its result in the page record. Items are played
 * through a step counter in each record: PrepareNextItem advances it, and RecordDelay uses it to
 * find what was shown last. The page records are held by plain pointer and must outlive their stay
 * in the list.
 */
#include "present/showpageset.h"

#include <algorithm>

#include "app/services.h"
#include "framework/gdi/muldiv.h"
#include "imgdraw.h"
#include "imgfx.h"
#include "present/colorplay.h"
#include "present/gradient.h"
#include "present/pagepictures.h"
#include "present/presentpage.h"
#include "present/showcanvas.h"
#include "framework/sound/sound.h"

using fw::MulDiv;

// Returns the overrides to their defaults; a transition of -1 lets each page's own through again.
// The page list, the document, the colour pairs and the common delay are left as they are.
void CShowPageSet::Reset()
{
    m_invertAll = 0;
    m_invertBlack = 0;
    m_pictureLayout = 0;
    m_textShadow = 1;
    m_backgroundOn = 0;
    m_tableColours = 1;
    m_startColour = m_endColour = m_gradientStyle = -1;
    m_transition = -1;
    m_picture = nullptr;
}

void CShowPageSet::SetColourPairs(const std::vector<uint32_t>& first, const std::vector<uint32_t>& second)
{
    m_pairFirst = first;
    m_pairSecond = second;
}

// Gradient and picture exclude each other, so each setter clears the other's fields. A picture
// left behind would win, because PaintPageBackground tests it first. Neither setter turns the
// common background on; that is m_backgroundOn's part.
void CShowPageSet::SetCommonGradient(int32_t start, int32_t end, int32_t style)
{
    m_startColour = start;
    m_endColour = end;
    m_gradientStyle = style;
    m_picture = nullptr;
    m_pictureLayout = 0;
}

void CShowPageSet::SetCommonPicture(HGLOBALMEM picture, int32_t layout)
{
    m_picture = picture;
    m_pictureLayout = layout;
    m_startColour = m_endColour = m_gradientStyle = -1;
}

void CShowPageSet::AddPage(CPresentPage* page, int32_t width, int32_t height)
{
    page->m_pageWidth = width;
    page->m_pageHeight = height;
    m_pages.push_back(page);
}

CPresentPage* CShowPageSet::GetPage(int page) const { return InRange(page) ? m_pages[size_t(page - 1)] : nullptr; }

// Page -1 writes to every page; another number outside the list changes nothing. The value goes
// into the page records, so GetDelay does not show it while a common delay is set.
void CShowPageSet::SetDelay(int page, int32_t seconds)
{
    if (page == -1) {
        for (CPresentPage* p : m_pages)
            p->m_delay = seconds;
    } else if (CPresentPage* p = GetPage(page)) {
        p->m_delay = seconds;
    }
}

int32_t CShowPageSet::GetDelay(int page) const
{
    const CPresentPage* p = GetPage(page);
    // A common delay of 0 counts as set; a negative one gives way to the page's.
    return !p ? 0 : m_commonDelay >= 0 ? m_commonDelay : p->m_delay;
}

int CShowPageSet::GetTransition(int page) const
{
    // Page numbers of 0 and below get the past-the-end answers too.
    const CPresentPage* p = GetPage(page);
    if (!p)
        return 59;
    return m_transition != -1 ? m_transition : p->m_transition;
}

void CShowPageSet::PlayPageSound(int page) const
{
    const CPresentPage* p = GetPage(page);
    // Returning here comes before the purge, so a page without a sound does not cut off one that
    // is still playing.
    if (!p || fw::WaveOutDeviceCount() == 0 || !p->m_soundData)
        return;
    fw::PlaySound(nullptr, fw::SND_PURGE);
    fw::PlaySound(p->m_soundData, fw::SND_MEMORY | fw::SND_ASYNC);
}

bool CShowPageSet::IsPortrait(int page) const
{
    const CPresentPage* p = GetPage(page);
    return p && p->m_pageWidth < p->m_pageHeight;
}

// Packs the fitted height into the upper 16 bits and the window width into the lower. The box
// height of 10000 leaves the width to decide the scale for usual pages: 3000 by 4000 in a 1024
// window gives 1365 * 65536 + 1024. Landscape, square and unknown pages give 0.
uint32_t CShowPageSet::FitPortrait(int page, int windowWidth) const
{
    if (!IsPortrait(page))
        return 0;
    const CPresentPage* p = GetPage(page);
    const QRect r = FitRect(windowWidth, 10000, p->m_pageWidth, p->m_pageHeight);
    return uint32_t(r.height()) * 65536u + uint32_t(windowWidth & 0xFFFF);
}

void CShowPageSet::ResetItemStep(int page)
{
    if (CPresentPage* p = GetPage(page))
        p->m_itemStep = 0;
}

int32_t CShowPageSet::GetNextItemDelay(int page) const
{
    const CPresentPage* p = GetPage(page);
    if (!p || p->m_itemStep < 0 || p->m_itemStep >= int(p->m_frames.size()))
        return 0;
    return p->m_frames[size_t(p->m_itemStep)]->m_delay;
}

// Hands the item at the current step to the canvas, placed in screen pixels, and moves the step
// on. A result of 0 can mean no item left or an item without delay; the step tells them apart.
int32_t CShowPageSet::PrepareNextItem(CShowCanvas& canvas, int page, int zoom)
{
    CPresentPage* p = GetPage(page);
    if (!p || p->m_itemStep < 0 || p->m_itemStep >= int(p->m_frames.size()))
        return 0;
    CPresentFrame* frame = p->m_frames[size_t(p->m_itemStep)];
    const TRect r = MapPageRect(frame->m_rect, canvas.m_screenWidth, canvas.m_screenHeight, p->m_pageWidth,
                                p->m_pageHeight, zoom);
    canvas.SetItem(frame, r);
    ++p->m_itemStep;
    return frame->m_delay;
}

void CShowPageSet::RecordDelay(int page, int elapsedMs)
{
    CPresentPage* p = GetPage(page);
    if (!p)
        return;
    // Rounds to the nearest second but never below 1: 1499 ms gives 1, 1500 ms gives 2.
    const int32_t seconds = std::max(1, (elapsedMs + 500) / 1000);
    // Step 0 means no item was played yet, so the time belongs to the page. Otherwise the step
    // already points past the item shown: at step 2 the delay goes to index 1.
    if (p->m_itemStep == 0)
        p->m_delay = seconds;
    else if (p->m_itemStep - 1 < int(p->m_frames.size()))
        p->m_frames[size_t(p->m_itemStep - 1)]->m_delay = seconds;
}

int32_t CShowPageSet::TextShadow(const CPresentPage& page) const
{
    // The page's answer is the masked flag bit, so test it for non-zero, not for 1.
    return m_backgroundOn ? m_textShadow : int32_t(page.m_optionFlags & CPresentPage::kTextShadow);
}

void CShowPageSet::FillPlayOptions(MetafileColorContext& options, fw::DC* dc, int32_t textShadow) const
{
    options.workDC = dc;
    options.shadow = textShadow;
    options.invertAll = m_invertAll;
    options.invertBlack = m_invertBlack;
    options.textColour = 0;
    options.shadowColour = 0;
    options.shadowOffset = 0;
    options.pairs.clear();
    // Lists of unequal length are cut to the shorter one; a colour without a partner is dropped.
    const size_t count = std::min(m_pairSecond.size(), m_pairFirst.size());
    for (size_t i = 0; i < count; ++i)
        options.pairs.emplace_back(m_pairFirst[i], m_pairSecond[i]);
    options.tableColours = m_tableColours;
    options.markers = std::make_unique<MarkerKindStack>();
}

void CShowPageSet::FreePlayOptions(MetafileColorContext& options)
{
    options.pairs.clear();
    options.markers.reset();
}

QImage CShowPageSet::GetThumbnail(int page)
{
    CPresentPage* p = GetPage(page);
    if (!p)
        return QImage();
    if (m_doc)
        OnPresentationViewerRequest(*m_doc, nullptr, page, 3);
    return p->m_thumbnail;
}

QImage CShowPageSet::RenderPageBitmap(int page, int width, int height)
{
    CPresentPage* p = GetPage(page);
    if (!p)
        return QImage();
    ReleaseOtherPageImages(page);
    // The page's old images go first, so a null result means that this call rendered nothing, not
    // that a stale bitmap was found.
    p->SetMetafile({});
    p->SetBitmap(QImage());
    const QImage background = BuildBackgroundBitmap(*p, width, height);
    if (m_doc && PreparePageBitmap(*m_doc, page, width, height, &background)) {
        const QSize size(width, height);
        OnPresentationViewerRequest(*m_doc, &size, page, 5);
    }
    return p->m_bitmap;
}

// Frees the images of the first other page that has some, then stops. True means that one was
// freed and more may remain; call again until false to clear the rest.
bool CShowPageSet::ReleaseOtherPageImages(int page)
{
    for (int n = 1; n <= GetCount(); ++n) {
        if (n == page)
            continue;
        CPresentPage* p = m_pages[size_t(n - 1)];
        if (!p->m_cachedPicture.isNull() || !p->m_metafile.empty() || !p->m_bitmap.isNull()) {
            p->SetMetafile({});
            p->SetBitmap(QImage());
            return true;
        }
    }
    return false;
}

QImage CShowPageSet::BuildBackgroundBitmap(const CPresentPage& page, int width, int height) const
{
    // At least one pixel each way, so a zero size still gives a usable image.
    fw::ImageDC dc(std::max(1, width), std::max(1, height));
    PaintPageBackground(dc, page, QRect(0, 0, width, height));
    return dc.TargetImage()->convertToFormat(QImage::Format_RGB32);
}

void CShowPageSet::PaintPageBackground(fw::DC& dc, const CPresentPage& page, const QRect& rect) const
{
    CGradientPainter painter;
    bool pictureMode;
    HGLOBALMEM picture = nullptr;
    int32_t layout = 0;
    // The common background, when on, hides the page's own entirely. Within it a picture goes
    // before the gradient; for a page, kind 0 means picture and other kinds mean gradient.
    if (m_backgroundOn) {
        if (m_picture) {
            pictureMode = true;
            picture = m_picture;
            layout = m_pictureLayout;
            painter.SetStyle(1);
        } else {
            pictureMode = false;
            painter.SetStyle(m_gradientStyle);
            painter.SetColors(uint32_t(m_startColour), uint32_t(m_endColour));
        }
    } else if (page.m_backgroundKind != 0) {
        pictureMode = false;
        painter.SetStyle(page.m_gradientStyle);
        painter.SetColors(page.m_startColour, page.m_endColour);
    } else {
        pictureMode = true;
        picture = page.m_backgroundPicture;
        layout = page.m_pictureLayout;
    }
    if (!pictureMode) {
        painter.PaintGradient(dc, QRect(rect.left(), rect.top(), rect.width(), rect.height()));
        return;
    }
    // Under a vector picture and in place of a missing one the page is white: the colours the
    // painter would have are unset there.
    painter.SetStyle(1);
    painter.SetColors(0xFFFFFF, 0xFFFFFF);
    const auto* bytes = picture ? static_cast<const uint8_t*>(GlobalMemLock(picture)) : nullptr;
    const size_t size = picture ? GlobalMemSize(picture) : 0;
    if (!bytes || size < 4) {
        if (picture)
            GlobalMemUnlock(picture);
        painter.PaintGradient(dc, rect);
        return;
    }
    // The first four bytes, lowest first, select the path. If they read 40 the picture is drawn
    // straight into the rectangle; otherwise white is painted first and the picture is drawn 10
    // larger on each side.
    const uint32_t first = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    GlobalMemUnlock(picture);
    // QRect's right() and bottom() are the last pixels inside, so 1 is added for edges that lie
    // just outside: width 600 from 0 has right() 599 and edge 600.
    tagRECT32 dest{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    if (first != 40) {
        painter.PaintGradient(dc, rect);
        dest = {dest.left - 10, dest.top - 10, dest.right + 10, dest.bottom + 10};
    }
    tagIMGEFFECT effect;
    tagDRAWIMAGE draw;
    if (layout) {
        effect.bTile = 1;
        effect.dTileScaleX = 1.0;
        effect.dTileScaleY = 1.0;
        draw.pEffect = &effect;
    }
    ProgramImgFX().DrawImage(&dc, picture, &dest, nullptr, layout ? &draw : nullptr);
}

// Largest size of the given proportions that fits the box, centred and cut to whole pixels. A 100
// by 300 page in a 50 by 50 box scales by 1/6 to 16 by 50, with left (50 - 16) / 2 = 17. Sizes of
// 0 or less give an empty rectangle before any division.
QRect CShowPageSet::FitRect(int boxWidth, int boxHeight, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QRect();
    const double sx = double(boxWidth) / width;
    const double sy = double(float(double(boxHeight) / height));
    const double scale = std::min(sx, sy);
    const int w = int(width * scale), h = int(height * scale);
    const int left = (boxWidth - w) / 2, top = (boxHeight - h) / 2;
    return QRect(left, top, w, h);
}

// Maps 1/1440 inch page coordinates to pixels on the fitted page. For a 15360 by 11520 page on
// 1920 by 1080, the fit is 1440 by 1080 at left 240; the page is 1024 pixels wide at 96 per inch,
// so the factor is 1.40625 and z is cut to 140. A left edge of 1500 becomes 140 + 240 = 380.
TRect CShowPageSet::MapPageRect(const TRect& rect, int displayWidth, int displayHeight, int pageWidth, int pageHeight,
                                int zoom)
{
    const QRect fit = FitRect(displayWidth, displayHeight, pageWidth, pageHeight);
    const int pw = MulDiv(pageWidth, 96, 1440), ph = MulDiv(pageHeight, 96, 1440);
    const float fx = pw ? float(fit.width()) / float(pw) : 0.f, fy = ph ? float(fit.height()) / float(ph) : 0.f;
    const int z = int(float(zoom) * std::min(fx, fy));
    auto map = [&](int c) { return MulDiv(c, 96 * z, 144000); };
    // The margins grow with the zoom too, so items keep their place relative to the zoomed page.
    const int dx = MulDiv(fit.left(), zoom, 100), dy = MulDiv(fit.top(), zoom, 100);
    return {map(rect.left) + dx, map(rect.top) + dy, map(rect.right) + dx, map(rect.bottom) + dy};
}
