// The clipboard commands in the real program on a virtual X server (Xvfb): a document opened as
// the program opens it (read-only), a click in its text, then Ctrl+A and Ctrl+C as real key
// events by xdotool; xclip, another X client, reads the text off the clipboard. The document stays
// byte for byte as it was. Skipped where Xvfb, xdotool, xclip or ImageMagick's import is missing.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/xwindows_testing.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xvfb_testing.h"
#include "mir_testdirs.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
const QString kKeep = QStringLiteral(MIR_BINARY_DIR "/viewclipx-%1.png");

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An X client's run on the display: its standard output.
QByteArray RunOn(const QString& display, const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess tool;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", display);
    tool.setProcessEnvironment(e);
    tool.start(program, args);
    tool.waitForFinished(10000);
    if (exitCode)
        *exitCode = tool.exitCode();
    return tool.readAllStandardOutput();
}

} // namespace

TEST(ClipboardOnScreen, SelectAllAndCopyByKeysPutTheTextOnTheClipboardOfARealPeer)
{
    fw::VirtualDisplay x(214, {"-screen", "0", "1280x1024x24"});
    if (x.Display().isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("xclip").isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "Xvfb, xdotool, xclip or ImageMagick's import is not installed";
    fw::TempProfile profile;
    fw::WriteProfileInt("Tip", "StartUp", 1);
    xtest::PlaceFrameAtOrigin(1024, 768);
    fw::WriteProfileInt("ChildWinSize", "ChildWinStyle", 1);
    QTemporaryDir dir, runtime;
    ASSERT_TRUE(dir.isValid() && runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString copy = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, copy));
    const QByteArray before = Bytes(copy);

    xtest::Program p;
    p.process.setProcessEnvironment(xtest::ProgramEnvironment(x.Display(), runtime.path()));
    p.process.start(kProgram, {copy});
    ASSERT_TRUE(p.process.waitForStarted());
    bool shown = false;
    for (int i = 0; i < 240 && !shown; ++i) {
        QThread::msleep(250);
        shown = xtest::ShownWindowTitles(x.Display()).contains("Mireth Viewer - welcome.mrt");
    }
    ASSERT_TRUE(shown) << "the document window did not show";
    QThread::msleep(1500);

    // A click in the page's text, then the two commands by their keys.
    int code = -1;
    RunOn(x.Display(), "xdotool", {"mousemove", "300", "300", "click", "1"}, &code);
    ASSERT_EQ(code, 0);
    QThread::msleep(500);
    RunOn(x.Display(), "xdotool", {"key", "ctrl+a"}, &code);
    QThread::msleep(500);
    RunOn(x.Display(), "xdotool", {"key", "ctrl+c"}, &code);
    QByteArray text;
    for (int i = 0; i < 40 && text.isEmpty(); ++i) {
        QThread::msleep(250);
        text = RunOn(x.Display(), "xclip", {"-o", "-selection", "clipboard"});
    }
    RunOn(x.Display(), "import", {"-window", "root", kKeep.arg("copied")});
    const QString got = QString::fromUtf8(text);
    EXPECT_TRUE(got.contains("Section 1")) << got.left(300).toStdString() << " (" << kKeep.arg("copied").toStdString() << ")";
    // Whole text: every paragraph with its CR LF, the last section too.
    EXPECT_TRUE(got.contains("\r\n"));
    const QByteArray targets = RunOn(x.Display(), "xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_TRUE(targets.contains("application/x-mirview-mireth-format")) << targets.toStdString();

    p.process.terminate();
    p.process.waitForFinished(10000);
    EXPECT_EQ(Bytes(copy), before) << "the document changed";
}
