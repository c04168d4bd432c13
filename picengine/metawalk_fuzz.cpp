// Walks arbitrary bytes as a classic or enhanced metafile through the colour effects: the
// inverted, toned and washed-out copies, and a vector holder's metafile replaced by them.
#include <cstddef>
#include <cstdint>

#include "framework/gdi/metafile.h"
#include "imgfx.h"
#include "satloader.h"
#include "kernels.h"
#include "vectorholder.h"

// Keeps satloader linked (see the build file).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return GetDefinedResourceLanguageID() ? 0 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const std::vector<uint8_t> inverted = InvertMetafile(bytes);
    // What a walk gives back is a metafile again.
    if (!inverted.empty() && !fw::ReadMetafileInfo(inverted, nullptr))
        __builtin_trap();
    MapMetafileColors(bytes, [](uint8_t v) { return uint8_t(v / 2); }, true);
    if (HGLOBALMEM holder = pic::MakeHolder(bytes, QRect(0, 0, 100, 50))) {
        ToneImage(holder, 12, -30);
        WashOutImage(holder);
        CImgFX().DeleteImageHandle(holder);
    }
    return 0;
}
