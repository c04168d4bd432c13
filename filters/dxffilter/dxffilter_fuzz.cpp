// Feeds arbitrary bytes to the drawing reader and renderer through a memory-backed descriptor.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imagefilter.h"
#include "dxffilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = memfd_create("dxffuzz", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size == 0 || write(fd, data, size) == ssize_t(size)) {
        if (HGLOBALMEM h = DecodeDxf(fd, 0)) {
            tagVECTORIMAGE v;
            std::memcpy(&v, h->data, sizeof v);
            GlobalMemFree(v.metafile);
            GlobalMemFree(h);
        }
    }
    close(fd);
    return 0;
}
