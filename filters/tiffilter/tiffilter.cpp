// tiffilter's table: loads from a path, an open file at an offset or a memory block; saves.
#include "tiffcodec.h"

#include <string>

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

// The encoder makes the file itself (libtiff needs to read back what it wrote).
int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*)
{
    if (!image)
        return 0;
    std::string p = Utf16ToUtf8(path);
    if (p.empty()) {
        errno = ENOENT;
        return 0;
    }
    int fd = open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    const auto* data = static_cast<const uint8_t*>(GlobalMemLock(image));
    DibView dib;
    int result;
    if (dib.Parse(data, GlobalMemSize(image))) {
        result = EncodeTiff(fd, dib);
    } else {
        close(fd);
        errno = EINVAL;
        result = 0;
    }
    int err = errno;
    GlobalMemUnlock(image);
    if (!result) {
        unlink(p.c_str());
        errno = err;
    }
    return result;
}

int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".tif.tiff"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "TIFF format"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    ImageFilterTable* t = NewTable();
    if (!t)
        return nullptr;
    t->LoadImageFile = LoadImageFile;
    t->SaveImageFile = SaveImageFile;
    t->LoadImageAtOffset = LoadImageAtOffset;
    t->FilterOption = OptionZero;
    t->GetFilterExtensions = GetFilterExtensions;
    t->GetFilterDescription = GetFilterDescription;
    t->LoadImageMemory = LoadImageMemory;
    return t;
}
