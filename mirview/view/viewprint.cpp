// The print job of the view: the framework's print sequence with the print settings record, the
// standard page loop, the view's four print overrides and direct printing with its log.
#include "view/zelview.h"

#include <algorithm>

#include <QDateTime>
#include <QFileInfo>

#include "app/filedialog.h"
#include "app/zelapp.h"
#include "caret/selectionset.h"
#include "dialogs/printsheet.h"
#include "dialogs/printstatus.h"
#include "docfile/summaryinfo.h"
#include "docfile/zeldoc.h"
#include "doctools/bookbind.h"
#include "drawing/drawhelpers.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "framework/print/printerdc.h"
#include "framework/print/spooler.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/typeset.h"
#include "print/printjob.h"
#include "print/printrun.h"
#include "print/printselection.h"

namespace {

// These two ids must stay next to each other: BuildPrintCommands enables them through one range
// that runs from the first to the second.
constexpr int kIdFilePrint = 57607;
constexpr int kIdFilePrintDirect = 57608;
constexpr int kMsgPrintFailed = 61702;

QString HeaderFace() { return QString::fromUtf16(u"바탕"); }

// While a selection-only job prints a selected object's page, only the selected frames are drawn.
bool g_printSelectedFrames = false;

} // namespace

// ---- the view's print overrides -----------------------------------------------------------------

bool CZelView::OnPreparePrinting(TCPrintInfo* info)
{
    // Fills in the page range, the options record and the printer DC, and returns true only when
    // the job may go on. Direct and preview jobs take the effective printer without asking; other
    // jobs go through RunPrintSheet, whose result 1 means that a DC was made.
    if (!info || !m_doc)
        return false;
    // The lower bound of 1 keeps the range valid for a document that reports no body pages: 0
    // pages still give 1 to 1.
    info->minPage = 1;
    info->maxPage = std::max<uint16_t>(1, m_doc->GetBodyPageCount());
    if (!info->userData)
        info->userData = TCPrintOptions::Current().Data();
    if (info->preview || info->direct) {
        if (!info->dc) {
            // With no printer to be found, even a direct job falls back on the print sheet, so the
            // user can choose one.
            const QString printer = EffectivePrinterName();
            if (printer.isEmpty())
                return RunPrintSheet(info) == 1;
            info->dc = fw::PrinterDC::Create(printer, info->devMode ? &*info->devMode : nullptr);
            if (!info->dc)
                return false;
        }
        info->fromPage = info->minPage;
        info->toPage = info->maxPage;
        return true;
    }
    // Set before the sheet runs, because RunPrintSheet narrows only minPage and maxPage. fromPage
    // and toPage keep the whole document, and RunPrintJob takes its layout limit from them.
    info->fromPage = info->minPage;
    info->toPage = info->maxPage;
    return RunPrintSheet(info) == 1;
}

void CZelView::ReadDeviceValues(fw::DC* dc, TCPrintInfo* info)
{
    // opt works on the record held by info, not on a copy: OnBeginPrinting reads dpiX and dpiY
    // through its own opt right after this call and needs the values written here.
    TCPrintOptions opt = info->Options();
    opt.setDpi(dc->GetDeviceCaps(fw::LOGPIXELSX), dc->GetDeviceCaps(fw::LOGPIXELSY));
    opt.setOffsets(dc->GetDeviceCaps(fw::PHYSICALOFFSETX), dc->GetDeviceCaps(fw::PHYSICALOFFSETY));
    opt.setPrintableSize(dc->GetDeviceCaps(fw::HORZRES), dc->GetDeviceCaps(fw::VERTRES));
}

void CZelView::OnBeginPrinting(fw::DC* dc, TCPrintInfo* info)
{
    if (!m_doc || !dc || !info)
        return;
    // Both flags stay set for the length of the job. OnEndPrinting clears them, so a job that gets
    // this far must also reach that call.
    m_doc->m_printing = 1;
    m_printing = 1;
    TCPrintOptions opt = info->Options();
    // A fixed resolution replaces the device's own: zoom is 100 and both axes get the same dpi, at
    // least 1. The device values are not read in this case.
    if (opt.fixedResolution()) {
        m_engine->m_zoom = 100;
        m_engine->m_resolutionX = m_engine->m_resolutionY = std::max<int>(1, opt.fixedDpi());
        return;
    }
    // Must come before the resolution is taken from opt below, since this call is what stores the
    // printer's dpi there.
    ReadDeviceValues(dc, info);
    // The print scale travels as the engine's zoom, so 50 percent prints at zoom 50. The floor of
    // 1 keeps a scale of 0 from shrinking everything to nothing.
    m_engine->m_zoom = int16_t(std::max<int>(1, opt.scalePercent()));
    m_engine->m_resolutionX = opt.dpiX();
    m_engine->m_resolutionY = opt.dpiY();
}

void CZelView::PreparePrintDC(fw::DC* dc, TCPrintInfo* info)
{
    // The loops call this twice for a page, before and after StartPage. The zoom has to be set
    // again here because RunPrintJob lays out at 100 and fit-to-paper can change the scale from
    // page to page; outside fixed resolution, the dpi set by OnBeginPrinting is left alone.
    OnPrepareDC(dc, true);
    TCPrintOptions opt = info->Options();
    if (opt.fixedResolution()) {
        m_engine->m_zoom = 100;
        m_engine->m_resolutionX = m_engine->m_resolutionY = std::max<int>(1, opt.fixedDpi());
    } else {
        m_engine->m_zoom = int16_t(std::max<int>(1, opt.scalePercent()));
    }
    // A document with a known page count goes on to its last page.
    info->continuePrinting = true;
}

