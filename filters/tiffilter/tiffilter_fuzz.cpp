// Feeds arbitrary bytes to the TIFF decoder from a descriptor and from a memory block.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::RunTable(data, size);
    if (HGLOBALMEM block = GlobalMemAlloc(0, size)) {
        std::memcpy(GlobalMemLock(block), data, size);
        GlobalMemUnlock(block);
        ImageFilterTable* t = RegisterImageFilter();
        if (t) {
            tagIMAGECALLBACK cb;
            fuzzkit::CheckAndFree(t->LoadImageMemory(block, &cb));
            t->ReleaseFilter(t);
        }
        GlobalMemFree(block);
    }
    return 0;
}
