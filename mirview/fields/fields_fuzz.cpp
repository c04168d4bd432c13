// Fuzzes reading the field array (with every kind's own record, entry records and node text) and
// the bookmark array, with and without a document, and checks that whatever was read stores and
// reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "docfile/zeldoc.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/prompt.h"

namespace {

// Answers every prompt at once and keeps nothing.
class Silent : public fw::PromptResponder {
public:
    int Respond(const fw::PromptRequest& request) override { return fw::DefaultAnswer(request.type); }
};

template <typename T>
std::vector<uint8_t> Store(T& records, fw::Document* doc)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store, 4096, doc);
    records.Serialize(ar);
    ar.Close();
    return file.Bytes();
}

// False when the stream was rejected.
template <typename T>
bool Load(T& records, std::vector<uint8_t> bytes, fw::Document* doc)
{
    fw::MemFile file(std::move(bytes));
    fw::Archive ar(&file, fw::Archive::Load, 4096, doc);
    try {
        records.Serialize(ar);
        return true;
    } catch (const fw::UserException&) {
        return false;
    }
}

template <typename T>
void RoundTrip(T& records, fw::Document* doc)
{
    std::vector<uint8_t> stored = Store(records, doc);
    T again;
    if (!Load(again, stored, doc))
        std::abort();
    if (Store(again, doc) != stored)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Silent silent;
    static bool installed = (fw::InstallPromptResponder(&silent), true);
    (void)installed;
    if (size < 1)
        return 0;
    uint8_t options = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    CZelDoc doc;
    fw::Document* owner = options & 2 ? &doc : nullptr;

    if (options & 1) {
        TCBkMkArray bookmarks;
        if (!Load(bookmarks, bytes, owner))
            return 0;
        for (int i = 0; i < bookmarks.GetSize(); ++i)
            bookmarks.FindByName(bookmarks.GetAt(i)->m_name);
        RoundTrip(bookmarks, owner);
        return 0;
    }

    TCFieldArray fields;
    fields.SetDocument(options & 2 ? &doc : nullptr);
    if (!Load(fields, bytes, owner))
        return 0;
    for (int i = 0; i < fields.GetSize(); ++i) {
        TCField* f = fields.GetAt(i);
        f->GetStorageSize();
        fields.GetLoadFlags(f->GetId());
        f->GetIndexOfList();
        if (!fields.CloneField(*f))
            std::abort();
    }
    RoundTrip(fields, owner);
    return 0;
}
