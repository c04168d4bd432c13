// Several selected frames arranged at once: their positions aligned or distributed, a common
// width or height, and rectangles split into a grid of lines and text boxes. Every frame moves on
// the first selected frame's page. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "model/modeltypes.h"

class TCFrame;
class TCPage;
class TCSelectionSet;
class TCZelOp;

// Position alignment codes: the second byte the horizontal part, the low byte the vertical one.
namespace framealign {
constexpr uint32_t kLeft = 0x0100, kCentre = 0x0200, kRight = 0x0400, kDistributeH = 0x0800;
constexpr uint32_t kTop = 1, kMiddle = 2, kBottom = 4, kDistributeV = 8;
} // namespace framealign

// Size alignment: each mode 0 keep, 1 smallest, 2 largest, 3 the given value (page units).
struct TCFrameSizeParams {
    int widthMode = 0;
    int heightMode = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Aligns the selected frames by the code; 1 when done, 0 when refused.
int AlignFramePositions(TCZelOp& op, TCSelectionSet* selection, uint32_t code);
// The moves of one code over a working set against the reference rectangle: the vertical part,
// then the horizontal one. One frame aligns to the page (margins, paper middle).
void ApplyAlignment(TCPage* page, const std::vector<TCFrame*>& frames, const TRect& reference, uint32_t code);

// Gives the selected frames a common size; 1 when done.
int AlignFrameSizes(TCZelOp& op, TCSelectionSet* selection, TCFrameSizeParams* params);
// The target size written back into the parameters.
void ComputeAlignedSize(TCSelectionSet* selection, TCFrameSizeParams& params);
void ApplyFrameSizes(TCZelOp& op, TCSelectionSet* selection, TCFrameSizeParams& params);

// Splits every unlocked selected rectangle into columns × rows with lines, and with textBoxes a
// text box per cell; the split frames stay as they are. The frames added, in the order made.
std::vector<TCFrame*> SplitShapesIntoGrid(TCZelOp& op, int columns, int rows, bool textBoxes);
