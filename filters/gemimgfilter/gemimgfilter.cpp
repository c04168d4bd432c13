// gemimgfilter: reads GEM bit images (1, 4 or 8 planes) into a packed DIB. Read-only.
#include "gemimgfilter.h"

#include "filterkit.h"

#include <vector>

using namespace filterkit;

namespace {

// Decodes the records of one scan line (all planes back to back) into line. Returns the
// vertical repeat count the line carries (1 when none), or 0 at the end of the input.
uint32_t DecodeScanLine(FdReader& s, std::vector<uint8_t>& line, uint32_t patternLength, bool invert)
{
    const size_t n = line.size();
    size_t i = 0;
    uint32_t repeat = 1;
    auto put = [&](uint8_t b) {
        if (i < n)
            line[i++] = invert ? uint8_t(~b) : b;
    };
    uint8_t pattern[256];
    while (i < n) {
        int b = s.Byte();
        if (b < 0)
            return 0;
        if (b == 0x80) { // bit string
            int count = s.Byte();
            if (count < 0)
                return 0;
            for (int k = 0; k < count; ++k) {
                int v = s.Byte();
                if (v < 0)
                    return 0;
                put(uint8_t(v));
            }
        } else if (b == 0) {
            int count = s.Byte();
            if (count < 0)
                return 0;
            if (count == 0) { // 0, 0, 0xFF, n: the next scan line stands for n lines
                int mark = s.Byte(), times = s.Byte();
                if (mark < 0 || times < 0)
                    return 0;
                if (mark == 0xFF && times > 0)
                    repeat = uint32_t(times);
                continue;
            }
            if (!s.Read(pattern, patternLength))
                return 0;
            for (int k = 0; k < count && i < n; ++k)
                for (uint32_t j = 0; j < patternLength; ++j)
                    put(pattern[j]);
        } else { // solid run
            uint8_t fill = (b & 0x80) ? 0xFF : 0x00;
            for (int k = 0; k < (b & 0x7F); ++k)
                put(fill);
        }
    }
    return repeat;
}

}  // namespace

HGLOBALMEM DecodeGemImg(int fd, uint64_t offset)
{
    FdReader s(fd);
    uint8_t h[18];
    if (!s.Seek(offset) || !s.Read(h, 16))
        return nullptr;
    const uint32_t headerWords = Be16(h + 2), planes = Be16(h + 4), patternLength = Be16(h + 6);
    const uint32_t width = Be16(h + 12), height = Be16(h + 14);
    uint32_t paletteWord = 0;
    if (headerWords != 8) {
        if (!s.Read(h + 16, 2))
            return nullptr;
        paletteWord = Be16(h + 16);
        // Longer headers (extended colour tables) are stepped over to the first scan line.
        if (headerWords > 9 && !s.Seek(offset + 2ull * headerWords))
            return nullptr;
    }
    if ((planes != 1 && planes != 4 && planes != 8) || patternLength == 0 || patternLength > 255)
        return nullptr;

    // One four-byte record repeats a scan line up to 255 times: a small file can describe a
    // huge blank picture, which is taken for a damaged one.
    if (!FileCanHold(DibBuilder::PixelBytes(width, height, planes), s.Remaining(), kRowRepeatRatio))
        return nullptr;
    DibBuilder dib;
    if (!dib.Create(width, height, planes, 1u << planes))
        return nullptr;
    if (planes == 1) {
        dib.SetColor(0, 0, 0, 0);
        dib.SetColor(1, 255, 255, 255);
    } else if (planes == 4 && (headerWords == 8 || !(paletteWord & 0x8000))) {
        for (uint32_t i = 0; i < 16; ++i) {
            uint8_t level = i < 8 ? 128 : 255;
            dib.SetColor(i, (i & 1) ? level : 0, (i & 2) ? level : 0, (i & 4) ? level : 0);
        }
    } else {
        const uint32_t step = planes == 4 ? 17 : 1;
        for (uint32_t i = 0; i < (1u << planes); ++i)
            dib.SetColor(i, uint8_t(i * step), uint8_t(i * step), uint8_t(i * step));
    }

    const size_t planeBytes = (width + 7) / 8;
    std::vector<uint8_t> line(planeBytes * planes);
    uint32_t y = 0;
    while (y < height) {
        uint32_t repeat = DecodeScanLine(s, line, patternLength, planes == 1);
        if (!repeat)
            return nullptr;
        uint8_t* row = dib.Row(y);
        if (planes == 1) {
            std::memcpy(row, line.data(), planeBytes);
        } else {
            // The line starts all ones; each set plane bit toggles its pixel bit.
            std::memset(row, 0xFF, dib.Stride());
            for (uint32_t x = 0; x < width; ++x) {
                const size_t byte = x >> 3;
                const uint8_t mask = uint8_t(0x80 >> (x & 7));
                for (uint32_t k = 0; k < planes; ++k) {
                    if (!(line[k * planeBytes + byte] & mask))
                        continue;
                    if (planes == 4)
                        row[x >> 1] ^= uint8_t((x & 1) ? 1u << k : 1u << (4 + k));
                    else
                        row[x] ^= uint8_t(1u << (7 - k));
                }
            }
        }
        for (uint32_t r = 1; r < repeat && y + r < height; ++r)
            std::memcpy(dib.Row(y + r), row, dib.Stride());
        y += repeat;
    }
    return dib.Release();
}

namespace {

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodeGemImg); }
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK*)
{
    return offset < 0 ? nullptr : DecodeGemImg(fd, uint64_t(offset));
}
int Extensions(char* buffer) { return CopyText(buffer, ".img"); }
int Description(char* buffer) { return CopyText(buffer, "IMG format"); }

}  // namespace

extern "C" ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, NoSave, LoadImageAtOffset, OptionZero, Extensions, Description, NoMemoryLoad>();
}
