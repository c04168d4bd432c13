/*
 * Runs XgDownLoadFromURL against a local HTTP server and XgExtractHtmlTitle against small files on
 * disk, checking both the returned code and the resulting bytes or title. A test first stores
 * answers by path with Set, then calls the downloader, which blocks its own thread while the
 * server thread accepts, looks the path up and replies. The two threads share the answer table and
 * the last request under a mutex, and the stop flag and connection count as atomics. The fixture
 * gives each download test a fresh server and folder, so answers and files do not carry over.
 */
#include "webtools.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) in a thread of its own, answering
// each connection from a table of paths; every wait is bounded.
class TestServer {
public:
    // Handle works out a missing Content-Length from the whole body, before cutAfter is applied,
    // so a cut answer still announces its full length.
    struct Answer {
        std::string head; // status line and headers, without the blank line
        std::string body;
        size_t cutAfter = std::string::npos; // close the connection after this many body bytes
    };

    // On failure the port stays 0 and no thread starts; the fixture's SetUp turns that into a test
    // failure.
    TestServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, which getsockname reads back below; parallel
        // runs therefore do not collide.
        a.sin_port = 0;
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TestServer()
    {
        // The order matters: the flag ends the loop in Serve, join waits for the answer in
        // progress, and only then is the socket closed, so the thread never polls a closed
        // descriptor.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }

    int Port() const { return m_port; }
    QString Url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path)); }
    void Set(const std::string& path, Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers[path] = std::move(answer);
    }
    int Connections() const { return m_connections; }
    std::string LastRequest()
    {
        std::lock_guard lock(m_mutex);
        return m_lastRequest;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // The 50 ms limit brings the loop back to m_stop; a plain blocking accept would leave
            // the destructor stuck in join.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            // Counted before the answer is sent, so once a client has its answer the count already
            // includes it.
            ++m_connections;
            Handle(c);
            ::close(c);
        }
    }

    void Handle(int c)
    {
        std::string request;
        char buffer[4096];
        // A GET has no body, so the blank line ends the request. A client that is silent for 5
        // seconds or closes early gets no answer.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return;
            const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, size_t(n));
        }
        // For "GET /ok HTTP/1.1" the blanks are at 3 and 7, so the path is the 3 characters from
        // index 4, "/ok".
        const size_t sp1 = request.find(' ');
        const size_t sp2 = request.find(' ', sp1 + 1);
        const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        Answer answer{"HTTP/1.1 404 Not Found", "no such path"};
        {
            std::lock_guard lock(m_mutex);
            m_lastRequest = request;
            // The answer is copied under the lock, so the slow sending below does not block Set or
            // LastRequest.
            if (auto it = m_answers.find(path); it != m_answers.end())
                answer = it->second;
        }
        std::string out = answer.head;
        if (answer.head.find("Content-Length") == std::string::npos)
            out += "\r\nContent-Length: " + std::to_string(answer.body.size());
        out += "\r\nConnection: close\r\n\r\n";
        // With cutAfter left at npos, substr yields the whole body.
        out += answer.body.substr(0, answer.cutAfter);
        for (size_t done = 0; done < out.size();) {
            // MSG_NOSIGNAL turns a write to a connection the client has dropped into an error;
            // otherwise SIGPIPE would end the test program. The downloader does drop connections,
            // for instance after a 401.
            const ssize_t n = ::send(c, out.data() + done, out.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += size_t(n);
        }
        ::shutdown(c, SHUT_WR);
        // Let the client read everything before the socket closes.
        pollfd p{c, POLLIN, 0};
        while (::poll(&p, 1, 2000) > 0 && ::recv(c, buffer, sizeof buffer, 0) > 0) {
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
    // Guards m_answers and m_lastRequest, which the test thread and the server thread both use.
    std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::string m_lastRequest;
};

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class XgDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(server.Port(), 0);
        target = dir.filePath(QStringLiteral("page.htm"));
    }
    // The folder holds nothing but the target (no temporary file left behind).
    void ExpectOnlyTarget()
    {
        // QSaveFile writes to a temporary file beside its target, so a leftover would appear in
        // this listing.
        const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(names, QStringList{QStringLiteral("page.htm")});
    }

    TestServer server;
    QTemporaryDir dir;
    QString target;
};

