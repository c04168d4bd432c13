// packmem: the outside library that packs the memory blocks of stored pictures. A packed block is
// a 12-byte header — "PKMZ", the payload's length (offset 4) and the unpacked length (offset 8),
// little-endian 32-bit — followed by the zlib payload. Loaded by name ("libpackmem.so") with the
// C entry points below; any thread, no state of its own.
#pragma once

#include <cstdint>

extern "C" {

// Packs `length` bytes; a block from malloc that ZelZipFree releases, or null.
uint8_t* ZelZip(const uint8_t* data, uint32_t length);
// Unpacks a block into `destination` (room for the unpacked length the header gives); the
// unpacked length, or 0 when the block is damaged.
uint32_t ZelUnZip(const uint8_t* packed, uint8_t* destination);
// Frees a block ZelZip made (null is allowed).
void ZelZipFreeBlock(uint8_t* block);
// Called before the library is unloaded.
void ZelZipFree();
}

namespace packmem {
inline constexpr uint32_t kHeaderSize = 12;
inline constexpr uint32_t kMagic = 0x5A4D4B50; // "PKMZ"
// Fields of a packed block's header, read without trusting it beyond `available` bytes: false
// when the header is short or not ours.
bool ReadHeader(const uint8_t* block, uint64_t available, uint32_t* payloadLength, uint32_t* unpackedLength);
} // namespace packmem
