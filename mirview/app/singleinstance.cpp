#include "app/singleinstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include "app/mainframe.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"

namespace {

constexpr quint32 kMagic = 0x4D495231; // "MIR1"
constexpr quint8 kHandOver = 1;
constexpr quint8 kDde = 2;
constexpr int kPrintDirectCommand = 57608;
// A peer that sent nothing whole by then is dropped.
constexpr qint64 kMaxMessage = 1 << 20;
// How often a busy instance looks again for files handed over to it.
constexpr int kBusyRetryMs = 200;

InstanceServer* g_running = nullptr;

// The user is in control of the program (it was not started for the shell alone).
bool g_userControl = true;

// "/X…" or "-X…": a switch unless the argument names an existing file.
bool IsSwitchArgument(const QString& arg)
{
    if (arg.size() < 2 || (arg[0] != QLatin1Char('/') && arg[0] != QLatin1Char('-')) || !arg[1].isLetterOrNumber())
        return false;
    return arg[0] == QLatin1Char('-') || !QFileInfo::exists(arg);
}

// The numeric switch's direction codes, by switch value 0 to 11.
constexpr int kDirections[12] = {1, 3, 5, 2, 4, 6, 7, 8, 9, 10, 11, 12};

bool PeerIsThisUser(qintptr fd)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
}

// Sends one message and waits for the one-byte answer; -1 when nobody answered.
int Send(const QString& folder, quint8 kind, const QStringList& payload, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(QDir(folder).filePath(QStringLiteral("instance")));
    if (!socket.waitForConnected(2000))
        return -1;
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << kMagic << kind << payload;
    }
    QByteArray framed;
    {
        QDataStream out(&framed, QIODevice::WriteOnly);
        out << quint32(message.size());
    }
    socket.write(framed + message);
    if (!socket.waitForBytesWritten(5000))
        return -1;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs))
            return -1;
    char answer = 0;
    socket.read(&answer, 1);
    return answer;
}

} // namespace

TranslationRequest& GetTranslationRequest()
{
    static TranslationRequest request;
    return request;
}

bool ParseDdeCommand(const QString& text, DdeCommand& command)
{
    command = {};
    QString rest;
    static const struct {
        const char* begin;
        int kind;
    } kinds[] = {{"[open(\"", 1}, {"[print(\"", 2}, {"[printto(\"", 3}};
    for (const auto& k : kinds) {
        if (text.startsWith(QLatin1String(k.begin))) {
            command.kind = k.kind;
            rest = text.mid(qsizetype(std::strlen(k.begin)));
            break;
        }
    }
    if (command.kind == 0)
        return false;
    // The text up to the next quote; the rest begins at that quote.
    auto takeQuoted = [&rest](QString& out) {
        const qsizetype quote = rest.indexOf(QLatin1Char('"'));
        if (quote < 0)
            return false;
        out = rest.left(quote);
        rest = rest.mid(quote);
        return true;
    };
    if (!takeQuoted(command.fileName))
        return false;
    if (command.kind == 3) {
        for (QString* field : {&command.printer, &command.driver, &command.port}) {
            if (!rest.startsWith(QLatin1String("\",\"")))
                return false;
            rest = rest.mid(3);
            if (!takeQuoted(*field))
                return false;
        }
    }
    return true;
}

bool OnDDECommand(const QString& text)
{
    DdeCommand command;
    if (!ParseDdeCommand(text, command))
        return false;
    CZelApp& app = TheApp();
    CMainFrame* frame = app.GetMainFrame();
    if (command.kind == 1) {
        if (frame) {
            if (frame->isMinimized())
                frame->showNormal();
            else
                frame->show();
            frame->raise();
            frame->activateWindow();
        }
        bool writable = true, held = false;
        if (app.CheckDocumentAvailable(command.fileName, app.m_quiet, &writable, &held) == kAvailableAlreadyOpen)
            return false;
        CZelDoc* doc = nullptr;
        {
            TCNoticeSwitchOff noNotices;
            doc = app.OpenDocumentOfType(command.fileName, -1, false, 0, 0);
        }
        if (doc) {
            app.NoteOpenedDocument(command.fileName, doc, writable, held);
            doc->m_flags |= CZelDoc::kReadOnly;
        }
        g_userControl = true;
        return doc != nullptr;
    }
    // Print and print to: the document prints directly; nothing opened is a failure.
    const bool wasInControl = g_userControl;
    // A document that is open already prints as it is and stays open.
    CZelDoc* doc = nullptr;
    if (TCDocTemplate* tmpl = app.GetDocTemplate())
        for (int i = 0; i < tmpl->GetDocumentCount() && !doc; ++i)
            if (tmpl->GetDocument(i)->GetPathName() == QFileInfo(command.fileName).absoluteFilePath())
                doc = tmpl->GetDocument(i);
    if (!doc)
        doc = app.OpenDocumentOfType(command.fileName, -1, false, 0, 0);
    if (!doc)
        return false;
    if (frame) {
        frame->OnCommand(kPrintDirectCommand);
        if (!g_userControl || !wasInControl)
            frame->close();
    }
    return true;
}

QString InstanceServer::DefaultFolder()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath() + QStringLiteral("/mirview-runtime-") + QString::number(::geteuid());
    return runtime + QStringLiteral("/mirview");
}

InstanceServer* InstanceServer::Running() { return g_running; }

