// Reads arbitrary bytes as the "HTML Format" clipboard text: headers with any offsets and any
// UTF-8 must give a tree or null, never a read outside the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "interchange/htmlimport.h"
#include "interchange/htmlreaderstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The clipboard's text ends at its zero.
    std::vector<char> bytes(data, data + size);
    bytes.push_back(0);
    HtmlReaderStateRecord& state = HtmlReaderState();
    const int paste = state.pasteMode;
    state.pasteMode = 1;
    CHtmlImport import;
    (void)import.ReadClipboardText(nullptr, bytes.data());
    state.pasteMode = paste;
    return 0;
}
