/*
 * Implements the files in memory and on disk behind the File interface. MemFile keeps a vector
 * that may be longer than the file's logical size, and a position that may lie past its end; the
 * spare bytes are kept zero, so growth and gaps read as zeros. DiskFile passes its calls to a
 * QFile that Close gives up, and turns failures into FileException.
 */
#include "file.h"

#include <algorithm>
#include <cstring>

#include <QFile>

#include "exceptions.h"

namespace fw {

size_t MemFile::Read(void* buf, size_t n)
{
    // A position past the end gives 0 here; the plain subtraction would wrap around to a huge
    // count.
    size_t avail = m_pos < m_size ? m_size - m_pos : 0;
    n = std::min(n, avail);
    if (n)
        std::memcpy(buf, m_bytes.data() + m_pos, n);
    m_pos += n;
    return n;
}

void MemFile::Reserve(size_t size)
{
    if (size <= m_bytes.size())
        return;
    // Rounds up to a whole number of steps: with m_growBy 1024, a size of 1500 gives 2523 / 1024 =
    // 2 steps, so 2048 bytes.
    size_t grown = (size + m_growBy - 1) / m_growBy * m_growBy;
    m_bytes.resize(grown, 0);
}

void MemFile::Write(const void* buf, size_t n)
{
    if (!n)
        return;
    Reserve(m_pos + n);
    std::memcpy(m_bytes.data() + m_pos, buf, n);
    m_pos += n;
    m_size = std::max(m_size, m_pos);
}

uint64_t MemFile::Seek(int64_t off, SeekFrom from)
{
    int64_t base = from == SeekFrom::Begin ? 0 : from == SeekFrom::Current ? int64_t(m_pos) : int64_t(m_size);
    int64_t pos = base + off;
    // Only positions before the start are refused. One past the end is kept, and the file grows
    // when something is written there.
    if (pos < 0)
        throw FileException(FileException::Cause::BadSeek);
    m_pos = size_t(pos);
    return m_pos;
}

void MemFile::SetLength(uint64_t len)
{
    Reserve(size_t(len));
    // The vector keeps its length when the file shrinks, so the cut bytes are cleared; otherwise a
    // later growth would bring them back.
    if (len < m_size)
        std::fill(m_bytes.begin() + ptrdiff_t(len), m_bytes.begin() + ptrdiff_t(m_size), 0);
    m_size = size_t(len);
    m_pos = std::min(m_pos, m_size);
}

// Defined here because the header only declares QFile, and unique_ptr needs the complete type to
// delete it.
DiskFile::DiskFile() = default;
DiskFile::~DiskFile() = default;

static FileException::Cause CauseOf(QFileDevice::FileError e)
{
    switch (e) {
    case QFileDevice::NoError:
        return FileException::Cause::None;
    case QFileDevice::OpenError:
        return FileException::Cause::FileNotFound;
    case QFileDevice::PermissionsError:
        return FileException::Cause::AccessDenied;
    case QFileDevice::ResourceError:
        return FileException::Cause::DiskFull;
    case QFileDevice::PositionError:
        return FileException::Cause::BadSeek;
    case QFileDevice::ReadError:
    case QFileDevice::WriteError:
        return FileException::Cause::HardIO;
    default:
        return FileException::Cause::Generic;
    }
}

void DiskFile::Open(const QString& path, int flags)
{
    m_file = std::make_unique<QFile>(path);
    QIODevice::OpenMode mode = QIODevice::ReadOnly;
    if ((flags & 3) == ModeWrite)
        mode = QIODevice::WriteOnly;
    else if ((flags & 3) == ModeReadWrite)
        mode = QIODevice::ReadWrite;
    // QFile would create a missing file when opened for writing, so without ModeCreate a missing
    // path is refused first.
    if (flags & ModeCreate)
        mode |= QIODevice::Truncate;
    else if (mode != QIODevice::ReadOnly && !QFile::exists(path))
        throw FileException(FileException::Cause::FileNotFound, path);
    if (!m_file->open(mode)) {
        // The error is read before the reset below destroys the QFile that holds it.
        auto cause = QFile::exists(path) || (flags & ModeCreate) ? CauseOf(m_file->error()) : FileException::Cause::FileNotFound;
        m_file.reset();
        throw FileException(cause, path);
    }
}

size_t DiskFile::Read(void* buf, size_t n)
{
    qint64 got = m_file ? m_file->read(static_cast<char*>(buf), qint64(n)) : -1;
    if (got < 0)
        throw FileException(FileException::Cause::HardIO, GetFilePath());
    return size_t(got);
}

void DiskFile::Write(const void* buf, size_t n)
{
    // A partial write counts as a failure too, as File promises all n bytes or an exception.
    if (!m_file || m_file->write(static_cast<const char*>(buf), qint64(n)) != qint64(n))
        throw FileException(m_file ? CauseOf(m_file->error()) : FileException::Cause::Generic, GetFilePath());
}

uint64_t DiskFile::Seek(int64_t off, SeekFrom from)
{
    int64_t base = from == SeekFrom::Begin ? 0 : from == SeekFrom::Current ? m_file->pos() : m_file->size();
    if (base + off < 0 || !m_file->seek(base + off))
        throw FileException(FileException::Cause::BadSeek, GetFilePath());
    return uint64_t(m_file->pos());
}

uint64_t DiskFile::GetPosition() const { return m_file ? uint64_t(m_file->pos()) : 0; }
uint64_t DiskFile::GetLength() const { return m_file ? uint64_t(m_file->size()) : 0; }

void DiskFile::SetLength(uint64_t len)
{
    if (!m_file || !m_file->resize(qint64(len)))
        throw FileException(FileException::Cause::DiskFull, GetFilePath());
}

void DiskFile::Flush()
{
    if (m_file && !m_file->flush())
        throw FileException(CauseOf(m_file->error()), GetFilePath());
}

void DiskFile::Close()
{
    // A second Close does nothing; afterwards position and length read as 0 and the path is empty.
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

QString DiskFile::GetFilePath() const { return m_file ? m_file->fileName() : QString(); }

} // namespace fw
