/*
 * Draws one body page as a small picture of its printout. RenderPreviewPage sets up a context at
 * the preview scale and a bitmap to match, and DrawPreviewPage does the drawing. The printable
 * area goes from printer dots to twips, is turned to suit the paper, and then goes to device
 * pixels. Order matters: the white strips must cover page content already drawn, and the header
 * texts come last so that nothing paints over them.
 */
#include "print/previewpage.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/pagedraw.h"

namespace {

using fw::MulDiv;

// Korean name of the Batang font, used for both header texts.
QString HeaderFace() { return QString::fromUtf16(u"바탕"); }

// DrawText flags of a header position: left, centre or right, at the top or the bottom.
uint32_t PositionFlags(int position)
{
    // 32 is single line, plus 1 for centre or 2 for right, plus 8 for bottom: 41 is bottom centre.
    // A position out of range falls to bottom right.
    static constexpr uint32_t kFlags[6] = {32, 33, 34, 40, 41, 42};
    return position >= 0 && position < 6 ? kFlags[position] : 42;
}

QString FileNameText(CZelDoc& doc, bool fullPath)
{
    if (fullPath)
        return doc.GetPathName().isEmpty() ? doc.GetTitle() : doc.GetPathName();
    const QString title = doc.GetTitle();
    // Without a backslash lastIndexOf gives -1, so mid(0) keeps the whole title.
    return title.mid(title.lastIndexOf(QLatin1Char('\\')) + 1);
}

} // namespace

void DrawPreviewPage(CZelDoc& doc, TCPage& page, int pageNumber, fw::DC& dc, TCDrawContext& ctx, int width,
                     int height, const TCPreviewSettings* settings)
{
    RunDrawFlags().currentPageNumber = pageNumber;
    dc.FillRect(QRect(0, 0, width, height), fw::LogBrush::Solid(0xFFFFFF));
    {
        // Pages drawn for output leave the screen's editing aids out.
        const int32_t wasPrinting = doc.m_printing;
        // The old value is put back, not 0, so a flag that was already set survives.
        doc.m_printing = 1;
        page.Draw(&dc, &ctx, (page.m_pageFlags & TCPage::kShowMaster) != 0, false);
        doc.m_printing = wasPrinting;
    }
    if (!settings)
        return;
    TCPreviewSettings s = *settings;
    // An offset of 0 is valid and so is not tested. All six values are replaced together, so that
    // two devices are never mixed.
    if (!s.dpiX || !s.dpiY || !s.printableWidth || !s.printableHeight) {
        s.dpiX = dc.GetDeviceCaps(fw::LOGPIXELSX);
        s.dpiY = dc.GetDeviceCaps(fw::LOGPIXELSY);
        s.offsetX = dc.GetDeviceCaps(fw::PHYSICALOFFSETX);
        s.offsetY = dc.GetDeviceCaps(fw::PHYSICALOFFSETY);
        s.printableWidth = dc.GetDeviceCaps(fw::HORZRES);
        s.printableHeight = dc.GetDeviceCaps(fw::VERTRES);
    }
    const int paperW = page.m_paper.m_width, paperH = page.m_paper.m_height;
    // For example, 900 dots at 600 dpi are 900 * 1440 / 600 = 2160 twips.
    const int offX = MulDiv(s.offsetX, 1440, std::max(1, s.dpiX));
    const int offY = MulDiv(s.offsetY, 1440, std::max(1, s.dpiY));
    const int areaW = MulDiv(s.printableWidth, 1440, std::max(1, s.dpiX));
    const int areaH = MulDiv(s.printableHeight, 1440, std::max(1, s.dpiY));
    TRect area;
    const bool paperTall = paperH > paperW, areaTall = areaH > areaW;
    const bool paperWide = paperW > paperH, areaWide = areaW > areaH;
    // A square paper or area is neither tall nor wide and takes the other branch.
    if ((paperTall && areaTall) || (paperWide && areaWide))
        area = {offX, offY, std::min(paperW, offX + areaW), std::min(paperH, offY + areaH)};
    else  // the printer feeds the paper turned
        area = {offY, offX, std::min(paperW, offY + areaH), std::min(paperH, offX + areaW)};
    const TRect dev = ctx.ToDevice(area);
    const int pageRight = ctx.ToDeviceX(paperW), pageBottom = ctx.ToDeviceY(paperH);
    if (dev.left > ctx.originX)
        dc.FillRect(QRect(ctx.originX, ctx.originY, dev.left - ctx.originX, pageBottom - ctx.originY),
                    fw::LogBrush::Solid(0xFFFFFF));
    if (dev.top > ctx.originY)
        dc.FillRect(QRect(ctx.originX, ctx.originY, pageRight - ctx.originX, dev.top - ctx.originY),
                    fw::LogBrush::Solid(0xFFFFFF));
    if (!s.fileName && !s.pageNumbers)
        return;
    const uint32_t flags = PositionFlags(s.position);
    // 200 twips in device pixels, zoom being a percentage: 200 * 96 * 20 / 144000 = 2.67, rounded
    // to 3.
    const int size = MulDiv(200, ctx.dpiY * ctx.zoom, 144000);
    RunDrawFlags().currentPageNumber = page.m_pageNumber;
    if (s.fileName) {
        TRect r = dev;
        DrawSampleText(dc, &r, FileNameText(doc, s.fullPath), size, flags, 0, 0, 0, HeaderFace(), 1);
    }
    if (s.pageNumbers) {
        TRect r = dev;
        // Both at the bottom centre: the number stands one text height above the name.
        if (s.fileName && flags == 41)
            r.bottom -= size;
        DrawSampleText(dc, &r, QString::number(pageNumber), size, 41, 0, 0, 0, HeaderFace(), 1);
    }
}

QImage CZelDoc::RenderPreviewPage(int pageNumber, const TCPreviewSettings* settings)
{
    TCPageArray* pages = GetBodyPages();
    // Page numbers start at 1, array indexes at 0.
    if (!pages || pageNumber < 1 || pageNumber > pages->GetSize())
        return QImage();
    TCPage* page = pages->GetAt(pageNumber - 1);
    if (!page)
        return QImage();
    const ScopedDrawState state;
    TCDrawContext ctx;
    ctx.dpiX = ctx.dpiY = kPreviewPageDpi;
    ctx.zoom = kPreviewPageZoom;
    ctx.doc = this;
    ctx.options.SetOutputDefaults();
    // At least one pixel each way, however small the paper.
    const int w = std::max(1, ctx.ToDeviceX(page->m_paper.m_width)), h = std::max(1, ctx.ToDeviceY(page->m_paper.m_height));
    fw::ImageDC bitmap(w, h, 0xFFFFFF, kPreviewPageDpi);
    DrawPreviewPage(*this, *page, pageNumber, bitmap, ctx, w, h, settings);
    bitmap.Flush();
    // copy() makes a deep copy, independent of the bitmap that is destroyed on return.
    return bitmap.image().copy();
}
