// Feeds arbitrary bytes to the GX2 decoder through a memory-backed descriptor.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "gx2filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = memfd_create("gx2fuzz", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size == 0 || write(fd, data, size) == ssize_t(size))
        GlobalMemFree(DecodeGx2(fd, 0));
    close(fd);
    return 0;
}
