// pictfilter: reads the raster content of PICT pictures (versions 1 and 2) into a packed DIB
// and writes version-2 pictures holding one packed pixel map. Vector and text opcodes are
// stepped over, not drawn.
#include "pictfilter.h"

#include "filterkit.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace filterkit;

namespace {

// Data bytes after each opcode below 0xA2 that carries no length of its own.
uint32_t FixedLength(uint32_t op)
{
    static const struct { uint16_t first, last, length; } kTable[] = {
        {0x00, 0x00, 0}, {0x01, 0x01, 10}, {0x02, 0x02, 8}, {0x03, 0x03, 2}, {0x04, 0x04, 1},
        {0x05, 0x05, 2}, {0x06, 0x07, 4}, {0x08, 0x08, 2}, {0x09, 0x0A, 8}, {0x0B, 0x0C, 4},
        {0x0D, 0x0D, 2}, {0x0E, 0x0F, 4}, {0x10, 0x10, 8}, {0x11, 0x11, 1}, {0x12, 0x14, 0},
        {0x15, 0x16, 2}, {0x17, 0x1E, 0}, {0x1F, 0x1F, 6}, {0x20, 0x20, 8}, {0x21, 0x21, 4},
        {0x22, 0x22, 6}, {0x23, 0x23, 2}, {0x24, 0x27, 0}, {0x28, 0x28, 5}, {0x29, 0x2A, 2},
        {0x2B, 0x2B, 3}, {0x2C, 0x2F, 2}, {0x30, 0x37, 8}, {0x38, 0x3F, 0}, {0x40, 0x47, 8},
        {0x48, 0x4F, 0}, {0x50, 0x57, 8}, {0x58, 0x5F, 0}, {0x60, 0x67, 12}, {0x68, 0x6F, 4},
        {0x70, 0x73, 10}, {0x74, 0x7F, 0}, {0x80, 0x83, 10}, {0x84, 0x8F, 0}, {0x92, 0x97, 4},
        {0x9B, 0x9F, 4}, {0xA0, 0xA0, 2}, {0xA2, 0xBF, 0}, {0xC0, 0xC0, 24}, {0xC1, 0xCF, 0},
        {0xD0, 0xEF, 4},
    };
    for (const auto& e : kTable)
        if (op >= e.first && op <= e.last)
            return e.length;
    return 0;
}

class PictReader {
public:
    PictReader(int fd, uint64_t offset) : m_fd(fd), m_s(fd), m_offset(offset), m_pictureStart(offset) {}
    HGLOBALMEM Decode(tagIMAGECALLBACK* callback);

private:
    bool U16(uint32_t& v)
    {
        uint8_t b[2];
        if (!m_s.Read(b, 2))
            return false;
        v = Be16(b);
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint8_t b[4];
        if (!m_s.Read(b, 4))
            return false;
        v = Be32(b);
        return true;
    }
    bool Rect(int32_t r[4])
    {
        uint8_t b[8];
        if (!m_s.Read(b, 8))
            return false;
        for (int i = 0; i < 4; ++i)
            r[i] = int16_t(Be16(b + 2 * i));
        return true;
    }
    // Version-2 opcodes start on even offsets from the picture's start.
    bool Align()
    {
        if (m_version == 2 && ((m_s.Tell() - m_offset) & 1))
            return m_s.Skip(1);
        return true;
    }
    bool SkipVariable(uint32_t op, bool& handled);
    bool ReadBitmap(uint32_t op);
    bool ReadRows(uint32_t rowBytes, uint32_t bounds, bool direct, uint32_t packType, uint32_t cmpCount,
                  uint32_t srcBits, bool invert);
    bool PackedRow(uint32_t rowBytes, std::vector<uint8_t>& out, size_t want, uint32_t unit);
    void PlaceRow(const uint8_t* row, size_t n);
    HGLOBALMEM CallJpegPlugin(tagIMAGECALLBACK* callback);

