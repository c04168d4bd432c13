// Plays arbitrary bytes as an enhanced or classic metafile onto a small image.
#include <cstddef>
#include <cstdint>

#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"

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
    fw::ImageDC dc(64, 48);
    fw::PlayMetafile(dc, std::span<const uint8_t>(data, size), QRect(0, 0, 64, 48));
    return 0;
}
