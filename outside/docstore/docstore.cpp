/*
 * Stores tagged binary elements in an archive and gives encoded streams a file interface. The
 * element functions write a header followed by two byte blocks and check its sizes on reading
 * before they allocate from them. CZelFile works on a plain copy in memory: Attach hands it a
 * stream, then ReadInit decodes the whole stream into the buffer or WriteInit starts an empty one.
 * Read, Write and Seek touch only that buffer. Written data reaches the stream in Close, which
 * also gives the stream up, so another Attach is needed before further use.
 */
#include "docstore.h"

#include <algorithm>
#include <cstring>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "zelcodec.h"

// ---- Elements: tag, fixed size and tail size as u32 little-endian, then the fixed part and tail.

namespace {

constexpr size_t kElementHeaderSize = 12;

// Clears the pointers but not the tag or the sizes, which AllocElementParts still needs after
// calling this.
void FreeParts(tagELEMENTHEADER* e)
{
    delete[] e->fixed;
    delete[] e->tail;
    e->fixed = nullptr;
    e->tail = nullptr;
}

} // namespace

tagELEMENTHEADER* GetNewElement() { return new tagELEMENTHEADER{}; }

// The caller sets fixedSize and tailSize first. Old parts are dropped, new ones start as zeros,
// and a part of size 0 stays null.
void AllocElementParts(tagELEMENTHEADER* e)
{
    if (!e)
        return;
    FreeParts(e);
    if (e->fixedSize)
        e->fixed = new uint8_t[e->fixedSize]();
    if (e->tailSize)
        e->tail = new uint8_t[e->tailSize]();
}

void TWriteElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    if (!e)
        throw fw::ArchiveException(fw::ArchiveException::Cause::Generic);
    uint8_t h[kElementHeaderSize];
    fw::PutU32(h, e->tag);
    fw::PutU32(h + 4, e->fixedSize);
    fw::PutU32(h + 8, e->tailSize);
    ar.Write(h, sizeof h);
    // A part the writer never allocated goes out as zeros, as a fresh one would.
    auto put = [&](const uint8_t* p, uint32_t n) {
        if (p) {
            ar.Write(p, n);
            return;
        }
        static const uint8_t zeros[4096] = {};
        // Zeros go out in blocks: a missing part of 10000 bytes is written as 4096, 4096 and 1808.
        for (uint32_t done = 0; done < n;) {
            uint32_t take = std::min<uint32_t>(n - done, sizeof zeros);
            ar.Write(zeros, take);
            done += take;
        }
    };
    put(e->fixed, e->fixedSize);
    put(e->tail, e->tailSize);
}

// The caller sets fixedSize to the size it expects, and tag to the one it wants or to 0 for any.
// Old parts are freed even when the read fails; tag and sizes change only on success.
int TReadElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    if (!e || !ar.IsLoading())
        return 0;
    FreeParts(e);
    try {
        uint8_t h[kElementHeaderSize];
        if (ar.Read(h, sizeof h) != sizeof h)
            return 0;
        const uint32_t tag = fw::GetU32(h);
        if ((e->tag != 0 && tag != e->tag) || fw::GetU32(h + 4) != e->fixedSize)
            return 0;
        uint32_t tailSize = fw::GetU32(h + 8);
        // The parts stay in local owners until everything has been read, so an early return or an
        // exception frees them and e never holds half an element.
        std::unique_ptr<uint8_t[]> fixed;
        if (e->fixedSize) {
            fixed.reset(new uint8_t[e->fixedSize]);
            if (ar.Read(fixed.get(), e->fixedSize) != e->fixedSize)
                return 0;
        }
        std::unique_ptr<uint8_t[]> tail;
        if (tailSize) {
            // The tail size comes from the file: check it against what is left before allocating.
            // Flushing a loading archive hands its read-ahead back, so the file position is exact.
            ar.Flush();
            fw::File* f = ar.GetFile();
            if (!f)
                return 0;
            uint64_t len = f->GetLength(), pos = f->GetPosition();
            // pos > len is tested first because the unsigned subtraction would otherwise wrap to a
            // huge remainder and let any tail size through.
            if (pos > len || tailSize > len - pos)
                return 0;
            tail.reset(new uint8_t[tailSize]);
            if (ar.Read(tail.get(), tailSize) != tailSize)
                return 0;
        }
        e->tag = tag;
        e->tailSize = tailSize;
        e->fixed = fixed.release();
        e->tail = tail.release();
        return 1;
    } catch (const fw::FileException&) {
        return 0;
    } catch (const fw::ArchiveException&) {
        return 0;
    }
}

