// Replays arbitrary bytes as a classic metafile with the engine's own window arithmetic, into the
// classic-metafile recorder and onto a small image, and draws them as a vector picture into a
// recording context (enhanced ones converted to classic first): a damaged record ends the replay.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/gdi/dc.h"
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
    static const bool ready = [] {
        fw::gditest::EnsureGuiApp();
        return true;
    }();
    (void)ready;
    const std::span<const uint8_t> bytes(data, size);
    const tagRECT32 dest{3, 4, 67, 36};
    {
        fw::WmfRecorder rec;
        CImgFX::PlayMetaFileOwner(&rec, bytes, &dest);
        const std::vector<uint8_t> out = rec.Finish();
        if (!fw::ReadMetafileInfo(out, nullptr))
            __builtin_trap();
    }
    {
        fw::ImageDC dc(72, 40, 0xFFFFFF);
        CImgFX::PlayMetaFileOwner(&dc, bytes, &dest);
    }
    if (HGLOBALMEM holder = pic::MakeHolder(bytes, QRect(0, 0, 300, 200))) {
        CImgFX fx;
        tagVECTORIMAGE v;
        std::memcpy(&v, holder->data, sizeof v);
        fw::WmfRecorder rec;
        fx.DrawVectorImage(&rec, &v, &dest, nullptr, nullptr);
        rec.Finish();
        fx.DeleteImageHandle(holder);
    }
    return 0;
}
