/*
 * Turns pages or selected frames of a document into pictures and saves them as image files, a
 * multi-page TIFF or a PDF. For bitmap targets MakePageImage has the area drawn tile by tile as
 * DIBs and joins them; for metafile targets the drawing is recorded in one go and wrapped in a
 * holder. The exports walk the page numbers from 1, ask MakePageImage for each page and pass the
 * result on to CImgFX; the PDF export then feeds the saved EMF files to a converter library loaded
 * at run time. Drawing runs under a RenderingScope, since it depends on flags shared through the
 * document and RunDrawFlags().
 */
#include "pictures/pageimages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QScreen>
#include <QTemporaryDir>

#include <tiffio.h>

#include "app/progressdialog.h"
#include "app/services.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "drawing/metatagdc.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/muldiv.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "imgfx.h"
#include "include/imagefilter.h"
#include "layout/glyphrun.h"
#include "caret/selectionset.h"
#include "model/frame.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "outside/emf2pdf/emf2pdf.h"
#include "pictures/imgstack.h"
#include "view/pagedraw.h"

namespace {

using fw::MulDiv;

// The switches every page rendering sets for its time: pages drawn into pictures (frames leave
// their screen-only marks out), the document's rendering flag and the page being drawn.
class RenderingScope {
public:
    explicit RenderingScope(CZelDoc& doc) : m_doc(doc), m_wasRendering(doc.m_pictureRendering)
    {
        // The run flags may change only here in the body, once m_state has been built. For the
        // same reason callers set currentPageNumber after creating the scope, not before.
        RunDrawFlags().slideShowRendering = true;
        doc.m_pictureRendering = true;
    }
    // The earlier value goes back rather than plain false, so a scope opened inside another leaves
    // the outer one's flag on.
    ~RenderingScope() { m_doc.m_pictureRendering = m_wasRendering; }
    RenderingScope(const RenderingScope&) = delete;
    RenderingScope& operator=(const RenderingScope&) = delete;

private:
    // Keep this the first member: members are built in order of declaration and destroyed in
    // reverse, so it exists before the constructor body touches the run flags and goes only after
    // the destructor body has run.
    ScopedDrawState m_state;
    CZelDoc& m_doc;
    bool m_wasRendering;
};

// Gives the settings shared by all renderings here. Origin, pass and dcKind are left to the
// callers, which set them afterwards where their output needs it.
TCDrawContext OutputContext(CZelDoc& doc, int dpi)
{
    TCDrawContext ctx;
    ctx.dpiX = ctx.dpiY = dpi;
    ctx.zoom = 100;
    ctx.doc = &doc;
    ctx.options.SetOutputDefaults();
    return ctx;
}

bool IsWebLayout(const CZelDoc& doc) { return (doc.m_flags & 0x80000000u) != 0; }

// The page's size in twips: its paper (a damaged page may have none); in web layout the one long
// web page is as high as the engine lays the text out, not as its paper.
QSize PageTwips(CZelDoc& doc, const TCPage& page)
{
    // Negative sizes count as zero, so callers need to guard only against an empty size, either by
    // raising pixels to 1 or by skipping the page.
    const QSize paper(std::max(0, page.m_paper.m_width), std::max(0, page.m_paper.m_height));
    if (!IsWebLayout(doc))
        return paper;
    // A web page without text is one sheet tall; its paper is a thousand sheets long.
    TCZelOp* engine = doc.GetZelOp();
    // The fallback is 297 mm in twips, 297 * 14400 / 254, or about 16838, and less if the paper
    // itself is shorter.
    if (!engine || !page.GetLastLine())
        return QSize(paper.width(), std::min(paper.height(), MulDiv(297, 14400, 254)));
    engine->ComputeLayoutExtent();
    // The inner max keeps the upper bound at 1 or more. With a paper height of 0 the bounds would
    // otherwise be 1 and 0, for which std::clamp is undefined.
    return QSize(paper.width(), std::clamp(engine->m_extentHeight, 1, std::max(1, paper.height())));
}

// The array a page number counts in: the one given, else the one in use (the body pages, the
// master pages in master-page mode, the web page in web layout), so that every export counts
// and draws the same pages.
TCPageArray* PagesOrInUse(CZelDoc& doc, TCPageArray* pages) { return pages ? pages : doc.GetPageArray(); }
// A document without an array in use counts as having no pages, so the export loops simply do not
// run.
int PagesInUse(CZelDoc& doc) { return doc.GetPageArray() ? doc.GetPageArray()->GetSize() : 0; }

constexpr unsigned kIdsRenderingPage = 136;
constexpr unsigned kIdsJoiningTiles = 137;
constexpr unsigned kIdsSavingPage = 138;

// Cuts width x height pixels into tiles, draws each into a white bitmap (one bitmap while the tile
// size stays the same) and keeps it as a DIB of the given depth.
template <class Draw>
int DrawTiles(int width, int height, uint16_t bits, bool grey, int r, std::vector<HGLOBALMEM>& tiles, int& columns,
              int& rows, ProgressDialog* progress, Draw drawTile)
{
    // Rounds up, so a partial tile at the right or bottom edge gets its own column or row. If the
    // tile size were 1000, a width of 2480 would give (2480 + 999) / 1000 = 3 columns, the last
    // one 480 wide.
    columns = (width + kPageTileSize - 1) / kPageTileSize;
    rows = (height + kPageTileSize - 1) / kPageTileSize;
    const int total = columns * rows;
    if (progress) {
        progress->SetRange(total);
        progress->SetPos(0);
    }
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<fw::ImageDC> bitmap;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int x = column * kPageTileSize, y = row * kPageTileSize;
            const int w = std::min(kPageTileSize, width - x), h = std::min(kPageTileSize, height - y);
            // Only edge tiles differ in size, so a run of full tiles shares one bitmap. A reused
            // bitmap still holds the previous tile and must be painted white first, or old marks
            // would show through wherever the new tile draws nothing.
            if (!bitmap || bitmap->image().width() != w || bitmap->image().height() != h)
                bitmap = std::make_unique<fw::ImageDC>(w, h, 0xFFFFFF, r);
            else
                bitmap->PatBlt(0, 0, w, h, fw::WHITENESS);
            drawTile(bitmap.get(), x, y);
            HGLOBALMEM dib = CImgFX::DIBFromBitmap(bitmap->image(), bits, grey, r);
            // Returning 0 leaves the tiles made so far in the list; the caller has to free them
            // whatever the result.
            if (!dib)
                return 0;
            tiles.push_back(dib);
            if (progress) {
                // The count is taken from the list itself, so the caller must pass an empty list
                // for the progress to be right. The tile is stored before SetPos can end the work,
                // which keeps it within the caller's reach for freeing.
                const int done = int(tiles.size());
                if (!progress->SetPos(done))
                    return 0;
                progress->ShowTimeLeft(EstimatedSecondsLeft(clock.elapsed(), done + 1, total - done));
            }
        }
    }
    return 1;
}

} // namespace

