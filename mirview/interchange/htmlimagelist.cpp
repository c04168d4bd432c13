/*
 * Finds the web pictures a page's text names, downloads them into a cache folder and tells which
 * file holds which address. Collect scans the text and Add resolves each source, storing a web
 * address together with an empty path at the same index. Download hands both vectors to FetchAll,
 * which fills in the paths that GetCachePath later looks up. The installed service runs Collect
 * and then Download, and the files stay until Clear removes them. FetchAll waits in a local event
 * loop, so its callers block until the transfers end or the page's time is up.
 */
#include "interchange/htmlimagelist.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "interchange/cssvalues.h"
#include "interchange/htmlreaderservices.h"

namespace {

// An address without a scheme fails this test, as ftp and file do. The address resolver, the
// downloader and its redirect handler all decide by it.
bool IsWebScheme(const QString& scheme)
{
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
           || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The value of one attribute in a tag's text (quoted or bare); empty when absent.
QString AttributeOf(const QString& tag, bool source)
{
    // One of three groups takes the value: double-quoted, single-quoted or bare. The name must
    // follow white space or start the text, so data-src is not taken for src.
    static const auto pattern = [](const char* name) {
        return QRegularExpression(QStringLiteral("(?:^|[\\s])%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))")
                                      .arg(QLatin1String(name)),
                                  QRegularExpression::CaseInsensitiveOption);
    };
    static const QRegularExpression src = pattern("src"), background = pattern("background");
    // Most tags name neither: no match is tried on them.
    if (!tag.contains(source ? QLatin1String("src") : QLatin1String("background"), Qt::CaseInsensitive))
        return QString();
    const QRegularExpressionMatch m = (source ? src : background).match(tag);
    if (!m.hasMatch())
        return QString();
    // A group that took part has a start of 0 or more even when it captured nothing, so src=""
    // ends here with an empty value.
    for (int i = 1; i <= 3; ++i)
        if (m.capturedStart(i) >= 0)
            return m.captured(i).trimmed();
    return QString();
}

QString CacheFileName(const QString& address)
{
    const QByteArray hash = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex();
    QString suffix = QFileInfo(QUrl(address).path()).suffix().toLower();
    if (suffix.size() > 5 || !QRegularExpression(QStringLiteral("^[a-z0-9]*$")).match(suffix).hasMatch())
        suffix.clear();
    return QString::fromLatin1(hash) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

// Fetches the addresses whose path is still empty into files of the folder (named with the
// prefix), with the limits in use; a fetched file's path goes into paths, a failed one is removed.
void FetchAll(const QString& folder, const QString& prefix, const std::vector<QString>& addresses,
              std::vector<QString>& paths)
{
    const HtmlDownloadLimits limits = HtmlDownloadLimitsInUse();
    if (folder.isEmpty() || addresses.empty())
        return;
    QNetworkAccessManager manager;
    // Under this policy a redirect waits until redirectAllowed is emitted, which lets the handler
    // below check its target first.
    manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    QEventLoop loop;
    size_t next = 0;
    int running = 0;
    bool stopped = false;
    std::vector<QNetworkReply*> active;
    // Fills the free transfer slots. The finished handler calls it again, so it is a std::function
    // that can be captured by reference. Addresses that are already fetched, not on the web or
    // without a writable file are passed over without taking a slot.
    std::function<void()> startMore = [&] {
        while (!stopped && running < limits.parallel && next < addresses.size()) {
            const size_t index = next++;
            const QUrl url(addresses[index]);
            if (!paths[index].isEmpty() || !IsWebScheme(url.scheme()))
                continue;
            const QString path = QDir(folder).filePath(prefix + CacheFileName(addresses[index]));
            // The file, the refused flag and the byte count are shared by the handlers, which run
            // after this pass of the loop has ended.
            auto file = std::make_shared<QFile>(path);
            if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
                continue;
            file->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            QNetworkRequest request(url);
            request.setTransferTimeout(limits.transferMs);
            request.setMaximumRedirectsAllowed(limits.maxRedirects);
            QNetworkReply* reply = manager.get(request);
            active.push_back(reply);
            ++running;
            auto refused = std::make_shared<bool>(false);
            auto written = std::make_shared<qint64>(0);
            // Redirects stay on the web.
            QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, refused](const QUrl& to) {
                if (IsWebScheme(to.scheme())) {
                    emit reply->redirectAllowed();
                } else {
                    *refused = true;
                    reply->abort();
                }
            });
            // Reports whether a size breaks the limit and ends the transfer if so. The flag is set
            // before abort because abort emits finished, whose handler must already see the
            // refusal. Exactly maxBytes still passes; one byte more does not.
            const auto overCap = [reply, refused, limits](qint64 bytes) {
                if (bytes <= limits.maxBytes)
                    return false;
                *refused = true;
                reply->abort();
                return true;
            };
            // A declared length over the limit stops the transfer early. The header may be absent
            // or wrong, so the bytes are also counted as they arrive.
            QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, overCap] {
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                if (length.isValid())
                    overCap(length.toLongLong());
            });
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file, written, refused, overCap] {
                if (*refused)
                    return;
                const QByteArray bytes = reply->readAll();
                // Checked before writing, so the file itself never grows past the limit.
                if (overCap(*written + bytes.size()))
                    return;
                *written += bytes.size();
                file->write(bytes);
            });
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, file, written, refused, overCap, index, path] {
                // Takes the bytes no readyRead has delivered yet, under the same limit.
                if (!*refused && reply->isOpen()) {
                    const QByteArray rest = reply->readAll();
                    if (!overCap(*written + rest.size()))
                        file->write(rest);
                }
                file->close();
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // The path is recorded for a complete 2xx answer alone. In other cases it stays
                // empty and the partial file is removed, so a path in the list stands for a whole
                // download.
                if (!*refused && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
                    paths[index] = path;
                else
                    QFile::remove(path);
                active.erase(std::remove(active.begin(), active.end(), reply), active.end());
                // The reply is still emitting this signal, so it cannot be deleted directly.
                reply->deleteLater();
                --running;
                // The slot just freed goes to the next address; when nothing is running after
                // that, the wait is over.
                startMore();
                if (running == 0)
                    loop.quit();
            });
        }
    };
    startMore();
    // Nothing was started, so no finished signal would end the loop and it would wait for the
    // deadline.
    if (running == 0)
        return;
    // The page's time: whatever is still running is given up.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        // Set before the aborts: each one runs the finished handler, which would otherwise start
        // the next address. The replies are copied because that handler also erases from active.
        stopped = true;
        const std::vector<QNetworkReply*> left = active;
        for (QNetworkReply* reply : left)
            reply->abort();
        loop.quit();
    });
    deadline.start(limits.pageMs);
    // Keyboard and mouse events are held back during the wait, so no user command runs in the
    // middle of a page read.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The handlers refer to this call's local variables, so no transfer may go on after it
    // returns.
    stopped = true;
    const std::vector<QNetworkReply*> left = active;
    for (QNetworkReply* reply : left)
        reply->abort();
}

} // namespace

