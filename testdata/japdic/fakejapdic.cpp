// A stand-in Japanese dictionary for the tests. Its answer to a word is, one byte a unit: the
// command id it was opened with, a blank, "dic:" and the word, then the JIS code 0x467C between
// shift-out (14) and shift-in (15), then "!". The dictionary's handle comes only at the third
// question, so the caller has to wait for it.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace {
int g_command = 0;
int g_asked = 0;
} // namespace

extern "C" {

__attribute__((visibility("default"))) int TB_DicInit(const char16_t* folder, const char16_t* set, int command)
{
    g_command = folder && set ? command : -1;
    return 1;
}

__attribute__((visibility("default"))) int TB_DicGet(void*, uint16_t* buffer, const char* word, int mode)
{
    if (!buffer || mode != 1)
        return 0;
    char text[128];
    std::snprintf(text, sizeof text, "%d dic:%s", g_command, word ? word : "");
    int n = 0;
    for (const char* p = text; *p; ++p)
        buffer[n++] = uint8_t(*p);
    for (uint16_t unit : {14, 0x46, 0x7C, 15, int('!'), 0})
        buffer[n++] = unit;
    g_asked = 0;
    return 1;
}

__attribute__((visibility("default"))) intptr_t TB_GetDicHandle() { return ++g_asked >= 3 ? 77 : 0; }

__attribute__((visibility("default"))) void TB_DicClose(intptr_t) { g_command = 0; }
}