// Modes 0 to 5 give 1, 1, 4, 8, 8 and 24 bits; 3 and 4 share 8 bits and differ only in the grey
// flag. Modes 0 and 1 look the same to the caller afterwards. For a mode out of range both outputs
// keep their old values.
bool PageImageDepth(int colourMode, uint16_t* bits, bool* grey)
{
    static constexpr uint16_t kBits[6] = {1, 1, 4, 8, 8, 24};
    if (colourMode < 0 || colourMode > 5)
        return false;
    *bits = kBits[colourMode];
    *grey = colourMode == 4;
    return true;
}

// Returns 0 when the progress dialog stops the work or a tile cannot be made, otherwise 1. A page
// number out of range or an r of zero or less also gives 1, but with no tiles and zero columns and
// rows, so callers must look at the tile list as well as the result.
int RenderPageTiles(CZelDoc& doc, int pageNumber, uint16_t bits, bool grey, int r, std::vector<HGLOBALMEM>& tiles,
                    int& columns, int& rows, ProgressDialog* progress, TCPageArray* pageArray)
{
    columns = rows = 0;
    if (progress)
        SetWindowTextResource(*progress, kIdsRenderingPage);
    TCPageArray* pages = PagesOrInUse(doc, pageArray);
    TCPage* page = pages && pageNumber >= 1 && pageNumber <= pages->GetSize() ? pages->GetAt(pageNumber - 1) : nullptr;
    if (!page || r <= 0)
        return 1;
    RenderingScope scope(doc);
    RunDrawFlags().currentPageNumber = page->m_pageNumber;

    // Pixels carry exactly r per inch, as the DIBs say.
    const QSize twips = PageTwips(doc, *page);
    // Twips are 1440 to the inch: a width of 11906 at 96 per inch gives about 794 pixels. A page
    // without a size still becomes one pixel, so DrawTiles has at least one tile to draw.
    const int width = std::max(1, MulDiv(twips.width(), r, 1440));
    const int height = std::max(1, MulDiv(twips.height(), r, 1440));
    return DrawTiles(width, height, bits, grey, r, tiles, columns, rows, progress, [&](fw::DC* dc, int x, int y) {
        // The page is drawn anew for each tile with its origin moved back by the tile's position.
        // For a tile at x = 1000 the origin is -1000, which brings page column 1000 to column 0 of
        // the bitmap. The fresh context keeps settings changed during one tile from reaching the
        // next.
        TCDrawContext ctx = OutputContext(doc, r);
        ctx.originX = -x;
        ctx.originY = -y;
        ctx.pass = 0;
        page->Draw(dc, &ctx, (page->m_pageFlags & TCPage::kShowMaster) != 0, false);
    });
}

namespace {

// Draws every selected frame with its own draw, the current page number taken from its page.
void DrawSelectedFrames(CZelDoc& doc, fw::DC* dc, TCDrawContext& ctx)
{
    for (TCFrame* frame : doc.m_selection->GetFrames()) {
        if (const TCPage* page = frame->GetPage())
            RunDrawFlags().currentPageNumber = page->m_pageNumber;
        frame->Draw(dc, &ctx);
    }
}

} // namespace

