// PC Paintbrush pictures and their multi-page container: reads 1-, 4-, 8- and 24-bit PCX
// images (and 32-bit ones without their alpha plane) and the first page of a DCX file; writes
// run-length encoded PCX and one-page DCX.
#include "filterkit.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

using namespace filterkit;

namespace {

constexpr uint32_t kDcxMagic = 987654321;
// Four bytes of magic plus 1024 page offsets of four bytes each.
constexpr size_t kDcxDirectorySize = 4100;
constexpr size_t kDcxMaxPages = 1024;

constexpr uint8_t kDefaultPalette[16][3] = {
    {0, 0, 0}, {84, 84, 255}, {84, 255, 84}, {84, 255, 255}, {255, 84, 84}, {255, 84, 255},
    {255, 255, 84}, {255, 255, 255}, {84, 84, 84}, {0, 0, 168}, {0, 168, 0}, {0, 168, 168},
    {168, 0, 0}, {168, 0, 168}, {168, 168, 0}, {168, 168, 168},
};

// Decodes the picture that starts at offset, or the first page if a DCX container starts there.
// Page bounds are settled first, then the header is checked, the DIB created and coloured, and the
// scan lines unpacked. Null is returned for a header it cannot use; pixel data that ends early
// still gives a picture.
HGLOBALMEM DecodePcx(int fd, int64_t offset)
{
    FdReader in(fd);
    if (offset < 0 || !in.Seek(uint64_t(offset)))
        return nullptr;
    uint64_t base = uint64_t(offset);
    uint64_t pageOffset = 0;
    uint64_t pageEnd = in.Size();
    uint8_t magic[4];
    // Without the magic this is a plain PCX: the page offset stays 0, and the seek to start below
    // goes back over the four bytes just read.
    if (in.Read(magic, 4) && Le32(magic) == kDcxMagic) {
        std::vector<uint8_t> dir(kDcxDirectorySize);
        in.Seek(base);
        if (!in.Read(dir.data(), dir.size()))
            return nullptr;
        // The list ends at the first zero offset or after 1024 entries, which keeps the last read
        // inside the directory's 4100 bytes.
        size_t pages = 0;
        while (pages < kDcxMaxPages && Le32(dir.data() + 4 + 4 * pages))
            ++pages;
        // A directory without pages leaves the container's own bytes, which are no PCX header.
        pageOffset = pages ? Le32(dir.data() + 4) : 0;
        // The first page ends where the second begins. This matters for the 256-colour palette,
        // which is looked up backwards from pageEnd. A second offset that does not lie beyond the
        // first is ignored.
        if (pages > 1 && Le32(dir.data() + 8) > pageOffset)
            pageEnd = std::min<uint64_t>(pageEnd, base + Le32(dir.data() + 8));
    }
    uint64_t start = base + pageOffset;
    uint8_t h[128];
    if (!in.Seek(start) || !in.Read(h, sizeof h))
        return nullptr;
    uint8_t version = h[1];
    if (h[0] != 10 || (version != 0 && version != 2 && version != 3 && version != 4 && version != 5))
        return nullptr;
    unsigned bits = h[3], planes = h[65];
    unsigned bpp;
    if (planes == 1 && bits == 1)
        bpp = 1;
    else if ((planes == 1 && bits == 4) || (planes == 4 && bits == 1))
        bpp = 4;
    else if (planes == 1 && bits == 8)
        bpp = 8;
    else if ((planes == 3 || planes == 4) && bits == 8)
        bpp = 24; // a fourth plane (alpha, as other programs write it) is read and left out
    else
        return nullptr;
    // The corners are inclusive, so xmin 0 and xmax 12 make 13 columns; the signed 64-bit type
    // lets swapped corners show up as a size of zero or less.
    int64_t xmin = Le16(h + 4), ymin = Le16(h + 6), xmax = Le16(h + 8), ymax = Le16(h + 10);
    int64_t width = xmax - xmin + 1, height = ymax - ymin + 1;
    size_t bytesPerLine = Le16(h + 66);
    size_t lineBytes = planes * bytesPerLine;
    if (width <= 0 || height <= 0 || lineBytes == 0)
        return nullptr;
    // Two bytes of run-length data give at most 63 bytes.
    uint64_t dataAvailable = pageEnd > start + 128 ? pageEnd - start - 128 : 0;
    // Dividing by 32, slightly more than the real 31.5 bytes gained per stored byte, errs in the
    // file's favour. The test runs before the DIB is allocated, so a tiny file cannot claim a huge
    // picture.
    if (uint64_t(lineBytes) * uint64_t(height) / 32 > dataAvailable)
        return nullptr;

    DibBuilder dib;
    uint32_t colors = bpp <= 8 ? 1u << bpp : 0;
    if (!dib.Create(width, height, bpp, colors))
        return nullptr;
    // Dots per inch become pixels per metre, cut to a whole number: 72 gives 2834.
    dib.SetResolution(int32_t(Le16(h + 12) * 39.37), int32_t(Le16(h + 14) * 39.37));
    if (bpp == 1) {
        // A 1-bit picture gets fixed black and white whatever its header palette says; EncodePcx
        // inverts its bits to suit this.
        dib.SetColor(0, 0, 0, 0);
        dib.SetColor(1, 255, 255, 255);
    } else if (bpp <= 8) {
        bool done = false;
        if (version == 3 || version == 4) {
            for (uint32_t i = 0; i < 16 && i < colors; ++i)
                dib.SetColor(i, kDefaultPalette[i][0], kDefaultPalette[i][1], kDefaultPalette[i][2]);
            done = true;
        } else if (version == 5 && bpp == 8 && pageEnd >= start + 128 + 769) {
            // The large palette is the last 769 bytes of the page: a marker byte of 12, then 256
            // RGB triples. The size condition above keeps it from overlapping the header.
            uint8_t pal[769];
            if (in.Seek(pageEnd - 769) && in.Read(pal, sizeof pal) && pal[0] == 12) {
                for (uint32_t i = 0; i < 256; ++i)
                    dib.SetColor(i, pal[1 + 3 * i], pal[2 + 3 * i], pal[3 + 3 * i]);
                done = true;
            }
        }
        // Without a usable palette so far, the 16 triples at header byte 16 are taken; in an 8-bit
        // picture that sets the first 16 entries and no more.
        if (!done)
            for (uint32_t i = 0; i < 16 && i < colors; ++i)
                dib.SetColor(i, h[16 + 3 * i], h[17 + 3 * i], h[18 + 3 * i]);
    }

    // Looking for the palette may have moved the read position to the end of the page, so go back
    // to the first byte after the header.
    if (!in.Seek(start + 128))
        return nullptr;
    // Holds one scan line with its planes one after another; plane k starts at k * bytesPerLine.
    std::vector<uint8_t> line(lineBytes);
    size_t usedPlaneBytes = size_t((width + 7) / 8);
    for (uint32_t y = 0; y < uint32_t(height); ++y) {
        size_t n = 0;
        while (n < lineBytes) {
            int b = in.Byte();
            if (b < 0)
                break; // truncated data leaves the rest of the picture blank
            size_t count = 1;
            if ((b & 0xC0) == 0xC0) {
                // A count of 0 still uses up its data byte but adds nothing to the line.
                count = size_t(b & 0x3F);
                b = in.Byte();
                if (b < 0)
                    break;
            }
            // A run that goes past the end of the line is cut there; the rest is not carried into
            // the next line.
            count = std::min(count, lineBytes - n);
            std::memset(line.data() + n, b, count);
            n += count;
        }
        // Clears what is left over from the previous line. Once the data has run out, later lines
        // take this path with n = 0 and come out as zeros.
        if (n < lineBytes)
            std::memset(line.data() + n, 0, lineBytes - n);
        uint8_t* row = dib.Row(y);
        if (planes == 1) {
            // Either length can be the larger one, since the file states its own bytes per line,
            // so copy no more than both can hold.
            std::memcpy(row, line.data(), std::min(bytesPerLine, dib.Stride()));
        } else if (bpp == 4) { // four planes of one bit
            // One byte from each of the four planes makes eight pixels, which fill four DIB bytes.
            size_t limit = std::min(usedPlaneBytes, bytesPerLine);
            for (size_t i = 0; i < limit && 4 * i < dib.Stride(); ++i) {
                for (unsigned px = 0; px < 8; ++px) {
                    unsigned v = 0;
                    // Plane k supplies bit k of the index: bits 1, 0, 1, 0 from planes 0 to 3 give
                    // 1 + 4 = 5.
                    for (unsigned k = 0; k < 4; ++k)
                        v |= ((line[k * bytesPerLine + i] >> (7 - px)) & 1u) << k;
                    // Even pixels take the high half of the byte, odd ones the low half: i = 1 and
                    // px = 3 is pixel 11, the low half of byte 5. The OR below needs the row to
                    // start out zeroed.
                    size_t at = 4 * i + px / 2;
                    if (at >= dib.Stride())
                        break;
                    row[at] |= uint8_t(px & 1 ? v : v << 4);
                }
            }
        } else {
            for (uint32_t x = 0; x < uint32_t(width) && x < bytesPerLine; ++x) {
                // The planes come as red, green, blue, and the DIB wants blue first.
                row[3 * x] = line[2 * bytesPerLine + x];
                row[3 * x + 1] = line[bytesPerLine + x];
                row[3 * x + 2] = line[x];
            }
        }
    }
    return dib.Release();
}

// Runs of up to 63 equal bytes; a run, or a lone byte that looks like a count, gets a count byte.
void EncodeRuns(const uint8_t* p, size_t n, std::vector<uint8_t>& out)
{
    // The bytes 05 05 05 C1 become C3 05 C1 C1: a run of three, then a lone byte that would
    // otherwise read as a count. The limit of 63 is what fits in the six bits below 0xC0.
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 63 && p[i + run] == p[i])
            ++run;
        if (run > 1 || p[i] >= 0xC0)
            out.push_back(uint8_t(0xC0 | run));
        out.push_back(p[i]);
        i += run;
    }
}

