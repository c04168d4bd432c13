// Layered-editor pictures: reads the flattened composite of bitmap, greyscale, indexed, RGB,
// CMYK and Lab files (8 or 16 bits per channel, 16-bit samples rounded to 8; 1 bit for bitmap),
// raw or PackBits, each channel straight into its place in the picture; writes 1-bit, 8-bit
// indexed and 24-bit RGB files without compression.
#include "filterkit.h"

#include <cmath>
#include <vector>

using namespace filterkit;

namespace {

// The values are those stored in the header's mode field; the decoder compares them with the raw
// number and the encoder writes them out unchanged.
enum Mode : uint16_t { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kLab = 9 };

// Reads a channel's rows one after another, raw or PackBits-packed.
class PlaneReader {
public:
    PlaneReader(FdReader& in, bool packed) : m_in(in), m_packed(packed) {}
    // Fills exactly n bytes or returns false when the data ends first. No run is carried over
    // between calls, so each packed row must begin with a control byte of its own.
    bool Row(uint8_t* out, size_t n)
    {
        if (!m_packed)
            return m_in.Read(out, n);
        size_t got = 0;
        while (got < n) {
            int h = m_in.Byte();
            if (h < 0)
                return false;
            // A control byte below 128 announces that many plus one literal bytes: 2 means copy
            // the next three. Above 128 it means 257 - h copies of the next byte: 254 gives three.
            // 128 itself matches neither branch and is skipped.
            if (h < 128) {
                size_t count = size_t(h) + 1;
                // All announced bytes are consumed even when the row is already full; otherwise
                // the next control byte would be taken from the middle of the literals.
                for (size_t i = 0; i < count; ++i) {
                    int b = m_in.Byte();
                    if (b < 0)
                        return false;
                    if (got < n)
                        out[got++] = uint8_t(b); // bytes past the row end are dropped
                }
            } else if (h > 128) {
                int b = m_in.Byte();
                if (b < 0)
                    return false;
                // Clipped to the space left, so a run that overshoots cannot write past the row:
                // three copies with two places left write two.
                size_t count = std::min<size_t>(257 - size_t(h), n - got);
                std::memset(out + got, b, count);
                got += count;
            }
        }
        return true;
    }

private:
    // The caller's own reader, not a copy: it moves on with each row and must outlive this object.
    FdReader& m_in;
    bool m_packed;
};

// Clamps first, because pow() of a negative number with a fractional exponent is not a number. The
// exponent is 1/1.8, and the cast cuts off the fraction: 0.5 gives about 173.5, stored as 173.
uint8_t LabComponent(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return uint8_t(std::pow(v, 0.5555555555555556) * 255);
}

// The components come in by value, so out may point at the very bytes they were read from; the Lab
// pass in DecodePsd depends on this.
void LabToBgr(uint8_t L, uint8_t A, uint8_t B, uint8_t* out)
{
    // Both colour axes are stored with 128 added, so 128 is neutral and the range is -128 to 127.
    int a = int(A) - 128, b = int(B) - 128;
    double t = (L * 100.0 / 255 + 16) * 0.04;
    double y = t * t * t * 0.01;
    // The factor is the cube root of 0.01, which makes f the cube root of y. With a and b at zero,
    // the cubes below both give y again before their scaling.
    double f = t * 0.215443469;
    double fx = f + a * 0.002, fz = f - b * 0.005;
    double x = fx * fx * fx * 0.982;
    double z = fz * fz * fz * 1.183;
    out[2] = LabComponent(1.91 * x - 0.532 * y - 0.288 * z);
    out[1] = LabComponent(-0.985 * x + 2.0 * y - 0.028 * z);
    out[0] = LabComponent(0.058 * x - 0.118 * y + 0.898 * z);
}

// Works strictly forward through the file: header, mode data, two skipped sections, compression
// code, then the channels one after another. Whatever is refused or cut short ends in nullptr,
// never in a partial picture.
HGLOBALMEM DecodePsd(int fd, int64_t offset)
{
    FdReader in(fd);
    uint8_t h[30];
    // The 30 bytes are the 26-byte file header and the length of the mode data that follows it.
    if (offset < 0 || !in.Seek(uint64_t(offset)) || !in.Read(h, sizeof h))
        return nullptr;
    uint32_t channels = Be16(h + 12), height = Be32(h + 14), width = Be32(h + 18);
    uint16_t depth = Be16(h + 22), mode = Be16(h + 24);
    uint32_t modeDataLength = Be32(h + 26);
    // planes is the number of channels read, bpp the depth of the resulting picture. CMYK reads
    // four channels into 24 bits, and modes not listed are shown as grey from their first channel.
    unsigned planes, bpp;
    switch (mode) {
    case kBitmap: planes = 1, bpp = 1; break;
    case kGrey: case kIndexed: planes = 1, bpp = 8; break;
    case kRgb: case kLab: planes = 3, bpp = 24; break;
    case kCmyk: planes = 4, bpp = 24; break;
    default: planes = 1, bpp = 8; break;
    }
    // One bit per sample goes with bitmap mode and no other. Indexed samples must be 8 bits, as
    // they are table positions and cannot be rounded. Channels beyond those needed, such as alpha,
    // are accepted and left unread.
    if ((mode == kBitmap) != (depth == 1) || (depth != 1 && depth != 8 && depth != 16) ||
        (mode == kIndexed && depth != 8) || channels < planes)
        return nullptr;
    // Bytes of one channel's row in the file: bits for bitmap mode, else one or two a sample.
    const size_t sampleBytes = depth == 16 ? 2 : 1;
    // A row of 13 pixels takes 2 bytes at 1 bit, 13 at 8 bits and 26 at 16 bits.
    const size_t rowBytes = depth == 1 ? (size_t(width) + 7) / 8 : size_t(width) * sampleBytes;
    // Four bytes of packed data give at most 128 bytes of a row.
    uint64_t planeBytes = uint64_t(rowBytes) * height;
    // Checked before Create, so a header claiming far more than the file could hold is refused
    // before memory is requested. An 8-bit RGB picture of 1000 x 1000 needs 3000000 / 64 = 46875
    // bytes left. Tiny pictures round down to 0 and are caught by the reads below if data is
    // short.
    if (planeBytes * planes / 64 > in.Remaining())
        return nullptr;

    DibBuilder dib;
    if (!dib.Create(width, height, bpp, bpp <= 8 ? 1u << bpp : 0))
        return nullptr;
    uint64_t modeDataStart = in.Tell();
    if (mode == kIndexed) {
        // The table is always 768 bytes, whatever the length field claims.
        uint8_t pal[768];
        if (!in.Read(pal, sizeof pal))
            return nullptr;
        // The table is stored by component: 256 reds, then 256 greens, then 256 blues.
        for (uint32_t i = 0; i < 256; ++i)
            dib.SetColor(i, pal[i], pal[256 + i], pal[512 + i]);
        // The seek is counted from the start of the table, not from the current position: a length
        // of 1000 moves on past another 232 bytes.
        if (modeDataLength > 768 && !in.Seek(modeDataStart + modeDataLength))
            return nullptr;
    } else {
        if (!in.Skip(modeDataLength))
            return nullptr;
        if (bpp == 1) {
            // A set bit is black in bitmap mode.
            dib.SetColor(0, 255, 255, 255);
            dib.SetColor(1, 0, 0, 0);
        } else if (bpp == 8) {
            for (uint32_t i = 0; i < 256; ++i)
                dib.SetColor(i, uint8_t(i), uint8_t(i), uint8_t(i));
        }
    }
    uint8_t len[4];
    // Image resources and layer data each start with their own four-byte length. Both are passed
    // over to reach the flattened picture.
    for (int section = 0; section < 2; ++section)
        if (!in.Read(len, 4) || !in.Skip(Be32(len)))
            return nullptr;
    uint8_t comp[2];
    if (!in.Read(comp, 2))
        return nullptr;
    uint16_t compression = Be16(comp);
    if (compression > 1)
        return nullptr;
    // Packed data is preceded by a two-byte length for each row of each channel, including
    // channels that are not read: 4 channels of 100 rows make 800 bytes. The rows are decoded
    // without these lengths.
    if (compression == 1 && !in.Skip(uint64_t(channels) * height * 2))
        return nullptr;

    // Each channel's rows go straight to their place in the picture: the only buffer is one row.
    PlaneReader reader(in, compression == 1);
    std::vector<uint8_t> row(rowBytes);
    // Scales 16-bit samples with rounding: 192 gives (192 * 255 + 32767) / 65535 = 1, where the
    // high byte alone would give 0. The largest product fits easily in 32 bits.
    auto sample = [&](uint32_t x) {
        if (sampleBytes == 1)
            return row[x];
        return uint8_t((uint32_t(Be16(&row[2 * size_t(x)])) * 255 + 32767) / 65535);
    };
    // Channels are stored whole, one after another, so the channel loop must be the outer one.
    // Black comes last and scales colour bytes that the first three passes have written.
    for (unsigned k = 0; k < planes; ++k) {
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* out = dib.Row(y);
            // Single-channel rows of 1 or 8 bits already have the layout of the picture's rows and
            // need no buffer.
            if (planes == 1 && sampleBytes == 1) {
                if (!reader.Row(out, rowBytes))
                    return nullptr;
                continue;
            }
            if (!reader.Row(row.data(), rowBytes))
                return nullptr;
            if (planes == 1) {
                for (uint32_t x = 0; x < width; ++x)
                    out[x] = sample(x);
            } else if (k < 3) { // red, green, blue (or C, M, Y, or L, a, b) to bytes 2, 1, 0
                for (uint32_t x = 0; x < width; ++x)
                    out[3 * size_t(x) + 2 - k] = sample(x);
            } else { // black of CMYK; the inks are stored inverted, 255 meaning none
                for (uint32_t x = 0; x < width; ++x) {
                    // Stored 255 leaves a colour unchanged and 0 turns it black; a colour of 200
                    // with black at 128 becomes 25600 / 255 = 100.
                    const uint32_t black = sample(x);
                    for (int c = 0; c < 3; ++c)
                        out[3 * size_t(x) + c] = uint8_t(out[3 * size_t(x) + c] * black / 255);
                }
            }
        }
    }
    // Conversion needs all three components of a pixel, so it waits until the last channel is in
    // place. Until then bytes 2, 1 and 0 hold L, a and b.
    if (mode == kLab)
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* out = dib.Row(y);
            for (uint32_t x = 0; x < width; ++x, out += 3)
                LabToBgr(out[2], out[1], out[0], out);
        }
    return dib.Release();
}

