// Version detection and the XP record holders over arbitrary bytes. Byte 0 chooses the reader:
// the header and text tests, a page stream, a frame list, or the damaged-page path.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "docmigrate.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "version.h"
#include "xprecords.h"

namespace {

// Damage questions answer OK or Cancel by the input.
int g_answer = 1;
int Answer(const QString&, const QString&, unsigned) { return g_answer; }

template <typename Holder>
void ReadAndWrite(const std::vector<uint8_t>& bytes)
{
    Holder holder;
    fw::MemFile in(bytes);
    try {
        fw::Archive ar(&in, fw::Archive::Load);
        holder.Serialize(ar);
    } catch (const fw::Exception&) {
        return;
    }
    fw::MemFile out;
    fw::Archive ar(&out, fw::Archive::Store);
    holder.Serialize(ar);
    ar.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    DocMigrateServices().messageBox = Answer;
    g_answer = (data[0] & 0x10) ? 2 : 1;
    std::vector<uint8_t> rest(data + 1, data + size);
    switch (data[0] % 4) {
    case 0: {
        uint8_t header[dcmg::kSignatureLength] = {};
        std::copy_n(rest.begin(), std::min(rest.size(), sizeof header), header);
        GetHeaderVersion(header);
        dcmg::LooksLikeText(header, int(sizeof header));
        break;
    }
    case 1: ReadAndWrite<dcmg::TCXpPage>(rest); break;
    case 2: ReadAndWrite<dcmg::TCXpFrameList>(rest); break;
    default: ReadAndWrite<dcmg::TCXpFrame>(rest); break;
    }
    return 0;
}