bool IsLight(const DibView& dib, uint32_t index)
{
    // An index beyond the palette has no colour to weigh, so 0 counts as dark and the others as
    // light.
    if (index >= dib.colorCount)
        return index != 0;
    const uint8_t* c = dib.colors + 4 * index;
    // The weights add up to 1000, so the threshold is a brightness of 128: pure green gives 149685
    // and is light, pure red gives 76245 and is dark.
    return 299 * c[2] + 587 * c[1] + 114 * c[0] >= 128000;
}

int EncodePcx(int fd, const DibView& dib)
{
    unsigned bpp = dib.header.biBitCount;
    if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) || dib.width > 65535 || dib.height > 65535) {
        errno = EINVAL;
        return 0;
    }
    // Sixteen colours are stored as four planes of one bit and true colour as three planes of
    // eight; the other depths use one plane at their own depth.
    unsigned bits = bpp == 24 ? 8 : bpp == 4 ? 1 : bpp;
    unsigned planes = bpp == 24 ? 3 : bpp == 4 ? 4 : 1;
    // Rounds a plane's line up to an even number of bytes: 13 pixels take 2 bytes at one bit and
    // 14 at eight.
    size_t bytesPerLine = ((size_t(bits) * dib.width + 15) / 16) * 2;
    uint8_t h[128] = {};
    h[0] = 10;
    // The version tells DecodePcx where the colours are: with 2 it takes the header palette, with
    // 5 it looks for the one after the pixels.
    h[1] = bpp <= 4 ? 2 : 5;
    h[2] = 1;
    h[3] = uint8_t(bits);
    PutLe16(h + 8, dib.width - 1);
    PutLe16(h + 10, dib.height - 1);
    // Rounding to the nearest undoes the reader's truncation: 2834 pixels per metre gives 71.98
    // and is stored as 72.
    PutLe16(h + 12, uint32_t(std::floor(dib.header.biXPelsPerMeter * 0.0254000508001016 + 0.5)));
    PutLe16(h + 14, uint32_t(std::floor(dib.header.biYPelsPerMeter * 0.0254000508001016 + 0.5)));
    if (bpp == 4)
        for (uint32_t i = 0; i < 16 && i < dib.colorCount; ++i) {
            h[16 + 3 * i] = dib.colors[4 * i + 2];
            h[17 + 3 * i] = dib.colors[4 * i + 1];
            h[18 + 3 * i] = dib.colors[4 * i];
        }
    h[65] = uint8_t(planes);
    PutLe16(h + 66, uint32_t(bytesPerLine));
    PutLe16(h + 68, 1);
    if (!WriteAll(fd, h, sizeof h))
        return 0;

    // Readers take a 1-bit PCX as black and white: set bits are the light colour of the picture.
    bool invert = bpp == 1 && !IsLight(dib, 1) && IsLight(dib, 0);
    std::vector<uint8_t> plane(bytesPerLine), out;
    for (uint32_t y = 0; y < dib.height; ++y) {
        const uint8_t* row = dib.Row(y);
        out.clear();
        for (unsigned k = 0; k < planes; ++k) {
            // Padding has to be zero, and the 4-bit branch just sets bits, so nothing may remain
            // from the plane before.
            std::fill(plane.begin(), plane.end(), 0);
            if (bpp == 24) {
                // DIB pixels are blue, green, red, so k = 0 picks red, 1 green and 2 blue.
                for (uint32_t x = 0; x < dib.width; ++x)
                    plane[x] = row[3 * x + 2 - k];
            } else if (bpp == 4) {
                for (uint32_t x = 0; x < dib.width; ++x) {
                    unsigned v = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
                    if ((v >> k) & 1)
                        plane[x / 8] |= uint8_t(0x80 >> (x % 8));
                }
            } else {
                std::memcpy(plane.data(), row, std::min(bytesPerLine, dib.stride));
                if (invert)
                    for (uint8_t& b : plane)
                        b = uint8_t(~b);
            }
            // Planes are encoded one by one, so a run does not cross from one plane or line into
            // the next.
            EncodeRuns(plane.data(), plane.size(), out);
        }
        if (!WriteAll(fd, out.data(), out.size()))
            return 0;
    }
    if (bpp == 8) {
        // This must be written last, because the reader seeks 769 bytes back from the end of the
        // page. Entries the DIB lacks stay black.
        uint8_t pal[769] = {12};
        for (uint32_t i = 0; i < 256 && i < dib.colorCount; ++i) {
            pal[1 + 3 * i] = dib.colors[4 * i + 2];
            pal[2 + 3 * i] = dib.colors[4 * i + 1];
            pal[3 + 3 * i] = dib.colors[4 * i];
        }
        if (!WriteAll(fd, pal, sizeof pal))
            return 0;
    }
    return 1;
}

