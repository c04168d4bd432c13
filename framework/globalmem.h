// Movable memory blocks handed across library boundaries (packed DIBs, clipboard data,
// plug-in results). Header-only on purpose: a block allocated in a plug-in is freed by the
// image engine, and both sides must agree without linking anything. Backed by malloc.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

struct GlobalMemBlock;
using HGLOBALMEM = GlobalMemBlock*;

constexpr unsigned kGmemZeroInit = 0x40;

struct GlobalMemBlock {
    size_t size;
    unsigned lockCount;
    unsigned char* data;
};

// Returns null when size is 0 or memory is short.
inline HGLOBALMEM GlobalMemAlloc(unsigned flags, size_t size)
{
    if (size == 0)
        return nullptr;
    auto* b = static_cast<GlobalMemBlock*>(std::malloc(sizeof(GlobalMemBlock)));
    if (!b)
        return nullptr;
    b->data = static_cast<unsigned char*>((flags & kGmemZeroInit) ? std::calloc(size, 1) : std::malloc(size));
    if (!b->data) {
        std::free(b);
        return nullptr;
    }
    b->size = size;
    b->lockCount = 0;
    return b;
}
inline void* GlobalMemLock(HGLOBALMEM h)
{
    if (!h)
        return nullptr;
    ++h->lockCount;
    return h->data;
}
inline bool GlobalMemUnlock(HGLOBALMEM h)
{
    if (h && h->lockCount)
        --h->lockCount;
    return h && h->lockCount;
}
inline size_t GlobalMemSize(HGLOBALMEM h) { return h ? h->size : 0; }
// Keeps the contents up to the smaller size; new bytes are zero with kGmemZeroInit.
inline HGLOBALMEM GlobalMemReAlloc(HGLOBALMEM h, size_t size, unsigned flags)
{
    if (!h)
        return GlobalMemAlloc(flags, size);
    if (size == 0)
        return nullptr;
    auto* p = static_cast<unsigned char*>(std::realloc(h->data, size));
    if (!p)
        return nullptr;
    if ((flags & kGmemZeroInit) && size > h->size)
        std::memset(p + h->size, 0, size - h->size);
    h->data = p;
    h->size = size;
    return h;
}
// Returns null on success, as callers test.
inline HGLOBALMEM GlobalMemFree(HGLOBALMEM h)
{
    if (h) {
        std::free(h->data);
        std::free(h);
    }
    return nullptr;
}
