// The DOS EPS binary header: C5 D0 D3 C6, then offset and length of the PostScript, of a
// Windows metafile preview and of a TIFF preview (u32 each, little-endian).
#include "epslib.h"

#include "filterkit.h"

#include <dlfcn.h>

#include <string>

using namespace filterkit;

namespace {

// The TIFF preview as a packed DIB, decoded by the TIFF plug-in that sits beside this module.
HGLOBALMEM LoadPreview(const char16_t* path)
{
    ReadFile file(path);
    const int fd = file.Fd();
    if (fd < 0)
        return nullptr;
    HGLOBALMEM result = nullptr;
    FdReader s(fd);
    uint8_t h[30];
    if (s.Read(h, 30) && Be32(h) == 0xC5D0D3C6u) {
        const uint64_t tiffOffset = Le32(h + 20), tiffLength = Le32(h + 24);
        Dl_info info{};
        if (tiffLength >= 8 && tiffOffset + tiffLength <= s.Size() &&
            dladdr(reinterpret_cast<void*>(&EpsBoundingBox), &info) && info.dli_fname) {
            std::string dir = info.dli_fname;
            const size_t slash = dir.rfind('/');
            dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
            if (void* lib = dlopen((dir + "/libtiffilter.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
                auto reg = reinterpret_cast<RegisterImageFilterFn>(dlsym(lib, "RegisterImageFilter"));
                if (ImageFilterTable* t = reg ? reg() : nullptr) {
                    if (t->LoadImageAtOffset)
                        result = t->LoadImageAtOffset(fd, int64_t(tiffOffset), nullptr);
                    if (t->ReleaseFilter)
                        t->ReleaseFilter(t);
                }
                dlclose(lib);
            }
        }
    }
    return result;
}

}  // namespace

int EpsBoundingBox(const char16_t* path, int32_t box[4])
{
    HGLOBALMEM preview = LoadPreview(path);
    if (!preview)
        return 1;
    DibView v;
    const bool ok = v.Parse(preview->data, preview->size);
    if (ok) {
        box[0] = 0;
        box[1] = 0;
        box[2] = int32_t(v.width);
        box[3] = int32_t(v.height);
    }
    GlobalMemFree(preview);
    return ok ? 0 : 2;
}

int EpsDraw(DibBuilder& target, const char16_t* path)
{
    HGLOBALMEM preview = LoadPreview(path);
    if (!preview)
        return 1;
    DibView v;
    if (!v.Parse(preview->data, preview->size)) {
        GlobalMemFree(preview);
        return 2;
    }
    // Stretched over the target, nearest pixel.
    for (uint32_t y = 0; y < target.Height(); ++y) {
        uint8_t* row = target.Row(y);
        const uint32_t sy = uint32_t(uint64_t(y) * v.height / target.Height());
        for (uint32_t x = 0; x < target.Width(); ++x) {
            const uint32_t rgb = v.Pixel(uint32_t(uint64_t(x) * v.width / target.Width()), sy);
            row[3 * x] = uint8_t(rgb);
            row[3 * x + 1] = uint8_t(rgb >> 8);
            row[3 * x + 2] = uint8_t(rgb >> 16);
        }
    }
    GlobalMemFree(preview);
    return 0;
}
