/*
 * Decides whether a document file can be opened for editing, opened read-only or not opened, and
 * holds the write locks that show other programs it is in use. The check functions probe the
 * folder, look for another holder and may ask the user. NoteOpenedDocument then records the result
 * in a map keyed by document pointer, FollowDocumentFile moves the lock after a save, and
 * ForgetOpenedDocument ends it. An entry must be forgotten when its document goes, or a later
 * document at the same address would inherit it.
 */
#include "app/availability.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include <QFile>
#include <QUuid>

#include "app/noticedialogs.h"
#include "docfile/doctemplate.h"
#include "docfile/openlock.h"
#include "docfile/zeldoc.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "app/zelapp.h"

namespace {

// What this program noted for an opened document.
struct OpenedEntry {
    // Stays empty when the document was noted as not held in a folder that is not writable;
    // IsOpenedHere skips such entries.
    QString openedPath;
    int lockFd = -1; // an open file description holding the write lock, or -1
};

std::map<const CZelDoc*, OpenedEntry>& Entries()
{
    static std::map<const CZelDoc*, OpenedEntry> entries;
    return entries;
}

// Closing the descriptor gives up the lock. The reset to -1 makes a second call harmless and is
// what HoldsWriteLock looks at.
void CloseLock(OpenedEntry& e)
{
    if (e.lockFd >= 0)
        ::close(e.lockFd);
    e.lockFd = -1;
}

// An open-file-description lock: it belongs to this descriptor alone (closing another
// descriptor of the same file keeps it) and another open of the file, even in this process,
// sees it.
int TakeWriteLock(const QString& path)
{
    // A write lock needs a descriptor open for writing, so a file that may only be read gives -1.
    // O_CLOEXEC keeps started programs from inheriting the descriptor and with it the lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Zeroed start and length mean the whole file, however far it grows; open-file-description
    // locks also require the process id field to be 0.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // This form does not wait: a conflicting lock makes it fail at once.
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The slash stays with the folder, so this and FileNameFromPath together give the path back:
// "/a/b.txt" splits into "/a/" and "b.txt".
QString FolderOfPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString FileNameFromPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString CopyWithoutLineBreaks(const QString& text, int capacity)
{
    // The capacity counts a closing null, so 512 keeps at most 511 characters. The lower bound
    // matters because left() with a negative count returns the whole text.
    QString out = text.left(std::max(0, capacity - 1));
    for (QChar& c : out)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return out;
}

// Creates a real file instead of reading permission bits, so a read-only mount is noticed too. A
// path without a slash probes the current folder.
bool FolderIsWritable(const QString& path)
{
    // A name of our own, never one another program might be using at the same moment.
    const QString probe = FolderOfPath(path) + QStringLiteral(".mirview-probe-") +
                          QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray name = QFile::encodeName(probe);
    // O_EXCL refuses a name that exists, so the unlink below can only hit the file made here.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.constData());
    return true;
}

bool IsDocumentWriteLocked(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // The call asks whether a write lock could be placed and sets F_UNLCK if so. A read lock held
    // elsewhere conflicts too and therefore counts as locked, as does a lock this process holds
    // through another descriptor.
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

bool IsDocumentHeld(const QString& path)
{
    if (path.isEmpty())
        return false;
    return !IsDocumentFree(path) || IsDocumentWriteLocked(path);
}

bool IsOpenedHere(const QString& path, TCDocTemplate* tmpl)
{
    // Only the path this program noted counts: every instance of this user writes the same
    // computer and user names into the lock file, so an entry with our names may be another
    // instance's.
    if (!tmpl)
        return false;
    for (int i = 0; i < tmpl->GetDocumentCount(); ++i) {
        const QString opened = OpenedPathOf(tmpl->GetDocument(i));
        // Paths are compared as text, so a link or another spelling of the same file does not
        // match.
        if (!opened.isEmpty() && opened == path)
            return true;
    }
    return false;
}

int CheckDocumentAvailable(TCDocTemplate* tmpl, const QString& path, bool quiet, bool* folderWritable, bool* held)
{
    const bool writable = FolderIsWritable(path);
    if (folderWritable)
        *folderWritable = writable;
    // The hold is not looked up in this case and *held keeps its old value, so callers should set
    // it beforehand.
    if (!writable)
        return kAvailableReadOnly;
    const bool isHeld = IsDocumentHeld(path);
    if (held)
        *held = isHeld;
    if (!isHeld)
        return kAvailableOpen;
    // The program's own write lock also makes a file look held, so its own documents are told
    // apart before another holder is assumed.
    if (IsOpenedHere(path, tmpl)) {
        if (!quiet)
            fw::Prompt(fw::FillStrings(fw::LoadResourceString(kAlreadyOpenMessage), {path}), fw::ProgramCaption(), fw::MB_OK);
        return kAvailableAlreadyOpen;
    }
    return kAvailableReadOnly;
}

void GetLockHolderNames(const QString& path, QString& computer, QString& user)
{
    GetOpenLockHolder(path, computer, user, -1);
    if (computer.isEmpty() && user.isEmpty()) {
        // When the first query yields neither name, the last entry is tried: with three entries
        // that is index 2.
        const int n = CountOpenLockEntries(path);
        if (n > 0)
            GetOpenLockHolder(path, computer, user, n - 1);
    }
}

// Gives 7 for not opening, 3 for watching and 6 for going on read-only, which
// CheckReleasedDocument translates. A quiet run answers 7 without a dialog and leaves the owner
// names untouched.
int AskLockOwnerChoice(const QString& path, QString* ownerComputer, QString* ownerUser)
{
    if (TheApp().m_quiet)
        return 7;
    QString computer, user;
    GetLockHolderNames(path, computer, user);
    if (ownerComputer)
        *ownerComputer = computer;
    if (ownerUser)
        *ownerUser = user;
    CLockOwnerDialog dlg;
    if (!computer.isEmpty() && !user.isEmpty()) {
        dlg.m_message = fw::FillStrings(fw::LoadResourceString(kHeldByMessage), {FileNameFromPath(path), user, computer, path});
    } else {
        dlg.m_message = fw::LoadResourceString(kHeldByUnknownMessage) + fw::LoadResourceString(kHeldByUnknownMessage2);
        dlg.m_thirdButton = false;
    }
    dlg.m_message = CopyWithoutLineBreaks(dlg.m_message, 512);
    const int result = dlg.DoModal();
    if (result == CLockOwnerDialog::kThirdButton)
        return 3;
    return result == fw::IDOK ? 6 : 7;
}

// Unlike CheckDocumentAvailable, this looks for a holder even when the folder is not writable. A
// free file there gives kAvailableOpen, and only *folderWritable tells the caller about the
// folder.
int CheckReleasedDocument(const QString& path, bool quiet, bool* folderWritable, bool* held, QString* ownerComputer,
                          QString* ownerUser)
{
    const bool writable = FolderIsWritable(path);
    if (folderWritable)
        *folderWritable = writable;
    const bool isHeld = IsDocumentHeld(path);
    if (held)
        *held = isHeld;
    if (!isHeld)
        return kAvailableOpen;
    if (quiet)
        return kAvailableDoNotOpen;
    switch (AskLockOwnerChoice(path, ownerComputer, ownerUser)) {
    case 7:
        return kAvailableDoNotOpen;
    case 3:
        return kAvailableWatch;
    default:
        return kAvailableReadOnly;
    }
}

void NoteOpenedDocument(const QString& path, CZelDoc* doc, bool folderWritable, bool held, int mark)
{
    if (!doc)
        return;
    OpenedEntry& e = Entries()[doc];
    // Somebody else has the file, so the document becomes read-only and no write lock is tried.
    if (held) {
        doc->m_flags |= CZelDoc::kReadOnly;
        if ((mark || (!doc->m_openedWhileHeld && doc->GetTitle().isEmpty())) && doc->GetOpenLock().IsHeld())
            doc->GetOpenLock().SetReadOnlyMark();
        e.openedPath = path;
        return;
    }
    if (!folderWritable)
        return;
    // Recorded even if the lock below cannot be taken. Noting a document twice keeps its first
    // descriptor, because a second one would conflict with it even inside this process.
    e.openedPath = path;
    // A document open for editing keeps a write lock on its file: that is how another program
    // (another instance too) learns that it is held.
    if (e.lockFd < 0)
        e.lockFd = TakeWriteLock(path);
}

QString OpenedPathOf(const CZelDoc* doc)
{
    const auto it = Entries().find(doc);
    return it == Entries().end() ? QString() : it->second.openedPath;
}

void ForgetOpenedDocument(const CZelDoc* doc)
{
    const auto it = Entries().find(doc);
    if (it == Entries().end())
        return;
    // The entry has no destructor that closes the descriptor; erasing it alone would leave the
    // file locked until the program ends.
    CloseLock(it->second);
    Entries().erase(it);
}

void FollowDocumentFile(CZelDoc* doc)
{
    const auto it = Entries().find(doc);
    if (it == Entries().end() || it->second.lockFd < 0 || doc->GetPathName().isEmpty())
        return;
    OpenedEntry& e = it->second;
    struct stat held {}, now {};
    // Device and inode together identify a file. Saving in place keeps both, and the lock still
    // fits; saving by renaming a new file over the old one changes the inode. If either query
    // fails, the lock is taken anew as well.
    if (::fstat(e.lockFd, &held) == 0 && ::stat(QFile::encodeName(doc->GetPathName()).constData(), &now) == 0 &&
        held.st_dev == now.st_dev && held.st_ino == now.st_ino)
        return;
    // The save replaced the file: the lock moves to the new one (the old one is gone).
    CloseLock(e);
    // If this fails, lockFd is -1: HoldsWriteLock then answers false and later calls here return
    // early.
    e.lockFd = TakeWriteLock(doc->GetPathName());
    e.openedPath = doc->GetPathName();
}

bool HoldsWriteLock(const CZelDoc* doc)
{
    const auto it = Entries().find(doc);
    return it != Entries().end() && it->second.lockFd >= 0;
}