// An index outside the colour table falls back to black for 0 and white for the rest. The weights
// add up to 1000, so the limit is a brightness of 128: pure red, 76245, is dark and pure green,
// 149685, is not.
bool IsDark(const DibView& dib, uint32_t index)
{
    if (index >= dib.colorCount)
        return index == 0;
    const uint8_t* c = dib.colors + 4 * index;
    return 299 * c[2] + 587 * c[1] + 114 * c[0] < 128000;
}

// Returns 1 on success and 0 on failure. Depths other than 1, 8 and 24 are refused with EINVAL
// before a byte is written.
int EncodePsd(int fd, const DibView& dib)
{
    unsigned bpp = dib.header.biBitCount;
    if (bpp != 1 && bpp != 8 && bpp != 24) {
        errno = EINVAL;
        return 0;
    }
    // Bytes not named here are zero, and the reserved ones at 6 to 11 rely on that.
    uint8_t h[30] = {'8', 'B', 'P', 'S'};
    PutBe16(h + 4, 1);
    PutBe16(h + 12, bpp == 24 ? 3 : 1);
    PutBe32(h + 14, dib.height);
    PutBe32(h + 18, dib.width);
    PutBe16(h + 22, bpp == 1 ? 1 : 8);
    PutBe16(h + 24, bpp == 1 ? kBitmap : bpp == 8 ? kIndexed : kRgb);
    PutBe32(h + 26, bpp == 8 ? 768 : 0);
    if (!WriteAll(fd, h, sizeof h))
        return 0;
    if (bpp == 8) {
        // Written at full size whatever the picture's colour count; missing entries stay black.
        uint8_t pal[768] = {};
        for (uint32_t i = 0; i < 256 && i < dib.colorCount; ++i) {
            pal[i] = dib.colors[4 * i + 2];
            pal[256 + i] = dib.colors[4 * i + 1];
            pal[512 + i] = dib.colors[4 * i];
        }
        if (!WriteAll(fd, pal, sizeof pal))
            return 0;
    }
    // Ten zeros serve as two empty section lengths of four bytes and a compression code of 0,
    // meaning raw rows.
    const uint8_t tail[10] = {};
    if (!WriteAll(fd, tail, sizeof tail))
        return 0;
    if (bpp == 24) {
        std::vector<uint8_t> row(dib.width);
        // Picture bytes run blue, green, red, while the file wants the red channel first, so k
        // counts down.
        for (int k = 2; k >= 0; --k)
            for (uint32_t y = 0; y < dib.height; ++y) {
                const uint8_t* src = dib.Row(y);
                for (uint32_t x = 0; x < dib.width; ++x)
                    row[x] = src[3 * x + size_t(k)];
                if (!WriteAll(fd, row.data(), row.size()))
                    return 0;
            }
        return 1;
    }
    // Leaves out the padding of the picture's rows: 11 pixels take 2 bytes at 1 bit and 11 bytes
    // at 8 bits.
    size_t rowBytes = (size_t(dib.width) * bpp + 7) / 8;
    // Bitmap mode shows set bits black: follow the picture's own two colours.
    bool invert = bpp == 1 && !IsDark(dib, 1) && IsDark(dib, 0);
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < dib.height; ++y) {
        // Works on a copy, because the view is const and inverting must not change the caller's
        // picture.
        std::memcpy(row.data(), dib.Row(y), rowBytes);
        if (invert)
            for (uint8_t& b : row)
                b = uint8_t(~b);
        if (!WriteAll(fd, row.data(), row.size()))
            return 0;
    }
    return 1;
}

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodePsd); }
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK*) { return DecodePsd(fd, offset); }
int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*) { return SaveFileWith(path, image, EncodePsd); }
int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".psd"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "Photo-shop Image format"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    // The same decoder serves whole files and pictures at an offset; there is no loading from
    // memory.
    return NewTable<LoadImageFile, SaveImageFile, LoadImageAtOffset, OptionZero, GetFilterExtensions, GetFilterDescription, NoMemoryLoad>();
}
