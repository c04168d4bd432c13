#include "present/shellfile.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// Copies source to a new file beside target, flushed to disk, then renames it over target, so
// that no reader ever sees half a file.
bool CopyBeside(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QTemporaryFile out(QFileInfo(target).absolutePath() + QStringLiteral("/.copy-XXXXXX"));
    out.setAutoRemove(true);
    if (!out.open())
        return false;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return false;
    out.setPermissions(in.permissions());
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    out.setAutoRemove(false);
    return true;
}

} // namespace

bool ShellFileOperation(int operation, const QString& source, const QString& target)
{
    if (source.isEmpty() || target.isEmpty() || (operation != FO_MOVE && operation != FO_COPY))
        return false;
    const QFileInfo from(source);
    if (!from.isFile())
        return false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    if (operation == FO_COPY)
        return CopyBeside(source, target);
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    // Across file systems a move is a copy that replaces the target whole, then the source goes.
    if (errno != EXDEV || !CopyBeside(source, target))
        return false;
    QFile::remove(source);
    return true;
}

bool ShellCopyFile(QString source, QString target) { return ShellFileOperation(FO_COPY, source, target); }

bool ShellMoveFile(QString source, QString target) { return ShellFileOperation(FO_MOVE, source, target); }