    int m_fd;
    FdReader m_s;
    uint64_t m_offset;
    uint64_t m_pictureStart;
    uint32_t m_bits = 0;
    int m_version = 0;
    int32_t m_runningHeight = 0;
    DibBuilder m_dib;
    bool m_haveBitmap = false;
    uint32_t m_nextRow = 0;
    bool m_invert = false;
};

// Opcodes whose data carries its own length. Skipping them by a fixed length, as a plain table
// would, loses step with the stream at the first polygon, region or text.
bool PictReader::SkipVariable(uint32_t op, bool& handled)
{
    handled = true;
    uint32_t n = 0;
    switch (op) {
    case 0x01: // clip region: its size includes the size word
    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: // polygons
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: // regions
        return U16(n) && n >= 2 && m_s.Skip(n - 2);
    case 0x28: // long text: point, count, text
        return m_s.Skip(4) && (n = uint32_t(m_s.Byte())) <= 255 && m_s.Skip(n);
    case 0x29: case 0x2A: // short text: delta, count, text
        return m_s.Skip(1) && (n = uint32_t(m_s.Byte())) <= 255 && m_s.Skip(n);
    case 0x2B: // double-delta text
        return m_s.Skip(2) && (n = uint32_t(m_s.Byte())) <= 255 && m_s.Skip(n);
    case 0x2C: case 0x2E: // font name, glyph state: a length word
        return U16(n) && m_s.Skip(n);
    default:
        handled = false;
        return true;
    }
}

HGLOBALMEM PictReader::Decode(tagIMAGECALLBACK* callback)
{
    uint8_t h[12];
    if (!m_s.Seek(m_offset + 512) || !m_s.Read(h, 12))
        return nullptr;
    m_runningHeight = int16_t(Be16(h + 6));
    if (h[10] == 0x11 && h[11] == 0x01) {
        m_version = 1;
    } else if (h[10] == 0x00 && h[11] == 0x11) {
        uint32_t v = 0, op = 0;
        if (!U16(v) || v != 0x02FF || !U16(op) || !m_s.Skip(24))
            return nullptr;
        m_version = 2;
    } else {
        return nullptr;
    }
    m_offset += 512; // alignment counts from the picture's own start

    for (;;) {
        uint32_t op = 0;
        if (!Align())
            return nullptr;
        if (m_version == 1) {
            int b = m_s.Byte();
            if (b < 0)
                return nullptr;
            op = uint32_t(b);
        } else if (!U16(op)) {
            return nullptr;
        }
        if (op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99 || op == 0x9A) {
            if (!ReadBitmap(op))
                return nullptr;
            continue;
        }
        if (op == 0xA1) { // long comment: kind and length at the opcode's size
            uint32_t kind = 0, len = 0;
            bool ok = m_version == 1 ? (m_s.Skip(1) && (len = uint32_t(m_s.Byte())) <= 255)
                                     : (U16(kind) && U16(len));
            if (!ok || !m_s.Skip(len))
                return nullptr;
            continue;
        }
        if (op == 0x130 || op == 0x142)
            continue;
        if (op == 0x8200)
            return CallJpegPlugin(callback);
        if (op >= 0xF0)
            break; // the end opcode, or one this reader does not know
        bool handled = false;
        if (!SkipVariable(op, handled))
            return nullptr;
        if (!handled && !m_s.Skip(FixedLength(op)))
            return nullptr;
    }
    return m_haveBitmap ? m_dib.Release() : nullptr;
}

bool PictReader::ReadBitmap(uint32_t op)
{
    const bool direct = op == 0x9A;
    const bool region = op == 0x91 || op == 0x99;
    if (direct && !m_s.Skip(4)) // base address
        return false;
    uint32_t rowBytes = 0;
    if (!U16(rowBytes))
        return false;
    const bool pixMap = rowBytes & 0x8000;
    rowBytes &= 0x3FFF;
    if (rowBytes == 0)
        return false;
    int32_t bounds[4];
    if (!Rect(bounds))
        return false;
    const int32_t width = bounds[3] - bounds[1], band = bounds[2] - bounds[0];
    uint32_t packType = 0, srcBits = 1, cmpCount = 1, vRes = 72;
    bool invert = false;
    uint8_t palette[256][3] = {};
    uint32_t paletteCount = 0;
    if (pixMap) {
        uint8_t m[36];
        if (!m_s.Read(m, 36))
            return false;
        packType = Be16(m + 2);
        vRes = Be32(m + 12) >> 16;
        srcBits = Be16(m + 18);
        cmpCount = Be16(m + 20);
        if (!direct) {
            uint8_t ct[8];
            if (!m_s.Read(ct, 8))
                return false;
            const uint32_t entries = uint32_t(Be16(ct + 6)) + 1;
            if (entries > 256)
                return false;
            std::vector<uint8_t> table(entries * 8);
            if (!m_s.Read(table.data(), table.size()))
                return false;
            paletteCount = entries;
            for (uint32_t i = 0; i < entries; ++i) {
                palette[i][0] = table[8 * i + 2];
                palette[i][1] = table[8 * i + 4];
                palette[i][2] = table[8 * i + 6];
            }
            if (srcBits == 1 && entries >= 1 && palette[0][0] == 255 && palette[0][1] == 255 && palette[0][2] == 255)
                invert = true;
        }
    }
    if (!direct && srcBits != 1 && srcBits != 2 && srcBits != 4 && srcBits != 8)
        return false;
    // Component planes are red, green and blue, after an alpha plane when there are four.
    if (direct && packType == 4 && cmpCount != 3 && cmpCount != 4)
        return false;
    if (!m_s.Skip(18)) // source and destination rectangles, mode
        return false;
    if (region) {
        uint32_t n = 0;
        if (!U16(n) || n < 2 || !m_s.Skip(n - 2))
            return false;
    }
    if (!pixMap)
        invert = true; // a bit map's set bit is black

    if (!m_haveBitmap) {
        // The first bitmap fixes the picture's width, depth, height and palette.
        const uint32_t bits = direct ? 24 : (srcBits == 2 ? 4 : srcBits);
        int64_t height = band;
        if (pixMap) {
            if (band != m_runningHeight) {
                height = int64_t(vRes) * m_runningHeight / 72;
                if (height == band - 1)
                    height = band;
                if (rowBytes < 8)
                    height = height * vRes / 72;
            }
        } else {
            height = std::max<int64_t>(m_runningHeight, band);
        }
        const uint32_t colors = bits <= 8 ? 1u << bits : 0;
        // Rows may be stored empty, and the picture may be taller than its bands: a few bytes
        // can claim a huge picture.
        if (!FileCanHold(DibBuilder::PixelBytes(width, height, bits), m_s.Remaining(), kRowRepeatRatio))
            return false;
        if (!m_dib.Create(width, height, bits, colors))
            return false;
        if (invert || !pixMap) {
            m_dib.SetColor(0, 0, 0, 0);
            m_dib.SetColor(1, 255, 255, 255);
        } else {
            for (uint32_t i = 0; i < colors && i < paletteCount; ++i)
                m_dib.SetColor(i, palette[i][0], palette[i][1], palette[i][2]);
        }
        m_haveBitmap = true;
        m_invert = invert;
        m_bits = bits;
    }
    if (band <= 0 || width <= 0 || band > kMaxDimension)
        return false;
    return ReadRows(rowBytes, uint32_t(band), direct, packType, cmpCount, srcBits, m_invert) && Align();
}

// One row behind a byte-count prefix (a word when the pixel map's row bytes exceed 250,
// direct pixels included, as QuickDraw writes them), PackBits
// in units of `unit` bytes: n < 128 gives n + 1 literal units, n > 128 one unit 257 - n times.
bool PictReader::PackedRow(uint32_t rowBytes, std::vector<uint8_t>& out, size_t want, uint32_t unit)
{
    uint32_t count = 0;
    if (rowBytes > 250) {
        if (!U16(count))
            return false;
    } else {
        int b = m_s.Byte();
        if (b < 0)
            return false;
        count = uint32_t(b);
    }
    std::vector<uint8_t> in(count);
    if (!m_s.Read(in.data(), count))
        return false;
    out.assign(want, 0);
    size_t i = 0, o = 0;
    while (i < count && o < want) {
        const uint32_t n = in[i++];
        if (n < 128) {
            size_t len = size_t(n + 1) * unit;
            for (size_t k = 0; k < len && i < count; ++k, ++i)
                if (o < want)
                    out[o++] = in[i];
        } else if (n > 128) {
            if (i + unit > count)
                break;
            for (uint32_t r = 0; r < 257 - n; ++r)
                for (uint32_t k = 0; k < unit && o < want; ++k)
                    out[o++] = in[i + k];
            i += unit;
        }
    }
    return true;
}

bool PictReader::ReadRows(uint32_t rowBytes, uint32_t band, bool direct, uint32_t packType, uint32_t cmpCount,
                          uint32_t srcBits, bool invert)
{
    const uint32_t width = m_dib.Width();
    const uint32_t dibBits = m_bits;
    std::vector<uint8_t> row, out(m_dib.Stride());
    for (uint32_t r = 0; r < band; ++r) {
        // How the row is stored: packed rows need at least 8 row bytes.
        bool ok;
        uint32_t layout = 0; // 0 raw pixels, 2 RGB triples, 3 x-5-5-5 words, 4 component planes
        if ((!direct && rowBytes < 8) || (direct && (packType == 0 || packType == 1))) {
            row.resize(rowBytes);
            ok = m_s.Read(row.data(), rowBytes);
        } else if (!direct) {
            ok = PackedRow(rowBytes, row, rowBytes, 1);
        } else if (packType == 3) {
            layout = 3;
            ok = PackedRow(rowBytes, row, size_t(width) * 2, 2);
        } else if (packType == 4) {
            layout = 4;
            ok = PackedRow(rowBytes, row, size_t(width) * cmpCount, 1);
        } else {
            layout = 2;
            ok = PackedRow(rowBytes, row, size_t(width) * 3, 1);
        }
        if (!ok)
            return false;
        if (m_nextRow >= m_dib.Height())
            continue; // rows beyond the picture are dropped
        std::fill(out.begin(), out.end(), 0);
        if (direct) {
            if (dibBits == 24) {
                for (uint32_t x = 0; x < width; ++x) {
                    uint8_t red = 0, green = 0, blue = 0;
                    if (layout == 4) {
                        const size_t base = cmpCount >= 4 ? size_t(width) : 0; // alpha plane first
                        if (cmpCount < 3)
                            break;
                        red = row[base + x];
                        green = row[base + width + x];
                        blue = row[base + 2 * size_t(width) + x];
                    } else if (layout == 3 || (layout == 0 && srcBits == 16)) {
                        if (2 * x + 1 >= row.size())
                            break;
                        const uint32_t v = Be16(&row[2 * x]);
                        blue = uint8_t((v & 31) << 3);
                        green = uint8_t(((v >> 5) & 31) << 3);
                        red = uint8_t(((v >> 10) & 31) << 3);
                    } else if (layout == 2) {
                        red = row[3 * x];
                        green = row[3 * x + 1];
                        blue = row[3 * x + 2];
                    } else { // unpacked x, red, green, blue
                        if (4 * x + 3 >= row.size())
                            break;
                        red = row[4 * x + 1];
                        green = row[4 * x + 2];
                        blue = row[4 * x + 3];
                    }
                    out[3 * x] = blue;
                    out[3 * x + 1] = green;
                    out[3 * x + 2] = red;
                }
            }
        } else if (srcBits == 2 && dibBits == 4) {
            for (uint32_t x = 0; x < width && x / 4 < row.size(); ++x) {
                const uint8_t v = (row[x / 4] >> (6 - 2 * (x % 4))) & 3;
                out[x / 2] |= uint8_t((x & 1) ? v : v << 4);
            }
        } else {
            if (!row.empty())
                std::memcpy(out.data(), row.data(), std::min(out.size(), row.size()));
            if (invert)
                for (auto& b : out)
                    b = uint8_t(~b);
        }
        std::memcpy(m_dib.Row(m_nextRow++), out.data(), out.size());
    }
    return true;
}

// Pictures compressed with QuickTime go to the outside JPEG plug-in beside this module; when it
// is not installed the picture cannot be read.
HGLOBALMEM PictReader::CallJpegPlugin(tagIMAGECALLBACK* callback)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&EncodePict), &info) || !info.dli_fname)
        return nullptr;
    std::string dir = info.dli_fname;
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    void* lib = dlopen((dir + "/libizeljpg.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    HGLOBALMEM result = nullptr;
    auto reg = reinterpret_cast<RegisterImageFilterFn>(dlsym(lib, "RegisterImageFilter"));
    if (ImageFilterTable* t = reg ? reg() : nullptr) {
        if (t->LoadImageAtOffset)
            result = t->LoadImageAtOffset(m_fd, int64_t(m_pictureStart + 18), callback);
        if (t->ReleaseFilter)
            t->ReleaseFilter(t);
    }
    dlclose(lib);
    return result;
}

}  // namespace