int ResolvePictureUrl(CZelDoc* doc, const QString& source, QString& address)
{
    address.clear();
    QString base;
    int baseKind = 0;
    if (doc)
        doc->GetBaseLocation(base, baseKind);
    const QString src = source.trimmed();
    QUrl url(src);
    // A drive path parses with a one-letter scheme: C:/x.gif resolves to itself even against a web
    // base and ends in the final 0.
    if (url.scheme().size() <= 1) {
        // Relative (or a drive path): against a web base it names a web address.
        const QUrl baseUrl(base);
        if (!IsWebScheme(baseUrl.scheme()) && baseUrl.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0)
            return 0;
        QString relative = src;
        if (relative.startsWith(QLatin1String("./")) || relative.startsWith(QLatin1String(".\\")))
            relative = relative.mid(2);
        url = baseUrl.resolved(QUrl(relative));
    }
    if (!url.isValid())
        return 0;
    if (IsWebScheme(url.scheme())) {
        // The encoded form is what the list stores and compares, so a lookup has to use an address
        // resolved through this function.
        address = url.toString(QUrl::FullyEncoded);
        return 1;
    }
    if (url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0) {
        address = url.toString(QUrl::FullyEncoded);
        return 2;
    }
    return 0;
}

HtmlDownloadLimits& HtmlDownloadLimitsInUse()
{
    static HtmlDownloadLimits limits;
    return limits;
}

CHtmlImageList* HtmlImageListOf(CZelDoc* doc)
{
    return doc ? doc->GetHtmlImageList() : nullptr;
}

