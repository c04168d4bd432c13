// Decoder and encoder entries of wpgfilter, shared by the module and its fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/globalmem.h"

// Reads the version-1 WPG picture at offset: a packed DIB when its drawing begins with a
// bitmap, else a vector holder with an enhanced metafile; null when the file is damaged.
HGLOBALMEM DecodeWpg(int fd, uint64_t offset);
// Writes a DIB of up to 8 bits per pixel as a WPG holding one bitmap; 1, or 0 with errno set.
int EncodeWpg(int fd, const uint8_t* dib, size_t size);
