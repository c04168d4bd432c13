/*
 * Packs a buffer into one malloc'ed block, a small header followed by zlib data, and unpacks it
 * again. ZelZip compresses first and fills in the header afterwards, because the payload's length
 * is known only then. ZelUnZip gets both lengths back through ReadHeader before it inflates.
 */
#include "packmem.h"

#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace {

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace

namespace packmem {

bool ReadHeader(const uint8_t* block, uint64_t available, uint32_t* payloadLength, uint32_t* unpackedLength)
{
    if (!block || available < kHeaderSize || Get32(block) != kMagic)
        return false;
    *payloadLength = Get32(block + 4);
    *unpackedLength = Get32(block + 8);
    return true;
}

} // namespace packmem

extern "C" {

uint8_t* ZelZip(const uint8_t* data, uint32_t length)
{
    if (!data || length == 0)
        return nullptr;
    const uLong bound = compressBound(length);
    // Keeps the header plus the worst-case payload within 32 bits, so the cast that stores the
    // packed length cannot cut it.
    if (bound > 0xFFFFFFFFu - packmem::kHeaderSize)
        return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(packmem::kHeaderSize + bound));
    if (!block)
        return nullptr;
    uLongf packed = bound;
    if (compress2(block + packmem::kHeaderSize, &packed, data, length, Z_BEST_SPEED) != Z_OK) {
        std::free(block);
        return nullptr;
    }
    Put32(block, packmem::kMagic);
    Put32(block + 4, uint32_t(packed));
    Put32(block + 8, length);
    return block;
}

uint32_t ZelUnZip(const uint8_t* packed, uint8_t* destination)
{
    uint32_t payload = 0, unpacked = 0;
    if (!destination || !packmem::ReadHeader(packed, packmem::kHeaderSize, &payload, &unpacked) || unpacked == 0)
        return 0;
    // A stream that ends short of the stored length counts as damage, though the destination may
    // already hold part of the data.
    uLongf out = unpacked;
    if (uncompress(destination, &out, packed + packmem::kHeaderSize, payload) != Z_OK || out != unpacked)
        return 0;
    return uint32_t(out);
}

void ZelZipFreeBlock(uint8_t* block) { std::free(block); }

void ZelZipFree() {}
}
