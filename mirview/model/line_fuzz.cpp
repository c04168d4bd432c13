// Fuzzes reading a line list (count element, line records, node arrays) from a stream, with and
// without a document and with the older node format, and checks that whatever was read stores
// and reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/records.h"
#include "model/linelist.h"
#include "model/modelhooks.h"

namespace {

std::vector<uint8_t> Store(TCLineList& list)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store);
    list.Serialize(ar);
    ar.Close();
    return file.Bytes();
}

// Reads a list; false when the stream was rejected.
bool Load(TCLineList& list, std::vector<uint8_t> bytes, fw::Document* doc)
{
    fw::MemFile file(std::move(bytes));
    fw::Archive ar(&file, fw::Archive::Load, 4096, doc);
    try {
        list.Serialize(ar);
        return true;
    } catch (const fw::UserException&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        ModelHooks().showErrorCode = [](int) {};
        ModelHooks().showMessage = [](int, int, unsigned) {};
        ModelHooks().cp949CodeToUnicode = [](uint32_t code) { return code ^ 0x5A5A; };
        ModelHooks().fieldLoadFlags = [](fw::Document*, uint32_t id) { return id & 1 ? 0x80 : -1; };
        // The font question goes to fontconfig, which is not what is fuzzed here.
        ModelHooks().specialFontAvailable = [](int) { return 0; };
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    uint8_t options = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);

    CZelDoc doc;
    doc.m_nodeFormatLevel = options & 2 ? 9 : 10;
    doc.m_clipLoading = options & 4;
    fw::Document* owner = options & 1 ? &doc : nullptr;
    // What we store is the current node format.
    CZelDoc current;
    current.m_clipLoading = doc.m_clipLoading;
    fw::Document* reloadOwner = options & 1 ? &current : nullptr;

    TCLineList list;
    if (!Load(list, bytes, owner))
        return 0;
    list.IsValid();
    for (TCLine* l = list.GetFirst(); l; l = list.GetNext(l)) {
        l->GetFirstTextNode();
        l->GetParagraphFirstLine();
        l->GetParagraphNodeCount();
    }

    // What was read stores, and reads back to the same bytes. Reading into a document fixes
    // nodes up once (old codes, field references, spell-check marks), so there the check starts
    // from the second store.
    std::vector<uint8_t> stored = Store(list);
    TCLineList again;
    if (!Load(again, stored, reloadOwner))
        std::abort();
    std::vector<uint8_t> restored = Store(again);
    if (!reloadOwner) {
        if (restored != stored)
            std::abort();
        return 0;
    }
    TCLineList third;
    if (!Load(third, restored, reloadOwner) || Store(third) != restored)
        std::abort();
    return 0;
}
