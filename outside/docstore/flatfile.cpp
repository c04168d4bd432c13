// CZel95File: the flat document file and its body encoding (see docstore.h).
#include "docstore.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "framework/exceptions.h"

namespace {

// A threshold tested after each append, not a block size: 65000 pending bytes plus a write of 1000
// go out as one block of 66000.
constexpr size_t kBlockTarget = 64 * 1024;
constexpr uint64_t kMaxDeflateRatio = 1100; // deflate never expands plain bytes more than ~1032:1

// Block headers are little-endian on any host: 0x01020304 is stored as 04 03 02 01. PutU32 is the
// exact inverse.
uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

// XOR with the same mask both hides and restores a byte, so readers and writers share this
// function, and changing a constant would make existing keyed files unreadable. Key 1 gives 0x7E
// at position 0 and 0x1C at position 1. Key 0 does not give a zero mask (0x11 at position 0),
// which is why callers test the key first.
uint8_t CZel95File::Mask(uint8_t key, uint64_t position)
{
    const uint32_t x = uint32_t(position) * 0x9E3779B1u + uint32_t(position >> 32) * 0x85EBCA6Bu;
    return uint8_t(key * 0x6D + (x >> 24) + 0x11);
}

// The raw file plus the state of the current body. One block buffer serves both directions, and it
// stays empty in mode 0 and while held, so EmitBlock can be called in any state without writing
// stray bytes.
struct CZel95File::Impl {
    fw::DiskFile file;
    bool open = false;
    bool writing = false;
    int mode = 0;
    uint8_t key = 0;
    bool held = false;
    // mode 1: the plain bytes of the block being written, or the decoded block being read.
    std::vector<uint8_t> block;
    // Used by readers only: the bytes before it have been handed out, and it does not pass
    // block.size().
    size_t blockPos = 0;
    bool blockEnded = false; // reading: the file held no further block

    bool Compressed() const { return mode == 1 && !held; }

    void EmitBlock()
    {
        if (block.empty())
            return;
        // Masking works on a copy, so block still holds plain bytes if compressing or writing
        // throws. The mask index restarts at 0 in each block, which lets a block be decoded
        // wherever it lies in the file.
        std::vector<uint8_t> plain = block;
        if (key)
            for (size_t i = 0; i < plain.size(); ++i)
                plain[i] ^= Mask(key, i);
        // Goes in as the worst-case capacity and comes back as the actual deflated length, so only
        // the first 8 + size bytes of out are written.
        uLongf size = compressBound(uLong(plain.size()));
        std::vector<uint8_t> out(8 + size);
        if (compress2(out.data() + 8, &size, plain.data(), uLong(plain.size()), 6) != Z_OK)
            throw fw::FileException(fw::FileException::Cause::Generic);
        PutU32(out.data(), uint32_t(size));
        PutU32(out.data() + 4, uint32_t(plain.size()));
        file.Write(out.data(), 8 + size);
        block.clear();
    }

