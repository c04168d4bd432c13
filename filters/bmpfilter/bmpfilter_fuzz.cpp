// Feeds arbitrary bytes to every reader of the BMP family (bitmap, clipboard, icon, cut, Paint).
#include "bmpcodec.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::RunTable(data, size);
    fuzzkit::MemFile f(data, size);
    if (f.Fd() < 0)
        return 0;
    for (auto reader : {ReadBitmap, ReadClipboard, ReadIcon, ReadCut, ReadPaint})
        fuzzkit::CheckAndFree(reader(f.Fd(), 0));
    return 0;
}
