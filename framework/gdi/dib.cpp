// Packed DIB parsing and writing; see dib.h for the image formats chosen.
#include "framework/gdi/dib.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <unordered_map>

#include "framework/records.h"

namespace fw {

namespace {

// Bit depths accepted by both ParseDib and ImageToDib. Anything else is refused, so the per-pixel
// switches further down can treat their default case as 8 or 32 bits.
bool ValidBitCount(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Scales a masked channel to 8 bits, replicating the high bits of narrow channels.
struct Channel {
    // A zero mask leaves width at 0, and Value then returns 0 for that channel.
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    explicit Channel(uint32_t m) : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            // Width is the span from the lowest to the highest set bit. For 0x03E0 the shift is 5,
            // the shifted mask is 0x1F and the width is 32 - 27 = 5.
            width = 32 - std::countl_zero(m >> shift);
        }
    }
    int Value(uint32_t px) const
    {
        if (!width)
            return 0;
        uint32_t v = (px & mask) >> shift;
        // Wide channels keep their top 8 bits; a 10-bit value loses its lowest two.
        if (width >= 8)
            return int(v >> (width - 8)) & 0xFF;
        uint32_t out = 0;
        int filled = 0;
        // Repeats the value until at least 8 bits are filled, then drops the surplus low bits.
        // With width 5 and v = 16, two rounds give 16 * 32 + 16 = 528 in 10 bits, and 528 >> 2 =
        // 132. Full scale 31 becomes 1023 >> 2 = 255, so the brightest input reaches 255 exactly.
        while (filled < 8) {
            out = (out << width) | v;
            filled += width;
        }
        return int(out >> (filled - 8)) & 0xFF;
    }
};

// Drops writes outside the image. DecodeRle relies on this, because a run may carry x past the
// right edge before x is clamped.
void PutIndex(QImage& img, int x, int y, uint8_t index)
{
    if (x >= 0 && y >= 0 && x < img.width() && y < img.height())
        img.scanLine(y)[x] = index;
}

// Run-length encoded pixels, bottom row first; pixels never written keep index 0. Decoding
// stops at the end-of-bitmap escape, past the last row, or where the data runs out.
void DecodeRle(std::span<const uint8_t> data, bool four, QImage& img)
{
    const int w = img.width(), h = img.height();
    int x = 0, y = 0; // y counts rows from the bottom
    size_t pos = 0;
    auto row = [&] { return h - 1 - y; };
    // Two bytes are needed to start any code. The y test also ends decoding after a delta escape
    // that jumps beyond the last row.
    while (pos + 1 < data.size() && y < h) {
        uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count) {
            // Encoded run: the value byte is repeated count times. In 4-bit data its two nibbles
            // alternate, high one first, so count 3 with value 0x12 writes 1, 2, 1.
            for (int i = 0; i < count; ++i, ++x) {
                uint8_t idx = four ? uint8_t((i & 1) ? (value & 0x0F) : (value >> 4)) : value;
                PutIndex(img, x, row(), idx);
            }
            x = std::min(x, w); // long data without line ends must not overflow the column
            continue;
        }
        // A zero count makes the second byte an escape: 0 ends the row, 1 ends the bitmap, 2 moves
        // the position, and 3 or more announces that many literal pixels.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (pos + 1 >= data.size())
                break;
            // The delta escape moves right and towards later stored rows, which is upwards in the
            // image. Skipped pixels keep the fill value set by Decode.
            x = std::min(x + data[pos], w);
            y += data[pos + 1];
            pos += 2;
        } else {
            size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            // pos cannot exceed data.size() here, since the loop test guaranteed the two bytes
            // just consumed, so the subtraction does not wrap.
            if (bytes > data.size() - pos)
                break;
            for (int i = 0; i < value; ++i, ++x) {
                uint8_t b = data[pos + (four ? size_t(i) / 2 : size_t(i))];
                PutIndex(img, x, row(), four ? uint8_t((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            x = std::min(x, w);
            // Literal data is padded to an even length. Five 4-bit pixels take 3 bytes and advance
            // pos by 4. If the final pad byte is absent, pos ends one past the data and the loop
            // test stops decoding.
            pos += (bytes + 1) & ~size_t(1);
        }
    }
}

// Shared by the DibToImage overloads. ParseDib has already checked that palette and pixel ranges
// lie inside dib, so the loops below index the raw pointer without further tests; keep that order.
// A null image is returned when parsing or allocation fails.
QImage Decode(std::span<const uint8_t> dib, std::optional<size_t> bitsOffset)
{
    auto lay = ParseDib(dib, bitsOffset);
    if (!lay)
        return {};
    const int w = lay->width, h = lay->height, bits = lay->header.bitCount;
    const uint8_t* d = dib.data();
    QImage img;
    if (bits <= 8) {
        img = QImage(w, h, QImage::Format_Indexed8);
        if (img.isNull())
            return {};
        // The table is built to the full size for the bit depth, with black after the stored
        // entries, so an index beyond a short palette still has a colour. Stored entries past that
        // size are ignored.
        const size_t full = size_t(1) << bits;
        QList<QRgb> table;
        table.reserve(qsizetype(full));
        for (size_t i = 0; i < full; ++i) {
            if (i < lay->paletteCount) {
                const uint8_t* e = d + lay->paletteOffset + i * lay->paletteEntrySize;
                // Palette entries are stored blue, green, red. The step is 3 bytes in core-header
                // DIBs and otherwise the layout's paletteEntrySize; a fourth byte is not read.
                table.append(qRgb(e[2], e[1], e[0]));
            } else {
                table.append(qRgb(0, 0, 0));
            }
        }
        img.setColorTable(table);
        if (lay->header.compression == kBiRle8 || lay->header.compression == kBiRle4) {
            // Runs may leave pixels untouched, so the buffer must be cleared to index 0 before
            // decoding.
            img.fill(0);
            DecodeRle(dib.subspan(lay->bitsOffset, lay->bitsSize), lay->header.compression == kBiRle4, img);
        } else {
            for (int y = 0; y < h; ++y) {
                const uint8_t* src = d + lay->RowOffset(y);
                uint8_t* dst = img.scanLine(y);
                for (int x = 0; x < w; ++x) {
                    switch (bits) {
                    // The leftmost pixel is in the highest bit: x = 10 reads byte 1, shifted right
                    // by 7 - 2 = 5.
                    case 1: dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1; break;
                    case 4: dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4); break;
                    default: dst[x] = src[x]; break;
                    }
                }
            }
        }
    } else {
        img = QImage(w, h, QImage::Format_RGB32);
        if (img.isNull())
            return {};
        // The masks come from ParseDib, either read from the DIB or filled in with defaults. At 24
        // bits they are not used, as the bytes are taken directly in blue, green, red order.
        const Channel r(lay->masks[0]), g(lay->masks[1]), b(lay->masks[2]);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = d + lay->RowOffset(y);
            auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) {
                if (bits == 24) {
                    const uint8_t* p = src + 3 * size_t(x);
                    dst[x] = qRgb(p[2], p[1], p[0]);
                } else {
                    uint32_t px = bits == 16 ? GetU16(src + 2 * size_t(x)) : GetU32(src + 4 * size_t(x));
                    dst[x] = qRgb(r.Value(px), g.Value(px), b.Value(px));
                }
            }
        }
    }
    // Zero or negative resolutions are skipped, leaving the value QImage was created with.
    if (lay->header.xPelsPerMeter > 0)
        img.setDotsPerMeterX(lay->header.xPelsPerMeter);
    if (lay->header.yPelsPerMeter > 0)
        img.setDotsPerMeterY(lay->header.yPelsPerMeter);
    return img;
}

