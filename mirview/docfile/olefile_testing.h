// Test support: the documents we write, read by a reader that did not write them. Runs a small
// Python script with olefile (Debian's python3-olefile, which belongs to /usr/bin/python3) over
// one compound file.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

namespace olefiletest {

// Whether /usr/bin/python3 can import olefile; tests skip their outside check without it.
inline bool Available()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) &&
           QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import olefile")}) == 0;
}

// The script's output, then its error output, with the file's path as sys.argv[1]; a note of its
// own when the script does not finish.
inline QString Run(const char* script, const QString& path)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!py.waitForFinished(30000))
        return QStringLiteral("olefile did not finish");
    return QString::fromUtf8(py.readAllStandardOutput()) + QString::fromUtf8(py.readAllStandardError());
}

// Every stream of the file (storages walked) with its size and digest, one a line, as olefile
// reads them: two files hold identical streams when the texts are equal.
inline QString StreamDigests(const QString& path)
{
    return Run("import olefile,sys,hashlib\n"
               "o=olefile.OleFileIO(sys.argv[1])\n"
               "for e in sorted(o.listdir(streams=True,storages=False)):\n"
               "  d=o.openstream(e).read()\n"
               "  print('/'.join(e),len(d),hashlib.sha256(d).hexdigest())\n",
               path);
}

} // namespace olefiletest
