// Element reads and document-stream decoding over arbitrary bytes.
// Byte 0 steers: bit 0 expects each element's own stored tag and fixed size (so reads go deep),
// else a fixed set of expectations; bit 1 decodes the rest as a keyed stream, else as plain.
// The rest is read as raw elements, then decoded by CZelFile and, when that succeeds, read as
// elements again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/archive.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "outside/docstore/docstore.h"

namespace {

const uint8_t kKey[8] = {1, 2, 3, 4, 5, 6, 7, 8};

void ReadElements(fw::File& file, uint8_t control)
{
    // Where the next element starts when every read so far succeeded, to peek at its header.
    std::vector<uint8_t> all(size_t(file.GetLength()));
    file.Seek(0, fw::SeekFrom::Begin);
    all.resize(file.Read(all.data(), all.size()));
    file.Seek(0, fw::SeekFrom::Begin);
    fw::RecordView v(all);
    fw::Archive ar(&file, fw::Archive::Load, 4096);
    uint64_t off = 0;
    for (int i = 0; i < 64; ++i) {
        uint32_t tag = 1 + uint32_t(i % 3), fixed = uint32_t(4 * (i % 5));
        if ((control & 1) && v.Has(size_t(off), 8)) {
            tag = v.U32(size_t(off));
            fixed = v.U32(size_t(off) + 4);
        }
        if (fixed > (1u << 20))
            return; // the caller chooses the fixed size; real callers use record sizes
        ElementPtr e = NewElement(tag, fixed);
        if (!TReadElement(ar, e.get()))
            return;
        off += 12 + uint64_t(e->fixedSize) + e->tailSize;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    uint8_t control = data[0];
    std::vector<uint8_t> rest(data + 1, data + size);
    {
        fw::MemFile mem(rest);
        ReadElements(mem, control);
    }
    auto cf = fw::CompoundFile::CreateInMemory();
    {
        auto s = cf->Root()->CreateStream("S");
        s->Write(rest.data(), rest.size());
    }
    CZelFile f;
    f.Attach(cf->Root()->OpenStream("S"));
    bool keyed = control & 2;
    if (f.ReadInit(1, keyed ? kKey : nullptr, keyed ? 8 : 1))
        ReadElements(f, control);
    return 0;
}
