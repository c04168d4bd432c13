/*
 * Turns drawing calls into a PDF and delivers it to a print queue or a file. One painter serves
 * the whole life of the context: it rests on a scratch image, moves to the printer at the first
 * page of a document and returns when the document ends or is aborted. StartDoc must come first;
 * it sets up the temporary file and, for a queue, the job that EndDoc completes or cancels. Page
 * measurements are derived from the device mode and the media margins, so a layout change shows up
 * in them without separate bookkeeping.
 */
#include "framework/print/printerdc.h"

#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

namespace fw {

namespace {
// With portrait margins left 10, top 20, right 30, bottom 40, the landscape page gets left 20, top
// 30, right 40, bottom 10.
QMarginsF MarginsOf(const print::Media& m, bool landscape)
{
    // Landscape pages are the portrait sheet turned a quarter to the left.
    return landscape ? QMarginsF(m.top, m.right, m.bottom, m.left) : QMarginsF(m.left, m.top, m.right, m.bottom);
}
} // namespace

std::unique_ptr<PrinterDC> PrinterDC::Create(const QString& destination, const DevMode* mode)
{
    DevMode m = mode ? *mode : DevMode{};
    if (destination.isEmpty()) {
        m.fields &= ~(DM_COPIES | DM_COLLATE);
        return std::unique_ptr<PrinterDC>(new PrinterDC(QString(), m, nullptr));
    }
    if (!print::FindDestination(destination))
        return nullptr;
    if (!mode)
        DestinationMode(destination, &m);
    print::Media media;
    const bool known = print::DestinationMedia(destination, &media);
    // Without known media the context still works, with zero margins.
    return std::unique_ptr<PrinterDC>(new PrinterDC(destination, m, known ? &media : nullptr));
}

bool PrinterDC::DestinationMode(const QString& destination, DevMode* out)
{
    if (!out || !print::FindDestination(destination))
        return false;
    // Filled in a local first, so that out stays untouched when the destination does not exist.
    // Colour and duplex are announced even when the capabilities cannot be read; the job then asks
    // for the DevMode defaults, colour and one-sided.
    DevMode m;
    m.deviceName = destination.left(31);
    m.fields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE | DM_COLOR | DM_DUPLEX;
    print::Capabilities caps;
    if (print::DestinationCapabilities(destination, &caps)) {
        if (!caps.colorModeDefault.isEmpty())
            m.color = DevMode::ColorOf(caps.colorModeDefault);
        if (!caps.sidesDefault.isEmpty())
            m.duplex = DevMode::DuplexOf(caps.sidesDefault);
        // Bin 0 means the default source has no number, so the field stays unset and the job names
        // no source.
        if (const int16_t bin = DevMode::SourceOf(caps.mediaSourceDefault, caps.mediaSources)) {
            m.defaultSource = bin;
            m.fields |= DM_DEFAULTSOURCE;
        }
    }
    *out = m;
    return true;
}

// A choice whose field is not set keeps the value a fresh JobOptions has. A copy count of 0 or
// less is sent as 1.
print::JobOptions PrinterDC::JobOptionsOf(const DevMode& mode, const QStringList& destinationSources)
{
    print::JobOptions options;
    if (mode.fields & DM_COPIES)
        options.copies = std::max<int>(1, mode.copies);
    options.collate = (mode.fields & DM_COLLATE) && mode.collate;
    if (mode.fields & DM_COLOR)
        options.colorMode = DevMode::ColorModeKeyword(mode.color);
    if (mode.fields & DM_DUPLEX)
        options.sides = DevMode::SidesKeyword(mode.duplex);
    if (mode.fields & DM_DEFAULTSOURCE)
        options.mediaSource = DevMode::SourceKeyword(mode.defaultSource, destinationSources);
    return options;
}

// The painter is active from the start, so PainterDC gets a usable one before any page exists. It
// is declared after the image and therefore destroyed before it.
PrinterSurface::PrinterSurface() : scratch(1, 1, QImage::Format_RGB32)
{
    painter.begin(&scratch);
}

PrinterDC::PrinterDC(const QString& destination, const DevMode& mode, const print::Media* media)
    : PainterDC(&(PrinterSurface::painter), nullptr), m_destination(destination), m_mode(mode),
      m_hasMedia(media != nullptr), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    if (media)
        m_media = *media;
    SetTechnology(DT_RASPRINTER);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setResolution(kResolution);
    // Keeps the painter's origin at the corner of the printable area, matching the paint rectangle
    // used as the device size.
    m_printer->setFullPage(false);
    m_printer->setCreator(QStringLiteral("mirview"));
    ApplyLayout();
}