    // Reads the next block at the file position; false at the end or on a damaged block.
    bool LoadBlock()
    {
        block.clear();
        blockPos = 0;
        if (blockEnded)
            return false;
        uint8_t head[8];
        if (file.Read(head, 8) != 8) {
            blockEnded = true;
            return false;
        }
        const uint32_t stored = GetU32(head), plainLength = GetU32(head + 4);
        // The min keeps the subtraction from wrapping when the position is past the end of the
        // file.
        const uint64_t left = file.GetLength() - std::min(file.GetLength(), file.GetPosition());
        // Both lengths come from the file, so they are checked before anything is allocated from
        // them.
        if (plainLength > kMaxBlock || stored > left || stored > compressBound(kMaxBlock)) {
            blockEnded = true;
            return false;
        }
        std::vector<uint8_t> packed(stored);
        if (file.Read(packed.data(), stored) != stored) {
            blockEnded = true;
            return false;
        }
        block.resize(plainLength);
        uLongf size = plainLength;
        // A block that inflates to fewer bytes than it claims is refused as well. Unmasking has to
        // wait until after this step, because the mask was applied before deflating.
        if (uncompress(block.data(), &size, packed.data(), stored) != Z_OK || size != plainLength) {
            block.clear();
            blockEnded = true;
            return false;
        }
        if (key)
            for (size_t i = 0; i < block.size(); ++i)
                block[i] ^= Mask(key, i);
        return true;
    }
};

CZel95File::CZel95File() : m_impl(std::make_unique<Impl>()) {}
// Closes the file without emitting the pending block, so a writer has to call Close to keep its
// last bytes. Exceptions stop here because a destructor must not throw.
CZel95File::~CZel95File()
{
    try {
        if (m_impl->open)
            m_impl->file.Close();
    } catch (...) {
    }
    m_impl->key = 0;
}

bool CZel95File::Open(const QString& path, int flags)
{
    auto& d = *m_impl;
    if (d.open)
        return false;
    d.mode = 0, d.key = 0, d.held = false, d.block.clear(), d.blockPos = 0, d.blockEnded = false;
    try {
        d.file.Open(path, flags);
    } catch (const fw::Exception&) {
        return false;
    }
    d.open = true;
    // The low two bits hold the access mode; ModeCreate lies outside them, so 0x1001 counts as
    // writing.
    d.writing = (flags & 3) != ModeRead;
    return true;
}

bool CZel95File::IsOpen() const { return m_impl->open; }

int CZel95File::WriteInit(int mode, const uint8_t* key, int keyLength)
{
    auto& d = *m_impl;
    if (!d.open || (mode != 0 && mode != 1))
        return 0;
    // Bytes still pending belong to the previous body, so they go out under the old key before it
    // is replaced.
    d.EmitBlock();
    d.mode = mode;
    d.key = key && keyLength >= 1 ? *key : 0;
    d.held = false;
    return 1;
}

int CZel95File::ReadInit(int mode, const uint8_t* key, int keyLength)
{
    auto& d = *m_impl;
    if (!d.open || (mode != 0 && mode != 1))
        return 0;
    d.mode = mode;
    d.key = key && keyLength >= 1 ? *key : 0;
    d.held = false;
    // Unread decoded bytes are dropped, so the new body starts at the raw file position, which is
    // the end of the last block loaded.
    d.block.clear();
    d.blockPos = 0;
    d.blockEnded = false;
    return 1;
}

void CZel95File::HoldCompress(int hold)
{
    auto& d = *m_impl;
    if (hold && !d.held) {
        // The pending block must be in the file before the hold begins, or a raw position taken
        // during the hold would be too low.
        if (d.writing)
            d.EmitBlock();
        d.block.clear();
        d.blockPos = 0;
        d.held = true;
    } else if (!hold && d.held) {
        d.held = false;
        d.block.clear();
        d.blockPos = 0;
        // The caller may have moved to another place in the file while holding, so an end met
        // earlier no longer counts.
        d.blockEnded = false;
    }
}

int CZel95File::ZC_Flush()
{
    auto& d = *m_impl;
    if (!d.open)
        return 0;
    if (d.writing && d.mode == 1)
        d.EmitBlock();
    return 1;
}

uint64_t CZel95File::RemainingBound() const
{
    const auto& d = *m_impl;
    if (!d.open)
        return 0;
    const uint64_t length = d.file.GetLength(), pos = d.file.GetPosition();
    const uint64_t left = length > pos ? length - pos : 0;
    if (!d.Compressed())
        return left;
    // With 10 decoded bytes unread and 100 raw bytes left, the bound is 10 + 110000 = 110010.
    return (d.block.size() - d.blockPos) + left * kMaxDeflateRatio;
}

size_t CZel95File::Read(void* buf, size_t n)
{
    auto& d = *m_impl;
    if (!d.open)
        return 0;
    auto* out = static_cast<uint8_t*>(buf);
    if (!d.Compressed()) {
        // Taken before the read moves the position, since the mask depends on where each byte lies
        // in the file.
        const uint64_t start = d.file.GetPosition();
        const size_t got = d.file.Read(out, n);
        if (d.key && !d.held)
            for (size_t i = 0; i < got; ++i)
                out[i] ^= Mask(d.key, start + i);
        return got;
    }
    size_t done = 0;
    while (done < n) {
        // The next block is loaded only when the current one is used up. A damaged block looks
        // like the end of the data: the caller gets a short count along with the bytes copied so
        // far.
        if (d.blockPos == d.block.size() && !d.LoadBlock())
            break;
        const size_t take = std::min(n - done, d.block.size() - d.blockPos);
        std::memcpy(out + done, d.block.data() + d.blockPos, take);
        d.blockPos += take;
        done += take;
    }
    return done;
}

void CZel95File::Write(const void* buf, size_t n)
{
    auto& d = *m_impl;
    if (!d.open || !d.writing)
        throw fw::FileException(fw::FileException::Cause::AccessDenied);
    const auto* in = static_cast<const uint8_t*>(buf);
    if (!d.Compressed()) {
        if (d.key && !d.held) {
            const uint64_t start = d.file.GetPosition();
            // The caller's buffer is const, so masking needs a copy.
            std::vector<uint8_t> masked(in, in + n);
            for (size_t i = 0; i < n; ++i)
                masked[i] ^= Mask(d.key, start + i);
            d.file.Write(masked.data(), n);
        } else {
            d.file.Write(in, n);
        }
        return;
    }
    d.block.insert(d.block.end(), in, in + n);
    if (d.block.size() >= kBlockTarget)
        d.EmitBlock();
}

uint64_t CZel95File::Seek(int64_t off, fw::SeekFrom from)
{
    auto& d = *m_impl;
    if (!d.open)
        throw fw::FileException(fw::FileException::Cause::BadSeek);
    if (d.Compressed()) {
        if (d.writing || from != fw::SeekFrom::Current || off < 0)
            throw fw::FileException(fw::FileException::Cause::BadSeek);
        // Plain offsets cannot be turned into raw ones without inflating, so a skip reads and
        // discards: 10000 bytes go as 4096, 4096 and 1808. The result is the raw file position,
        // not a plain offset.
        std::vector<uint8_t> skip(4096);
        for (uint64_t left = uint64_t(off); left > 0;) {
            const size_t step = size_t(std::min<uint64_t>(left, skip.size()));
            if (Read(skip.data(), step) != step)
                throw fw::FileException(fw::FileException::Cause::BadSeek);
            left -= step;
        }
        return GetPosition();
    }
    return d.file.Seek(off, from);
}

uint64_t CZel95File::GetPosition() const
{
    const auto& d = *m_impl;
    if (!d.open)
        return 0;
    if (d.Compressed() && d.writing)
        return d.file.GetPosition() + d.block.size();
    return d.file.GetPosition();
}

// Counts raw bytes in the file, so a block still pending is not included.
uint64_t CZel95File::GetLength() const { return m_impl->open ? m_impl->file.GetLength() : 0; }

void CZel95File::SetLength(uint64_t len)
{
    if (!m_impl->open)
        throw fw::FileException(fw::FileException::Cause::AccessDenied);
    m_impl->file.SetLength(len);
}

void CZel95File::Flush()
{
    if (m_impl->open)
        m_impl->file.Flush();
}

void CZel95File::Close()
{
    auto& d = *m_impl;
    if (!d.open)
        return;
    // Cleared before the steps that can throw, so after a failed write the object counts as closed
    // and a second Close does nothing.
    d.open = false;
    if (d.writing)
        d.EmitBlock();
    d.file.Close();
    d.key = 0;
}

QString CZel95File::GetFilePath() const { return m_impl->file.GetFilePath(); }
