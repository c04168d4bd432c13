// macpaintfilter: reads MacPaint pictures, with or without a MacBinary header, into a 1-bit
// packed DIB. Read-only.
#include "macpaintfilter.h"

#include "filterkit.h"

using namespace filterkit;

namespace {

// MacPaint pictures are always 576 × 720 pixels, 72 bytes a row.
constexpr uint32_t kWidth = 576;
constexpr uint32_t kHeight = 720;
constexpr size_t kRowBytes = (kWidth + 7) / 8;


}  // namespace

HGLOBALMEM DecodeMacPaint(int fd, uint64_t offset)
{
    FdReader s(fd);
    uint8_t head[128];
    if (!s.Seek(offset) || !s.Read(head, sizeof head))
        return nullptr;
    const bool macBinary = head[65] == 'P' && head[66] == 'N' && head[67] == 'T';
    const uint64_t rows = offset + (macBinary ? 640 : 512);
    if (rows >= s.Size() || !s.Seek(rows))
        return nullptr; // no picture data at all

    DibBuilder dib;
    if (!dib.Create(kWidth, kHeight, 1, 2))
        return nullptr;
    dib.SetColor(0, 0, 0, 0);
    dib.SetColor(1, 255, 255, 255);
    uint8_t row[kRowBytes];
    for (uint32_t y = 0; y < kHeight; ++y) {
        uint8_t* out = dib.Row(y);
        // A picture cut short keeps its remaining rows white rather than black.
        if (!UnpackPackBitsRow(s, row, kRowBytes)) {
            for (uint32_t r = y; r < kHeight; ++r)
                std::memset(dib.Row(r), 0xFF, kRowBytes);
            break;
        }
        for (size_t i = 0; i < kRowBytes; ++i)
            out[i] = uint8_t(~row[i]); // a set bit is black, index 0
    }
    return dib.Release();
}

namespace {

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodeMacPaint); }
int Extensions(char* buffer) { return CopyText(buffer, ".mac"); }
int Description(char* buffer) { return CopyText(buffer, "Mac paint format"); }

}  // namespace

extern "C" ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, NoSave, NoLoadAtOffset, OptionZero, Extensions, Description, NoMemoryLoad>();
}
