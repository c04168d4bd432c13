// Loads a document from arbitrary compound-file bytes: a damaged or foreign file must fail the
// open or load what it can, never crash, leak or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "framework/exceptions.h"
#include "framework/storage/compoundfile.h"
#include "model/modelprompt.h"

// The default faces come from fontconfig, whose process-wide cache lives until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        InstallDocumentServices();
        SetModelMessageHook([](int, const std::vector<int>&) {});
        return true;
    }();
    (void)ready;
    std::unique_ptr<fw::CompoundFile> cf;
    try {
        cf = fw::CompoundFile::OpenMemory(std::vector<uint8_t>(data, data + size));
    } catch (const fw::Exception&) {
        return 0;
    }
    CZelDoc doc;
    // A wrong password given in advance ends the load without a dialog.
    doc.m_openPassword = QStringLiteral("fuzzing");
    try {
        std::unique_ptr<fw::Storage> root = cf->Root();
        doc.LoadFromStorage(*root);
    } catch (const fw::Exception&) {
    }
    return 0;
}
