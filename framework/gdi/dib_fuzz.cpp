// Packed DIBs and BMP files from arbitrary bytes: must be rejected or read, never crash.
#include <cstddef>
#include <cstdint>

#include "framework/gdi/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    QImage img = fw::DibToImage(bytes);
    if (!img.isNull()) {
        // Whatever reads must write and read back to the same size.
        std::vector<uint8_t> again = fw::ImageToDib(img);
        if (again.empty() || fw::DibToImage(again).size() != img.size())
            __builtin_trap();
    }
    std::vector<uint8_t> file = fw::DibToBmpFile(bytes);
    if (!file.empty() && fw::BmpFileToImage(file).isNull())
        __builtin_trap();
    fw::BmpFileToImage(bytes);
    return 0;
}
