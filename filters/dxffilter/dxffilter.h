// Decoder entry of dxffilter, shared by the module and its fuzzer.
#pragma once

#include <cstdint>

#include "framework/globalmem.h"

// Reads the drawing at offset and returns it as a vector holder with an enhanced metafile;
// null when the file is not a drawing this reader accepts.
HGLOBALMEM DecodeDxf(int fd, uint64_t offset);
