// Feeds arbitrary bytes to the WPG reader: raster results must be sound packed DIBs and are
// written back out so the encoder sees odd shapes too; vector holders must carry a metafile.
#include <cstring>

#include "fuzzkit.h"
#include "wpgfilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::MemFile in(data, size);
    if (in.Fd() < 0)
        return 0;
    HGLOBALMEM h = DecodeWpg(in.Fd(), 0);
    if (!h)
        return 0;
    uint32_t first = 0;
    std::memcpy(&first, h->data, 4);
    if (first == 40) {
        fuzzkit::MemFile out(nullptr, 0);
        if (out.Fd() >= 0)
            EncodeWpg(out.Fd(), h->data, h->size);
        fuzzkit::CheckAndFree(h);
        return 0;
    }
    tagVECTORIMAGE v;
    std::memcpy(&v, h->data, sizeof v);
    if (v.key != kVectorImageKey || !v.metafile || v.metafile->size < 108)
        __builtin_trap();
    GlobalMemFree(v.metafile);
    GlobalMemFree(h);
    return 0;
}