// Works like RenderPageTiles, with the same results: 1 and no tiles for an empty selection, 0 when
// stopped. With the margin the picture grows by one pixel on each side, so an area 100 pixels wide
// gives a picture of 102.
int RenderSelectionTiles(CZelDoc& doc, uint16_t bits, bool grey, int r, std::vector<HGLOBALMEM>& tiles, int& columns,
                         int& rows, ProgressDialog* progress, bool withMargin)
{
    columns = rows = 0;
    if (progress)
        SetWindowTextResource(*progress, kIdsRenderingPage);
    if (!doc.m_selection || doc.m_selection->IsEmpty() || r <= 0)
        return 1;
    RenderingScope scope(doc);
    TRect area;
    doc.m_selection->GetBoundingRect(area, 2);
    TCDrawContext ctx = OutputContext(doc, r);
    const int left = ctx.ToDeviceX(area.left, false), top = ctx.ToDeviceY(area.top, false);
    const int margin = withMargin ? 1 : 0;
    // Both edges are converted and then subtracted, rather than converting the width, so the size
    // follows the rounding of the edges themselves.
    const int width = ctx.ToDeviceX(area.right, false) - left + 2 * margin;
    const int height = ctx.ToDeviceY(area.bottom, false) - top + 2 * margin;
    // The margin is already counted in, so an area of zero pixels shows up as 2 * margin and not
    // as 0.
    if (width <= 2 * margin || height <= 2 * margin)
        return 1;
    return DrawTiles(width, height, bits, grey, r, tiles, columns, rows, progress, [&](fw::DC* dc, int x, int y) {
        // The margin on every side.
        ctx.originX = margin - x - left;
        ctx.originY = margin - y - top;
        DrawSelectedFrames(doc, dc, ctx);
    });
}

// Records the selection at 96 per inch as an EMF when enhanced is set, otherwise as a WMF. Returns
// null when nothing is selected.
HGLOBALMEM RenderSelectionToMetafile(CZelDoc& doc, bool enhanced)
{
    if (!doc.m_selection || doc.m_selection->IsEmpty())
        return nullptr;
    RenderingScope scope(doc);
    TRect area;
    doc.m_selection->GetBoundingRect(area, enhanced ? 3 : 2);
    // Widens the area by 10 twips on every side before the origin and the sizes are taken from it,
    // so that all of them agree.
    if (enhanced)
        area = {area.left - 10, area.top - 10, area.right + 10, area.bottom + 10};
    TCDrawContext ctx = OutputContext(doc, 96);
    ctx.pass = 2;
    ctx.originX = -ctx.ToDeviceX(area.left, false);
    ctx.originY = -ctx.ToDeviceY(area.top, false);
    // A very narrow area can round to zero pixels; the window extent stays at 1 or more.
    const int w = std::max(1, ctx.ToDeviceX(area.Width(), false)), h = std::max(1, ctx.ToDeviceY(area.Height(), false));
    if (enhanced) {
        // The EMF frame is in 0.01 mm, 2540 to the inch, while the area is in twips, 1440 to the
        // inch: a width of 2880 twips becomes 5080.
        const QRect frame(0, 0, MulDiv(area.Width(), 2540, 1440), MulDiv(area.Height(), 2540, 1440));
        fw::EmfRecorder emf(frame, 96, QStringLiteral("Mireth Viewer"));
        emf.SetWindowOrg(0, 0);
        emf.SetWindowExt(w, h);
        ctx.dcKind = 12;
        DrawSelectedFrames(doc, &emf, ctx);
        const std::vector<uint8_t> bytes = emf.Finish();
        return MakeVectorHolder(bytes.data(), bytes.size(), true);
    }
    fw::WmfRecorder wmf(fw::WmfRecorder::Units::Logical, 96);
    wmf.SetMapMode(fw::MM_ANISOTROPIC);
    wmf.SetWindowOrg(1, 1);
    // Together with the origin at 1, 1 this takes one unit off each side of the window. The max
    // keeps the extent positive for areas of one or two units.
    wmf.SetWindowExt(std::max(1, w - 2), std::max(1, h - 2));
    ctx.dcKind = 4;
    DrawSelectedFrames(doc, &wmf, ctx);
    const std::vector<uint8_t> bytes = wmf.Finish();
    const int longest = std::max(area.Width(), area.Height());
    // The box sizes are passed as int16_t, so a side over 32767 twips needs a coarser unit. A side
    // of 65534 gives 1440 * 32767 / 65534 = 720 units per inch and a box side of 32767. The
    // division rounds down, which keeps the longest side within range.
    const int unitsPerInch = longest > 32767 ? int(1440LL * 32767 / longest) : 1440;
    return MakeVectorHolder(bytes.data(), bytes.size(), false, 0, 0, int16_t(MulDiv(area.Width(), unitsPerInch, 1440)),
                            int16_t(MulDiv(area.Height(), unitsPerInch, 1440)), uint16_t(unitsPerInch));
}

QImage RenderSelectionToBitmap(CZelDoc& doc)
{
    if (!doc.m_selection || doc.m_selection->IsEmpty())
        return QImage();
    RenderingScope scope(doc);
    TRect area;
    doc.m_selection->GetBoundingRect(area, 2);
    TCDrawContext ctx = OutputContext(doc, 96);
    const int left = ctx.ToDeviceX(area.left, false), top = ctx.ToDeviceY(area.top, false);
    const int width = ctx.ToDeviceX(area.right, false) - left, height = ctx.ToDeviceY(area.bottom, false) - top;
    if (width <= 0 || height <= 0)
        return QImage();
    fw::ImageDC bitmap(width, height, 0xFFFFFF, 96);
    ctx.originX = -left;
    ctx.originY = -top;
    DrawSelectedFrames(doc, &bitmap, ctx);
    // The copy has pixels of its own and does not depend on the ImageDC, which ends with this
    // function.
    return bitmap.image().copy();
}

