// Feeds arbitrary bytes to the PICT reader; every picture it returns must be a sound packed
// DIB, and is written back out so the encoder sees odd shapes too.
#include "fuzzkit.h"
#include "pictfilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::MemFile in(data, size);
    if (in.Fd() < 0)
        return 0;
    HGLOBALMEM h = DecodePict(in.Fd(), 0, nullptr);
    if (h) {
        fuzzkit::MemFile out(nullptr, 0);
        if (out.Fd() >= 0)
            EncodePict(out.Fd(), static_cast<const uint8_t*>(GlobalMemLock(h)), GlobalMemSize(h));
        GlobalMemUnlock(h);
    }
    fuzzkit::CheckAndFree(h);
    return 0;
}
