// TIFF writing through libtiff: one little-endian image, CCITT Group 3 one-dimensional (fill
// order reversed, fill bits before each EOL) for bilevel pictures, LZW for everything else.
#include "tiffcodec.h"

#include <cmath>
#include <tiffio.h>
#include <vector>

using namespace filterkit;

namespace {

// Compares brightness, weighted in thousandths, with 128: pure red gives 76245 and is dark, pure
// green 149685 and is not. Without a table entry, index 0 counts as dark and any other as light.
bool IsDark(const DibView& dib, uint32_t index)
{
    if (index >= dib.colorCount)
        return index == 0;
    const uint8_t* c = dib.colors + 4 * index;
    return 299 * c[2] + 587 * c[1] + 114 * c[0] < 128000;
}

uint32_t DotsPerInch(int32_t perMetre)
{
    // Rounds to the nearest whole number: 11811 per metre gives 300. Zero and negative values end
    // as 0 and fall back to 300.
    uint32_t dpi = uint32_t(std::floor(std::max(0, perMetre) * 0.0254000508001016 + 0.5));
    return dpi ? dpi : 300;
}

} // namespace

// Takes over fd and closes it on every path, successful or not. Returns 1, or 0 with errno set.
int EncodeTiff(int fd, const DibView& dib)
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    unsigned bpp = dib.header.biBitCount;
    if (dib.width > 65535 || dib.height > 65535) {
        close(fd);
        errno = EINVAL;
        return 0;
    }
    TIFF* t = TIFFFdOpen(fd, "image.tif", "wl");
    if (!t) {
        close(fd);
        if (!errno)
            errno = EIO;
        return 0;
    }
    bool bilevel = bpp == 1, mapped = bpp == 4 || bpp == 8, deep = bpp > 8;
    uint64_t rowBytes = deep ? uint64_t(dib.width) * 3 : (uint64_t(dib.width) * bpp + 7) / 8;
    // Aims at strips of about 8 KB, but at most 200 of them. A 1000 by 1000 RGB picture would need
    // 371, so it gets 200 strips of 5 rows.
    uint64_t strips = std::min<uint64_t>(200, std::max<uint64_t>(1, (rowBytes * dib.height + 8095) / 8096));
    uint32_t rowsPerStrip = uint32_t((dib.height + strips - 1) / strips);

    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, dib.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, dib.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, deep ? 8 : bpp);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, deep ? 3 : 1);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, bilevel ? COMPRESSION_CCITTFAX3 : COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : mapped ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
    if (bilevel) {
        // Set after the compression tag, because libtiff knows the Group 3 options only once that
        // codec is chosen.
        TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
        TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
    }
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(DotsPerInch(dib.header.biXPelsPerMeter)));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(DotsPerInch(dib.header.biYPelsPerMeter)));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, 1, 0);
    TIFFSetField(t, TIFFTAG_SOFTWARE, "mirview");
    TIFFSetField(t, TIFFTAG_ARTIST, "mirview");
    TIFFSetField(t, TIFFTAG_COPYRIGHT, "mirview");
    std::vector<uint16_t> map;
    if (mapped) {
        uint32_t n = 1u << bpp;
        // Holds all reds, then all greens, then all blues. Entries the picture lacks stay black.
        map.assign(3 * size_t(n), 0);
        for (uint32_t i = 0; i < n && i < dib.colorCount; ++i) {
            // Multiplying by 257 stretches 8 bits to the full 16: 255 becomes 65535.
            map[i] = uint16_t(dib.colors[4 * i + 2] * 257);
            map[n + i] = uint16_t(dib.colors[4 * i + 1] * 257);
            map[2 * n + i] = uint16_t(dib.colors[4 * i] * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
    }

    // A set bit is black in the file: follow the picture's own two colours.
    bool dark0 = IsDark(dib, 0), dark1 = IsDark(dib, 1);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    bool ok = true;
    for (uint32_t y = 0; y < dib.height && ok; ++y) {
        const uint8_t* src = dib.Row(y);
        if (bilevel) {
            // If only colour 1 is dark the bits are copied, and if only colour 0 is they are
            // inverted. Two dark colours give all ones, two light ones all zeros.
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint8_t((dark1 ? src[i] : 0) | (dark0 ? ~src[i] : 0));
        } else if (mapped) {
            // Copies only the pixel bytes, leaving out any padding at the end of the DIB row.
            std::memcpy(row.data(), src, row.size());
        } else {
            for (uint32_t x = 0; x < dib.width; ++x) {
                uint32_t c = dib.Pixel(x, y);
                row[3 * x] = uint8_t(c >> 16);
                row[3 * x + 1] = uint8_t(c >> 8);
                row[3 * x + 2] = uint8_t(c);
            }
        }
        ok = TIFFWriteScanline(t, row.data(), y, 0) >= 0;
    }
    // Writing the directory explicitly yields a result to check, which TIFFClose does not.
    if (ok)
        ok = TIFFWriteDirectory(t) != 0;
    // Saved first because closing may change errno.
    int err = errno;
    TIFFClose(t); // closes the descriptor too
    if (!ok) {
        errno = err ? err : EIO;
        return 0;
    }
    return 1;
}