// Uses the colour depth of the primary screen, held within 1 to 32 bits, or 24 bits when there is
// no screen.
HGLOBALMEM RenderSelectionToDib(CZelDoc& doc)
{
    const QImage bitmap = RenderSelectionToBitmap(doc);
    if (bitmap.isNull())
        return nullptr;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int depth = screen ? screen->depth() : 24;
    return CImgFX::DIBFromBitmap(bitmap, uint16_t(std::clamp(depth, 1, 32)), false, 96);
}

std::vector<PagePicture> RenderPagesToPictures(CZelDoc& doc, int first, int last, bool master, int kind,
                                               int resolution, bool printing)
{
    return RenderPagesToPictures(doc, master ? doc.GetMasterPages() : doc.GetPageArray(), first, last, kind, resolution,
                                 printing);
}

// Pages that are missing or have no size are left out, so the result can be shorter than the range
// asked for. Match pictures to pages by pageNumber, not by position in the list.
std::vector<PagePicture> RenderPagesToPictures(CZelDoc& doc, TCPageArray* pages, int first, int last, int kind,
                                               int resolution, bool printing)
{
    std::vector<PagePicture> out;
    int dpi;
    // The kind picks the resolution and, further down, the format. Only kinds 1, 5, 7 and 8 accept
    // the caller's resolution, and a value of zero or less selects their default; the others are
    // fixed. An unknown kind gives an empty list.
    switch (kind) {
    case 1: dpi = resolution > 0 ? resolution : 313; break;
    case 2: dpi = 104; break;
    case 3: dpi = 8; break;
    case 4: dpi = 96; break;
    case 5: dpi = resolution > 0 ? resolution : 96; break;
    case 6: dpi = 7; break;
    case 7: dpi = resolution > 0 ? resolution : 100; break;
    case 8: dpi = resolution > 0 ? resolution : 600; break;
    default: return out;
    }
    if (!pages)
        return out;
    // A first page of -1 asks for the whole array, and the given last page is ignored. Otherwise
    // the loop trims the range to what exists: 3 to 10 in an array of 5 pages gives 3, 4 and 5.
    if (first == -1) {
        first = 1;
        last = pages->GetSize();
    }
    for (int n = std::max(1, first); n <= last && n <= pages->GetSize(); ++n) {
        TCPage* page = pages->GetAt(n - 1);
        if (!page)
            continue;
        // The scope belongs to one turn of the loop, so the document's rendering flag is put back
        // after each page, also when the page is skipped.
        RenderingScope scope(doc);
        RunDrawFlags().currentPageNumber = page->m_pageNumber;
        const QSize twips = PageTwips(doc, *page);
        if (twips.isEmpty()) // no picture can be made of a page without a size
            continue;
        const int width = std::max(1, MulDiv(twips.width(), dpi, 1440));
        const int height = std::max(1, MulDiv(twips.height(), dpi, 1440));
        TCDrawContext ctx = OutputContext(doc, dpi);
        if (kind == 2)
            ctx.pass = 1;
        if (kind == 5)
            ctx.options.Set(5, 1);
        const bool useMaster = (page->m_pageFlags & TCPage::kShowMaster) != 0;
        PagePicture picture;
        // This is the position in the array, counted from 1. It can differ from
        // page->m_pageNumber, which the drawing uses as the current page number.
        picture.pageNumber = n;
        picture.resolution = dpi;
        // Kinds 3, 5, 6 and 7 give a bitmap and kind 8 an EMF; what remains, 1, 2 and 4, is
        // recorded as a WMF. A PagePicture therefore has either its bitmap or its metafile filled,
        // not both.
        if (kind == 3 || kind == 5 || kind == 6 || kind == 7) {
            fw::ImageDC bitmap(width, height, 0xFFFFFF, dpi);
            page->Draw(&bitmap, &ctx, useMaster, false);
            picture.bitmap = bitmap.image().copy();
        } else if (kind == 8) {
            // The frame is the page in 0.01 mm.
            const QRect frame(0, 0, MulDiv(twips.width(), 2540, 1440), MulDiv(twips.height(), 2540, 1440));
            fw::EmfRecorder emf(frame, dpi, QStringLiteral("ZelWord99"));
            emf.SetWindowOrg(0, 0);
            emf.SetWindowExt(width, height);
            // The page is drawn through the tag DC, which is attached to the recorder, while the
            // finished bytes are taken from the recorder. The value records are written before the
            // page is drawn, so that they come ahead of its drawing in the metafile.
            TCMetaTagDC tag;
            tag.AttachFrom(emf);
            tag.SetOwner(&doc);
            tag.WriteValueRecord(9, uint32_t(dpi));
            tag.WriteValueRecord(7, page->m_paper.m_code);
            tag.WriteValueRecord(6, page->m_paper.m_landscape);
            // Records 10 and 11 hold the page size in whole millimetres: 11906 * 254 / 14400 is
            // about 210.
            tag.WriteValueRecord(10, uint32_t(MulDiv(twips.width(), 254, 14400)));
            tag.WriteValueRecord(11, uint32_t(MulDiv(twips.height(), 254, 14400)));
            ctx.dcKind = 12;
            page->Draw(&tag, &ctx, useMaster, false);
            picture.metafile = emf.Finish();
            picture.enhanced = true;
        } else {
            fw::WmfRecorder wmf(fw::WmfRecorder::Units::Logical, dpi);
            wmf.SetMapMode(fw::MM_ANISOTROPIC);
            wmf.SetWindowOrg(0, 0);
            wmf.SetWindowExt(width, height);
            ctx.dcKind = 4;
            if (kind == 1 && printing)
                doc.m_printing = 0;
            page->Draw(&wmf, &ctx, useMaster, false);
            picture.metafile = wmf.Finish();
        }
        if (!picture.bitmap.isNull() || !picture.metafile.empty())
            out.push_back(std::move(picture));
    }
    return out;
}

