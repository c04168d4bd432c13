// The records the bullet and numbering dialogs exchange with the editing engine: the
// bullets-and-numbering sheet, the numbering dialog, the numbering style dialog and the level and
// indent dialog. Each dialog is run by its template id through the dialog runner; the record goes
// in filled and comes back changed on OK.
#pragma once

#include <memory>

#include "dialogs/bullet.h"

// What every bullet dialog edits: a bullet, the level shown and a start number.
struct TCBulletDialogRecord {
    TCBullet bullet;
    int level = 0;
    int startNumber = 1;
    // Sheet: the numbering page was used (else the bullet page).
    bool numberingPage = false;
    // Numbering dialog: the start-number options are shown; the start option was set.
    bool startOptions = false;
    bool useStart = false;
    // Numbering dialog: the style chosen (and the one chosen before it); menu bitmaps to refresh.
    int chosenStyle = -1;
    bool refreshMenus = false;
    // Level dialog: the style index of the edited copy (11 to 23 are the default list's).
    int styleIndex = 0;
};

namespace bulletdlg {
constexpr int kSheet = 4329;          // bullets-and-numbering sheet, caption 21892
constexpr int kNumbering = 4333;      // numbering dialog (4346 with start options)
constexpr int kNumberingStyle = 4332; // the number to start with
constexpr int kLevel = 4347;          // level and indent dialog
} // namespace bulletdlg