int EncodeDcx(int fd, const DibView& dib)
{
    // One page offset is filled in, pointing right behind the directory; the zero after it ends
    // the list. EncodePcx then continues at the same file position.
    std::vector<uint8_t> dir(kDcxDirectorySize, 0);
    PutLe32(dir.data(), kDcxMagic);
    PutLe32(dir.data() + 4, uint32_t(kDcxDirectorySize));
    if (!WriteAll(fd, dir.data(), dir.size()))
        return 0;
    return EncodePcx(fd, dib);
}

bool HasDcxExtension(const char16_t* path)
{
    // Lower-casing first lets names such as UPPER.DCX match.
    std::string p = Utf16ToUtf8(path);
    for (char& c : p)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return p.find(".dcx") != std::string::npos;
}

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodePcx); }
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK*) { return DecodePcx(fd, offset); }
int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*)
{
    // A null path skips the extension test and goes on to SaveFileWith with the PCX encoder.
    if (path && HasDcxExtension(path))
        return SaveFileWith(path, image, EncodeDcx);
    return SaveFileWith(path, image, EncodePcx);
}
int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".pcx.dcx"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "PCX/DCX format"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, SaveImageFile, LoadImageAtOffset, OptionZero, GetFilterExtensions, GetFilterDescription, NoMemoryLoad>();
}
