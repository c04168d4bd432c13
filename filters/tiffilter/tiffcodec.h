// The reader and writer behind tiffilter's slots.
#pragma once

#include "filterkit.h"

// First image of a TIFF whose header sits at `offset` of the descriptor; offsets inside the
// file count from that header.
HGLOBALMEM DecodeTiffFile(int fd, int64_t offset);
// The same from the bytes of a memory block.
HGLOBALMEM DecodeTiffMemory(const uint8_t* data, size_t size);
// Writes a single-image little-endian TIFF: CCITT Group 3 for 1-bit pictures, LZW otherwise.
// Takes ownership of the descriptor (closes it). Answers 1, or 0 with errno set.
int EncodeTiff(int fd, const filterkit::DibView& dib);
