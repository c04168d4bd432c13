/*
 * Reads and writes dBASE III tables through one file descriptor and one record buffer, with sorted
 * index tags held in memory and saved to a side file. Open checks the header and lands on the
 * first record; moves go through ReadRecord, which flushes a pending change and then refills
 * m_buffer, and the field getters and setters work on that buffer. A change counter in the table
 * header ties the two files together: key changes and appends raise it, and an index with another
 * value is refused. Flush, the appends and Pack check ChangedOnDisk before they take the lock,
 * because a reload swaps the descriptor.
 */
#include "framework/xbase/xbase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace fw::xbase {

namespace {

constexpr uint32_t kFileHeader = 32;
constexpr uint32_t kDescriptor = 32;
constexpr uint8_t kTerminator = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;
// The table header keeps the change counter here (LE32). An index file stores the value it was
// written for, and LoadIndexBytes refuses a mismatch.
constexpr uint32_t kChangeOffset = 16;
constexpr char kIndexMagic[8] = {'M', 'I', 'R', 'X', 'I', 'D', 'X', 1};
// Magic (8 bytes), tag count at 8, record count at 12, change counter at 16; the last 4 bytes stay
// zero.
constexpr uint32_t kIndexHeader = 24;
// Tag name at 0, field name at 12, key length (LE16) at 24; the rest stays zero.
constexpr uint32_t kIndexTag = 32;
// Holds 11 characters and a closing zero.
constexpr uint32_t kNameBytes = 12;
constexpr uint32_t kMaxTags = 64;

// Put together byte by byte, so neither alignment nor the host's byte order matters: 2C 01 00 00
// gives 44 + 256 = 300.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Reads exactly n bytes or fails. pread may return less than asked, so the loop moves on by what
// came; an interrupted call is repeated, and end of file (0) counts as failure. The offset is
// passed each time, so the descriptor's own position plays no part.
bool ReadAll(int fd, void* buf, size_t n, uint64_t at)
{
    auto* p = static_cast<uint8_t*>(buf);
    while (n) {
        const ssize_t got = ::pread(fd, p, n, off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
        at += uint64_t(got);
    }
    return true;
}

// The counterpart of ReadAll: a short write goes on where it stopped. After a failure part of the
// data may already be in the file.
bool WriteAll(int fd, const void* buf, size_t n, uint64_t at)
{
    const auto* p = static_cast<const uint8_t*>(buf);
    while (n) {
        const ssize_t put = ::pwrite(fd, p, n, off_t(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= size_t(put);
        at += uint64_t(put);
    }
    return true;
}

// Lengths are compared first, so NAME does not match NAME2; letter case is ignored.
bool SameName(QByteArrayView a, std::string_view b)
{
    return a.size() == qsizetype(b.size()) && qstrnicmp(a.data(), b.data(), b.size()) == 0;
}

// Allows 0x21 to 0x7E, so no blanks, control characters or bytes above ASCII. Where char is
// signed, such high bytes are negative and fail the first test.
bool ValidName(const QByteArray& name, int longest)
{
    if (name.isEmpty() || name.size() > longest)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// Tables written elsewhere may name fields in their code page (Hangul column names of merge
// data); such names are read, never written.
bool ReadableName(const QByteArray& name, int longest)
{
    if (name.isEmpty() || name.size() > longest)
        return false;
    // The cast matters where char is signed: 0xB0 would be -80 and fail the test against 0x20.
    return std::all_of(name.begin(), name.end(), [](char c) { return uint8_t(c) > 0x20 && c != 0x7F; });
}

// Blocks other writers of the file (advisory) while a change is made.
class WriteLock {
public:
    // Waits until the lock is free. Only the descriptor number is kept, so this object must end
    // before that descriptor is closed or replaced.
    explicit WriteLock(int fd) : m_fd(fd) { ::flock(m_fd, LOCK_EX); }
    ~WriteLock() { ::flock(m_fd, LOCK_UN); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int m_fd;
};

} // namespace

// One sorted index over one field. Entries are packed without gaps and ordered by key bytes, then
// by record number, so no two are equal and a binary search can find an exact one. With a 10-byte
// key an entry takes 14 bytes, and entry 3 starts at byte 42.
struct Table::Tag {
    QByteArray name;
    int field = 0;
    uint32_t keyLength = 0;
    std::vector<uint8_t> entries;  // key bytes, then the record number (LE32), sorted

    size_t EntrySize() const { return keyLength + 4; }
    size_t Size() const { return entries.size() / EntrySize(); }
    const uint8_t* Key(size_t i) const { return entries.data() + i * EntrySize(); }
    uint32_t Record(size_t i) const { return Le32(Key(i) + keyLength); }
    // Compares entry i's first n key bytes with key.
    int ComparePrefix(size_t i, QByteArrayView key) const
    {
        // key must not be longer than keyLength, or the record number would be compared as text;
        // Seek and SeekNext cut it first.
        return std::memcmp(Key(i), key.data(), size_t(key.size()));
    }
    // Finds the first entry whose prefix is not below key, or Size() if there is none. For AA, AB,
    // AB, BA and key AB: entry 2 is not less, so hi = 2; entry 1 is not less, so hi = 1; entry 0
    // is less, so lo = 1, the first AB.
    size_t LowerBound(QByteArrayView key) const
    {
        size_t lo = 0, hi = Size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (ComparePrefix(mid, key) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    // Where an entry of this key and record goes.
    size_t InsertionPoint(const uint8_t* key, uint32_t record) const
    {
        size_t lo = 0, hi = Size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            const int c = std::memcmp(Key(mid), key, keyLength);
            // Equal keys go by record number. An entry that is already present is found at exactly
            // this point, which FindInTag relies on.
            if (c < 0 || (c == 0 && Record(mid) < record))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
};

// Constructor and destructor are defined here because m_tags owns Tag objects, and Tag is complete
// only in this source file.
Table::Table() = default;

Table::~Table() { Close(); }

bool Table::Fail(const QString& why)
{
    m_error = why;
    return false;
}

// Builds the whole header in memory and writes it to a new file that has no records yet, just the
// end mark after the header. It touches no member of the table, so errors go to *error, which may
// be null.
bool Table::Create(const QString& path, const std::vector<FieldSpec>& fields, uint8_t languageDriver, QString* error,
                   QDate date)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (fields.empty() || fields.size() > 255)
        return fail(QStringLiteral("a table needs 1 to 255 fields"));
    // Starts at 1 for the deletion flag that precedes the fields in every record.
    uint32_t recordLength = 1;
    for (const FieldSpec& f : fields) {
        if (!ValidName(f.name, 10))
            return fail(QStringLiteral("field name \"%1\" is not 1 to 10 ASCII characters").arg(QString::fromLatin1(f.name)));
        if (f.length < 1 || f.length > 254 || f.decimals < 0 || f.decimals > 15)
            return fail(QStringLiteral("field %1 has a width outside 1 to 254").arg(QString::fromLatin1(f.name)));
        recordLength += uint32_t(f.length);
    }
    if (recordLength > 0xFFFF)
        return fail(QStringLiteral("the record is longer than 65,535 bytes"));
    if (!date.isValid())
        date = QDate::currentDate();
    // Three fields give 32 + 3 * 32 + 1 = 129; the limit of 255 fields gives 8193, which fits the
    // 16-bit slot. The buffer is one byte longer for the end mark.
    const uint32_t headerLength = kFileHeader + kDescriptor * uint32_t(fields.size()) + 1;
    QByteArray bytes(int(headerLength) + 1, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    p[0] = 0x03;
    // One byte counts the years from 1900: 2024 is stored as 124, and years outside 1900 to 2155
    // are clamped.
    p[1] = uint8_t(std::clamp(date.year() - 1900, 0, 255));
    p[2] = uint8_t(date.month());
    p[3] = uint8_t(date.day());
    Put16(p + 8, uint16_t(headerLength));
    Put16(p + 10, uint16_t(recordLength));
    p[29] = languageDriver;
    uint8_t* d = p + kFileHeader;
    for (const FieldSpec& f : fields) {
        // The buffer is zeroed and a name has at most 10 bytes, so the 11-byte slot ends in a
        // zero.
        std::memcpy(d, f.name.constData(), size_t(f.name.size()));
        d[11] = uint8_t(f.type);
        d[16] = uint8_t(f.length);
        d[17] = uint8_t(f.decimals);
        d += kDescriptor;
    }
    *d++ = kTerminator;
    *d = kEndOfFile;

    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes an existing file an error instead of overwriting it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const bool written = WriteAll(fd, bytes.constData(), size_t(bytes.size()), 0) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(name.constData());
        return fail(QStringLiteral("cannot write %1").arg(path));
    }
    return true;
}

// Close comes first, since it flushes the old table under its old path. A table asked for writing
// falls back to read-only when write access is refused; other errors, such as a missing file, are
// reported. A successful open ends on the first record, or at end of file when the table is empty.
bool Table::Open(const QString& path, bool readOnly)
{
    Close();
    m_error.clear();
    m_path = path;
    const QByteArray name = QFile::encodeName(path);
    m_readOnly = readOnly;
    int fd = readOnly ? -1 : ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (!readOnly && errno != EACCES && errno != EROFS && errno != EPERM && errno != ETXTBSY)
            return Fail(QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        m_readOnly = true;
    }
    if (fd < 0)
        return Fail(QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    m_fd = fd;
    QString why;
    if (!ReadHeader(&why)) {
        Close();
        m_path = path;
        return Fail(QStringLiteral("%1 is not a valid data file: %2").arg(path, why));
    }
    m_buffer = QByteArray(int(m_recordLength), ' ');
    Top();
    return true;
}

// Checks everything before it sets a member, so a refused file leaves no half-read layout. The
// offsets and widths proved here are what later code uses to index the record buffer. error must
// not be null.
bool Table::ReadHeader(QString* error)
{
    const auto bad = [error](const char* why) {
        *error = QString::fromLatin1(why);
        return false;
    };
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return bad("not a regular file");
    const uint64_t fileSize = uint64_t(st.st_size);
    uint8_t head[kFileHeader];
    if (fileSize < kFileHeader + 1 || !ReadAll(m_fd, head, kFileHeader, 0))
        return bad("shorter than its header");
    if (head[0] != 0x03 && head[0] != 0x83)
        return bad("not a dBASE III file");
    const uint32_t count = Le32(head + 4);
    const uint32_t headerLength = Le16(head + 8);
    const uint32_t recordLength = Le16(head + 10);
    // At least one descriptor and the terminator must fit: 32 + 32 + 1 = 65 bytes.
    if (headerLength < kFileHeader + kDescriptor + 1 || headerLength > fileSize)
        return bad("the header length does not fit the file");
    QByteArray bytes(int(headerLength), '\0');
    if (!ReadAll(m_fd, bytes.data(), headerLength, 0))
        return bad("the header cannot be read");
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    std::vector<FieldSpec> fields;
    std::vector<uint32_t> offsets;
    uint32_t at = kFileHeader;
    uint32_t width = 1;
    bool ended = false;
    while (at < headerLength) {
        if (p[at] == kTerminator) {
            ended = true;
            break;
        }
        // A descriptor that would cross the end of the header stops the walk with ended still
        // false, and the file is refused below.
        if (at + kDescriptor > headerLength)
            break;
        const uint8_t* d = p + at;
        // A name may fill all 11 bytes without a closing zero, so the search is bounded.
        const size_t nameLength = strnlen(reinterpret_cast<const char*>(d), 11);
        FieldSpec f;
        f.name = QByteArray(reinterpret_cast<const char*>(d), qsizetype(nameLength));
        if (!ReadableName(f.name, 11))
            return bad("a field has no valid name");
        const char type = char(d[11]);
        // strchr also finds the closing zero of its list, so a zero type byte needs its own test.
        if (!std::strchr("CNFDLM", type) || type == 0)
            return bad("a field has an unknown type");
        // Only N and F are handled as numbers; dates, logical values and memo references stay raw
        // characters.
        f.type = type == 'N' || type == 'F' ? FieldType::Numeric : FieldType::Character;
        f.length = d[16];
        f.decimals = d[17];
        // Character fields wider than 255 keep the high byte of the width in the decimal count.
        if (type == 'C') {
            // A width byte of 44 with a decimal byte of 1 gives 44 + 256 = 300.
            f.length |= f.decimals << 8;
            f.decimals = 0;
        }
        if (f.length < 1)
            return bad("a field has no width");
        // Offsets count from the start of the record, after the deletion flag. Widths 10 and 5
        // give offsets 1 and 11 and a record length of 16.
        offsets.push_back(width);
        width += uint32_t(f.length);
        fields.push_back(std::move(f));
        at += kDescriptor;
    }
    if (!ended || fields.empty())
        return bad("the field descriptors are not terminated");
    if (width != recordLength)
        return bad("the record length is not the sum of the field widths");
    // Done in 64 bits, since the product can exceed 32. It also bounds by the file size what
    // BuildTag and Pack allocate from the count. Bytes after the last record are allowed.
    if (uint64_t(headerLength) + uint64_t(count) * recordLength > fileSize)
        return bad("the file is shorter than its records");
    m_fields = std::move(fields);
    m_offsets = std::move(offsets);
    m_headerLength = headerLength;
    m_recordLength = recordLength;
    m_count = count;
    m_change = Le32(head + kChangeOffset);
    m_driver = head[29];
    return true;
}

// Flush runs while descriptor, fields and tags are still there, as it needs all three. The path
// and the read-only flag stay. Calling it on a closed table only resets the members again.
void Table::Close()
{
    if (m_fd >= 0) {
        Flush();
        ::close(m_fd);
    }
    m_fd = -1;
    m_tags.clear();
    m_tag = -1;
    m_indexPath.clear();
    m_fields.clear();
    m_offsets.clear();
    m_count = 0;
    m_valid = false;
    m_changed = false;
    m_bof = m_eof = true;
}

int Table::FieldNumber(std::string_view name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (SameName(m_fields[i].name, name))
            return int(i);
    return -1;
}

QByteArray Table::TagName(int tag) const
{
    return tag >= 0 && tag < TagCount() ? m_tags[size_t(tag)]->name : QByteArray();
}

int Table::TagNumber(std::string_view name) const
{
    for (size_t i = 0; i < m_tags.size(); ++i)
        if (SameName(m_tags[i]->name, name))
            return int(i);
    return -1;
}

// A number out of range means record order. Otherwise the current record stays and only its place
// in the tag is looked up, so that a following Skip goes to its neighbours in key order.
void Table::SelectTag(int tag)
{
    if (tag < 0 || tag >= TagCount()) {
        m_tag = -1;
        return;
    }
    m_tag = tag;
    if (m_valid)
        m_position = FindInTag(*m_tags[size_t(tag)], m_record);
}

// ---- Records ---------------------------------------------------------------------------------------

bool Table::ReadRecord(uint32_t record)
{
    // The buffer is about to be overwritten, so a pending change is written out first.
    Flush();
    m_changed = false;
    // Callers pass m_count on purpose to get this branch: no valid record and a blank buffer, in
    // which fields read as spaces and numbers as 0.
    if (m_fd < 0 || record >= m_count) {
        m_valid = false;
        m_buffer.fill(' ');
        return false;
    }
    if (!ReadAll(m_fd, m_buffer.data(), m_recordLength, uint64_t(m_headerLength) + uint64_t(record) * m_recordLength)) {
        m_valid = false;
        m_buffer.fill(' ');
        return false;
    }
    m_record = record;
    m_valid = true;
    return true;
}

int Table::Land(bool found)
{
    m_bof = m_eof = false;
    if (!found) {
        m_eof = true;
        return kEof;
    }
    return kSuccess;
}

// Record numbers start at 0. A number past the end parks the table at end of file with a blank
// record. With a tag selected, the record's place in it is looked up too, so that Skip can go on
// from there.
int Table::Go(uint32_t record)
{
    if (record >= m_count) {
        ReadRecord(m_count);
        m_record = m_count;
        m_eof = true;
        return kEof;
    }
    if (!ReadRecord(record))
        return kError;
    m_bof = m_eof = false;
    if (m_tag >= 0)
        m_position = FindInTag(*m_tags[size_t(m_tag)], record);
    return kSuccess;
}

int Table::Top()
{
    // An empty table is at both ends at once, and its tags have no entry 0 to read.
    if (m_count == 0) {
        ReadRecord(0);
        m_record = 0;
        m_position = 0;
        m_bof = m_eof = true;
        return kEof;
    }
    if (m_tag < 0)
        return Go(0);
    const Tag& tag = *m_tags[size_t(m_tag)];
    m_position = 0;
    return ReadRecord(tag.Record(0)) ? Land(true) : kError;
}

int Table::Bottom()
{
    // Without records, Size() - 1 below would wrap around.
    if (m_count == 0)
        return Top();
    if (m_tag < 0)
        return Go(m_count - 1);
    const Tag& tag = *m_tags[size_t(m_tag)];
    m_position = tag.Size() - 1;
    return ReadRecord(tag.Record(m_position)) ? Land(true) : kError;
}

// Moves by positions in the selected tag, or by record numbers without one. Running off the front
// lands on the first record and returns kBof; running off the end leaves a blank record and
// returns kEof.
int Table::Skip(long count)
{
    if (m_fd < 0)
        return kError;
    if (m_count == 0)
        return Top();
    const int64_t size = m_count;
    int64_t at = m_tag >= 0 ? int64_t(m_position) : int64_t(m_record);
    // End of file counts as one past the last entry: with 10 records, Skip(-1) from there gives
    // position 9, the last one.
    if (m_eof)
        at = size;
    const int64_t target = at + count;
    if (target < 0) {
        Top();
        m_bof = true;
        return kBof;
    }
    if (target >= size) {
        ReadRecord(m_count);
        m_record = m_count;
        m_position = size_t(size);
        m_bof = false;
        m_eof = true;
        return kEof;
    }
    if (m_tag < 0)
        return Go(uint32_t(target));
    m_position = size_t(target);
    return ReadRecord(m_tags[size_t(m_tag)]->Record(m_position)) ? Land(true) : kError;
}

// Finds the first entry that begins with key. kSuccess means a match, kAfter that the table stands
// on the next greater key, kEof that all keys are smaller. Keys are compared as raw bytes, so
// letter case counts.
int Table::Seek(QByteArrayView key)
{
    if (m_tag < 0 || m_fd < 0)
        return kError;
    const Tag& tag = *m_tags[size_t(m_tag)];
    key = key.first(std::min<qsizetype>(key.size(), tag.keyLength));
    m_position = tag.LowerBound(key);
    if (m_position >= tag.Size()) {
        ReadRecord(m_count);
        m_record = m_count;
        m_bof = false;
        m_eof = true;
        return kEof;
    }
    if (!ReadRecord(tag.Record(m_position)))
        return kError;
    m_bof = m_eof = false;
    return tag.ComparePrefix(m_position, key) == 0 ? kSuccess : kAfter;
}

// Walks through the entries that share a prefix. If the current entry does not match, this is a
// plain Seek. When the next entry no longer matches, the call returns kAfter or kEof and stays on
// the last match, so calling it again does not start over.
int Table::SeekNext(QByteArrayView key)
{
    if (m_tag < 0 || m_fd < 0)
        return kError;
    const Tag& tag = *m_tags[size_t(m_tag)];
    key = key.first(std::min<qsizetype>(key.size(), tag.keyLength));
    if (!m_valid || m_eof || m_position >= tag.Size() || tag.ComparePrefix(m_position, key) != 0)
        return Seek(key);
    const size_t next = m_position + 1;
    if (next >= tag.Size())
        return kEof;
    if (tag.ComparePrefix(next, key) != 0)
        return kAfter;
    m_position = next;
    return ReadRecord(tag.Record(next)) ? Land(true) : kError;
}

bool Table::Deleted() const { return m_valid && m_buffer.at(0) == '*'; }

// The view points into m_buffer, so its content holds only until the next move or set; copy the
// bytes to keep them. An unknown field gives an empty view.
QByteArrayView Table::FieldBytes(int field) const
{
    if (field < 0 || field >= FieldCount())
        return {};
    return QByteArrayView(m_buffer).sliced(m_offsets[size_t(field)], m_fields[size_t(field)].length);
}

// Takes leading blanks, one sign and then digits up to the first other character: " -12.50" gives
// -12, and a blank field gives 0.
long Table::FieldLong(int field) const
{
    const QByteArrayView bytes = FieldBytes(field);
    qsizetype i = 0;
    while (i < bytes.size() && bytes[i] == ' ')
        ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+'))
        negative = bytes[i++] == '-';
    long value = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        // Stops before value * 10 + 9 could overflow; the digits read so far are kept.
        if (value > (std::numeric_limits<long>::max() - 9) / 10)
            break;
        value = value * 10 + (bytes[i] - '0');
    }
    return negative ? -value : value;
}

// Longer input is cut and shorter input padded with blanks on the right. Only the buffer changes;
// the next move, Flush or Close writes it to the file. Without a valid record nothing happens.
void Table::SetFieldBytes(int field, QByteArrayView bytes)
{
    if (field < 0 || field >= FieldCount() || !m_valid)
        return;
    const int width = m_fields[size_t(field)].length;
    char* at = m_buffer.data() + m_offsets[size_t(field)];
    const qsizetype n = std::min<qsizetype>(bytes.size(), width);
    if (n > 0)
        std::memcpy(at, bytes.data(), size_t(n));
    std::memset(at + n, ' ', size_t(width - n));
    m_changed = true;
}

// Numbers are right-aligned, so that non-negative ones sort by value when compared as bytes: in a
// width of 3, "  9" comes before " 10". 1234 does not fit there and becomes "***".
void Table::SetFieldLong(int field, long value)
{
    if (field < 0 || field >= FieldCount())
        return;
    const int width = m_fields[size_t(field)].length;
    QByteArray text = QByteArray::number(qlonglong(value));
    if (text.size() > width)
        text = QByteArray(width, '*');  // as the classic kits mark a number that does not fit
    SetFieldBytes(field, QByteArray(width - text.size(), ' ') + text);
}

// Makes every index file written for the earlier counter value stale.
bool Table::BumpChange()
{
    uint8_t bytes[4];
    Put32(bytes, ++m_change);
    return WriteAll(m_fd, bytes, 4, kChangeOffset);
}

// Returns 2 if the path now names another file or cannot be read, 1 if the record count or change
// counter differs from the one remembered, else 0. Comparing inode and device catches a file
// replaced by rename, which is how Pack does it.
int Table::ChangedOnDisk() const
{
    struct stat mine {}, named {};
    if (::fstat(m_fd, &mine) != 0 || ::stat(QFile::encodeName(m_path).constData(), &named) != 0
        || mine.st_ino != named.st_ino || mine.st_dev != named.st_dev)
        return 2;
    uint8_t head[kFileHeader];
    if (!ReadAll(m_fd, head, kFileHeader, 0))
        return 2;
    return Le32(head + 4) != m_count || Le32(head + kChangeOffset) != m_change ? 1 : 0;
}

// Opens the file anew and restores the index and the selected tag. The tag list is saved first
// because Open clears it; if the index file no longer fits the table, the tags are rebuilt from
// that list. The table ends on its first record, so a caller that needs its old place must go back
// there, as Flush does.
bool Table::Reload()
{
    std::vector<TagSpec> specs;
    for (const auto& tag : m_tags)
        specs.push_back({tag->name, m_fields[size_t(tag->field)].name});
    const QString path = m_path;
    const QString indexPath = m_indexPath;
    const int selected = m_tag;
    const bool readOnly = m_readOnly;
    // Drops the pending change; otherwise Open would flush it through Close, and Flush could call
    // Reload again.
    m_changed = false;
    if (!Open(path, readOnly))
        return false;
    if (!specs.empty() && !indexPath.isEmpty() && !OpenIndex(indexPath))
        CreateIndex(indexPath, specs);
    SelectTag(selected);
    return true;
}

// Writes the buffered record and keeps the tags in step. After a foreign change to the same file,
// the table is reloaded, the record found again by number and the pending bytes put back. If the
// file was replaced, the change is dropped and reported.
bool Table::Flush()
{
    if (!m_changed)
        return true;
    if (m_fd < 0 || m_readOnly || !m_valid)
        return Fail(QStringLiteral("%1 cannot be written").arg(m_path));
    if (const int change = ChangedOnDisk()) {
        // Records keep their numbers while a file only grows; a replaced (packed) file does not.
        const QByteArray mine = m_buffer;
        const uint32_t record = m_record;
        if (change == 2 || !Reload() || Go(record) != kSuccess) {
            if (change == 2)
                Reload();
            return Fail(QStringLiteral("%1 was changed by another program; the change was not written").arg(m_path));
        }
        m_buffer = mine;
    }
    // Taken only now, since Reload may have closed the earlier descriptor.
    WriteLock lock(m_fd);
    m_changed = false;
    // The record as stored, to see which keys change.
    QByteArray stored(int(m_recordLength), ' ');
    // A header of 129 bytes, a record length of 16 and record 3 give 129 + 48 = 177.
    const uint64_t at = uint64_t(m_headerLength) + uint64_t(m_record) * m_recordLength;
    if (!ReadAll(m_fd, stored.data(), m_recordLength, at))
        return Fail(QStringLiteral("%1 cannot be read").arg(m_path));
    std::vector<Tag*> moved;
    for (auto& tag : m_tags) {
        const size_t off = m_offsets[size_t(tag->field)];
        if (std::memcmp(stored.constData() + off, m_buffer.constData() + off, tag->keyLength) != 0)
            moved.push_back(tag.get());
    }
    // Without its tags this table cannot tell a key change from another: any index goes stale.
    if ((!moved.empty() || m_tags.empty()) && !BumpChange())
        return Fail(QStringLiteral("%1 cannot be written").arg(m_path));
    // For a key change the counter was raised before this write, so if the program stops in
    // between, an index file with the old keys is refused rather than used.
    if (!WriteAll(m_fd, m_buffer.constData(), m_recordLength, at))
        return Fail(QStringLiteral("%1 cannot be written").arg(m_path));
    if (moved.empty())
        return true;
    for (Tag* tag : moved) {
        // m_buffer already has the new key, so the old entry is usually found by the scan over
        // record numbers. It is removed first, so that InsertionPoint searches a list without this
        // record.
        const size_t from = FindInTag(*tag, m_record);
        const size_t entry = tag->EntrySize();
        if (from < tag->Size())
            tag->entries.erase(tag->entries.begin() + ptrdiff_t(from * entry), tag->entries.begin() + ptrdiff_t((from + 1) * entry));
        const auto* key = reinterpret_cast<const uint8_t*>(m_buffer.constData()) + m_offsets[size_t(tag->field)];
        const size_t to = tag->InsertionPoint(key, m_record);
        uint8_t bytes[4];
        Put32(bytes, m_record);
        auto it = tag->entries.begin() + ptrdiff_t(to * entry);
        // insert may move the storage, so the returned iterator is used to put the record number
        // behind the key.
        it = tag->entries.insert(it, key, key + tag->keyLength);
        tag->entries.insert(it + tag->keyLength, bytes, bytes + 4);
    }
    if (m_tag >= 0)
        m_position = FindInTag(*m_tags[size_t(m_tag)], m_record);
    return WriteIndex();
}

// Clearing the flag first keeps ReadRecord from flushing the very change that is to be dropped.
void Table::Discard()
{
    if (m_changed && m_valid) {
        m_changed = false;
        ReadRecord(m_record);
    }
}

int Table::AppendBlank()
{
    if (m_fd < 0 || m_readOnly) {
        Fail(QStringLiteral("%1 cannot be written").arg(m_path));
        return kError;
    }
    Flush();
    if (ChangedOnDisk() && !Reload())
        return kError;
    WriteLock lock(m_fd);
    QByteArray record(int(m_recordLength), ' ');
    record.append(char(kEndOfFile));
    const uint64_t at = uint64_t(m_headerLength) + uint64_t(m_count) * m_recordLength;
    // Record first, count second: until the count is raised, the new bytes lie past the last
    // record and are not read as one. The record is written where the old end mark belongs and
    // brings its own.
    if (!WriteAll(m_fd, record.constData(), size_t(record.size()), at)) {
        Fail(QStringLiteral("%1 cannot be written").arg(m_path));
        return kError;
    }
    uint8_t count[4], change[4];
    Put32(count, m_count + 1);
    Put32(change, m_change + 1);
    if (!WriteAll(m_fd, count, 4, 4) || !WriteAll(m_fd, change, 4, kChangeOffset)) {
        Fail(QStringLiteral("%1 cannot be written").arg(m_path));
        return kError;
    }
    // Memory follows only after the writes succeeded. The old count is the zero-based number of
    // the new record.
    const uint32_t added = m_count++;
    ++m_change;
    const std::vector<uint8_t> blank(m_recordLength, ' ');
    for (auto& tag : m_tags) {
        const size_t to = tag->InsertionPoint(blank.data(), added);
        uint8_t bytes[4];
        Put32(bytes, added);
        auto it = tag->entries.begin() + ptrdiff_t(to * tag->EntrySize());
        it = tag->entries.insert(it, blank.data(), blank.data() + tag->keyLength);
        tag->entries.insert(it + tag->keyLength, bytes, bytes + 4);
    }
    WriteIndex();
    return Go(added);
}

// Formats all rows first and writes them in one go, with one step of the counter. The tags are
// rebuilt once at the end instead of row by row. Missing values stay blank and surplus ones are
// ignored; the table ends on the last new record.
int Table::AppendRecords(const std::vector<std::vector<QByteArray>>& records)
{
    if (m_fd < 0 || m_readOnly) {
        Fail(QStringLiteral("%1 cannot be written").arg(m_path));
        return kError;
    }
    if (records.empty())
        return kSuccess;
    Flush();
    if (ChangedOnDisk() && !Reload())
        return kError;
    // Formatted through the record buffer, field by field as single writes would.
    QByteArray bytes;
    bytes.reserve(qsizetype(records.size() * m_recordLength + 1));
    // The setters do nothing without a valid record, and the buffer serves as scratch space here.
    m_valid = true;
    for (const auto& fields : records) {
        m_buffer.fill(' ');
        for (size_t f = 0; f < fields.size() && f < m_fields.size(); ++f) {
            if (m_fields[f].type == FieldType::Numeric)
                SetFieldLong(int(f), fields[f].trimmed().toLong());
            else
                SetFieldBytes(int(f), fields[f]);
        }
        bytes += m_buffer;
    }
    // The setters marked the buffer as changed. Left set, the flag would make Go flush the last
    // row over the record that was current before.
    m_changed = false;
    bytes.append(char(kEndOfFile));
    WriteLock lock(m_fd);
    const uint64_t at = uint64_t(m_headerLength) + uint64_t(m_count) * m_recordLength;
    uint8_t count[4], change[4];
    Put32(count, m_count + uint32_t(records.size()));
    Put32(change, m_change + 1);
    if (!WriteAll(m_fd, bytes.constData(), size_t(bytes.size()), at) || !WriteAll(m_fd, count, 4, 4)
        || !WriteAll(m_fd, change, 4, kChangeOffset)) {
        Fail(QStringLiteral("%1 cannot be written").arg(m_path));
        return kError;
    }
    m_count += uint32_t(records.size());
    ++m_change;
    for (auto& tag : m_tags)
        BuildTag(*tag);
    WriteIndex();
    return Go(m_count - 1);
}

// Only marks the record; Pack removes it. The mark goes straight to the file and leaves the
// counter alone, because no key changes. A file changed in place is accepted, as its record
// numbers still hold; a replaced one is not.
int Table::Delete()
{
    if (!m_valid || m_readOnly || m_fd < 0)
        return kError;
    if (ChangedOnDisk() == 2) {
        Reload();
        Fail(QStringLiteral("%1 was changed by another program; nothing was deleted").arg(m_path));
        return kError;
    }
    m_buffer[0] = '*';
    const char mark = '*';
    if (!WriteAll(m_fd, &mark, 1, uint64_t(m_headerLength) + uint64_t(m_record) * m_recordLength))
        return kError;
    return kSuccess;
}

// Copies the unmarked records into a new file that replaces the old one, then opens it again. Of 5
// records with 2 marked, 3 stay and become 0 to 2, so record numbers kept by callers no longer
// hold. Up to two copies of the table are in memory meanwhile.
int Table::Pack()
{
    if (m_fd < 0 || m_readOnly)
        return kError;
    Flush();
    if (ChangedOnDisk() && !Reload())
        return kError;
    QByteArray all;
    {
        // The block ends the lock before Open below closes this descriptor.
        WriteLock lock(m_fd);
        QByteArray data(qsizetype(uint64_t(m_count) * m_recordLength), '\0');
        QByteArray head(int(m_headerLength), '\0');
        if (!ReadAll(m_fd, head.data(), m_headerLength, 0) || !ReadAll(m_fd, data.data(), size_t(data.size()), m_headerLength))
            return kError;
        all = head;
        uint32_t kept = 0;
        for (uint32_t r = 0; r < m_count; ++r) {
            const char* rec = data.constData() + qsizetype(r) * m_recordLength;
            if (rec[0] == '*')
                continue;
            all.append(rec, m_recordLength);
            ++kept;
        }
        all.append(char(kEndOfFile));
        auto* p = reinterpret_cast<uint8_t*>(all.data());
        Put32(p + 4, kept);
        // The raised counter makes index files with the old record numbers stale.
        Put32(p + kChangeOffset, m_change + 1);
        QString why;
        if (!ReplaceFile(all, m_path, &why)) {
            Fail(why);
            return kError;
        }
    }
    // Reopen the new file and rebuild the tags over it.
    std::vector<TagSpec> specs;
    // The names are copied now, since Open clears both tags and fields.
    for (const auto& tag : m_tags)
        specs.push_back({tag->name, m_fields[size_t(tag->field)].name});
    const QString indexPath = m_indexPath;
    const int selected = m_tag;
    const QString path = m_path;
    m_changed = false;
    if (!Open(path))
        return kError;
    if (!specs.empty()) {
        CreateIndex(indexPath, specs);
        SelectTag(selected);
    }
    Top();
    return kSuccess;
}

// ---- Index ------------------------------------------------------------------------------------------

size_t Table::FindInTag(const Tag& tag, uint32_t record) const
{
    if (record < m_count) {
        const auto* key = reinterpret_cast<const uint8_t*>(m_buffer.constData()) + m_offsets[size_t(tag.field)];
        // The record's own key is usually the current one; look there first.
        if (m_valid && m_record == record) {
            const size_t at = tag.InsertionPoint(key, record);
            if (at < tag.Size() && tag.Record(at) == record)
                return at;
        }
        // The scan needs no key, so it also works when the buffer holds another record or a key
        // not yet in the tag. Size() means not found.
        for (size_t i = 0; i < tag.Size(); ++i)
            if (tag.Record(i) == record)
                return i;
    }
    return tag.Size();
}

// Reads all records from the file at once and sorts a list of record numbers by their key bytes.
// Keys B, A, A in records 0, 1, 2 give the order 1, 2, 0. Changes still in the buffer are not
// seen, so callers flush first.
void Table::BuildTag(Tag& tag) const
{
    tag.keyLength = uint32_t(m_fields[size_t(tag.field)].length);
    tag.entries.clear();
    if (m_count == 0)
        return;
    const uint32_t off = m_offsets[size_t(tag.field)];
    QByteArray data(qsizetype(uint64_t(m_count) * m_recordLength), ' ');
    if (!ReadAll(m_fd, data.data(), size_t(data.size()), m_headerLength))
        return;
    std::vector<uint32_t> order(m_count);
    std::iota(order.begin(), order.end(), 0u);
    const char* base = data.constData();
    const size_t length = tag.keyLength;
    const uint32_t stride = m_recordLength;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int c = std::memcmp(base + size_t(a) * stride + off, base + size_t(b) * stride + off, length);
        // The tie rule must match InsertionPoint, or its binary search would miss entries.
        return c < 0 || (c == 0 && a < b);
    });
    tag.entries.resize(size_t(m_count) * tag.EntrySize());
    uint8_t* out = tag.entries.data();
    for (uint32_t r : order) {
        std::memcpy(out, base + size_t(r) * stride + off, length);
        Put32(out + length, r);
        out += tag.EntrySize();
    }
}

// A tag's expression is a plain field name. All tags are built aside and swapped in at the end, so
// a bad spec leaves the current ones as they were. Afterwards no tag is selected.
bool Table::CreateIndex(const QString& path, const std::vector<TagSpec>& specs)
{
    if (m_fd < 0)
        return Fail(QStringLiteral("no data file is open"));
    if (specs.empty() || specs.size() > kMaxTags)
        return Fail(QStringLiteral("an index needs 1 to 64 tags"));
    Flush();
    std::vector<std::unique_ptr<Tag>> tags;
    for (const TagSpec& spec : specs) {
        const int field = FieldNumber(std::string_view(spec.expression.constData(), size_t(spec.expression.size())));
        if (field < 0 || !ValidName(spec.name, int(kNameBytes) - 1))
            return Fail(QStringLiteral("tag %1 names no field of %2").arg(QString::fromLatin1(spec.name), m_path));
        auto tag = std::make_unique<Tag>();
        tag->name = spec.name;
        tag->field = field;
        BuildTag(*tag);
        tags.push_back(std::move(tag));
    }
    m_tags = std::move(tags);
    m_tag = -1;
    m_indexPath = path;
    return WriteIndex();
}

// Drops the current index first, so after a failure the table has none and works in record order.
// The path is set only on success, which keeps WriteIndex away from a file that was refused.
bool Table::OpenIndex(const QString& path)
{
    CloseIndex();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot open %1").arg(path));
    // An index holds at most 64 tags of every record: anything larger is not one of ours.
    const uint64_t limit = kIndexHeader + kMaxTags * (kIndexTag + uint64_t(m_count) * (m_recordLength + 4));
    if (uint64_t(file.size()) > limit)
        return Fail(QStringLiteral("%1 is not an index of %2").arg(path, m_path));
    if (!LoadIndexBytes(file.readAll())) {
        CloseIndex();
        return Fail(QStringLiteral("%1 is damaged or older than %2").arg(path, m_path));
    }
    m_indexPath = path;
    return true;
}

// Refuses the bytes unless record count and change counter match the table, each tag names an
// existing field of the same width, and the entry blocks fill the file exactly. m_tags is replaced
// only after all tags have passed.
bool Table::LoadIndexBytes(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const uint64_t size = uint64_t(bytes.size());
    if (size < kIndexHeader || std::memcmp(p, kIndexMagic, sizeof kIndexMagic) != 0)
        return false;
    const uint32_t tagCount = Le32(p + 8);
    if (tagCount == 0 || tagCount > kMaxTags || Le32(p + 12) != m_count || Le32(p + 16) != m_change)
        return false;
    uint64_t at = kIndexHeader + uint64_t(tagCount) * kIndexTag;
    if (at > size)
        return false;
    std::vector<std::unique_ptr<Tag>> tags;
    std::vector<bool> seen;
    for (uint32_t t = 0; t < tagCount; ++t) {
        const uint8_t* entry = p + kIndexHeader + t * kIndexTag;
        auto tag = std::make_unique<Tag>();
        tag->name = QByteArray(reinterpret_cast<const char*>(entry), qsizetype(strnlen(reinterpret_cast<const char*>(entry), kNameBytes - 1)));
        const QByteArray field(reinterpret_cast<const char*>(entry + kNameBytes),
                               qsizetype(strnlen(reinterpret_cast<const char*>(entry + kNameBytes), kNameBytes - 1)));
        tag->field = FieldNumber(std::string_view(field.constData(), size_t(field.size())));
        tag->keyLength = Le16(entry + 2 * kNameBytes);
        if (!ValidName(tag->name, int(kNameBytes) - 1) || tag->field < 0
            || tag->keyLength != uint32_t(m_fields[size_t(tag->field)].length))
            return false;
        const uint64_t length = uint64_t(m_count) * tag->EntrySize();
        // at never exceeds size here, so the subtraction cannot wrap.
        if (length > size - at)
            return false;
        tag->entries.assign(p + at, p + at + length);
        at += length;
        // Every record once, in key order.
        seen.assign(m_count, false);
        for (size_t i = 0; i < tag->Size(); ++i) {
            const uint32_t r = tag->Record(i);
            // With exactly m_count entries, no number out of range and none twice, each record is
            // there once.
            if (r >= m_count || seen[r])
                return false;
            seen[r] = true;
            if (i > 0) {
                const int c = std::memcmp(tag->Key(i - 1), tag->Key(i), tag->keyLength);
                if (c > 0 || (c == 0 && tag->Record(i - 1) > r))
                    return false;
            }
        }
        tags.push_back(std::move(tag));
    }
    if (at != size)
        return false;
    m_tags = std::move(tags);
    m_tag = -1;
    return true;
}

// Writes the whole index anew. Without a path the tags live in memory only, and that counts as
// success. Two tags with 10- and 5-byte keys over 3 records take 24 + 64 + 42 + 27 = 157 bytes.
bool Table::WriteIndex()
{
    if (m_indexPath.isEmpty())
        return true;
    if (m_readOnly)
        return Fail(QStringLiteral("%1 is read-only: its index stays in memory").arg(m_path));
    uint64_t total = kIndexHeader + uint64_t(m_tags.size()) * kIndexTag;
    for (const auto& tag : m_tags)
        total += tag->entries.size();
    QByteArray bytes(qsizetype(total), '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    std::memcpy(p, kIndexMagic, sizeof kIndexMagic);
    Put32(p + 8, uint32_t(m_tags.size()));
    Put32(p + 12, m_count);
    // Ties the file to the present state of the table, so callers that change keys raise m_change
    // first.
    Put32(p + 16, m_change);
    uint8_t* entry = p + kIndexHeader;
    uint8_t* out = p + kIndexHeader + m_tags.size() * kIndexTag;
    for (const auto& tag : m_tags) {
        const QByteArray& field = m_fields[size_t(tag->field)].name;
        // At most 11 bytes go into the zeroed 12-byte slot, so the name stays zero-terminated.
        std::memcpy(entry, tag->name.constData(), size_t(std::min<qsizetype>(tag->name.size(), kNameBytes - 1)));
        std::memcpy(entry + kNameBytes, field.constData(), size_t(std::min<qsizetype>(field.size(), kNameBytes - 1)));
        Put16(entry + 2 * kNameBytes, uint16_t(tag->keyLength));
        entry += kIndexTag;
        if (!tag->entries.empty())
            std::memcpy(out, tag->entries.data(), tag->entries.size());
        out += tag->entries.size();
    }
    QString why;
    if (!ReplaceFile(bytes, m_indexPath, &why))
        return Fail(why);
    return true;
}

void Table::CloseIndex()
{
    m_tags.clear();
    m_tag = -1;
    m_indexPath.clear();
}

// Writes and syncs a temporary file, then renames it over the target, so that a reader finds
// either the old content or the new, not a part. A program that still holds the old table open
// keeps reading that file until ChangedOnDisk tells it.
bool Table::ReplaceFile(const QByteArray& bytes, const QString& path, QString* error) const
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct stat st {};
    const bool existed = ::stat(target.constData(), &st) == 0;
    std::random_device random;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Placed in the same folder because rename works only within one file system.
        temporary = folder + "/." + QFile::encodeName(info.fileName()) + ".tmp" + QByteArray::number(quint64(random()), 16);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // A name already taken leads to another random one, up to 100 tries; other errors would
        // not go away by trying again.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = QStringLiteral("cannot write beside %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The new file keeps the old one's permissions.
    if (existed)
        ::fchmod(fd, st.st_mode & 07777);
    const bool written = WriteAll(fd, bytes.constData(), size_t(bytes.size()), 0) && ::fsync(fd) == 0;
    // A failed close or write stops the chain before rename, so the target keeps its old content.
    if (::close(fd) != 0 || !written || ::rename(temporary.constData(), target.constData()) != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace fw::xbase
