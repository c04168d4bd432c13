// Packed device-independent bitmaps: the bitmap header, optional colour masks, the colour table
// and the rows in one block, as the clipboard, metafiles, plug-ins and the document file pass them.
//
// Reading validates every header field against the bytes that are there; a damaged DIB gives a
// null QImage, never a crash. Images with a colour table (1, 4 and 8 bits, and the run-length
// encodings) become QImage::Format_Indexed8 with the exact indexes and the table padded to
// 2^bits opaque entries (missing entries black), so indexes survive a round trip; every other
// depth becomes QImage::Format_RGB32 (the fourth byte of a 32-bit pixel is reserved, not alpha).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QImage>

#include "framework/globalmem.h"

namespace fw {

// Compression values of the bitmap header.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

constexpr size_t kBitmapInfoHeaderSize = 40;
constexpr size_t kBitmapCoreHeaderSize = 12;
constexpr size_t kBmpFileHeaderSize = 14;
// Larger images are refused: they would be allocated from a size a file merely claims.
constexpr uint64_t kMaxDibPixels = uint64_t(1) << 26;

// The 40-byte information header as it is stored (a core header is widened into it).
struct DibHeader {
    uint32_t size = kBitmapInfoHeaderSize;
    int32_t width = 0;
    int32_t height = 0; // negative: rows top-down
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

// Where everything of a validated packed DIB lies.
struct DibLayout {
    DibHeader header;
    bool core = false;          // 12-byte header: colour table of 3-byte entries
    int width = 0;
    int height = 0;             // rows, always positive
    bool topDown = false;
    uint32_t masks[3] = {0, 0, 0}; // red, green, blue for BI_BITFIELDS (and the implied masks of 16/32 BI_RGB)
    size_t paletteOffset = 0;
    size_t paletteCount = 0;    // entries stored in the block
    size_t paletteEntrySize = 4;
    size_t bitsOffset = 0;
    size_t stride = 0;          // bytes per row, padded to 4
    size_t bitsSize = 0;        // bytes of pixel data in the block (compressed size for RLE)

    // Offset of image row y counted from the top (uncompressed DIBs only).
    size_t RowOffset(int y) const { return bitsOffset + size_t(topDown ? y : height - 1 - y) * stride; }
};

// Bytes per row of a DIB: width × bits rounded up to whole 32-bit words; 0 on overflow.
size_t DibStride(int64_t width, int bitCount);
// Entries of the colour table: biClrUsed when set, else 2^bits for at most 8 bits, else none.
size_t DibColorTableCount(const DibHeader& h);

// Validates a packed DIB and tells where its parts lie. bitsOffset, when given, is where the
// pixels start (from a file header); it must lie after the colour table. No value: damaged.
std::optional<DibLayout> ParseDib(std::span<const uint8_t> dib, std::optional<size_t> bitsOffset = std::nullopt);

// The image of a packed DIB; null when the DIB is damaged or unsupported.
QImage DibToImage(std::span<const uint8_t> dib);
QImage DibToImage(HGLOBALMEM dib);

// A packed DIB of the image, bottom-up, BI_RGB, with a 40-byte header. bitCount 0 chooses 8 for
// indexed images and 24 otherwise. For 1, 4 and 8 bits an image that needs more colours than
// fit gives an empty result; 16 bits are 5-5-5.
std::vector<uint8_t> ImageToDib(const QImage& image, int bitCount = 0);
// The same in a global memory block the caller frees; null on failure.
HGLOBALMEM ImageToDibHandle(const QImage& image, int bitCount = 0);

// BMP files: a 14-byte file header ("BM", file size, two reserved words, offset of the bits)
// followed by a packed DIB.
QImage BmpFileToImage(std::span<const uint8_t> file);
// The packed DIB inside a BMP file, with the gap between colour table and bits removed.
std::vector<uint8_t> BmpFileToDib(std::span<const uint8_t> file);
// A BMP file of a packed DIB; empty when the DIB is damaged.
std::vector<uint8_t> DibToBmpFile(std::span<const uint8_t> dib);

} // namespace fw
