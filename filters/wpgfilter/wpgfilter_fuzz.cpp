// Feeds arbitrary bytes to the WPG decoder through a memory-backed descriptor; raster results
// are written back out so the encoder sees odd shapes too, vector holders are freed whole.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imagefilter.h"
#include "wpgfilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = memfd_create("wpgfuzz", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size == 0 || write(fd, data, size) == ssize_t(size)) {
        if (HGLOBALMEM h = DecodeWpg(fd, 0)) {
            uint32_t first = 0;
            std::memcpy(&first, h->data, 4);
            if (first == 40) {
                int out = memfd_create("wpgout", MFD_CLOEXEC);
                if (out >= 0) {
                    EncodeWpg(out, h->data, h->size);
                    close(out);
                }
            } else {
                tagVECTORIMAGE v;
                std::memcpy(&v, h->data, sizeof v);
                GlobalMemFree(v.metafile);
            }
            GlobalMemFree(h);
        }
    }
    close(fd);
    return 0;
}
