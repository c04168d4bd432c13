// Reads arbitrary bytes as an HTML element frame's record: once as its fixed part (the first 10
// bytes) and tail, once as a stream holding the element. Any lengths must give a content or a
// clean refusal, never a read outside the data; what is read must write back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "interchange/htmlcontent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t split = size < TCHtmlContent::kFixedSize ? size : TCHtmlContent::kFixedSize;
    const std::vector<uint8_t> fixed(data, data + split), tail(data + split, data + size);
    TCHtmlContent content;
    if (content.Read(fixed, tail)) {
        std::vector<uint8_t> fixedAgain, tailAgain;
        content.Write(fixedAgain, tailAgain);
        if (fixedAgain != fixed || tailAgain != tail)
            std::abort();
    }
    try {
        fw::MemFile file(std::vector<uint8_t>(data, data + size));
        fw::Archive ar(&file, fw::Archive::Load, 4096, nullptr);
        TCHtmlContent streamed;
        streamed.Serialize(ar);
    } catch (const fw::Exception&) {
    }
    return 0;
}
