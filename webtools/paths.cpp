// Path and file helpers: trailing separators, extensions, names, combining and relating paths,
// the folder browser, and recursive copy and delete that never follow a symbolic link.
#include "webtools.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "framework/ui/dialogrunner.h"
#include "webtools/waitcursor_p.h"

namespace {

bool IsSeparator(QChar c) { return c == u'\\' || c == u'/'; }

// The disk functions take either separator.
QByteArray DiskName(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return QFile::encodeName(p);
}

bool HasDrive(const QString& path) { return path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter(); }

// Position after the last separator (0 when none; after a drive's colon when only a drive).
qsizetype NameStart(const QString& path)
{
    for (qsizetype i = path.size(); i > 0; --i)
        if (IsSeparator(path.at(i - 1)))
            return i;
    return HasDrive(path) ? 2 : 0;
}

// A URL with a scheme of two letters or more (a drive letter is no scheme).
bool HasScheme(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 2)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = text.at(i);
        if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.') || c.unicode() > 0x7F)
            return false;
    }
    return text.at(0).isLetter();
}

// Joins a local base folder and a relative path, resolving "." and ".." segments; the result uses
// the base's separator ("\" for a drive or a base written with "\", else "/").
QString CombineLocal(const QString& folder, const QString& relative)
{
    const QChar sep = (folder.contains(u'\\') || HasDrive(folder)) ? u'\\' : u'/';
    QString base = folder;
    if (!base.isEmpty() && !IsSeparator(base.back()))
        base += sep;
    QString prefix;
    QString rest;
    if (HasDrive(relative) || (relative.startsWith(u'/') && sep == u'/')) {
        // An absolute path stands alone.
        if (!HasDrive(relative))
            return relative;
        prefix = relative.left(2);
        rest = relative.mid(2);
    } else if (!relative.isEmpty() && IsSeparator(relative.at(0))) {
        // Rooted on the base's drive.
        prefix = HasDrive(base) ? base.left(2) : QString();
        rest = relative;
    } else {
        prefix = HasDrive(base) ? base.left(2) : QString();
        rest = (HasDrive(base) ? base.mid(2) : base) + relative;
    }
    const bool rooted = !rest.isEmpty() && IsSeparator(rest.at(0));
    QStringList parts;
    const QStringList pieces = rest.split(QRegularExpression(QStringLiteral("[\\\\/]")));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        const bool last = i + 1 == pieces.size();
        if (piece == u".") {
            if (last)
                parts << QString();
            continue;
        }
        if (piece == u"..") {
            if (!parts.isEmpty() && !parts.last().isEmpty())
                parts.removeLast();
            if (last)
                parts << QString();
            continue;
        }
        if (piece.isEmpty() && !last)
            continue;
        parts << piece;
    }
    return prefix + (rooted ? QString(sep) : QString()) + parts.join(sep);
}

QStringList Components(const QString& path)
{
    return path.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
}

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool IsDotName(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// Calls visit(directory fd, entry name, entry status) for each entry of an open folder but "."
// and ".."; stops at the first false. The entry status is the link's own (never followed).
bool EachEntry(int dirFd, const std::function<bool(int, const char*, const struct stat&)>& visit)
{
    const int fd = ::dup(dirFd);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            ok = errno == 0;
            break;
        }
        if (IsDotName(e->d_name))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        ok = visit(dirFd, e->d_name, st);
    }
    ::closedir(dir);
    return ok;
}