// An indexed copy of the image whose table has at most maxColors entries; null when more
// colours are needed. Indexes are kept as they are when the table already fits.
QImage IndexedWithin(const QImage& image, size_t maxColors)
{
    QImage ix;
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB)
        ix = image.convertToFormat(QImage::Format_Indexed8);
    else
        ix = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (ix.isNull())
        return {};
    if (size_t(ix.colorCount()) <= maxColors)
        return ix;
    // Too big a table: keep only the colours that pixels use, when they fit.
    const QList<QRgb> old = ix.colorTable();
    QList<QRgb> table;
    std::unordered_map<QRgb, uint8_t> byColour;
    // Maps old index to new index, with -1 for one not yet met. Old entries holding the same
    // colour share a new index through byColour, so duplicates do not use up maxColors. New
    // indexes follow the order of first use, scanning from the top row.
    std::vector<int> remap(256, -1);
    for (int y = 0; y < ix.height(); ++y) {
        uint8_t* line = ix.scanLine(y);
        for (int x = 0; x < ix.width(); ++x) {
            int& m = remap[line[x]];
            if (m < 0) {
                // A pixel index beyond the old table counts as black.
                QRgb c = line[x] < old.size() ? old[line[x]] : qRgb(0, 0, 0);
                auto it = byColour.find(c);
                if (it == byColour.end()) {
                    // Stops as soon as one more distinct colour would be needed than the target
                    // depth can hold. The caller's image is unaffected, because scanLine detaches
                    // ix from shared data.
                    if (size_t(table.size()) >= maxColors)
                        return {};
                    it = byColour.emplace(c, uint8_t(table.size())).first;
                    table.append(c);
                }
                m = it->second;
            }
            line[x] = uint8_t(m);
        }
    }
    ix.setColorTable(table);
    return ix;
}

} // namespace

