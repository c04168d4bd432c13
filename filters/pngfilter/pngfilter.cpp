// Portable Network Graphics reader: every colour type and bit depth, plain or interlaced,
// inflated with zlib. Alpha and transparency are dropped; 16-bit samples are rounded to 8 bits.
#include "filterkit.h"

#include <vector>
#include <zlib.h>

using namespace filterkit;

namespace {

// Decodes a PNG in two stages that share one file reader. DecodePng first walks the chunks up to
// IEND, noting the header, the palette and where the image data starts. It then pulls rows through
// IdatStream, restores them with Unfilter and lets PixelMapper store the pixels in the DIB. Damage
// found before the DIB exists gives null, while damage in the image data gives the picture as far
// as it got. Both load entries end in DecodePng, and there is no writer.
struct Header {
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, colorType = 0, interlace = 0;
};

// Gives four letters the same number Be32 yields for a type field in the file, so the two compare
// directly. The string must hold at least four characters.
uint32_t ChunkType(const char* s) { return Be32(reinterpret_cast<const uint8_t*>(s)); }

// Inflates the data of consecutive image-data chunks on demand.
class IdatStream {
public:
    IdatStream(FdReader& in, uint64_t firstChunk) : m_in(in), m_next(firstChunk)
    {
        m_ok = inflateInit(&m_z) == Z_OK;
    }
    ~IdatStream() { inflateEnd(&m_z); }
    // A copy would share zlib's internal state, which both destructors would then free, and its
    // input pointer would still aim into the other object's buffer.
    IdatStream(const IdatStream&) = delete;
    IdatStream& operator=(const IdatStream&) = delete;

    // All n bytes, or false once the stream ends, breaks or runs out of chunks.
    bool Read(uint8_t* out, size_t n)
    {
        m_z.next_out = out;
        m_z.avail_out = uInt(n);
        while (m_ok && m_z.avail_out) {
            // Input is fetched when the buffer is used up, so the compressed stream may be split
            // between chunks at any byte.
            if (!m_z.avail_in && !Refill())
                return false;
            int r = inflate(&m_z, Z_PARTIAL_FLUSH);
            // The end of the stream is fine if it comes exactly as the request is filled; with
            // output still owed it is an error.
            if (r != Z_OK && !(r == Z_STREAM_END && !m_z.avail_out) && r != Z_BUF_ERROR)
                m_ok = false;
            // Z_BUF_ERROR with no input left merely asks for a refill. With input left it means no
            // progress is possible, and the loop would never end.
            if (r == Z_BUF_ERROR && m_z.avail_in)
                m_ok = false;
        }
        return m_z.avail_out == 0;
    }

private:
    bool Refill()
    {
        // A loop, because an empty chunk leaves m_chunkLeft at zero and the next header must be
        // read. A chunk of another type ends the data.
        while (!m_chunkLeft) {
            uint8_t h[8];
            if (!m_in.Seek(m_next) || !m_in.Read(h, 8) || Be32(h + 4) != ChunkType("IDAT"))
                return false;
            m_chunkLeft = Be32(h);
            // Skips the data and the four CRC bytes. A chunk at 100 with 10000 bytes puts the next
            // at 10112, and its data arrives in reads of 4096, 4096 and 1808.
            m_next = m_in.Tell() + m_chunkLeft + 4;
        }
        size_t n = std::min<uint64_t>(m_chunkLeft, sizeof m_buf);
        if (!m_in.Read(m_buf, n))
            return false;
        m_chunkLeft -= n;
        m_z.next_in = m_buf;
        m_z.avail_in = uInt(n);
        return true;
    }

    // Nobody else may move this reader between refills: a seek happens at the start of a chunk,
    // and later reads continue from the current position.
    FdReader& m_in;
    uint64_t m_next;
    uint64_t m_chunkLeft = 0;
    // Zeroed because inflateInit reads the allocator and input fields.
    z_stream m_z{};
    bool m_ok = false;
    uint8_t m_buf[4096];
};

// Picks whichever of left, above and upper left is closest to a + b - c, with ties going to a,
// then b, as the format demands. For 14, 2 and 10 the estimate is 6 and the distances are 8, 4 and
// 4, so the result is 2.
uint8_t Paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Restores a row in place; row[0] is the filter type and n counts the bytes after it. Going left
// to right matters, since r[i - bpp] must already be restored. prev is the restored row above
// without its type byte, or null for the first row of a pass. An unknown type fails.
bool Unfilter(uint8_t* row, const uint8_t* prev, size_t n, size_t bpp)
{
    uint8_t type = row[0];
    uint8_t* r = row + 1;
    for (size_t i = 0; i < n; ++i) {
        int a = i >= bpp ? r[i - bpp] : 0;
        int b = prev ? prev[i] : 0;
        int c = prev && i >= bpp ? prev[i - bpp] : 0;
        switch (type) {
        case 0: break;
        case 1: r[i] = uint8_t(r[i] + a); break;
        case 2: r[i] = uint8_t(r[i] + b); break;
        // The sum is formed as int, so 200 and 100 average to 150 before the result wraps to a
        // byte.
        case 3: r[i] = uint8_t(r[i] + (a + b) / 2); break;
        case 4: r[i] = uint8_t(r[i] + Paeth(a, b, c)); break;
        default: return false;
        }
    }
    return true;
}

// A big-endian 16-bit sample rounded to 8 bits.
uint8_t Round16(const uint8_t* p) { return uint8_t((uint32_t(Be16(p)) * 255 + 32767) / 65535); }

class PixelMapper {
public:
    PixelMapper(const Header& h, unsigned dibBpp) : m_h(h), m_dibBpp(dibBpp) {}

