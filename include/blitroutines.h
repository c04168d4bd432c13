// Colour-reduction and mask routines shared by blitter and the image engine: the two standard
// colour tables, the 32768-cell nearest-colour caches over them, a red-sorted nearest-colour
// search, Floyd–Steinberg mapping of a DIB onto a palette, and the row helpers of one-bit masks.
// One copy, in blitter, so both libraries reduce pictures to exactly the same colours.
//
// Colour-table entries are RGBQUAD values as a 32-bit number: blue | green << 8 | red << 16.
// Packed DIBs are passed as their bytes (header, masks, colour table, rows) and are checked
// against those bytes before any pixel is touched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

constexpr uint32_t StdQuad(int red, int green, int blue)
{
    return uint32_t(blue & 0xFF) | (uint32_t(green & 0xFF) << 8) | (uint32_t(red & 0xFF) << 16);
}
constexpr int QuadRed(uint32_t q) { return int((q >> 16) & 0xFF); }
constexpr int QuadGreen(uint32_t q) { return int((q >> 8) & 0xFF); }
constexpr int QuadBlue(uint32_t q) { return int(q & 0xFF); }

// The standard 16-colour table (VGA order) and 256-colour table of the display palette.
const std::array<uint32_t, 16>& StandardTable16();
const std::array<uint32_t, 256>& StandardTable256();
// The 16-colour table for colour counts up to 16, the 256-colour table above.
std::span<const uint32_t> StandardColorTable(int colorCount);

// Palette entries sorted by red with a start entry per red value, for FindNearestColor.
struct ColorSearchTable {
    struct Entry {
        uint8_t index, red, green, blue;
    };
    int count = 0;
    std::array<int, 256> start{}; // the first sorted entry whose red is at least r, else the last
    std::array<Entry, 256> entries{};
};
// Null when count is outside 1..256 or memory is short.
std::unique_ptr<ColorSearchTable> BuildColorSearchTable(int count, const uint32_t* table);
// The palette index of the entry with the least squared distance; the earlier found wins ties.
int FindNearestColor(int red, int green, int blue, const ColorSearchTable& table);

// Nearest-colour cells indexed (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3), 0xFFFF for a
// cell not searched yet, followed by the destination palette: 0x10400 bytes.
struct ColorCache {
    static constexpr uint16_t kUnsearched = 0xFFFF;
    std::array<uint16_t, 32768> cells;
    std::array<uint32_t, 256> palette;

    static constexpr int Cell(int red, int green, int blue) { return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3); }
};
static_assert(sizeof(ColorCache) == 0x10400);
// A new cache over the standard 16- or 256-colour table with every cell filled; null when memory
// is short.
std::unique_ptr<ColorCache> MakeStandardColorCache(int colorCount);

// Fills the destination's pixels (4 or 8 bits, its colour table set, same size as the source)
// with palette indices by Floyd–Steinberg error diffusion of the source (4, 8 or 24 bits), rows
// from the top of the picture down. False, with nothing written, when either DIB is unsuitable.
bool MapDIBWithDiffusion(std::span<const uint8_t> source, std::span<uint8_t> destination, ColorCache& cache);

// Packs one byte per pixel into bits (most significant first, non-zero = 1) and ANDs them into
// the mask row; a last partial byte is shifted to the high bits.
void AndPackedMaskRow(uint8_t* maskRow, const uint8_t* bytes, int count);
// One palette index byte per pixel of a packed row of 2 (bits) or 16 (nibbles) colours.
void UnpackIndexRow(uint8_t* out, const uint8_t* packed, int count, int colorCount);
// Sets every pixel of a 24-bit DIB whose bit in the same-sized 1-bit mask is 0 to white. False
// when the two do not fit together.
bool WhitenOutsideMask(std::span<uint8_t> dib24, std::span<const uint8_t> mask);
