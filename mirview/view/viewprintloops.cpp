// The multi-page loops of the print job: several pages per sheet in a grid, handouts, and one
// page over several sheets as tiles.
#include "view/zelview.h"

#include <algorithm>
#include <vector>

#include "dialogs/printstatus.h"
#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "framework/print/printerdc.h"
#include "layout/glyphrun.h"
#include "model/page.h"
#include "print/printjob.h"
#include "print/printrun.h"
#include "view/pagedraw.h"

namespace {

QString HeaderFace() { return QString::fromUtf16(u"바탕"); }

void ToggleOrientation(fw::DevMode& mode)
{
    // Any value other than portrait, an unset one included, becomes portrait. The field bit must
    // go with it, because a driver heeds only the members that a device mode marks as valid.
    mode.orientation = mode.orientation == fw::DMORIENT_PORTRAIT ? fw::DMORIENT_LANDSCAPE : fw::DMORIENT_PORTRAIT;
    mode.fields |= fw::DM_ORIENTATION;
}

QString FileNameText(CZelDoc* doc, TCPrintOptions opt)
{
    if (opt.headerFlags() & TCPrintOptions::kHeaderFullPath)
        return opt.documentPath();
    // Without a backslash lastIndexOf gives -1, so mid starts at 0 and keeps the whole title;
    // "docs\plan" gives "plan".
    const QString title = doc->GetTitle();
    return title.mid(title.lastIndexOf(QLatin1Char('\\')) + 1);
}

// The pages of the run that print, in order, each with its number.
std::vector<int> PrintedPages(const printrun::Run& run, uint8_t oddEven)
{
    std::vector<int> pages;
    // An open-ended run has no last page to stop at, so it yields an empty list and the loops
    // print no sheet for it.
    if (run.end == printrun::kOpenEnd)
        return pages;
    // The end is exclusive and tested with != so that the walk works in both directions: start 3,
    // end 0, step -1 gives 3, 2, 1. The step must therefore land exactly on the end.
    for (int p = run.start; p != run.end; p += run.step)
        if (!printrun::Skipped(p, oddEven))
            pages.push_back(p);
    return pages;
}

} // namespace

// The sheets of a grid or handout job: each copy set walks the pages perSheet at a time, each sheet
// repeated for uncollated copies; drawSheet draws the pages first..last on the started sheet and
// moves the status step. 1 on a failed or cancelled sheet, 0 otherwise.
int CZelView::PrintSheets(fw::PrinterDC* dc, TCPrintInfo* info, CPrintStatusDlg* status, int runCount,
                          const std::vector<int>& pages, int perSheet, int copies,
                          const std::function<void(size_t first, size_t last, int& step)>& drawSheet)
{
    // A set walks the whole page list again, a repeat sends the same sheet again at once. For
    // pages 1 to 4, two per sheet, 2 sets give 1-2, 3-4, 1-2, 3-4, while 2 repeats give 1-2, 1-2,
    // 3-4, 3-4.
    int sets = 1, repeats = 1;
    printrun::CopiesFrom(info->devMode, copies, &sets, &repeats);
    for (int set = 0; set < sets; ++set) {
        if (status) {
            // The range allows two steps for a page, one taken before it is drawn and one after.
            status->SetRange(0, 2 * runCount);
            status->SetPos(0);
        }
        int step = 0;
        for (size_t first = 0; first < pages.size(); first += size_t(perSheet)) {
            // last is exclusive and cut to the list, so a short final sheet works: 10 pages at 4
            // per sheet give 0 to 4, 4 to 8 and 8 to 10.
            const size_t last = std::min(pages.size(), first + size_t(perSheet));
            for (int r = 0; r < repeats; ++r) {
                if (PrintState().cancel)
                    return 1;
                PreparePrintDC(dc, info);
                // A cleared continuePrinting is the normal end of the job, hence 0 and not the
                // failure code. It has to be tested before StartPage, or a blank sheet would be
                // begun.
                if (!info->continuePrinting)
                    return 0;
                // The mode carries the orientation the calling loop may have turned, and it is
                // applied between sheets, before StartPage. devMode must not be null here; both
                // loops that call this return early when it is.
                dc->ResetDC(*info->devMode);
                if (dc->StartPage() < 0)
                    return 1;
                drawSheet(first, last, step);
                if (dc->EndPage() < 0 || !PrintAbortProc(dc, 0))
                    return 1;
            }
        }
    }
    return 0;
}

