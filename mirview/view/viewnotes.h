// The view's note and header commands: 4248 headers and footers (the header/footer sheet, then the
// frames of the chosen pages made, copied or removed with one undo step 8495), 4249 and 4250
// insert an endnote or a footnote, 4251 the note settings sheet. The sheets themselves are the
// dialogs of templates 566 and 521 (dialogs/notesheets.cpp); these handlers fill their records
// and carry out what they answer. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "drawing/drawbasic.h"
#include "model/typeset.h"

namespace fw::ui {
class CommandMap;
}
class CZelView;
class TCZelOp;

// One page of the note settings sheet: the members it edits (from one TCNote).
struct TCNotePageValues {
    int separatorShown = 0;  // 10071
    int secondFlag = 0;      // 10072
    int numberStyle = 0;     // 100
    QString format;          // 10011
    int startNumber = 1;     // 10012
    int32_t spacing = 57;    // 1021, twips
    int32_t secondDistance = 0; // 1023, twips
    int numberingMode = 0;   // 10051 (continuous) / 10052 (restart on every page)
    int placement = 0;       // 10053 / 10054
    TCDrawLine separator;    // 10001 edits it
    int changedSeparator = 0;
};

struct TCNoteSheetRecord {
    static constexpr int kTemplate = 521; // the footnote page's; the sheet's first page
    static constexpr int kCaption = 21708;
    TCNotePageValues footnote, endnote;
};

struct TCHeaderFooterSheetRecord {
    static constexpr int kTemplate = 566; // the apply page's; the sheet's first page
    static constexpr int kRemove = 4096;  // the sheet's third button
    // Apply page.
    int firstPage = 1, currentPage = 1, lastPage = 1;
    uint8_t currentKind = 0, oddEven = 0;
    int firstKind = 0, secondKind = 0; // 1012, 1013
    int from = 1, to = 1;              // 10011, 10012
    int what = 2;                      // 10051-10053: header, footer, both
    int where = 0;                     // 10054-10056: current page, all pages, the range
    // Option page.
    int32_t footerMaximum = 0, headerMaximum = 0;
    TCHeaderFooter header, footer;
    int which = 2;                     // 10051-10053
};

void AddNoteCommands(CZelView& view, fw::ui::CommandMap& map);

// The sheets' values from the document and the page, and back.
void FillNoteSheet(CZelDoc* doc, TCNoteSheetRecord& record);
// Stores what the sheet answered; with notes in the document the areas and the endnotes follow
// and the text is laid out again. 1 when something changed.
int ApplyNoteSettings(TCZelOp& op, const TCNoteSheetRecord& record);
void FillHeaderFooterSheet(TCZelOp& op, TCHeaderFooterSheetRecord& record);
// Carries out the sheet's answer (IDOK applies, kRemove removes). 1 when the document changed.
int ApplyHeaderFooterChoice(TCZelOp& op, const TCHeaderFooterSheetRecord& record, int result);
// The command handlers themselves (they run the sheets through the dialog runner).
int RunNoteSettingsCommand(TCZelOp& op);
int RunHeaderFooterCommand(TCZelOp& op);
// 4249 and 4250: the note's frame id, recorded with its "FrameID" variable while macros record.
int InsertNoteCommand(TCZelOp& op, bool footnote);
// Whether 4249 and 4250 may run.
bool CanRunNoteCommand(TCZelOp& op);