PrinterDC::~PrinterDC()
{
    // The painter may still be on m_printer, which is destroyed before the base that holds the
    // painter; aborting moves it back to the scratch image first.
    if (m_inDoc)
        AbortDoc();
}

QPageLayout PrinterDC::PageLayout() const
{
    const bool landscape = m_mode.orientation == DMORIENT_LANDSCAPE;
    return QPageLayout(DevMode::PageSizeOf(m_mode.paperSize), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       m_hasMedia ? MarginsOf(m_media, landscape) : QMarginsF(), QPageLayout::Point);
}

void PrinterDC::ApplyLayout()
{
    QPageLayout layout = PageLayout();
    layout.setMinimumMargins(QMarginsF());
    m_printer->setPageLayout(layout);
    const QRect paint = layout.paintRectPixels(kResolution);
    SetDeviceResolution(kResolution, kResolution);
    SetDeviceSize(paint.width(), paint.height());
}

int PrinterDC::GetDeviceCaps(int index) const
{
    const QPageLayout layout = PageLayout();
    const QRect full = layout.fullRectPixels(kResolution);
    const QRect paint = layout.paintRectPixels(kResolution);
    switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZRES: return paint.width();
    case VERTRES: return paint.height();
    case PHYSICALWIDTH: return full.width();
    case PHYSICALHEIGHT: return full.height();
    case PHYSICALOFFSETX: return paint.left();
    case PHYSICALOFFSETY: return paint.top();
    // Pixels to whole millimetres, rounded: 4958 pixels are 209.9 mm, reported as 210.
    case HORZSIZE: return int(paint.width() * 25.4 / kResolution + 0.5);
    case VERTSIZE: return int(paint.height() * 25.4 / kResolution + 0.5);
    default: return DC::GetDeviceCaps(index);
    }
}

int PrinterDC::StartDoc(const QString& docName, const QString& outputFile)
{
    if (m_inDoc)
        return SP_ERROR;
    m_docName = docName;
    m_target = outputFile;
    m_pages = 0;
    // Cleared so that a document written to a file cannot cancel the job of an earlier one.
    m_job = 0;
    // The PDF goes first to a file of our own: beside the target, so that the finished file
    // replaces the target in one step, or in the temporary folder for the scheduler.
    const QString folder = outputFile.isEmpty() ? QDir::tempPath() : QFileInfo(outputFile).absolutePath();
    QTemporaryFile temp(folder + QStringLiteral("/.mirprint-XXXXXX.pdf"));
    // The object goes away when this method returns, but the file must stay for the printer to
    // write to by name.
    temp.setAutoRemove(false);
    if (!temp.open())
        return SP_ERROR;
    m_temp = temp.fileName();
    temp.close();
    if (outputFile.isEmpty()) {
        if (m_destination.isEmpty()) {
            QFile::remove(m_temp);
            return SP_ERROR;
        }
        // A bin of the destination's own list needs that list to be named.
        print::Capabilities caps;
        if ((m_mode.fields & DM_DEFAULTSOURCE) && m_mode.defaultSource >= DMBIN_USER)
            print::DestinationCapabilities(m_destination, &caps);
        // The job is created only after the temporary file exists, so a failure there leaves no
        // job on the queue.
        m_job = print::CreateJob(m_destination, docName, JobOptionsOf(m_mode, caps.mediaSources));
        if (m_job <= 0) {
            QFile::remove(m_temp);
            return SP_ERROR;
        }
    }
    // Name and output file are set before the painter begins on the printer, which happens at the
    // first StartPage.
    m_printer->setDocName(docName);
    m_printer->setOutputFileName(m_temp);
    m_inDoc = true;
    return m_job > 0 ? m_job : 1;
}

