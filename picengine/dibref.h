// Checked access to the packed DIB in an image handle or a byte span, and the small builders of
// new DIB handles that every conversion of the engine shares. A DIB is only read after its header,
// masks, colour table and rows have been checked against the bytes that are there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/gdi/dib.h"
#include "framework/globalmem.h"
#include "framework/records.h"

namespace pic {

// A validated, uncompressed (or bit-field) packed DIB with a 40-byte header.
class DibRef {
public:
    // Empty when the bytes are not such a DIB.
    static std::optional<DibRef> Of(std::span<const uint8_t> bytes);
    static std::optional<DibRef> Of(HGLOBALMEM handle);

    int Width() const { return m_lay.width; }
    int Height() const { return m_lay.height; }
    int Bits() const { return m_lay.header.bitCount; }
    const fw::DibHeader& Header() const { return m_lay.header; }
    const fw::DibLayout& Layout() const { return m_lay; }
    size_t Stride() const { return m_lay.stride; }
    std::span<const uint8_t> Bytes() const { return m_bytes; }
    // The i-th stored row (0 is the first row in the block).
    const uint8_t* StoredRow(int i) const { return m_bytes.data() + m_lay.bitsOffset + size_t(i) * m_lay.stride; }
    // Row y counted from the top of the picture.
    const uint8_t* RowFromTop(int y) const { return m_bytes.data() + m_lay.RowOffset(y); }
    int ColorCount() const { return int(m_lay.paletteCount); }
    // Entry i of the colour table as blue | green << 8 | red << 16; black past the table's end.
    uint32_t Color(int i) const;
    // Palette index of pixel x of a row of 1, 4 or 8 bits.
    int Index(const uint8_t* row, int x) const;
    // Blue, green, red of pixel x of a row of 1, 4, 8 (through the table) or 24 bits; 16 and 32
    // bits through their masks.
    void Pixel(const uint8_t* row, int x, int& red, int& green, int& blue) const;

private:
    std::span<const uint8_t> m_bytes;
    fw::DibLayout m_lay;
};

// Keeps a handle locked for a scope.
class Locked {
public:
    explicit Locked(HGLOBALMEM h) : m_h(h), m_p(static_cast<uint8_t*>(GlobalMemLock(h))) {}
    ~Locked() { GlobalMemUnlock(m_h); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    uint8_t* data() const { return m_p; }
    size_t size() const { return m_p ? GlobalMemSize(m_h) : 0; }
    std::span<uint8_t> span() const { return {m_p, size()}; }

private:
    HGLOBALMEM m_h;
    uint8_t* m_p;
};

// Whether a handle holds a packed DIB (first 32-bit word 40) rather than a vector holder.
bool IsDibBlock(HGLOBALMEM handle);

// A new zero-filled, movable block holding bytes; null when memory is short or bytes is empty.
HGLOBALMEM HandleOf(std::span<const uint8_t> bytes);
// The bytes of a handle (empty for null).
std::vector<uint8_t> BytesOf(HGLOBALMEM handle);

// A new bottom-up DIB: a 40-byte header (width, height, one plane, the depth, BI_RGB, image size
// stride × height, biClrUsed when the table is not the full 2^bits) and the given colour table,
// pixels zero. Empty on a size beyond the framework's pixel limit.
std::vector<uint8_t> MakeDib(int width, int height, int bits, std::span<const uint32_t> table = {});
inline uint8_t* PixelsOf(std::vector<uint8_t>& dib, size_t tableEntries)
{
    return dib.data() + 40 + 4 * tableEntries;
}

// Grey levels used by the kernels.
inline int Grey100(int r, int g, int b) { return (59 * g + 30 * r + 11 * b) / 100; }

} // namespace pic
