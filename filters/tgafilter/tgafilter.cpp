// Truevision Targa pictures: reads colour-mapped, true-colour and grey images, raw or run-length
// encoded, at 8, 15, 16, 24 and 32 bits; hands JPEG-typed files to the outside JPEG plug-in;
// writes 8-bit grey, 8-bit colour-mapped and 24-bit true-colour files.
#include "filterkit.h"

#include <dlfcn.h>
#include <string>
#include <vector>

using namespace filterkit;

namespace {

constexpr uint8_t kTypeJpeg = 156;

// The outside JPEG plug-in is looked for only beside this module, never along a search path.
HGLOBALMEM LoadThroughJpegFilter(int fd, int64_t offset, tagIMAGECALLBACK* callback)
{
    // The address of a function in this module makes dladdr report the module's own path, wherever
    // it is installed.
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&LoadThroughJpegFilter), &info) || !info.dli_fname)
        return nullptr;
    std::string dir = info.dli_fname;
    size_t slash = dir.rfind('/');
    // Without a slash there is no directory to build on, and dlopen would search the library path
    // for a bare name.
    if (slash == std::string::npos)
        return nullptr;
    std::string path = dir.substr(0, slash + 1) + "libjpgfilter.so";
    // RTLD_NOW makes unresolved symbols fail here, not in the middle of a decode. RTLD_LOCAL keeps
    // the plug-in's own RegisterImageFilter out of the global symbols.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    HGLOBALMEM result = nullptr;
    auto reg = reinterpret_cast<RegisterImageFilterFn>(dlsym(lib, "RegisterImageFilter"));
    if (ImageFilterTable* table = reg ? reg() : nullptr) {
        if (table->LoadImageAtOffset)
            result = table->LoadImageAtOffset(fd, offset + 36, callback);
        if (table->ReleaseFilter)
            table->ReleaseFilter(table);
    }
    // Must follow the last call through the table, because its functions live in the library being
    // closed.
    dlclose(lib);
    return result;
}

// Spreads a 5-5-5 value over three bytes, blue first. Each five-bit field moves to the top of its
// byte, so the brightest level is 248, not 255, and bit 15 is dropped. For 0x03E0, blue is 0,
// green is 0x3E0 >> 2 = 0xF8, and red is 7 & 0xF8 = 0.
void Convert16(uint16_t v, uint8_t* bgr)
{
    bgr[0] = uint8_t(v << 3);
    bgr[1] = uint8_t((v >> 2) & 0xF8);
    bgr[2] = uint8_t((v >> 7) & 0xF8);
}

// Run-length packets may run past a row; the excess starts the next row.
class RleRows {
public:
    RleRows(FdReader& in, size_t pixelBytes, size_t rowPixels)
        : m_in(in), m_pixelBytes(pixelBytes), m_row(rowPixels * pixelBytes), m_carry() {}
    // Fills one row, first from pixels carried over and then from new packets; false means the
    // input ended and the row may be half written. With two 8-bit pixels a row and the input 82 09
    // 00 05, the first call writes 9 9 and carries a 9, and the second puts that 9 first and reads
    // the literal 5 after it.
    bool Next(uint8_t* out)
    {
        // The carry can exceed a row: a 128-pixel run on a 2-pixel row leaves 126 pixels, which
        // serve the next 63 calls without reading.
        size_t n = std::min(m_carry.size(), m_row);
        if (n) {
            std::memcpy(out, m_carry.data(), n);
            m_carry.erase(m_carry.begin(), m_carry.begin() + long(n));
        }
        uint8_t pixel[4];
        while (n < m_row) {
            int h = m_in.Byte();
            if (h < 0)
                return false;
            size_t count = size_t(h & 0x7F) + 1;
            for (size_t i = 0; i < count; ++i) {
                // A run packet stores its pixel once, so only the first pass reads; a literal
                // packet reads a pixel on each pass.
                if (i == 0 || !(h & 0x80)) {
                    if (!m_in.Read(pixel, m_pixelBytes))
                        return false;
                }
                // n, the row and the carry are whole multiples of the pixel size, so a pixel is
                // never split between row and carry.
                if (n < m_row) {
                    std::memcpy(out + n, pixel, m_pixelBytes);
                    n += m_pixelBytes;
                } else {
                    m_carry.insert(m_carry.end(), pixel, pixel + m_pixelBytes);
                }
            }
        }
        return true;
    }

private:
    FdReader& m_in;
    size_t m_pixelBytes;
    size_t m_row;
    // Packets are read only once this is used up, so it holds the tail of one packet at most, up
    // to 127 pixels.
    std::vector<uint8_t> m_carry;
};

