/*
 * Registers commands 4623, 4634 and 4630 on a view's command map and runs the scripts behind them.
 * The first two build a path from the shared folder, a base name and the system language, run that
 * file and refresh the document's views. The third reruns the path held in LastScriptPath, which
 * the other two empty once they get past the folder check.
 */
#include "view/viewscripts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "automation/macrolog.h"
#include "automation/macros/scriptrun.h"
#include "docfile/zeldoc.h"
#include "editing/inputservices.h"
#include "framework/prompt.h"
#include "framework/ui/command.h"
#include "framework/ui/propertysheet.h"
#include "pathstore.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

using fw::ui::CmdUI;

constexpr unsigned kIdsNoLastScript = 501;
constexpr unsigned kIdsNoSharedScripts = 21539;
constexpr unsigned kIdsNoCalendarScript = 21540;
constexpr unsigned kIdsNoOrgChartScript = 21541;

bool ScriptRunning() { return InputState().scriptRunning; }

// Cuts a script reference at its first "::", so "a.SBL::Main" gives "a.SBL"; without one the whole
// text is the file.
QString FileOf(const QString& script)
{
    const qsizetype tail = script.indexOf(QLatin1String("::"));
    return tail < 0 ? script : script.left(tail);
}

// Commands 4623 and 4634: a script of the shared script folder.
void RunSharedScript(CZelView& view, const QString& baseName, unsigned missingMessage)
{
    CZelDoc* doc = view.GetDocument();
    // Comes before the path checks, so a table resize is cancelled even when no script is found.
    if (doc && ViewServices().cancelTableResize)
        ViewServices().cancelTableResize(*doc);
    const QString folder = TRegGetSysScriptPath(1);
    if (folder.isEmpty()) {
        ShowResourceMessage(kIdsNoSharedScripts, 0, fw::MB_OK | fw::MB_ICONSTOP);
        return;
    }
    const QString path = SharedScriptPath(folder, baseName, fw::ui::SystemUiLanguage());
    if (!QFileInfo::exists(path)) {
        ShowResourceMessage(missingMessage, 0, fw::MB_OK | fw::MB_ICONSTOP);
    } else {
        ScriptRunDialog dialog(&view, &view);
        dialog.RunScriptFile(path, false, true);
        // Its compiled twin goes.
        const QString compiled = path.left(path.size() - 3) + QStringLiteral("sbx");
        // Only the last three letters were swapped: Calendar_e.SBL gives Calendar_e.sbx.
        if (QFileInfo::exists(compiled))
            QFile::remove(compiled);
        // The run's outcome is not consulted, so the views are refreshed either way.
        if (doc)
            doc->UpdateAllViews(nullptr, 0x10, {fw::HintKind::PageArray, doc->GetPageArray()});
    }
    // Also reached when the file was missing; 4630 then stays disabled until a path is stored
    // again.
    LastScriptPath().clear();
}

void RunLastScript(CZelView& view)
{
    QString& last = LastScriptPath();
    // Only the file part is tested on disk, while the full reference is what gets run.
    if (!last.isEmpty() && QFileInfo::exists(FileOf(last))) {
        RunMacroScriptFile(&view, last);
        view.SetFocus();
        return;
    }
    if (!last.isEmpty())
        last.clear();
    ShowResourceMessage(kIdsNoLastScript, 0, fw::MB_OK | fw::MB_ICONSTOP);
}

} // namespace

QString SharedScriptPath(const QString& folder, const QString& baseName, int language)
{
    // Any language but the three named falls to "_e": Calendar with 1041 gives Calendar_j.SBL,
    // with 1033 Calendar_e.SBL.
    const char* suffix = language == 1042 ? "" : language == 1041 ? "_j" : language == 2052 ? "_c" : "_e";
    return QDir(folder).filePath(baseName + QLatin1String(suffix) + QStringLiteral(".SBL"));
}

void AddScriptCommands(CZelView& view, fw::ui::CommandMap& m)
{
    // The handlers keep this pointer after the function returns, so the view must outlive their
    // use.
    CZelView* v = &view;
    const auto updateScriptCommand = [v](CmdUI& ui) {
        const CZelDoc* doc = v->GetDocument();
        ui.Enable(!CMacroLog::Instance().IsRecording() && !ScriptRunning() && doc && !doc->IsMasterPageMode()
                  && !(doc->m_flags & CZelDoc::kReadOnly) && !(doc->m_flags & CZelDoc::kWebLayout)
                  && !DocInPrintPreview(doc));
    };
    // The script base names are this program's own.
    m.On(4623, [v](int) { RunSharedScript(*v, QStringLiteral("Calendar"), kIdsNoCalendarScript); });
    m.On(4634, [v](int) {
        RunSharedScript(*v, QStringLiteral("OrgChart"), kIdsNoOrgChartScript);
        v->SetFocus();
    });
    m.OnUpdate(4623, updateScriptCommand);
    m.OnUpdate(4634, updateScriptCommand);
    m.On(4630, [v](int) { RunLastScript(*v); });
    // A path whose file has vanished still enables the command; RunLastScript then clears it and
    // shows the message.
    m.OnUpdate(4630, [](CmdUI& ui) { ui.Enable(!LastScriptPath().isEmpty() && !ScriptRunning()); });
}
