// The recovered copy through the program's real start-up under a virtual X server (Xvfb), driven
// with real keys and clicks (xdotool): a run killed with an auto-saved copy is offered at the next
// start, the chosen copy shows in a window, leaving asks to save it, and the killed run's record
// goes only with that save. Skipped where Xvfb, xdotool or ImageMagick's import is missing.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/procstate.h"
#include "app/recovery_testing.h"
#include "app/services.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/xvfb_testing.h"
#include "pathstore.h"
#include "mir_testdirs.h"

using namespace recoverytest;

namespace {

const QString kProgram = QStringLiteral(MIR_BINARY_DIR "/bin/mirview");
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

class Screen : public fw::VirtualDisplay {
public:
    Screen() : fw::VirtualDisplay(130, {"-screen", "0", "1280x1024x24"}) {}
    bool Usable() const
    {
        return !Display().isEmpty() && !QStandardPaths::findExecutable("xdotool").isEmpty() &&
               !QStandardPaths::findExecutable("import").isEmpty();
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", Display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        return env;
    }

    // Runs xdotool; its standard output.
    QString Xdo(const QStringList& args) const
    {
        QProcess xdo;
        xdo.setProcessEnvironment(Environment());
        xdo.start("xdotool", args);
        xdo.waitForFinished(20000);
        return QString::fromUtf8(xdo.readAllStandardOutput()).trimmed();
    }

    // A shown window whose name matches the pattern and that is not one of `known`, waited for;
    // empty when none came.
    QString WaitForWindow(const QString& pattern, const QStringList& known = {}, int seconds = 60) const
    {
        for (int i = 0; i < seconds * 4; ++i) {
            for (const QString& found : Xdo({"search", "--onlyvisible", "--name", pattern}).split('\n', Qt::SkipEmptyParts))
                if (!known.contains(found))
                    return found;
            QThread::msleep(250);
        }
        return {};
    }

    // Real key presses (the X test extension) into the window, which first takes the focus.
    void Keys(const QString& window, const QStringList& keys) const
    {
        Xdo({"windowfocus", "--sync", window});
        Xdo(QStringList{"key", "--delay", "60"} + keys);
    }
    void Type(const QString& window, const QString& text) const
    {
        Xdo({"windowfocus", "--sync", window});
        Xdo({"type", "--delay", "20", text});
    }

    bool WaitUntilGone(const QString& window, int seconds = 30) const
    {
        for (int i = 0; i < seconds * 4; ++i) {
            if (Xdo({"search", "--onlyvisible", "--name", "."}).split('\n').contains(window) == false)
                return true;
            QThread::msleep(250);
        }
        return false;
    }

    // Photographs the screen into the build folder for a person to look at; the kept file's path.
    std::string Keep(const QString& file, const QString& name) const
    {
        Shot(file);
        const QString keep = QStringLiteral(MIR_BINARY_DIR "/") + name;
        QFile::remove(keep);
        QFile::copy(file, keep);
        return "see " + keep.toStdString();
    }

    QImage Shot(const QString& file) const
    {
        QProcess import;
        import.setProcessEnvironment(Environment());
        import.start("import", {"-window", "root", file});
        import.waitForFinished(20000);
        return QImage(file);
    }
};

QStringList Instances()
{
    return fw::ProfileSubKeys(fw::ProfileRoot::User, QString(kMakerKey) + "\\" + kLauncherKey);
}

// Dark pixels where the area is mostly white: text on paper.
int TextPixels(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    int white = 0, dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int g = qGray(image.pixel(x, y));
            white += g > 200;
            dark += g < 80;
        }
    return white * 2 > r.width() * r.height() ? dark : 0;
}

} // namespace

