// TIFF reading through libtiff, limited to what this program accepts: strips or tiles;
// uncompressed, CCITT modified Huffman, Group 3 one-dimensional, Group 4, LZW (with or without
// horizontal prediction) and PackBits data; bilevel, grey, palette, RGB and CMYK pixels of up
// to 8 bits per sample. Only the first image is read.
#include "tiffcodec.h"

#include <memory>
#include <tiffio.h>
#include <vector>

using namespace filterkit;

namespace {

// A byte source for libtiff: a descriptor seen from a base offset, or a memory block.
struct Source {
    // Read only while data is null. It stays the caller's to close.
    int fd = -1;
    uint64_t base = 0;
    uint64_t end = 0; // size seen from the base
    const uint8_t* data = nullptr;
    // Counted from base, not from the start of the file. SourceRead and SourceSeek both keep it
    // between 0 and end, and the subtraction in SourceRead relies on that.
    uint64_t pos = 0;
};

// Returns the bytes delivered, 0 at the end or for an empty request, and -1 when the descriptor
// fails. A count below n is possible near the end.
tmsize_t SourceRead(thandle_t h, void* buf, tmsize_t n)
{
    auto* s = static_cast<Source*>(h);
    if (n <= 0 || s->pos >= s->end)
        return 0;
    // Caps the request at what is left: with end 100 and pos 90, a request for 64 bytes becomes
    // 10.
    uint64_t want = std::min<uint64_t>(uint64_t(n), s->end - s->pos);
    if (s->data) {
        std::memcpy(buf, s->data + s->pos, size_t(want));
        s->pos += want;
        return tmsize_t(want);
    }
    ssize_t got;
    do {
        // pread takes an explicit position, so the descriptor's own file offset neither matters
        // nor moves. Adding base here lets a TIFF embedded in a larger file use offsets counted
        // from its own header.
        got = pread(s->fd, buf, size_t(want), off_t(s->base + s->pos));
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return got < 0 ? -1 : 0;
    s->pos += uint64_t(got);
    return tmsize_t(got);
}
tmsize_t SourceWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t SourceSeek(thandle_t h, toff_t off, int whence)
{
    // toff_t is unsigned, so a backward step arrives as a huge number and the casts to int64_t
    // make it negative again. With end 100, SEEK_END and -10 land on 90, while SEEK_SET to 500
    // stops at 100; the returned position shows the difference.
    auto* s = static_cast<Source*>(h);
    int64_t target = whence == SEEK_SET ? int64_t(off) : whence == SEEK_CUR ? int64_t(s->pos) + int64_t(off)
                                                                            : int64_t(s->end) + int64_t(off);
    s->pos = uint64_t(std::clamp<int64_t>(target, 0, int64_t(s->end)));
    return s->pos;
}
// TIFFClose calls this, and doing nothing leaves the descriptor open for whoever passed it in.
int SourceClose(thandle_t) { return 0; }
toff_t SourceSize(thandle_t h) { return static_cast<Source*>(h)->end; }
// Returning 0 reports that no mapping is available, so libtiff stays with the read and seek
// callbacks.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Works in a fixed order: read the tags, refuse what is unsupported, create the DIB, fill its
// colour table, then convert row by row through emit. Any failure, even in the last row, returns
// null rather than a partial picture.
HGLOBALMEM Decode(Source& source)
{
    // Damaged files are expected; libtiff's complaints go nowhere.
    TIFFSetErrorHandler(nullptr);
    // Both handlers are global to libtiff, so the silence extends to its other users in the
    // process.
    TIFFSetWarningHandler(nullptr);
    // The "m" in the mode turns memory mapping off.
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpen("image", "rm", &source, SourceRead, SourceWrite, SourceSeek,
                                                         SourceClose, SourceSize, NoMap, NoUnmap));
    if (!tif)
        return nullptr;
    TIFF* t = tif.get();
    uint32_t width = 0, height = 0;
    // These values stand when a tag is absent. A file without a photometric tag therefore counts
    // as 0, min-is-white.
    uint16_t bps = 1, spp = 1, compression = 1, photometric = 0, planar = 1, predictor = 1;
    uint32_t t4options = 0;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height))
        return nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    bool ccitt = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
                 compression == COMPRESSION_CCITTFAX4;
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFGetField(t, TIFFTAG_GROUP3OPTIONS, &t4options);
    // The predictor tag belongs to the LZW codec here. For other compressions the value stays 1
    // and passes the check below.
    if (compression == COMPRESSION_LZW)
        TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &predictor);

    if (width == 0 || height == 0)
        return nullptr;
    if (!ccitt && compression != COMPRESSION_NONE && compression != COMPRESSION_LZW &&
        compression != COMPRESSION_PACKBITS)
        return nullptr;
    if (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK &&
        photometric != PHOTOMETRIC_RGB && photometric != PHOTOMETRIC_PALETTE && photometric != PHOTOMETRIC_SEPARATED)
        return nullptr;
    if ((t4options & GROUP3OPT_2DENCODING) || (predictor != 1 && predictor != 2))
        return nullptr;
    if (bps != 1 && bps != 2 && bps != 4 && bps != 8)
        return nullptr;
    bool rgb = photometric == PHOTOMETRIC_RGB, cmyk = photometric == PHOTOMETRIC_SEPARATED;
    // RGB needs three 8-bit samples and CMYK four or five; grey, bilevel and palette pictures need
    // exactly one.
    if ((rgb && (spp != 3 || bps != 8)) || (cmyk && ((spp != 4 && spp != 5) || bps != 8)) || (!rgb && !cmyk && spp != 1))
        return nullptr;
    if (ccitt && (bps != 1 || spp != 1))
        return nullptr;
    // Separate planes only as three uncompressed 8-bit colour planes.
    if (planar != PLANARCONFIG_CONTIG && (planar != PLANARCONFIG_SEPARATE || !rgb || compression != COMPRESSION_NONE))
        return nullptr;

    unsigned bits = unsigned(bps) * spp;
    // DIBs have no 2-bit layout, so 2-bit pixels widen to 4 bits. CMYK's 32 bits become 24 because
    // emit converts it to RGB.
    unsigned dibBpp = bits == 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
    // Group 4 codes a blank row in a bit or so; beyond that, pictures must be backed by data.
    if (DibRowStride(width, dibBpp) * height / 16384 > source.end + 1024)
        return nullptr;
    DibBuilder dib;
    if (!dib.Create(width, height, dibBpp, dibBpp <= 8 ? 1u << dibBpp : 0))
        return nullptr;

    float xres = 300, yres = 300;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Any unit other than inches is taken as centimetres: 118 dots per centimetre become 11800 per
    // metre. The limits in the next test keep the conversion within int32_t.
    double perMetre = unit == RESUNIT_INCH ? 39.37 : 100;
    if (xres > 0 && yres > 0 && xres < 1e6 && yres < 1e6)
        dib.SetResolution(int32_t(xres * perMetre), int32_t(yres * perMetre));

    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    bool mapped = photometric == PHOTOMETRIC_PALETTE && TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue);
    if (photometric == PHOTOMETRIC_PALETTE && !mapped)
        return nullptr;
    if (mapped) {
        // Colour map entries are 16-bit, and the high byte is kept: 0x80FF becomes 0x80. A 2-bit
        // picture fills only the first 4 of the DIB's 16 entries.
        for (uint32_t i = 0; i < (1u << bps) && i < dib.Colors(); ++i)
            dib.SetColor(i, uint8_t(red[i] >> 8), uint8_t(green[i] >> 8), uint8_t(blue[i] >> 8));
    } else if (dibBpp <= 8) {
        uint32_t n = dib.Colors();
        for (uint32_t i = 0; i < n; ++i) {
            // Spreads an even ramp from black to white: 16 entries step by 17, and 2 entries give
            // 0 and 255. n is at least 2, so the divisor is never zero.
            uint8_t g = uint8_t(i * 255 / (n - 1));
            dib.SetColor(i, g, g, g);
        }
    }
    // Bilevel and grey data count from white when the photometric says so (libtiff's fax
    // codecs deliver their rows in the photometric's sense too).
    bool invert = !mapped && !rgb && !cmyk && photometric == PHOTOMETRIC_MINISWHITE;

    tmsize_t lineBytes = TIFFScanlineSize(t);
    std::vector<uint8_t> line;
    // Converts one whole row, packed at the file's depth with samples interleaved, into DIB row y.
    // The tiled and strip paths both bring their data to that form first.
    auto emit = [&](const uint8_t* src, uint32_t y) {
        uint8_t* out = dib.Row(y);
        if (rgb) {
            for (uint32_t x = 0; x < width; ++x) {
                // DIB pixels are stored blue, green, red, so the outer two samples swap.
                out[3 * x] = src[3 * x + 2];
                out[3 * x + 1] = src[3 * x + 1];
                out[3 * x + 2] = src[3 * x];
            }
        } else if (cmyk) {
            for (uint32_t x = 0; x < width; ++x) {
                // Stepping by spp skips a fifth sample when there is one.
                const uint8_t* p = src + size_t(x) * spp;
                // Blue is what yellow and black leave: yellow 200 with black 100 gives -45,
                // clamped to 0. Green and red follow from magenta and cyan in the same way.
                out[3 * x] = Clamp(255 - p[2] - p[3]);
                out[3 * x + 1] = Clamp(255 - p[1] - p[3]);
                out[3 * x + 2] = Clamp(255 - p[0] - p[3]);
            }
        } else if (bps == 2) {
            // Four levels spread over the 16-step table (or kept as palette indexes).
            for (uint32_t x = 0; x < width; ++x) {
                // The leftmost pixel sits in the top bits: x = 5 reads byte 1 with a shift of 4.
                unsigned v = (src[x / 4] >> (6 - 2 * (x % 4))) & 3;
                if (invert)
                    v = 3 - v;
                // Grey levels 0 to 3 become entries 0, 5, 10 and 15, which the ramp holds as 0,
                // 85, 170 and 255. Palette indexes must stay as they are.
                if (!mapped)
                    v *= 5;
                // Even pixels take the high nibble. The OR needs the row to be zero beforehand, so
                // each row may be emitted only once.
                out[x / 2] |= uint8_t(x & 1 ? v : v << 4);
            }
        } else {
            // At 1, 4 and 8 bits the file's packing matches the DIB's, so bytes carry over whole;
            // 10 bilevel pixels take 2 bytes.
            size_t n = (size_t(width) * bps + 7) / 8;
            for (size_t i = 0; i < n; ++i)
                out[i] = invert ? uint8_t(~src[i]) : src[i];
        }
    };

    if (TIFFIsTiled(t)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
        tmsize_t tileBytes = TIFFTileSize(t);
        if (tw == 0 || th == 0 || tileBytes <= 0 || planar != PLANARCONFIG_CONTIG)
            return nullptr;
        tmsize_t tileRow = TIFFTileRowSize(t);
        uint64_t fullRow = (uint64_t(width) * bits + 7) / 8;
        if (tileRow <= 0)
            return nullptr;
        // A tile may reach far past the picture: only its rows inside the picture are decoded,
        // and like the picture those rows must be backed by the file (a tiny file naming a
        // tile hundreds of megabytes wide is a damaged or hostile one).
        const uint32_t bandRows = std::min(th, height);
        const uint64_t tileUsed = uint64_t(tileRow) * bandRows;
        if (tileUsed > kMaxImageBytes || tileUsed / 16384 > source.end + 1024 || fullRow * bandRows > kMaxImageBytes)
            return nullptr;
        std::vector<uint8_t> tile(static_cast<size_t>(tileUsed));
        // Collects one row of tiles side by side, so that emit gets full picture rows.
        std::vector<uint8_t> band(static_cast<size_t>(fullRow * bandRows));
        for (uint32_t ty = 0; ty < height; ty += th) {
            // The last band may be shorter: height 100 with tiles 64 high gives 64 rows, then 36.
            const uint32_t rows = std::min(th, height - ty);
            for (uint32_t tx = 0; tx < width; tx += tw) {
                // The size passed stops decoding after the rows needed, which is why tile holds
                // only bandRows rows.
                if (TIFFReadEncodedTile(t, TIFFComputeTile(t, tx, ty, 0, 0), tile.data(), tileRow * tmsize_t(rows)) < 0)
                    return nullptr;
                // Whole bytes only: the tile widths libtiff accepts are multiples of 16.
                size_t at = size_t(uint64_t(tx) * bits / 8);
                // Trims the part of a tile beyond the right edge: at 8 bits and width 100, the
                // second 64-wide tile starts at byte 64 and copies 36.
                size_t n = std::min<size_t>(size_t(tileRow), size_t(fullRow) - at);
                for (uint32_t r = 0; r < rows; ++r)
                    std::memcpy(band.data() + r * fullRow + at, tile.data() + size_t(r) * size_t(tileRow), n);
            }
            for (uint32_t r = 0; r < rows; ++r)
                emit(band.data() + r * fullRow, ty + r);
        }
        return dib.Release();
    }

    if (lineBytes <= 0)
        return nullptr;
    // Separate planes lie one after another in this buffer, lineBytes apart.
    line.resize(size_t(lineBytes) * (planar == PLANARCONFIG_SEPARATE ? 3 : 1));
    std::vector<uint8_t> planes;
    for (uint32_t y = 0; y < height; ++y) {
        if (planar == PLANARCONFIG_SEPARATE) {
            for (uint16_t k = 0; k < 3; ++k)
                if (TIFFReadScanline(t, line.data() + k * size_t(lineBytes), y, k) < 0)
                    return nullptr;
            planes.resize(size_t(width) * 3);
            // Interleaves the three planes into RGB triples, the form emit expects.
            for (uint32_t x = 0; x < width; ++x)
                for (size_t k = 0; k < 3; ++k)
                    planes[3 * x + k] = line[k * size_t(lineBytes) + x];
            emit(planes.data(), y);
            continue;
        }
        // Rows are asked for in rising order, as compressed strips decode sequentially.
        if (TIFFReadScanline(t, line.data(), y, 0) < 0)
            return nullptr;
        emit(line.data(), y);
    }
    return dib.Release();
}

} // namespace

HGLOBALMEM DecodeTiffFile(int fd, int64_t offset)
{
    struct stat st;
    // An offset beyond the file's size is refused here; otherwise the subtraction for s.end would
    // wrap. A 1000-byte file read from 200 has end 800.
    if (offset < 0 || fd < 0 || fstat(fd, &st) != 0 || uint64_t(st.st_size) < uint64_t(offset))
        return nullptr;
    Source s;
    s.fd = fd;
    s.base = uint64_t(offset);
    s.end = uint64_t(st.st_size) - s.base;
    return Decode(s);
}

HGLOBALMEM DecodeTiffMemory(const uint8_t* data, size_t size)
{
    if (!data || !size)
        return nullptr;
    Source s;
    // Only the pointer is stored, so the block must stay valid until Decode returns.
    s.data = data;
    s.end = size;
    return Decode(s);
}
