// A stand-in record editor library for the tests: answers what MIR_FAKE_SIGNBRIDGE_ANSWER says
// (1 when unset) and, before answering, replaces the record's text with "signed <name>" and sets
// its changed flag, so a test sees whether the edit was kept.
#include <cstdlib>
#include <cstring>

#include "docfile/recinfoabi.h"

extern "C" __attribute__((visibility("default"))) int ZEL_SetRecInf(TCRecInfoAbi* rec)
{
    if (!rec || rec->recordSize != 88)
        return 0;
    const char* answer = std::getenv("MIR_FAKE_SIGNBRIDGE_ANSWER");
    const char prefix[] = "signed ";
    uint16_t units[64];
    int n = 0;
    for (const char* p = prefix; *p; ++p)
        units[n++] = uint16_t(*p);
    for (int i = 0; i < 20 && rec->name[i]; ++i)
        units[n++] = rec->name[i];
    units[n++] = 0;
    std::free(rec->text);
    rec->text = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * size_t(n)));
    std::memcpy(rec->text, units, sizeof(uint16_t) * size_t(n));
    rec->textLength = uint16_t(n);
    rec->contentFlags |= 1;
    rec->changed = 1;
    return answer ? std::atoi(answer) : 1;
}