// Makes one image whose format follows from the name in target; nothing is written there. Returns
// null for a colour mode out of range, a missing page or stopped work. The image returned is the
// caller's to free, as ExportPagesAsImages does with FreeImageHandle.
HGLOBALMEM MakePageImage(CZelDoc& doc, int pageNumber, const QString& target, int colourMode, int r,
                         ProgressDialog* progress, bool useSelection, TCPageArray* pageArray)
{
    TCPageArray* pages = PagesOrInUse(doc, pageArray);
    uint16_t bits = 24;
    bool grey = false;
    if (!PageImageDepth(colourMode, &bits, &grey))
        return nullptr;
    // An empty selection falls back to the page, so asking for the selection does not by itself
    // make the result null.
    const bool selection = useSelection && doc.m_selection && !doc.m_selection->IsEmpty();
    // This way out ignores r, since the metafile of a selection is recorded at a fixed 96 per
    // inch.
    if (selection && !CImgFX::IsDIBType(target))
        return RenderSelectionToMetafile(doc, CImgFX::GetImageType(target) == kImgEmf);
    if (CImgFX::IsDIBType(target)) {
        std::vector<HGLOBALMEM> tiles;
        int columns = 0, rows = 0;
        const int done = selection ? RenderSelectionTiles(doc, bits, grey, r, tiles, columns, rows, progress)
                                   : RenderPageTiles(doc, pageNumber, bits, grey, r, tiles, columns, rows, progress, pages);
        HGLOBALMEM result = nullptr;
        // A single tile is the finished image and is handed out as it is. The list must be cleared
        // here, or the loop below would free the image being returned.
        if (done && tiles.size() == 1) {
            result = tiles.front();
            tiles.clear();
        } else if (done && !tiles.empty() && int(tiles.size()) == columns * rows) {
            std::function<void(int, int)> joined;
            if (progress) {
                SetWindowTextResource(*progress, kIdsJoiningTiles);
                progress->SetPos(0);
                progress->ShowPercent(-1);
                joined = [progress](int pos, int count) {
                    // The joining step reports its own count, so the range changes from tiles to
                    // that count, but only when it differs. The answer of SetPos is not used, so
                    // joining runs to its end.
                    if (progress->Range() != count)
                        progress->SetRange(count);
                    progress->SetPos(pos);
                };
            }
            result = CImgFX::MergeDIB(tiles, columns, rows, joined);
        }
        // Frees whatever is still in the list, after a join as well as after work stopped halfway.
        for (HGLOBALMEM tile : tiles)
            FreeImageHandle(tile);
        return result;
    }
    const bool emf = CImgFX::GetImageType(target) == kImgEmf;
    // The same number as first and last gives at most one picture. An r of zero or less is passed
    // as -1, which selects the default of 600 for an EMF and 313 for a WMF.
    std::vector<PagePicture> pictures =
        RenderPagesToPictures(doc, pages, pageNumber, pageNumber, emf ? 8 : 1, r > 0 ? r : -1, false);
    if (pictures.empty())
        return nullptr;
    const std::vector<uint8_t>& bytes = pictures.front().metafile;
    if (emf)
        return MakeVectorHolder(bytes.data(), bytes.size(), true);
    // The placeable box is page n's own size; a page over the 16-bit range gets fewer units per
    // inch, so that the box stays true.
    const TCPage* page = pages ? pages->GetAt(pageNumber - 1) : nullptr;
    const QSize twips = page ? PageTwips(doc, *page) : QSize(1, 1);
    const int longest = std::max(twips.width(), twips.height());
    // A page of 11906 by 65534 twips gets 720 units per inch and a box of 5953 by 32767; dividing
    // the box by the units still gives the true size in inches.
    const int unitsPerInch = longest > 32767 ? int(1440LL * 32767 / longest) : 1440;
    const int16_t w = int16_t(MulDiv(twips.width(), unitsPerInch, 1440));
    const int16_t h = int16_t(MulDiv(twips.height(), unitsPerInch, 1440));
    return MakeVectorHolder(bytes.data(), bytes.size(), false, 0, 0, w, h, uint16_t(unitsPerInch));
}

