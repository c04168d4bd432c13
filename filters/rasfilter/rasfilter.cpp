// Sun raster pictures: reads 1-, 8-, 24- and 32-bit files, plain or byte-encoded; writes 1-, 4-,
// 8- and 24-bit files (4-bit pictures widened to 8 bits).
#include "filterkit.h"

#include <vector>

using namespace filterkit;

namespace {

constexpr uint32_t kRasMagic = 0x59A66A95;
constexpr uint32_t kTypeByteEncoded = 2;
constexpr uint32_t kTypeRgb = 3;

// Byte-encoded data: 0x80 0 is one 0x80, 0x80 n v is n + 1 copies of v; runs cross rows.
class RleReader {
public:
    explicit RleReader(FdReader& in) : m_in(in) {}
    // Fills exactly n bytes, or returns false when the data ends first. What remains of a run is
    // kept in the members, so a single reader has to serve all rows of a picture, in order.
    bool Row(uint8_t* out, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            // New input is taken just when no run is pending. The bytes 80 04 07 stand for five
            // 07s: if three places are left in this row, three go there and m_left keeps 2 for the
            // next call.
            if (!m_left) {
                int b = m_in.Byte();
                if (b < 0)
                    return false;
                if (b != 0x80) {
                    out[i] = uint8_t(b);
                    continue;
                }
                int count = m_in.Byte();
                if (count < 0)
                    return false;
                if (count == 0) {
                    out[i] = 0x80;
                    continue;
                }
                int v = m_in.Byte();
                if (v < 0)
                    return false;
                m_value = uint8_t(v);
                m_left = uint32_t(count) + 1;
            }
            out[i] = m_value;
            --m_left;
        }
        return true;
    }

private:
    FdReader& m_in;
    uint32_t m_left = 0;
    uint8_t m_value = 0;
};

// Checks the header and the claimed size before it creates the picture, then reads the colour map
// and the rows in file order. A row that cannot be read completely discards the whole picture.
HGLOBALMEM DecodeRas(int fd, int64_t offset)
{
    FdReader in(fd);
    uint8_t h[32];
    if (offset < 0 || !in.Seek(uint64_t(offset)) || !in.Read(h, sizeof h))
        return nullptr;
    if (Be32(h) != kRasMagic)
        return nullptr;
    // The header is eight big-endian 32-bit words. The data length at byte 16 is not consulted;
    // sizes are worked out from width, height and depth.
    uint32_t width = Be32(h + 4), height = Be32(h + 8), depth = Be32(h + 12);
    uint32_t type = Be32(h + 20), mapType = Be32(h + 24), mapLength = Be32(h + 28);
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
        return nullptr;
    // Must come before the subtraction below, which would otherwise wrap round to a huge unsigned
    // number.
    if (mapLength > in.Remaining())
        return nullptr;
    // Rows are padded to 16 bits: 13 pixels take 2 bytes at 1 bit, 14 at 8 bits and 40 at 24 bits.
    uint64_t rowLength = ((uint64_t(depth) * width + 15) / 16) * 2;
    uint64_t needed = rowLength * height;
    // A byte-encoded run of three bytes yields at most 256.
    uint64_t available = in.Remaining() - mapLength;
    // 256 bytes from three is a little over 85 to 1. Dividing by 86 therefore never asks for more
    // than the best possible encoding would need, and no complete file is refused here.
    if (type == kTypeByteEncoded ? needed / 86 > available : needed > available)
        return nullptr;

    // 32-bit pixels lose their extra byte and become 24-bit ones.
    unsigned bpp = depth == 32 ? 24 : depth;
    DibBuilder dib;
    if (!dib.Create(width, height, bpp, bpp <= 8 ? 1u << bpp : 0))
        return nullptr;
    if (mapType == 1 && mapLength) {
        std::vector<uint8_t> map(mapLength);
        if (!in.Read(map.data(), map.size()))
            return nullptr;
        // The map is stored by component, n reds, n greens and n blues: 768 bytes give n = 256.
        // Entries beyond the picture's own colour count are dropped.
        uint32_t n = mapLength / 3;
        for (uint32_t i = 0; i < n && i < dib.Colors(); ++i)
            dib.SetColor(i, map[i], map[n + i], map[2 * n + i]);
    } else {
        // A map of another type is passed over, and the default colours below are used instead.
        if (!in.Skip(mapLength))
            return nullptr;
        if (depth == 1) {
            dib.SetColor(0, 255, 255, 255); // a set bit is black
            dib.SetColor(1, 0, 0, 0);
        } else if (depth == 8) {
            for (uint32_t i = 0; i < 256; ++i)
                dib.SetColor(i, uint8_t(i), uint8_t(i), uint8_t(i));
        }
    }

    std::vector<uint8_t> row(static_cast<size_t>(rowLength));
    RleReader rle(in);
    // Standard files hold blue, green, red; the RGB type holds red, green, blue.
    bool rgbOrder = type == kTypeRgb;
    for (uint32_t y = 0; y < height; ++y) {
        // Encoded rows include their padding, so the full padded length is requested; asking for
        // the visible bytes alone would shift the following rows.
        bool ok = type == kTypeByteEncoded ? rle.Row(row.data(), row.size()) : in.Read(row.data(), row.size());
        if (!ok)
            return nullptr;
        uint8_t* out = dib.Row(y);
        if (depth <= 8) {
            // File rows are padded to 2 bytes and the picture's rows to 4, so either may be the
            // longer buffer. The smaller size keeps the copy inside both: 13 pixels at 8 bits copy
            // 14 bytes into a row of 16.
            std::memcpy(out, row.data(), std::min(row.size(), dib.Stride()));
            continue;
        }
        size_t step = depth / 8;
        for (uint32_t x = 0; x < width; ++x) {
            // A 32-bit pixel has its unused byte in front, so the colours start one byte in.
            const uint8_t* p = row.data() + x * step + (depth == 32 ? 1 : 0);
            // The picture always wants blue, green, red, so the outer two bytes are swapped for
            // the RGB type.
            out[3 * x] = rgbOrder ? p[2] : p[0];
            out[3 * x + 1] = p[1];
            out[3 * x + 2] = rgbOrder ? p[0] : p[2];
        }
    }
    return dib.Release();
}

