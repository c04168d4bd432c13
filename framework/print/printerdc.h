// fw::PrinterDC: the printer device context. A painter context on a QPrinter that writes PDF at
// 600 dots per inch, measured like the printer: its device values come from the page layout of
// the job's device mode with the destination's unprintable margins (from the scheduler; none for
// plain PDF output), so logical (0, 0) is the printable area's top-left corner as on a printer.
// The document calls follow the platform's: StartDoc, StartPage, EndPage, EndDoc or AbortDoc,
// ResetDC between pages for the next page's layout. A job on a queue gets its id from the
// scheduler at StartDoc and is sent at EndDoc; printing to a file writes a temporary file in the
// target's folder that replaces the target at EndDoc. User-interface thread only.
#pragma once

#include <memory>

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QString>

#include "framework/gdi/dc.h"
#include "framework/print/devmode.h"
#include "framework/print/spooler.h"

class QPrinter;

namespace fw {

enum : int { SP_ERROR = -1, SP_APPABORT = -2, SP_USERABORT = -3, SP_OUTOFDISK = -4, SP_OUTOFMEMORY = -5 };

// The painter the context draws with, made before the context: outside a page it paints on a
// one-pixel scratch image, on a page it paints on the printer.
struct PrinterSurface {
    PrinterSurface();
    QImage scratch;
    QPainter painter;
};

class PrinterDC : private PrinterSurface, public PainterDC {
public:
    static constexpr int kResolution = 600;

    // A context for a scheduler destination of that exact name, with the mode given (null: the
    // destination's defaults); null when there is no such destination. With an empty name the
    // context writes PDF files only (print to file), announcing neither copies nor collation.
    static std::unique_ptr<PrinterDC> Create(const QString& destination, const DevMode* mode);
    // The destination's current settings as a device mode (the driver's own, before any choice):
    // its default colour, duplex and paper source with the fields that announce them. False when
    // there is no such destination.
    static bool DestinationMode(const QString& destination, DevMode* out);
    // The job's standard options for a device mode: copies and collation when the mode announces
    // them, colour, duplex and paper source when it sets them (bins past DMBIN_USER name entries
    // of the destination's own source list).
    static print::JobOptions JobOptionsOf(const DevMode& mode, const QStringList& destinationSources);
    ~PrinterDC() override;

    int GetDeviceCaps(int index) const override;
    bool IsPrinting() const override { return true; }

    const QString& Destination() const { return m_destination; }
    const DevMode& Mode() const { return m_mode; }
    // The layout of the next page started.
    QPageLayout PageLayout() const;

    // Starts the document: the job id on a queue (> 0), 1 for output into a file, SP_ERROR when
    // the job cannot start. outputFile empty sends the document to the destination.
    int StartDoc(const QString& docName, const QString& outputFile = QString());
    // > 0 when the page began; SP_ERROR outside a document.
    int StartPage();
    int EndPage();
    // Sends or writes the document; > 0 on success, SP_ERROR when nothing could be delivered
    // (the job is cancelled, the target left as it was).
    int EndDoc();
    int AbortDoc();
    // The device mode for the pages started from now on (orientation, paper); false outside what
    // the device takes.
    bool ResetDC(const DevMode& mode);

    int JobId() const { return m_job; }
    int PagesStarted() const { return m_pages; }
    bool InDocument() const { return m_inDoc; }

private:
    PrinterDC(const QString& destination, const DevMode& mode, const print::Media* media);
    void ApplyLayout();
    void EndPainting();

    QString m_destination;
    DevMode m_mode;
    bool m_hasMedia = false;
    print::Media m_media;
    std::unique_ptr<QPrinter> m_printer;
    bool m_onPrinter = false;
    QString m_docName;
    QString m_target;  // the file asked for, empty on a queue
    QString m_temp;    // where the PDF is written
    int m_job = 0;
    int m_pages = 0;
    bool m_inDoc = false;
    bool m_inPage = false;
};

} // namespace fw