InstanceServer::InstanceServer(QObject* parent) : QObject(parent)
{
    handOver = OpenFilesFromOtherInstance;
    ddeCommand = OnDDECommand;
    // A modal box, an open menu or a document being read: what was handed over waits.
    busy = [] { return QApplication::activeModalWidget() || QApplication::activePopupWidget() || g_bDocumentLoading; };
    m_retry.setSingleShot(true);
    m_retry.setInterval(kBusyRetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] { RunPendingHandOvers(); });
}

InstanceServer::~InstanceServer()
{
    if (g_running == this)
        g_running = nullptr;
    if (m_server) {
        m_server->close();
        delete m_server;
    }
}

bool InstanceServer::Listen(const QString& folder)
{
    // A folder only this user may enter holds the socket file.
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray folderName = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(folderName.constData(), &st) != 0 || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(folderName.constData(), 0700) != 0)
        return false;
    m_path = QDir(folder).filePath(QStringLiteral("instance"));
    {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(1000)) {
            // Another instance answers: it stays the one.
            probe.abort();
            return false;
        }
    }
    // Nobody answers: what is there was left by an instance that was killed.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] { OnNewConnection(); });
    g_running = this;
    return true;
}

void InstanceServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Checked before anything the peer sent is read.
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            ++m_refused;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void InstanceServer::OnReadyRead(QLocalSocket* socket)
{
    if (socket->property("answered").toBool())
        return;
    if (socket->bytesAvailable() < 4)
        return;
    QDataStream peek(socket->peek(4));
    quint32 size = 0;
    peek >> size;
    if (size > kMaxMessage) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + size))
        return;
    socket->read(4);
    const QByteArray message = socket->read(size);
    QDataStream in(message);
    quint32 magic = 0;
    quint8 kind = 0;
    QStringList payload;
    in >> magic >> kind >> payload;
    bool ok = false;
    bool queued = false;
    if (in.status() == QDataStream::Ok && magic == kMagic) {
        if (kind == kHandOver && handOver) {
            // Taken at once: the files open as soon as this instance is free, and the other
            // start never waits for a box the user has not answered yet.
            m_pending.push_back(payload);
            ok = queued = true;
        } else if (kind == kDde && payload.size() == 1 && ddeCommand) {
            ok = ddeCommand(payload.first());
        }
    }
    socket->setProperty("answered", true);
    const char answer = ok ? 1 : 0;
    socket->write(&answer, 1);
    socket->flush();
    socket->disconnectFromServer();
    if (queued)
        QTimer::singleShot(0, this, [this] { RunPendingHandOvers(); });
}

void InstanceServer::RunPendingHandOvers()
{
    // A hand-over that shows a box runs the event loop: the next ones wait for it to end.
    if (m_handingOver)
        return;
    if (m_pending.empty())
        return;
    if (busy && busy()) {
        m_retry.start();
        return;
    }
    m_handingOver = true;
    while (!m_pending.empty() && !(busy && busy())) {
        const QStringList args = m_pending.front();
        m_pending.pop_front();
        if (handOver)
            handOver(args);
    }
    m_handingOver = false;
    if (!m_pending.empty())
        m_retry.start();
}

bool FindAppInstance(const QStringList& args, const QString& folder)
{
    if (args.size() <= 1)
        return false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!IsSwitchArgument(arg))
            continue;
        const QChar c = arg.at(1);
        if (c.isDigit()) {
            int n = 0;
            for (qsizetype k = 1; k < arg.size() && arg.at(k).isDigit() && n < 1000; ++k)
                n = n * 10 + arg.at(k).digitValue();
            if (n >= 0 && n <= 11)
                GetTranslationRequest() = {1, kDirections[n]};
            continue;
        }
        if (c != QLatin1Char('O') && c != QLatin1Char('o') && c != QLatin1Char('V') && c != QLatin1Char('v'))
            continue;
        // The other instance runs elsewhere: it gets the files by their full paths.
        QStringList handed;
        for (int k = 1; k < args.size(); ++k)
            handed << (IsSwitchArgument(args.at(k)) ? args.at(k) : QFileInfo(args.at(k)).absoluteFilePath());
        const int answer = Send(folder, kHandOver, handed, 30000);
        if (answer < 0)
            continue; // nobody runs: this start goes on by itself
        return answer != 0;
    }
    return false;
}

bool SendDdeCommand(const QString& command, const QString& folder)
{
    return Send(folder, kDde, QStringList{command}, 30000) > 0;
}

QString HandOverText(const QStringList& switches, const QString& file)
{
    QString text;
    for (const QString& s : switches)
        text += s + QLatin1Char(' ');
    return text + QLatin1Char('"') + file + QLatin1Char('"');
}

bool OpenFilesFromOtherInstance(const QStringList& args)
{
    CZelApp& app = TheApp();
    CMainFrame* frame = app.GetMainFrame();
    if (!frame)
        return false;
    QStringList switches, files;
    for (const QString& arg : args) {
        if (IsSwitchArgument(arg))
            switches << arg;
        else if (QFileInfo(arg).isFile())
            files << QFileInfo(arg).absoluteFilePath();
    }
    // The switches (/V, /G) go with the first file, as the first document of an own start takes
    // them; every file is one hand-over to the frame.
    for (qsizetype i = 0; i < files.size(); ++i)
        frame->OnOpenFromOtherInstance(HandOverText(i == 0 ? switches : QStringList{}, files.at(i)));
    if (frame->isMinimized())
        frame->showNormal();
    frame->raise();
    frame->activateWindow();
    return true;
}
