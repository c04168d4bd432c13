// Reads a property set from the input bytes and, when it reads, writes it and reads it again.
// Damage must make the read fail, nothing worse; a set that was read must survive a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/storage/propertyset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCPropertySet set;
    if (!set.ReadBytes(std::span(data, size)))
        return 0;
    std::vector<uint8_t> bytes = set.ToBytes();
    TCPropertySet again;
    if (!again.ReadBytes(bytes) || again.GetSectionCount() != set.GetSectionCount())
        std::abort();
    return 0;
}
