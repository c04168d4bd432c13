// tiffilter's table: loads from a path, an open file at an offset or a memory block; saves.
#include "tiffcodec.h"

using namespace filterkit;

namespace {

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return LoadFileWith(path, DecodeTiffFile); }
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK*) { return DecodeTiffFile(fd, offset); }

HGLOBALMEM LoadImageMemory(HGLOBALMEM bytes, tagIMAGECALLBACK*)
{
    if (!bytes)
        return nullptr;
    size_t size = GlobalMemSize(bytes);
    const auto* data = static_cast<const uint8_t*>(GlobalMemLock(bytes));
    HGLOBALMEM result = DecodeTiffMemory(data, size);
    GlobalMemUnlock(bytes);
    return result;
}

// The encoder takes over the descriptor (libtiff needs to read back what it wrote).
int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*)
{
    return SaveFileWith(path, image, EncodeTiff, true);
}

int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".tif.tiff"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "TIFF format"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, SaveImageFile, LoadImageAtOffset, OptionZero, GetFilterExtensions, GetFilterDescription, LoadImageMemory>();
}
