// Download of one HTTP URL into a file (one redirect followed by hand) and the title of an HTML
// file on disk.
#include "webtools.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

#include "framework/codepage.h"
#include "webtools/textconv_p.h"
#include "webtools/waitcursor_p.h"

namespace {

constexpr char kAccept[] = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
constexpr char kUserAgent[] = "Quillnestor";

QString DiskPath(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

// An absolute http URL with a host, or an invalid URL.
QUrl HttpUrl(const QUrl& url)
{
    if (!url.isValid() || url.scheme().compare(u"http", Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return {};
    return url;
}

bool IsRedirect(int status) { return status == 301 || status == 302 || status == 303; }

// One GET request run to its end on a local event loop. The first answer's status decides, once
// the headers are in, whether the body is wanted; a wanted body is written as it arrives.
class Request {
public:
    enum class Body { SaveUnlessHandled, SaveOnly200 };

    Request(QNetworkAccessManager& manager, const QUrl& url, Body body, QSaveFile& file)
        : m_body(body), m_file(file)
    {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", kAccept);
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setTransferTimeout(kXgDownloadStallMs);
        m_reply = manager.get(request);
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, [this] { OnHeaders(); });
        QObject::connect(m_reply, &QNetworkReply::readyRead, [this] { OnData(); });
        QObject::connect(m_reply, &QNetworkReply::finished, &m_loop, &QEventLoop::quit);
    }
    ~Request() { delete m_reply; }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Runs the request; the status of the answer (0 without one) and whether its body was saved.
    void Run()
    {
        if (!m_reply->isFinished())
            m_loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!m_decided)
            OnHeaders();
        if (m_result == 0 && m_saving)
            OnData();
        // An answer cut short, or no answer at all, is a failure of the transfer.
        const QNetworkReply::NetworkError e = m_reply->error();
        const bool httpAnswer = (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
                                (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
        if (m_result == 0 && !m_unwanted && e != QNetworkReply::NoError && !(httpAnswer && m_status > 0))
            m_result = kXgInternetError;
        // A body shorter than the length its answer announced was cut short, even when the
        // network layer took the early close for a normal end (seen under load): the target
        // must not be replaced by the part. A compressed body's length is the compressed one.
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        const QByteArray coding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (m_result == 0 && m_saving && length.isValid() && (coding.isEmpty() || coding == "identity") &&
            m_written < length.toLongLong())
            m_result = kXgInternetError;
    }

    int Status() const { return m_status; }
    // Nonzero when the transfer ended on its own failure (a code of the result table).
    int Result() const { return m_result; }
    bool Saving() const { return m_saving; }
    QByteArray Location() const { return m_reply->rawHeader("Location"); }

private:
    void OnHeaders()
    {
        if (m_decided)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        m_decided = true;
        m_status = status.toInt();
        const bool handled = m_status == 401 || IsRedirect(m_status);
        if (m_body == Body::SaveOnly200 ? m_status != 200 : handled) {
            m_unwanted = true;
            Abort();
            return;
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kXgMaxDownloadBytes) {
            Fail(kXgDownloadError);
            return;
        }
        if (!m_file.open(QIODevice::WriteOnly)) {
            Fail(kXgCannotCreateFile);
            return;
        }
        m_saving = true;
    }

    void OnData()
    {
        if (!m_decided)
            OnHeaders();
        if (!m_saving || m_result != 0)
            return;
        const QByteArray data = m_reply->readAll();
        m_written += data.size();
        if (m_written > kXgMaxDownloadBytes) {
            Fail(kXgDownloadError);
            return;
        }
        if (m_file.write(data) != data.size())
            Fail(kXgCannotCreateFile);
    }

    void Fail(int result)
    {
        m_result = result;
        Abort();
    }

    void Abort()
    {
        if (!m_reply->isFinished())
            m_reply->abort();
    }

    Body m_body;
    QSaveFile& m_file;
    QNetworkReply* m_reply = nullptr;
    QEventLoop m_loop;
    bool m_decided = false;
    bool m_saving = false;
    bool m_unwanted = false; // the status alone answers; the body was not read
    int m_status = 0;
    int m_result = 0;
    qint64 m_written = 0;
};

int Download(const QString& urlText, const QString& localPath)
{
    const QUrl url = HttpUrl(QUrl(urlText.trimmed(), QUrl::TolerantMode));
    if (url.isEmpty())
        return kXgBadUrl;
    if (!QCoreApplication::instance())
        return kXgInternetError;
    QNetworkAccessManager manager;
    manager.setAutoDeleteReplies(false);
    QSaveFile file(DiskPath(localPath));
    int result = 0;
    {
        Request first(manager, url, Request::Body::SaveUnlessHandled, file);
        first.Run();
        if (first.Result() != 0) {
            result = first.Result();
        } else if (first.Status() == 401) {
            return kXgUnauthorized;
        } else if (IsRedirect(first.Status())) {
            const QByteArray location = first.Location().trimmed();
            if (location.isEmpty())
                return kXgRedirectWithoutLocation;
            QUrl target(QString::fromUtf8(location), QUrl::TolerantMode);
            if (!target.isValid())
                return kXgBadRedirectTarget;
            // A target given relative to the request stands for the URL it names.
            if (target.isRelative())
                target = url.resolved(target);
            if (target.scheme().compare(u"http", Qt::CaseInsensitive) != 0)
                return kXgRedirectNotHttp;
            if (target.host().isEmpty())
                return kXgBadRedirectTarget;
            Request second(manager, target, Request::Body::SaveOnly200, file);
            second.Run();
            if (second.Result() != 0)
                result = second.Result();
            else if (second.Status() != 200)
                return kXgRedirectFailed;
            else
                result = 200;
        } else {
            result = first.Status();
        }
    }
    if (result < 0) {
        file.cancelWriting();
        return result;
    }
    if (!file.isOpen() && !file.open(QIODevice::WriteOnly))
        return kXgCannotCreateFile;
    return file.commit() ? result : kXgCannotCreateFile;
}

// The encoding a page declares in a meta element near its start; empty when none.
QByteArray DeclaredCharset(const QByteArray& head)
{
    static const QRegularExpression meta(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = meta.match(QString::fromLatin1(head));
    return m.hasMatch() ? m.captured(1).toLatin1().toLower() : QByteArray();
}

bool IsKoreanLabel(const QByteArray& label)
{
    static const char* const labels[] = {"euc-kr", "cseuckr", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601", "ksc_5601",
                                         "korean", "iso-ir-149", "csksc56011987", "cp949", "windows-949", "uhc"};
    for (const char* l : labels)
        if (label == l)
            return true;
    return false;
}

// The title's bytes as text: by the declared charset, else UTF-8 when they are valid UTF-8, else
// the Korean code page.
QString DecodeTitle(const QByteArray& bytes, const QByteArray& charset)
{
    if (!charset.isEmpty() && !charset.startsWith("utf-16") && !charset.startsWith("utf-32")) {
        if (IsKoreanLabel(charset))
            return fw::AnsiToUnicode(bytes);
        QStringDecoder declared(charset.constData());
        if (declared.isValid()) {
            const QString text = declared.decode(bytes);
            if (!declared.hasError())
                return text;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fw::AnsiToUnicode(bytes);
}

QString TrimmedWhite(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    auto white = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; };
    while (b < e && white(text.at(b)))
        ++b;
    while (e > b && white(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

// Reads bytes one at a time, watching tags for a target text ("<TITLE", then "</TITLE").
class TitleScanner {
public:
    // Feeds one byte; true once the end tag was read.
    bool Feed(uint8_t b)
    {
        const QByteArray target = m_collecting ? QByteArrayLiteral("</TITLE") : QByteArrayLiteral("<TITLE");
        if (b == '<')
            m_inTag = true;
        bool matched = false;
        if (m_collecting) {
            if (!m_inTag) {
                if (b >= 0x20)
                    m_text += char(b);
            } else if (b > 0x20) {
                const char up = (b >= 'a' && b <= 'z') ? char(b - 32) : char(b);
                m_text += up;
                matched = Match(up, target);
            }
        } else if (m_inTag && b > 0x20 && b <= 0x7F) {
            matched = Match((b >= 'a' && b <= 'z') ? char(b - 32) : char(b), target);
        }
        if (b == '>')
            m_inTag = false;
        if (!matched)
            return false;
        m_token.clear();
        if (m_collecting)
            return true;
        m_collecting = true;
        return false;
    }

    const QByteArray& Collected() const { return m_text; }

private:
    bool Match(char c, const QByteArray& target)
    {
        m_token += c;
        if (!target.startsWith(m_token))
            m_token.clear();
        return m_token == target;
    }

    bool m_collecting = false;
    bool m_inTag = false;
    QByteArray m_token;
    QByteArray m_text;
};

} // namespace

int XgDownLoadFromURL(const QString& url, const QString& localPath)
{
    webtools::WaitCursor wait;
    return Download(url, localPath);
}

int XgExtractHtmlTitle(const QString& htmlPath, QString& title)
{
    title.clear();
    QFile file(DiskPath(htmlPath));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The encoding is looked for where a page declares it, in its first few kilobytes.
    const QByteArray head = file.peek(8192);
    TitleScanner scanner;
    bool found = false;
    char buffer[4096];
    for (qint64 n; !found && (n = file.read(buffer, sizeof buffer)) > 0;)
        for (qint64 i = 0; i < n && !found; ++i)
            found = scanner.Feed(uint8_t(buffer[i]));
    file.close();
    if (!found)
        return 0;
    QByteArray text = scanner.Collected();
    const qsizetype close = text.indexOf('>');
    if (close < 0)
        return 0;
    text = text.mid(close + 1);
    const qsizetype end = text.lastIndexOf("</TITLE");
    if (end >= 0)
        text.truncate(end);
    QString decoded;
    XgHtmlDecodeTextData(TrimmedWhite(DecodeTitle(text, DeclaredCharset(head))), decoded, 0);
    title = TrimmedWhite(decoded);
    return 1;
}
