/*
 * Holds the process-wide callbacks through which macro commands reach the script runner, the
 * recorder window and a text editor; the first two stay empty until their owner assigns them
 * through the returned reference, while the editor one has a working default.
 */
#include "automation/macrolist/macrorunhook.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <QtGlobal>

#include "framework/strings.h"
#include "view/viewhosts.h"

namespace {

constexpr unsigned kIdsNoMacroRunner = 21699;

} // namespace

std::function<bool(const QString& path, int count)>& MacroFileRunner()
{
    static std::function<bool(const QString&, int)> runner;
    return runner;
}

std::function<void(CZelView& view)>& MacroRecorderOpener()
{
    static std::function<void(CZelView&)> opener;
    return opener;
}

std::function<bool(const QString& path)>& MacroEditorLauncher()
{
    static std::function<bool(const QString&)> launcher = [](const QString& path) {
        for (const char* name : {"VISUAL", "EDITOR"}) {
            QStringList words = QProcess::splitCommand(qEnvironmentVariable(name));
            if (words.isEmpty())
                continue;
            // With EDITOR set to "gedit --wait", gedit is started with --wait and the path; a path
            // with spaces stays one argument.
            const QString program = words.takeFirst();
            words << path;
            if (QProcess::startDetached(program, words))
                return true;
        }
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return launcher;
}

void ReportNoMacroRunner()
{
    const QString text = fw::LoadResourceString(kIdsNoMacroRunner);
    qWarning("%s", qUtf8Printable(text));
    if (TCStatusObject* status = ViewServices().statusObject)
        status->SetPrompt(text);
}
