/*
 * Writes a DIB as a bitmap, a clipboard file or a one-image icon. Each writer first refuses depths
 * or sizes its format cannot hold, setting errno to EINVAL and returning 0 before anything is
 * written. It then computes all sizes and offsets, because the headers that state them go out
 * ahead of the palette and pixels. Any failed write also returns 0, and 1 means that everything
 * was written.
 */
#include "bmpcodec.h"

#include <vector>

using namespace filterkit;

namespace {

// The picture's colour table padded to 2^bits entries, as readers of a header that states no
// count expect.
std::vector<uint8_t> FullPalette(const DibView& dib)
{
    unsigned bits = dib.header.biBitCount;
    if (bits > 8)
        return {};
    // Four bytes per entry: 8 bytes at 1 bit, 64 at 4 and 1024 at 8. Entries the picture lacks
    // stay black.
    std::vector<uint8_t> pal(4u << bits, 0);
    std::memcpy(pal.data(), dib.colors, 4 * std::min<size_t>(dib.colorCount, size_t(1) << bits));
    for (size_t i = 3; i < pal.size(); i += 4)
        pal[i] = 0;
    return pal;
}

// The DIB's header with the colour counts cleared, for formats whose readers assume a full table.
void PlainHeader(const DibView& dib, uint8_t* h)
{
    std::memcpy(h, &dib.header, 40);
    // Clears the compression field as well as the two colour counts at 32 and 36.
    PutLe32(h + 16, 0);
    PutLe32(h + 32, 0);
    PutLe32(h + 36, 0);
}

} // namespace

int WriteBitmap(int fd, const DibView& dib)
{
    unsigned bits = dib.header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        errno = EINVAL;
        return 0;
    }
    uint32_t colors = dib.header.biClrUsed ? dib.header.biClrUsed : bits <= 8 ? 1u << bits : 0;
    bool fields = dib.header.biCompression == kDibCompressionBitFields;
    // The headers take 14 + 40 = 54 bytes, and three masks make it 66. A 4-bit picture with 16
    // colours has its pixels at 54 + 64 = 118.
    uint32_t pixelOffset = (fields ? 66 : 54) + 4 * colors;
    size_t image = dib.stride * dib.height;
    uint8_t fh[14] = {'B', 'M'};
    PutLe32(fh + 2, uint32_t(pixelOffset + image));
    PutLe32(fh + 10, pixelOffset);
    if (!WriteAll(fd, fh, sizeof fh) || !WriteAll(fd, &dib.header, 40))
        return 0;
    if (fields && !WriteAll(fd, dib.masks, 12))
        return 0;
    if (colors && !WriteAll(fd, dib.colors, 4 * size_t(colors)))
        return 0;
    return WriteAll(fd, dib.pixels, image) ? 1 : 0;
}

int WriteClipboard(int fd, const DibView& dib)
{
    unsigned bits = dib.header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        errno = EINVAL;
        return 0;
    }
    std::vector<uint8_t> pal = FullPalette(dib);
    size_t image = dib.stride * dib.height;
    uint8_t h[4 + 89] = {};
    PutLe16(h, kClipboardFileId);
    PutLe16(h + 2, 1);
    PutLe16(h + 4, kClipboardDib);
    // A 6x3 picture of 4 bits has 4-byte rows, so this is 40 + 64 + 12 = 116.
    PutLe32(h + 6, uint32_t(40 + pal.size() + image));
    // The data starts right behind the single entry, at 93, counted from the start of the file as
    // ReadClipboard expects.
    PutLe32(h + 10, sizeof h);
    uint8_t ih[40];
    PlainHeader(dib, ih);
    if (!WriteAll(fd, h, sizeof h) || !WriteAll(fd, ih, sizeof ih) || !WriteAll(fd, pal.data(), pal.size()))
        return 0;
    return WriteAll(fd, dib.pixels, image) ? 1 : 0;
}

// Icons of 1, 4 or 8 bits and a width of 16, 32 or 64, each with an all-opaque mask.
int WriteIcon(int fd, const DibView& dib)
{
    unsigned bits = dib.header.biBitCount;
    if ((bits != 1 && bits != 4 && bits != 8) || (dib.width != 16 && dib.width != 32 && dib.width != 64) ||
        dib.height > 255) {
        errno = EINVAL;
        return 0;
    }
    std::vector<uint8_t> pal = FullPalette(dib);
    size_t maskRow = size_t(DibRowStride(dib.width, 1));
    size_t image = dib.stride * dib.height;
    size_t mask = maskRow * dib.height;
    uint8_t h[22] = {};
    PutLe16(h + 2, 1);
    PutLe16(h + 4, 1);
    h[6] = uint8_t(dib.width);
    h[7] = uint8_t(dib.height);
    // 256 colours do not fit the byte, so 0 stands for them.
    h[8] = uint8_t(bits == 8 ? 0 : 1u << bits);
    // A 16x16 icon of 4 bits gives 40 + 64 + 128 + 64 = 296; mask rows of 2 bytes are padded to 4.
    PutLe32(h + 14, uint32_t(40 + pal.size() + image + mask));
    PutLe32(h + 18, 22);
    uint8_t ih[40];
    PlainHeader(dib, ih);
    // ReadEmbeddedDib halves this height again when it reads an icon.
    PutLe32(ih + 8, dib.height * 2); // colour rows and mask rows
    PutLe32(ih + 20, uint32_t(image + mask));
    // The mask's zero bits keep every pixel opaque.
    std::vector<uint8_t> zeros(mask, 0);
    if (!WriteAll(fd, h, sizeof h) || !WriteAll(fd, ih, sizeof ih) || !WriteAll(fd, pal.data(), pal.size()) ||
        !WriteAll(fd, dib.pixels, image) || !WriteAll(fd, zeros.data(), zeros.size()))
        return 0;
    return 1;
}
