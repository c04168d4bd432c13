// Reads arbitrary bytes as a drawing keyword file: counts, array sizes and the picture group's
// size must be checked against the bytes left, so the read never runs past the data, never
// allocates from a count and never crashes; what it builds must be usable.
#include <cstddef>
#include <cstdint>

#include <QFile>
#include <QTemporaryDir>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "framework/prompt.h"
#include "interchange/drawkeywordreader.h"
#include "model/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CZelDoc* doc = [] {
        InstallDocumentServices();
        auto* d = new CZelDoc;
        d->OnNewDocument();
        return d;
    }();
    static fw::ScriptedResponder prompts;
    static fw::ScopedPromptResponder scope(&prompts);
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.txt"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CDrawKeywordReader reader(path);
    reader.Parse();
    (void)reader.CreateDrawObject();
    (void)reader.CreateFrame(doc);
    return 0;
}
