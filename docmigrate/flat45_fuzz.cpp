// Flat 4.50 documents over arbitrary bytes. Byte 0 chooses what is done with the file that the
// rest of the input is: bit 0 set, its header's body-mode byte is set to 1 first (the body is
// read as compressed blocks); bit 1 set, the loaded document is upgraded to XP, saved in a
// compound file in memory, read back and made current; else it is saved again and the saved file loaded back.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "docmigrate.h"
#include "flatdoc.h"
#include "flatupgrade.h"
#include "framework/exceptions.h"
#include "framework/storage/compoundfile.h"
#include "outside/docstore/docstore.h"
#include "curdocument.h"
#include "xpconvert.h"
#include "xpdocument.h"

namespace {

int Answer(const QString&, const QString&, unsigned) { return 1; }

QString Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/flat45-fuzz-XXXXXX"));
    return dir.path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    DocMigrateServices().messageBox = Answer;
    const QString source = Folder() + QStringLiteral("/source"), saved = Folder() + QStringLiteral("/saved");
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if ((data[0] & 1) && bytes.size() > 37 + 958)
        bytes[37 + 958] = 1;
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    try {
        dcmg::TC45Document doc;
        // A protected file is answered with a key that is not its own.
        doc.m_askPassword = [](const uint8_t*, uint8_t* key) { return *key = 0x5A, true; };
        {
            CZel95File file;
            if (!file.Open(source, CZel95File::ModeRead))
                return 0;
            doc.SetFile(&file);
            if (!doc.Load())
                return 0;
            doc.SetFile(nullptr);
        }
        if (data[0] & 2) {
            auto out = fw::CompoundFile::CreateInMemory();
            auto root = out->Root();
            dcmg::TCXpDocument xp;
            xp.SetRootStorage(root.get());
            dcmg::Build45ToXp(doc, xp);
            xp.Save();
            // The XP road on: read back and made current, as the 4.50 road does.
            dcmg::TCXpDocument read;
            read.m_fromFlat45 = true;
            read.SetRootStorage(root.get());
            if (!read.Load())
                return 0;
            auto current = fw::CompoundFile::CreateInMemory();
            auto currentRoot = current->Root();
            dcmg::TC2005Document cur;
            cur.SetRootStorage(currentRoot.get());
            dcmg::XpToCurrent(read, cur).Run();
            return 0;
        }
        {
            CZel95File file;
            if (!file.Open(saved, CZel95File::ModeReadWrite | CZel95File::ModeCreate))
                return 0;
            doc.SetFile(&file);
            doc.Save();
            doc.SetFile(nullptr);
            file.Close();
        }
        dcmg::TC45Document again;
        CZel95File file;
        if (file.Open(saved, CZel95File::ModeRead)) {
            again.SetFile(&file);
            again.Load();
        }
    } catch (const fw::Exception&) {
        // Every layout violation ends in the framework's exceptions, never in anything worse.
    }
    return 0;
}
