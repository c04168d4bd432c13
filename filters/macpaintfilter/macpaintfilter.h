// Decoder entry of macpaintfilter, shared by the module and its fuzzer.
#pragma once

#include <cstdint>

#include "framework/globalmem.h"

// Decodes the MacPaint picture (with or without a MacBinary header) at offset; null when it cannot.
HGLOBALMEM DecodeMacPaint(int fd, uint64_t offset);
