// Our stand-in for the outside EPS rendering library: it reads the preview that a DOS EPS
// binary header carries and draws it. Only TIFF previews are rendered, through the TIFF
// plug-in beside this one; PostScript itself is not interpreted, so a file without a TIFF
// preview is rejected. Answers 0 for success.
#pragma once

#include <cstdint>

namespace filterkit {
class DibBuilder;
}

// The picture's bounding box (left, top, right, bottom) in 96-dpi pixels.
int EpsBoundingBox(const char16_t* path, int32_t box[4]);
// Draws the picture over the whole 24-bit target.
int EpsDraw(filterkit::DibBuilder& target, const char16_t* path);
