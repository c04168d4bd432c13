// Decoder entry of ifffilter, shared by the module and its fuzzer.
#pragma once

#include <cstdint>

#include "framework/globalmem.h"

// Decodes the ILBM picture that starts at offset in the open file; null when it cannot.
HGLOBALMEM DecodeIff(int fd, uint64_t offset);
