/*
 * Moves bytes between callers and a File through one buffer that serves a single direction for the
 * archive's life. When storing, m_cur counts the bytes waiting to be written; when loading, m_cur
 * and m_end bracket bytes fetched from the file but not yet handed out. Flush brings the file
 * position back in step with the caller, and Close goes through it, while Abort simply forgets the
 * buffer.
 */
#include "archive.h"

#include <algorithm>
#include <cstring>

#include "exceptions.h"

namespace fw {

Archive::Archive(File* file, Mode mode, size_t bufferSize, Document* document)
    : m_file(file), m_mode(mode), m_document(document), m_buffer(std::max<size_t>(bufferSize, 16))
{
}

Archive::~Archive()
{
    // An archive left open after an exception must not throw again from here.
    if (m_file && m_mode == Store) {
        try {
            Flush();
        } catch (...) {
        }
    }
}

void Archive::FillBuffer()
{
    m_cur = 0;
    m_end = m_file->Read(m_buffer.data(), m_buffer.size());
}

size_t Archive::Read(void* buf, size_t n)
{
    if (m_mode != Load)
        throw ArchiveException(ArchiveException::Cause::WriteOnly);
    // A detached archive reads as if at the end, so ReadExact turns this into EndOfFile; Write
    // throws Generic instead.
    if (!m_file)
        return 0;
    auto* out = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < n) {
        if (m_cur == m_end) {
            // Large reads go straight to the file.
            if (n - done >= m_buffer.size()) {
                // The buffer is empty at this point, so bypassing it cannot reorder bytes.
                size_t got = m_file->Read(out + done, n - done);
                done += got;
                if (got == 0)
                    break;
                continue;
            }
            FillBuffer();
            if (m_end == 0)
                break;
        }
        size_t take = std::min(n - done, m_end - m_cur);
        std::memcpy(out + done, m_buffer.data() + m_cur, take);
        m_cur += take;
        done += take;
    }
    return done;
}

void Archive::ReadExact(void* buf, size_t n)
{
    if (Read(buf, n) != n)
        throw ArchiveException(ArchiveException::Cause::EndOfFile, m_file ? m_file->GetFilePath() : QString());
}

void Archive::Write(const void* buf, size_t n)
{
    if (m_mode != Store)
        throw ArchiveException(ArchiveException::Cause::ReadOnly);
    if (!m_file)
        throw ArchiveException(ArchiveException::Cause::Generic);
    const auto* in = static_cast<const uint8_t*>(buf);
    if (n >= m_buffer.size()) {
        // Buffered bytes are older than these and must reach the file first.
        Flush();
        m_file->Write(in, n);
        return;
    }
    // With 14 of 16 bytes used and n = 4, 18 exceeds 16, so the 14 go out and the 4 land at offset
    // 0.
    if (m_cur + n > m_buffer.size())
        Flush();
    std::memcpy(m_buffer.data() + m_cur, in, n);
    m_cur += n;
}

void Archive::Flush()
{
    if (!m_file)
        return;
    if (m_mode == Store) {
        if (m_cur) {
            size_t n = m_cur;
            // Reset before the write: if it throws, the destructor's Flush finds nothing and does
            // not write the same bytes again.
            m_cur = 0;
            m_file->Write(m_buffer.data(), n);
        }
    } else if (m_cur != m_end) {
        // Give the unread bytes back so the file position is where the reader is.
        m_file->Seek(-int64_t(m_end - m_cur), SeekFrom::Current);
        m_cur = m_end = 0;
    }
}

void Archive::Close()
{
    Flush();
    m_file = nullptr;
}

void Archive::Abort()
{
    m_cur = m_end = 0;
    m_file = nullptr;
}

} // namespace fw
