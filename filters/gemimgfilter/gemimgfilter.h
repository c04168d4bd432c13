// Decoder entry of gemimgfilter, shared by the module and its fuzzer.
#pragma once

#include <cstdint>

#include "framework/globalmem.h"

// Decodes the GEM bit image that starts at offset in the open file; null when it cannot.
HGLOBALMEM DecodeGemImg(int fd, uint64_t offset);
