// Decodes arbitrary bytes as an HTML file would be (marks, meta charsets, UTF-8, EUC-JP, the code
// pages) and checks the UTF-8 walkers against each other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArrayView>

#include "interchange/htmldecoding.h"
#include "interchange/htmlutf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)html::DecodeHtmlBytes(bytes);
    (void)html::DecodeEucJp(bytes);
    (void)html::CharsetFromMetaTags(bytes);
    const QString wide = html::Utf8ToWide(bytes.data(), bytes.size());
    if (size && wide.isEmpty())
        std::abort();
    const qsizetype units = html::CountUtf8Units(bytes.data(), bytes.size());
    // Without zero bytes or bytes above F7 the count is the decoder's length.
    if (units >= 0 && units != wide.size())
        std::abort();
    return 0;
}
