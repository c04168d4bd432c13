// Turns and shears arbitrary bytes as a classic or enhanced metafile (the record rewrites of the
// metafile transform), with bounds taken from the input's first bytes, and reads the result back:
// what comes out is a metafile again. The holder queries walk the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "imgfx.h"
#include "satloader.h"
#include "vectorholder.h"

// Keeps satloader linked (see the build file).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return GetDefinedResourceLanguageID() ? 0 : 0;
}

// fontconfig keeps its pattern caches until exit and the font database is never torn down in a
// fuzzer; those one-time allocations are not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Fonts the records create are measured.
    static const bool ready = [] {
        fw::gditest::EnsureGuiApp();
        return true;
    }();
    (void)ready;
    if (size < 4)
        return 0;
    // Four bytes choose the bounds' size, the angle and the shear.
    const int w = data[0] * 8, h = data[1] * 4; // a height of 0 included
    const double angle = double(int8_t(data[2])) * 3.0, shear = double(int8_t(data[3])) / 64.0;
    const std::span<const uint8_t> bytes(data + 4, size - 4);
    for (const bool yUp : {false, true}) {
        const std::vector<uint8_t> turned = ShearMetaFile(bytes, tagRECT32{-5, -7, w - 5, h - 7}, shear, angle, yUp);
        if (!turned.empty() && !fw::ReadMetafileInfo(turned, nullptr))
            __builtin_trap();
    }
    if (HGLOBALMEM holder = pic::MakeHolder(bytes, QRect(0, 0, w, h))) {
        CImgFX fx;
        tagVECTORIMAGE v;
        std::memcpy(&v, holder->data, sizeof v);
        tagRECT32 bounds;
        fx.GetVectorImageInfo(&v, &bounds, true);
        CImgFX::IsIncludeText(holder);
        fx.IsAvailRotate(holder);
        const QPoint corners[4];
        fx.ShearImage(holder, corners, 0xFFFFFF, shear, angle);
        fx.DeleteImageHandle(holder);
    }
    return 0;
}
