// Feeds arbitrary bytes to the psdfilter decoder through its load slots.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::RunTable(data, size);
    return 0;
}
