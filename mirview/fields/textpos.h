// A cached text position (a line and a character index) as fields and bookmarks remember it.
// Only a cache: whoever uses it looks the marks up in the text again.
#pragma once

#include <cstdint>

class TCLine;

struct TCCachedPosition {
    TCLine* line = nullptr; // not owned
    uint16_t index = 0;

    void Set(TCLine* l, uint16_t i) { line = l; index = l ? i : 0; }
    void Clear() { Set(nullptr, 0); }
};
