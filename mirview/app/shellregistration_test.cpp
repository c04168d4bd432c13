/*
 * Runs the registration against a temporary profile and checks the outcome with the desktop's own
 * command-line tools, answering the dialog from a script. The first test is one long sequence
 * whose steps build on each other: first start, file typing, second start, another program as
 * default, then the command with Yes. The second test answers No and expects the default to stay
 * untouched. Both are skipped when a needed tool is missing.
 */
#include "app/shellregistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/procstate.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"

namespace {

// Joins standard output and error, so a validator's complaint can be shown in a failure, and trims
// the result so it compares with a bare name.
QString RunTool(const QString& tool, const QStringList& args, int* code = nullptr)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

bool ToolsPresent()
{
    // The tests do not call mimetype themselves; xdg-mime can rely on it to type a file.
    for (const char* tool : {"desktop-file-validate", "xdg-mime", "update-mime-database", "mimetype"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

QStringList FilesUnder(const QString& root)
{
    QStringList files;
    // Hidden files count, so a probe file left behind by RegistryIsWritable, whose name starts
    // with a dot, would show up.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // Directory order is not fixed; sorting makes two snapshots comparable.
    files.sort();
    return files;
}

} // namespace

TEST(ShellRegistration, TheDesktopEntryAndTypeWorkWithTheDesktopsOwnTools)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "desktop-file-utils, xdg-utils, shared-mime-info or libfile-mimeinfo-perl missing";
    fw::TempProfile profile;
    // The system's base types (text/plain, the OLE storage parent) stay visible.
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", "/usr/share");
    const QString data = UserDataFolder();
    // Stops the test before it could write into the real user's data folder.
    ASSERT_TRUE(data.startsWith(profile.Root()));

    RegisterShellTypesAtStart();
    const QString entry = data + "applications/mirview.desktop";
    ASSERT_TRUE(QFileInfo(entry).isFile());
    int code = -1;
    const QString validation = RunTool("desktop-file-validate", {entry}, &code);
    EXPECT_EQ(code, 0) << qPrintable(validation);
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(" /o %f\n"));
    EXPECT_TRUE(text.contains("[Desktop Action Print]\nName=Print\nExec="));
    EXPECT_TRUE(text.contains(" /p %f\n"));
    EXPECT_TRUE(text.contains("MimeType=application/mirethword;\n"));

    // The type by the desktop's own typer.
    QTemporaryDir files;
    QFile mrt(files.filePath("x.mrt"));
    ASSERT_TRUE(mrt.open(QIODevice::WriteOnly));
    // 8 signature bytes and 504 zeros make 512, the size of an OLE header, so content and
    // extension both have a say in the type.
    mrt.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'));
    mrt.close();
    QFile sav(files.filePath("y.sav"));
    ASSERT_TRUE(sav.open(QIODevice::WriteOnly));
    // A .sav file must not be typed as a document, since no glob claims that extension.
    sav.write("plain words of another program\n");
    sav.close();
    EXPECT_EQ(RunTool("xdg-mime", {"query", "filetype", mrt.fileName()}), "application/mirethword");
    EXPECT_NE(RunTool("xdg-mime", {"query", "filetype", sav.fileName()}), "application/mirethword");

    // A second start changes nothing.
    const QDateTime written = QFileInfo(entry).lastModified();
    const QStringList before = FilesUnder(profile.Root());
    RegisterShellTypesAtStart();
    // An unchanged time shows that the entry was not rewritten, and the equal file lists show that
    // nothing was added.
    EXPECT_EQ(QFileInfo(entry).lastModified(), written);
    EXPECT_EQ(FilesUnder(profile.Root()), before);

    // The start chose no default: another program the user picked stays the default until 4803
    // and Yes.
    const QString mimeapps = profile.Root() + "/user-config/mimeapps.list";
    {
        // The inner scope closes both files, which flushes them before xdg-mime reads them.
        QFile other(data + "applications/other.desktop");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=application/mirethword;\n");
        QFile list(mimeapps);
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\napplication/mirethword=other.desktop\n");
    }
    EXPECT_EQ(RunTool("xdg-mime", {"query", "default", "application/mirethword"}), "other.desktop");
    fw::ui::ScopedDialogScript script;
    QString state;
    script.Answer<CDefaultProgramDlg>(CDefaultProgramDlg::kTemplateId, [&](CDefaultProgramDlg& dlg) {
        // The default's command is "TRUE %F" here, which does not contain this program's file
        // name, so no entry counts as current and Yes starts disabled.
        EXPECT_FALSE(dlg.m_yesEnabled);
        // Index 0 is this program, because CheckDefaultProgram puts it first in the list.
        dlg.OnSelChange(0);
        EXPECT_TRUE(dlg.m_yesEnabled);
        return dlg.OnYes();
    });
    OnRegisterDefaultProgram();
    EXPECT_EQ(script.Shown(), std::vector<int>{CDefaultProgramDlg::kTemplateId});
    EXPECT_EQ(RunTool("xdg-mime", {"query", "default", "application/mirethword"}), "mirview.desktop");
    // The registered-programs list holds this program first.
    EXPECT_TRUE(ReadProfileStringKey("Mireth Viewer", "RegApp1").startsWith(QCoreApplication::applicationFilePath() + ","));

    // A null value means the variable was unset before, which differs from set but empty.
    if (dataDirs.isNull())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", dataDirs);
}

TEST(ShellRegistration, ACancelledQuestionChangesNoDefault)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "xdg-utils missing";
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript script;
    script.Answer<CDefaultProgramDlg>(CDefaultProgramDlg::kTemplateId, [](CDefaultProgramDlg& dlg) { return dlg.OnNo(); });
    // No leaves the accepted flag unset, so the command returns before it writes the entry or
    // calls xdg-mime.
    OnRegisterDefaultProgram();
    EXPECT_EQ(script.Shown().size(), 1u);
    // The fresh profile starts without this file, so its presence would mean a default had been
    // written.
    EXPECT_FALSE(QFileInfo::exists(profile.Root() + "/user-config/mimeapps.list"));
    EXPECT_NE(RunTool("xdg-mime", {"query", "default", "application/mirethword"}), "mirview.desktop");
}
