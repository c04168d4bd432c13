#include "app/printsetup.h"

#include <algorithm>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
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

bool RunPrintSetup()
{
    TCPrintSetupRecord record;
    for (const fw::print::Destination& d : fw::print::ListDestinations())
        record.printers << d.name;
    record.printer = EffectivePrinterName();
    if (fw::ui::RunDialog(TCPrintSetupRecord::kTemplateId, record) != fw::IDOK)
        return false;
    // Only a printer the scheduler knows is taken.
    if (!record.printers.contains(record.printer))
        return false;
    PrintState().currentPrinter = record.printer;
    return true;
}

void RegisterPrintSetupDialog()
{
    fw::ui::RegisterDialog<TCPrintSetupRecord>(TCPrintSetupRecord::kTemplateId, [](TCPrintSetupRecord& record) {
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        QDialog dialog;
        dialog.setWindowTitle(DialogTitle());
        auto* layout = new QVBoxLayout(&dialog);
        auto* printers = new QComboBox(&dialog);
        printers->addItems(record.printers);
        printers->setCurrentIndex(std::max(0, int(record.printers.indexOf(record.printer))));
        layout->addWidget(printers);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!record.printers.isEmpty());
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted)
            return int(fw::IDCANCEL);
        record.printer = printers->currentText();
        return int(fw::IDOK);
    });
}
