// Reads a table piece from arbitrary bytes: a damaged piece must end in a clean failure, never a
// crash, a leak or an unbounded allocation; a piece that reads must store and read again to the
// same bytes, and its geometry repair (binding it to a frame) must not crash.
//
// With TABLESTORE_WRITE_SEEDS=<folder> the target writes stored pieces there and exits, which is
// how the committed seeds were made.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "model/modelprompt.h"
#include "table/table.h"
#include "table/table_testing.h"

namespace {

std::vector<uint8_t> Store(CTable& table, CZelDoc& doc)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store, 4096, &doc);
    table.Serialize(ar);
    ar.Close();
    return file.Bytes();
}

// The piece as read, not yet bound to a frame (so not yet repaired).
std::unique_ptr<CTable> Load(const std::vector<uint8_t>& bytes, CZelDoc& doc)
{
    try {
        auto table = std::make_unique<CTable>();
        fw::MemFile file(bytes);
        fw::Archive ar(&file, fw::Archive::Load, 4096, &doc);
        table->Serialize(ar);
        return table;
    } catch (const fw::Exception&) {
        return nullptr;
    }
}

void WriteSeeds(const char* folder)
{
    CZelDoc doc;
    int n = 0;
    for (auto [rows, columns] : {std::pair{1, 1}, std::pair{3, 3}, std::pair{2, 4}}) {
        std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(doc, nullptr, rows, columns, 0, 0, 900, 400);
        CTable* table = TableOfFrame(frame.get());
        TCCellDiagonal diagonal;
        diagonal.m_flags = 3;
        table->GetFirstCell()->SetDiagonal(&diagonal);
        table->GetLastCell()->SetFormulaAndFormat(QStringLiteral("=A1+1"), QStringLiteral("#,##0"));
        table->GetLastCell()->SetPieceState(n % 4);
        const std::vector<uint8_t> bytes = Store(*table, doc);
        std::ofstream(std::string(folder) + "/piece" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InstallDocumentServices();
    SetModelMessageHook([](int, const std::vector<int>&) {});
    if (const char* folder = std::getenv("TABLESTORE_WRITE_SEEDS")) {
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZelDoc doc;
    std::unique_ptr<CTable> first = Load(std::vector<uint8_t>(data, data + size), doc);
    if (!first)
        return 0;
    (void)first->IsValid();
    const std::vector<uint8_t> stored = Store(*first, doc);
    std::unique_ptr<CTable> second = Load(stored, doc);
    if (!second || Store(*second, doc) != stored) {
        std::fprintf(stderr, "a stored table did not read back to the same bytes\n");
        std::abort();
    }
    // The repair after reading, on a frame around the first cell, and the piece stored again.
    auto frame = std::make_unique<TCFrame>();
    frame->m_type = TCFrame::kTable;
    if (const TRect* r = second->GetFirstCell() ? second->GetFirstCell()->GetRect() : nullptr)
        frame->m_rect = *r;
    frame->SetContent(std::move(second));
    (void)Store(*TableOfFrame(frame.get()), doc);
    return 0;
}
