/*
 * Checks the clipboard at three levels: the mapping of format numbers to MIME types, delayed
 * rendering inside one process, and the exchange with another X program. CountingClip reports
 * through pointers to the running test's locals, so a test sees when the clip renders and dies.
 * The X test does its work only in a copy of this program that UnderXvfb starts with its own
 * display and an environment variable; otherwise it skips itself.
 */
#include "framework/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include "framework/xvfb_testing.h"

namespace {

// A text clip that counts its renderings and tells when it is freed.
class CountingClip : public fw::ClipSource {
public:
    // Both pointers are used until the clip dies, the last time in the destructor, so what they
    // point to must outlive it.
    CountingClip(int* renders, bool* freed) : m_renders(renders), m_freed(freed) {}
    ~CountingClip() override { *m_freed = true; }
    std::vector<unsigned> Formats() const override { return {fw::CF_UNICODETEXT, fw::RegisterClipboardFormat("Mireth format")}; }
    QByteArray Render(unsigned format) override
    {
        // One counter serves both formats, so a count of 1 means one rendering in all, not one for
        // each format.
        ++*m_renders;
        return format == fw::CF_UNICODETEXT ? QString::fromUtf8("delayed \xED\x95\x9C\xEA\xB8\x80").toUtf8()
                                            : QByteArray("\x01\x02", 2);
    }

private:
    int* m_renders;
    bool* m_freed;
};

// Returns once done() holds or ms have passed, without telling which, so callers check the
// condition again. If it already holds, no events are handled.
void PumpFor(int ms, const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Runs a program while this one keeps serving the clipboard; its output.
QByteArray RunServing(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        return "<not started>";
    // A null input, the default, leaves the channel open; a given one is followed by end of file,
    // which xclip -i reads up to.
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    // xclip -o gets its data from this process, so blocking in waitForFinished here would leave
    // its request unanswered.
    PumpFor(15000, [&] { return p.state() == QProcess::NotRunning; });
    // xclip -i stays in the background to serve what it took; that process is not ours to wait for.
    p.waitForFinished(100);
    return p.readAllStandardOutput();
}

} // namespace

TEST(ClipboardFormats, NamesGetStableNumbersAndMimeTypes)
{
    const unsigned own = fw::RegisterClipboardFormat("Mireth format");
    EXPECT_GE(own, 0xC000u);
    EXPECT_EQ(fw::RegisterClipboardFormat("Mireth format"), own);
    EXPECT_NE(fw::RegisterClipboardFormat("Link Source"), own);
    EXPECT_EQ(fw::RegisterClipboardFormat(QString()), 0u);
    EXPECT_EQ(fw::ClipboardFormatMime(fw::RegisterClipboardFormat("HTML Format")), QStringLiteral("text/html"));
    EXPECT_EQ(fw::ClipboardFormatMime(fw::RegisterClipboardFormat("Rich Text Format")), QStringLiteral("text/rtf"));
    EXPECT_EQ(fw::ClipboardFormatOfMime(fw::ClipboardFormatMime(own)), own);
    EXPECT_EQ(fw::ClipboardFormatOfMime("text/plain;charset=utf-8"), fw::CF_UNICODETEXT);
    EXPECT_EQ(fw::ClipboardFormatMime(0x7777), QString());
    EXPECT_EQ(fw::ClipboardFormatOfMime("application/unknown"), 0u);
}

TEST(Clipboard, RendersEachFormatOnceOnRequestAndFreesTheClipWhenReplaced)
{
    int renders = 0;
    bool freed = false;
    fw::SetClipboardClip(std::make_unique<CountingClip>(&renders, &freed));
    EXPECT_EQ(renders, 0);
    ASSERT_NE(fw::CurrentClipboardClip(), nullptr);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasText());
    EXPECT_EQ(data->text(), QString::fromUtf8("delayed \xED\x95\x9C\xEA\xB8\x80"));
    // The second read must come from the kept result: the count below stays at 1.
    EXPECT_EQ(data->text(), QString::fromUtf8("delayed \xED\x95\x9C\xEA\xB8\x80"));
    EXPECT_EQ(renders, 1);
    EXPECT_FALSE(freed);
    QGuiApplication::clipboard()->setText("another owner");
    EXPECT_TRUE(freed);
    EXPECT_EQ(fw::CurrentClipboardClip(), nullptr);
    // The clip is already gone here, so this also covers clearing without one.
    fw::ClearClipboardClip();
}

// The part that needs a real X clipboard: run in a copy of this program on the Xvfb display the
// test below starts.
TEST(ClipboardOnX, ServesPlainTextToXclipAndLetsGoWhenXclipTakesTheClipboard)
{
    if (qEnvironmentVariable("MIR_CLIPBOARD_CHILD") != QLatin1String("1"))
        GTEST_SKIP() << "runs inside ClipboardOnX.UnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    int renders = 0;
    bool freed = false;
    fw::SetClipboardClip(std::make_unique<CountingClip>(&renders, &freed));
    // The condition is never true, so this pumps for the full 300 ms, giving the change of owner
    // time to settle before xclip asks.
    PumpFor(300, [] { return false; });
    const QByteArray out = RunServing("xclip", {"-o", "-selection", "clipboard", "-t", "text/plain"});
    EXPECT_EQ(QString::fromUtf8(out), QString::fromUtf8("delayed \xED\x95\x9C\xEA\xB8\x80"));
    EXPECT_EQ(renders, 1);
    EXPECT_FALSE(freed);
    RunServing("xclip", {"-i", "-selection", "clipboard"}, "taken by xclip");
    // The loss of ownership arrives as an X event, so the clip can be freed only while events are
    // handled.
    PumpFor(10000, [&] { return freed; });
    EXPECT_TRUE(freed);
    EXPECT_EQ(fw::CurrentClipboardClip(), nullptr);
}

TEST(ClipboardOnX, UnderXvfb)
{
    if (qEnvironmentVariable("MIR_CLIPBOARD_CHILD") == QLatin1String("1"))
        GTEST_SKIP();
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "Xvfb or xclip is not installed";
    fw::VirtualDisplay x(300);
    const QString display = x.Display();
    ASSERT_FALSE(display.isEmpty());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("MIR_CLIPBOARD_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ClipboardOnX.ServesPlainTextToXclipAndLetsGoWhenXclipTakesTheClipboard"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString log = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << log.toStdString();
    // Exit code 0 is not enough: a run whose test was skipped or not matched by the filter also
    // ends with 0, but does not report one passed test.
    EXPECT_TRUE(log.contains("[  PASSED  ] 1 test")) << log.toStdString();
    // xclip -i keeps serving the text until the display goes; it ends with it.
}
