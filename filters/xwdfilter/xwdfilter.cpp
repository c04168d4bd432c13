// X Window System window dumps (version 7): reads Z pixmaps of 1, 4, 8 and 24/32 bits, 1-bit
// dumps of any format and 8-bit XY pixmaps; writes 1-bit XY pixmaps and Z pixmaps.
#include "filterkit.h"

#include <string>
#include <vector>

using namespace filterkit;

namespace {

// Positions of the header's 25 big-endian 32-bit words in file order, so a value times 4 is the
// byte offset: kColors is 19 and sits at byte 76. Reading and writing both index by these, so
// reordering them changes the file format.
enum : int {
    kHeaderSize, kVersion, kFormat, kDepth, kWidth, kHeight, kXOffset, kByteOrder, kBitmapUnit,
    kBitOrder, kBitmapPad, kBitsPerPixel, kBytesPerLine, kVisualClass, kRedMask, kGreenMask,
    kBlueMask, kBitsPerRgb, kColormapEntries, kColors, kWindowWidth, kWindowHeight, kWindowX,
    kWindowY, kBorderWidth, kFieldCount
};
constexpr uint32_t kXYPixmap = 1;
constexpr uint32_t kZPixmap = 2;

// Swaps the nibbles, then the bit pairs, then neighbouring bits: 0x01 becomes 0x10, 0x40 and
// finally 0x80.
uint8_t Reverse(uint8_t b)
{
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Moves the masked field down to bit 0 and stretches it to 0..255. Under mask 0x7C00 a field of 16
// has a maximum of 31 and gives 16 * 255 / 31 = 131.
uint8_t MaskedByte(uint32_t value, uint32_t mask)
{
    // An empty mask has no lowest bit to count to, and max would be zero in the division.
    if (!mask)
        return 0;
    unsigned shift = __builtin_ctz(mask);
    uint32_t max = mask >> shift;
    return uint8_t(((value & mask) >> shift) * 255u / max);
}

// Walks the file in its fixed order: header, window name, colour map, pixels. Damage found before
// the pixels gives null, while pixel data that stops early gives the picture as far as it was
// read.
HGLOBALMEM DecodeXwd(int fd, int64_t offset)
{
    FdReader in(fd);
    uint8_t raw[100];
    if (offset < 0 || !in.Seek(uint64_t(offset)) || !in.Read(raw, sizeof raw))
        return nullptr;
    uint32_t f[kFieldCount];
    for (int i = 0; i < kFieldCount; ++i)
        f[i] = Be32(raw + 4 * i);
    // The lower limit keeps the subtraction in the skip below from wrapping round; the upper one
    // leaves at most 10000 bytes for the window name.
    if (f[kVersion] != 7 || f[kHeaderSize] < 100 || f[kHeaderSize] > 10100)
        return nullptr;
    if (!in.Skip(f[kHeaderSize] - 100))
        return nullptr;
    uint32_t depth = f[kDepth], format = f[kFormat], bpp = f[kBitsPerPixel];
    uint32_t width = f[kWidth], height = f[kHeight];
    uint64_t bytesPerLine = f[kBytesPerLine];
    bool xy8 = format == kXYPixmap && depth == 8;
    // A single plane is laid out alike in either format, so depth 1 passes whatever the format
    // says. Depth must equal the bits per pixel because these rows are copied without unpacking.
    bool zCopy = (format == kZPixmap || depth == 1) && depth == bpp && (depth == 1 || depth == 4 || depth == 8);
    bool zTrue = format == kZPixmap && (depth == 24 || depth == 32) && (bpp == 24 || bpp == 32);
    if (!xy8 && !zCopy && !zTrue)
        return nullptr;
    // The true-colour loop reads width * bpp / 8 bytes from the line buffer without a further
    // check, so a shorter line would be read past its end. The other two layouts limit themselves
    // to the line's length.
    if (zTrue && bytesPerLine < uint64_t(width) * (bpp / 8))
        return nullptr;
    // At least one whole row must be in the file.
    if (bytesPerLine == 0 || bytesPerLine > in.Remaining())
        return nullptr;
    // Each colour map entry takes 12 bytes; the 64-bit product cannot wrap for a huge count.
    if (uint64_t(f[kColors]) * 12 > in.Remaining())
        return nullptr;
    unsigned dibBpp = zTrue ? 24 : depth;
    // Dumps are not compressed: a picture far larger than the file is a damaged header.
    uint64_t dataBytes = bytesPerLine * height * (xy8 ? 8 : 1);
    // The fixed allowance lets a small file with short pixel data still load: even with nothing
    // left to read, 4 * 65536 = 262144 bytes of picture pass. A height of zero makes dataBytes
    // zero and is refused.
    if (DibRowStride(width, dibBpp) * height > 4 * (in.Remaining() + 65536) || dataBytes == 0)
        return nullptr;

    DibBuilder dib;
    if (!dib.Create(width, height, dibBpp, dibBpp <= 8 ? 1u << dibBpp : 0))
        return nullptr;
    // Entries name their own pixel value and may come in any order. One beyond the table is still
    // read, so that the stream ends up at the pixel data, but is not stored.
    for (uint32_t i = 0; i < f[kColors]; ++i) {
        uint8_t e[12];
        if (!in.Read(e, sizeof e))
            return nullptr;
        uint32_t pixel = Be32(e);
        // Components are 16 bits, high byte first; bytes 4, 6 and 8 are the high halves of red,
        // green and blue.
        if (pixel < dib.Colors())
            dib.SetColor(pixel, e[4], e[6], e[8]);
    }

    bool msbFirst = f[kByteOrder] == 1;
    uint32_t masks[3] = {f[kRedMask], f[kGreenMask], f[kBlueMask]};
    // Without masks the pixel value is taken as 0xRRGGBB.
    if (!masks[0] && !masks[1] && !masks[2]) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine));
    if (xy8) {
        // Eight bit planes one after another, most significant plane first.
        uint64_t planeBytes = bytesPerLine * height;
        uint64_t start = in.Tell();
        // Going by rows means a seek for each plane, but when the data ends early the rows already
        // done are complete and the current one has its higher bits. With 2 bytes a line and 2
        // rows a plane is 4 bytes, so row 1 of plane 3 lies 3 * 4 + 2 = 14 bytes in.
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* out = dib.Row(y);
            for (unsigned k = 0; k < 8; ++k) {
                if (!in.Seek(start + k * planeBytes + y * bytesPerLine) || !in.Read(line.data(), line.size()))
                    return dib.Release(); // the input ended: keep what was read
                for (uint32_t x = 0; x < width && x / 8 < bytesPerLine; ++x)
                    if (line[x / 8] & (0x80 >> (x % 8)))
                        out[x] |= uint8_t(1u << (7 - k));
            }
        }
        return dib.Release();
    }
    for (uint32_t y = 0; y < height; ++y) {
        if (!in.Read(line.data(), line.size()))
            break; // the input ended: keep what was read
        uint8_t* out = dib.Row(y);
        if (zCopy) {
            // The padding of the two formats can differ: 13 pixels of 1 bit may take 2 bytes in
            // the dump and 4 in the DIB, so the shorter length is copied.
            size_t n = std::min<size_t>(line.size(), dib.Stride());
            std::memcpy(out, line.data(), n);
            // Bit order 0 puts the leftmost pixel in the lowest bit, whereas a DIB has it in the
            // highest.
            if (depth == 1 && f[kBitOrder] == 0)
                for (size_t i = 0; i < n; ++i)
                    out[i] = Reverse(out[i]);
            continue;
        }
        size_t step = bpp / 8;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = line.data() + x * step;
            uint32_t v = 0;
            // Builds the pixel value from its bytes: with three bytes the shifts run 16, 8, 0 when
            // the high byte comes first and 0, 8, 16 otherwise.
            for (size_t i = 0; i < step; ++i)
                v |= uint32_t(p[i]) << (msbFirst ? 8 * (step - 1 - i) : 8 * i);
            // DIB rows store blue, green, red, while the masks are held as red, green, blue.
            out[3 * x] = MaskedByte(v, masks[2]);
            out[3 * x + 1] = MaskedByte(v, masks[1]);
            out[3 * x + 2] = MaskedByte(v, masks[0]);
        }
    }
    return dib.Release();
}