// Opens a folder below dirFd (or a path when dirFd is AT_FDCWD) without following a link.
int OpenFolder(int dirFd, const char* name)
{
    return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool CopyRegularFile(int fromDir, const char* name, int toDir, mode_t mode)
{
    const int in = ::openat(fromDir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    // The copy never replaces a file that is there.
    const int out = ::openat(toDir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlinkat(toDir, name, 0);
    return ok;
}

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
};

bool CopyTree(int fromDir, int toDir, const FileId& top)
{
    return EachEntry(fromDir, [&](int dirFd, const char* name, const struct stat& st) {
        if (name[0] == '.')
            return true; // hidden
        if (S_ISDIR(st.st_mode)) {
            // The destination lying inside the source is not copied into itself.
            if (st.st_dev == top.dev && st.st_ino == top.ino)
                return true;
            const int sub = OpenFolder(dirFd, name);
            if (sub < 0)
                return false;
            if (::mkdirat(toDir, name, 0777) != 0 && errno != EEXIST) {
                ::close(sub);
                return false;
            }
            const int subOut = OpenFolder(toDir, name);
            const bool ok = subOut >= 0 && CopyTree(sub, subOut, top);
            ::close(sub);
            if (subOut >= 0)
                ::close(subOut);
            return ok;
        }
        if (S_ISLNK(st.st_mode)) {
            // A link is copied as the link it is.
            char target[4096];
            const ssize_t n = ::readlinkat(dirFd, name, target, sizeof target - 1);
            if (n < 0)
                return false;
            target[n] = 0;
            return ::symlinkat(target, toDir, name) == 0;
        }
        if (S_ISREG(st.st_mode))
            return CopyRegularFile(dirFd, name, toDir, st.st_mode);
        return true; // devices, pipes and sockets are system items
    });
}

// Deletes what lies below the folder: files and links always, folders too when removeFolders.
bool DeleteBelow(int dirFd, bool removeFolders)
{
    return EachEntry(dirFd, [&](int fd, const char* name, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) {
            const int sub = OpenFolder(fd, name);
            if (sub < 0)
                return false;
            const bool ok = DeleteBelow(sub, removeFolders);
            ::close(sub);
            return ok && (!removeFolders || ::unlinkat(fd, name, AT_REMOVEDIR) == 0);
        }
        return ::unlinkat(fd, name, 0) == 0;
    });
}

void RegisterScreenBrowser()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal")
        return;
    fw::ui::RegisterDialog<XgFolderBrowseRecord>(kXgFolderBrowserTemplate, [](XgFolderBrowseRecord& r) {
        QString start = r.folder;
        start.replace(u'\\', u'/');
        const QString chosen = QFileDialog::getExistingDirectory(r.owner, r.title, start, QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty())
            return fw::IDCANCEL;
        r.folder = chosen;
        return fw::IDOK;
    });
}

} // namespace

void XgAppendSlash(QString& path)
{
    if (!path.isEmpty() && !path.endsWith(u'\\'))
        path += u'\\';
}

void XgAppendSlash(char16_t* path)
{
    if (!path || !path[0])
        return;
    size_t n = 0;
    while (path[n])
        ++n;
    if (path[n - 1] != u'\\') {
        path[n] = u'\\';
        path[n + 1] = 0;
    }
}

void XgSubtractSlash(QString& path)
{
    if (path.endsWith(u'\\'))
        path.chop(1);
}

QString XgGetValidPath(const QString& path)
{
    QString out = path;
    out.replace(u'/', u'\\');
    return out;
}

void XgConvertSlashToLocal(const QString& text, QString& out) { out = XgGetValidPath(text); }

void XgConvertSlashToInternet(const QString& text, QString& out)
{
    out = text;
    out.replace(u'\\', u'/');
}

int XgIsValidFileName(const QString& name)
{
    for (QChar c : name)
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            return 0;
    return 1;
}

int XgCutoffEndDots(QString& text)
{
    while (text.endsWith(u'.'))
        text.chop(1);
    return text.isEmpty() ? 0 : 1;
}

int XgGetFileExist(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(DiskName(path).constData(), &st) == 0 ? 1 : 0;
}

