// Save As in the real program on a real X screen (Xvfb): the File menu opened with its keys, a new
// name typed into the file dialog with xdotool, the window still on the opened document, the new
// file opened by the program again and read by olefile: the same streams, byte for byte, but the
// summary (one revision more, a picture of the first page). Skipped where Xvfb, xdotool or olefile
// is missing.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "docfile/olefile_testing.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xvfb_testing.h"
#include "app/xwindows_testing.h"
#include "mir_testdirs.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
const QString kKeep = QStringLiteral(MIR_BINARY_DIR "/saveasx-dialog.png");
const QString kKeepCopy = QStringLiteral(MIR_BINARY_DIR "/saveasx-copy.mrt");

class Xdo {
public:
    explicit Xdo(const QString& display) : m_display(display) {}
    // The output of xdotool with the arguments (its ids or nothing).
    QString Run(const QStringList& args) const
    {
        QProcess xdo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        xdo.setProcessEnvironment(env);
        xdo.start("xdotool", args);
        xdo.waitForFinished(20000);
        return QString::fromUtf8(xdo.readAllStandardOutput()).trimmed();
    }
    // The first shown window whose name matches one of the patterns; waits up to `ms`.
    QString WaitForWindow(const QStringList& names, int ms = 30000) const
    {
        for (int waited = 0; waited < ms; waited += 200) {
            for (const QString& name : names) {
                const QString ids = Run({"search", "--onlyvisible", "--name", name});
                if (!ids.isEmpty())
                    return ids.split('\n').last();
            }
            QThread::msleep(200);
        }
        return {};
    }

private:
    QString m_display;
};

void Shot(const QString& display, const QString& file)
{
    QProcess import;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    import.setProcessEnvironment(env);
    import.start("import", {"-window", "root", file});
    import.waitForFinished(20000);
}

// Every stream of the file: its path, and its bytes in hexadecimal. Two streams hold what the
// window changed by showing the document: "Attribute" the view's state, which Save As hands to
// the document (zoom, scroll, page placement), and "PAGE0" the first page's lines, whose layout
// marks the window's layout pass updates; of those only the name, and the size of the page's
// unpacked records (the same lines and characters), are compared.
const char kStreams[] = "import olefile,sys,binascii,zlib\n"
                        "f=olefile.OleFileIO(sys.argv[1])\n"
                        "for s in sorted(f.listdir()):\n"
                        "  p='/'.join(s)\n"
                        "  d=f.openstream(s).read()\n"
                        "  if p=='Attribute': print(p)\n"
                        "  elif p=='PAGE0': print(p+' '+str(len(zlib.decompress(d[16:]))))\n"
                        "  else: print(p.replace('\\x05','#')+' '+binascii.hexlify(d).decode())\n";
const char kSummary[] = "import olefile,sys\n"
                        "m=olefile.OleFileIO(sys.argv[1]).get_metadata()\n"
                        "r=m.revision_number or '0'\n"
                        "r=(r.decode() if isinstance(r,bytes) else r).strip('\\x00') or '0'\n"
                        "print(int(r), m.thumbnail is not None and len(m.thumbnail) > 20)\n";

} // namespace

TEST(SaveAsInAWindow, TheCopyHasTheSameStreamsButTheSummaryAndTheWindowStaysOnItsDocument)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "xdotool or ImageMagick's import is not installed";
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    fw::VirtualDisplay x(120, {"-screen", "0", "1280x1024x24"});
    if (x.Display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    fw::TempProfile profile;
    fw::WriteProfileInt("Tip", "StartUp", 1); // no tip of the day over the window
    QTemporaryDir dir;
    const QString original = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, original));
    QFile::setPermissions(original, QFile::ReadOwner | QFile::WriteOwner);
    const QString copy = dir.filePath("copy/welcome-copy.mrt");
    ASSERT_TRUE(QDir(dir.path()).mkpath("copy"));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(kProgram, {original});
    ASSERT_TRUE(program.waitForStarted());
    // A start with a file shows it without asking for files.
    const Xdo xdo(x.Display());
    const QString window = xdo.WaitForWindow({"welcome.mrt"});
    ASSERT_FALSE(window.isEmpty()) << QString::fromLocal8Bit(program.readAll()).toStdString();
    QThread::msleep(1000);
    // File menu, Save As.
    xdo.Run({"windowfocus", "--sync", window});
    xdo.Run({"key", "--delay", "150", "alt+f"});
    QThread::msleep(500);
    xdo.Run({"key", "--delay", "150", "a"});
    const QString dialog = xdo.WaitForWindow({"^Save As$", QString::fromUtf8("^다른 이름으로 저장$")});
    ASSERT_FALSE(dialog.isEmpty()) << "no save dialog; " << QString::fromLocal8Bit(program.readAll()).toStdString();
    QThread::msleep(800);
    xdo.Run({"windowfocus", "--sync", dialog});
    xdo.Run({"key", "--delay", "100", "ctrl+a"});
    xdo.Run({"type", "--delay", "20", copy});
    QThread::msleep(300);
    Shot(x.Display(), kKeep);
    xdo.Run({"key", "Return"});
    for (int i = 0; i < 100 && !QFile::exists(copy); ++i)
        QThread::msleep(100);
    QThread::msleep(500);
    ASSERT_TRUE(QFile::exists(copy)) << "see " << kKeep.toStdString();
    // The window still shows the document it opened; the copy is nobody's window.
    EXPECT_FALSE(xdo.WaitForWindow({"welcome.mrt"}, 2000).isEmpty());
    EXPECT_TRUE(xdo.WaitForWindow({"welcome-copy"}, 1000).isEmpty());
    program.terminate();
    program.waitForFinished(10000);

    // The program opens the copy again (without a display: it opens, lists it and ends with 0).
    QProcess reopen;
    QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
    headless.insert("QT_QPA_PLATFORM", "offscreen");
    headless.remove("DISPLAY");
    reopen.setProcessEnvironment(headless);
    reopen.start(kProgram, {copy});
    ASSERT_TRUE(reopen.waitForFinished(60000));
    EXPECT_EQ(reopen.exitCode(), 0) << QString::fromLocal8Bit(reopen.readAllStandardError()).toStdString();

    // The same streams, byte for byte, but the summary.
    const auto streams = [](const QString& path) {
        QStringList lines = olefiletest::Run(kStreams, path).split('\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString& l) { return l.startsWith("#SummaryInformation "); });
        return lines;
    };
    const QStringList before = streams(original), after = streams(copy);
    ASSERT_GT(before.size(), 5);
    EXPECT_EQ(after.size(), before.size());
    bool same = after.size() == before.size();
    for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i) {
        const QString a = after[i], b = before[i];
        qsizetype at = 0;
        while (at < std::min(a.size(), b.size()) && a[at] == b[at])
            ++at;
        EXPECT_EQ(a, b) << "stream " << b.section(' ', 0, 0).toStdString() << " differs from character " << at;
        same = same && a == b;
    }
    // A copy that differs is kept for a look.
    if (!same) {
        QFile::remove(kKeepCopy);
        QFile::copy(copy, kKeepCopy);
    }
    const QStringList wasSummary = olefiletest::Run(kSummary, original).split(' ');
    const QStringList summary = olefiletest::Run(kSummary, copy).trimmed().split(' ');
    ASSERT_EQ(summary.size(), 2) << summary.join(' ').toStdString();
    EXPECT_EQ(summary[0].toInt(), wasSummary[0].toInt() + 1);
    EXPECT_EQ(summary[1], "True");
}