int EncodeXwd(int fd, const DibView& dib, const std::string& name)
{
    unsigned bpp = dib.header.biBitCount;
    bool deep = bpp > 8;
    uint32_t depth = deep ? 24 : bpp;
    uint32_t colors = deep ? 0 : 1u << bpp;
    // Pictures of up to 8 bits keep the DIB's own stride, so their rows go out unchanged; deeper
    // ones are rebuilt at 4 bytes a pixel.
    uint32_t bytesPerLine = deep ? dib.width * 4 : uint32_t(dib.stride);
    uint32_t f[kFieldCount] = {};
    // The 100 fixed bytes, the name and its closing zero, which comes from the zero-filled buffer:
    // a name of 5 bytes gives 106. DecodeXwd accepts up to 10100, so names of up to 9999 bytes
    // read back.
    f[kHeaderSize] = uint32_t(101 + name.size());
    f[kVersion] = 7;
    // DecodeXwd takes the 1-bit XY form through its depth 1 case, as a plain row copy.
    f[kFormat] = bpp == 1 ? kXYPixmap : kZPixmap;
    f[kDepth] = depth;
    f[kWidth] = dib.width;
    f[kHeight] = dib.height;
    // Must agree with PutBe32, which writes the deep pixels high byte first.
    f[kByteOrder] = 1;
    f[kBitmapUnit] = 32;
    f[kBitOrder] = 1;
    f[kBitmapPad] = 32;
    f[kBitsPerPixel] = deep ? 32 : bpp;
    f[kBytesPerLine] = bytesPerLine;
    // Colour-mapped pictures as PseudoColor, deep ones as TrueColor with their masks: a
    // DirectColor dump with empty masks reads as all black in other programs.
    f[kVisualClass] = deep ? 4 : 3;
    if (deep) {
        f[kRedMask] = 0xFF0000;
        f[kGreenMask] = 0xFF00;
        f[kBlueMask] = 0xFF;
    }
    f[kBitsPerRgb] = 8;
    f[kColormapEntries] = colors;
    f[kColors] = colors;
    f[kWindowWidth] = dib.width;
    f[kWindowHeight] = dib.height;
    std::vector<uint8_t> head(f[kHeaderSize], 0);
    for (int i = 0; i < kFieldCount; ++i)
        PutBe32(head.data() + 4 * i, f[i]);
    std::memcpy(head.data() + 100, name.data(), name.size());
    if (!WriteAll(fd, head.data(), head.size()))
        return 0;
    // Writes the full 1 << bpp entries that the header promises, even when the DIB has fewer
    // colours; the extra ones stay black.
    for (uint32_t i = 0; i < colors; ++i) {
        uint8_t e[12] = {};
        PutBe32(e, i);
        if (i < dib.colorCount) {
            // Both bytes of each 16-bit component carry the 8-bit value, so 255 is full intensity.
            e[4] = e[5] = dib.colors[4 * i + 2];
            e[6] = e[7] = dib.colors[4 * i + 1];
            e[8] = e[9] = dib.colors[4 * i];
        }
        e[10] = 7;
        if (!WriteAll(fd, e, sizeof e))
            return 0;
    }
    std::vector<uint8_t> row(bytesPerLine);
    for (uint32_t y = 0; y < dib.height; ++y) {
        if (!deep) {
            if (!WriteAll(fd, dib.Row(y), bytesPerLine))
                return 0;
            continue;
        }
        for (uint32_t x = 0; x < dib.width; ++x)
            PutBe32(row.data() + 4 * x, dib.Pixel(x, y));
        if (!WriteAll(fd, row.data(), row.size()))
            return 0;
    }
    return 1;
}

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodeXwd); }
// The path as given, in UTF-8, becomes the window name in the header.
int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*)
{
    std::string name = Utf16ToUtf8(path);
    return SaveFileWith(path, image, [&name](int fd, const DibView& dib) { return EncodeXwd(fd, dib, name); });
}
int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".xwd"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "XWD format"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, SaveImageFile, NoLoadAtOffset, OptionOne, GetFilterExtensions, GetFilterDescription, NoMemoryLoad>();
}
