// Feeds arbitrary bytes to the GEM image reader through its entry table (by path and at
// offsets); every picture it returns must be a sound packed DIB.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::RunTable(data, size);
    return 0;
}