QString HtmlPictureCacheFolder()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (root.isEmpty())
        return QString();
    const QString folder = QDir(root).filePath(QStringLiteral("html-pictures"));
    // mkpath also succeeds for a folder that already exists, so the checks and permissions below
    // apply to an old folder as well as a new one.
    if (!QDir().mkpath(folder))
        return QString();
    // Only a folder of this user's own, not a link, is written into.
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != uint(getuid()))
        return QString();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return info.absoluteFilePath();
}

// Starts by clearing, which also deletes the files of the page before. One pass reads the tags, a
// second the CSS backgrounds; a "<" that is never closed ends the first pass but not the second.
int CHtmlImageList::Collect(const QString& text, CZelDoc* doc)
{
    Clear();
    qsizetype at = 0;
    while ((at = text.indexOf(QLatin1Char('<'), at)) >= 0) {
        const qsizetype end = text.indexOf(QLatin1Char('>'), at + 1);
        if (end < 0)
            break;
        const QString tag = text.mid(at + 1, end - at - 1);
        at = end + 1;
        if (tag.isEmpty() || tag.at(0).isSpace() || tag.at(0) == QLatin1Char('!'))
            continue;
        // The size test protects at(3). A tag other than IMG is read for its background attribute
        // instead, and Add ignores the empty result when there is none.
        const bool image = tag.size() > 3 && tag.left(3).compare(QLatin1String("IMG"), Qt::CaseInsensitive) == 0
                           && tag.at(3).isSpace();
        Add(AttributeOf(tag, image), doc);
    }
    // Pictures that style attributes and style sheets give with url(...).
    static const QRegularExpression property(QStringLiteral("background(?:-image)?\\s*:"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatchIterator it = property.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype end = m.capturedEnd();
        // The value runs to the first delimiter: from "background:url(a.gif) no-repeat;color:red"
        // the part "url(a.gif) no-repeat" is passed on.
        while (end < text.size() && !QStringView(u";}><\n").contains(text.at(end)))
            ++end;
        Add(css::BackgroundUrl(QStringView(text).mid(m.capturedEnd(), end - m.capturedEnd())), doc);
    }
    return GetCount();
}

void CHtmlImageList::Add(const QString& source, CZelDoc* doc)
{
    QString address;
    if (!source.isEmpty() && ResolvePictureUrl(doc, source, address) == 1 && !address.isEmpty()
        && std::find(m_addresses.begin(), m_addresses.end(), address) == m_addresses.end()) {
        // The two vectors grow together and are matched by index, so an address must never be
        // added without its path slot.
        m_addresses.push_back(address);
        m_cachePaths.emplace_back();
    }
}

// Entries that already have a path are skipped, so a second call tries just those that failed or
// were not reached.
void CHtmlImageList::Download()
{
    FetchAll(HtmlPictureCacheFolder(), QString(), m_addresses, m_cachePaths);
}

QString DownloadUrlToTempFile(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || !IsWebScheme(parsed.scheme()))
        return QString();
    // A name of its own, so a picture of the same address in the list keeps its file.
    const std::vector<QString> addresses{url};
    // FetchAll writes by address index, so the result slot must exist beforehand; it stays empty
    // on failure.
    std::vector<QString> paths(1);
    FetchAll(HtmlPictureCacheFolder(), QStringLiteral("t-"), addresses, paths);
    return paths[0];
}

QString CHtmlImageList::GetCachePath(const QString& address) const
{
    for (size_t i = 0; i < m_addresses.size(); ++i)
        if (m_addresses[i] == address)
            return m_cachePaths[i];
    return QString();
}

void CHtmlImageList::Clear()
{
    for (const QString& path : m_cachePaths)
        if (!path.isEmpty())
            QFile::remove(path);
    m_addresses.clear();
    m_cachePaths.clear();
}

void InstallHtmlImageListServices()
{
    HtmlReaderServices().scanPictures = [](TCZelOp* op, const QString& text) {
        CZelDoc* doc = op ? op->GetDocument() : nullptr;
        CHtmlImageList* list = HtmlImageListOf(doc);
        // A count of zero skips the download, so a page without web pictures does not even create
        // the cache folder.
        if (list && list->Collect(text, doc))
            list->Download();
    };
}