TEST_F(XgDownload, SavesTheAnswerAndFollowsOneRedirect)
{
    server.Set("/ok", {"HTTP/1.1 200 OK", "hello body"});
    EXPECT_EQ(XgDownLoadFromURL(server.Url("/ok"), target), 200);
    EXPECT_EQ(Read(target), QByteArray("hello body"));
    const std::string request = server.LastRequest();
    EXPECT_NE(request.find("GET /ok HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(request.find("Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"), std::string::npos);
    EXPECT_NE(request.find("User-Agent: Quillnestor\r\n"), std::string::npos);

    // The redirect has a body of its own, "moved", which must not reach the target; the result is
    // the second answer's 200, not 302.
    server.Set("/moved", {"HTTP/1.1 302 Found\r\nLocation: " + server.Url("/new").toStdString(), "moved"});
    server.Set("/new", {"HTTP/1.1 200 OK", "new body"});
    EXPECT_EQ(XgDownLoadFromURL(server.Url("/moved"), target), 200);
    EXPECT_EQ(Read(target), QByteArray("new body"));

    // A target named relative to the request.
    server.Set("/relative", {"HTTP/1.1 301 Moved Permanently\r\nLocation: /ok", ""});
    EXPECT_EQ(XgDownLoadFromURL(server.Url("/relative"), target), 200);
    EXPECT_EQ(Read(target), QByteArray("hello body"));

    // Any other status saves its page and is the result; a backslash path names the same file.
    server.Set("/gone", {"HTTP/1.1 404 Not Found", "error page"});
    QString backslashed = target;
    backslashed.replace(u'/', u'\\');
    EXPECT_EQ(XgDownLoadFromURL(server.Url("/gone"), backslashed), 404);
    EXPECT_EQ(Read(target), QByteArray("error page"));
    ExpectOnlyTarget();
}

TEST_F(XgDownload, FailuresLeaveTheTargetAsItWas)
{
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The explicit length of 14 is 12 letters and blank plus the NUL and 0xFF; without it the
    // array would stop at the NUL.
    const QByteArray oldBytes("old contents\x00\xff", 14);
    old.write(oldBytes);
    old.close();

    // Only one redirect is followed: the second answer is again a 302, and anything but 200 there
    // gives kXgRedirectFailed.
    server.Set("/moved", {"HTTP/1.1 302 Found\r\nLocation: " + server.Url("/moved-again").toStdString(), ""});
    server.Set("/moved-again", {"HTTP/1.1 302 Found\r\nLocation: " + server.Url("/ok").toStdString(), ""});
    server.Set("/auth", {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"", "who are you"});
    server.Set("/nolocation", {"HTTP/1.1 302 Found", ""});
    server.Set("/tohttps", {"HTTP/1.1 303 See Other\r\nLocation: https://127.0.0.1/x", ""});
    server.Set("/tobad", {"HTTP/1.1 302 Found\r\nLocation: http://[not a host/x", ""});
    server.Set("/redirect-404", {"HTTP/1.1 302 Found\r\nLocation: " + server.Url("/missing").toStdString(), ""});
    const std::string big(100000, 'b');
    // Sends 3000 of the 100000 announced bytes, so part of the body may already be written when
    // the transfer fails and has to be discarded.
    server.Set("/cut", {"HTTP/1.1 200 OK\r\nContent-Length: 100000", big, 3000});
    // Announces 1 GiB but sends one byte: the announced length alone must cause the refusal.
    server.Set("/huge", {"HTTP/1.1 200 OK\r\nContent-Length: 1073741824", "x", 1});

    struct Case {
        const char* path;
        int result;
    };
    const Case cases[] = {
        {"/moved", kXgRedirectFailed},   {"/auth", kXgUnauthorized},       {"/nolocation", kXgRedirectWithoutLocation},
        {"/tohttps", kXgRedirectNotHttp}, {"/tobad", kXgBadRedirectTarget}, {"/redirect-404", kXgRedirectFailed},
        {"/cut", kXgInternetError},      {"/huge", kXgDownloadError},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XgDownLoadFromURL(server.Url(c.path), target), c.result) << c.path;
        EXPECT_EQ(Read(target), oldBytes) << c.path;
    }
    ExpectOnlyTarget();

    // Only http URLs are fetched: nothing connects for the others.
    const int before = server.Connections();
    const QString refused[] = {QStringLiteral("ftp://127.0.0.1:%1/x").arg(server.Port()), QStringLiteral("not a url"),
                               QStringLiteral("http://"), QStringLiteral("file:///etc/passwd")};
    for (const QString& url : refused)
        EXPECT_EQ(XgDownLoadFromURL(url, target), kXgBadUrl) << url.toStdString();
    EXPECT_EQ(server.Connections(), before);
    EXPECT_EQ(Read(target), oldBytes);
}

TEST_F(XgDownload, UnreachableServerOrUnwritableFolder)
{
    // A port nobody listens on: the connection is refused.
    int port = 0;
    {
        // The inner server is destroyed at the end of this block, which frees a port number that
        // was valid a moment ago.
        TestServer closed;
        port = closed.Port();
    }
    EXPECT_EQ(XgDownLoadFromURL(QStringLiteral("http://127.0.0.1:%1/x").arg(port), target), kXgInternetError);
    EXPECT_FALSE(QFile::exists(target));

    server.Set("/ok", {"HTTP/1.1 200 OK", "hello"});
    // The server answers normally here; the failure comes from opening the file once the headers
    // are in.
    EXPECT_EQ(XgDownLoadFromURL(server.Url("/ok"), dir.filePath(QStringLiteral("no-folder/page.htm"))), kXgCannotCreateFile);
}

// found is the expected return value; where it is 0 the title must come back empty.
struct TitleCase {
    const char* name;
    QByteArray html;
    int found;
    QString title;
};

TEST(XgHtmlTitle, ReadsTheTitleElement)
{
    // Control bytes inside the title are dropped, not turned into blanks, hence "SplitWord".
    // Collecting starts right after "<TITLE", so attributes are gathered too and cut off at the
    // first ">". Bytes C7 D1 B1 DB are not valid UTF-8, so without a declaration they fall back to
    // the Korean code page.
    const TitleCase cases[] = {
        {"lower case", "<html><head><title>Plain Title</title></head>", 1, QStringLiteral("Plain Title")},
        {"entity", "<HTML><TITLE>A &amp; B</TITLE>", 1, QStringLiteral("A & B")},
        {"line break joins", "<title>Split\r\nWord and\r\n next</title>", 1, QStringLiteral("SplitWord and next")},
        {"attributes and spaces", "<TiTlE lang=\"en\">  padded  </tItLe>", 1, QStringLiteral("padded")},
        {"no title", "<html><body>nothing</body></html>", 0, QString()},
        {"unterminated", "<title>never ends", 0, QString()},
        {"utf-8", "<title>\xED\x95\x9C\xEA\xB8\x80 \xEB\xAC\xB8\xEC\x84\x9C</title>", 1, QStringLiteral("한글 문서")},
        {"cp949 undeclared", "<title>\xC7\xD1\xB1\xDB</title>", 1, QStringLiteral("한글")},
        {"declared euc-kr", "<meta charset=\"euc-kr\"><title>\xB9\xAE\xBC\xAD</title>", 1, QStringLiteral("문서")},
        {"declared latin-1", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"><title>Caf\xE9</title>", 1,
         QStringLiteral("Café")},
        {"declared after the title", "<title>\xC7\xD1</title><meta charset=euc-kr>", 1, QStringLiteral("한")},
    };
    QTemporaryDir dir;
    for (const TitleCase& c : cases) {
        const QString path = dir.filePath(QStringLiteral("t.htm"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.html);
        f.close();
        // A stale value shows that the title is cleared even when nothing is found.
        QString title = QStringLiteral("stale");
        EXPECT_EQ(XgExtractHtmlTitle(path, title), c.found) << c.name;
        EXPECT_EQ(title, c.title) << c.name;
    }
    QString title = QStringLiteral("stale");
    EXPECT_EQ(XgExtractHtmlTitle(dir.filePath(QStringLiteral("missing.htm")), title), 0);
    EXPECT_TRUE(title.isEmpty());
}

} // namespace
