/*
 * Wraps the bytes of a DIB in a read-only view and builds new DIBs as byte vectors or handles. A
 * view comes only from Of, which parses the header first; the reading methods then rely on that
 * layout and do not check rows or columns again. Pixel brings the depths together: it reads 24-bit
 * bytes directly, applies masks at 16 and 32 bits, and otherwise goes through Index and Color. The
 * view does not own its bytes, so they must outlive it.
 */
#include "dibref.h"

#include <cstring>

namespace pic {

std::optional<DibRef> DibRef::Of(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 40 || fw::GetU32(bytes.data()) != 40)
        return std::nullopt;
    auto lay = fw::ParseDib(bytes);
    // Run-length compressed data is turned away because its rows have no fixed stride.
    if (!lay || (lay->header.compression != fw::kBiRgb && lay->header.compression != fw::kBiBitfields))
        return std::nullopt;
    DibRef r;
    r.m_bytes = bytes;
    r.m_lay = *lay;
    return r;
}

std::optional<DibRef> DibRef::Of(HGLOBALMEM handle)
{
    if (!handle)
        return std::nullopt;
    return Of(std::span<const uint8_t>(handle->data, handle->size));
}

uint32_t DibRef::Color(int i) const
{
    // An index beyond the table reads as black instead of running into the pixels.
    if (i < 0 || size_t(i) >= m_lay.paletteCount)
        return 0;
    return fw::GetU32(m_bytes.data() + m_lay.paletteOffset + 4 * size_t(i)) & 0xFFFFFF;
}

int DibRef::Index(const uint8_t* row, int x) const
{
    switch (Bits()) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8: return row[x];
    default: return 0;
    }
}

namespace {
int Channel(uint32_t px, uint32_t mask)
{
    // A zero mask has to return here, as the loop below would find no set bit to stop at.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    int width = 0;
    // The bound of 32 ends the count for masks that reach the top bit.
    while (shift + width < 32 && ((mask >> (shift + width)) & 1))
        ++width;
    const uint32_t v = (px & mask) >> shift;
    return width >= 8 ? int(v >> (width - 8)) & 0xFF : int(v << (8 - width)) & 0xFF;
}
} // namespace

void DibRef::Pixel(const uint8_t* row, int x, int& red, int& green, int& blue) const
{
    switch (Bits()) {
    case 24:
        blue = row[3 * x];
        green = row[3 * x + 1];
        red = row[3 * x + 2];
        return;
    case 16: {
        const uint32_t px = fw::GetU16(row + 2 * x);
        red = Channel(px, m_lay.masks[0]);
        green = Channel(px, m_lay.masks[1]);
        blue = Channel(px, m_lay.masks[2]);
        return;
    }
    case 32: {
        const uint32_t px = fw::GetU32(row + 4 * x);
        red = Channel(px, m_lay.masks[0]);
        green = Channel(px, m_lay.masks[1]);
        blue = Channel(px, m_lay.masks[2]);
        return;
    }
    default: {
        const uint32_t q = Color(Index(row, x));
        red = int((q >> 16) & 0xFF);
        green = int((q >> 8) & 0xFF);
        blue = int(q & 0xFF);
        return;
    }
    }
}

bool IsDibBlock(HGLOBALMEM handle)
{
    // Looks at the size field only, so a block that passes can still be refused by Of.
    return handle && handle->size >= 4 && fw::GetU32(handle->data) == 40;
}

HGLOBALMEM HandleOf(std::span<const uint8_t> bytes)
{
    HGLOBALMEM h = GlobalMemAlloc(kGmemZeroInit, bytes.size());
    if (h)
        std::memcpy(h->data, bytes.data(), bytes.size());
    return h;
}

std::vector<uint8_t> BytesOf(HGLOBALMEM handle)
{
    if (!handle)
        return {};
    return std::vector<uint8_t>(handle->data, handle->data + handle->size);
}

std::vector<uint8_t> MakeDib(int width, int height, int bits, std::span<const uint32_t> table)
{
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass. An
    // empty vector reports the refusal.
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > fw::kMaxDibPixels)
        return {};
    const size_t stride = fw::DibStride(width, bits);
    std::vector<uint8_t> d(40 + 4 * table.size() + stride * size_t(height), 0);
    fw::PutU32(d.data(), 40);
    fw::PutU32(d.data() + 4, uint32_t(width));
    fw::PutU32(d.data() + 8, uint32_t(height));
    fw::PutU16(d.data() + 12, 1);
    fw::PutU16(d.data() + 14, uint16_t(bits));
    fw::PutU32(d.data() + 20, uint32_t(stride * size_t(height)));
    // A table that is not the full 2^bits entries says how long it is.
    if (!table.empty() && (bits > 8 || table.size() != (size_t(1) << bits)))
        fw::PutU32(d.data() + 32, uint32_t(table.size()));
    for (size_t i = 0; i < table.size(); ++i)
        fw::PutU32(d.data() + 40 + 4 * i, table[i]);
    return d;
}

} // namespace pic
