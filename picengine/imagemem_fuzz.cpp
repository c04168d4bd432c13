// Decodes arbitrary bytes held in memory, as the image store's kept file bytes are decoded, with
// the frames of an animation asked for; the first byte picks the name the bytes come with.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/gdi/testing.h"
#include "framework/records.h"
#include "imgfx.h"
#include "satloader.h"

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

const char* const kNames[] = {"a.png", "a.jpg", "a.bmp", "a.gif", "a.tif", "a.wmf", "a.emf", "a.pcx", "a.dat", "a"};

// The plug-ins stay mapped: the fuzzer's coverage counters live in them.
void KeepPlugins()
{
    for (const char* p : {"libbmpfilter.so", "libtiffilter.so", "libpngfilter.so", "libpcxfilter.so", "libzelgif2.so",
                          "libzeljpg2.so", "libzelwmf2.so", "libvectorimport.so", "libdxffilter.so", "libepsfilter.so",
                          "libtgafilter.so", "libpsdfilter.so", "libxbmfilter.so", "libxwdfilter.so", "librasfilter.so",
                          "libifffilter.so", "libmacpaintfilter.so", "libpictfilter.so", "libpcdfilter.so"})
        dlopen((PluginFolder() + QString::fromLatin1(p)).toLocal8Bit().constData(), RTLD_NOW | RTLD_NODELETE);
}

// The receiver's part: the frame list's images and the list itself are freed.
void FreeFrames(HGLOBALMEM list)
{
    if (!list)
        return;
    fw::RecordView v(list->data, list->size);
    const size_t count = v.Has(4, 4) ? v.U32(4) : 0;
    for (size_t i = 0; i < count && v.Has(kFrameListHeadSize + kFrameRecordSize * i + kFrameHandleOffset, 8); ++i)
        GlobalMemFree(reinterpret_cast<HGLOBALMEM>(uintptr_t(v.U64(kFrameListHeadSize + kFrameRecordSize * i + kFrameHandleOffset))));
    GlobalMemFree(list);
}

} // namespace

// Keeps satloader linked (see the build file).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return GetDefinedResourceLanguageID() ? 0 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fw::gditest::EnsureGuiApp();
        CImgFX().InitImageLibrary();
        KeepPlugins();
        return true;
    }();
    (void)ready;
    if (size < 2)
        return 0;
    HGLOBALMEM memory = GlobalMemAlloc(0, size - 1);
    std::memcpy(memory->data, data + 1, size - 1);
    CImgFX fx;
    tagIMAGECALLBACK cb;
    cb.requestFrames = 1;
    HGLOBALMEM image = fx.GetImage(memory, QString::fromLatin1(kNames[data[0] % std::size(kNames)]), &cb);
    if (image) {
        tagZELIMGINFO info;
        CImgFX::GetImageInfo(&info, image);
        fx.GetThumbnailImage(image);
        fx.GetColorFromPoint(image, QPoint(0, 0));
    }
    FreeFrames(cb.frames);
    fx.DeleteImageHandle(image);
    GlobalMemFree(memory);
    return 0;
}
