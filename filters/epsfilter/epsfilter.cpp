// epsfilter: turns Encapsulated PostScript files into a raster picture through the EPS
// rendering library: it asks for the bounding box, draws into a screen-sized bitmap and
// returns it as a packed DIB. Read-only.
#include "epsfilter.h"

#include "epslib.h"
#include "filterkit.h"

using namespace filterkit;

namespace {

// There is no screen to ask in a plug-in without a display: 96 dots per inch at 24 bits.
constexpr int kScreenDpi = 96;
constexpr unsigned kScreenBits = 24;

}  // namespace

HGLOBALMEM DecodeEps(const char16_t* path)
{
    const std::string p = Utf16ToUtf8(path);
    int fd = p.empty() ? -1 : ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const uint64_t fileBytes = FdReader(fd).Size();
    ::close(fd);
    int32_t box[4] = {};
    if (EpsBoundingBox(path, box) != 0)
        return nullptr;
    const int64_t width = int64_t(box[2] - box[0]) * 96 / kScreenDpi;
    const int64_t height = int64_t(box[3] - box[1]) * 96 / kScreenDpi;
    // A two-level preview coded in a few bits a row would otherwise become a screen picture
    // of hundreds of megabytes: the picture must be backed by the file like any other.
    if (!FileCanHold(DibBuilder::PixelBytes(width, height, kScreenBits), fileBytes, kRowRepeatRatio))
        return nullptr;
    DibBuilder dib;
    if (!dib.Create(width, height, kScreenBits, 0))
        return nullptr;
    for (uint32_t y = 0; y < dib.Height(); ++y)
        std::memset(dib.Row(y), 0xFF, dib.Stride());
    if (EpsDraw(dib, path) != 0)
        return nullptr;
    dib.SetResolution(3779, 3779);
    return dib.Release();
}

namespace {

HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*) { return DecodeEps(path); }
int Extensions(char* buffer) { return CopyText(buffer, ".eps.ai"); }
int Description(char* buffer) { return CopyText(buffer, "Enhanced/Windows Metafile format"); }

}  // namespace

extern "C" ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, NoSave, NoLoadAtOffset, OptionOne, Extensions, Description, NoMemoryLoad>();
}
