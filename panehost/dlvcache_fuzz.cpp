// The module cache reader over arbitrary bytes: it must refuse damaged input without crashing
// and without allocating more than the bytes can hold.
#include <cstddef>
#include <cstdint>

#include "panehost/dlvlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto list = panehost::ParseDLVCache({data, size});
    if (list) {
        // What was read writes back to bytes that read the same.
        const std::vector<uint8_t> again = panehost::SerializeDLVCache(*list);
        const auto reread = panehost::ParseDLVCache(again);
        if (!reread || *reread != *list)
            __builtin_trap();
    }
    return 0;
}
