// Reads a page's wrap records from arbitrary bytes: a count that does not match its records must
// end in a clean failure, never a crash or an unbounded allocation; what loads stores again to the
// same bytes, and its records cut a band into ordered segments that no wrapped record reaches into.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/exceptions.h"
#include "layout/textwrap.h"
#include "model/modeltest_p.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        SetModelMessageHook([](int, const std::vector<int>&) {});
        return true;
    }();
    (void)quiet;
    std::vector<uint8_t> bytes(data, data + size);
    TCRunAroundArray array;
    try {
        modeltest::Load(bytes, [&](fw::Archive& ar) { array.Serialize(ar); });
    } catch (const fw::UserException&) {
        return 0;
    }
    const std::vector<uint8_t> once = modeltest::Store([&](fw::Archive& ar) { array.Serialize(ar); });
    TCRunAroundArray again;
    modeltest::Load(once, [&](fw::Archive& ar) { again.Serialize(ar); });
    if (again.Records() != array.Records())
        __builtin_trap();

    constexpr int32_t kStart = -1000000, kEnd = 1000000;
    TCWrapRegions regions;
    for (const TCRunAround& r : array.Records())
        regions.push_back({r.m_left, r.m_top, r.m_right, r.m_bottom});
    TCLineSegments segs;
    const int n = SubtractWrapRegions(regions, kStart, kEnd, segs);
    if (n != int(segs.size()))
        __builtin_trap();
    int32_t previous = kStart;
    for (const TCLineSegment& s : segs) {
        if (s.start < previous || s.start >= s.end || s.end > kEnd)
            __builtin_trap();
        previous = s.end;
        for (const TRect& r : regions)
            if (r.left < r.right && s.start < r.right && s.end > r.left)
                __builtin_trap();
    }
    return 0;
}