// Bytes per row, rounded up to a multiple of 4. Width 5 at 24 bits is 120 bits: (120 + 31) / 32 =
// 4 words, so 16 bytes. Returns 0 for a negative or huge width or a non-positive bit count; the
// width limit keeps the 64-bit product from overflowing.
size_t DibStride(int64_t width, int bitCount)
{
    if (width < 0 || bitCount <= 0 || width > (int64_t(1) << 32))
        return 0;
    uint64_t bitsPerRow = uint64_t(width) * uint64_t(bitCount);
    return size_t(((bitsPerRow + 31) / 32) * 4);
}

// A non-zero clrUsed counts at any depth, so a 24-bit DIB may also carry a table that has to be
// skipped to reach its pixels. Zero means a full table up to 8 bits and none above.
size_t DibColorTableCount(const DibHeader& h)
{
    if (h.clrUsed)
        return h.clrUsed;
    return h.bitCount <= 8 ? size_t(1) << h.bitCount : 0;
}

// Checks the header first, then places masks, palette and pixels in that order, each bounded by
// the size of dib. bitsOffset, when given, counts from the start of the DIB, not of a file.
// Failures give nullopt, including a RecordError raised while reading fields.
std::optional<DibLayout> ParseDib(std::span<const uint8_t> dib, std::optional<size_t> bitsOffset)
{
    try {
        RecordView v(dib);
        DibLayout lay;
        DibHeader& h = lay.header;
        h.size = v.U32(0);
        if (h.size == kBitmapCoreHeaderSize) {
            lay.core = true;
            lay.paletteEntrySize = 3;
            h.width = v.U16(4);
            h.height = v.U16(6);
            h.planes = v.U16(8);
            h.bitCount = v.U16(10);
            h.compression = kBiRgb;
        } else if (h.size == 40 || h.size == 52 || h.size == 56 || h.size == 108 || h.size == 124) {
            if (!v.Has(0, h.size))
                return std::nullopt;
            h.width = v.I32(4);
            h.height = v.I32(8);
            h.planes = v.U16(12);
            h.bitCount = v.U16(14);
            h.compression = v.U32(16);
            h.sizeImage = v.U32(20);
            h.xPelsPerMeter = v.I32(24);
            h.yPelsPerMeter = v.I32(28);
            h.clrUsed = v.U32(32);
            h.clrImportant = v.U32(36);
        } else {
            return std::nullopt;
        }
        const int bits = h.bitCount;
        // INT_MIN is refused because the negation below would overflow. A negative height marks
        // rows stored from the top down.
        if (h.planes != 1 || !ValidBitCount(bits) || h.width <= 0 || h.height == 0 || h.height == INT_MIN)
            return std::nullopt;
        switch (h.compression) {
        case kBiRgb: break;
        case kBiRle8: if (bits != 8) return std::nullopt; break;
        case kBiRle4: if (bits != 4) return std::nullopt; break;
        case kBiBitfields: if (bits != 16 && bits != 32) return std::nullopt; break;
        default: return std::nullopt;
        }
        const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
        lay.topDown = h.height < 0;
        if (lay.topDown && rle)
            return std::nullopt;
        lay.width = h.width;
        lay.height = lay.topDown ? -h.height : h.height;
        // Caps the pixel count before any image is allocated, so a small header cannot demand a
        // huge buffer.
        if (uint64_t(lay.width) * uint64_t(lay.height) > kMaxDibPixels)
            return std::nullopt;

        size_t pos = h.size;
        if (h.compression == kBiBitfields) {
            // Headers of 52 bytes and more hold the masks; the 40-byte header is followed by them.
            size_t at = h.size >= 52 ? 40 : h.size;
            for (int i = 0; i < 3; ++i)
                lay.masks[i] = v.U32(at + 4 * size_t(i));
            // Here the masks sit between header and palette, so the palette starts at 40 + 12 =
            // 52. Larger headers already include them in h.size.
            if (h.size < 52)
                pos += 12;
            // A 16-bit pixel has no bits above 15, so a mask reaching higher is refused.
            if (bits == 16 && ((lay.masks[0] | lay.masks[1] | lay.masks[2]) >> 16))
                return std::nullopt;
        } else if (bits == 16) {
            // Without explicit masks, 16-bit pixels are read as 5-5-5, which is also what
            // ImageToDib writes.
            lay.masks[0] = 0x7C00; lay.masks[1] = 0x03E0; lay.masks[2] = 0x001F;
        } else if (bits == 32) {
            lay.masks[0] = 0xFF0000; lay.masks[1] = 0xFF00; lay.masks[2] = 0xFF;
        }
        lay.paletteOffset = pos;
        lay.paletteCount = lay.core ? (bits <= 8 ? size_t(1) << bits : 0) : DibColorTableCount(h);
        // Testing pos first keeps the subtraction from wrapping, and dividing the remaining space
        // avoids multiplying an unchecked colour count.
        if (pos > dib.size() || lay.paletteCount > (dib.size() - pos) / lay.paletteEntrySize)
            return std::nullopt;
        const size_t paletteEnd = pos + lay.paletteCount * lay.paletteEntrySize;
        lay.bitsOffset = paletteEnd;
        if (bitsOffset) {
            // A gap between palette and pixels is allowed; an overlap is not.
            if (*bitsOffset < paletteEnd || *bitsOffset > dib.size())
                return std::nullopt;
            lay.bitsOffset = *bitsOffset;
        }
        const size_t avail = dib.size() - lay.bitsOffset;
        lay.stride = DibStride(lay.width, bits);
        // The length of run-length data cannot be derived from the dimensions. sizeImage is used
        // when set, otherwise everything up to the end of the buffer. For uncompressed data
        // sizeImage is ignored and stride times height must fit.
        if (rle) {
            if (h.sizeImage > avail)
                return std::nullopt;
            lay.bitsSize = h.sizeImage ? h.sizeImage : avail;
        } else {
            if (lay.stride == 0 || uint64_t(lay.stride) * uint64_t(lay.height) > avail)
                return std::nullopt;
            lay.bitsSize = lay.stride * size_t(lay.height);
        }
        return lay;
    } catch (const RecordError&) {
        return std::nullopt;
    }
}

