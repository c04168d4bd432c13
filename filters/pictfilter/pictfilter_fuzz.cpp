// Feeds arbitrary bytes to the PICT decoder through a memory-backed descriptor, and writes
// every picture it decodes back out, so the encoder sees odd shapes too.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "pictfilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = memfd_create("pictfuzz", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size == 0 || write(fd, data, size) == ssize_t(size)) {
        HGLOBALMEM h = DecodePict(fd, 0, nullptr);
        if (h) {
            int out = memfd_create("pictout", MFD_CLOEXEC);
            if (out >= 0) {
                EncodePict(out, static_cast<const uint8_t*>(GlobalMemLock(h)), GlobalMemSize(h));
                close(out);
            }
        }
        GlobalMemFree(h);
    }
    close(fd);
    return 0;
}
