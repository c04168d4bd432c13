// The vector holder of an image handle (tagVECTORIMAGE) and the metafile bytes it carries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QRect>

#include "imagefilter.h"

namespace pic {

struct Holder {
    tagVECTORIMAGE v;
    HGLOBALMEM block = nullptr;        // the metafile's own block (may be null)
    std::span<const uint8_t> bytes;    // its bytes
    bool enhanced = false;             // told by the bytes: an EMF header, else a classic metafile
};

// The holder of a handle that is not a DIB; empty when the block is too small to be one.
std::optional<Holder> HolderOf(HGLOBALMEM handle);
// Whether metafile bytes start with an enhanced-metafile header.
bool IsEnhancedMetafile(std::span<const uint8_t> bytes);
// A new holder taking a copy of the bytes. Classic metafiles get the placeable key, the box and
// units per inch; enhanced ones key 0. Null when memory is short.
HGLOBALMEM MakeHolder(std::span<const uint8_t> bytes, const QRect& box = QRect(), int unitsPerInch = 1440);
// a − b, clamped to 32 bits (boxes and frames come from files).
int32_t ClampedDiff(int32_t a, int32_t b);
// The holder's picture box in metafile units (classic) or its frame in 0.01 mm (enhanced).
QRect HolderBox(const Holder& h);

} // namespace pic
