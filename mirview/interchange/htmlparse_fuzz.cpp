// Tokenizes arbitrary text into an element tree, as a file and as a pasted fragment, through the
// real reader front: no input may crash, hang or leak, and the tree's walks must finish.
#include <cstddef>
#include <cstdint>

#include "interchange/htmlelement.h"
#include "interchange/htmlimport.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmltreebuilder.h"
#include "interchange/htmlutf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const QString text = html::Utf8ToWide(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    HtmlReaderStateRecord& state = HtmlReaderState();
    const int paste = state.pasteMode;
    state.pasteMode = mode & 1;
    CHtmlImport import;
    CHtmlDocumentElement* root = (mode & 2) ? import.ParseFragment(nullptr, text.left(text.size() / 3), text.mid(text.size() / 3))
                                            : import.ParseText(nullptr, text);
    if (root) {
        root->SetParentLinks();
        (void)root->ContainsFrame();
        (void)root->FindSingleFrame();
    }
    state.pasteMode = paste;
    return 0;
}
