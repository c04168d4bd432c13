/*
 * Answers which open document to act on by asking the installed host for its MDI children, and
 * also builds file names and stores string lists. The searches by path, serial and title share one
 * walk, which starts at the active child and follows next siblings. The host pointer is what ties
 * the calls together: without a host, the searches give null or 0. The name functions work on
 * strings alone, except the one for temporary names, which leaves a file on disk.
 */
#include "layout/opendocs.h"

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "docfile/zeldoc.h"
#include "framework/profile.h"

namespace {

// Gives back a reference, so SetMdiHost assigns through it.
TCMdiHost*& Host()
{
    static TCMdiHost* host = nullptr;
    return host;
}

// Paths from documents may use either separator; the name is what follows the last one.
qsizetype LastSeparator(const QString& path)
{
    // lastIndexOf gives -1 for a separator that is absent, so a bare name yields -1 and the
    // callers' mid(-1 + 1) takes the whole string.
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

QString DocumentKey(CZelDoc* doc) { return doc->GetPathName().isEmpty() ? doc->GetTitle() : doc->GetPathName(); }

// Walks the children from the active one; stops at a child without a document.
template <typename Match>
CZelDoc* FindChild(Match match, bool activate)
{
    TCMdiHost* host = Host();
    if (!host)
        return nullptr;
    for (TCMdiChild* child = host->GetActiveChild(); child; child = host->GetNextSibling(child)) {
        CZelDoc* doc = host->GetChildDocument(child);
        if (!doc)
            return nullptr;
        if (match(doc)) {
            if (activate)
                host->ActivateChild(child);
            return doc;
        }
    }
    return nullptr;
}

} // namespace

TCMdiHost* SetMdiHost(TCMdiHost* host)
{
    TCMdiHost* old = Host();
    Host() = host;
    return old;
}

TCMdiHost* GetMdiHost() { return Host(); }

CZelDoc* GetActiveZelDoc()
{
    TCMdiHost* host = Host();
    if (!host)
        return nullptr;
    // An active child without a document does not settle the answer; it falls through to the last
    // active view.
    if (TCMdiChild* child = host->GetActiveChild())
        if (CZelDoc* doc = host->GetChildDocument(child))
            return doc;
    return host->GetLastActiveViewDocument();
}

CZelDoc* FindOpenDocumentByPath(const QString& path, bool activate)
{
    return FindChild([&](CZelDoc* doc) { return DocumentKey(doc).compare(path, Qt::CaseInsensitive) == 0; },
        activate);
}

CZelDoc* FindOpenDocumentBySerial(uint32_t serial, bool activate)
{
    // The match may use Host() untested, since FindChild calls it only once it has a host.
    return FindChild([&](CZelDoc* doc) { return Host()->GetDocumentSerial(doc) == serial; }, activate);
}

uint32_t GetOpenDocumentSerial(const QString& path)
{
    CZelDoc* doc = FindOpenDocumentByPath(path, false);
    return doc ? Host()->GetDocumentSerial(doc) : 0;
}

// Drops the folder and compares the rest with titles: "/somewhere/UNTITLED1" finds an unsaved
// "Untitled1".
int FindOpenDocumentByName(const QString& path)
{
    QString name = path.mid(LastSeparator(path) + 1);
    CZelDoc* doc = FindChild(
        [&](CZelDoc* d) {
            return d->GetPathName().isEmpty() && d->GetTitle().compare(name, Qt::CaseInsensitive) == 0;
        },
        false);
    return doc ? 1 : 0;
}

TCMdiChild* GetFirstMdiChild() { return Host() ? Host()->GetActiveChild() : nullptr; }

CZelDoc* NextMdiChildDocument(TCMdiChild*& child)
{
    if (!child || !Host())
        return nullptr;
    // The document is read before child moves on. Null can mean a child without a document as well
    // as the end, so a loop has to test child, not the result.
    CZelDoc* doc = Host()->GetChildDocument(child);
    child = Host()->GetNextSibling(child);
    return doc;
}

int CopyFileNameFromPath(const QString& path, char16_t* buffer, int length)
{
    QString name = path.mid(LastSeparator(path) + 1);
    if (buffer && length > 0) {
        // One unit is held back for the terminator; with length 1, n is 0 and the buffer becomes
        // an empty string.
        qsizetype n = std::min<qsizetype>(name.size(), length - 1);
        for (qsizetype i = 0; i < n; ++i)
            buffer[i] = name[i].unicode();
        buffer[n] = 0;
    }
    return name.isEmpty() ? 0 : 1;
}

QString GetFileExtension(const QString& name)
{
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Index 0 is a leading full stop and -1 is none.
    if (dot < 1)
        return {};
    return name.mid(dot + 1);
}

int ChangeFileExtension(QString& path, const QString& name)
{
    if (path.isEmpty())
        return 0;
    // name may be a bare extension or a whole file name: "mrt" and "x.y.mrt" both give "mrt".
    qsizetype nameDot = name.lastIndexOf(QLatin1Char('.'));
    QString ext = nameDot < 0 ? name : name.mid(nameDot + 1);
    if (path.lastIndexOf(QLatin1Char('.')) < 1)
        path += QLatin1Char('.') + ext;
    path.truncate(path.lastIndexOf(QLatin1Char('.')));
    if (!ext.isEmpty())
        path += QLatin1Char('.') + ext;
    return 1;
}

int MakeTempFileName(QString& path)
{
    QString folder = QDir::tempPath();
    if (folder.isEmpty() || folder.size() > 260)
        return 0;
    // mkstemp overwrites the six X characters in place, so it needs a writable array, and path is
    // read from that array afterwards.
    QByteArray templ = QFile::encodeName(QDir(folder).filePath(QStringLiteral("zelXXXXXX")));
    int fd = mkstemp(templ.data());
    if (fd < 0)
        return 0;
    // The file stays (empty, readable and writable by the user alone), so no other process can
    // take the name between now and the caller's own open of it.
    close(fd);
    path = QFile::decodeName(templ);
    return 1;
}

void LoadProfileList(QStringList& list, const QString& section)
{
    int count = fw::GetProfileInt(section, QStringLiteral("ItemCount"), 0);
    for (int i = 0; i < count; ++i)
        list.append(fw::GetProfileString(section, QString::number(i)));
}

void SaveProfileList(const QStringList& list, const QString& section)
{
    // Entries of a longer earlier list are not removed here, but loading stops at ItemCount and
    // passes them by.
    fw::WriteProfileInt(section, QStringLiteral("ItemCount"), int(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        fw::WriteProfileString(section, QString::number(i), list[i]);
}

QString FileUrlToPath(const QString& url)
{
    static const QString kScheme = QStringLiteral("file:///");
    qsizetype at = url.indexOf(kScheme);
    if (at < 0)
        return url;
    QString path = url.mid(at + kScheme.size());
    // "C|/x" and "C:/x" both become "C:\x"; percent escapes stay as they are.
    bool drive = path.size() >= 2 && path[0].isLetter() && (path[1] == QLatin1Char('|') || path[1] == QLatin1Char(':'));
    if (!drive)
        return QLatin1Char('/') + path; // a Unix path keeps its root and its slashes
    path[1] = QLatin1Char(':');
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}
