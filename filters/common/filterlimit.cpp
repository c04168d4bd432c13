// filterlimit: loads one file through a plug-in's LoadImageFile slot inside a 1 GiB memory limit
// and checks that the plug-in fails cleanly (or loads) without coming near the limit. CTest runs
// it over the hostile fixtures. Without AddressSanitizer the limit is RLIMIT_AS; under it, whose
// shadow memory needs terabytes of address space, the run is given
// ASAN_OPTIONS=max_allocation_size_mb=1024:allocator_may_return_null=1 instead.
//
// Usage: filterlimit MODULE FILE [--expect-picture] [--frames] [--max-peak-mb N]
//   exit 0 when the slot gave no picture (or one, with --expect-picture) and the peak memory
//   stayed below N MiB (default 256); the outcome and peaks are printed either way. --frames asks
//   for an animation's frames as the image engine does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>

#include "filterkit.h"

#if defined(__SANITIZE_ADDRESS__)
#define MIR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIR_UNDER_ASAN 1
#endif
#endif

namespace {

// A field of /proc/self/status in MiB ("VmPeak", "VmHWM"), or -1.
long StatusMiB(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kib = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return kib < 0 ? -1 : kib / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MODULE FILE [--expect-picture] [--max-peak-mb N]\n", argv[0]);
        return 2;
    }
    bool expectPicture = false, frames = false;
    long maxPeak = 256;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--expect-picture") == 0)
            expectPicture = true;
        else if (std::strcmp(argv[i], "--frames") == 0)
            frames = true;
        else if (std::strcmp(argv[i], "--max-peak-mb") == 0 && i + 1 < argc)
            maxPeak = std::strtol(argv[++i], nullptr, 10);
    }
#ifndef MIR_UNDER_ASAN
    constexpr rlim_t kLimitBytes = rlim_t(1) << 30;
    const rlimit limit{kLimitBytes, kLimitBytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
        std::perror("setrlimit");
        return 2;
    }
#endif
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto reg = reinterpret_cast<RegisterImageFilterFn>(dlsym(module, "RegisterImageFilter"));
    ImageFilterTable* table = reg ? reg() : nullptr;
    if (!table || !table->LoadImageFile) {
        std::fprintf(stderr, "%s: no table\n", argv[1]);
        return 2;
    }
    // The fixtures' paths are plain ASCII.
    const std::string path = argv[2];
    const std::u16string wide(path.begin(), path.end());
    tagIMAGECALLBACK callback;
    callback.requestFrames = frames;
    HGLOBALMEM result = table->LoadImageFile(wide.c_str(), &callback);
    const bool gotPicture = result != nullptr;
    filterkit::FreePicture(result);
    size_t frameCount = 0;
    if (HGLOBALMEM list = callback.frames) {
        // The frame list's records each hold an image handle; the list is the caller's.
        frameCount = filterkit::Le32(list->data + 4);
        for (size_t i = 0; i < frameCount; ++i) {
            const uint8_t* handle = list->data + kFrameListHeadSize + kFrameRecordSize * i + kFrameHandleOffset;
            const uint64_t h = filterkit::Le32(handle) | (uint64_t(filterkit::Le32(handle + 4)) << 32);
            GlobalMemFree(reinterpret_cast<HGLOBALMEM>(uintptr_t(h)));
        }
        GlobalMemFree(list);
    }
    table->ReleaseFilter(table);
    dlclose(module);

    const long peak = StatusMiB("VmPeak"), resident = StatusMiB("VmHWM");
    std::printf("%s: %s (%zu frames); peak %ld MiB of address space, %ld MiB resident\n", path.c_str(),
                gotPicture ? "a picture" : "no picture", frameCount, peak, resident);
    bool ok = gotPicture == expectPicture && resident >= 0 && resident < maxPeak;
#ifndef MIR_UNDER_ASAN
    ok = ok && peak >= 0 && peak < maxPeak;
#endif
    return ok ? 0 : 1;
}