    // Pixel i of an unfiltered row into column x of a DIB row.
    void Put(const uint8_t* src, uint32_t i, uint8_t* dst, uint32_t x) const
    {
        unsigned d = m_h.depth;
        if (m_dibBpp == 24) {
            // Bytes per source pixel, with any alpha included so that it is stepped over: 4 for
            // 8-bit RGBA, 6 for 16-bit RGB.
            size_t step = (m_h.colorType == 6 ? 4 : 3) * (d / 8);
            const uint8_t* p = src + i * step;
            if (d == 16) {
                // DIB pixels are stored blue, green, red, the reverse of the source.
                dst[3 * x] = Round16(p + 4);
                dst[3 * x + 1] = Round16(p + 2);
                dst[3 * x + 2] = Round16(p);
            } else {
                dst[3 * x] = p[2];
                dst[3 * x + 1] = p[1];
                dst[3 * x + 2] = p[0];
            }
            return;
        }
        unsigned v;
        if (d < 8) {
            uint32_t bit = i * d;
            // Pixels are packed from the high bits down. At depth 2, pixel 5 starts at bit 10, so
            // byte 1 is shifted right by 4 and masked with 3.
            v = (src[bit / 8] >> (8 - d - bit % 8)) & ((1u << d) - 1);
            // Palette indices must stay as they are. Grey 2 becomes 10, which the grey table maps
            // to 170.
            if (d == 2 && m_h.colorType == 0)
                v *= 5; // four grey levels onto the 16-step grey table
        } else {
            size_t samples = m_h.colorType == 4 ? 2 : 1;
            const uint8_t* p = src + i * samples * (d / 8);
            v = d == 16 ? Round16(p) : *p;
        }
        if (m_dibBpp == 8) {
            dst[x] = uint8_t(v);
        } else {
            uint32_t bit = x * m_dibBpp;
            // Replaces just this pixel's bits, because in an interlaced picture its neighbours in
            // the same byte may come from another pass.
            dst[bit / 8] = uint8_t((dst[bit / 8] & ~(((1u << m_dibBpp) - 1) << (8 - m_dibBpp - bit % 8))) |
                                   (v << (8 - m_dibBpp - bit % 8)));
        }
    }

private:
    // Held by reference, so the header must outlive the mapper.
    const Header& m_h;
    unsigned m_dibBpp;
};

HGLOBALMEM DecodePng(int fd, int64_t offset)
{
    FdReader in(fd);
    if (offset < 0 || !in.Seek(uint64_t(offset) + 8))
        return nullptr;
    Header h;
    bool haveHeader = false, ended = false;
    uint8_t palette[768] = {};
    size_t paletteBytes = 0;
    uint64_t firstIdat = 0;
    while (!ended) {
        uint8_t ch[8];
        if (!in.Read(ch, 8))
            return nullptr; // no IEND
        uint32_t length = Be32(ch), type = Be32(ch + 4);
        // The chunk and its CRC must fit in the file, added in 64 bits so a huge length cannot
        // wrap. IEND is exempt, so a file ending right after that type still loads.
        if (uint64_t(length) + 4 > in.Remaining() && type != ChunkType("IEND"))
            return nullptr;
        // Worked out before any data is read, so a branch may read as much of the chunk as it
        // likes.
        uint64_t next = in.Tell() + length + 4;
        if (type == ChunkType("IHDR")) {
            uint8_t b[13];
            if (length < 13 || !in.Read(b, 13))
                return nullptr;
            h.width = Be32(b);
            h.height = Be32(b + 4);
            h.depth = b[8];
            h.colorType = b[9];
            h.interlace = b[12];
            haveHeader = true;
        } else if (type == ChunkType("PLTE")) {
            paletteBytes = std::min<size_t>(length, sizeof palette);
            if (!in.Read(palette, paletteBytes))
                return nullptr;
        } else if (type == ChunkType("IDAT")) {
            // Points at the length field, since Refill reads the chunk header again. Zero can mean
            // "none yet" because the signature comes first.
            if (!firstIdat)
                firstIdat = in.Tell() - 8;
        } else if (type == ChunkType("IEND")) {
            ended = true;
        }
        if (!ended && !in.Seek(next))
            return nullptr;
    }
    if (!haveHeader || !firstIdat || h.interlace > 1)
        return nullptr;
    unsigned d = h.depth;
    bool valid;
    switch (h.colorType) {
    case 0: valid = d == 1 || d == 2 || d == 4 || d == 8 || d == 16; break;
    case 3: valid = d == 1 || d == 2 || d == 4 || d == 8; break;
    case 2: case 4: case 6: valid = d == 8 || d == 16; break;
    default: valid = false;
    }
    if (!valid)
        return nullptr;
    unsigned channels = h.colorType == 2 ? 3 : h.colorType == 4 ? 2 : h.colorType == 6 ? 4 : 1;
    unsigned bitsPerPixel = channels * d;
    // Filters look back whole bytes, so depths below 8 use the previous byte.
    size_t pixelBytes = std::max(1u, bitsPerPixel / 8);
    // 2-bit samples are widened to 4 bits and 16-bit grey is narrowed to 8.
    unsigned dibBpp = (h.colorType == 2 || h.colorType == 6) ? 24 : d == 2 ? 4 : d == 16 ? 8 : d;
    uint64_t rowBytes = (uint64_t(h.width) * bitsPerPixel + 7) / 8;
    // zlib cannot expand data more than about a thousandfold.
    if (h.width == 0 || h.height == 0 || (rowBytes + 1) * h.height / 1032 > in.Size())
        return nullptr;

    DibBuilder dib;
    if (!dib.Create(h.width, h.height, dibBpp, dibBpp <= 8 ? 1u << dibBpp : 0))
        return nullptr;
    if (h.colorType == 3) {
        // Stops at the last complete triple, or at the table's end if the file has more colours.
        for (uint32_t i = 0; i < dib.Colors() && 3 * i + 2 < paletteBytes; ++i)
            dib.SetColor(i, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    } else if (dibBpp <= 8) {
        uint32_t n = dib.Colors();
        for (uint32_t i = 0; i < n; ++i) {
            // An even ramp from black to white; with 16 entries, index 5 gives 85.
            uint8_t g = uint8_t(i * 255 / (n - 1));
            dib.SetColor(i, g, g, g);
        }
    }

    // Created after the scan, because refills move the shared reader.
    IdatStream z(in, firstIdat);
    PixelMapper mapper(h, dibBpp);
    // Two rows suffice, as a filter looks back one row at most. The extra byte holds the filter
    // type, and no pass is wider than the full row.
    std::vector<uint8_t> rows[2] = {std::vector<uint8_t>(static_cast<size_t>(rowBytes + 1)),
                                    std::vector<uint8_t>(static_cast<size_t>(rowBytes + 1))};
    // Passes of the interlaced form; a plain picture is one pass over every pixel.
    struct Pass {
        uint32_t x0, y0, dx, dy;
    };
    static const Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const Pass kWhole[1] = {{0, 0, 1, 1}};
    const Pass* passes = h.interlace ? kAdam7 : kWhole;
    int passCount = h.interlace ? 7 : 1;
    for (int p = 0; p < passCount; ++p) {
        const Pass& pass = passes[p];
        // A pass without pixels has no bytes in the stream, not even filter types, so nothing may
        // be read for it. A picture 4 wide skips the second pass.
        if (pass.x0 >= h.width || pass.y0 >= h.height)
            continue;
        // Rounds up: at width 10 the second pass gets (10 - 4 + 7) / 8 = 1 pixel, in column 4.
        uint32_t passWidth = (h.width - pass.x0 + pass.dx - 1) / pass.dx;
        size_t passRow = (size_t(passWidth) * bitsPerPixel + 7) / 8;
        // Each pass is filtered as a picture of its own, so its first row has nothing above it.
        const uint8_t* prev = nullptr;
        int cur = 0;
        for (uint32_t y = pass.y0; y < h.height; y += pass.dy) {
            uint8_t* row = rows[cur].data();
            // A damaged or short stream keeps the rows decoded so far.
            if (!z.Read(row, passRow + 1) || !Unfilter(row, prev, passRow, pixelBytes))
                return dib.Release();
            uint8_t* out = dib.Row(y);
            for (uint32_t i = 0; i < passWidth; ++i)
                mapper.Put(row + 1, i, out, pass.x0 + i * pass.dx);
            prev = row + 1;
            // Switches buffers so that the next read does not overwrite the row prev points to.
            cur ^= 1;
        }
    }
    return dib.Release();
}

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodePng); }
// The offset is that of the PNG signature, not of the first chunk.
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK*) { return DecodePng(fd, offset); }
int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".png"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "PNG format"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, NoSave, LoadImageAtOffset, OptionZero, GetFilterExtensions, GetFilterDescription, NoMemoryLoad>();
}
