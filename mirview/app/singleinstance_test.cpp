#include "app/singleinstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/releasewatch.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "mir_testdirs.h"

namespace {

const QString kWelcomeSample = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Runs `client` in a thread while this thread serves the events; the client's answer.
template <typename F>
auto WhileServing(F client)
{
    decltype(client()) result{};
    bool done = false;
    QThread* thread = QThread::create([&] {
        result = client();
        done = true;
    });
    thread->start();
    WaitUntil([&] { return thread->isFinished(); }, 20000);
    thread->wait();
    delete thread;
    EXPECT_TRUE(done);
    return result;
}

} // namespace

TEST(DdeCommands, ParsedByTheirBeginningsAndQuotes)
{
    struct Case {
        const char* text;
        bool ok;
        int kind;
        const char* file;
        const char* printer;
        const char* driver;
        const char* port;
    };
    const Case cases[] = {
        {"[open(\"/d/a b.mrt\")]", true, 1, "/d/a b.mrt", "", "", ""},
        {"[print(\"/d/a.mrt\")]", true, 2, "/d/a.mrt", "", "", ""},
        {"[printto(\"/d/a.mrt\",\"Laser\",\"drv\",\"lp0\")]", true, 3, "/d/a.mrt", "Laser", "drv", "lp0"},
        // Print to that ends after the file name, or misses a separator.
        {"[printto(\"/d/a.mrt\")]", false, 0, "", "", "", ""},
        {"[printto(\"/d/a.mrt\",\"Laser\")]", false, 0, "", "", "", ""},
        {"[printto(\"/d/a.mrt\",\"Laser\",\"drv\",\"lp0)]", false, 0, "", "", "", ""},
        // Open without the closing quote after the file name.
        {"[open(\"/d/a.mrt)]", false, 0, "", "", "", ""},
        {"[open(/d/a.mrt)]", false, 0, "", "", "", ""},
        {"[close(\"/d/a.mrt\")]", false, 0, "", "", "", ""},
        {"", false, 0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DdeCommand command;
        ASSERT_EQ(ParseDdeCommand(QString::fromUtf8(c.text), command), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.fileName, c.file);
        EXPECT_EQ(command.printer, c.printer);
        EXPECT_EQ(command.driver, c.driver);
        EXPECT_EQ(command.port, c.port);
    }
}

TEST(DdeCommands, OpenAndPrintAnswerWhetherADocumentOpened)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcomeSample, path));
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scoped(&responder);
    InstallDocumentServices();
    ReleaseWatchers::Instance().Restart();
    CZelApp& app = TheApp();
    app.InitCore({"mirview"});
    app.m_quiet = true;
    // A print that opened no document fails.
    EXPECT_FALSE(OnDDECommand("[print(\"" + dir.filePath("missing.mrt") + "\")]"));
    EXPECT_FALSE(OnDDECommand("[printto(\"" + dir.filePath("missing.mrt") + "\",\"p\",\"d\",\"o\")]"));
    EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 0);
    EXPECT_TRUE(OnDDECommand("[open(\"" + path + "\")]"));
    ASSERT_EQ(app.GetDocTemplate()->GetDocumentCount(), 1);
    EXPECT_TRUE(app.GetDocTemplate()->GetDocument(0)->m_flags & CZelDoc::kReadOnly);
    // Already open here.
    EXPECT_FALSE(OnDDECommand("[open(\"" + path + "\")]"));
    EXPECT_EQ(app.GetDocTemplate()->GetDocumentCount(), 1);
    // A print of a document that is already open prints it and leaves it open.
    EXPECT_TRUE(OnDDECommand("[print(\"" + path + "\")]"));
    app.m_quiet = false;
    app.ExitInstance();
}

