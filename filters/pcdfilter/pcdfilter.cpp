// pcdfilter: reads Photo CD images through the Photo CD library into a 24-bit packed DIB.
// Read-only; the library opens the file itself.
#include "pcdfilter.h"

#include "filterkit.h"
#include "pcdlib.h"

using namespace filterkit;

HGLOBALMEM DecodePcd(const char16_t* path)
{
    PcdImage* image = nullptr;
    if (PcdOpen(path, &image) != 0)
        return nullptr;
    // The library's image is closed however the decoding ends.
    struct Closer {
        PcdImage* image;
        ~Closer() { PcdClose(image); }
    } closer{image};
    HGLOBALMEM result = nullptr;
    uint8_t info[16];
    if (PcdGetInfo(image, info) == 0) {
        const uint32_t height = Le16(info + 4), width = Le16(info + 6);
        DibBuilder dib;
        if (dib.Create(width, height, 24, 0)) {
            const uint32_t stride = uint32_t(dib.Stride());
            const uint16_t rect[4] = {0, 0, uint16_t(height), uint16_t(stride / 3)};
            // The pixel array starts at the bottom row, the first row in memory.
            if (PcdDecode(image, rect, dib.Row(height - 1), stride) == 0)
                result = dib.Release();
        }
    }
    return result;
}

namespace {

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return DecodePcd(path); }
int Extensions(char* buffer) { return CopyText(buffer, ".pcd"); }
int Description(char* buffer) { return CopyText(buffer, "Photo CD format"); }

}  // namespace

extern "C" ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, NoSave, NoLoadAtOffset, OptionOne, Extensions, Description, NoMemoryLoad>();
}
