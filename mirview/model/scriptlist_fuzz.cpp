// Reads a script list from arbitrary bytes: damaged counts and lengths must end in a clean
// failure, never a crash, a leak or an unbounded allocation; what loads must store again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/exceptions.h"
#include "model/modeltest_p.h"
#include "model/scriptlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        SetModelMessageHook([](int, const std::vector<int>&) {});
        return true;
    }();
    (void)quiet;
    std::vector<uint8_t> bytes(data, data + size);
    TCScriptList list;
    try {
        modeltest::Load(bytes, [&](fw::Archive& ar) { list.Serialize(ar); });
    } catch (const fw::UserException&) {
        return 0;
    }
    // A list that loaded whole stores and loads to the same bytes.
    const std::vector<uint8_t> once = modeltest::Store([&](fw::Archive& ar) { list.Serialize(ar); });
    TCScriptList again;
    modeltest::Load(once, [&](fw::Archive& ar) { again.Serialize(ar); });
    if (modeltest::Store([&](fw::Archive& ar) { again.Serialize(ar); }) != once)
        __builtin_trap();
    return 0;
}
