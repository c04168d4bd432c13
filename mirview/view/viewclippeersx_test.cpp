// Pasting what other programs put on the real X clipboard, in the real program on a virtual X
// server (Xvfb): keys by xdotool, the clipboard served and read by xclip. Every document the
// program opens is read-only, so the pastes go into the one kind of document it edits: the copy a
// killed run left, taken up from the recovery list at start-up. Text with CR LF from xclip becomes
// paragraphs; RTF and HTML that LibreOffice made, offered alone, are refused with the
// paste-failed box and the document is left as it was; a block copied in one program process and
// pasted twice in another arrives twice and is saved. Skipped where a tool is missing.
#include <cstdio>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/recovery_testing.h"
#include "app/services.h"
#include "app/xwindows_testing.h"
#include "docfile/olefile_testing.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xvfb_testing.h"
#include "mir_testdirs.h"
#include "pathstore.h"

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
const QString kKeep = QStringLiteral(MIR_BINARY_DIR "/viewclippeersx-%1.png");
const char kTitle[] = "Mireth Viewer - %1";
// Every stream of a compound file, by path, with its bytes in hexadecimal (olefile's reading).
const char kStreams[] = "import olefile,sys,binascii\n"
                        "f=olefile.OleFileIO(sys.argv[1])\n"
                        "for s in sorted(f.listdir()):\n"
                        "  print('/'.join(s).replace('\\x05','#')+' '+binascii.hexlify(f.openstream(s).read()).decode())\n";

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray RunOn(const QString& display, const QString& program, const QStringList& args, int* exitCode = nullptr,
                 const QByteArray& input = {})
{
    QProcess tool;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", display);
    tool.setProcessEnvironment(e);
    tool.start(program, args);
    if (!input.isNull()) {
        tool.write(input);
        tool.closeWriteChannel();
    }
    tool.waitForFinished(20000);
    if (exitCode)
        *exitCode = tool.exitCode();
    return tool.readAllStandardOutput();
}

// xclip -i serves the clipboard from a background copy of itself until another client takes it.
void PutOnClipboard(const QString& display, const QByteArray& bytes, const QString& target = {})
{
    QStringList args{"-i", "-selection", "clipboard"};
    if (!target.isEmpty())
        args << "-t" << target;
    int code = -1;
    RunOn(display, "xclip", args, &code, bytes);
    ASSERT_EQ(code, 0);
}