TEST(SingleInstance, HandOverReachesTheRunningInstanceAndAStaleSocketIsReplaced)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("run");
    // Nobody listens: the start goes on by itself.
    EXPECT_FALSE(FindAppInstance({"mirview", "/o", "x.mrt"}, folder));

    QStringList received;
    {
        InstanceServer server;
        ASSERT_TRUE(server.Listen(folder));
        server.handOver = [&](const QStringList& args) {
            received = args;
            return true;
        };
        // The socket is a file in a folder only this user may enter.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::lstat(QFile::encodeName(server.SocketPath()).constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        // A second server does not take over from one that answers.
        InstanceServer second;
        EXPECT_FALSE(second.Listen(folder));

        // Without /O or /V nothing is handed over; a relative file goes by its full path.
        EXPECT_FALSE(WhileServing([&] { return FindAppInstance({"mirview", "x.mrt"}, folder); }));
        EXPECT_TRUE(received.isEmpty());
        EXPECT_TRUE(WhileServing([&] { return FindAppInstance({"mirview", "-3", "/O", "x.mrt"}, folder); }));
        EXPECT_EQ(received, (QStringList{"-3", "/O", QFileInfo("x.mrt").absoluteFilePath()}));
        EXPECT_EQ(GetTranslationRequest().direction, 2);
        // An instance that cannot take hand-overs answers 0 and lets the start go on.
        const auto taking = server.handOver;
        server.handOver = nullptr;
        EXPECT_FALSE(WhileServing([&] { return FindAppInstance({"mirview", "/v", "x.mrt"}, folder); }));
        server.handOver = taking;
        // Shell commands go the same way.
        server.ddeCommand = [](const QString& text) { return text == "[open(\"/d/a.mrt\")]"; };
        EXPECT_TRUE(WhileServing([&] { return SendDdeCommand("[open(\"/d/a.mrt\")]", folder); }));
        EXPECT_FALSE(WhileServing([&] { return SendDdeCommand("[open(\"/d/b.mrt\")]", folder); }));
    }
    GetTranslationRequest() = {};

    // A socket file left behind by a killed instance: bound, nobody listening.
    const QByteArray socketPath = QFile::encodeName(folder + "/instance");
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path - 1);
    ::unlink(socketPath.constData());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(stale);
    ASSERT_TRUE(QFileInfo::exists(folder + "/instance"));
    InstanceServer fresh;
    EXPECT_TRUE(fresh.Listen(folder));
    fresh.handOver = [](const QStringList&) { return true; };
    EXPECT_TRUE(WhileServing([&] { return FindAppInstance({"mirview", "/o", "y.mrt"}, folder); }));
}

// A busy instance (a modal box is up) takes the files at once and opens them once it is free;
// the other start never waits for the box.
TEST(SingleInstance, ABusyInstanceAnswersAtOnceAndOpensWhenFree)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("run");
    InstanceServer server;
    ASSERT_TRUE(server.Listen(folder));
    bool busy = true;
    QStringList received;
    int runs = 0;
    server.busy = [&] { return busy; };
    server.handOver = [&](const QStringList& args) {
        received = args;
        ++runs;
        return false; // whatever the opening answers, the hand-over was taken
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(WhileServing([&] { return FindAppInstance({"mirview", "/o", "a.mrt"}, folder); }));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(server.PendingHandOvers(), 1);
    // Still busy: nothing is opened however long the box stays.
    WaitUntil([] { return false; }, 600);
    EXPECT_EQ(runs, 0);
    busy = false;
    ASSERT_TRUE(WaitUntil([&] { return runs == 1; }, 5000));
    EXPECT_EQ(received, (QStringList{"/o", QFileInfo("a.mrt").absoluteFilePath()}));
    EXPECT_EQ(server.PendingHandOvers(), 0);
}

TEST(HandOver, TheTextCarriesTheSwitchesThenTheQuotedFile)
{
    EXPECT_EQ(HandOverText({"/G2", "/v"}, "/d/a b.mrt"), "/G2 /v \"/d/a b.mrt\"");
    EXPECT_EQ(HandOverText({}, "/d/a.mrt"), "\"/d/a.mrt\"");
}

TEST(SingleInstance, APeerOfAnotherUserIsDroppedBeforeItIsRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    QTemporaryDir dir;
    const QString folder = dir.filePath("run");
    InstanceServer server;
    ASSERT_TRUE(server.Listen(folder));
    int calls = 0;
    server.handOver = [&](const QStringList&) { return ++calls, true; };
    server.ddeCommand = [&](const QString&) { return ++calls, true; };
    // The folder keeps other users out; opened here so that the peer check itself is seen.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(server.SocketPath()).constData(), 0777), 0);
    const QByteArray socketPath = QFile::encodeName(server.SocketPath());
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(4);
        // A whole, well-formed shell command.
        const char message[] = "\0\0\0\x25MIR1\x02\0\0\0\x01\0\0\0\x18\0[\0o\0p\0e\0n\0(\0\"\0/\0x\0\"\0)\0]";
        [[maybe_unused]] ssize_t n = ::send(fd, message, sizeof message - 1, MSG_NOSIGNAL);
        char answer;
        // Dropped: the connection ends with no answer.
        ::_exit(::recv(fd, &answer, 1, 0) <= 0 ? 0 : 5);
    }
    int status = -1;
    bool ended = false;
    ASSERT_TRUE(WaitUntil([&] { return ended || (ended = ::waitpid(child, &status, WNOHANG) == child); }, 10000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(server.RefusedPeers(), 1);
    EXPECT_EQ(calls, 0);
}
