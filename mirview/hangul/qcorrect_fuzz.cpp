// Reads the quick-correction table from arbitrary bytes: a damaged file must be refused, never
// crash, leak or allocate without bound; what reads writes back and reads the same again.
#include <cstddef>
#include <cstdint>

#include "hangul/qcorrect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCQCRT table;
    if (!table.Read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    TCQCRT again;
    if (!again.Read(table.Write()) || again.entries.size() != table.entries.size())
        __builtin_trap();
    for (size_t i = 0; i < table.entries.size(); ++i)
        if (again.entries[i].word != table.entries[i].word || again.entries[i].flag != table.entries[i].flag)
            __builtin_trap();
    return 0;
}
