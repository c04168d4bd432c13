// The application's print set-up (command 57606): which of the scheduler's printers the jobs
// without a print sheet go to (direct printing, the print-to road), on which paper and which way
// round. The dialog (template 1539) runs through the dialog runner on a TCPrintSetupRecord.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

#include "framework/print/devmode.h"

struct TCPrintSetupRecord {
    static constexpr int kTemplateId = 1539;
    // The scheduler's printers, in its order.
    QStringList printers;
    // In: the printer jobs go to now. Out: the one chosen.
    QString printer;
    // In and out: the paper (a standard paper code) and the orientation the jobs take.
    int16_t paperSize = fw::DMPAPER_A4;
    int16_t orientation = fw::DMORIENT_PORTRAIT;
};

// The papers the set-up offers: standard paper codes, in the order shown.
const std::vector<int16_t>& PrintSetupPapers();

// Runs the set-up; on OK with one of the listed printers chosen, that printer becomes the current
// one and its jobs take the paper and orientation chosen. True when the choice was taken.
bool RunPrintSetup();

// Registers the on-screen dialog with the dialog runner (start-up).
void RegisterPrintSetupDialog();
