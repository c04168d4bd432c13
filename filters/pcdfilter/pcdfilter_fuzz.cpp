// Feeds arbitrary bytes, padded out to the size of a base image pack, to the Photo CD
// reader through a temporary file (the library opens the file by name); what it returns must
// be a sound packed DIB.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzzkit.h"
#include "pcdfilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string path;
    if (path.empty()) {
        char name[] = "/tmp/pcdfuzzXXXXXX";
        int fd = mkstemp(name);
        if (fd < 0)
            return 0;
        close(fd);
        path = name;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    // Let short inputs reach the pixel decoding: the header sector the input gives, then zeros.
    if (size < 786432)
        std::fseek(f, 786431, SEEK_SET), std::fputc(0, f);
    std::fclose(f);
    std::u16string wide(path.begin(), path.end());
    fuzzkit::CheckAndFree(DecodePcd(wide.c_str()));
    return 0;
}