int XgGetDirectoryExist(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(DiskName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

void XgGetFolderName(const QString& path, QString& out)
{
    QString p = path;
    XgSubtractSlash(p);
    out = p.mid(NameStart(p));
}

void XgGetDrvPath(QString& path) { path.truncate(NameStart(path)); }

int XgGetFileObjExt(const QString& name, QString& out)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return 0;
    out = name.mid(dot);
    return 1;
}

void XgChangeExt(char16_t* path, const char16_t* extension)
{
    if (!path)
        return;
    const QString p = QString::fromUtf16(path);
    const qsizetype nameStart = NameStart(p);
    QString name = p.mid(nameStart);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    QString ext = extension ? QString::fromUtf16(extension) : QString();
    if (!ext.isEmpty() && !ext.startsWith(u'.'))
        ext.prepend(u'.');
    const QString out = p.left(nameStart) + name + ext;
    if (out.size() >= kXgMaxPath)
        return;
    std::copy(out.utf16(), out.utf16() + out.size(), path);
    path[out.size()] = 0;
}

void XgGetUsableImagePath(const QString& folder, const QString& imagePath, QString& out)
{
    QString name;
    XgGetFolderName(imagePath, name);
    out = folder;
    if (!out.endsWith(u'\\'))
        out += u'\\';
    out += name;
}

void XgCombinePath(const QString& base, const QString& relative, QString& out)
{
    QString combined;
    if (HasScheme(relative)) {
        combined = relative;
    } else if (HasScheme(base)) {
        QString rel = relative;
        rel.replace(u'\\', u'/');
        QString folder = base;
        folder.replace(u'\\', u'/');
        if (!folder.endsWith(u'/'))
            folder += u'/';
        const QUrl baseUrl(folder);
        const QUrl relUrl(rel);
        if (baseUrl.isValid() && relUrl.isValid())
            combined = baseUrl.resolved(relUrl).toString();
    } else {
        combined = CombineLocal(base, relative);
    }
    // The result had to fit a path buffer; what does not fit keeps the relative text.
    if (combined.isEmpty() || combined.size() >= kXgMaxPath)
        combined = relative;
    if (combined.left(7).compare(u"file://", Qt::CaseInsensitive) == 0)
        combined.remove(0, 7);
    out = combined;
}

void XgGetRelativePath(const QString& baseFolder, const QString& target, QString& out)
{
    out.clear();
    QString full;
    XgCombinePath(baseFolder, target, full);
    const QStringList base = Components(baseFolder);
    const QStringList tgt = Components(full);
    if (base.isEmpty() || tgt.isEmpty() || !SameText(base.first(), tgt.first())) {
        out = full;
        return;
    }
    qsizetype i = 0;
    while (i < base.size() && i < tgt.size() && SameText(base.at(i), tgt.at(i)))
        ++i;
    if (i == base.size()) {
        out = QStringLiteral(".\\") + tgt.mid(i).join(u'\\');
    } else if (i == tgt.size()) {
        out = QStringLiteral("..\\").repeated(1 + base.size() - i) + tgt.last();
    } else {
        out = QStringLiteral("..\\").repeated(base.size() - i) + tgt.mid(i).join(u'\\');
    }
}

int XgGetPath(const QString& title, QString& folder, QWidget* owner)
{
    XgSubtractSlash(folder);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        RegisterScreenBrowser();
    XgFolderBrowseRecord record;
    record.title = title;
    record.folder = folder;
    if (!owner && qobject_cast<QApplication*>(QCoreApplication::instance()))
        owner = QApplication::activeWindow();
    record.owner = owner;
    if (fw::ui::RunDialog(kXgFolderBrowserTemplate, record) != fw::IDOK || record.folder.isEmpty())
        return 0;
    folder = record.folder;
    if (!folder.endsWith(u'\\') && !folder.endsWith(u'/'))
        folder += folder.contains(u'\\') ? u'\\' : u'/';
    return 1;
}

int XgGetPath(const QString& title, QString& folder) { return XgGetPath(title, folder, nullptr); }

int XgCopyFolder(const QString& source, const QString& destination) { return XgRecCopyFile(source, destination); }

int XgRecCopyFile(const QString& source, const QString& destination)
{
    const QByteArray to = DiskName(destination);
    struct stat st {};
    if (::lstat(to.constData(), &st) != 0 && ::mkdir(to.constData(), 0777) != 0)
        return 0;
    const int fromFd = OpenFolder(AT_FDCWD, DiskName(source).constData());
    if (fromFd < 0)
        return 0;
    const int toFd = OpenFolder(AT_FDCWD, to.constData());
    struct stat top {};
    bool ok = toFd >= 0 && ::fstat(toFd, &top) == 0 && CopyTree(fromFd, toFd, FileId{top.st_dev, top.st_ino});
    ::close(fromFd);
    if (toFd >= 0)
        ::close(toFd);
    return ok ? 1 : 0;
}

int XgDeleteFolder(const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    QString path = folder;
    while (path.size() > 1 && IsSeparator(path.back()))
        path.chop(1);
    const QByteArray name = DiskName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return 0;
    // A link named here goes, never what it points to.
    if (!S_ISDIR(st.st_mode))
        return ::unlink(name.constData()) == 0 ? 1 : 0;
    const int fd = OpenFolder(AT_FDCWD, name.constData());
    if (fd < 0)
        return 0;
    const bool ok = DeleteBelow(fd, true);
    ::close(fd);
    return ok && ::rmdir(name.constData()) == 0 ? 1 : 0;
}

int XgRecDeleteFolder(const QString& folder)
{
    webtools::WaitCursor wait;
    const int fd = OpenFolder(AT_FDCWD, DiskName(folder).constData());
    if (fd < 0)
        return 0;
    const bool ok = DeleteBelow(fd, false);
    ::close(fd);
    return ok ? 1 : 0;
}
