// One running instance per user: a local socket in the user's runtime folder (a user-only file
// in a user-only folder, never the abstract namespace) that takes the command line of a second
// start and the shell's open, print and print-to commands. A peer of another user is dropped
// before anything it sent is read. User-interface thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QLocalServer;
class QLocalSocket;

// The translation request a numeric switch sets: flag and direction code 1 to 12.
struct TranslationRequest {
    int requested = 0;
    int direction = 0;
};
TranslationRequest& GetTranslationRequest();

// A parsed shell command: 1 open, 2 print, 3 print to.
struct DdeCommand {
    int kind = 0;
    QString fileName;
    QString printer;
    QString driver;
    QString port;
};
// Recognises "[open(\"f\")]", "[print(\"f\")]" and "[printto(\"f\",\"p\",\"d\",\"o\")]" by their
// beginnings; false when malformed.
bool ParseDdeCommand(const QString& text, DdeCommand& command);
// Carries the command out in this instance: TRUE when it was understood and a document opened.
bool OnDDECommand(const QString& text);

class InstanceServer : public QObject {
public:
    // The socket's folder: "mirview" in the user's runtime folder (0700).
    static QString DefaultFolder();
    static InstanceServer* Running();

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at folder/"instance"; a socket that does not answer (its instance was killed) is
    // replaced, one that answers is left alone (false).
    bool Listen(const QString& folder = DefaultFolder());
    QString SocketPath() const { return m_path; }
    // Peers refused for their user id (tests).
    int RefusedPeers() const { return m_refused; }

    // What a hand-over does here: open the files of the other start's arguments. A hand-over is
    // answered as taken as soon as it is read; it runs once the instance is not busy.
    std::function<bool(const QStringList& args)> handOver;
    std::function<bool(const QString& command)> ddeCommand;
    // Whether the instance cannot open files now (a modal box or a menu is up, a document is
    // being read); the hand-overs then wait.
    std::function<bool()> busy;
    // Hand-overs taken and not run yet.
    int PendingHandOvers() const { return int(m_pending.size()); }

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void RunPendingHandOvers();

    QLocalServer* m_server = nullptr;
    QString m_path;
    int m_refused = 0;
    std::deque<QStringList> m_pending;
    QTimer m_retry;
    bool m_handingOver = false;
};

// The hand-over of a second start: true when a running instance took the command line (the
// switches /O or /V name it) and this start ends.
bool FindAppInstance(const QStringList& args, const QString& folder = InstanceServer::DefaultFolder());
// Sends a shell command to the running instance; its answer, false without one.
bool SendDdeCommand(const QString& command, const QString& folder = InstanceServer::DefaultFolder());
// The text a second start hands the main frame: its switches, then one file in double quotes.
QString HandOverText(const QStringList& switches, const QString& file);
// The running instance's default: each named file goes to the main frame's hand-over
// (CMainFrame::OnOpenFromOtherInstance), the switches with the first; then the frame comes to
// the front. False without a main frame.
bool OpenFilesFromOtherInstance(const QStringList& args);
