// webtools: free functions (prefix Xg) that a web-page tool uses on local paths and URLs, on the
// numbers, colours and character entities of HTML text, and to download a URL and read an HTML
// file's title. Texts are UTF-16 (QString); results go into the caller's QString. No function keeps
// state between calls; none shows a message. User-interface thread (downloads block it while
// they run, with user input held back).
//
// Text rules work on Windows-style paths ("\" separators, "C:" drives) exactly as written; the
// functions that touch the disk accept "\" or "/" and never follow a symbolic link when they copy
// or delete.
#pragma once

#include <cstdint>

#include <QString>

class QWidget;

#define WEBTOOLS_API __attribute__((visibility("default")))

// Buffers that the buffer forms write into hold this many UTF-16 units, the null included.
inline constexpr int kXgMaxPath = 260;

// Paths and files.
WEBTOOLS_API void XgAppendSlash(QString& path);
// The caller provides room for one more unit after the text.
WEBTOOLS_API void XgAppendSlash(char16_t* path);
WEBTOOLS_API void XgSubtractSlash(QString& path);
WEBTOOLS_API QString XgGetValidPath(const QString& path);
WEBTOOLS_API void XgConvertSlashToLocal(const QString& text, QString& out);
WEBTOOLS_API void XgConvertSlashToInternet(const QString& text, QString& out);
WEBTOOLS_API int XgIsValidFileName(const QString& name);
WEBTOOLS_API int XgCutoffEndDots(QString& text);
WEBTOOLS_API int XgGetFileExist(const QString& path);
WEBTOOLS_API int XgGetDirectoryExist(const QString& path);
WEBTOOLS_API void XgGetFolderName(const QString& path, QString& out);
WEBTOOLS_API void XgGetDrvPath(QString& path);
WEBTOOLS_API int XgGetFileObjExt(const QString& name, QString& out);
// path is a buffer of kXgMaxPath units; a result that would not fit leaves it unchanged.
WEBTOOLS_API void XgChangeExt(char16_t* path, const char16_t* extension);
WEBTOOLS_API void XgGetUsableImagePath(const QString& folder, const QString& imagePath, QString& out);
WEBTOOLS_API void XgCombinePath(const QString& base, const QString& relative, QString& out);
WEBTOOLS_API void XgGetRelativePath(const QString& baseFolder, const QString& target, QString& out);
// The folder browser (a dialog of the dialog runner, template kXgFolderBrowserTemplate): 1 and
// the chosen folder with "\" appended, or 0 with the folder left as it was (minus one trailing "\").
WEBTOOLS_API int XgGetPath(const QString& title, QString& folder, QWidget* owner);
WEBTOOLS_API int XgGetPath(const QString& title, QString& folder);
WEBTOOLS_API int XgCopyFolder(const QString& source, const QString& destination);
WEBTOOLS_API int XgRecCopyFile(const QString& source, const QString& destination);
WEBTOOLS_API int XgDeleteFolder(const QString& folder);
WEBTOOLS_API int XgRecDeleteFolder(const QString& folder);

// Numbers, colours and entities. A COLORREF is 0x00BBGGRR.
WEBTOOLS_API uint32_t XgHexStrToNumber(const QString& text);
WEBTOOLS_API uint32_t XgStrToNumber(const QString& text);
WEBTOOLS_API uint32_t XgStrToColor(const QString& text);
// out = the referenced character (a surrogate pair above U+FFFF; U+FFFD for a value that is no
// character); 0 and out untouched when the code is 0.
WEBTOOLS_API int XgSharpHexStrToChar(const QString& code, QString& out);
WEBTOOLS_API int XgSharpStrToChar(const QString& code, QString& out);
WEBTOOLS_API void XgHtmlEncodeTextData(const QString& text, QString& out, int spaceFlag, int unused = 0);
WEBTOOLS_API int XgHtmlDecodeTextData(const QString& text, QString& out, int keepLines);
WEBTOOLS_API int XgHtmlDecodeTextData(const QString& text, QString& out);
// Percent escapes decoded as UTF-8 bytes (invalid sequences become U+FFFD).
WEBTOOLS_API void XgUrlDecodeTextData(const QString& text, QString& out);

// Download and title.
inline constexpr int kXgBadUrl = -1;
inline constexpr int kXgUnauthorized = -2;
inline constexpr int kXgRedirectWithoutLocation = -3;
inline constexpr int kXgBadRedirectTarget = -4;
inline constexpr int kXgRedirectNotHttp = -5;
inline constexpr int kXgRedirectFailed = -6;
inline constexpr int kXgInternetError = -7;
inline constexpr int kXgDownloadError = -8;
inline constexpr int kXgCannotCreateFile = -10;
// The largest body saved; a larger one gives kXgDownloadError.
inline constexpr int64_t kXgMaxDownloadBytes = int64_t(256) << 20;
// How long a transfer may stand still before it is given up (kXgInternetError).
inline constexpr int kXgDownloadStallMs = 30000;

// The body goes to a temporary file beside the target, renamed over it only when the whole body
// arrived: a failure leaves an existing target as it was.
WEBTOOLS_API int XgDownLoadFromURL(const QString& url, const QString& localPath);
WEBTOOLS_API int XgExtractHtmlTitle(const QString& htmlPath, QString& title);

// The folder browser's record: the dialog shows title and starts at folder; on OK it leaves the
// chosen folder there.
struct XgFolderBrowseRecord {
    QString title;
    QString folder;
    QWidget* owner = nullptr;
};
inline constexpr int kXgFolderBrowserTemplate = 30400;
