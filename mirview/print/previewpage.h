// The small page pictures of the print sheet's preview: one page as the printer will put it on
// paper (what lies outside the printable area painted white, the header texts where they will
// print). CZelDoc::RenderPreviewPage makes the picture; DrawPreviewPage draws the same onto any
// context (tests log it). User-interface thread only.
#pragma once

#include <QImage>

class CZelDoc;
class TCPage;
struct TCDrawContext;
namespace fw {
class DC;
}

// What the print sheet knows of the printer and the header choices.
struct TCPreviewSettings {
    // The printer's dots per inch, unprintable offsets and printable size in dots; when any is 0
    // the picture's own context stands in for all of them.
    int dpiX = 0, dpiY = 0, offsetX = 0, offsetY = 0, printableWidth = 0, printableHeight = 0;
    bool fileName = false;
    bool fullPath = false;
    bool pageNumbers = false;
    // 0 top left, 1 top centre, 2 top right, 3 bottom left, 4 bottom centre, 5 bottom right.
    int position = 0;
};

// The preview picture's scale: 96 dots per inch at 20 %.
constexpr int kPreviewPageDpi = 96;
constexpr int kPreviewPageZoom = 20;

// Draws the page into dc (white, width by height pixels) with ctx at the preview scale; with
// settings, paints the strips left of and above the printable area white and draws the header
// texts. The page-number field reads the page's own number.
void DrawPreviewPage(CZelDoc& doc, TCPage& page, int pageNumber, fw::DC& dc, TCDrawContext& ctx, int width,
                     int height, const TCPreviewSettings* settings);