void CZelView::OnEndPrinting(fw::DC* dc, TCPrintInfo* info)
{
    // Returns the engine from printer to screen measures: the view's own zoom and the screen's
    // dpi. Without this the view would go on laying out and drawing at printer resolution.
    if (m_engine) {
        m_engine->m_zoom = int16_t(m_zoomX);
        m_engine->m_resolutionX = fw::ScreenDC().GetDeviceCaps(fw::LOGPIXELSX);
        m_engine->m_resolutionY = fw::ScreenDC().GetDeviceCaps(fw::LOGPIXELSY);
    }
    if (m_doc)
        m_doc->m_printing = 0;
    m_printing = 0;
}

void CZelView::DrawHeaderTexts(fw::DC* dc, TCPrintInfo* info, int pageNumber)
{
    // Draws the file name and the page number straight in device units, apart from the page's own
    // drawing. The full-path bit only changes which name is used, so set alone it draws nothing.
    TCPrintOptions opt = info->Options();
    const uint8_t flags = opt.headerFlags();
    if (!(flags & (TCPrintOptions::kHeaderFileName | TCPrintOptions::kHeaderPageNumber)))
        return;
    // Turns a printed page number into a position counted from 1. With numbering that starts at 5,
    // page number 7 is position 7 - 5 + 1 = 3.
    TCPage* page = printrun::BodyPageAt(m_doc, pageNumber - printrun::FirstPageNumberOf(m_doc) + 1);
    if (!page)
        return;
    // Lengths are in 1/1440 inch and zoom is in percent, hence the divisor 1440 * 100 = 144000. At
    // zoom 100 and 600 dpi the text height is 200 * 60000 / 144000, about 83 device units.
    const int height = fw::MulDiv(200, m_engine->m_zoom * m_engine->m_resolutionY, 144000);
    TRect r{0, 0, fw::MulDiv(page->m_paper.m_width, m_engine->m_zoom * m_engine->m_resolutionX, 144000),
            fw::MulDiv(page->m_paper.m_height, m_engine->m_zoom * m_engine->m_resolutionY, 144000)};
    // The area loses the unprintable margin on both sides and is then held to the printable size.
    // A paper 4961 units wide with an offset of 100 gives 4761, and a printable width of 4760 cuts
    // that to 4760.
    r.right = std::min(r.right - 2 * opt.offsetX(), opt.printableWidth());
    r.bottom = std::min(r.bottom - 2 * opt.offsetY(), opt.printableHeight());
    if (flags & TCPrintOptions::kHeaderFileName) {
        // The title is cut after its last backslash. Without one, lastIndexOf gives -1, so mid(0)
        // keeps the whole title.
        QString name = (flags & TCPrintOptions::kHeaderFullPath) ? opt.documentPath() : m_doc->GetTitle();
        if (!(flags & TCPrintOptions::kHeaderFullPath))
            name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
        TRect t = r;
        DrawSampleText(*dc, &t, name, height, uint32_t(opt.headerAlign()), 0, 0, 0, HeaderFace(), 1);
    }
    if (flags & TCPrintOptions::kHeaderPageNumber) {
        // Starts from r again, so whatever the file name drawing did to its own rectangle does not
        // carry over.
        TRect t = r;
        const uint32_t align = uint32_t(opt.headerAlign());
        // With the file name at the bottom centre, the number would land on top of it, so its
        // rectangle ends one text height higher. The number itself is drawn with the fixed flags
        // 41 whatever the header alignment is.
        if ((flags & TCPrintOptions::kHeaderFileName) && (align & fw::DT_BOTTOM) && (align & fw::DT_CENTER))
            t.bottom -= height;
        DrawSampleText(*dc, &t, QString::number(pageNumber), height, 41, 0, 0, 0, HeaderFace(), 1);
    }
}

void CZelView::OnPrint(fw::DC* dc, TCPrintInfo* info)
{
    // Draws the page whose number is in info->curPage. The caller must have run PreparePrintDC for
    // this page first, since zoom and resolution are taken from the engine as it stands when the
    // draw context is filled.
    if (!dc || !info || !m_doc || !m_engine)
        return;
    m_doc->m_printing = 1;
    m_printing = 1;
    TCPrintOptions opt = info->Options();
    TCDrawContext ctx;
    m_engine->GetDrawContext(&ctx);
    TCPage* page = printrun::BodyPageAt(m_doc, int(info->curPage) - printrun::FirstPageNumberOf(m_doc) + 1);
    if (!page)
        return;
    // Set before anything is drawn, so that drawing code which asks for the current page number
    // gets this page's.
    RunDrawFlags().currentPageNumber = page->m_pageNumber;
    DrawHeaderTexts(dc, info, int(info->curPage));
    // Banding has no meaning on this device: the page is drawn once.
    ctx.originX = -opt.offsetX();
    // A printer DC starts at the corner of the printable area, not of the paper. Shifting by the
    // negative offset corrects this: with an offset of 100, a point 100 units from the paper's
    // edge lands at device position 0.
    ctx.originY = -opt.offsetY();
    // Frames selected on other pages are skipped, and the page itself with its master content is
    // not drawn at all.
    if (g_printSelectedFrames && m_doc->m_selection) {
        for (TCFrame* frame : m_doc->m_selection->GetFrames())
            if (frame->GetPage() == page)
                frame->Draw(dc, &ctx);
        return;
    }
    page->Draw(dc, &ctx, (page->m_pageFlags & TCPage::kShowMaster) != 0, true);
}

// ---- paper orientation and fit -----------------------------------------------------------------

