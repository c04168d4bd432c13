// ifffilter: reads interleaved bitmaps (form type ILBM) into a packed DIB. Read-only.
#include "ifffilter.h"

#include "filterkit.h"

#include <algorithm>
#include <vector>

using namespace filterkit;

namespace {


// Turns an ILBM file into a packed DIB in two stages. DecodeIff first walks the chunks, gathering
// size, plane count and colour map until it meets BODY. It then creates the DIB, sets its colours,
// and for each row reads the line of every stored plane before PlanesToRow merges them into
// pixels. The table at the end reaches the decoder through loading by path.
struct BitmapHeader {
    uint32_t width = 0, height = 0;
    uint32_t planes = 0, masking = 0, compression = 0;
};

// Merges one row of plane lines into DIB pixels; plane k gives bit k of a pixel's value.
void PlanesToRow(const std::vector<std::vector<uint8_t>>& planes, uint32_t nPlanes, uint32_t width, uint32_t bits,
                 uint8_t* row)
{
    // A single plane already has the DIB's 1-bit layout, leftmost pixel in the top bit. At width
    // 37 the line has 6 bytes and the DIB row 8.
    if (nPlanes == 1) {
        std::memcpy(row, planes[0].data(), std::min<size_t>(planes[0].size(), DibRowStride(width, 1)));
        return;
    }
    // Pixel 10, for example, is tested in byte 1 with mask 0x20 of each plane. The 4-bit case ORs
    // its nibbles in, so the row must start out zeroed.
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t byte = x >> 3, mask = 0x80u >> (x & 7);
        uint32_t v = 0;
        for (uint32_t k = 0; k < nPlanes; ++k)
            if (planes[k][byte] & mask)
                v |= 1u << k;
        switch (bits) {
        case 4:
            row[x >> 1] |= uint8_t((x & 1) ? v : v << 4);
            break;
        case 8:
            row[x] = uint8_t(v);
            break;
        default: // 24: red from planes 0-7, green 8-15, blue 16-23
            row[3 * x] = uint8_t(v >> 16);
            row[3 * x + 1] = uint8_t(v >> 8);
            row[3 * x + 2] = uint8_t(v);
            break;
        }
    }
}

}  // namespace

HGLOBALMEM DecodeIff(int fd, uint64_t offset)
{
    FdReader s(fd);
    uint8_t form[12];
    if (!s.Seek(offset) || !s.Read(form, 12))
        return nullptr;

    BitmapHeader bm;
    bool haveHeader = false;
    uint8_t cmap[768] = {};
    uint32_t cmapEntries = 0;
    for (;;) {
        uint8_t ch[8];
        if (!s.Read(ch, 8))
            return nullptr; // the end before a body
        uint32_t size = Be32(ch + 4);
        // Taken before the payload is read, so the seek below lands on the next chunk however much
        // of this one was used. A size of 5 advances 6 bytes; the 64-bit sum cannot wrap for sizes
        // near 4 GiB.
        uint64_t next = s.Tell() + uint64_t(size) + (size & 1); // chunks are padded to even sizes
        if (ch[0] == 'B' && ch[1] == 'M') {
            uint8_t h[20];
            if (size < 20 || !s.Read(h, 20))
                return nullptr;
            bm.width = Be16(h);
            bm.height = Be16(h + 2);
            bm.planes = h[8];
            bm.masking = h[9];
            bm.compression = h[10];
            haveHeader = true;
        } else if (ch[0] == 'C' && ch[1] == 'M') {
            // The limit of 256 entries keeps the read within the 768 bytes of cmap.
            uint32_t n = std::min<uint32_t>(size / 3, 256);
            if (!s.Read(cmap, 3 * n))
                return nullptr;
            cmapEntries = n;
        } else if (std::memcmp(ch, "BODY", 4) == 0) {
            // Leaves the reader on the first byte of the pixel data. Header and colour map must
            // therefore come before BODY, in either order.
            break;
        }
        if (!s.Seek(std::min(next, s.Size())) || next > s.Size())
            return nullptr;
    }
    if (!haveHeader)
        return nullptr;

    const uint32_t nPlanes = bm.planes;
    if (nPlanes == 0 || (nPlanes > 8 && nPlanes != 24))
        return nullptr;
    // Counts of 2, 3, 5, 6 and 7 have no DIB depth used here and are widened to one index byte a
    // pixel.
    const uint32_t bits = (nPlanes == 1 || nPlanes == 4 || nPlanes == 8 || nPlanes == 24) ? nPlanes : 8;
    const uint32_t colors = bits <= 8 ? (1u << bits) : 0;
    DibBuilder dib;
    if (!dib.Create(bm.width, bm.height, bits, colors))
        return nullptr;
    // Five planes set 32 of the 256 colours. Entries that a short colour map lacks come out black,
    // as cmap starts zeroed.
    const uint32_t values = colors ? 1u << std::min<uint32_t>(nPlanes, 8) : 0;
    for (uint32_t i = 0; i < values; ++i) {
        if (cmapEntries) {
            dib.SetColor(i, cmap[3 * i], cmap[3 * i + 1], cmap[3 * i + 2]);
        } else { // no colour map: a grey ramp over the planes' values
            // Two planes give 0, 85, 170 and 255. There are at least two values, so the divisor is
            // never zero.
            uint8_t g = uint8_t(i * 255 / (values - 1));
            dib.SetColor(i, g, g, g);
        }
    }

    // Plane lines are padded to 16-bit words: width 37 takes 3 words, 6 bytes.
    const size_t lineBytes = ((bm.width + 15) / 16) * 2;
    // A mask plane (masking 1) follows the colour planes in every row; it is read and dropped.
    const uint32_t stored = nPlanes + (bm.masking == 1 ? 1 : 0);
    std::vector<std::vector<uint8_t>> planes(stored, std::vector<uint8_t>(lineBytes));
    for (uint32_t y = 0; y < bm.height; ++y) {
        for (uint32_t k = 0; k < stored; ++k) {
            // Every line is unpacked separately to lineBytes, and one failed line discards the
            // whole picture.
            bool ok = bm.compression == 1 ? UnpackPackBitsRow(s, planes[k].data(), lineBytes)
                                          : s.Read(planes[k].data(), lineBytes);
            if (!ok)
                return nullptr;
        }
        // Passing nPlanes rather than stored keeps the mask line out of the pixel values.
        PlanesToRow(planes, nPlanes, bm.width, bits, dib.Row(y));
    }
    return dib.Release();
}

namespace {

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodeIff); }
int Extensions(char* buffer) { return CopyText(buffer, ".iff"); }
int Description(char* buffer) { return CopyText(buffer, "IFF format"); }

}  // namespace

extern "C" ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, NoSave, NoLoadAtOffset, OptionZero, Extensions, Description, NoMemoryLoad>();
}