// ---- several pages per sheet in a grid ------------------------------------------------------------

int CZelView::PrintLoopSheetLayout(fw::PrinterDC* dc, TCPrintInfo* info, CPrintStatusDlg* status)
{
    if (!info->devMode)
        return 0;
    TCPrintOptions opt = info->Options();
    // Has to live until the function returns, since the pages are drawn inside PrintSheets, which
    // runs the lambda below before it comes back.
    const printrun::NumberingScope numbering(m_doc, opt);
    const int n = printrun::FirstPageNumberOf(m_doc);
    const TCPage* reference = printrun::BodyPageAt(m_doc, std::clamp<int>(info->fromPage, info->minPage, info->maxPage));
    // Nothing to print is a failure: an empty document must not reach the printer.
    if (!reference)
        return 1;
    // One page, the first of the requested range, decides the orientation for the whole job; a
    // square page counts as portrait.
    const bool portrait = reference->m_paper.m_height >= reference->m_paper.m_width;
    const int perSheet = std::clamp<int>(opt.pagesPerSheet(), 1, TCPrintOptions::kMaxPagesPerSheet);

    ReadDeviceValues(dc, info);
    const bool tallArea = opt.printableHeight() > opt.printableWidth();
    const bool wideArea = opt.printableWidth() > opt.printableHeight();
    // Where the grid turns the sheet, portrait pages want a wide area and landscape pages a tall
    // one; otherwise it is the other way round. The sheet is turned only when the area has the
    // wrong shape, and a square area is neither tall nor wide, so it stays.
    const bool turn = printrun::GridTurnsSheet(perSheet) ? (portrait ? tallArea : wideArea) : (portrait ? wideArea : tallArea);
    if (turn) {
        ToggleOrientation(*info->devMode);
        // The printable size changes with the orientation, so it is read again before the cells
        // are measured. If the reset fails, the earlier values stay in use.
        if (dc->ResetDC(*info->devMode))
            ReadDeviceValues(dc, info);
    }
    const printrun::Grid grid = printrun::GridFor(perSheet, portrait);
    const int cellW = opt.printableWidth() / grid.cols, cellH = opt.printableHeight() / grid.rows;
    // Pixels to twips, 1440 to the inch, with both factors multiplied by 100: 2400 pixels at 600
    // dpi give 2400 * 144000 / 60000 = 5760 twips, or 4 inches. The max keeps a zero resolution
    // from becoming a zero divisor.
    const int cellTwipsW = fw::MulDiv(cellW, 144000, std::max(1, opt.dpiX()) * 100);
    const int cellTwipsH = fw::MulDiv(cellH, 144000, std::max(1, opt.dpiY()) * 100);

    const printrun::Run run = printrun::MakeRun(*info, n, opt.reverseOrder(), true);
    const std::vector<int> pages = PrintedPages(run, opt.oddEvenPages());
    return PrintSheets(dc, info, status, run.Count(), pages, perSheet, opt.copies(), [&](size_t first, size_t last, int& step) {
        for (size_t i = first; i < last; ++i) {
            const int p = pages[i];
            const int cell = int(i - first);
            // p is a page number as printed, while BodyPageAt takes a position counted from 1.
            // With a first number n of 5, page 7 is at position 3.
            TCPage* page = printrun::BodyPageAt(m_doc, p - n + 1);
            if (status) {
                status->SetPos(++step);
                status->SetPageText(printrun::StatusLine(p - n + 1, run.last() - n + 1));
            }
            info->curPage = uint32_t(p);
            PreparePrintDC(dc, info);
            // The cell comes from the index in the list, so a missing page leaves its cell blank
            // and the later pages keep their places.
            if (!page)
                continue;
            // Worked out for each page, so pages of different paper sizes are each fitted to the
            // same cell.
            const int scale = printrun::GridScale(cellTwipsW, cellTwipsH, page->m_paper.m_width, page->m_paper.m_height);
            opt.setScalePercent(uint16_t(scale));
            // Goes into the engine before GetDrawContext fills the context, whose zoom sizes the
            // frame below.
            m_engine->m_zoom = int16_t(scale);
            TCDrawContext ctx;
            m_engine->GetDrawContext(&ctx);
            // Cells fill row by row: with 3 columns, cell 4 lies in column 1 of row 1, both
            // counted from 0.
            ctx.originX = (cell % grid.cols) * cellW;
            ctx.originY = (cell / grid.cols) * cellH;
            ctx.pass = 0;
            m_doc->m_printing = 1;
            m_printing = 1;
            RunDrawFlags().currentPageNumber = page->m_pageNumber;
            // Twips to pixels at a percent zoom; 144000 is 1440 twips times 100 percent. A width
            // of 12000 twips at zoom 50 and 600 dpi gives 12000 * 30000 / 144000 = 2500 pixels.
            const int w = fw::MulDiv(page->m_paper.m_width, ctx.zoom * ctx.dpiX, 144000);
            const int h = fw::MulDiv(page->m_paper.m_height, ctx.zoom * ctx.dpiY, 144000);
            dc->Rectangle(ctx.originX, ctx.originY, ctx.originX + w, ctx.originY + h);
            if (opt.headerFlags() & TCPrintOptions::kHeaderPageNumber) {
                TRect t{ctx.originX, ctx.originY, ctx.originX + w, ctx.originY + h};
                // The text height is 160 twips, which is 8 points, whatever the page scale: 80
                // pixels at 720 dpi.
                DrawSampleText(*dc, &t, QString::number(p), fw::MulDiv(opt.dpiX() * 160, 1, 1440), 41, 0, 0, 0,
                               HeaderFace(), 1);
            }
            page->Draw(dc, &ctx, (page->m_pageFlags & TCPage::kShowMaster) != 0, true);
            if (status)
                status->SetPos(++step);
        }
        if (opt.headerFlags() & TCPrintOptions::kHeaderFileName) {
            // Placed against the whole printable area and not a cell, so the name appears once per
            // sheet.
            TRect t{0, 0, opt.printableWidth(), opt.printableHeight()};
            DrawSampleText(*dc, &t, FileNameText(m_doc, opt), fw::MulDiv(opt.dpiY() * 160, 1, 1440),
                           uint32_t(opt.headerAlign()), 0, 0, 0, HeaderFace(), 1);
        }
    });
}