QImage DibToImage(std::span<const uint8_t> dib)
{
    return Decode(dib, std::nullopt);
}

// Decode copies the pixels into its own image, so the block can be unlocked before returning. The
// handle is not freed here.
QImage DibToImage(HGLOBALMEM dib)
{
    auto* p = static_cast<const uint8_t*>(GlobalMemLock(dib));
    if (!p)
        return {};
    QImage img = Decode({p, GlobalMemSize(dib)}, std::nullopt);
    GlobalMemUnlock(dib);
    return img;
}

// Writes a 40-byte header, a table of 4-byte entries for depths up to 8, then uncompressed rows. A
// bitCount of 0 picks 8 for indexed sources and 24 for others. The result is empty for a null
// image, an unsupported depth, a failed conversion, or too many colours for a 1-bit or 4-bit
// table.
std::vector<uint8_t> ImageToDib(const QImage& image, int bitCount)
{
    if (image.isNull())
        return {};
    const bool indexedSource = image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB;
    if (bitCount == 0)
        bitCount = indexedSource ? 8 : 24;
    if (!ValidBitCount(bitCount))
        return {};
    const int w = image.width(), h = image.height();
    const size_t stride = DibStride(w, bitCount);
    QImage src;
    QList<QRgb> table;
    if (bitCount <= 8) {
        src = IndexedWithin(image, size_t(1) << bitCount);
        if (src.isNull())
            return {};
        table = src.colorTable();
    } else {
        src = image.convertToFormat(QImage::Format_RGB32);
        if (src.isNull())
            return {};
    }
    const size_t bitsOffset = kBitmapInfoHeaderSize + size_t(table.size()) * 4;
    RecordBuffer out(bitsOffset + stride * size_t(h));
    out.U32(0, kBitmapInfoHeaderSize);
    out.I32(4, w);
    // The positive height declares bottom-up rows, which the row calculation in the pixel loop
    // must match.
    out.I32(8, h);
    out.U16(12, 1);
    out.U16(14, uint16_t(bitCount));
    out.U32(16, kBiRgb);
    out.U32(20, uint32_t(stride * size_t(h)));
    out.I32(24, image.dotsPerMeterX());
    out.I32(28, image.dotsPerMeterY());
    const size_t full = bitCount <= 8 ? size_t(1) << bitCount : 0;
    // A full table is recorded as 0, which DibColorTableCount expands again. A shorter one needs
    // its real count: 3 colours at 4 bits store 3 here and put the pixels at 40 + 12 = 52.
    out.U32(32, size_t(table.size()) < full ? uint32_t(table.size()) : 0);
    out.U32(36, 0);
    for (qsizetype i = 0; i < table.size(); ++i) {
        size_t e = kBitmapInfoHeaderSize + size_t(i) * 4;
        out.U8(e, uint8_t(qBlue(table[i])));
        out.U8(e + 1, uint8_t(qGreen(table[i])));
        out.U8(e + 2, uint8_t(qRed(table[i])));
    }
    uint8_t* bits = out.data() + bitsOffset;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bits + size_t(h - 1 - y) * stride;
        const uint8_t* line = src.constScanLine(y);
        const auto* rgb = reinterpret_cast<const QRgb*>(line);
        for (int x = 0; x < w; ++x) {
            switch (bitCount) {
            // The 1-bit and 4-bit cases OR several pixels into one byte, so they depend on the row
            // starting out as zeros.
            case 1: row[x >> 3] |= uint8_t((line[x] & 1) << (7 - (x & 7))); break;
            case 4: row[x >> 1] |= uint8_t((x & 1) ? (line[x] & 0x0F) : (line[x] << 4)); break;
            case 8: row[x] = line[x]; break;
            case 16:
                // Keeps the top 5 bits of each channel: pure red 255 becomes 31 << 10 = 0x7C00,
                // the default red mask in ParseDib.
                PutU16(row + 2 * size_t(x),
                       uint16_t(((qRed(rgb[x]) >> 3) << 10) | ((qGreen(rgb[x]) >> 3) << 5) | (qBlue(rgb[x]) >> 3)));
                break;
            case 24:
                row[3 * x] = uint8_t(qBlue(rgb[x]));
                row[3 * x + 1] = uint8_t(qGreen(rgb[x]));
                row[3 * x + 2] = uint8_t(qRed(rgb[x]));
                break;
            default: PutU32(row + 4 * size_t(x), rgb[x] & 0x00FFFFFF); break;
            }
        }
    }
    return std::move(out.bytes());
}

