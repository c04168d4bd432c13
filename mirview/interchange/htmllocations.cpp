/*
 * Works out roots, joins and parts of locations purely as text, and makes and empties folders for
 * temporary work. A temporary file takes three steps: GetTempFolder picks the base,
 * PrivateTempFolder keeps one private folder below it for the whole process, and MakeTempFilePath
 * creates the file there unless the caller names a folder. The private folder is held in a static
 * shared by all calls, which is why they belong on one thread.
 */
#include "interchange/htmllocations.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include "app/appstate.h"

namespace html {

namespace {

bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

} // namespace

QString GetLocationRoot(const QString& location)
{
    const qsizetype scheme = location.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const qsizetype slash = location.indexOf(QLatin1Char('/'), scheme + 3);
        return slash < 0 ? location + QLatin1Char('/') : location.left(slash + 1);
    }
    if (location.size() >= 3 && location.mid(1, 2) == QLatin1String(":\\"))
        return location.left(3);
    if (location.startsWith(QLatin1String("\\\\"))) {
        const qsizetype slash = location.indexOf(QLatin1Char('\\'), 2);
        if (slash < 0 || slash - 2 < 2)
            return location + QLatin1Char('\\');
        return location.left(slash + 1);
    }
    // This system's absolute paths have one root.
    if (location.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    return {};
}

// No separator is added at the join: "a/b" with "c" gives "a/bc", so a base folder has to end in
// one unless the reference begins with a separator or with "..".
QString CombinePath(const QString& base, const QString& relative)
{
    if (base.isEmpty())
        return relative;
    if (relative.isEmpty())
        return base;
    QString b = base;
    QString r = relative;
    const auto dropLeading = [](QString& s, QChar c) {
        qsizetype n = 0;
        while (n < s.size() && s[n] == c)
            ++n;
        s.remove(0, n);
    };
    for (const QChar sep : {QLatin1Char('/'), QLatin1Char('\\')}) {
        if (r.startsWith(QLatin1String("..") + sep)) {
            // For "a/b/" with "../c" the trailing slash goes first, or the cut would remove only
            // the empty piece behind it; then "a/b" becomes "a", the dots go, and "a" + "/c" gives
            // "a/c". Only the first ".." is resolved, so "../../c" keeps its second one.
            while (b.endsWith(sep))
                b.chop(1);
            const qsizetype last = b.lastIndexOf(sep);
            if (last >= 0)
                b.truncate(last);
            dropLeading(r, QLatin1Char('.'));
            break;
        }
        if (r.startsWith(QLatin1Char('.') + QString(sep))) {
            dropLeading(r, QLatin1Char('.'));
            dropLeading(r, sep);
            break;
        }
    }
    if (!b.isEmpty() && !r.isEmpty() && IsSeparator(b.back()) && IsSeparator(r.front()))
        r.remove(0, 1);
    return b + r;
}

bool IsUrlOrUncPath(QStringView text)
{
    for (const char* prefix : {"http://", "https://", "ftp://"})
        if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return text.startsWith(QLatin1String("\\\\"));
}

bool FileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

// The fields of out are meant to be read only after a return of 1, since service may be set before
// a missing host is noticed.
int ParseCanonicalUrl(const QString& url, ParsedUrl& out)
{
    const QUrl u(url.trimmed(), QUrl::TolerantMode);
    if (!u.isValid() || u.scheme().isEmpty())
        return 0;
    const QString scheme = u.scheme().toLower();
    int defaultPort = 0;
    if (scheme == QLatin1String("http")) {
        out.service = kServiceHttp;
        defaultPort = 80;
    } else if (scheme == QLatin1String("https")) {
        out.service = kServiceHttps;
        defaultPort = 443;
    } else if (scheme == QLatin1String("ftp")) {
        out.service = kServiceFtp;
        defaultPort = 21;
    } else if (scheme == QLatin1String("file")) {
        out.service = kServiceFile;
    } else {
        return 0;
    }
    if (out.service != kServiceFile && u.host().isEmpty())
        return 0;
    out.server = u.host();
    out.port = u.port(defaultPort);
    out.user = u.userName();
    out.password = u.password();
    // The object runs from the path to the end as the canonical address writes it, so a query
    // stays as written.
    const QString canonical = u.toString(QUrl::PrettyDecoded);
    const QString path = u.path(QUrl::PrettyDecoded);
    // The search starts behind the "//" of the scheme; from the beginning, a path of "/" would
    // match there. With path "/a" and query "b=1" the object is "/a?b=1".
    const qsizetype at = path.isEmpty() ? -1 : canonical.indexOf(path, canonical.indexOf(QLatin1String("//")) + 2);
    out.object = at >= 0 ? canonical.mid(at) : path;
    return 1;
}

qsizetype FindNoCase(QStringView text, QStringView pattern, qsizetype start, qsizetype end)
{
    if (pattern.isEmpty() || start < 0 || start >= text.size())
        return -1;
    if (end < 0 || end > text.size())
        end = text.size();
    const char16_t first = Fold(pattern[0].unicode());
    // A match has to end by `end`: "bc" in "xABc" is found at 2, but with end 3 the sum 2 + 2
    // exceeds it and the result is -1. The same bound keeps text[i + k] inside the text.
    for (qsizetype i = start; i + pattern.size() <= end; ++i) {
        if (Fold(text[i].unicode()) != first)
            continue;
        qsizetype k = 1;
        while (k < pattern.size() && Fold(text[i + k].unicode()) == Fold(pattern[k].unicode()))
            ++k;
        if (k == pattern.size())
            return i;
    }
    return -1;
}

QString GetTempFolder()
{
    // The folder named at start-up may have been removed since; the system's present one serves then.
    QString folder = TCAppState::Instance().TempFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    // A lone "/" is kept, since stripping it would turn the root into an empty path.
    while (folder.size() > 1 && IsSeparator(folder.back()))
        folder.chop(1);
    return folder;
}

QString PrivateTempFolder()
{
    // mkdtemp makes it 0700 and ours alone, so nobody can place or swap files in it. A folder
    // that could not be made, or that a cleaner has since removed, is made again on the next
    // call: a failure at one moment must not leave the whole run without temporary files.
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid() || !QFileInfo(folder->path()).isDir()) {
        // An empty base (a temporary folder that does not exist has no canonical path) would
        // put the folder at the root.
        const QString base = GetTempFolder();
        if (base.isEmpty())
            return QString();
        auto made = std::make_unique<QTemporaryDir>(base + QStringLiteral("/mirview-html-XXXXXX"));
        if (!made->isValid())
            return QString();
        // The static holds the new folder until the process exits, when the QTemporaryDir
        // destructor removes it with its contents.
        folder = std::move(made);
    }
    return folder->path();
}

std::unique_ptr<QTemporaryFile> MakeTempFilePath(const QString& folder)
{
    const QString where = folder.isEmpty() ? PrivateTempFolder() : folder;
    if (where.isEmpty())
        return nullptr;
    auto file = std::make_unique<QTemporaryFile>(where + QStringLiteral("/qkwordXXXXXX"));
    // The X's become a unique name only when open creates the file.
    if (!file->open())
        return nullptr;
    return file;
}

bool DeleteFolderFiles(const QString& folder)
{
    const QDir dir(folder);
    // QDir takes an empty path as the current directory, so the check keeps an empty argument from
    // clearing that.
    if (folder.isEmpty() || !dir.exists())
        return false;
    bool all = true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        // The link test comes first because isDir follows links and would send the recursion into
        // the target. The deletion stands left of && so that it still runs after an earlier
        // failure.
        if (e.isSymLink() || !e.isDir())
            all = QFile::remove(e.filePath()) && all;
        else
            all = DeleteFolderFiles(e.filePath()) && all;
    }
    return all;
}

} // namespace html
