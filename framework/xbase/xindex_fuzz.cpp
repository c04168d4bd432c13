// Index files from arbitrary bytes over a small valid data file: refused, or every tag walks and
// seeks within the data file's records.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "framework/xbase/xbase.h"

namespace {

// Three records keyed by one character field and one number, written once per process.
const QString& DataFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("F.DAT"));
        fw::xbase::Table::Create(p, {{"KEY", fw::xbase::FieldType::Character, 4, 0}, {"N", fw::xbase::FieldType::Numeric, 3, 0}},
                                 fw::xbase::kDriverKorean, nullptr, QDate(2024, 1, 1));
        fw::xbase::Table t;
        t.Open(p);
        for (const char* key : {"bb", "a", "bb"}) {
            t.AppendBlank();
            t.SetFieldBytes(0, key);
            t.SetFieldLong(1, 7);
            t.Flush();
        }
        return p;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString& dataFile = DataFile();
    const int fd = memfd_create("index", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size)) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    {
        fw::xbase::Table table;
        if (table.Open(dataFile, true) && table.OpenIndex(QStringLiteral("/proc/self/fd/%1").arg(fd))) {
            for (int tag = 0; tag < table.TagCount(); ++tag) {
                table.SelectTag(tag);
                for (int r = table.Top(); r == fw::xbase::kSuccess; r = table.Skip(1))
                    if (table.RecordNumber() >= table.RecordCount())
                        __builtin_trap();
                for (const char* key : {"a", "bb", "c", ""})
                    table.Seek(QByteArray(key));
                table.SeekNext(QByteArray("bb"));
            }
        }
    }
    ::close(fd);
    return 0;
}