int PrinterDC::StartPage()
{
    if (!m_inDoc)
        return SP_ERROR;
    if (m_inPage)
        EndPage();
    Flush();
    // Beginning on the printer opens the first page by itself; only later pages need newPage().
    if (!m_onPrinter) {
        // The same painter moves from the scratch image to the printer: the context keeps it.
        PrinterSurface::painter.end();
        if (!PrinterSurface::painter.begin(m_printer.get())) {
            // On failure the painter goes back to the scratch image, so the context keeps an
            // active painter.
            PrinterSurface::painter.begin(&scratch);
            return SP_ERROR;
        }
        m_onPrinter = true;
    } else if (!m_printer->newPage()) {
        return SP_ERROR;
    }
    // Picks up a layout that ResetDC changed while the previous page was still open.
    const QRect paint = PageLayout().paintRectPixels(kResolution);
    SetDeviceSize(paint.width(), paint.height());
    // A new page starts with the device's own clip: the whole printable area.
    SelectClipRgn(nullptr);
    m_inPage = true;
    ++m_pages;
    return 1;
}

int PrinterDC::EndPage()
{
    if (!m_inPage)
        return SP_ERROR;
    Flush();
    // No page break is made here; the next StartPage makes it, so the document does not end with
    // an empty sheet.
    m_inPage = false;
    return 1;
}

void PrinterDC::EndPainting()
{
    Flush();
    m_inPage = false;
    if (!m_onPrinter)
        return;
    // Ending the painter completes the PDF, so this must run before the file is renamed or sent.
    PrinterSurface::painter.end();
    PrinterSurface::painter.begin(&scratch);
    m_onPrinter = false;
}

int PrinterDC::EndDoc()
{
    if (!m_inDoc)
        return SP_ERROR;
    EndPainting();
    m_inDoc = false;
    int result = SP_ERROR;
    // A document without pages counts as a failure: its job is cancelled and the target is not
    // touched.
    if (m_pages > 0) {
        if (!m_target.isEmpty()) {
            // rename() replaces the target in one step; a failure leaves it as it was.
            if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) == 0)
                result = 1;
        } else if (print::SendPdf(m_destination, m_job, m_temp, m_docName)) {
            result = m_job;
        }
    }
    if (result < 0 && m_job > 0)
        print::CancelJob(m_destination, m_job);
    // After a successful rename there is nothing left under this name; in the other cases this
    // clears the temporary file.
    QFile::remove(m_temp);
    return result;
}

int PrinterDC::AbortDoc()
{
    if (!m_inDoc)
        return SP_ERROR;
    EndPainting();
    m_inDoc = false;
    if (m_job > 0)
        print::CancelJob(m_destination, m_job);
    QFile::remove(m_temp);
    return 1;
}

bool PrinterDC::ResetDC(const DevMode& mode)
{
    // Any value other than landscape becomes portrait. Copies, colour, duplex and source keep what
    // the context was created with.
    m_mode.orientation = mode.orientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    m_mode.paperSize = mode.paperSize;
    m_mode.fields |= mode.fields & (DM_ORIENTATION | DM_PAPERSIZE);
    QPageLayout layout = PageLayout();
    layout.setMinimumMargins(QMarginsF());
    if (!m_printer->setPageLayout(layout))
        return false;
    // An open page keeps its device size; the next StartPage sets the new one.
    if (!m_inPage) {
        const QRect paint = layout.paintRectPixels(kResolution);
        SetDeviceSize(paint.width(), paint.height());
    }
    return true;
}

} // namespace fw
