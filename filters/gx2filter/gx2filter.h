// Decoder entry of gx2filter, shared by the module and its fuzzer.
#pragma once

#include <cstdint>

#include "framework/globalmem.h"

// Decodes the GX2 picture that starts at offset in the open file; null when it cannot.
HGLOBALMEM DecodeGx2(int fd, uint64_t offset);
