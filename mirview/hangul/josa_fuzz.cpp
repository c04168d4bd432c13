// Parses a postposition list from arbitrary bytes: no crash, no entry without keys, and a suffix
// search that never runs past the word.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hangul/qcorrect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCJosaArray list;
    list.Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const TCJosa& j : list.Entries())
        if (j.keys.empty())
            __builtin_trap();
    std::string word(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    int index = 0;
    list.FindSuffix(word, index);
    return 0;
}
