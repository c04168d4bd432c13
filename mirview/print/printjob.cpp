/*
 * Keeps the process-wide print state and optional service hooks, and supplies the small helpers a
 * job leans on. The state and the hooks are function-local statics, created on first use and
 * handed out by reference, so a change made by one caller is seen by the next. The abort procedure
 * polls the cancel flag in that state, and the printer choice reads the current name from it. Log
 * writing resolves its folder, opens the file, moves a full one aside and then appends.
 */
#include "print/printjob.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>

#include "framework/print/spooler.h"
#include "framework/strings.h"

TCPrintState& PrintState()
{
    static TCPrintState state;
    return state;
}

TCPrintServices& PrintServices()
{
    static TCPrintServices services;
    return services;
}

bool PrintAbortProc(fw::DC* dc, int code)
{
    TCPrintState& s = PrintState();
    // Running the waiting events can set the flag, so it is read again for the result.
    if (!s.cancel && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return s.cancel == 0;
}

QString PrintJobName(const QString& title)
{
    return title.size() > 30 ? title.left(30) + QStringLiteral("...") : title;
}

QString EffectivePrinterName()
{
    const QString current = PrintState().currentPrinter;
    // A remembered printer that the spooler no longer finds falls through to the default.
    if (!current.isEmpty() && fw::print::FindDestination(current))
        return current;
    return fw::print::DefaultDestinationName();
}

namespace {

constexpr qint64 kLogCap = 1 << 20;

QString& LogFolderOverride()
{
    static QString folder;
    return folder;
}

QString StateFolder()
{
    if (!LogFolderOverride().isEmpty())
        return LogFolderOverride();
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is ignored, as it would make the folder depend on the working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/mirview");
}

// Opens the log for appending: never through a symbolic link, only a regular file, owner only.
int OpenLog(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // The check is made on the open descriptor, so the file examined is the file written.
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString PrintLogPath()
{
    return StateFolder() + QStringLiteral("/PrintOut.log");
}

void SetPrintLogFolderForTesting(const QString& folder)
{
    LogFolderOverride() = folder;
}

void AppendPrintLog(const QString& text)
{
    // The log is a diagnosis aid: any failure loses the entry and nothing more.
    const QString folder = StateFolder();
    if (!QDir().mkpath(folder))
        return;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = QFile::encodeName(PrintLogPath());
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    // Low byte first whatever the host's byte order: U+0041 becomes 41 00.
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    int fd = OpenLog(path);
    if (fd < 0)
        return;
    struct stat st{};
    // An entry that lands exactly on the cap still fits. The rename replaces an earlier ".1" file,
    // and an entry larger than the cap is still written whole to the fresh file.
    if (::fstat(fd, &st) == 0 && st.st_size + bytes.size() > kLogCap) {
        ::close(fd);
        const QByteArray old = path + ".1";
        if (::rename(path.constData(), old.constData()) != 0)
            return;
        fd = OpenLog(path);
        if (fd < 0)
            return;
    }
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    // A write may take only part of the bytes, so the loop goes on from where it stopped.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= n;
    }
    ::close(fd);
}

QString PrinterStateText(const QString& printer)
{
    fw::print::Destination d;
    if (!fw::print::FindDestination(printer, &d))
        return QString();
    QString text;
    if (d.isDefault)
        text += fw::LoadResourceString(21672);
    if (d.paused) {
        text += fw::LoadResourceString(21673);
        text += QString::number(fw::print::ActiveJobCount(printer)) + fw::LoadResourceString(21675);
    } else {
        text += fw::LoadResourceString(21676);
    }
    return text;
}
