// dBASE III data files from arbitrary bytes: refused or read, never a crash or a read past the
// bytes there. Opened read-only, so nothing is written back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include <QString>

#include "framework/xbase/xbase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("dbf", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size)) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    {
        fw::xbase::Table table;
        if (table.Open(QStringLiteral("/proc/self/fd/%1").arg(fd), true)) {
            int walked = 0;
            for (int r = table.Top(); r == fw::xbase::kSuccess && walked < 1000; r = table.Skip(1), ++walked) {
                for (int f = 0; f < table.FieldCount(); ++f) {
                    if (table.FieldBytes(f).size() != table.Field(f).length)
                        __builtin_trap();
                    table.FieldLong(f);
                }
                table.Deleted();
            }
            table.Bottom();
            table.Skip(-2);
            table.Go(table.RecordCount() / 2);
        }
    }
    ::close(fd);
    return 0;
}
