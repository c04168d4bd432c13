// What a print job carries and what outlives it: the print info (the printer context, its device
// mode, the page range and the print settings the job reads), the process-wide cancel flag and
// status dialog the abort procedure serves, the device-mode cache of the print sheet's printers,
// the current printer name and the print-to request of the command line. User-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "framework/print/devmode.h"
#include "framework/print/printerdc.h"
#include "model/modeltypes.h"
#include "print/printoptions.h"

class CPrintStatusDlg;
class CZelDoc;
namespace fw {
class DC;
}

enum : uint32_t { PD_PRINTTOFILE = 0x00000020 };

struct TCPrintInfo {
    std::unique_ptr<fw::PrinterDC> dc;
    std::optional<fw::DevMode> devMode;
    uint32_t flags = 0;
    uint16_t fromPage = 1, toPage = 0xFFFF, minPage = 1, maxPage = 0xFFFF;
    bool preview = false;
    bool direct = false;
    bool continuePrinting = true;
    uint32_t curPage = 1;
    TRect drawRect;
    // The print settings block the job reads and writes (the options object's during a job).
    uint8_t* userData = nullptr;
    // The file PD_PRINTTOFILE writes into (asked for when empty).
    QString outputFile;

    TCPrintOptions Options() const { return TCPrintOptions(userData); }
};

struct TCPrintState {
    // Set by the status dialog's Cancel, cleared when a job starts.
    int32_t cancel = 0;
    CPrintStatusDlg* statusDialog = nullptr;
    // One entry per printer of the print sheet's list, in its order; empty entries have none.
    std::vector<std::optional<fw::DevMode>> devModeCache;
    QString currentPrinter;
    // The command line's print-to request (shell command 3 and its printer name).
    int shellCommand = 0;
    QString shellPrinter;
};
TCPrintState& PrintState();
// The print sheet's cached settings of a printer (matched on the first 31 characters of its name,
// as a device name holds no more); none when it has none.
inline std::optional<fw::DevMode> CachedDevMode(const QString& printer)
{
    for (const std::optional<fw::DevMode>& mode : PrintState().devModeCache)
        if (mode && mode->deviceName == printer.left(31))
            return mode;
    return std::nullopt;
}

// Later subsystems the job calls when they are there; each is skipped while unset.
struct TCPrintServices {
    // Field update before printing (view command 4154): every field of the document.
    std::function<void(CZelDoc&)> updateAllFields;
    // Opens a bound document, numbers it from nextNumber by the binding mode (advancing it by
    // the document's pages), runs its view's 57608 and closes it; false when it did not open.
    std::function<bool(const QString& path, int mode, int& nextNumber)> printBoundDocument;
};
TCPrintServices& PrintServices();

// The printing side of bound documents: documents the shell has opened are printed one after the
// other through their first view's 57608 on the current printer. With a binding mode above 0 each
// is numbered on from nextNumber (mode 2 starts every one on an even number, mode 3 on an odd
// one) and nextNumber moves past its pages; mode 0 keeps their own numbering. Documents without a
// view are skipped. The opener of printBoundDocument calls this for the document it opened.
void PrintOpenedBoundDocuments(const std::vector<CZelDoc*>& documents, int mode, int& nextNumber);

// The abort procedure: while the cancel flag is clear, lets the waiting events run (the status
// dialog's Cancel among them); true while the job may go on.
bool PrintAbortProc(fw::DC* dc, int code);

// The job name: the title, cut to 30 characters followed by "..." when longer.
QString PrintJobName(const QString& title);

// Where jobs without a sheet go: the current printer, else the scheduler's default.
QString EffectivePrinterName();

// The direct-printing log: mirview/PrintOut.log in the per-user state folder, UTF-16LE entries
// without a byte-order mark, appended, capped at 1 MiB (the full file becomes PrintOut.log.1).
QString PrintLogPath();
void AppendPrintLog(const QString& text);
// Test support: the folder the log goes to (empty: the per-user state folder).
void SetPrintLogFolderForTesting(const QString& folder);

// The state line of a printer as the print sheet shows it: default mark, paused mark, then the
// number of waiting jobs of a paused printer, or the ready text.
QString PrinterStateText(const QString& printer);
