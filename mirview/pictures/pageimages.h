// Pages as pictures, without a window: tiled raster images of a page at a chosen resolution, page
// metafiles, the page image behind every export (picture files, numbered page files of the batch
// switches, multi-page TIFF, PDF through the outside converter). Everything draws through the
// pages' own drawing with a draw context set to the target resolution. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QString>

#include "framework/globalmem.h"

class CZelDoc;
class ProgressDialog;
class TCFrame;
class TCPageArray;
class QObject;

// Bits per pixel and grey of the export colour modes 0 to 5; false for another mode.
bool PageImageDepth(int colourMode, uint16_t* bits, bool* grey);

// Tiles of at most kPageTileSize pixels square, in rows, of page n drawn at r pixels per
// inch, as DIBs of the depth. 1 when done (also without such a page: then no tiles), 0 when a DIB
// could not be made or the progress window was cancelled (the caller frees the tiles made so
// far). The window counts the tiles and shows the time left.
constexpr int kPageTileSize = 1024;
// Page n is of pages when given, else of the array in use (body, master or web pages). In web
// layout a page is as high as its laid-out text.
int RenderPageTiles(CZelDoc& doc, int pageNumber, uint16_t bits, bool grey, int r, std::vector<HGLOBALMEM>& tiles,
                    int& columns, int& rows, ProgressDialog* progress = nullptr, TCPageArray* pages = nullptr);

// The selected frames (their bounding rectangle, 2 pixels larger unless told not to) in tiles at
// r pixels per inch; as RenderPageTiles. Nothing selected: done, no tiles.
int RenderSelectionTiles(CZelDoc& doc, uint16_t bits, bool grey, int r, std::vector<HGLOBALMEM>& tiles, int& columns,
                         int& rows, ProgressDialog* progress = nullptr, bool withMargin = true);
// The selected frames as a vector holder at 96 dots per inch (an enhanced metafile when asked,
// else a placeable classic one whose box is the selection's size); null without a selection.
HGLOBALMEM RenderSelectionToMetafile(CZelDoc& doc, bool enhanced);

// The selected frames on white at 96 dots per inch, as large as their bounding rectangle; null
// without a selection.
QImage RenderSelectionToBitmap(CZelDoc& doc);
// That picture as a DIB of the screen's colour depth at 96 dots per inch; null without a
// selection.
HGLOBALMEM RenderSelectionToDib(CZelDoc& doc);

// What an HTML export lends the picture of a frame: the document the frame belongs to and the
// resolution pictures are drawn at.
struct TCHtmlPictureState {
    CZelDoc* doc = nullptr;
    int resolution = 96;
};
// The frame drawn alone, as it shows when it is the only selected frame, into a picture file of
// the path's type: full-colour tiles at the state's resolution for a raster target, the
// selection's metafile for a vector one. A frame on no page
// lies on the document's first page while it is drawn. The engine's save result; 0 for a missing
// argument or when nothing could be drawn.
int SaveFrameImageForHtml(const TCHtmlPictureState* state, TCFrame* frame, const QString& path);

// One page rendered by RenderPagesToPictures: a bitmap, or the bytes of a classic or an enhanced
// metafile whose window is the page's pixel size.
struct PagePicture {
    int pageNumber = 0;
    QImage bitmap;
    std::vector<uint8_t> metafile;
    bool enhanced = false;
    int resolution = 0;
};
// Kinds: 1 classic metafile (default 313 dpi), 2 classic metafile for the show (104 dpi, pages
// without their show items), 3 bitmap at 8 dpi, 4 classic metafile at 96 dpi, 5 bitmap (given
// resolution, pictures shown), 6 bitmap at 7 dpi, 7 bitmap (default 100 dpi), 8 enhanced
// metafile (default 600 dpi, tagged). First -1 means every page. Missing pages give no entry.
std::vector<PagePicture> RenderPagesToPictures(CZelDoc& doc, int first, int last, bool master, int kind,
                                               int resolution, bool printing);
// The same over the pages of one array.
std::vector<PagePicture> RenderPagesToPictures(CZelDoc& doc, TCPageArray* pages, int first, int last, int kind,
                                               int resolution, bool printing);

// The picture of page n (of the array in use) for the target file: a DIB of the colour mode at r dots per inch for
// a raster target, else a vector holder (an enhanced metafile for ".emf") whose box is page n's
// size. Null when nothing could be made. The caller owns the handle.
// With useSelection and frames selected, the picture is of the selection instead. A cancelled
// progress window gives null.
// Page n is of pages when given.
HGLOBALMEM MakePageImage(CZelDoc& doc, int pageNumber, const QString& target, int colourMode, int r,
                         ProgressDialog* progress = nullptr, bool useSelection = false, TCPageArray* pages = nullptr);

// Every page of the array in use into one multi-page TIFF file: the result of the last page write, 0 when the
// mode or resolution is out of range, the file cannot be opened, a page fails or the progress
// window (over parent) was cancelled. The file replaces path only when every page went in.
int SaveAsMultiPageTiff(CZelDoc& doc, const QString& path, int colourMode, float resolution,
                        QObject* parent = nullptr);

// Format ids of the numbered page export.
constexpr int kExportTiff = 483;
constexpr int kExportWmf = 484;
constexpr int kExportPcx = 485;
// Every page of the array in use as a numbered image file beside source (its name without the extension, the
// page number zero-padded to the page count's digits): the number of files written, -1 for an
// unknown format. Cancel in the progress window (over parent) ends the export between pages.
// With intoFolder the files go there under the same names.
int ExportPagesAsImages(CZelDoc& doc, const QString& source, int r, int formatId, QObject* parent = nullptr,
                        const QString& intoFolder = QString());
// The same, all or nothing (the batch switches): the pages are written beside their targets into a
// folder of their own and replace the files of those names only once every page is written; a
// failed run leaves the folder as it was. 0 when every page was written, else the number of the
// first page that could not be written, or -1 when the folder cannot take the files.
int ExportAllPagesAsImages(CZelDoc& doc, const QString& source, int r, int formatId);

// The file name of page n of the numbered export.
QString NumberedPageFileName(const QString& source, int pageNumber, int pageCount, int formatId);

// The document as a PDF file through the outside converter, one enhanced metafile per page:
// true when every page was rendered and converted. On failure an existing file at path is left
// as it was. A status window over parent shows how far it got.
bool ExportPdf(CZelDoc& doc, const QString& path, int r, QObject* parent = nullptr);
// Where the converter library is looked for: the program's folder.
QString PdfConverterPath();

