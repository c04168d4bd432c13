// Reads arbitrary bytes as the private clipboard format, as a clip another process put on the
// clipboard: every tag, class, count and length must be checked against the bytes present, so the
// read gives a clip or the archive message, never a read past the data or an unbounded
// allocation.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "app/services.h"
#include "caret/clipboardclip.h"
#include "caret/clipdata.h"
#include "docfile/zeldoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CZelDoc* doc = [] {
        InstallDocumentServices();
        auto* d = new CZelDoc;
        d->OnNewDocument();
        return d;
    }();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    if (std::unique_ptr<TCClipData> clip = ReadClipBytes(bytes, doc, &error)) {
        (void)clip->RenderUnicodeText();
        (void)clip->RenderTableUnicodeText();
        (void)WriteClipBytes(*clip);
    }
    return 0;
}