bool CZelView::TurnPaperForPage(fw::PrinterDC* dc, TCPrintInfo* info, const TCPage* page, bool reread)
{
    // Compares the page's shape with the mode's orientation and resets the DC when they disagree.
    // The result is true when the orientation in info->devMode was changed. Call it between pages,
    // before StartPage, because a DC cannot be reset while a page is open.
    if (!info->devMode || !page)
        return false;
    fw::DevMode& mode = *info->devMode;
    // A square page is neither wide nor tall, so it keeps whatever orientation is set.
    const bool wide = page->m_paper.m_width > page->m_paper.m_height;
    const bool tall = page->m_paper.m_height > page->m_paper.m_width;
    int16_t orientation = mode.orientation;
    if (mode.paperSize >= 1 && mode.paperSize <= 118) {
        // For these two sizes the rule is turned round: a wide page under landscape goes to
        // portrait, and a tall page under portrait goes to landscape.
        if (mode.paperSize == 4 || mode.paperSize == 39) {
            if (wide && mode.orientation == fw::DMORIENT_LANDSCAPE)
                orientation = fw::DMORIENT_PORTRAIT;
            else if (tall && mode.orientation == fw::DMORIENT_PORTRAIT)
                orientation = fw::DMORIENT_LANDSCAPE;
        } else if (wide && mode.orientation == fw::DMORIENT_PORTRAIT) {
            // The usual case: a wide page on a portrait sheet turns the sheet.
            orientation = fw::DMORIENT_LANDSCAPE;
        } else if (tall && mode.orientation == fw::DMORIENT_LANDSCAPE) {
            orientation = fw::DMORIENT_PORTRAIT;
        }
    } else {
        // For other paper sizes the size number does not settle the matter, so the DC's printable
        // area is measured. A wide page on an area of 4760 by 6800 flips the orientation,
        // whichever it was.
        TCPrintOptions opt = info->Options();
        const int w = dc->GetDeviceCaps(fw::HORZRES), h = dc->GetDeviceCaps(fw::VERTRES);
        opt.setPrintableSize(w, h);
        if ((wide && h > w) || (tall && w > h))
            orientation = mode.orientation == fw::DMORIENT_PORTRAIT ? fw::DMORIENT_LANDSCAPE : fw::DMORIENT_PORTRAIT;
    }
    // Leaving here when nothing changes spares a DC reset for every further page of the same
    // shape.
    if (orientation == mode.orientation)
        return false;
    mode.orientation = orientation;
    // The field bit tells the driver that the orientation value is meant to be used.
    mode.fields |= fw::DM_ORIENTATION;
    // Turning the sheet swaps its width and height and can change the margins, so a caller that
    // passes reread gets the dpi, offsets and printable size refreshed.
    if (dc->ResetDC(mode) && reread)
        ReadDeviceValues(dc, info);
    return true;
}

// ---- the standard loop ---------------------------------------------------------------------------

int CZelView::StandardLoop(fw::PrinterDC* dc, TCPrintInfo* info, CPrintStatusDlg* status, int firstNumber)
{
    // Prints one document page per sheet: copies outermost, then pages, then repeats of a page. A
    // result of 1 makes RunPrintJob abort the job; 0 lets it end the document normally. Page
    // variables here hold printed page numbers, and p - n + 1 turns one into a position in the
    // body.
    TCPrintOptions opt = info->Options();
    printrun::Run run = printrun::MakeRun(*info, firstNumber, opt.reverseOrder(), true);
    // Selection only: with an object selected, the page that holds it and its selected frames
    // alone; else a text block, standing alone on its pages while the job runs.
    TCFrame* selected = opt.selectionOnly() && m_doc->m_selection ? m_doc->m_selection->GetFirstFrame() : nullptr;
    // Counted from 1, so 0 is free to mean "no page". A page that IndexOf does not find gives -1 +
    // 1 = 0 as well.
    int firstSelected = selected && selected->GetPage() && m_doc->GetBodyPages()
                            ? m_doc->GetBodyPages()->IndexOf(selected->GetPage()) + 1
                            : 0;
    int lastSelected = firstSelected;
    TCSelectionPrint textSelection(m_doc);
    // The text selection is tried only when no object is selected. If it cannot begin either, 0
    // leaves the run unchanged and the chosen range is printed.
    if (opt.selectionOnly() && !selected && !textSelection.Begin(&firstSelected, &lastSelected))
        firstSelected = 0;
    if (firstSelected > 0) {
        // run.end lies one past the last page. Selected positions 2 to 3 with numbering from 5
        // give start 6 and end 8, so pages 6 and 7 print. The step of 1 also overrides reverse
        // order.
        run.start = firstSelected + firstNumber - 1;
        run.end = lastSelected + firstNumber;
        run.step = 1;
        info->minPage = uint16_t(run.start);
        info->maxPage = uint16_t(run.end - 1);
    }
    // The flag that OnPrint reads is global, so it is tied to a scope: the destructor clears it on
    // every return below, including the early ones after a failed page.
    struct SelectionScope {
        explicit SelectionScope(bool on) { g_printSelectedFrames = on; }
        ~SelectionScope() { g_printSelectedFrames = false; }
    } selectionScope(firstSelected > 0 && (selected || textSelection.DrawsSelectedFrames()));
    // Copies come in two forms. For three pages, two sets print 1 2 3 1 2 3, while two repeats
    // print 1 1 2 2 3 3.
    int sets = 1, repeats = 1;
    printrun::CopiesFrom(info->devMode, opt.copies(), &sets, &repeats);
    const int n = run.first;
    for (int set = 0; set < sets; ++set) {
        if (status) {
            // A page moves the bar twice, once when it is reached and once when it has been drawn.
            // Five pages give a range of 10, and the last drawn page ends at 10.
            status->SetRange(0, 2 * run.Count());
            status->SetPos(0);
        }
        int counter = 1;
        // The test is for inequality, not order, so the same loop runs forwards and backwards. It
        // relies on the step landing exactly on run.end.
        for (int p = run.start; p != run.end; p += run.step) {
            if (status)
                status->SetPos(counter);
            ++counter;
            if (printrun::Skipped(p, opt.oddEvenPages()))
                continue;
            for (int r = 0; r < repeats; ++r) {
                info->curPage = uint32_t(p);
                PreparePrintDC(dc, info);
                if (!info->continuePrinting)
                    break;
                if (status)
                    status->SetPageText(printrun::StatusLine(p - n + 1, run.last() - n + 1));
                info->drawRect = TRect{0, 0, dc->GetDeviceCaps(fw::HORZRES), dc->GetDeviceCaps(fw::VERTRES)};
                if (TCPage* page = printrun::BodyPageAt(m_doc, p - n + 1)) {
                    // Comes before the fit below, which measures the sheet from the DC and needs
                    // it already turned.
                    TurnPaperForPage(dc, info, page, true);
                    if (opt.fitToPaper() == 1) {
                        // Converts the sheet to 1/1440 inch and compares it with the page. A sheet
                        // 4961 units wide at 600 dpi is 11906; a page 16838 wide then gives 71
                        // percent. The smaller of the two ratios wins so that both directions fit,
                        // and a ratio that rounds to 0 is ignored in favour of the other.
                        const int pw = fw::MulDiv(dc->GetDeviceCaps(fw::PHYSICALWIDTH), 1440, std::max(1, opt.dpiX()));
                        const int ph = fw::MulDiv(dc->GetDeviceCaps(fw::PHYSICALHEIGHT), 1440, std::max(1, opt.dpiY()));
                        const int rx = pw == page->m_paper.m_width ? 100 : fw::MulDiv(pw, 100, page->m_paper.m_width);
                        const int ry = ph == page->m_paper.m_height ? 100 : fw::MulDiv(ph, 100, page->m_paper.m_height);
                        opt.setScalePercent(uint16_t(rx == 0 ? ry : ry == 0 ? rx : std::min(rx, ry)));
                    }
                }
                if (dc->StartPage() < 0 || PrintState().cancel)
                    return 1;
                // Needed a second time: the scale just worked out for fit-to-paper reaches the
                // engine's zoom only through this call.
                PreparePrintDC(dc, info);
                OnPrint(dc, info);
                if (status)
                    status->SetPos(counter);
                ++counter;
                // Polled after each finished page, which is where a cancel made while the page was
                // being drawn is noticed.
                if (dc->EndPage() < 0 || !PrintAbortProc(dc, 0))
                    return 1;
            }
            if (PrintState().cancel)
                return 0;
        }
    }
    return 0;
}