// For elements whose fixed size is not known beforehand: it takes the size from the header, checks
// it against maxFixed and the bytes left, and then lets TReadElement read the same header again.
int TReadElementAnySize(fw::Archive& ar, tagELEMENTHEADER* e, uint32_t maxFixed)
{
    if (!e || !ar.IsLoading())
        return 0;
    try {
        // Flushing a loading archive hands its read-ahead back, so the file position is exact and
        // the header can be peeked without consuming it.
        ar.Flush();
        fw::File* f = ar.GetFile();
        if (!f)
            return 0;
        const uint64_t pos = f->GetPosition(), len = f->GetLength();
        uint8_t h[kElementHeaderSize];
        const size_t got = f->Read(h, sizeof h);
        // Puts the position back at the header before the result is judged, so a refused element
        // has not been consumed.
        f->Seek(int64_t(pos), fw::SeekFrom::Begin);
        if (got != sizeof h || (e->tag != 0 && fw::GetU32(h) != e->tag))
            return 0;
        const uint32_t fixedSize = fw::GetU32(h + 4);
        if (fixedSize > maxFixed || pos > len || len - pos < kElementHeaderSize
            || fixedSize > len - pos - kElementHeaderSize)
            return 0;
        // TReadElement demands an exact match with this field, so it must be set before the call
        // below.
        e->fixedSize = fixedSize;
    } catch (const fw::FileException&) {
        return 0;
    } catch (const fw::ArchiveException&) {
        return 0;
    }
    return TReadElement(ar, e);
}

void DelElement(tagELEMENTHEADER* e)
{
    if (!e)
        return;
    FreeParts(e);
    delete e;
}

// ---- CZelFile: the whole stream is buffered; Close encodes it, ReadInit decodes it.

struct CZelFile::Impl {
    enum class State { Idle, Writing, Reading };
    std::unique_ptr<fw::Stream> stream;
    State state = State::Idle;
    int mode = 1;
    std::vector<uint8_t> key; // empty or 8 bytes
    std::vector<uint8_t> buf;
    uint64_t pos = 0;

    // Length 1 means no key, and k is not looked at; length 8 copies the key. Any other length, or
    // a null k with length 8, is refused and leaves the previous key in place.
    bool SetKey(const uint8_t* k, int length)
    {
        if (length == 1) {
            key.clear();
            return true;
        }
        if (length == 8 && k) {
            key.assign(k, k + 8);
            return true;
        }
        return false;
    }
    QString Path() const { return stream ? stream->GetFilePath() : QString(); }
    // A keyed stream is bound to its name (as the file compares names, without letter case), so
    // two keyed streams of one document cannot be swapped unnoticed.
    std::vector<uint8_t> Context() const
    {
        std::vector<uint8_t> bytes;
        if (!stream || key.empty())
            return bytes;
        const QString name = stream->GetName().toUpper();
        for (QChar c : name) {
            // Each UTF-16 unit goes in low byte first, so the name ab gives 41 00 42 00. Reading
            // and writing must build the same bytes.
            bytes.push_back(uint8_t(c.unicode() & 0xFF));
            bytes.push_back(uint8_t(c.unicode() >> 8));
        }
        return bytes;
    }
};

CZelFile::CZelFile() : m_impl(std::make_unique<Impl>()) {}

// Overwrites the key before its memory is released. It does not call Close, so data written but
// not closed is dropped.
CZelFile::~CZelFile()
{
    if (m_impl)
        std::fill(m_impl->key.begin(), m_impl->key.end(), 0);
}

void CZelFile::Attach(std::unique_ptr<fw::Stream> stream)
{
    m_impl->stream = std::move(stream);
    m_impl->state = Impl::State::Idle;
    m_impl->buf.clear();
    m_impl->pos = 0;
}

// The stream itself is not touched here; its old content stays until Close replaces it.
int CZelFile::WriteInit(int mode, const uint8_t* key, int keyLength)
{
    auto& d = *m_impl;
    if (!d.stream || (mode != 0 && mode != 1) || !d.SetKey(key, keyLength))
        return 0;
    d.mode = mode;
    d.state = Impl::State::Writing;
    d.buf.clear();
    d.pos = 0;
    return 1;
}

