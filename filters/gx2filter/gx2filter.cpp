// gx2filter: reads GX2 pictures (planes of change-masked, run-length packed rows) into a
// packed DIB. Read-only. Single-plane rows go straight into the DIB; bit planes are held in
// memory at their own size until all of them are read.
#include "gx2filter.h"

#include "filterkit.h"

#include <vector>

using namespace filterkit;

namespace {

// The packed stream as a sequence of bytes: a control byte with the top bit set repeats the
// next byte (control & 0x7F) times; any other control byte n is followed by n literals.
class Unpacker {
public:
    explicit Unpacker(FdReader& s) : m_s(s) {}
    int Next()
    {
        while (m_left == 0) {
            int c = m_s.Byte();
            if (c < 0)
                return -1;
            if (c & 0x80) {
                int b = m_s.Byte();
                if (b < 0)
                    return -1;
                m_repeat = true;
                m_value = uint8_t(b);
                m_left = uint32_t(c & 0x7F);
            } else {
                m_repeat = false;
                m_left = uint32_t(c);
            }
        }
        --m_left;
        if (m_repeat)
            return m_value;
        return m_s.Byte();
    }

private:
    FdReader& m_s;
    uint32_t m_left = 0;
    bool m_repeat = false;
    uint8_t m_value = 0;
};

}  // namespace

HGLOBALMEM DecodeGx2(int fd, uint64_t offset)
{
    FdReader s(fd);
    uint8_t h[16];
    if (!s.Seek(offset) || !s.Read(h, 16))
        return nullptr;
    const uint32_t bits = h[6];
    const uint32_t width = Le16(h + 7), height = Le16(h + 9);
    const int32_t xRes = Le16(h + 11), yRes = Le16(h + 13);
    if (!s.Seek(offset + Le16(h + 4)))
        return nullptr;
    const int flags = s.Byte();
    if (flags < 0)
        return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return nullptr;
    uint32_t planes = 1;
    if (flags & 0x80)
        planes = bits == 4 ? 4 : bits == 24 ? 3 : 1;
    if (bits == 24 && planes != 3)
        return nullptr; // a full-colour picture in one plane has no known row layout

    // An unchanged row costs only its mask, and the packing makes up to 127 bytes from two: at
    // most about 4,000 bytes of picture per byte of file (three bit planes of 24-bit pixels).
    const size_t planeRow = planes == 1 ? width : (width + 7) / 8;
    const size_t maskLen = (planeRow + 7) / 8;
    if (!FileCanHold(DibBuilder::PixelBytes(width, height, bits), s.Remaining(), 4096))
        return nullptr;

    const uint32_t colors = bits <= 8 ? 1u << bits : 0;
    DibBuilder dib;
    if (!dib.Create(width, height, bits, colors))
        return nullptr;
    dib.SetResolution(xRes, yRes);
    if ((flags & 3) == 2) {
        if (bits > 8)
            return nullptr;
        uint8_t rgb[768];
        if (!s.Read(rgb, 3 * colors))
            return nullptr;
        for (uint32_t i = 0; i < colors; ++i)
            dib.SetColor(i, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    } else {
        for (uint32_t i = 0; i < colors; ++i) { // no table: a grey ramp
            uint8_t g = uint8_t(i * 255 / (colors - 1));
            dib.SetColor(i, g, g, g);
        }
    }
    if ((flags & 0x40) && !s.Skip(16))
        return nullptr;

    // Every row of every plane; each row after the very first is a change mask against the row
    // before it (across plane boundaries too). One byte a pixel in a single plane is packed
    // into the DIB's depth as the row arrives, so nothing larger than the picture is held.
    const size_t rows = size_t(planes) * height;
    std::vector<uint8_t> row(planeRow), prev(planeRow), mask(maskLen);
    std::vector<uint8_t> bitPlanes(planes > 1 ? rows * planeRow : 0);
    Unpacker in(s);
    for (size_t r = 0; r < rows; ++r) {
        if (r == 0) {
            for (size_t i = 0; i < planeRow; ++i) {
                int b = in.Next();
                if (b < 0)
                    return nullptr;
                row[i] = uint8_t(b);
            }
        } else {
            for (size_t i = 0; i < maskLen; ++i) {
                int b = in.Next();
                if (b < 0)
                    return nullptr;
                mask[i] = uint8_t(b);
            }
            for (size_t i = 0; i < planeRow; ++i) {
                if (mask[i >> 3] & (0x80 >> (i & 7))) {
                    int b = in.Next();
                    if (b < 0)
                        return nullptr;
                    row[i] = uint8_t(b);
                } else {
                    row[i] = prev[i];
                }
            }
        }
        if (planes > 1) {
            std::memcpy(bitPlanes.data() + r * planeRow, row.data(), planeRow);
        } else {
            uint8_t* out = dib.Row(uint32_t(r));
            if (bits == 8) {
                std::memcpy(out, row.data(), width);
            } else { // one byte a pixel in the file, packed into the DIB's depth
                for (uint32_t x = 0; x < width; ++x) {
                    if (bits == 4)
                        out[x >> 1] |= uint8_t((x & 1) ? (row[x] & 15) : (row[x] & 15) << 4);
                    else if (row[x])
                        out[x >> 3] |= uint8_t(0x80 >> (x & 7));
                }
            }
        }
        row.swap(prev);
    }
    if (planes == 1)
        return dib.Release();

    const size_t planeSize = size_t(height) * planeRow;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = dib.Row(y);
        const uint8_t* p0 = bitPlanes.data() + size_t(y) * planeRow;
        for (uint32_t x = 0; x < width; ++x) {
            const size_t byte = x >> 3;
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            for (uint32_t k = 0; k < planes; ++k) {
                if (!(p0[k * planeSize + byte] & bit))
                    continue;
                if (planes == 4)
                    out[x >> 1] |= uint8_t((x & 1) ? 1u << k : 1u << (4 + k));
                else // three bit planes: red, green, blue at full strength
                    out[3 * x + 2 - k] = 0xFF;
            }
        }
    }
    return dib.Release();
}

namespace {

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodeGx2); }
int Extensions(char* buffer) { return CopyText(buffer, ".gx2"); }
int Description(char* buffer) { return CopyText(buffer, "GX2 format"); }

}  // namespace

extern "C" ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, NoSave, NoLoadAtOffset, OptionZero, Extensions, Description, NoMemoryLoad>();
}