// ---- handouts --------------------------------------------------------------------------------------

int CZelView::PrintLoopPagesPerSheet(fw::PrinterDC* dc, TCPrintInfo* info, CPrintStatusDlg* status)
{
    TCPrintOptions opt = info->Options();
    const printrun::NumberingScope numbering(m_doc, opt);
    const int n = printrun::FirstPageNumberOf(m_doc);
    const int from = std::clamp<int>(info->fromPage, info->minPage, info->maxPage);
    const int to = std::clamp<int>(info->toPage, info->minPage, info->maxPage);
    int maxW = 0, maxH = 0;
    // Looks at every page before anything is sent, with min and max so that a range given
    // backwards is covered too. The largest width and height found set one common cell size. Here
    // p is already a position, so no first number is subtracted.
    for (int p = std::min(from, to); p <= std::max(from, to); ++p) {
        const TCPage* page = printrun::BodyPageAt(m_doc, p);
        // A page missing from the run: nothing is printed, and the job is not sent empty.
        if (!page)
            return 1;
        maxW = std::max(maxW, page->m_paper.m_width);
        maxH = std::max(maxH, page->m_paper.m_height);
    }
    if (!info->devMode)
        return 0;
    // A handout holds at least two pages, so a request for one is raised to 2.
    const int perSheet = std::clamp<int>(opt.pagesPerSheet(), 2, 6);

    ReadDeviceValues(dc, info);
    int usable = opt.printableHeight(), usableDpi = opt.dpiY();
    if (opt.printableWidth() > opt.printableHeight()) {
        // The longer side is taken before the sheet is turned upright, because it becomes the
        // height along which the rows are stacked.
        usable = opt.printableWidth();
        usableDpi = opt.dpiX();
        ToggleOrientation(*info->devMode);
        if (dc->ResetDC(*info->devMode))
            opt.setPrintableSize(dc->GetDeviceCaps(fw::HORZRES), dc->GetDeviceCaps(fw::VERTRES));
    }
    const int usableTwips = fw::MulDiv(usable, 144000, std::max(1, usableDpi) * 100);
    const int longest = std::max(1, std::max(maxW, maxH));
    const int cols = perSheet >= 6 ? 2 : 1;
    // The height is shared among 2 or 3 rows and compared with the longest page side; 5 percent is
    // then given up for gaps. With 15840 usable twips and a longest side of 15840, two rows give
    // 50 - 5 = 45 and three give 33 - 5 = 28. The floor of 1 keeps the scale from reaching zero.
    const int scale = std::max(1, fw::MulDiv(usableTwips / (perSheet == 2 ? 2 : 3), 100, longest) - 5);
    const int points = perSheet == 2 ? 24 : 36;
    opt.setScalePercent(uint16_t(scale));
    m_engine->m_zoom = int16_t(scale);
    m_engine->m_resolutionX = opt.dpiX();
    m_engine->m_resolutionY = opt.dpiY();
    const int cw = fw::MulDiv(maxW, scale * opt.dpiX(), 144000);
    const int ch = fw::MulDiv(maxH, scale * opt.dpiY(), 144000);
    const int pw = opt.printableWidth(), ph = opt.printableHeight();
    // The space left over is split evenly: one column has 2 gaps beside it, two columns have 3.
    // For 3 to 5 pages the second column is the ruled lines, so it is counted as well. Vertically,
    // 2 rows have 3 gaps and 3 rows have 4.
    const int gx = std::max(1, perSheet == 2 ? (pw - cw) / 2 : (pw - 2 * cw) / 3);
    const int gy = std::max(1, perSheet == 2 ? (ph - 2 * ch) / 3 : (ph - 3 * ch) / 4);
    // The points shrink with the page scale, so the larger size goes with the smaller scale: 24
    // points at 45 percent print as 10.8, and 36 at 28 percent as about 10.
    const int textHeight = fw::MulDiv(points * 20, scale * opt.dpiY(), 144000);
    // One millimetre in twips: 1440 / 25.4, with both sides multiplied by 10 to stay in integers.
    const int mm = fw::MulDiv(1, 14400, 254);

    const printrun::Run run = printrun::MakeRun(*info, n, opt.reverseOrder(), true);
    const std::vector<int> pages = PrintedPages(run, opt.oddEvenPages());
    return PrintSheets(dc, info, status, run.Count(), pages, perSheet, opt.copies(), [&](size_t first, size_t last, int& step) {
        if (opt.headerFlags() & TCPrintOptions::kHeaderFileName) {
            TRect t{0, 0, pw - 2 * opt.offsetX(), ph - 2 * opt.offsetY()};
            DrawSampleText(*dc, &t, FileNameText(m_doc, opt), textHeight, uint32_t(opt.headerAlign()), 0, 0, 0,
                           HeaderFace(), 1);
        }
        int x = gx, y = gy, col = 0;
        for (size_t i = first; i < last; ++i) {
            const int p = pages[i];
            TCPage* page = printrun::BodyPageAt(m_doc, p - n + 1);
            if (status) {
                status->SetPos(++step);
                status->SetPageText(printrun::StatusLine(p - n + 1, run.last() - n + 1));
            }
            info->curPage = uint32_t(p);
            PreparePrintDC(dc, info);
            m_engine->m_zoom = int16_t(scale);
            if (page) {
                TCDrawContext ctx;
                m_engine->GetDrawContext(&ctx);
                ctx.originX = x;
                ctx.originY = y;
                m_doc->m_printing = 1;
                m_printing = 1;
                RunDrawFlags().currentPageNumber = page->m_pageNumber;
                const int w = fw::MulDiv(page->m_paper.m_width, scale * ctx.dpiX, 144000);
                const int h = fw::MulDiv(page->m_paper.m_height, scale * ctx.dpiY, 144000);
                // The frame is a millimetre of page size shrunk by the scale, but never thinner
                // than one pixel. The null brush leaves the frame unfilled.
                const fw::LogPen old = dc->SelectPen(fw::LogPen::Solid(0, std::max(1, fw::MulDiv(mm, scale * ctx.dpiX, 144000))));
                const fw::LogBrush oldBrush = dc->SelectBrush(fw::LogBrush::Null());
                dc->Rectangle(x, y, x + w, y + h);
                if (perSheet >= 3 && perSheet <= 5) {
                    for (int k = 1; k <= 7; ++k) {
                        // Seven ruled lines for notes, in the column to the right of the page: a
                        // cell height of 700 puts them at 100, 200 and so on to 700 below the top.
                        const int ly = y + k * (ch / 7);
                        dc->MoveTo(x + cw + gx, ly);
                        dc->LineTo(x + cw + gx + cw, ly);
                    }
                }
                dc->SelectBrush(oldBrush);
                dc->SelectPen(old);
                if (opt.headerFlags() & TCPrintOptions::kHeaderPageNumber) {
                    // The number sits below the frame by twice 5 mm, scaled like the page.
                    const int top = y + h + 2 * fw::MulDiv(fw::MulDiv(5, 14400, 254), scale * ctx.dpiY, 144000);
                    TRect t{x, top, x + w, top + gy};
                    DrawSampleText(*dc, &t, QString::number(p), textHeight, 1, 0, 0, 0, HeaderFace(), 1);
                }
                page->Draw(dc, &ctx, (page->m_pageFlags & TCPage::kShowMaster) != 0, true);
            }
            if (status)
                status->SetPos(++step);
            // Runs for a missing page too, so its place stays empty and the following pages do not
            // move up.
            if (++col < cols) {
                x += gx + cw;
            } else {
                col = 0;
                x = gx;
                y += gy + ch;
            }
        }
    });
}

