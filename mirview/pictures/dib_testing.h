// Test support: the smallest picture an image store can hold, for fixtures that need distinct
// images and not what they show.
#pragma once

#include <cstdint>

#include "framework/globalmem.h"
#include "framework/records.h"

// A 2 × 1 packed DIB of the depth (24 bits unless told) whose first pixel byte is `mark`. The
// caller owns it.
inline HGLOBALMEM TestDib(uint8_t mark, uint16_t bits = 24)
{
    HGLOBALMEM h = GlobalMemAlloc(kGmemZeroInit, 48);
    fw::PutU32(h->data, 40);
    fw::PutU32(h->data + 4, 2);
    fw::PutU32(h->data + 8, 1);
    fw::PutU16(h->data + 12, 1);
    fw::PutU16(h->data + 14, bits);
    h->data[40] = mark;
    return h;
}