QByteArray ClipboardText(const QString& display)
{
    return RunOn(display, "xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
}

class ClipPeersOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty()
            || QStandardPaths::findExecutable("xclip").isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
            GTEST_SKIP() << "Xvfb, xdotool, xclip or ImageMagick's import is not installed";
        m_x = std::make_unique<fw::VirtualDisplay>(226, QStringList{"-screen", "0", "1920x1080x24"});
        ASSERT_FALSE(m_x->Display().isEmpty());
        fw::WriteProfileInt("Tip", "StartUp", 1);
        fw::WriteProfileInt("ChildWinSize", "ChildWinStyle", 1);
        ASSERT_TRUE(m_dir.isValid());
    }
    QString Display() const { return m_x->Display(); }

    // A copy of the sample document under `name`, opened by a program process of its own (its
    // own runtime folder, so that it does not hand the file to another running one); the frame
    // at `left`, 900 by 700.
    QString Start(xtest::Program& p, const QString& name, int left)
    {
        const QString copy = m_dir.filePath(name);
        QFile::copy(kWelcome, copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        const QString runtime = m_dir.filePath(name + ".run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        xtest::PlaceFrameAtOrigin(900, 700);
        fw::WriteProfileInt("WinSize", "WinSx", left);
        p.process.setProcessEnvironment(xtest::ProgramEnvironment(Display(), runtime));
        p.process.start(kProgram, {copy});
        EXPECT_TRUE(p.process.waitForStarted());
        bool shown = false;
        for (int i = 0; i < 240 && !shown; ++i) {
            QThread::msleep(250);
            shown = xtest::ShownWindowTitles(Display()).contains(QByteArray(kTitle).replace("%1", name.toUtf8()));
        }
        EXPECT_TRUE(shown) << name.toStdString() << "'s window did not show";
        QThread::msleep(1500);
        return copy;
    }
    // A document the program edits: a killed run's copy of the sample, recovered at start-up by
    // a double click in the recovery list, the open dialog cancelled. Its window's id.
    QString StartEditable(xtest::Program& p, int left)
    {
        QDir().mkpath(m_dir.filePath("docs"));
        TRegSetDocumentPath(m_dir.filePath("docs"));
        const QString original = m_dir.filePath("welcome.mrt");
        QFile::copy(kWelcome, original);
        QFile::setPermissions(original, QFile::ReadOwner | QFile::WriteOwner);
        InstallDocumentServices();
        EXPECT_TRUE(recoverytest::ChangeAutoSaveAndDie(original));
        const QString runtime = m_dir.filePath("editable.run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        xtest::PlaceFrameAtOrigin(900, 700);
        fw::WriteProfileInt("WinSize", "WinSx", left);
        // The recovered copy's window maximised in its frame (a normal one comes up at its least).
        fw::WriteProfileInt("ChildWinSize", "ChildWinStyle", 0);
        p.process.setProcessEnvironment(xtest::ProgramEnvironment(Display(), runtime));
        p.process.start(kProgram, {});
        EXPECT_TRUE(p.process.waitForStarted());
        const QString list = WaitForWindow("^Mireth Viewer$");
        EXPECT_FALSE(list.isEmpty()) << "no recovery list";
        QThread::msleep(500);
        Xdo({"mousemove", "--window", list, "120", "78", "click", "--repeat", "2", "--delay", "80", "1"});
        const QString open = WaitForWindow("^Open$");
        EXPECT_FALSE(open.isEmpty()) << "no open dialog";
        Xdo({"windowfocus", "--sync", open});
        Key("Escape");
        const QString main = WaitForWindow("welcome \\(Copy\\)");
        EXPECT_FALSE(main.isEmpty()) << "the recovered copy did not show";
        QThread::msleep(1500);
        return main;
    }
    // Leaving the program saves the copy under `path`: the question's Yes, the name, Enter.
    void LeaveSaving(xtest::Program& p, const QString& main, const QString& path)
    {
        // Windows already there (another process's too) are not the question or the dialog.
        QStringList known = Xdo({"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts);
        Xdo({"windowfocus", "--sync", main});
        Key("alt+f");
        Key("x");
        const QString question = WaitForWindow("^Mireth Viewer$", known);
        ASSERT_FALSE(question.isEmpty()) << "no question when leaving";
        known << question;
        Xdo({"windowfocus", "--sync", question});
        Key("Return");
        const QString save = WaitForWindow(".", known);
        Shot("leaving");
        ASSERT_FALSE(save.isEmpty()) << "no save dialog";
        QThread::msleep(500);
        Xdo({"windowfocus", "--sync", save});
        Key("ctrl+a");
        Xdo({"type", "--delay", "20", path});
        Key("Return");
        ASSERT_TRUE(p.process.waitForFinished(60000));
        EXPECT_EQ(p.process.exitCode(), 0);
    }
    QString Xdo(const QStringList& args) { return QString::fromUtf8(RunOn(Display(), "xdotool", args)).trimmed(); }
    QString WaitForWindow(const QString& pattern, const QStringList& known = {}, int seconds = 60)
    {
        for (int i = 0; i < seconds * 4; ++i) {
            for (const QString& found : Xdo({"search", "--onlyvisible", "--name", pattern}).split('\n', Qt::SkipEmptyParts))
                if (!known.contains(found))
                    return found;
            QThread::msleep(250);
        }
        return {};
    }
    void Key(const QString& keys)
    {
        RunOn(Display(), "xdotool", {"key", keys});
        QThread::msleep(400);
    }
    void ClickAt(int x, int y)
    {
        int code = -1;
        RunOn(Display(), "xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"}, &code);
        EXPECT_EQ(code, 0);
        QThread::msleep(500);
    }
    // The whole text of the window under the pointer's last click, as a copy gives it to others.
    QString CopiedText()
    {
        RunOn(Display(), "xclip", {"-i", "-selection", "clipboard"}, nullptr, QByteArray("stale"));
        Key("ctrl+a");
        Key("ctrl+c");
        QByteArray text = "stale";
        for (int i = 0; i < 120 && text == "stale"; ++i) {
            QThread::msleep(250);
            text = ClipboardText(Display());
        }
        return QString::fromUtf8(text);
    }
    void Shot(const QString& what) { RunOn(Display(), "import", {"-window", "root", kKeep.arg(what)}); }
    std::unique_ptr<fw::VirtualDisplay> m_x;
    fw::TempProfile m_profile;
    QTemporaryDir m_dir;
};

} // namespace

// CR LF from another program ends paragraphs: copied out again each paragraph ends in one CR LF,
// no CR is left inside, and the UTF-8 text keeps its Korean letters.
TEST_F(ClipPeersOnScreen, UtfEightTextWithCrLfFromXclipPastesAsParagraphs)
{
    xtest::Program p;
    StartEditable(p, 0);
    ClickAt(300, 300);
    Key("ctrl+Home");
    const QString put = QStringLiteral(u"첫째 alpha\r\n둘째 beta\r\ngamma");
    PutOnClipboard(Display(), put.toUtf8(), "UTF8_STRING");
    Key("ctrl+v");
    QThread::msleep(1000);
    Shot("crlf");
    const QString got = CopiedText();
    EXPECT_TRUE(got.startsWith(put + QStringLiteral("Welcome"))) << got.left(200).toStdString();
    EXPECT_FALSE(got.contains(QStringLiteral("\r\r"))) << got.left(200).toStdString();
}

// RTF and HTML from LibreOffice, each offered alone: RTF has no importer here and is not pasted;
// HTML is read and its paste undone. The document's text is as it was, also in the saved file.
TEST_F(ClipPeersOnScreen, RtfFromLibreOfficeAloneIsNotPastedAndHtmlPastesAndUndoes)
{
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString source = m_dir.filePath("peer.txt");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(u"가나다 from LibreOffice\n").toUtf8());
    }
    const QString office = m_dir.filePath("office");
    for (const char* format : {"rtf", "html"}) {
        QProcess convert;
        convert.setProcessChannelMode(QProcess::MergedChannels);
        convert.start("soffice", {"-env:UserInstallation=file://" + office, "--headless", "--convert-to", format, "--outdir",
                                  m_dir.path(), source});
        ASSERT_TRUE(convert.waitForFinished(180000)) << format;
    }
    const QByteArray rtf = Bytes(m_dir.filePath("peer.rtf"));
    const QByteArray html = Bytes(m_dir.filePath("peer.html"));
    ASSERT_TRUE(rtf.startsWith("{\\rtf")) << rtf.left(100).toStdString();
    ASSERT_TRUE(html.contains("LibreOffice")) << html.left(200).toStdString();

    xtest::Program p;
    const QString main = StartEditable(p, 0);
    ClickAt(300, 300);
    const QString textBefore = CopiedText();
    ASSERT_TRUE(textBefore.contains("Section 1"));
    // RTF alone leaves every paste command disabled (no format the program takes is on offer):
    // the key does nothing, no box comes.
    PutOnClipboard(Display(), rtf, "text/rtf");
    const QByteArray targets = RunOn(Display(), "xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    ASSERT_FALSE(targets.contains("UTF8_STRING")) << targets.toStdString();
    const QStringList known = Xdo({"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts);
    Xdo({"windowfocus", "--sync", main});
    Key("ctrl+Home");
    Key("ctrl+v");
    const QString box = WaitForWindow("^Mireth Viewer$", known, 3);
    Shot("rtf");
    EXPECT_TRUE(box.isEmpty()) << "a box after a disabled paste";
    EXPECT_EQ(CopiedText().toStdString(), textBefore.toStdString());
    // HTML alone goes through the HTML reader: its paragraph's text lands at the caret, and one
    // undo takes it out again.
    PutOnClipboard(Display(), html, "text/html");
    Xdo({"windowfocus", "--sync", main});
    Key("ctrl+Home");
    Key("ctrl+v");
    QThread::msleep(1000);
    Shot("html");
    EXPECT_EQ(CopiedText().toStdString(), (QStringLiteral(u"가나다 from LibreOffice") + textBefore).toStdString());
    Xdo({"windowfocus", "--sync", main});
    Key("ctrl+z");
    EXPECT_EQ(CopiedText().toStdString(), textBefore.toStdString());
    const QString saved = m_dir.filePath("refused.mrt");
    LeaveSaving(p, main, saved);
    CZelDoc back;
    ASSERT_TRUE(back.OpenCompoundFile(saved));
    const QString text = recoverytest::AllText(back);
    EXPECT_TRUE(text.contains("Changed before the crash"));
    EXPECT_FALSE(text.contains("LibreOffice")) << text.left(200).toStdString();
}

// Two program processes side by side: the whole text of A copied by keys, pasted twice into B at
// its start; B's text then holds A's twice ahead of its own, and B saved keeps its streams through
// another open and save.
TEST_F(ClipPeersOnScreen, ABlockCopiedInOneProcessPastesTwiceInAnother)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    xtest::Program a, b;
    Start(a, "a.mrt", 0);
    const QString main = StartEditable(b, 960);
    ClickAt(300, 300);
    const QString textA = CopiedText();
    ASSERT_TRUE(textA.contains("Section 1")) << textA.left(200).toStdString();
    // The copy is A's: the private format is on offer.
    const QByteArray targets = RunOn(Display(), "xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_TRUE(targets.contains("application/x-mirview-mireth-format")) << targets.toStdString();
    ClickAt(1260, 300);
    Key("ctrl+Home");
    Key("ctrl+v");
    Key("ctrl+v");
    QThread::msleep(1000);
    Shot("twice");
    const QString textB = CopiedText();
    EXPECT_TRUE(textB.startsWith(textA + textA)) << textB.left(300).toStdString();
    EXPECT_TRUE(textB.contains("Changed before the crash"));
    const QString saved = m_dir.filePath("b-saved.mrt");
    LeaveSaving(b, main, saved);

    // Open, save, open, save: the two saves hold the same streams.
    QString first, second;
    for (int round = 0; round < 2; ++round) {
        CZelDoc doc;
        ASSERT_TRUE(doc.OpenCompoundFile(round == 0 ? saved : m_dir.filePath("round1.mrt")));
        if (round == 0) {
            EXPECT_TRUE(recoverytest::AllText(doc).count("Section 1") >= 3);
        }
        const QString out = m_dir.filePath(QStringLiteral("round%1.mrt").arg(round + 1));
        ASSERT_TRUE(doc.SaveToCompoundFile(out));
        (round == 0 ? first : second) = olefiletest::Run(kStreams, out);
    }
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
}

// Benchmark (MIR_BENCH=1): a hundred pages of text (50 lines of 80 characters a page) served by
// another process, from the paste key to the pasted text read back off the clipboard.
TEST_F(ClipPeersOnScreen, BenchmarkPastingAHundredPagesFromAnotherProcess)
{
    if (qEnvironmentVariable("MIR_BENCH") != QLatin1String("1"))
        GTEST_SKIP() << "a benchmark: set MIR_BENCH=1";
    QByteArray pages;
    for (int line = 0; line < 100 * 50; ++line)
        pages += QByteArray("line ").append(QByteArray::number(line)).leftJustified(80, 'x') + "\r\n";
    xtest::Program p;
    StartEditable(p, 0);
    ClickAt(300, 300);
    Key("ctrl+Home");
    PutOnClipboard(Display(), pages, "UTF8_STRING");
    QElapsedTimer t;
    t.start();
    Key("ctrl+v");
    const QString got = CopiedText();
    const qint64 ms = t.elapsed();
    EXPECT_TRUE(got.startsWith(QString::fromLatin1(pages))) << got.size();
    std::printf("[ BENCH    ] paste of 100 pages (%lld bytes) from xclip, read back: %lld ms\n", qlonglong(pages.size()), qlonglong(ms));
}