// ---- one page over several sheets ---------------------------------------------------------------

int CZelView::PrintLoopTiles(fw::PrinterDC* dc, TCPrintInfo* info, CPrintStatusDlg* status)
{
    TCPrintOptions opt = info->Options();
    if (!opt.tilePages())
        return 0;
    const printrun::NumberingScope numbering(m_doc, opt);
    const int n = printrun::FirstPageNumberOf(m_doc);
    const printrun::Run run = printrun::MakeRun(*info, n, opt.reverseOrder(), true);
    int sets = 1, repeats = 1;
    printrun::CopiesFrom(info->devMode, opt.copies(), &sets, &repeats);
    const std::vector<int> pages = PrintedPages(run, opt.oddEvenPages());
    for (int set = 0; set < sets; ++set) {
        if (status) {
            status->SetRange(0, 2 * run.Count());
            status->SetPos(0);
        }
        int step = 0;
        for (int p : pages) {
            TCPage* page = printrun::BodyPageAt(m_doc, p - n + 1);
            info->curPage = uint32_t(p);
            // Tiles print at full size; the split over sheets replaces any scaling.
            opt.setScalePercent(100);
            PreparePrintDC(dc, info);
            if (!info->continuePrinting)
                break;
            if (status) {
                status->SetPos(++step);
                status->SetPageText(printrun::StatusLine(p - n + 1, run.last() - n + 1));
            }
            if (!page)
                continue;
            ReadDeviceValues(dc, info);
            int paperW = dc->GetDeviceCaps(fw::PHYSICALWIDTH), paperH = dc->GetDeviceCaps(fw::PHYSICALHEIGHT);
            // The 64-bit product cannot overflow before the division brings it back to pixels.
            const int pw = int(int64_t(opt.dpiX()) * page->m_paper.m_width / 1440);
            const int ph = int(int64_t(opt.dpiY()) * page->m_paper.m_height / 1440);
            int rows = printrun::TileCount(ph, paperH, opt.offsetY());
            int cols = printrun::TileCount(pw, paperW, opt.offsetX());
            const int rowsTurned = printrun::TileCount(ph, paperW, opt.offsetX());
            const int colsTurned = printrun::TileCount(pw, paperH, opt.offsetY());
            // Turns the sheet only if that saves paper: 2 by 2 turned beats 2 by 3 upright, and a
            // tie keeps the present orientation. The turned mode stays in devMode, so the next
            // page is compared starting from it.
            if (rowsTurned * colsTurned < rows * cols && info->devMode) {
                ToggleOrientation(*info->devMode);
                if (dc->ResetDC(*info->devMode)) {
                    ReadDeviceValues(dc, info);
                    paperW = dc->GetDeviceCaps(fw::PHYSICALWIDTH);
                    paperH = dc->GetDeviceCaps(fw::PHYSICALHEIGHT);
                }
                rows = rowsTurned;
                cols = colsTurned;
            }
            // Neighbouring tiles meet without overlap, as the step is the paper less the margin on
            // both sides. With paper 5100 wide and an offset of 100 the step is 4900, and the
            // origins are -100, -5000, -9900; each shift left brings the next strip of the page
            // onto the sheet.
            const int stepX = paperW - 2 * opt.offsetX(), stepY = paperH - 2 * opt.offsetY();
            int originY = -opt.offsetY();
            for (int row = 0; row < rows; ++row) {
                int originX = -opt.offsetX();
                for (int col = 0; col < cols; ++col) {
                    if (dc->StartPage() < 0 || PrintState().cancel)
                        return 1;
                    PreparePrintDC(dc, info);
                    TCDrawContext ctx;
                    m_engine->GetDrawContext(&ctx);
                    ctx.originX = originX;
                    ctx.originY = originY;
                    m_doc->m_printing = 1;
                    m_printing = 1;
                    RunDrawFlags().currentPageNumber = page->m_pageNumber;
                    page->Draw(dc, &ctx, (page->m_pageFlags & TCPage::kShowMaster) != 0, true);
                    if (dc->EndPage() < 0 || !PrintAbortProc(dc, 0))
                        return 1;
                    originX -= stepX;
                }
                originY -= stepY;
            }
            if (status)
                status->SetPos(++step);
            if (PrintState().cancel)
                return 0;
        }
    }
    return 0;
}