TEST(RecoveryInAWindow, TheChosenCopyShowsIsOfferedForSavingAndItsRecordGoesOnlyWithTheSave)
{
    Screen x;
    if (!x.Usable())
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is not installed (scripts/deps installs them)";
    fw::TempProfile profile;
    fw::WriteProfileInt("Tip", "StartUp", 1); // no tip of the day between the list and the window
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("docs")));
    TRegSetDocumentPath(dir.filePath("docs"));
    const QString original = dir.filePath("welcome.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, original));
    InstallDocumentServices();
    ASSERT_TRUE(ChangeAutoSaveAndDie(original));
    ASSERT_EQ(Instances().size(), 1);
    const QString killedRun = Instances().front();
    const QString saved = dir.filePath("kept.mrt");

    // Twice: the first window run is killed before saving, so the second is offered the same copy.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "killed before saving" : "saved when leaving");
        QProcess program;
        program.setProcessEnvironment(x.Environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(kProgram, {});
        ASSERT_TRUE(program.waitForStarted());

        // The recovery list comes before the main window; a double click on the copy (the first
        // row, under the list's header) opens it.
        const QString list = x.WaitForWindow("^Mireth Viewer$");
        ASSERT_FALSE(list.isEmpty()) << "no recovery list";
        QThread::msleep(500);
        x.Xdo({"mousemove", "--window", list, "120", "78", "click", "--repeat", "2", "--delay", "80", "1"});
        ASSERT_TRUE(x.WaitUntilGone(list)) << x.Keep(dir.filePath("list.png"), "recoveryx-list.png");
        // Every interactive start shows the open dialog; the user cancels it.
        const QString open = x.WaitForWindow("^Open$");
        ASSERT_FALSE(open.isEmpty());
        x.Keys(open, {"Escape"});
        ASSERT_TRUE(x.WaitUntilGone(open));

        // The copy shows in its window, named after its original.
        const QString main = x.WaitForWindow("^Mireth Viewer");
        ASSERT_FALSE(main.isEmpty()) << x.Keep(dir.filePath("main.png"), "recoveryx-main.png") << " "
                                     << x.Xdo({"search", "--onlyvisible", "--name", ".", "getwindowname", "%@"}).toStdString();
        QImage shot;
        for (int i = 0; i < 40 && TextPixels(shot, QRect(0, 100, 1280, 400)) < 500; ++i) {
            QThread::msleep(250);
            shot = x.Shot(dir.filePath(QStringLiteral("run%1.png").arg(run)));
        }
        const QString keep = QStringLiteral(MIR_BINARY_DIR "/recoveryx-run%1.png").arg(run);
        QFile::remove(keep);
        QFile::copy(dir.filePath(QStringLiteral("run%1.png").arg(run)), keep);
        EXPECT_GT(TextPixels(shot, QRect(0, 100, 1280, 400)), 500) << "no page shown; see " << keep.toStdString();
        EXPECT_EQ(x.Xdo({"getwindowname", main}), "Mireth Viewer - [welcome (Copy)]");
        // The killed run's record stays while its copy is open and unsaved.
        EXPECT_TRUE(Instances().contains(killedRun));

        if (run == 0) {
            ::kill(pid_t(program.processId()), SIGKILL);
            program.waitForFinished(10000);
            continue;
        }
        // Leaving asks whether to save the copy: Yes (the default), a name, Enter.
        x.Keys(main, {"alt+f"});
        QThread::msleep(500);
        x.Xdo({"key", "x"});
        const QString question = x.WaitForWindow("^Mireth Viewer$", {main});
        ASSERT_FALSE(question.isEmpty()) << "no question when leaving";
        EXPECT_TRUE(Instances().contains(killedRun)) << "nothing goes before the answer";
        x.Keys(question, {"Return"});
        const QString save = x.WaitForWindow(".", {main, question});
        ASSERT_FALSE(save.isEmpty()) << "no save dialog";
        QThread::msleep(500);
        x.Keys(save, {"ctrl+a"});
        x.Type(save, saved);
        x.Keys(save, {"Return"});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    // The saved file holds the change; the killed run's record went with the save.
    CZelDoc back;
    ASSERT_TRUE(back.OpenCompoundFile(saved));
    EXPECT_TRUE(AllText(back).contains("Changed before the crash"));
    EXPECT_TRUE(Instances().isEmpty()) << Instances().join(' ').toStdString();
}