HGLOBALMEM DecodePict(int fd, uint64_t offset, tagIMAGECALLBACK* callback)
{
    PictReader reader(fd, offset);
    return reader.Decode(callback);
}

namespace {

// PackBits for writing: runs of three or more equal bytes (up to 127) as (1 - count, byte);
// literal groups of up to 127 bytes as (count - 1, bytes), a group ending before three equal bytes.
void PackRow(const uint8_t* p, size_t n, std::vector<uint8_t>& out)
{
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 127 && p[i + run] == p[i])
            ++run;
        if (run >= 3) {
            out.push_back(uint8_t(1 - int(run)));
            out.push_back(p[i]);
            i += run;
            continue;
        }
        size_t j = i;
        while (j < n && j - i < 127 && !(j + 2 < n && p[j] == p[j + 1] && p[j] == p[j + 2]))
            ++j;
        out.push_back(uint8_t(j - i - 1));
        out.insert(out.end(), p + i, p + j);
        i = j;
    }
}

struct Buffer {
    std::vector<uint8_t> b;
    void U16(uint32_t v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
    void U32(uint32_t v) { U16(v >> 16); U16(v & 0xFFFF); }
    void Rect(uint32_t t, uint32_t l, uint32_t bo, uint32_t r) { U16(t); U16(l); U16(bo); U16(r); }
};

}  // namespace

