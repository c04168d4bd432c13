/*
 * Keeps a lock file next to a document that records who has it open. Two kinds of lock work
 * together: a shared flock, held as long as a holder keeps the file open, shows that someone is
 * alive, while a short byte-range lock guards changes to the header and entries. Attach opens or
 * joins the file, AddEntry then writes this holder's entry, and Release marks it inactive and
 * removes the file once no flock is left. The free functions at the end read the same entries
 * without attaching. A file on which an exclusive flock succeeds has no living holder, whatever
 * its entries say.
 */
#include "docfile/openlock.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "framework/records.h"
#include "framework/storage/propertyset.h"

namespace {

// The fields of an entry follow each other: computer name in bytes 0 to 14, user name in 15 to 271
// (15 + 257 = 272), then the active word, the flag word and the marker. These offsets are the
// on-disk format, so changing one makes existing lock files unreadable.
constexpr size_t kComputerField = 15;
constexpr size_t kUserField = 257;
constexpr size_t kUserBuffer = 256;
constexpr size_t kActiveOffset = 272;
constexpr size_t kFlagOffset = 276;
constexpr size_t kMarkerOffset = 280;
constexpr int kCreateTries = 13;

QByteArray NativePath(const QString& path) { return QFile::encodeName(path); }

// Leaves errno from open for the caller, which IsLockFileInUse and IsDocumentFree use to tell a
// missing file from one they may not open. Close-on-exec matters because a flock belongs to the
// open file: a child process that inherited the descriptor would keep the lock alive after we
// close ours.
int OpenFile(const QString& path, int flags)
{
    int fd;
    do
        fd = ::open(NativePath(path).constData(), flags | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// All n bytes or false. End of file counts as failure just like an error, and callers rely on that
// to find the end of the entries and to recognise an empty file.
bool ReadAt(int fd, void* buf, size_t n, off_t off)
{
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, off + off_t(done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += size_t(r);
    }
    return true;
}

bool WriteAt(int fd, const void* buf, size_t n, off_t off)
{
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd, static_cast<const char*>(buf) + done, n - done, off + off_t(done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += size_t(r);
    }
    return true;
}

// With LOCK_NB this fails at once when another open of the file holds a conflicting lock, even one
// made by this same program.
bool Flock(int fd, int op)
{
    int r;
    do
        r = ::flock(fd, op);
    while (r < 0 && errno == EINTR);
    return r == 0;
}

// The exclusive lock on the file's bytes that every read-modify-write of the entries takes. It
// belongs to the open file, so two holders in one program exclude each other as well.
class EntryLock {
public:
    explicit EntryLock(int fd) : m_fd(fd)
    {
        // Zero start and zero length cover the whole file however far it grows, and the OFD
        // commands require the zeroed l_pid. A write lock needs a descriptor opened for writing.
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        while (::fcntl(m_fd, F_OFD_SETLKW, &fl) < 0 && errno == EINTR) {
        }
    }
    ~EntryLock()
    {
        struct flock fl = {};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        ::fcntl(m_fd, F_OFD_SETLK, &fl);
    }
    EntryLock(const EntryLock&) = delete;
    EntryLock& operator=(const EntryLock&) = delete;

private:
    int m_fd;
};

// Owns a descriptor for the length of a scope. Closing it also drops any flock taken through it,
// so a probe leaves no lock behind.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Whether the open file is still the one at the path (a stale file may have been replaced).
bool IsFileAtPath(int fd, const QString& path)
{
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(NativePath(path).constData(), &b) == 0 && a.st_dev == b.st_dev
           && a.st_ino == b.st_ino;
}

// Text in the code page, cut to its field with its terminating zero.
void PutName(fw::RecordBuffer& entry, size_t off, size_t field, const QString& name)
{
    QByteArray ansi = fw::AnsiFromUtf16(name);
    // The cut counts bytes, not characters, since a name can take more bytes in the code page than
    // it has characters.
    ansi.truncate(qsizetype(field - 1));
    entry.Bytes(off, ansi.constData(), size_t(ansi.size()));
}

QString ComputerName()
{
    // Read into a buffer of 15 characters with the zero; a longer name counts as unreadable.
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() || size_t(name.size()) >= kComputerField ? QString::fromLatin1(TCOpenLock::kUnknownName) : name;
}

// The account database comes first, then the USER variable. A name of 256 characters or more is
// replaced by the unknown name rather than cut.
QString UserName()
{
    QString name;
    if (const passwd* pw = ::getpwuid(::getuid()))
        name = QString::fromLocal8Bit(pw->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name.isEmpty() || size_t(name.size()) >= kUserBuffer ? QString::fromLatin1(TCOpenLock::kUnknownName) : name;
}

// Here i counts from zero, while m_index counts from one. An entry that is missing or cut short
// gives nullopt, which ends every walk over the entries.
std::optional<std::array<uint8_t, TCOpenLock::kEntrySize>> ReadEntry(int fd, size_t i)
{
    std::array<uint8_t, TCOpenLock::kEntrySize> e;
    if (!ReadAt(fd, e.data(), e.size(), off_t(TCOpenLock::kHeaderSize + i * TCOpenLock::kEntrySize)))
        return std::nullopt;
    return e;
}

bool HasMarker(const std::array<uint8_t, TCOpenLock::kEntrySize>& e)
{
    return std::memcmp(e.data() + kMarkerOffset, TCOpenLock::kEntryMarker, sizeof TCOpenLock::kEntryMarker) == 0;
}
bool IsActive(const std::array<uint8_t, TCOpenLock::kEntrySize>& e) { return fw::GetU32(e.data() + kActiveOffset) == 1; }
uint32_t EntryFlag(const std::array<uint8_t, TCOpenLock::kEntrySize>& e) { return fw::GetU32(e.data() + kFlagOffset); }

QString EntryText(const std::array<uint8_t, TCOpenLock::kEntrySize>& e, size_t off, size_t field)
{
    return fw::Utf16FromAnsi(reinterpret_cast<const char*>(e.data() + off), field);
}

} // namespace

TCOpenLock::~TCOpenLock() { CloseFile(); }

// For "/a/b.doc" the last slash is at 2, so the result is "/a/", the prefix and "b.doc". Without a
// slash lastIndexOf gives -1, and the prefix simply goes in front of the whole name.
QString TCOpenLock::LockFilePath(const QString& documentPath)
{
    const qsizetype slash = documentPath.lastIndexOf(QLatin1Char('/'));
    return documentPath.left(slash + 1) + kPrefix + documentPath.mid(slash + 1);
}

// Closing gives up the shared flock, so from here on other programs no longer see this holder as
// alive. The path and entry number stay until Reset.
void TCOpenLock::CloseFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_hasFile = false;
}

// Probes through a descriptor of its own, so a lock file this object holds open counts as in use
// too. It also has a side effect: a stale lock file is deleted, which Release depends on.
bool TCOpenLock::IsLockFileInUse()
{
    Fd fd(OpenFile(m_lockPath, O_RDONLY));
    if (!fd) {
        if (errno != ENOENT)
            return true; // there, but not ours to open
        if (m_documentPath.isEmpty() || !m_mode)
            return false;
        // Without a lock file, a document that some program holds exclusively is in use too.
        Fd doc(OpenFile(m_documentPath, O_RDONLY));
        if (!doc)
            return true;
        if (!Flock(doc.get(), LOCK_EX | LOCK_NB))
            return true;
        Flock(doc.get(), LOCK_UN);
        return false;
    }
    if (!Flock(fd.get(), LOCK_EX | LOCK_NB))
        return true;
    // No holder left: the file is stale and goes.
    if (IsFileAtPath(fd.get(), m_lockPath))
        ::unlink(NativePath(m_lockPath).constData());
    return false;
}

// A file that cannot be opened counts as valid, and one holding just the header is valid with no
// entries. An empty file is not, which makes Attach start it afresh.
bool TCOpenLock::IsValidLockFile() const
{
    Fd fd(OpenFile(m_lockPath, O_RDONLY));
    if (!fd)
        return true;
    uint8_t header[kHeaderSize];
    if (!ReadAt(fd.get(), header, kHeaderSize, 0) || std::memcmp(header, kHeaderText, sizeof kHeaderText) != 0)
        return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return false;
    const uint64_t size = uint64_t(st.st_size);
    // The header was read in full above, so the size is at least kHeaderSize and the subtraction
    // does not wrap.
    if ((size - kHeaderSize) % kEntrySize)
        return false;
    for (size_t i = 0; i < (size - kHeaderSize) / kEntrySize; ++i) {
        auto e = ReadEntry(fd.get(), i);
        if (!e || !HasMarker(*e))
            return false;
    }
    return true;
}

bool TCOpenLock::Attach(const QString& documentPath, uint32_t mode)
{
    // Must come before the probe below, or our own shared flock from an earlier Attach would make
    // the file look in use.
    CloseFile();
    m_mode = mode;
    m_documentPath = documentPath;
    m_lockPath = LockFilePath(documentPath);
    const bool join = IsLockFileInUse() && IsValidLockFile();
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        int fd = OpenFile(m_lockPath, join ? O_RDWR : O_RDWR | O_CREAT);
        if (fd < 0) {
            if (join) // joining a file that went away: hold nothing, as an ignored open would
                break;
            continue;
        }
        {
            // Held over the check and the truncation, so that no other program adds an entry
            // between the two.
            EntryLock lock(fd);
            if (!join) {
                // Alone with the file (new or stale) or found it damaged: start it afresh.
                if (Flock(fd, LOCK_EX | LOCK_NB) || !IsValidLockFile()) {
                    if (::ftruncate(fd, 0) != 0) {
                        ::close(fd);
                        continue;
                    }
                }
            }
            // Turns an exclusive flock into a shared one, so that others can join. The path is
            // checked only afterwards, because a program that found the file stale may have
            // unlinked it between our open and this lock; we would then hold a file nobody else
            // can find.
            if (!Flock(fd, LOCK_SH) || !IsFileAtPath(fd, m_lockPath)) {
                // Replaced by another program meanwhile: take the file that is there now.
                ::close(fd);
                continue;
            }
        }
        m_fd = fd;
        break;
    }
    // When joining fails to open a file, for instance because the document itself is held
    // exclusively and has no lock file, Attach still succeeds but without a descriptor. AddEntry
    // then refuses and IsHeld stays false.
    if (m_fd < 0 && !join) {
        Reset();
        return false;
    }
    m_hasFile = true;
    m_mode = mode;
    m_flags |= kAttached;
    return true;
}

// Needs a successful Attach first. A nonzero flag marks the entry as shared, and IsDocumentFree
// does not count such entries against the document.
bool TCOpenLock::AddEntry(int flag)
{
    if (!m_hasFile || m_fd < 0 || !(m_flags & kAttached))
        return false;
    EntryLock lock(m_fd);
    fw::RecordBuffer header(kHeaderSize);
    int index = 1;
    // A file that Attach started afresh is empty, so this read fails and the first header is built
    // with a count of 1.
    if (!ReadAt(m_fd, header.data(), kHeaderSize, 0)) {
        header = fw::RecordBuffer(kHeaderSize);
        header.Bytes(0, kHeaderText, sizeof kHeaderText);
        header.U16(20, 1);
        header.U16(22, 1);
    } else {
        header.U16(22, uint16_t(header.View().U16(22) + 1));
        // Released entries keep their place and are not reused. With two entries in the file,
        // reads 0 and 1 succeed and read 2 fails, so index becomes 3 and the new entry goes at
        // kHeaderSize + 2 * kEntrySize.
        while (ReadEntry(m_fd, size_t(index - 1)))
            ++index;
    }
    fw::RecordBuffer entry(kEntrySize);
    PutName(entry, 0, kComputerField, ComputerName());
    PutName(entry, kComputerField, kUserField, UserName());
    entry.U32(kActiveOffset, 1);
    entry.U32(kFlagOffset, flag ? 1 : 0);
    entry.Bytes(kMarkerOffset, kEntryMarker, sizeof kEntryMarker);
    if (!WriteAt(m_fd, header.data(), kHeaderSize, 0)
        || !WriteAt(m_fd, entry.data(), kEntrySize, off_t(kHeaderSize + size_t(index - 1) * kEntrySize)))
        return false;
    ::fdatasync(m_fd);
    // Set only after both writes succeeded, since IsHeld takes a positive index to mean that the
    // entry is in the file.
    m_index = index;
    if (flag)
        m_flags |= kSharedEntry;
    return true;
}

bool TCOpenLock::Release()
{
    if (!m_hasFile)
        return true;
    if (m_fd >= 0 && m_index > 0 && IsLockFileInUse()) {
        EntryLock lock(m_fd);
        fw::RecordBuffer header(kHeaderSize);
        auto entry = ReadEntry(m_fd, size_t(m_index - 1));
        if (ReadAt(m_fd, header.data(), kHeaderSize, 0) && entry) {
            header.U16(22, uint16_t(header.View().U16(22) - 1));
            // The entry is switched off in place, not removed, because other holders remember
            // their entries by position.
            fw::PutU32(entry->data() + kActiveOffset, 0);
            WriteAt(m_fd, header.data(), kHeaderSize, 0);
            WriteAt(m_fd, entry->data(), kEntrySize, off_t(kHeaderSize + size_t(m_index - 1) * kEntrySize));
            ::fdatasync(m_fd);
        }
    }
    // Our shared flock has to go before the next probe, which otherwise would find the file in use
    // and leave it. Reset comes last, as the probe still needs m_lockPath.
    CloseFile();
    // Deleted only when no other holder is left.
    IsLockFileInUse();
    Reset();
    return true;
}

bool TCOpenLock::IsHeld() const { return !m_lockPath.isEmpty() && m_hasFile && (m_flags & kAttached) && m_index > 0; }

bool TCOpenLock::IsHeldShared() const
{
    return !m_lockPath.isEmpty() && m_hasFile && (m_flags & kSharedEntry) && m_index > 0;
}

void TCOpenLock::Reset()
{
    CloseFile();
    m_mode = 0;
    m_flags = 0;
    m_index = 0;
    m_lockPath.clear();
}

namespace {

// Calls fn for each whole entry of the lock file until it returns true; -1 when the file cannot
// be opened or its header is incomplete, else whether fn returned true.
template <typename Fn>
int ScanEntries(const QString& lockPath, Fn fn)
{
    Fd fd(OpenFile(lockPath, O_RDONLY));
    uint8_t header[TCOpenLock::kHeaderSize];
    if (!fd || !ReadAt(fd.get(), header, sizeof header, 0))
        return -1;
    for (size_t i = 0;; ++i) {
        auto e = ReadEntry(fd.get(), i);
        if (!e)
            return 0;
        if (fn(*e))
            return 1;
    }
}

} // namespace

// Free means no lock file, a stale one (deleted here), or no active entry with flag 0.
bool IsDocumentFree(const QString& documentPath)
{
    const QString lockPath = TCOpenLock::LockFilePath(documentPath);
    {
        Fd fd(OpenFile(lockPath, O_RDONLY));
        if (!fd && errno == ENOENT)
            return true;
        if (fd && Flock(fd.get(), LOCK_EX | LOCK_NB)) {
            if (IsFileAtPath(fd.get(), lockPath))
                ::unlink(NativePath(lockPath).constData());
            return true;
        }
    }
    TouchOpenLockHeader(lockPath);
    return ScanEntries(lockPath, [](const auto& e) { return HasMarker(e) && IsActive(e) && EntryFlag(e) == 0; }) != 1;
}

int CountOpenLockEntries(const QString& documentPath)
{
    int count = 0;
    const int r = ScanEntries(TCOpenLock::LockFilePath(documentPath), [&count](const auto& e) {
        if (HasMarker(e) && IsActive(e))
            ++count;
        // Returning false each time keeps the scan going to the last entry.
        return false;
    });
    return r < 0 ? -1 : count;
}

bool GetOpenLockHolder(const QString& documentPath, QString& computerName, QString& userName, int n)
{
    computerName.clear();
    userName.clear();
    int seen = 0;
    return ScanEntries(TCOpenLock::LockFilePath(documentPath), [&](const auto& e) {
               if (!HasMarker(e) || !IsActive(e))
                   return false;
               // A negative n asks for the first active entry with flag 0, otherwise n counts
               // active entries from zero. With n = 1 and the first of three entries released, the
               // second is number 0 and the third is returned.
               if (n < 0 ? EntryFlag(e) != 0 : seen++ != n)
                   return false;
               computerName = EntryText(e, 0, kComputerField);
               userName = EntryText(e, kComputerField, kUserField);
               return true;
           })
           == 1;
}

bool GetOtherOpenLockHolder(const QString& documentPath, int ownEntry, QString& computerName, QString& userName)
{
    computerName.clear();
    userName.clear();
    const QString lockPath = TCOpenLock::LockFilePath(documentPath);
    {
        // A lock file that nobody keeps open is what crashed holders left behind: no holder.
        Fd fd(OpenFile(lockPath, O_RDONLY));
        if (!fd || Flock(fd.get(), LOCK_EX | LOCK_NB))
            return false;
    }
    int index = 0;
    return ScanEntries(lockPath, [&](const auto& e) {
               // The index goes up first, for inactive entries as well, so that it matches the
               // one-based position AddEntry stored. An ownEntry of 0 excludes nothing.
               if (++index == ownEntry || !HasMarker(e) || !IsActive(e))
                   return false;
               computerName = EntryText(e, 0, kComputerField);
               userName = EntryText(e, kComputerField, kUserField);
               return true;
           })
           == 1;
}

// Does nothing when the file is missing, as it opens without O_CREAT. On a valid file the bytes
// stay the same, but the write renews its modification time.
void TouchOpenLockHeader(const QString& lockPath)
{
    Fd fd(OpenFile(lockPath, O_RDWR));
    if (!fd)
        return;
    WriteAt(fd.get(), TCOpenLock::kHeaderText, sizeof TCOpenLock::kHeaderText, 0);
    ::fdatasync(fd.get());
}