int CZelFile::ReadInit(int mode, const uint8_t* key, int keyLength)
{
    auto& d = *m_impl;
    // The reset comes before the checks, so after a failed ReadInit a Read throws and cannot
    // return bytes of an earlier stream.
    d.state = Impl::State::Idle;
    d.buf.clear();
    d.pos = 0;
    if (!d.stream || (mode != 0 && mode != 1) || !d.SetKey(key, keyLength))
        return 0;
    try {
        uint64_t len = d.stream->GetLength();
        // A stream this long cannot hold a plain size we accept.
        if (len > uint64_t(docstore::kMaxPlainSize) + docstore::kMaxPlainSize / 64 + 4096)
            return 0;
        std::vector<uint8_t> encoded(static_cast<size_t>(len));
        d.stream->Seek(0, fw::SeekFrom::Begin);
        size_t got = 0;
        // A read may return fewer bytes than asked for, so it repeats until the buffer is full; 0
        // bytes before that means the stream is shorter than its stated length.
        while (got < encoded.size()) {
            size_t n = d.stream->Read(encoded.data() + got, encoded.size() - got);
            if (!n)
                return 0;
            got += n;
        }
        auto plain = docstore::DecodeStream(encoded, mode, d.key, d.Context());
        if (!plain)
            return 0;
        d.buf = std::move(*plain);
    } catch (const fw::FileException&) {
        return 0;
    }
    d.mode = mode;
    d.state = Impl::State::Reading;
    return 1;
}

size_t CZelFile::Read(void* buf, size_t n)
{
    auto& d = *m_impl;
    if (d.state != Impl::State::Reading)
        throw fw::FileException(fw::FileException::Cause::AccessDenied, d.Path());
    if (d.pos >= d.buf.size())
        return 0;
    // With 10 bytes buffered and the position at 7, a request for 8 returns 3.
    n = static_cast<size_t>(std::min<uint64_t>(n, d.buf.size() - d.pos));
    if (n)
        std::memcpy(buf, d.buf.data() + d.pos, n);
    d.pos += n;
    return n;
}

void CZelFile::Write(const void* buf, size_t n)
{
    auto& d = *m_impl;
    if (d.state != Impl::State::Writing)
        throw fw::FileException(fw::FileException::Cause::AccessDenied, d.Path());
    if (!n)
        return;
    // Written as a subtraction because d.pos + n could overflow for a large n; the first test
    // keeps the subtraction from wrapping.
    if (d.pos > docstore::kMaxPlainSize || n > docstore::kMaxPlainSize - d.pos)
        throw fw::FileException(fw::FileException::Cause::DiskFull, d.Path());
    // A write past the end fills the gap with zeros: 2 bytes at position 10 of a 4-byte buffer
    // make it 12 long, with 4 to 9 zero.
    if (d.buf.size() < d.pos + n)
        d.buf.resize(static_cast<size_t>(d.pos + n), 0);
    std::memcpy(d.buf.data() + d.pos, buf, n);
    d.pos += n;
}

uint64_t CZelFile::Seek(int64_t off, fw::SeekFrom from)
{
    auto& d = *m_impl;
    int64_t base = from == fw::SeekFrom::Begin ? 0 : from == fw::SeekFrom::Current ? int64_t(d.pos) : int64_t(d.buf.size());
    // Only positions before the start are refused. Past the end is allowed: Read then returns 0
    // and Write fills the gap.
    if (base + off < 0)
        throw fw::FileException(fw::FileException::Cause::BadSeek, d.Path());
    d.pos = uint64_t(base + off);
    return d.pos;
}

uint64_t CZelFile::GetPosition() const { return m_impl->pos; }
uint64_t CZelFile::GetLength() const { return m_impl->buf.size(); }

void CZelFile::SetLength(uint64_t len)
{
    auto& d = *m_impl;
    if (d.state != Impl::State::Writing)
        throw fw::FileException(fw::FileException::Cause::AccessDenied, d.Path());
    if (len > docstore::kMaxPlainSize)
        throw fw::FileException(fw::FileException::Cause::DiskFull, d.Path());
    d.buf.resize(static_cast<size_t>(len), 0);
    // Shortening pulls the position back to the new end; lengthening leaves it alone.
    d.pos = std::min<uint64_t>(d.pos, len);
}

// Nothing can go out early, since the stream is encoded as a whole in Close.
void CZelFile::Flush() {}

void CZelFile::Close()
{
    auto& d = *m_impl;
    if (d.state == Impl::State::Writing) {
        std::vector<uint8_t> encoded;
        try {
            // Encoding comes before the stream is cut to zero, so a failure here leaves the old
            // content intact. The state is still Writing then, and the buffer is kept.
            encoded = docstore::EncodeStream(d.buf, d.mode, d.key, d.Context());
        } catch (const std::exception&) {
            throw fw::FileException(fw::FileException::Cause::Generic, d.Path());
        }
        d.stream->SetLength(0);
        d.stream->Seek(0, fw::SeekFrom::Begin);
        d.stream->Write(encoded.data(), encoded.size());
        d.stream->Flush();
    }
    // Reached only when nothing above has thrown. A second Close finds the state Idle and writes
    // nothing.
    d.state = Impl::State::Idle;
    d.buf.clear();
    d.buf.shrink_to_fit();
    d.pos = 0;
    d.stream.reset();
}
