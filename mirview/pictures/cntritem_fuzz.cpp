// Reads arbitrary bytes as an embedded item's record (element 0x11011400 and its tail), first
// without a document, then into a document whose root storage holds an item storage (byte 0 picks
// its item number). A damaged record must end in the framework's exceptions, never a crash or an
// allocation past the bytes; what reads must write back and read again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/document.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "model/modelprompt.h"
#include "pictures/cntritem.h"

namespace {

struct FuzzDocument : fw::Document {
    fw::Storage* root = nullptr;
    fw::Storage* GetItemRootStorage() const override { return root; }
};

bool Read(CZelCntrItem& item, const std::vector<uint8_t>& bytes, fw::Document* doc)
{
    fw::MemFile file(bytes);
    fw::Archive ar(&file, fw::Archive::Load, 4096, doc);
    try {
        item.Serialize(ar);
    } catch (const fw::Exception&) {
        return false;
    }
    return true;
}

std::vector<uint8_t> Write(CZelCntrItem& item, fw::Document* doc)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store, 4096, doc);
    item.Serialize(ar);
    ar.Close();
    return file.Bytes();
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

    CZelCntrItem plain;
    if (Read(plain, bytes, nullptr)) {
        const std::vector<uint8_t> written = Write(plain, nullptr);
        CZelCntrItem again;
        if (!Read(again, written, nullptr) || Write(again, nullptr) != written)
            std::abort();
    }

    auto memory = fw::CompoundFile::CreateInMemory();
    auto root = memory->Root();
    root->CreateStorage(QStringLiteral("Embedding %1").arg(data[0] & 7))
        ->CreateStream(QStringLiteral("CONTENTS"))
        ->Write(data, std::min<size_t>(size, 64));
    FuzzDocument doc;
    doc.root = root.get();
    CZelCntrItem item;
    if (Read(item, bytes, &doc)) {
        auto out = fw::CompoundFile::CreateInMemory();
        auto target = out->Root();
        doc.root = target.get();
        (void)Write(item, &doc);
        if (item.HasStorage() && !target->Exists(item.GetItemStorageName()))
            std::abort();
    }
    if (CZelDoc::GetLoadContext().embeddedItemFailed)
        CZelDoc::GetLoadContext().embeddedItemFailed = false;
    return 0;
}
