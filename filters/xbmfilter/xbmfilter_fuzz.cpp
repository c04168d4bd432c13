// Feeds arbitrary bytes to both text decoders: the path slot reads an X pixmap (no ".xbm" in a
// descriptor path), the at-offset slot an X bitmap.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::RunTable(data, size);
    return 0;
}