int EncodePict(int fd, const uint8_t* data, size_t size)
{
    DibView dib;
    if (!dib.Parse(data, size)) {
        errno = EINVAL;
        return 0;
    }
    const uint32_t bits = dib.header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        errno = EINVAL;
        return 0;
    }
    const uint32_t w = dib.width, h = dib.height;
    if (w > 0x3FFF || h > 0x7FFF) { // a frame is 16-bit; a pixel map's row bytes are 14-bit
        errno = EINVAL;
        return 0;
    }
    const bool direct = bits == 24;
    uint32_t rowBytes = bits == 1 ? (w + 7) / 8 : bits == 4 ? (w + 1) / 2 : w;
    rowBytes = direct ? w * 4 : (rowBytes + 1) & ~1u;
    if (rowBytes > 0x3FFF) {
        errno = EINVAL;
        return 0;
    }

    Buffer o;
    o.b.assign(512, 0);
    o.U16((h * rowBytes) & 0xFFFF);
    o.Rect(0, 0, h, w);
    o.U16(0x0011);
    o.U16(0x02FF);
    o.U16(0x0C00);
    o.U16(0xFFFF);
    o.U16(0xFFFF);
    o.U32(0);         // bounding box left, top (16.16)
    o.U32(0);
    o.U32(w << 16);   // right, bottom
    o.U32(h << 16);
    o.U32(0);
    o.U16(0x001E);
    o.U16(0x0001);
    o.U16(10);
    o.Rect(0, 0, h, w);
    if (direct) {
        o.U16(0x009A);
        o.U32(0);
    } else {
        o.U16(0x0098);
    }
    o.U16(rowBytes | 0x8000);
    o.Rect(0, 0, h, w);
    o.U16(0);                   // version
    o.U16(direct ? 4 : 0);      // pack type
    o.U32(0);                   // pack size
    o.U32(72u << 16);
    o.U32(72u << 16);
    o.U16(direct ? 16 : 0);     // pixel type
    o.U16(direct ? 32 : bits);  // pixel size
    o.U16(direct ? 3 : 1);      // component count
    o.U16(direct ? 8 : bits);   // component size
    o.U32(0);
    o.U32(0);
    o.U32(0);
    if (!direct) {
        const uint32_t n = 1u << bits;
        o.U32(0);
        o.U16(0x8000);
        o.U16(n - 1);
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* c = i < dib.colorCount ? dib.colors + 4 * i : nullptr;
            // Each byte fills the whole 16-bit component, so white stays 0xFFFF for readers
            // that use all of it; the high byte is the palette byte either way.
            o.U16(0);
            o.U16(c ? uint32_t(c[2]) * 257 : 0);
            o.U16(c ? uint32_t(c[1]) * 257 : 0);
            o.U16(c ? uint32_t(c[0]) * 257 : 0);
        }
    }
    o.Rect(0, 0, h, w);
    o.Rect(0, 0, h, w);
    o.U16(0);
    if (!WriteAll(fd, o.b.data(), o.b.size()))
        return 0;

    // Rows from the top. Indexed rows narrower than 8 bytes are stored unpacked, as readers
    // expect; the count prefix is a word only for rows of more than 250 bytes, the rule the
    // reader applies (250 bytes exactly take a byte count).
    std::vector<uint8_t> src(direct ? size_t(w) * 4 : rowBytes), packed;
    uint64_t written = 0;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = dib.Row(y);
        std::fill(src.begin(), src.end(), 0);
        size_t n = rowBytes;
        if (direct) { // three planes: reds, greens, blues
            for (uint32_t x = 0; x < w; ++x) {
                src[x] = row[3 * x + 2];
                src[w + x] = row[3 * x + 1];
                src[2 * size_t(w) + x] = row[3 * x];
            }
            n = size_t(w) * 3;
        } else {
            std::memcpy(src.data(), row, std::min<size_t>(dib.stride, rowBytes));
        }
        packed.clear();
        if (!direct && rowBytes < 8) {
            packed.assign(src.begin(), src.begin() + rowBytes);
        } else {
            std::vector<uint8_t> body;
            PackRow(src.data(), n, body);
            if (rowBytes > 250) {
                packed.push_back(uint8_t(body.size() >> 8));
                packed.push_back(uint8_t(body.size()));
            } else {
                packed.push_back(uint8_t(body.size()));
            }
            packed.insert(packed.end(), body.begin(), body.end());
        }
        if (!WriteAll(fd, packed.data(), packed.size()))
            return 0;
        written += packed.size();
    }
    const uint8_t tail[3] = {0, 0x00, 0xFF};
    return WriteAll(fd, (written & 1) ? tail : tail + 1, (written & 1) ? 3 : 2) ? 1 : 0;
}

namespace {

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK* callback)
{
    return LoadFileWith(path, [callback](int fd, uint64_t offset) { return DecodePict(fd, offset, callback); });
}
int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*)
{
    return SaveFileWith(path, image, [image](int fd, const DibView&) {
        return EncodePict(fd, static_cast<const uint8_t*>(image->data), GlobalMemSize(image));
    });
}
int Extensions(char* buffer) { return CopyText(buffer, ".pct.pict"); }
int Description(char* buffer) { return CopyText(buffer, "apple PICT format"); }

}  // namespace

extern "C" ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, SaveImageFile, NoLoadAtOffset, OptionOne, Extensions, Description, NoMemoryLoad>();
}
