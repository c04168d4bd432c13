// The record of the drawing object's property sheet (view command 4523): a working copy of the
// selected object's graphic attributes, applied back on OK. The sheet has no template number of
// its own here: it runs under its command's.
#pragma once

#include "model/grapatt.h"

struct TCObjectSheetRecord {
    static constexpr int kTemplate = 4523;
    TCGrapAtt attributes;
};
