// The records of the view's character and paragraph format dialogs, run through the dialog
// runner by their commands' numbers. The dialogs themselves belong to the formatting dialogs;
// until they register, the runner answers Cancel and the commands change nothing.
#pragma once

#include <cstdint>

#include "model/fonttable.h"
#include "model/paraatt.h"
#include "model/textatt.h"

// The character dialog (4200): the attribute, its change mask and the two faces' entries.
struct TCCharDialogRecord {
    static constexpr int kTemplate = 4200;
    TCTextAtt att;
    uint32_t mask = 0xFFFFFF;
    TCFontEntry hangulFont;
    TCFontEntry latinFont;
};

// The width-ratio dialog (4230): the two user ratios.
struct TCWidthRatioRecord {
    static constexpr int kTemplate = 4230;
    uint8_t ratios[2] = {0, 0};
};

// One number: character spacing (4309), space after in points (4373), the number to start
// numbering with (4332).
struct TCValueRecord {
    int value = 0;
};

// The line-spacing dialog (4320, 4360, 4361): the paragraph attribute with mask 0x4008.
struct TCLineSpacingRecord {
    static constexpr int kTemplate = 4320;
    TCParaAttChange edit;
};

// The paragraph sheet (4321), lengths in points.
struct TCParaSheetRecord {
    static constexpr int kTemplate = 4321;
    TCParaAttChange edit;
};

// The initial letter (4323): present, lines, distance.
struct TCDropCapRecord {
    static constexpr int kTemplate = 4323;
    int present = 0;
    int lines = 0;
    int distance = 0;
};