// ---- the print sheet's grid preview ---------------------------------------------------------------

QImage CZelView::RenderPagesToBitmaps(fw::DC* memoryDC, TCPrintOptions opt)
{
    constexpr int kDpi = 96, kZoom = 50;
    const int first = opt.previewFirstPage(), last = opt.previewLastPage();
    TCPage* reference = printrun::BodyPageAt(m_doc, first);
    // A null image tells the caller there is no preview; the cancel and abort checks below return
    // the same.
    if (!reference)
        return QImage();
    TCDrawContext ctx;
    ctx.dpiX = ctx.dpiY = kDpi;
    ctx.zoom = kZoom;
    ctx.doc = m_doc;
    ctx.options.SetOutputDefaults();
    const int w = std::max(1, ctx.ToDeviceX(reference->m_paper.m_width));
    const int h = std::max(1, ctx.ToDeviceY(reference->m_paper.m_height));
    const int perSheet = std::clamp<int>(opt.pagesPerSheet(), 1, TCPrintOptions::kMaxPagesPerSheet);
    // All cells take the size of the first page at half scale, and that page's shape alone picks
    // the grid.
    const printrun::Grid grid = printrun::GridFor(perSheet, w <= h);
    fw::ImageDC bitmap(grid.cols * w, grid.rows * h, 0xFFFFFF, kDpi);
    // A given memoryDC supplies only the offsets and resolution; the drawing itself goes to the
    // bitmap.
    fw::DC& device = memoryDC ? *memoryDC : bitmap;
    opt.setOffsets(device.GetDeviceCaps(fw::PHYSICALOFFSETX), device.GetDeviceCaps(fw::PHYSICALOFFSETY));
    opt.setDpi(device.GetDeviceCaps(fw::LOGPIXELSX), device.GetDeviceCaps(fw::LOGPIXELSY));
    const int cellTwipsW = fw::MulDiv(w, 144000, kDpi * 100), cellTwipsH = fw::MulDiv(h, 144000, kDpi * 100);

    const ScopedDrawState state;
    int cell = 0;
    // The cell advances together with p, even past a missing page, which leaves a white cell.
    // Pages beyond perSheet are left out.
    for (int p = first; p <= last && cell < perSheet; ++p, ++cell) {
        if (PrintState().cancel)
            return QImage();
        TCPage* page = printrun::BodyPageAt(m_doc, p);
        if (!page)
            continue;
        const int scale = printrun::GridScale(cellTwipsW, cellTwipsH, page->m_paper.m_width, page->m_paper.m_height);
        opt.setScalePercent(uint16_t(scale));
        ctx.zoom = scale;
        ctx.originX = (cell % grid.cols) * w;
        ctx.originY = (cell / grid.cols) * h;
        ctx.pass = 0;
        RunDrawFlags().currentPageNumber = page->m_pageNumber;
        bitmap.Rectangle(ctx.originX, ctx.originY, ctx.ToDeviceX(page->m_paper.m_width), ctx.ToDeviceY(page->m_paper.m_height));
        page->Draw(&bitmap, &ctx, (page->m_pageFlags & TCPage::kShowMaster) != 0, false);
    }
    if (!PrintAbortProc(&bitmap, 0))
        return QImage();
    bitmap.Flush();
    // The deep copy lets the image outlive the local bitmap, which is destroyed on return.
    return bitmap.image().copy();
}
