// Path helpers of the document's save chain: the backup name of a converted older file, whether a
// folder takes new files, and path equality as documents compare paths.
#pragma once

#include <QString>

// The backup folder, the document's file name without folder and extension, and ".mxp" (source
// format 28), ".m45" (4) or ".mbk"; while that file exists, "_001", "_002" … before the
// extension. Returns 1.
int MakeOldVersionBackupName(QString& out, const QString& path, int sourceFormat);
// Whether a new file can be created in the folder of the path (one is made and removed).
bool CanWriteInFolder(const QString& path);
// Equal paths: case-insensitive, as documents compare them.
bool ComparePaths(const QString& a, const QString& b);