// ---- the job ---------------------------------------------------------------------------------------

void CZelView::OnFilePrint(int commandId)
{
    TCPrintInfo info;
    info.userData = TCPrintOptions::Current().Data();
    if (commandId == kIdFilePrintDirect) {
        TCPrintState& s = PrintState();
        // A shell command of 3 names its own printer, so the DC is made here.
        // PrintOpenedBoundDocuments uses the same route for its nested jobs.
        if (s.shellCommand == 3) {
            info.dc = fw::PrinterDC::Create(s.shellPrinter, nullptr);
            if (!info.dc) {
                AppMessageBox(fw::LoadResourceString(kMsgPrintFailed), fw::MB_OK | fw::MB_ICONEXCLAMATION);
                return;
            }
            // Settings cached for this printer replace the first DC with one made from them.
            // Without cached settings the plain DC stays.
            if (std::optional<fw::DevMode> cached = CachedDevMode(s.shellPrinter)) {
                info.devMode = cached;
                info.dc = fw::PrinterDC::Create(s.shellPrinter, &*info.devMode);
            }
        }
        // Also set when no printer was named; OnPreparePrinting then finds the effective printer
        // itself.
        info.direct = true;
    }
    RunPrintJob(info);
}

int CZelView::RunPrintJob(TCPrintInfo& info)
{
    // Runs a whole job: prepare, begin, start the document, lay out, loop, end, restore. Returns 0
    // when nothing was started, StartDoc's positive value for a finished job and SP_ERROR for a
    // failed one.
    if (!m_doc || !m_engine)
        return 0;
    if (!info.userData)
        info.userData = TCPrintOptions::Current().Data();
    TCPrintOptions opt = info.Options();
    bool leftWebLayout = false;
    // Command 4742 is a toggle, so it is sent only if this job left web layout and the document is
    // still out of it. Sent blindly, it could switch the mode the wrong way.
    const auto restoreWeb = [&] {
        if (leftWebLayout && !(m_doc->m_flags & CZelDoc::kWebLayout))
            OnCommand(4742);
    };
    if (m_doc->m_flags & CZelDoc::kWebLayout) {
        OnCommand(4742);
        leftWebLayout = !(m_doc->m_flags & CZelDoc::kWebLayout);
    }
    if (m_doc->m_summaryInfo)
        m_doc->m_summaryInfo->SetLastPrinted();

    if (!OnPreparePrinting(&info) || !info.dc) {
        restoreWeb();
        return 0;
    }
    // The loops take copies and orientation from devMode, and TurnPaperForPage does nothing
    // without one, so the DC's own mode fills the gap.
    if (!info.devMode)
        info.devMode = info.dc->Mode();
    if ((info.flags & PD_PRINTTOFILE) && info.outputFile.isEmpty()) {
        // The output file; the dialog asks before replacing one. Cancel prints nothing.
        CFileDialogEx dialog(false, fw::LoadResourceString(61509), fw::LoadResourceString(61510), 0,
                             fw::LoadResourceString(61511), this);
        dialog.Record().title = fw::LoadResourceString(61512);
        if (dialog.DoModal() != fw::IDOK || dialog.GetPathName().isEmpty()) {
            restoreWeb();
            return 0;
        }
        info.outputFile = dialog.GetPathName();
    }
    const QString jobName = PrintJobName(m_doc->GetTitle());
    fw::PrinterDC* dc = info.dc.get();
    OnBeginPrinting(dc, &info);
    QWidget* main = window();
    // Keeps the user from changing the document under the running job. A view that is its own
    // top-level window is left enabled.
    if (main != this)
        main->setEnabled(false);
    auto status = std::make_unique<CPrintStatusDlg>(this);
    status->SetDocumentName(jobName);
    status->show();

    // Saved and put back around StartDoc so that layout and drawing use the printer resolution
    // from OnBeginPrinting, whatever happens to the engine during the call.
    const int savedX = m_engine->m_resolutionX, savedY = m_engine->m_resolutionY;
    const int started = dc->StartDoc(jobName, (info.flags & PD_PRINTTOFILE) ? info.outputFile : QString());
    m_engine->m_resolutionX = savedX;
    m_engine->m_resolutionY = savedY;
    // Undoes the disabling, the print flags and the status window together. It runs before the
    // failure message is shown, so the message does not come up over a disabled main window.
    const auto closeJob = [&] {
        if (main != this)
            main->setEnabled(true);
        OnEndPrinting(dc, &info);
        status.reset();
    };
    if (started <= 0) {
        closeJob();
        AppMessageBox(fw::LoadResourceString(kMsgPrintFailed), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        restoreWeb();
        return fw::SP_ERROR;
    }
    // Gives DrawHeaderTexts its full path; a document that was never saved has none and uses its
    // title.
    opt.setDocumentPath(m_doc->GetPathName().isEmpty() ? m_doc->GetTitle() : m_doc->GetPathName());
    // The cancel mark is shared between jobs. Left over from an earlier one, it would stop this
    // job at its first page.
    PrintState().cancel = 0;
    // Comes before the layout pass, because new field text can move page breaks.
    if (opt.updateFields() && !(m_doc->m_flags & (0x08000000u | 0x10000000u)) && !m_doc->IsLabelDocument()
        && PrintServices().updateAllFields)
        PrintServices().updateAllFields(*m_doc);
    // Layout is done at zoom 100. The print scale comes back with PreparePrintDC before a page is
    // drawn.
    m_engine->m_zoom = 100;
    m_engine->LayoutUpToPage(std::max(info.fromPage, info.toPage) == printrun::kOpenEnd ? m_doc->GetBodyPageCount()
                                                                               : std::max(info.fromPage, info.toPage));

    int failed = 0;
    {
        // The numbering options take effect for this block only. The first number has to be read
        // inside it, since the loop turns page numbers into positions with that value.
        printrun::NumberingScope numbering(m_doc, opt);
        const int first = printrun::FirstPageNumberOf(m_doc);
        // The first match wins: handout, then grid, then tiles. With one page per sheet the first
        // two are passed over, even when their option is on.
        if (opt.handoutLayout() && opt.pagesPerSheet() > 1)
            failed = PrintLoopPagesPerSheet(dc, &info, status.get());
        else if (opt.gridLayout() && opt.pagesPerSheet() > 1)
            failed = PrintLoopSheetLayout(dc, &info, status.get());
        else if (opt.tilePages())
            failed = PrintLoopTiles(dc, &info, status.get());
        else
            failed = StandardLoop(dc, &info, status.get(), first);
    }
    int result = started;
    if (failed) {
        dc->AbortDoc();
    } else if (dc->EndDoc() < 0) {
        result = fw::SP_ERROR;
    }
    closeJob();

    // Runs after closeJob, so the main window is enabled and the engine is back on screen values
    // before nested jobs begin. Otherwise copies and scale go back to 1 and 100, so the next job
    // does not inherit them.
    if (opt.printBoundDocuments())
        PrintBoundDocuments(&info);
    else {
        opt.setCopies(1);
        opt.setScalePercent(100);
    }
    restoreWeb();
    return failed ? fw::SP_ERROR : result;
}

void CZelView::PrintBoundDocuments(TCPrintInfo* info)
{
    TCPrintOptions opt = info->Options();
    // Cleared first: a bound document's own job must not print its bound documents again (a
    // document bound to itself, or two bound to each other, would never end).
    opt.setPrintBoundDocuments(false);
    TCTypesetInfo* typeset = m_doc->GetTypesetInfo();
    if (!typeset || typeset->GetBookBinding().m_paths.empty() || !PrintServices().printBoundDocument)
        return;
    const TCBookBindArray& binding = typeset->GetBookBinding();
    const int mode = binding.m_mode;
    // The first bound document continues after the last page here. An open-ended range has no last
    // number, so it is worked out: 12 pages numbered from 1 give 12 + 1 = 13.
    int next = int(info->toPage) + 1;
    if (info->toPage == printrun::kOpenEnd)
        next = m_doc->GetBodyPageCount() + printrun::FirstPageNumberOf(m_doc);
    std::vector<QString> done;
    for (const QString& path : binding.m_paths) {
        const QFileInfo fi(path);
        // Regular files only, each once per job.
        if (!fi.isFile() || std::find(done.begin(), done.end(), fi.canonicalFilePath()) != done.end())
            continue;
        // The canonical path resolves links and relative parts, so two spellings of one file count
        // as the same document.
        done.push_back(fi.canonicalFilePath());
        // Mode 2 starts every bound document on an even number, mode 3 on an odd one.
        int start = next;
        // With next at 13, the even mode starts at 14 and the odd mode stays at 13.
        if ((mode == TCBookBindArray::kContinueEven && start % 2) || (mode == TCBookBindArray::kContinueOdd && !(start % 2)))
            ++start;
        // The running number moves on only after a successful print in a numbering mode. A
        // document that fails leaves its numbers to the following one.
        if (PrintServices().printBoundDocument(path, mode, start) && mode > 0)
            next = start;
    }
}

// Prints documents that are already open by sending the direct print command to a view of each.
// For that time it borrows the shared shell command and printer, then puts both back. nextNumber
// is updated in place, so the caller can go on counting from it.
void PrintOpenedBoundDocuments(const std::vector<CZelDoc*>& documents, int mode, int& nextNumber)
{
    // The nested jobs print at once on the current printer, as a print-to command would.
    TCPrintState& state = PrintState();
    const int savedCommand = state.shellCommand;
    const QString savedPrinter = state.shellPrinter;
    const QString printer = EffectivePrinterName();
    if (!printer.isEmpty()) {
        state.shellCommand = 3;
        state.shellPrinter = printer;
    }
    for (CZelDoc* doc : documents) {
        CZelView* view = nullptr;
        // Takes the first listener that is a view. A null document gives an empty list; it and a
        // document without a view are skipped and use up no page numbers.
        for (fw::Document::Listener* l : doc ? doc->GetListeners() : std::vector<fw::Document::Listener*>{})
            if ((view = dynamic_cast<CZelView*>(l)))
                break;
        if (!view)
            continue;
        if (mode > 0) {
            // With nextNumber at 13 and the even mode, the document starts at 14; if it has 5
            // pages, the next one is offered 19.
            if ((mode == TCBookBindArray::kContinueEven && nextNumber % 2)
                || (mode == TCBookBindArray::kContinueOdd && !(nextNumber % 2)))
                ++nextNumber;
            if (TCPageNumberFormat* format = printrun::FirstFormat(doc)) {
                format->SetStartNumber(nextNumber);
                format->SetLength(0);
            }
            nextNumber += doc->GetBodyPageCount();
        }
        view->OnCommand(kIdFilePrintDirect);
    }
    state.shellCommand = savedCommand;
    state.shellPrinter = savedPrinter;
}

// ---- direct printing ---------------------------------------------------------------------------

int CZelView::PrintDirect(const QString& printer, int16_t color, int16_t duplex, int16_t copies, int16_t source)
{
    // Prints the whole document on a named printer without the print sheet, logging each stage.
    // Results: -3 for an unknown printer, -2 when no DC can be made, -4 when the document cannot
    // be started, 0 when there are no printer settings or preparing fails, a negative SP code for
    // an aborted or badly ended job, else StartDoc's positive value.
    const QDateTime now = QDateTime::currentDateTime();
    AppendPrintLog(QString(30, QLatin1Char('-')) + QStringLiteral("\n")
                   + QString::fromUtf16(u"%1년 %2월 %3일 %4시 %5분 %6초\n")
                         .arg(now.date().year())
                         .arg(now.date().month())
                         .arg(now.date().day())
                         .arg(now.time().hour())
                         .arg(now.time().minute())
                         .arg(now.time().second()));
    // Only a destination the scheduler knows by that exact name; never a path or a device.
    fw::print::Destination dest;
    if (printer.isEmpty() || !fw::print::FindDestination(printer, &dest)) {
        AppendPrintLog(QStringLiteral("ERR_PRINTEX_OPENPRINTER_FAILED\n"));
        return -3;
    }
    AppendPrintLog(QStringLiteral("<OpenPrinter>\n"));
    // The driver's current settings, with the given overrides; a negative colour, duplex or
    // source and copies of 0 or less keep the driver's own.
    fw::DevMode mode;
    if (!fw::PrinterDC::DestinationMode(printer, &mode)) {
        AppendPrintLog(QStringLiteral("Device Mode Handle = NULL\n"));
        return 0;
    }
    // Value and field bit go together in these four blocks: the bit marks the value as set for the
    // driver.
    if (copies > 0) {
        mode.copies = copies;
        mode.fields |= fw::DM_COPIES;
    }
    if (color >= 0) {
        mode.color = color;
        mode.fields |= fw::DM_COLOR;
    }
    if (duplex >= 0) {
        mode.duplex = duplex;
        mode.fields |= fw::DM_DUPLEX;
    }
    if (source >= 0) {
        mode.defaultSource = source;
        mode.fields |= fw::DM_DEFAULTSOURCE;
    }
    TCPrintInfo info;
    info.userData = TCPrintOptions::Current().Data();
    info.devMode = mode;
    info.dc = fw::PrinterDC::Create(printer, &mode);
    AppendPrintLog(QStringLiteral("<CreateDC>\n"));
    if (!info.dc) {
        AppendPrintLog(QStringLiteral("ERR_PRINTEX_CREATEDC_FAILED\n"));
        return -2;
    }
    // With direct set and a DC already present, OnPreparePrinting only fills in the range and
    // opens no dialog.
    info.direct = true;
    if (!m_doc || !m_engine || !OnPreparePrinting(&info))
        return 0;
    TCPrintOptions opt = info.Options();
    const QString jobName = m_doc->GetTitle().left(31);
    AppendPrintLog(jobName + QStringLiteral("\n")
                   + QString::fromUtf16(u"%1쪽 ~ %2쪽\n").arg(info.minPage).arg(info.maxPage));
    fw::PrinterDC* dc = info.dc.get();
    AppendPrintLog(QStringLiteral("<DC Attach>\n"));
    OnBeginPrinting(dc, &info);
    AppendPrintLog(QStringLiteral("<OnBeginPrinting>\n"));
    QWidget* main = window();
    if (main != this)
        main->setEnabled(false);
    AppendPrintLog(QStringLiteral("<DC StartDoc>\n"));
    const int started = dc->StartDoc(jobName);
    if (started <= 0) {
        if (main != this)
            main->setEnabled(true);
        OnEndPrinting(dc, &info);
        AppendPrintLog(QStringLiteral("ERR_PRINTEX_STARTDOC_FAILED\n"));
        return -4;
    }
    opt.setDocumentPath(m_doc->GetPathName().isEmpty() ? m_doc->GetTitle() : m_doc->GetPathName());
    PrintState().cancel = 0;
    // No open-ended case is needed here, since OnPreparePrinting has just set both ends from the
    // page count.
    m_engine->LayoutUpToPage(std::max(info.fromPage, info.toPage));

    const int n = printrun::FirstPageNumberOf(m_doc);
    const printrun::Run run = printrun::MakeRun(info, n, opt.reverseOrder(), true);
    int sets = 1, repeats = 1;
    printrun::CopiesFrom(info.devMode, opt.copies(), &sets, &repeats);
    bool abort = false;
    // A break inside the repeat loop leaves that loop alone. The abort flag in the two outer
    // conditions is what ends the rest of the job.
    for (int s = 0; s < sets && !abort; ++s) {
        AppendPrintLog(QStringLiteral("nColCpy = %1\n").arg(s));
        for (int p = run.start; p != run.end && !abort; p += run.step) {
            AppendPrintLog(QStringLiteral("nCurPage = %1\n").arg(p));
            for (int r = 0; r < repeats; ++r) {
                AppendPrintLog(QStringLiteral("nNonColCopy = %1\n").arg(r));
                info.curPage = uint32_t(p);
                AppendPrintLog(QStringLiteral("<OnPrepareDC>\n"));
                PreparePrintDC(dc, &info);
                if (!info.continuePrinting)
                    break;
                info.drawRect = TRect{0, 0, dc->GetDeviceCaps(fw::HORZRES), dc->GetDeviceCaps(fw::VERTRES)};
                // The page is turned as in the standard loop but with reread false, so the stored
                // device values stay as OnBeginPrinting read them.
                if (TCPage* page = printrun::BodyPageAt(m_doc, p - n + 1); page && info.devMode) {
                    const int16_t before = info.devMode->orientation;
                    if (TurnPaperForPage(dc, &info, page, false) && before != info.devMode->orientation)
                        AppendPrintLog(QStringLiteral("<DC ResetDC>\n"));
                }
                AppendPrintLog(QStringLiteral("<DC StartPage>\n"));
                const int sp = dc->StartPage();
                if (sp <= 0) {
                    AppendPrintLog(QStringLiteral("(StartPage) Error Code = %1\n").arg(sp));
                    abort = true;
                    break;
                }
                // Checked after StartPage, so a cancel made while the page was opening still ends
                // in AbortDoc and not in EndDoc.
                if (PrintState().cancel) {
                    abort = true;
                    break;
                }
                AppendPrintLog(QStringLiteral("<OnPrepareDC>\n"));
                PreparePrintDC(dc, &info);
                AppendPrintLog(QStringLiteral("<OnPrint>\n"));
                OnPrint(dc, &info);
                AppendPrintLog(QStringLiteral("<DC EndPage>\n"));
                const int ep = dc->EndPage();
                if (ep < 0) {
                    // The spooler's errors run from -1 to -5, so the index is -ep - 1: -4 gives 3,
                    // SP_OUTOFDISK. Lower values have no entry and are logged as unknown.
                    static const char* const kNames[] = {"SP_ERROR", "SP_APPABORT", "SP_USERABORT", "SP_OUTOFDISK",
                                                         "SP_OUTOFMEMORY"};
                    AppendPrintLog(ep >= -5 ? QStringLiteral("(EndPage) %1\n").arg(QLatin1String(kNames[-ep - 1]))
                                            : QStringLiteral("(EndPage) Unknown Error\n"));
                    abort = true;
                    break;
                }
                if (!PrintAbortProc(dc, 0)) {
                    abort = true;
                    break;
                }
            }
            if (PrintState().cancel)
                break;
        }
    }
    int result = started;
    if (abort) {
        AppendPrintLog(QStringLiteral("<DC AbortDoc>\n"));
        dc->AbortDoc();
        // The job was cancelled at the scheduler: the caller must not take it for a printed one.
        result = fw::SP_OUTOFMEMORY;
    } else {
        AppendPrintLog(QStringLiteral("<DC EndDoc>\n"));
        if (dc->EndDoc() < 0)
            result = fw::SP_OUTOFMEMORY;
    }
    if (main != this)
        main->setEnabled(true);
    AppendPrintLog(QStringLiteral("<OnEndPrinting>\n"));
    OnEndPrinting(dc, &info);
    AppendPrintLog(QStringLiteral("<DC Detach>\n"));
    // These options outlive the job, so they return to their neutral values for the next one.
    opt.setCopies(1);
    opt.setScalePercent(100);
    return result;
}

// ---- commands -------------------------------------------------------------------------------------

void CZelView::BuildPrintCommands()
{
    m_commands.On(kIdFilePrint, [this](int) { OnFilePrint(kIdFilePrint); });
    m_commands.On(kIdFilePrintDirect, [this](int) { OnFilePrint(kIdFilePrintDirect); });
    m_commands.OnUpdateRange(kIdFilePrint, kIdFilePrintDirect, [this](fw::ui::CmdUI& ui) {
        ui.Enable(m_doc && !(m_doc->m_flags2 & 0x10) && !InPlace());
    });
    // Both ids lead to one handler, which enters or leaves depending on the document's
    // m_inViewPreview. The update rules differ: 4094 is enabled only while the preview is on.
    m_commands.On(57609, [this](int) { OnFilePrintPreview(); });
    m_commands.On(4094, [this](int) { OnFilePrintPreview(); });
    m_commands.OnUpdate(57609, [this](fw::ui::CmdUI& ui) { ui.Enable(m_doc && !(m_doc->m_flags2 & 0x10) && !InPlace()); });
    m_commands.OnUpdate(4094, [this](fw::ui::CmdUI& ui) { ui.Enable(m_doc && !InPlace() && m_doc->m_inViewPreview); });
    // The preview's two options: the magnifier, and the printable-area display (repainted).
    m_commands.On(4092, [this](int) {
        if (m_doc && InPrintPreview())
            m_doc->m_previewMagnifier = m_doc->m_previewMagnifier ? 0 : 1;
    });
    m_commands.On(4093, [this](int) {
        if (!m_doc || !InPrintPreview())
            return;
        m_doc->m_showPrintableArea = m_doc->m_showPrintableArea ? 0 : 1;
        InvalidateClientRect(nullptr, false);
    });
    // Outside the preview no check is set at all, neither on nor off, so the button's state is
    // left alone.
    m_commands.OnUpdate(4092, [this](fw::ui::CmdUI& ui) {
        if (InPrintPreview())
            ui.SetCheck(m_doc->m_previewMagnifier != 0);
    });
    m_commands.OnUpdate(4093, [this](fw::ui::CmdUI& ui) {
        if (InPrintPreview())
            ui.SetCheck(m_doc->m_showPrintableArea != 0);
    });
}

// ---- the print sheet -------------------------------------------------------------------------------

int CZelView::RunPrintSheet(TCPrintInfo* info)
{
    // Shows the print sheet and carries its answers into info and the options. Returns 1 when info
    // holds a DC ready to print and 2 otherwise; OnPreparePrinting goes on only with 1.
    TCPrintOptions opt = info->Options();
    // Shared way out for a cancelled or failed sheet. It resets the options that would otherwise
    // affect a later job which does not ask.
    const auto refuse = [&] {
        opt.setCopies(1);
        opt.setPrintBoundDocuments(false);
        opt.setScalePercent(100);
        return 2;
    };
    if (PrintState().currentPrinter.isEmpty()) {
        const QString printer = fw::print::DefaultDestinationName();
        // Gives up only when there is neither a default nor any other printer. With printers but
        // no default, the sheet still opens with an empty current printer.
        if (printer.isEmpty() && fw::print::ListDestinations().empty()) {
            AppMessageBox(fw::LoadResourceString(21463), fw::MB_OK | fw::MB_ICONEXCLAMATION);
            return 2;
        }
        PrintState().currentPrinter = printer;
    }
    TCPrintSheetRecord r;
    r.currentPrinter = PrintState().currentPrinter;
    r.pageCount = m_doc->GetBodyPageCount();
    r.currentPage = m_engine ? std::max(1, m_engine->GetCurrentPageNumber(false)) : 1;
    r.collate = opt.collate();
    r.doc = m_doc;
    r.view = this;
    if (TCTypesetInfo* typeset = m_doc->GetTypesetInfo())
        r.boundDocuments = typeset->GetBookBinding().m_paths;
    if (fw::ui::RunDialog(TCPrintSheet::kTemplate, r) != fw::IDOK || r.printer.isEmpty())
        return refuse();
    // The ends may be typed in either order: 9 to 3 prints 3 to 9. A job with bound documents
    // keeps the full range set by OnPreparePrinting.
    if (!r.bound) {
        info->minPage = uint16_t(std::min(r.from, r.to));
        info->maxPage = uint16_t(std::max(r.from, r.to));
    }
    // The printer's mode as its properties left it, else the destination's own.
    fw::DevMode mode;
    if (r.mode) {
        mode = *r.mode;
    } else if (!fw::PrinterDC::DestinationMode(r.printer, &mode)) {
        return refuse();
    }
    mode.collate = r.collate ? 1 : 0;
    mode.copies = int16_t(r.copies);
    // A driver that does not offer both collating and copies is asked for a single copy. The
    // number wanted, say 3, is still kept in the options below, where the job's loops take it into
    // account.
    if (r.collate && (mode.fields & (fw::DM_COLLATE | fw::DM_COPIES)) != (fw::DM_COLLATE | fw::DM_COPIES))
        mode.copies = 1;
    if (r.toFile && !r.bound)
        info->flags |= PD_PRINTTOFILE;
    info->devMode = mode;
    info->dc = fw::PrinterDC::Create(r.printer, &mode);
    if (!info->dc)
        return refuse();
    // Options are written only once the DC exists, so a refused sheet leaves the rest of the
    // earlier choices as they were.
    opt.setCopies(uint16_t(std::max(1, r.copies)));
    opt.setOddEvenPages(uint8_t(std::clamp(r.oddEven, 0, 2)));
    // A scale of its own, held to 10 to 400, counts only in size mode 2. In mode 1 the 100 is a
    // starting value that StandardLoop replaces page by page.
    opt.setScalePercent(uint16_t(r.sizeMode == 2 ? std::clamp(r.scale, 10, 400) : 100));
    opt.setSelectionOnly(r.selection && r.hasSelection);
    opt.setCollate(r.collate);
    opt.setFitToPaper(uint8_t(r.sizeMode));
    opt.setTilePages(r.tiles);
    opt.setReverseOrder(r.reverse);
    opt.setHandoutLayout(r.handouts);
    opt.setUseFirstPageNumber(r.firstNumberOn);
    opt.setFirstPageNumber(int16_t(r.firstNumber));
    // Without handouts or a grid this is 1, which is how RunPrintJob knows to pass over both
    // several-page loops.
    opt.setPagesPerSheet(int8_t(r.perSheetOn || r.handouts ? std::clamp(r.perSheet, 2, 25) : 1));
    opt.setGridLayout(r.perSheetOn);
    opt.setPrintBoundDocuments(r.bound);
    opt.setUseBanding(r.banding);
    opt.setUpdateFields(r.updateFields);
    opt.setHeaderFlags(uint8_t((r.fileName ? 1 : 0) | (r.fullPath ? 2 : 0) | (r.pageNumbers ? 4 : 0)));
    opt.setHeaderAlign(TCPrintOptions::HeaderAlignForPosition(r.position));
    // The display in the preview depends on the printer, which may have just changed, so it is
    // repainted.
    if (m_doc->m_inViewPreview && m_doc->m_showPrintableArea)
        InvalidateClientRect(nullptr, false);
    return 1;
}
