// Reads a presentation template cache from arbitrary bytes. Byte 0 picks the kind (style or
// wizard); the rest is the file. A damaged cache must be refused cleanly, never crash or allocate
// without bound, and whatever was read must write, read back and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "present/presentstyles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const PresentTemplateKind kind = (data[0] & 1) ? PresentTemplateKind::Wizard : PresentTemplateKind::Style;
    const QString folder = QStringLiteral("/templates");
    std::vector<TCPresentDescription> read;
    if (!ReadPresentCache(kind, std::span(data + 1, size - 1), folder, read))
        return read.empty() ? 0 : (std::abort(), 0);
    for (const TCPresentDescription& d : read)
        if (!d.path.startsWith(folder + QStringLiteral("/")) || d.path.mid(folder.size() + 1).contains(QLatin1Char('/')))
            std::abort();
    const std::vector<uint8_t> first = WritePresentCache(kind, read);
    std::vector<TCPresentDescription> again;
    if (!ReadPresentCache(kind, first, folder, again) || WritePresentCache(kind, again) != first)
        std::abort();
    return 0;
}
