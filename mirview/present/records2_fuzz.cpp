// Reads the presentation, record-information, operation-object and table-manager records from
// arbitrary bytes. Byte 0 picks the record; the rest is the stream. A damaged record must end in a
// clean failure, never a crash, a leak or an unbounded allocation, and whatever was read must
// store, read back and store again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editing/zelop.h"
#include "framework/exceptions.h"
#include "model/framerecinfo.h"
#include "model/modeltest_p.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "tableedit/tablemanager.h"

namespace {

template <typename T>
void RoundTrip(T& record, void (T::*serialize)(fw::Archive&))
{
    const std::vector<uint8_t> first = modeltest::Store([&](fw::Archive& ar) { (record.*serialize)(ar); });
    T again;
    modeltest::Load(first, [&](fw::Archive& ar) { (again.*serialize)(ar); });
    if (modeltest::Store([&](fw::Archive& ar) { (again.*serialize)(ar); }) != first)
        std::abort();
}

template <typename T>
void ReadAndRoundTrip(const std::vector<uint8_t>& bytes, void (T::*serialize)(fw::Archive&))
{
    T record;
    modeltest::Load(bytes, [&](fw::Archive& ar) { (record.*serialize)(ar); });
    RoundTrip(record, serialize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static bool quiet = [] {
        SetModelMessageHook([](int, const std::vector<int>&) {});
        return true;
    }();
    (void)quiet;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    try {
        switch (data[0] % 6) {
        case 0: ReadAndRoundTrip<CPresentPage>(bytes, &CPresentPage::Serialize); break;
        case 1: ReadAndRoundTrip<CPresentFrame>(bytes, &CPresentFrame::Serialize); break;
        case 2: ReadAndRoundTrip<CPresentObj>(bytes, &CPresentObj::Serialize); break;
        case 3: ReadAndRoundTrip<TCFrameRecInfo>(bytes, &TCFrameRecInfo::Serialize); break;
        case 4: ReadAndRoundTrip<TCZelOp>(bytes, &TCZelOp::Serialize); break;
        default: ReadAndRoundTrip<TCTableManager>(bytes, &TCTableManager::SerializeIdCounter); break;
        }
    } catch (const fw::Exception&) {
    } catch (const fw::RecordError&) {
    }
    return 0;
}
