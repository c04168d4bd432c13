// Korean through a real input method: a virtual X server, a private D-Bus session with IBus and
// its Hangul engine, and the view shown there; xdotool types the keys of 안녕 and a blank, and the
// document holds what the input method composed. Skipped when any piece is not installed; the
// whole session is killed after 90 s whatever happens.
#include "hangul/imecompose.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "caret/caret.h"
#include "framework/xvfb_testing.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "undo/undomanager.h"
#include "view/viewdoc_testing.h"
#include "view/zelview.h"

namespace {

// This variable does two jobs: it tells the inner test that it runs inside the session, and it
// names the folder for the result. The outer test skips when it is set, so a session cannot start
// another.
constexpr char kSessionDir[] = "MIR_IME_SESSION_DIR";
const QString kExpected = QString::fromUtf8("안녕 ");

QString FirstLineText(CZelDoc& doc)
{
    const TCLine* line = doc.GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine();
    QString out;
    // The cast keeps the low 16 bits of the node value; the upper half holds the keystroke record
    // and marks, not the character.
    for (int i = 0; i < line->GetCharCount(); ++i)
        out += QChar(char16_t(line->GetCharNode(uint16_t(i))->value));
    return out;
}

// Run by the test below inside the session: shows the view, types, writes down the text.
TEST(ImeSession, TypesInTheShownView)
{
    const QString dir = qEnvironmentVariable(kSessionDir);
    if (dir.isEmpty())
        GTEST_SKIP() << "run by ImeSession.HangulThroughIbusComposesInTheView";
    std::unique_ptr<CZelDoc> doc = viewtest::MakeDocument(1);
    ASSERT_TRUE(doc);
    // Declared after the document, so the view is destroyed before the document it shows.
    auto view = std::make_unique<CZelView>(doc.get());
    view->resize(400, 300);
    view->show();
    view->OnInitialUpdate();
    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
    TCLine* first = doc->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine();
    doc->m_caret->SetPosition(first, 0, TCCaret::kText);
    doc->m_undoManager->Clear();
    QElapsedTimer clock;
    clock.start();
    // Events are handled for 1.5 s so that the window, the focus and the input method can settle
    // before the first key arrives.
    while (clock.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QProcess keys;
    // On the two-set layout d k s gives 안 and s u d gives 녕; the blank then ends the composition.
    // The process is started without waiting, because this thread must go on handling the events
    // its keys cause.
    keys.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"),
                                           QStringLiteral("d"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("s"),
                                           QStringLiteral("u"), QStringLiteral("d"), QStringLiteral("space")});
    clock.restart();
    // Stops as soon as the text is there, or after 20 s. It tests the beginning because the line
    // holds more than the typed text.
    while (clock.elapsed() < 20000 && !FirstLineText(*doc).startsWith(kExpected))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    keys.waitForFinished(5000);
    QFile out(dir + QStringLiteral("/text.txt"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(FirstLineText(*doc).toUtf8());
    // The state goes after the text, so the outer test can tell a finished composition from one
    // that merely looks right on the line.
    out.write(ImeComposer().Composing() ? "\ncomposing" : "\ndone");
    ImeComposer().Forget();
}

TEST(ImeSession, HangulThroughIbusComposesInTheView)
{
    if (!qEnvironmentVariable(kSessionDir).isEmpty())
        GTEST_SKIP();
    // A missing tool skips the test instead of failing it, as this says nothing about the program.
    for (const char* tool : {"ibus-daemon", "ibus", "gsettings", "dbus-run-session", "xdotool", "timeout"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/deps installs it)";
    if (!QFileInfo::exists(QStringLiteral("/usr/share/ibus/component/hangul.xml")))
        GTEST_SKIP() << "ibus-hangul is not installed (scripts/deps installs it)";
    fw::VirtualDisplay display(420);
    if (display.Display().isEmpty())
        GTEST_SKIP() << "no virtual X server could start";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Everything the session writes stays in the temporary folder; the engine starts in Hangul mode.
    const QString script = QStringLiteral(
        "ibus-daemon --daemonize --replace --xim --panel=disable\n"
        "gsettings set org.freedesktop.ibus.engine.hangul initial-input-mode hangul 2>/dev/null\n"
        "ok=0; for i in $(seq 40); do ibus engine hangul 2>/dev/null && ok=1 && break; sleep 0.25; done\n"
        "[ $ok = 1 ] || { echo no-engine > \"$MIR_IME_SESSION_DIR/engine.txt\"; ibus exit 2>/dev/null; exit 0; }\n"
        "\"$0\" --gtest_filter=ImeSession.TypesInTheShownView; rc=$?\n"
        "ibus exit 2>/dev/null\n"
        "exit $rc\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.Display());
    // The view has to be on the X display, where xdotool types, and has to load the IBus input
    // module to be composed for.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("ibus"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(kSessionDir, dir.path());
    // The X and D-Bus client libraries keep caches to the end of the process.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess session;
    session.setProcessEnvironment(env);
    // Both output streams go into one, so the messages below can show all that the session
    // printed.
    session.setProcessChannelMode(QProcess::MergedChannels);
    // timeout ends the session after 90 s and kills it 5 s later if it is still there. The
    // argument after the script becomes $0 in sh, which the script uses to run this test program
    // again. The link is resolved here because inside the shell it would lead to the shell.
    session.start(QStringLiteral("timeout"),
        {QStringLiteral("-k"), QStringLiteral("5"), QStringLiteral("90"), QStringLiteral("dbus-run-session"), QStringLiteral("--"),
            QStringLiteral("sh"), QStringLiteral("-c"), script, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()});
    // 100 s is longer than the 90 + 5 s of timeout, so this branch is for the case that timeout
    // itself does not return.
    if (!session.waitForFinished(100000)) {
        session.kill();
        session.waitForFinished(5000);
        FAIL() << "the session did not end";
    }
    const QString output = QString::fromLocal8Bit(session.readAll());
    // The script exits with 0 when the engine cannot be set after 40 tries, so this file has to be
    // looked for before the exit code means anything.
    if (QFileInfo::exists(dir.filePath(QStringLiteral("engine.txt"))))
        GTEST_SKIP() << "IBus did not take the Hangul engine: " << output.toStdString();
    // Otherwise the script hands on the exit code of the inner test run.
    ASSERT_EQ(session.exitCode(), 0) << output.toStdString();
    QFile text(dir.filePath(QStringLiteral("text.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << output.toStdString();
    const QStringList result = QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'));
    // The line's own text ends in a newline and the state is written after another, so the split
    // gives the text, an empty string and the state.
    ASSERT_EQ(result.size(), 3) << output.toStdString();
    EXPECT_EQ(result[0], kExpected) << output.toStdString();
    EXPECT_EQ(result[2], QStringLiteral("done"));
}

} // namespace
