// Addresses, paths and temporary files for the HTML reader and writer: the root of a location,
// joining a relative reference to a base, URL parsing, case-blind search of ASCII keys, and the
// private temporary folder of HTML work. User-interface thread.
#pragma once

#include <memory>

#include <QString>
#include <QStringView>

class QTemporaryFile;

namespace html {

// Service types of a parsed address.
inline constexpr int kServiceFtp = 1;
inline constexpr int kServiceHttp = 3;
inline constexpr int kServiceFile = 4097;
inline constexpr int kServiceHttps = 4107;

// The root of a URL or path: for "scheme://host/..." the text up to the first "/" after the host
// (the text plus "/" without one); a drive path's first three characters; for "\\server\..." the
// text up to the backslash after the server name (plus one without it); for an absolute path of
// this system "/"; else empty.
QString GetLocationRoot(const QString& location);
// A relative reference joined to a base: "../" (or "..\") climbs one level of the base, "./"
// (".\") is dropped, and one of two separators meeting at the join goes.
QString CombinePath(const QString& base, const QString& relative);
// "http://", "https://", "ftp://" (any case) or two backslashes.
bool IsUrlOrUncPath(QStringView text);
bool FileExists(const QString& path);

struct ParsedUrl {
    int service = 0;
    QString server;
    QString object; // the path and what follows it, as the canonical address writes it
    int port = 0;
    QString user;
    QString password;
};
// Parses an absolute address; 0 when it is none (no scheme, no host for a web address), else 1.
int ParseCanonicalUrl(const QString& url, ParsedUrl& out);

// The index of pattern in text from `start` up to `end` (-1: the end), comparing A-Z and a-z
// without case and every other character exactly; -1 when absent, for an empty pattern or a
// start outside the text.
qsizetype FindNoCase(QStringView text, QStringView pattern, qsizetype start = 0, qsizetype end = -1);

// The program's temporary folder, without a trailing separator.
QString GetTempFolder();
// A new empty file, created and kept open, named "qkword" and a unique ending, in `folder` or,
// for an empty folder, in this process's private temporary folder (mode 0700, made on first use,
// removed at exit). Null when it cannot be made. The file goes when the handle does unless its
// owner turns auto-removal off.
std::unique_ptr<QTemporaryFile> MakeTempFilePath(const QString& folder = QString());
// The private temporary folder of HTML work (made on first use); empty when it cannot be made.
QString PrivateTempFolder();
// Deletes every file in the folder and its subfolders, the folders themselves kept; a symbolic
// link is removed as a link and never followed. True when every deletion succeeded.
bool DeleteFolderFiles(const QString& folder);

} // namespace html
