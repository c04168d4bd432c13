// Feeds arbitrary bytes to the pcxfilter decoder through its load slots.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::RunTable(data, size);
    return 0;
}
