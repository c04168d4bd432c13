/*
 * Lets the user choose a printer, paper and orientation, and stores the choice for later print
 * jobs. RunPrintSetup fills a record from the printer list and the cached device mode, passes it
 * to the dialog runner and writes an accepted record back to the shared print state. The
 * registered dialog edits only the record, so a cancelled set-up changes nothing.
 */
#include "app/printsetup.h"

#include <algorithm>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "framework/print/spooler.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "print/printjob.h"

namespace {

// The menu item's text names the dialog: "Print Set&up..." gives "Print Setup".
constexpr int kMenuTextId = 41012;
// The captions of the printer, paper and orientation fields and the two orientations.
constexpr unsigned kPrinterCaption = 22293, kPaperCaption = 22294, kOrientationCaption = 22295, kPortrait = 22296,
                   kLandscape = 22297;

// A mnemonic in brackets goes first: "Setup(&U)..." becomes "Setup". Taking out the ampersand
// before it would leave "Setup(U)".
QString DialogTitle()
{
    QString title = fw::LoadResourceString(kMenuTextId);
    title.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    title.remove(QLatin1Char('&'));
    if (title.endsWith(QLatin1String("...")))
        title.chop(3);
    return title.trimmed();
}

} // namespace

// The order is that of the dialog's paper list, and the first entry, A4, is also what the dialog
// selects when the record's paper is not among these.
const std::vector<int16_t>& PrintSetupPapers()
{
    static const std::vector<int16_t> papers{fw::DMPAPER_A4, fw::DMPAPER_A3, fw::DMPAPER_A5, fw::DMPAPER_B5,
                                             fw::DMPAPER_LETTER, fw::DMPAPER_LEGAL};
    return papers;
}

// True only when the dialog was accepted with a listed printer. The print state is not written
// before both checks have passed.
bool RunPrintSetup()
{
    TCPrintSetupRecord record;
    for (const fw::print::Destination& d : fw::print::ListDestinations())
        record.printers << d.name;
    record.printer = EffectivePrinterName();
    // The printer's own choices so far (the print sheet's or an earlier set-up's).
    if (const std::optional<fw::DevMode> mode = CachedDevMode(record.printer)) {
        record.paperSize = mode->paperSize;
        record.orientation = mode->orientation;
    }
    if (fw::ui::RunDialog(TCPrintSetupRecord::kTemplateId, record) != fw::IDOK)
        return false;
    // Only a printer the scheduler knows is taken.
    if (!record.printers.contains(record.printer))
        return false;
    PrintState().currentPrinter = record.printer;
    // The jobs on that printer take the paper and orientation from now on.
    fw::DevMode mode = CachedDevMode(record.printer).value_or(fw::DevMode{});
    // A device mode's name field holds 32 characters with the terminating zero, hence 31. The
    // search below compares names cut in the same way, so a long name still finds its entry.
    mode.deviceName = record.printer.left(31);
    mode.paperSize = record.paperSize;
    mode.orientation = record.orientation;
    // Only these two bits are added, so whatever else the cached mode had marked as set stays in
    // force.
    mode.fields |= fw::DM_PAPERSIZE | fw::DM_ORIENTATION;
    std::vector<std::optional<fw::DevMode>>& cache = PrintState().devModeCache;
    const auto same = std::find_if(cache.begin(), cache.end(), [&](const std::optional<fw::DevMode>& m) {
        return m && m->deviceName == mode.deviceName;
    });
    // An existing entry is replaced in place, so repeated set-ups of one printer do not pile up
    // entries.
    if (same != cache.end())
        *same = mode;
    else
        cache.push_back(mode);
    return true;
}

// Without a screen the dialog answers Cancel, and RunPrintSetup then returns false.
void RegisterPrintSetupDialog()
{
    fw::ui::RegisterDialog<TCPrintSetupRecord>(TCPrintSetupRecord::kTemplateId, [](TCPrintSetupRecord& record) {
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        QDialog dialog;
        dialog.setWindowTitle(DialogTitle());
        auto* layout = new QVBoxLayout(&dialog);
        auto* form = new QFormLayout;
        auto* printers = new QComboBox(&dialog);
        printers->addItems(record.printers);
        // indexOf gives -1 for a printer that is not listed; max turns that into the first entry.
        printers->setCurrentIndex(std::max(0, int(record.printers.indexOf(record.printer))));
        form->addRow(fw::LoadResourceString(kPrinterCaption), printers);
        auto* papers = new QComboBox(&dialog);
        // The paper code travels as the item's data, so reading the choice back depends on neither
        // the name shown nor its position.
        for (const int16_t code : PrintSetupPapers())
            papers->addItem(fw::DevMode::PageSizeOf(code).name(), int(code));
        papers->setCurrentIndex(std::max(0, papers->findData(int(record.paperSize))));
        form->addRow(fw::LoadResourceString(kPaperCaption), papers);
        auto* orientation = new QComboBox(&dialog);
        orientation->addItem(fw::LoadResourceString(kPortrait), int(fw::DMORIENT_PORTRAIT));
        orientation->addItem(fw::LoadResourceString(kLandscape), int(fw::DMORIENT_LANDSCAPE));
        orientation->setCurrentIndex(record.orientation == fw::DMORIENT_LANDSCAPE ? 1 : 0);
        form->addRow(fw::LoadResourceString(kOrientationCaption), orientation);
        layout->addLayout(form);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        // With no printers there is nothing to accept, so only Cancel is left.
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!record.printers.isEmpty());
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted)
            return int(fw::IDCANCEL);
        // The record is written only after OK. The paper shown is what gets stored, so a paper
        // outside the list is replaced by A4 unless another is picked.
        record.printer = printers->currentText();
        record.paperSize = int16_t(papers->currentData().toInt());
        record.orientation = int16_t(orientation->currentData().toInt());
        return int(fw::IDOK);
    });
}