// Returns 0 for missing arguments or when no image could be made, otherwise what SaveImage
// returns.
int SaveFrameImageForHtml(const TCHtmlPictureState* state, TCFrame* frame, const QString& path)
{
    if (!state || !state->doc || !frame || path.isEmpty() || state->resolution <= 0)
        return 0;
    CZelDoc& doc = *state->doc;
    // The frame alone as the selection, on a page while it is drawn; both as they were after.
    TCSelectionSet alone;
    alone.AddTail(frame);
    TCSelectionSet* selection = doc.m_selection;
    // The selection renderers read doc.m_selection, so swapping it is what limits them to this one
    // frame. The document points to a local object from here until the selection is put back; a
    // return in between would leave it pointing to a destroyed set.
    doc.m_selection = &alone;
    TCPageArray* pages = doc.GetBodyPages();
    // Only a frame without a page borrows the first body page. A frame that has a page keeps it,
    // and lent stays null, so the step after drawing leaves that frame alone.
    TCPage* lent = !frame->GetPage() && pages && pages->GetSize() > 0 ? pages->GetAt(0) : nullptr;
    if (lent)
        frame->SetPage(lent, 5);
    HGLOBALMEM image = nullptr;
    if (CImgFX::IsDIBType(path)) {
        // In full colour: a photograph in 256 would lose its shades, and the engine brings the
        // picture to what a file of fewer colours holds.
        std::vector<HGLOBALMEM> tiles;
        int columns = 0, rows = 0;
        // Drawn without the margin, so that the image is exactly as large as the frame's area.
        const int done = RenderSelectionTiles(doc, 24, false, state->resolution, tiles, columns, rows, nullptr, false);
        if (done && tiles.size() == 1) {
            image = tiles.front();
            tiles.clear();
        } else if (done && !tiles.empty() && int(tiles.size()) == columns * rows) {
            image = CImgFX::MergeDIB(tiles, columns, rows, {});
        }
        for (HGLOBALMEM tile : tiles)
            FreeImageHandle(tile);
    } else {
        image = RenderSelectionToMetafile(doc, CImgFX::GetImageType(path) == kImgEmf);
    }
    if (lent)
        frame->SetPage(nullptr, 5);
    doc.m_selection = selection;
    alone.DeleteAllNodes();
    if (!image)
        return 0;
    tagIMAGECALLBACK save;
    save.option = 1;
    save.dpi = state->resolution;
    const int saved = ProgramImgFX().SaveImage(path, image, &save);
    FreeImageHandle(image);
    return saved;
}

