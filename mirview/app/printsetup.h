// The application's print set-up (command 57606): which of the scheduler's printers the jobs
// without a print sheet go to (direct printing, the print-to road). The dialog (template 1539)
// runs through the dialog runner on a TCPrintSetupRecord. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

struct TCPrintSetupRecord {
    static constexpr int kTemplateId = 1539;
    // The scheduler's printers, in its order.
    QStringList printers;
    // In: the printer jobs go to now. Out: the one chosen.
    QString printer;
};

// Runs the set-up; on OK with one of the listed printers chosen, that printer becomes the current
// one. True when the choice was taken.
bool RunPrintSetup();

// Registers the on-screen dialog with the dialog runner (start-up).
void RegisterPrintSetupDialog();
