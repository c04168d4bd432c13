// One page of a multi-page TIFF file: the page's fields, colour map and rows written into a file
// that the caller opened with libtiff.
#include <tiffio.h>

#include <vector>

#include "blitroutines.h"
#include "dibref.h"
#include "imgfx.h"

namespace {

// Frees the page's image on every way out.
struct PageImage {
    CImgFX& fx;
    HGLOBALMEM image;
    ~PageImage() { fx.DeleteImageHandle(image); }
};

} // namespace

// Takes over the image: the handle is freed on every return, also on failure, so the caller must
// not use it again. Returns 1 when the page is written, 0 for a missing file, an unusable or
// 16-bit image or a failed directory, and -1 when a row cannot be written.
int CImgFX::SaveMultipageTiff(TIFF* tiff, HGLOBALMEM image, int pageNumber, int colorMode, float dpi)
{
    // Declared ahead of the DIB view, which reads from this block, and ahead of the first return.
    PageImage owned{*this, image};
    const auto dib = pic::DibRef::Of(image);
    if (!tiff || !dib || dib->Bits() == 16)
        return 0;
    const int bits = dib->Bits(), w = dib->Width(), h = dib->Height();
    // 24 and 32 bits both become 3 samples of 8 bits; 1, 4 and 8 bits stay one sample of that
    // depth.
    const uint16_t spp = (bits == 24 || bits == 32) ? 3 : 1;
    const uint16_t bps = uint16_t((bits == 32 ? 24 : bits) / spp);
    const uint16_t photometric = colorMode == 5 ? PHOTOMETRIC_RGB
                                 : (colorMode >= 2 && colorMode <= 4) ? PHOTOMETRIC_PALETTE
                                                                       : PHOTOMETRIC_MINISBLACK;
    // Colour maps hold 16-bit intensities: an 8-bit channel value v is v × 257.
    std::vector<uint16_t> red, green, blue;
    if (photometric == PHOTOMETRIC_PALETTE) {
        // libtiff reads 1 << bits-per-sample entries from each array, so all three have that
        // length; indices beyond a shorter standard table become black.
        const size_t n = size_t(1) << bps;
        red.assign(n, 0);
        green.assign(n, 0);
        blue.assign(n, 0);
        const std::span<const uint32_t> table = StandardColorTable(colorMode == 2 ? 16 : 256);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t q = colorMode == 4 ? StdQuad(int(i), int(i), int(i)) : (i < table.size() ? table[i] : 0);
            red[i] = uint16_t(QuadRed(q) * 257);
            green[i] = uint16_t(QuadGreen(q) * 257);
            blue[i] = uint16_t(QuadBlue(q) * 257);
        }
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
    // Must precede the colour map, whose length libtiff takes from this field.
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    if (photometric == PHOTOMETRIC_PALETTE)
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpi);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // TIFF counts pages from 0; the total is not known while pages are still coming (0).
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(std::max(pageNumber - 1, 0)), uint16_t(0));
    const QByteArray name = QStringLiteral("Page %1").arg(pageNumber).toLatin1();
    TIFFSetField(tiff, TIFFTAG_PAGENAME, name.constData());

    // Large enough for either branch below: a whole DIB row with its padding, or three bytes for
    // each pixel.
    std::vector<uint8_t> row(std::max<size_t>(dib->Stride(), size_t(w) * 3), 0);
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = dib->RowFromTop(r);
        // DIB pixels are stored blue first and TIFF wants red first; the fourth byte of a 32-bit
        // pixel is skipped.
        if (colorMode == 5 && spp == 3) {
            const int step = bits == 32 ? 4 : 3;
            for (int x = 0; x < w; ++x) {
                row[3 * size_t(x)] = src[step * x + 2];
                row[3 * size_t(x) + 1] = src[step * x + 1];
                row[3 * size_t(x) + 2] = src[step * x];
            }
        } else {
            std::copy(src, src + dib->Stride(), row.begin());
        }
        if (TIFFWriteScanline(tiff, row.data(), uint32_t(r), 0) == -1)
            return -1;
    }
    // The directory of page 1 is left pending for the caller's TIFFClose to write. From page 2 on
    // it is written here, so that the next call starts a new page in the same open file.
    if (pageNumber > 1 && !TIFFWriteDirectory(tiff))
        return 0;
    return 1;
}