int SaveAsMultiPageTiff(CZelDoc& doc, const QString& path, int colourMode, float resolution, QObject* parent)
{
    // Written as a negated range so that a resolution that is not a number is refused too;
    // comparing it directly with < 1 or > 500 would let it pass.
    if (colourMode < 0 || colourMode > 5 || !(resolution >= 1 && resolution <= 500) || path.isEmpty())
        return 0;
    // The pages of the array in use (master pages in master-page mode, the web page in web
    // layout), counted and drawn alike.
    TCPageArray* pages = doc.GetPageArray();
    const int pageCount = pages ? pages->GetSize() : 0;
    if (pageCount <= 0)
        return 0;
    // The pages go into a file of a folder of its own beside the target, which replaces the
    // target only once every page is in: a failed or cancelled export leaves the old file.
    const QFileInfo target(path);
    // The folder stands beside the target because std::rename cannot move a file from one file
    // system to another.
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.tiffpages-XXXXXX"));
    // libtiff takes the file-system bytes of the path.
    const QByteArray shownName = QFile::encodeName(path);
    if (!work.isValid()) {
        std::printf("Could not open %s for writing\n", shownName.constData());
        std::fflush(stdout);
        return 0;
    }
    const QByteArray name = QFile::encodeName(work.filePath(QStringLiteral("pages.tif")));
    TIFF* tiff = TIFFOpen(name.constData(), "w");
    if (!tiff) {
        std::printf("Could not open %s for writing\n", shownName.constData());
        std::fflush(stdout);
        return 0;
    }
    ProgressDialog progress(parent);
    SetWindowTextResource(progress, kIdsSavingPage);
    CImgFX& fx = ProgramImgFX();
    int result = 0;
    for (int n = 1; n <= pageCount; ++n) {
        if (n == 2) {
            // The first page is written to a new file, which is then closed. From page 2 on the
            // file is open for appending and stays open until the last page or a failure.
            tiff = TIFFOpen(name.constData(), "a");
            if (!tiff)
                return 0;
        }
        // The path given here only decides the image format. The page is drawn at whole pixels per
        // inch, so 96.5 draws at 96, while SaveMultipageTiff receives the resolution with its
        // fraction.
        HGLOBALMEM image = MakePageImage(doc, n, path, colourMode, int(resolution), &progress, false, pages);
        result = image ? fx.SaveMultipageTiff(tiff, image, n, colourMode, resolution) : 0;
        // The handle is cleared on closing, so the close after the loop acts only on a file still
        // open. With a single page it has nothing to do.
        if (n == 1 || result != 1) {
            TIFFClose(tiff);
            tiff = nullptr;
        }
        if (result != 1)
            return 0;
    }
    if (tiff)
        TIFFClose(tiff);
    // Renaming over an existing file replaces it in one step, and the file must be closed before
    // this so that all of its data is written.
    if (std::rename(name.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return 0;
    return result;
}

QString NumberedPageFileName(const QString& source, int pageNumber, int pageCount, int formatId)
{
    const char* extension = formatId == kExportTiff ? ".tif" : formatId == kExportWmf ? ".wmf" : ".pcx";
    const qsizetype dot = source.lastIndexOf(u'.');
    const QString base = dot >= 0 ? source.left(dot) : source;
    // The width is the number of digits in the page count, so the names sort in page order: for
    // 120 pages, log10 is about 2.08 and the width 3, which turns page 7 of "report.doc" into
    // "report007.tif". The max avoids the logarithm of 0.
    const int width = int(std::log10(std::max(1, pageCount))) + 1;
    // The number is formatted on its own and then joined to the base, so a percent sign in the
    // file name is not taken for a placeholder.
    return base + QStringLiteral("%1").arg(pageNumber, width, 10, QLatin1Char('0')) + QLatin1String(extension);
}

// Returns -1 for an unknown format, otherwise the number of files written. A page that fails is
// not counted and does not stop the others, so compare the result with the page count to see
// whether all are there.
int ExportPagesAsImages(CZelDoc& doc, const QString& source, int r, int formatId, QObject* parent,
                        const QString& intoFolder)
{
    if (formatId != kExportTiff && formatId != kExportWmf && formatId != kExportPcx)
        return -1;
    const int pageCount = PagesInUse(doc);
    ProgressDialog progress(parent);
    progress.SetRange(pageCount);
    SetWindowTextResource(progress, unsigned(formatId));
    QElapsedTimer clock;
    clock.start();
    CImgFX& fx = ProgramImgFX();
    int written = 0;
    for (int n = 1; n <= pageCount; ++n) {
        QString file = NumberedPageFileName(source, n, pageCount, formatId);
        // Only the folder changes and the numbered name stays the same; ExportAllPagesAsImages
        // relies on this to find the files again.
        if (!intoFolder.isEmpty())
            file = QDir(intoFolder).filePath(QFileInfo(file).fileName());
        if (HGLOBALMEM image = MakePageImage(doc, n, file, 1, r)) {
            tagIMAGECALLBACK save;
            save.option = 1;
            save.dpi = uint16_t(r);
            if (fx.SaveImage(file, image, &save))
                ++written;
            FreeImageHandle(image);
        }
        if (pageCount > 1)
            progress.ShowTimeLeft(EstimatedSecondsLeft(clock.elapsed(), n, pageCount - n));
        // Checked after the page is saved, so stopping keeps the files written up to then.
        if (!progress.SetPos(n))
            break;
    }
    return written;
}

// Returns 0 when every page is in place or there are none, the number of the first page that was
// not produced, or -1 for any other failure. Targets are touched only after all pages exist in the
// work folder.
int ExportAllPagesAsImages(CZelDoc& doc, const QString& source, int r, int formatId)
{
    const int pageCount = PagesInUse(doc);
    if (pageCount <= 0)
        return 0;
    std::vector<QString> targets;
    for (int n = 1; n <= pageCount; ++n)
        targets.push_back(QFileInfo(NumberedPageFileName(source, n, pageCount, formatId)).absoluteFilePath());
    // The pages are written into a folder of their own beside where they go.
    const QString folder = QFileInfo(targets.front()).absolutePath();
    QTemporaryDir work(folder + QStringLiteral("/.pageimages-XXXXXX"));
    if (!work.isValid())
        return -1;
    if (ExportPagesAsImages(doc, source, r, formatId, nullptr, work.path()) < 0)
        return -1;
    // These names are fixed before the loop below may change a target to the file behind a link.
    // Derived later, they could follow the new name and miss the file that was written.
    std::vector<QString> stagedFiles;
    for (const QString& target : targets)
        stagedFiles.push_back(work.filePath(QFileInfo(target).fileName()));
    const auto staged = [&](int n) { return stagedFiles[size_t(n - 1)]; };
    // The count returned by the export is not needed: a failed page or a stopped export shows up
    // here as the first missing file, before any target has changed.
    for (int n = 1; n <= pageCount; ++n)
        if (!QFileInfo(staged(n)).isFile())
            return n;
    // Every page is there: each replaces its target, an old file kept aside until all are in.
    const auto kept = [&](int n) { return work.filePath(QStringLiteral("kept-%1").arg(n)); };
    // Indexed by page number from 1, hence the extra element; targets and stagedFiles count from
    // 0.
    std::vector<bool> hadOld(size_t(pageCount) + 1, false);
    int moved = 0;
    bool ok = true;
    for (int n = 1; n <= pageCount && ok; ++n) {
        // A link is replaced by the file it points to, as every save does.
        QString path = targets[size_t(n - 1)];
        const QFileInfo existing(path);
        // The resolved path goes back into targets, because the way back below must act on the
        // same file. A link that leads nowhere is not resolved and ends the export at the next
        // check.
        if (existing.isSymLink() && existing.exists())
            path = targets[size_t(n - 1)] = existing.canonicalFilePath();
        const QByteArray target = QFile::encodeName(path);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            // Only a file is replaced: a folder or a device of that name ends the export.
            ok = QFileInfo(path).isFile() && !QFileInfo(path).isSymLink();
            // Marked only when the old file really was moved aside, since the way back renames
            // exactly the files marked here. The kept files lie in the work folder, which is
            // removed with them on return.
            hadOld[size_t(n)] = ok && std::rename(target.constData(), QFile::encodeName(kept(n)).constData()) == 0;
            ok = hadOld[size_t(n)];
        }
        if (ok && std::rename(QFile::encodeName(staged(n)).constData(), target.constData()) != 0) {
            ok = false;
            // This page is not counted in moved, so its old file has to be put back here; the loop
            // at the end covers only pages fully moved in.
            if (hadOld[size_t(n)])
                std::rename(QFile::encodeName(kept(n)).constData(), target.constData());
        }
        if (ok)
            moved = n;
    }
    if (ok)
        return 0;
    // Back as it was: the pages moved in go, the old files come back.
    for (int n = 1; n <= moved; ++n) {
        const QByteArray target = QFile::encodeName(targets[size_t(n - 1)]);
        // Renaming the old file back overwrites the new page in one step. Where there was no old
        // file, the new page is deleted instead.
        if (hadOld[size_t(n)])
            std::rename(QFile::encodeName(kept(n)).constData(), target.constData());
        else
            std::remove(target.constData());
    }
    return -1;
}

namespace {

constexpr int kIdsPdfPathTooLong = 40035;
constexpr unsigned kIdsSavingPdf = 21530;
constexpr int kIdsPdfConverterMissing = 21531;
constexpr int kIdsPdfConverterBroken = 21532;
constexpr int kIdsPdfConversionFailed = 21533;
constexpr int kPdfPathLimit = 126;

void ShowExportMessage(int id, unsigned icon)
{
    fw::Prompt(fw::LoadResourceString(unsigned(id)), fw::ProgramCaption(), fw::MB_OK | icon);
}

} // namespace

QString PdfConverterPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libEmf2pdf0.so");
}

