// Silent file copy and move: the target's folder is made when missing, an existing target is
// replaced, and a failure is only the answer (no dialog). The target is either the whole new file
// or, after a failure, what it was before.
#pragma once

#include <QString>

enum ShellFileOp { FO_MOVE = 1, FO_COPY = 2 };

bool ShellFileOperation(int operation, const QString& source, const QString& target);
bool ShellCopyFile(QString source, QString target);
bool ShellMoveFile(QString source, QString target);
