// Fuzzes reading the document's shared tables (fonts, character and paragraph attributes, page
// numbering, caption settings, cell formulas). The first byte picks the table and, for paragraph
// attributes, the load-context marks; whatever is read must store and read back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "model/captionset.h"
#include "model/cellformula.h"
#include "model/fonttable.h"
#include "model/modelhooks.h"
#include "model/modelprompt.h"
#include "model/pagenumbering.h"
#include "model/paraatt.h"
#include "model/textatt.h"

namespace {

template <typename T>
std::vector<uint8_t> Store(T& table)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store);
    table.Serialize(ar);
    ar.Close();
    return file.Bytes();
}

// Reads a table; false when the stream was rejected.
template <typename T>
bool Load(T& table, std::vector<uint8_t> bytes)
{
    fw::MemFile file(std::move(bytes));
    fw::Archive ar(&file, fw::Archive::Load);
    try {
        table.Serialize(ar);
        return true;
    } catch (const fw::UserException&) {
        return false;
    }
}

template <typename T>
void RoundTrip(const std::vector<uint8_t>& bytes)
{
    T table;
    if (!Load(table, bytes))
        return;
    const std::vector<uint8_t> stored = Store(table);
    T back;
    if (!Load(back, stored) || Store(back) != stored)
        std::abort();
}

} // namespace

// The font table's constructor asks the font services, whose system font library keeps one
// allocation of its own configuration for the life of the process; that is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        ModelHooks().showErrorCode = [](int) {};
        ModelHooks().showMessage = [](int, int, unsigned) {};
        SetModelMessageHook([](int, const std::vector<int>&) {});
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    CZelDoc::LoadContext& lc = CZelDoc::GetLoadContext();
    const CZelDoc::LoadContext saved = lc;
    switch (pick % 6) {
    case 0:
        RoundTrip<TCFontArray>(bytes);
        break;
    case 1:
        RoundTrip<TCTextAttArray>(bytes);
        break;
    case 2:
        lc.lowFormatLevel = pick & 0x10;
        lc.convertedDocument = pick & 0x20;
        RoundTrip<TCParaAttArray>(bytes);
        break;
    case 3:
        RoundTrip<TCPagination>(bytes);
        break;
    case 4:
        RoundTrip<TCCapEnvArray>(bytes);
        break;
    case 5:
        RoundTrip<TCCellFormula>(bytes);
        break;
    }
    lc = saved;
    return 0;
}
