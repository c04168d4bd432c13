// Opens a compound file from the input bytes, walks every storage, reads every stream, then
// writes the file anew and reads that back. Damage must end in a FileException, nothing worse.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/storage/compoundfile.h"

namespace {

void Walk(fw::Storage& st)
{
    std::vector<uint8_t> buf(4096);
    for (const auto& e : st.Elements()) {
        try {
            if (e.type == fw::ElementType::Storage) {
                auto child = st.OpenStorage(e.name);
                Walk(*child);
            } else {
                auto s = st.OpenStream(e.name);
                while (s->Read(buf.data(), buf.size()) != 0) {
                }
            }
        } catch (const fw::FileException&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        auto cf = fw::CompoundFile::OpenMemory(std::vector<uint8_t>(data, data + size));
        Walk(*cf->Root());
        auto again = fw::CompoundFile::OpenMemory(cf->ToBytes());
        Walk(*again->Root());
    } catch (const fw::FileException&) {
    }
    return 0;
}
