// Merge data sources from arbitrary bytes, as a table and as delimited text: a result code,
// never a crash or a read past the bytes there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include <QFile>
#include <QTemporaryDir>

#include "outside/cnvttxt/cnvttxt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* name : {"in.dbf", "in.csv", "in.txt"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 0;
            f.write(bytes);
        }
        cnvttxt::ForgetSource();
        QString value;
        for (uint32_t record : {1u, 2u, 1000u})
            for (const char* column : {"NAME", "A", ""})
                if (cnvttxt::ConvertTxtFile(record, path, QString::fromLatin1(column), value) > 3)
                    __builtin_trap();
    }
    cnvttxt::ForgetSource();
    return 0;
}
