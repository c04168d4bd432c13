// Decoder and encoder entries of pictfilter, shared by the module and its fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/globalmem.h"

struct tagIMAGECALLBACK;

// Decodes the raster content of the PICT picture at offset (after its 512-byte file header);
// null when there is none or the file is damaged.
HGLOBALMEM DecodePict(int fd, uint64_t offset, tagIMAGECALLBACK* callback);
// Writes the packed DIB as a version-2 picture; 1 on success, 0 with errno set.
int EncodePict(int fd, const uint8_t* dib, size_t size);