// Works in two passes: each page is saved as an EMF in the work folder, then the converter adds
// these files to a new PDF one by one. Returns true only when the PDF has taken the target's
// place.
bool ExportPdf(CZelDoc& doc, const QString& path, int r, QObject* parent)
{
    // The longest path accepted has 125 characters, counted as UTF-16 units of the QString and not
    // as bytes of the encoded name.
    if (path.size() >= kPdfPathLimit) {
        ShowExportMessage(kIdsPdfPathTooLong, fw::MB_ICONEXCLAMATION);
        return false;
    }
    // The status window goes before any message is shown.
    auto status = std::make_unique<PercentProgressDialog>(parent);
    status->SetText(fw::LoadResourceString(kIdsSavingPdf));
    // Once loaded the converter stays: it carries its own copy of the drawing framework, whose
    // per-thread font cache lives as long as the threads that used it.
    QLibrary converter(PdfConverterPath());
    converter.setLoadHints(QLibrary::PreventUnloadHint);
    if (!converter.load()) {
        status.reset();
        ShowExportMessage(kIdsPdfConverterMissing, fw::MB_ICONSTOP);
        return false;
    }
    const auto start = reinterpret_cast<Emf2PdfStartFn>(converter.resolve("ZEL_Emf2PDF_Start"));
    const auto page = reinterpret_cast<Emf2PdfPageFn>(converter.resolve("ZEL_Emf2PDF"));
    const auto close = reinterpret_cast<Emf2PdfCloseFn>(converter.resolve("ZEL_Emf2PDF_Close"));
    // All three functions are needed, and this is settled before any page is drawn.
    if (!start || !page || !close) {
        status.reset();
        ShowExportMessage(kIdsPdfConverterBroken, fw::MB_ICONSTOP);
        return false;
    }

    // The page files and the new PDF live in a folder of their own beside the target, removed
    // whatever happens; the new PDF replaces the target only once every page went in.
    const QFileInfo target(path);
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.pdfpages-XXXXXX"));
    if (!work.isValid())
        return false;
    const QString base = target.fileName().contains(u'.') ? target.fileName().left(target.fileName().lastIndexOf(u'.'))
                                                          : target.fileName();
    const int count = PagesInUse(doc);
    // Integer division moves the value in steps of 5: with 4 pages, page 1 gives (10 / 4 + 1) * 5
    // = 15 and page 4 gives 55. It divides by the page count, so it may be called only inside the
    // loops, which do not run for a count of 0.
    const auto percentAfter = [count](int n) { return (n * 10 / count + 1) * 5; };
    std::vector<QByteArray> pageFiles;
    CImgFX& fx = ProgramImgFX();
    bool ok = count > 0;
    for (int n = 1; ok && n <= count; ++n) {
        // The page number is written in hexadecimal with at least three digits, so page 10 ends in
        // "00a.emf". The extension matters too: MakePageImage takes the format from it.
        const QString file = work.filePath(base + QString::asprintf("%03x.emf", unsigned(n)));
        HGLOBALMEM image = MakePageImage(doc, n, file, 1, r);
        tagIMAGECALLBACK save;
        save.option = 1;
        save.dpi = uint16_t(std::clamp(r, 0, 65535));
        ok = image && fx.SaveImage(file, image, &save) != 0;
        FreeImageHandle(image);
        pageFiles.push_back(QFile::encodeName(file));
        status->SetPercent(percentAfter(n));
    }
    const bool rendered = ok;
    if (ok) {
        const QByteArray pdf = QFile::encodeName(work.filePath(QStringLiteral("out.pdf")));
        uint8_t state[kEmf2PdfStateSize] = {};
        // The same zeroed state buffer goes to start, to every page call and to close, so it has
        // to live through the whole conversion.
        ok = start(pdf.constData(), state) != 0;
        for (int n = 0; ok && n < count; ++n) {
            // The converter is given page indexes from 0, while the pages were drawn with numbers
            // from 1; pageFiles[0] holds page 1.
            ok = page(pageFiles[size_t(n)].constData(), pdf.constData(), state, n) != 0;
            status->SetPercent(percentAfter(n + 1));
        }
        // The call to close stands before "&& ok" so that it runs even after a failed start or
        // page. With the operands swapped, a failure would skip it.
        ok = close(pdf.constData(), state) != 0 && ok;
        ok = ok && std::rename(pdf.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) == 0;
    }
    // A page without a picture fails quietly; a failure of the converter is reported.
    if (ok)
        status->SetPercent(100);
    status.reset();
    // The rendered flag tells the two passes apart: it is false if a page could not be drawn or
    // saved, and then no message appears.
    if (rendered && !ok)
        ShowExportMessage(kIdsPdfConversionFailed, fw::MB_ICONSTOP);
    return ok;
}