// Checks the header, then the map, then whether enough input is left, and only then creates the
// DIB. Rows are read in file order and placed by the descriptor's direction bit. A refusal or
// short read at any step gives null, never a partial picture.
HGLOBALMEM DecodeTga(int fd, int64_t offset, tagIMAGECALLBACK* callback)
{
    FdReader in(fd);
    uint8_t h[18];
    if (offset < 0 || !in.Seek(uint64_t(offset)) || !in.Read(h, sizeof h))
        return nullptr;
    uint8_t idLength = h[0], mapType = h[1], type = h[2];
    uint32_t mapLength = Le16(h + 5);
    uint8_t mapEntryBits = h[7];
    uint32_t width = Le16(h + 12), height = Le16(h + 14);
    uint8_t depth = h[16];
    bool topDown = h[17] & 0x20;
    // Has to come before the type check below, which would refuse this type.
    if (type == kTypeJpeg)
        return LoadThroughJpegFilter(fd, offset, callback);
    bool rle = type == 9 || type == 10 || type == 11;
    if (!rle && type != 1 && type != 2 && type != 3)
        return nullptr;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return nullptr;
    size_t pixelBytes = depth == 24 ? 3 : depth == 32 ? 4 : depth == 8 ? 1 : 2;
    uint64_t rowBytes = uint64_t(pixelBytes) * width;
    if (!in.Skip(idLength))
        return nullptr;
    std::vector<uint8_t> map;
    size_t entryBytes = 0;
    // The map is read even when the pixels are not 8-bit and will not use it, since the pixel data
    // starts after it.
    if (mapType) {
        entryBytes = mapEntryBits == 24 ? 3 : mapEntryBits == 32 ? 4 : (mapEntryBits == 15 || mapEntryBits == 16) ? 2 : 0;
        if (!entryBytes || uint64_t(mapLength) * entryBytes > in.Remaining())
            return nullptr;
        map.resize(mapLength * entryBytes);
        if (!in.Read(map.data(), map.size()))
            return nullptr;
    }
    // A run-length packet of 1 + pixel bytes gives at most 128 pixels.
    uint64_t needed = rowBytes * height;
    // Stops a small file from claiming a huge picture before memory is taken for it. 65535 x 65535
    // at 32 bits needs about 17 billion bytes, more than 32 bits can count, so a run-length file
    // must still hold over 134 million.
    if (rle ? needed / 128 > in.Remaining() : needed > in.Remaining())
        return nullptr;

    unsigned bpp = depth == 8 ? 8 : 24;
    DibBuilder dib;
    if (!dib.Create(width, height, bpp, bpp == 8 ? 256 : 0))
        return nullptr;
    if (bpp == 8) {
        if (mapType) {
            for (uint32_t i = 0; i < mapLength && i < 256; ++i) {
                const uint8_t* e = map.data() + i * entryBytes;
                uint8_t bgr[3];
                if (entryBytes == 2)
                    Convert16(Le16(e), bgr);
                else
                    std::memcpy(bgr, e, 3);
                dib.SetColor(i, bgr[2], bgr[1], bgr[0]);
            }
        } else {
            for (uint32_t i = 0; i < 256; ++i)
                dib.SetColor(i, uint8_t(i), uint8_t(i), uint8_t(i));
        }
    }

    std::vector<uint8_t> src(static_cast<size_t>(rowBytes));
    RleRows rleRows(in, pixelBytes, width);
    for (uint32_t r = 0; r < height; ++r) {
        if (!(rle ? rleRows.Next(src.data()) : in.Read(src.data(), src.size())))
            return nullptr;
        // Row 0 is the top, so in a bottom-up file of height 5 the first row read goes to row 4.
        uint8_t* out = dib.Row(topDown ? r : height - 1 - r);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = src.data() + x * pixelBytes;
            switch (pixelBytes) {
            case 1: out[x] = p[0]; break;
            case 2: Convert16(Le16(p), out + 3 * x); break;
            default: std::memcpy(out + 3 * x, p, 3); break;
            }
        }
    }
    return dib.Release();
}

