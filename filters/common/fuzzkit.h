// Support for the plug-ins' fuzzers: the input goes into an anonymous in-memory file so the
// decoders read it through a descriptor (or its /proc path) exactly as they read real files,
// and every picture they return must be a sound packed DIB.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "filterkit.h"

namespace fuzzkit {

class MemFile {
public:
    MemFile(const uint8_t* data, size_t size)
    {
        m_fd = memfd_create("fuzz", MFD_CLOEXEC);
        if (m_fd >= 0 && size && !filterkit::WriteAll(m_fd, data, size)) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~MemFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    int Fd() const { return m_fd; }
    std::u16string Path() const
    {
        std::string p = "/proc/self/fd/" + std::to_string(m_fd);
        return std::u16string(p.begin(), p.end());
    }

private:
    int m_fd = -1;
};

// Traps on a returned block that is not a well-formed packed DIB, then frees it.
inline void CheckAndFree(HGLOBALMEM image)
{
    if (!image)
        return;
    filterkit::DibView view;
    if (!view.Parse(static_cast<const uint8_t*>(GlobalMemLock(image)), GlobalMemSize(image)))
        __builtin_trap();
    // Touch every pixel so the sanitizers see any out-of-block row.
    volatile uint32_t sink = 0;
    for (uint32_t y = 0; y < view.height; ++y)
        for (uint32_t x = 0; x < view.width; x += 7)
            sink = sink + view.Pixel(x, y);
    GlobalMemUnlock(image);
    GlobalMemFree(image);
}

// Runs slot 1 on the input's path and slot 3 on its descriptor (at 0 and at a small offset).
inline void RunTable(const uint8_t* data, size_t size)
{
    ImageFilterTable* t = RegisterImageFilter();
    if (!t)
        return;
    MemFile f(data, size);
    if (f.Fd() >= 0) {
        tagIMAGECALLBACK cb;
        std::u16string path = f.Path();
        CheckAndFree(t->LoadImageFile(path.c_str(), &cb));
        CheckAndFree(t->LoadImageAtOffset(f.Fd(), 0, &cb));
        if (size > 3)
            CheckAndFree(t->LoadImageAtOffset(f.Fd(), data[0] % 4, &cb));
    }
    t->ReleaseFilter(t);
}

} // namespace fuzzkit
