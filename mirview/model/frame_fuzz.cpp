// Reads frame lists, frames and pages from arbitrary bytes: a damaged record must end in a
// clean failure, never a crash, a leak or an unbounded allocation.
#include <cstddef>
#include <cstdint>

#include "framework/exceptions.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/modeltest_p.h"
#include "model/pagearray.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static bool quiet = [] {
        SetModelMessageHook([](int, const std::vector<int>&) {});
        return true;
    }();
    (void)quiet;
    modeltest::ScopedFactories factories;
    modeltest::MemDoc doc;
    // A few pages in each array so page references can resolve.
    for (TCPageArray* a : {doc.GetBodyPages(), doc.GetMasterPages()})
        for (int i = 0; i < 2; ++i)
            a->InsertPage(a->GetSize(), std::make_unique<TCPage>());
    const uint8_t mode = data[0];
    doc.m_clipLoading = mode & 0x10;
    doc.m_nodeFormatLevel = (mode & 0x20) ? 7 : 10;
    CZelDoc::GetLoadContext().nineHundredSignature = mode & 0x40;
    std::vector<uint8_t> bytes(data + 1, data + size);
    try {
        modeltest::Load(bytes, [&](fw::Archive& ar) {
            switch (mode & 3) {
            case 0: {
                TCFrameList list;
                list.Serialize(ar);
                list.SortByZOrder();
                list.RenumberZOrder();
                (void)list.FindFrameById(1);
                break;
            }
            case 1: {
                TCFrame frame;
                frame.Serialize(ar);
                break;
            }
            case 2: {
                TCPage page(doc.GetBodyPages());
                page.Serialize(ar);
                (void)page.IsEmpty(true);
                break;
            }
            default:
                doc.GetBodyPages()->SerializeCount(ar);
                break;
            }
        }, &doc);
    } catch (const fw::Exception&) {
    } catch (const fw::RecordError&) {
    }
    CZelDoc::GetLoadContext().nineHundredSignature = false;
    return 0;
}