// Writes a grey file for an 8-bit picture with a grey palette, a colour-mapped one for other 8-bit
// pictures, and true colour for deeper ones. Sizes must fit the header's 16-bit fields. Answers 1,
// or 0 on failure.
int EncodeTga(int fd, const DibView& dib)
{
    unsigned bpp = dib.header.biBitCount;
    if (bpp <= 4 || dib.width > 65535 || dib.height > 65535) {
        errno = EINVAL;
        return 0;
    }
    bool grey = false, mapped = false;
    if (bpp == 8) {
        grey = true;
        // One entry with unequal parts makes the picture mapped. An empty palette counts as grey,
        // and its pixels are then written as 0.
        for (uint32_t i = 0; i < dib.colorCount; ++i) {
            const uint8_t* c = dib.colors + 4 * i;
            grey = grey && c[0] == c[1] && c[1] == c[2];
        }
        mapped = !grey;
    }
    // The descriptor byte stays 0, which means bottom-up and must agree with the row loop below.
    uint8_t h[18] = {};
    h[1] = mapped ? 1 : 0;
    h[2] = mapped ? 1 : grey ? 3 : 2;
    if (mapped) {
        PutLe16(h + 5, 256);
        h[7] = 24;
    }
    PutLe16(h + 12, dib.width);
    PutLe16(h + 14, dib.height);
    h[16] = bpp == 8 ? 8 : 24;
    if (!WriteAll(fd, h, sizeof h))
        return 0;
    if (mapped) {
        // The header promises 256 entries, so a shorter palette is filled up with black.
        uint8_t map[768] = {};
        for (uint32_t i = 0; i < 256 && i < dib.colorCount; ++i)
            std::memcpy(map + 3 * i, dib.colors + 4 * i, 3);
        if (!WriteAll(fd, map, sizeof map))
            return 0;
    }
    // Rows are stored without the DIB's padding: 11 pixels at 24 bits write 33 bytes, not 36.
    std::vector<uint8_t> row(bpp == 8 ? dib.width : size_t(dib.width) * 3);
    for (uint32_t r = 0; r < dib.height; ++r) {
        uint32_t y = dib.height - 1 - r; // bottom row first
        const uint8_t* src = dib.Row(y);
        if (bpp == 8) {
            for (uint32_t x = 0; x < dib.width; ++x) {
                uint8_t idx = src[x];
                // A grey file holds levels, not indexes: take the level the index stands for.
                row[x] = grey ? (idx < dib.colorCount ? dib.colors[4 * idx] : 0) : idx;
            }
        } else if (bpp == 24) {
            std::memcpy(row.data(), src, row.size());
        } else {
            for (uint32_t x = 0; x < dib.width; ++x) {
                uint32_t c = dib.Pixel(x, y);
                row[3 * x] = uint8_t(c);
                row[3 * x + 1] = uint8_t(c >> 8);
                row[3 * x + 2] = uint8_t(c >> 16);
            }
        }
        if (!WriteAll(fd, row.data(), row.size()))
            return 0;
    }
    return 1;
}

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK* callback)
{
    return LoadFileWith(path, [callback](int fd, int64_t offset) { return DecodeTga(fd, offset, callback); });
}
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK* callback) { return DecodeTga(fd, offset, callback); }
int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*) { return SaveFileWith(path, image, EncodeTga); }
int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".tga"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "True-vision Targa format"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, SaveImageFile, LoadImageAtOffset, OptionOne, GetFilterExtensions, GetFilterDescription, NoMemoryLoad>();
}