// Copies the DIB into a new global memory block, which the caller then owns. Returns null when
// ImageToDib yields nothing or the allocation fails.
HGLOBALMEM ImageToDibHandle(const QImage& image, int bitCount)
{
    std::vector<uint8_t> dib = ImageToDib(image, bitCount);
    if (dib.empty())
        return nullptr;
    HGLOBALMEM h = GlobalMemAlloc(0, dib.size());
    if (!h)
        return nullptr;
    std::memcpy(GlobalMemLock(h), dib.data(), dib.size());
    GlobalMemUnlock(h);
    return h;
}

// Removes the file header and any gap before the pixels, so the result can be parsed without a
// separate offset. Returns an empty vector if the signature, offset or DIB is not accepted.
std::vector<uint8_t> BmpFileToDib(std::span<const uint8_t> file)
{
    if (file.size() < kBmpFileHeaderSize || file[0] != 'B' || file[1] != 'M')
        return {};
    const uint32_t offBits = GetU32(file.data() + 10);
    if (offBits < kBmpFileHeaderSize)
        return {};
    auto dib = file.subspan(kBmpFileHeaderSize);
    // The stored offset counts from the start of the file, while ParseDib wants it from the DIB.
    // The check above keeps this subtraction from wrapping.
    auto lay = ParseDib(dib, size_t(offBits) - kBmpFileHeaderSize);
    if (!lay)
        return {};
    const size_t paletteEnd = lay->paletteOffset + lay->paletteCount * lay->paletteEntrySize;
    std::vector<uint8_t> out(dib.begin(), dib.begin() + ptrdiff_t(paletteEnd));
    // Pixels are placed straight after the palette, where ParseDib looks by default. With a
    // 40-byte header, no palette and a file offset of 70, the pixels lie at 56 in the DIB, and the
    // 16 bytes between are dropped.
    out.insert(out.end(), dib.begin() + ptrdiff_t(lay->bitsOffset),
               dib.begin() + ptrdiff_t(lay->bitsOffset + lay->bitsSize));
    return out;
}

QImage BmpFileToImage(std::span<const uint8_t> file)
{
    std::vector<uint8_t> dib = BmpFileToDib(file);
    return dib.empty() ? QImage() : DibToImage(dib);
}

// Pixels are expected right after the palette, since no offset is passed to ParseDib. Bytes
// following the pixel data are left out, and an unparsable DIB gives an empty vector.
std::vector<uint8_t> DibToBmpFile(std::span<const uint8_t> dib)
{
    auto lay = ParseDib(dib);
    if (!lay)
        return {};
    const size_t dibBytes = lay->bitsOffset + lay->bitsSize;
    RecordBuffer out(kBmpFileHeaderSize);
    out.U8(0, 'B');
    out.U8(1, 'M');
    out.U32(2, uint32_t(kBmpFileHeaderSize + dibBytes));
    // Stored relative to the file, the reverse of the subtraction in BmpFileToDib.
    out.U32(10, uint32_t(kBmpFileHeaderSize + lay->bitsOffset));
    out.Bytes(kBmpFileHeaderSize, dib.data(), dibBytes);
    return std::move(out.bytes());
}

} // namespace fw
