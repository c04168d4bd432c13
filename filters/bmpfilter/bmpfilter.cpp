// bmpfilter's table: picks the reader or writer by the path, as the image engine names files.
#include "bmpcodec.h"

#include <cctype>
#include <string>

using namespace filterkit;

namespace {

// Either value selects the icon rules in QuerySaveFormat; any other type gets the answer 0 there.
constexpr int kTypeIcon = 3;
constexpr int kEngineTypeIcon = 2;

std::string LowerPath(const char16_t* path)
{
    std::string p = Utf16ToUtf8(path);
    // The cast matters: UTF-8 bytes above 0x7F can be negative as a char, which tolower does not
    // accept.
    for (char& c : p)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return p;
}

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*)
{
    std::string p = LowerPath(path);
    // The extension is looked for anywhere in the path and the first match wins, so
    // "pictures.clp/picture.bmp" goes to ReadClipboard.
    auto has = [&p](const char* ext) { return p.find(ext) != std::string::npos; };
    auto reader = has(".clp") ? ReadClipboard : has(".ico") ? ReadIcon : has(".cut") ? ReadCut
                : has(".msp") ? ReadPaint : ReadBitmap;
    return LoadFileWith(path, reader);
}

// Clipboard files start with their identifier; everything else is read as a bitmap.
HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK*)
{
    uint8_t id[2];
    if (offset < 0 || pread(fd, id, 2, off_t(offset)) != 2)
        return nullptr;
    return Le16(id) == kClipboardFileId ? ReadClipboard(fd, offset) : ReadBitmap(fd, offset);
}

int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*)
{
    std::string p = LowerPath(path);
    auto has = [&p](const char* ext) { return p.find(ext) != std::string::npos; };
    // Saving has no fallback, unlike loading: a path with none of the three extensions returns 0
    // without reaching SaveFileWith.
    if (has(".clp"))
        return SaveFileWith(path, image, WriteClipboard);
    if (has(".ico"))
        return SaveFileWith(path, image, WriteIcon);
    if (has(".bmp"))
        return SaveFileWith(path, image, WriteBitmap);
    return 0;
}

// Icons are written at 16, 32 or 64 pixels and at most 8 bits.
int QuerySaveFormat(HGLOBALMEM image, int type, DibInfoHeader* requirements)
{
    if ((type != kTypeIcon && type != kEngineTypeIcon) || !image || !requirements ||
        GlobalMemSize(image) < kDibHeaderSize)
        return 0;
    DibInfoHeader h;
    std::memcpy(&h, GlobalMemLock(image), sizeof h);
    GlobalMemUnlock(image);
    // Only 24- and 32-bit pictures get a depth here; for the others the caller's biBitCount stays
    // as it was.
    if (h.biBitCount == 24 || h.biBitCount == 32)
        requirements->biBitCount = 8;
    // Both sides must exceed a limit: 100x50 fails the test for 64 and gets 32, 64x64 also gets
    // 32, and 20x20 gets 16.
    int32_t side = h.biWidth > 64 && h.biHeight > 64 ? 64 : h.biWidth > 32 && h.biHeight > 32 ? 32 : 16;
    requirements->biWidth = side;
    requirements->biHeight = side;
    return 1;
}

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, SaveImageFile, LoadImageAtOffset, OptionOne, nullptr, nullptr, NoMemoryLoad, QuerySaveFormat>();
}
