/*
 * Draws a frame into an off-screen bitmap, with the document's picture flag raised only around the
 * draw, and passes the result as a DIB to the image engine.
 */
#include "pictures/frameexport.h"

#include <algorithm>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "framework/gdi/dc.h"
#include "imgfx.h"
#include "include/imagefilter.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/page.h"
#include "pictures/imgstack.h"
#include "view/pagedraw.h"

int ExportFrameImage(TCFrame& frame, CZelDoc& doc, const QString& path)
{
    TRect extent;
    frame.GetExtentRect(extent, 2);
    ScopedDrawState state;
    if (const TCPage* page = frame.GetPage())
        RunDrawFlags().currentPageNumber = page->m_pageNumber;
    TCDrawContext ctx;
    ctx.options.SetEditorDefaults();
    ctx.doc = &doc;
    ctx.dpiX = ctx.dpiY = 96;
    ctx.zoom = 100;
    const TRect device = ctx.ToDevice(extent);
    // Moves the extent's corner to pixel 0: a frame that starts at device x 300 is drawn with
    // origin -300.
    ctx.originX = -device.left;
    ctx.originY = -device.top;
    // An empty extent still gets a bitmap of one pixel.
    fw::ImageDC bitmap(std::max(1, device.Width()), std::max(1, device.Height()), 0xFFFFFF);
    // The former value is put back after the draw, so an export begun while the flag is already up
    // leaves it up.
    const bool wasRendering = doc.m_pictureRendering;
    doc.m_pictureRendering = true;
    frame.Draw(&bitmap, &ctx);
    doc.m_pictureRendering = wasRendering;
    const uint16_t bits = CImgFX::GetImageType(path) == kImgGif ? 8 : 24;
    // Anti-aliased text can need more than 256 colours: the 8-bit picture is quantised first.
    const QImage image = bits == 8 ? bitmap.image().convertToFormat(QImage::Format_Indexed8) : bitmap.image();
    HGLOBALMEM dib = CImgFX::DIBFromBitmap(image, bits, false, 96);
    tagIMAGECALLBACK save;
    save.transparentColor = 0xFFFFFF;
    save.option = 75;
    const int result = dib ? ProgramImgFX().SaveImage(path, dib, &save) : 0;
    FreeImageHandle(dib);
    return result;
}
