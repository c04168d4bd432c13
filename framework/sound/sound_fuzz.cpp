// Wave images from documents' sound stores: read or refused, never a byte outside the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that a read past it is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    fw::WaveImage w;
    if (fw::ReadWaveImage(bytes, &w)) {
        const uint8_t* begin = bytes.data();
        const uint8_t* end = begin + bytes.size();
        if (w.samples.data() < begin || w.samples.data() + w.samples.size() > end)
            __builtin_trap();
        if (w.samples.size() % (size_t(w.channels) * (w.bitsPerSample / 8)) != 0)
            __builtin_trap();
        volatile uint8_t sum = 0;
        for (uint8_t b : w.samples)
            sum = uint8_t(sum + b);
    }
    return 0;
}