// Writes header, optional colour map and plain rows, from top to bottom. Returns 0 on a failed
// write or, with EINVAL, on a depth it does not handle.
int EncodeRas(int fd, const DibView& dib)
{
    unsigned bpp = dib.header.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) {
        errno = EINVAL;
        return 0;
    }
    uint32_t depth = bpp == 4 ? 8 : bpp;
    size_t rowLength = ((size_t(depth) * dib.width + 15) / 16) * 2;
    uint8_t h[32];
    PutBe32(h, kRasMagic);
    PutBe32(h + 4, dib.width);
    PutBe32(h + 8, dib.height);
    PutBe32(h + 12, depth);
    PutBe32(h + 16, uint32_t(rowLength * dib.height));
    PutBe32(h + 20, kTypeRgb);
    // 1-bit files carry no map: other readers take a set bit as black whatever a map says.
    const bool mapped = bpp == 4 || bpp == 8;
    PutBe32(h + 24, mapped ? 1 : 0);
    PutBe32(h + 28, mapped ? 768 : 0);
    if (!WriteAll(fd, h, sizeof h))
        return 0;
    if (mapped) {
        // Always 256 entries, matching the 768 in the header; colours the picture lacks are
        // written as black.
        std::vector<uint8_t> map(768, 0);
        for (uint32_t i = 0; i < 256 && i < dib.colorCount; ++i) {
            map[i] = dib.colors[4 * i + 2];
            map[256 + i] = dib.colors[4 * i + 1];
            map[512 + i] = dib.colors[4 * i];
        }
        if (!WriteAll(fd, map.data(), map.size()))
            return 0;
    }
    // The darker of a 1-bit picture's two colours is the one drawn black.
    auto luma = [&](uint32_t i, uint32_t missing) {
        // The fallback stands in for a missing entry: 0 is black for index 0, and 255000, which is
        // 255 times the weights' sum of 1000, is white for index 1.
        if (i >= dib.colorCount)
            return missing;
        const uint8_t* c = dib.colors + 4 * i;
        return 299u * c[2] + 587u * c[1] + 114u * c[0];
    };
    // In the file a set bit is black, so the bits are turned over when index 0 is the darker
    // colour. With black at 0 and white at 1, 0 <= 255000 holds and black pixels become set bits.
    const bool invert = bpp == 1 && luma(0, 0) <= luma(1, 255000);
    // Starts out zeroed, so the padding byte that the 4-, 8- and 24-bit pixel loops may leave
    // untouched has a defined value.
    std::vector<uint8_t> row(rowLength, 0);
    for (uint32_t y = 0; y < dib.height; ++y) {
        const uint8_t* src = dib.Row(y);
        if (bpp == 4) {
            // The left pixel of a pair is in the high half of the byte: 0xA3 becomes 10, then 3.
            for (uint32_t x = 0; x < dib.width; ++x)
                row[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
        } else if (bpp == 24) {
            // Type 3 promises red, green, blue.
            for (uint32_t x = 0; x < dib.width; ++x) {
                row[3 * x] = src[3 * x + 2];
                row[3 * x + 1] = src[3 * x + 1];
                row[3 * x + 2] = src[3 * x];
            }
        } else {
            // Takes the smaller length because the two row paddings differ: 2 bytes in the file,
            // the picture's own stride in memory.
            std::memcpy(row.data(), src, std::min(rowLength, dib.stride));
            if (invert)
                for (uint8_t& b : row)
                    b = uint8_t(~b);
        }
        if (!WriteAll(fd, row.data(), row.size()))
            return 0;
    }
    return 1;
}

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodeRas); }
int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*) { return SaveFileWith(path, image, EncodeRas); }
int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".ras"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "RAS format"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, SaveImageFile, NoLoadAtOffset, OptionOne, GetFilterExtensions, GetFilterDescription, NoMemoryLoad>();
}
