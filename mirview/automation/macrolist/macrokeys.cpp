/*
 * Stores script files and repeat counts under ten key combinations in the user's profile and runs
 * them when the view's commands arrive. MacroKeyNumber turns a key name into the number that the
 * profile entries carry, and the load, save and find functions build on it. RunMacroKeyCommand
 * turns a command id back into such a name, loads the entry and hands it to MacroFileRunner.
 * Nothing is cached here, so a change in the profile counts at the next key press.
 */
#include "automation/macrolist/macrokeys.h"

#include <QFileInfo>
#include <QList>
#include <QPair>

#include "automation/macrolist/macrolistdlg.h"
#include "automation/macrolist/macrorunhook.h"
#include "automation/macrolog.h"
#include "editing/inputservices.h"
#include "framework/profile.h"
#include "framework/ui/command.h"
#include "framework/ui/dialogrunner.h"
#include "view/zelview.h"

namespace {

QString SectionPath() { return QString::fromLatin1(fw::kAppProfileKey) + QLatin1Char('\\') + QLatin1String(kMacroKeySection); }
QString PathEntry(int n) { return QStringLiteral("Macro#%1").arg(n); }
QString CountEntry(int n) { return QStringLiteral("Iteration#%1").arg(n); }

// Decimal digits from the start, as the count was always read; anything else is 0.
int LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == QLatin1Char('-');
    if (negative || (i < t.size() && t[i] == QLatin1Char('+')))
        ++i;
    // The running value is 64 bits wide and clamped to 2147483647 at each digit, so a long digit
    // string cannot overflow. "4x" gives 4 and "x3" gives 0.
    qint64 value = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i)
        value = qMin<qint64>(value * 10 + (t[i].unicode() - '0'), 0x7fffffff);
    return int(negative ? -value : value);
}

// Recording or a script run owns the document: neither the recorder nor the list opens.
bool MacroToolsFree() { return !CMacroLog::Instance().IsRecording() && !InputState().scriptRunning; }

} // namespace

int MacroKeyNumber(const QString& keyName)
{
    for (const TCMacroKey& k : kMacroKeyTable)
        if (keyName == QLatin1String(k.name))
            return k.number;
    return -1;
}

bool LoadMacroKeyAssignment(const QString& keyName, QString* path, int capacity, int* count)
{
    const int n = MacroKeyNumber(keyName);
    // On false the outputs keep whatever they held.
    if (!path || !count || capacity < 1 || n < 0)
        return false;
    // A stored value that is not a string reads as an empty path or a count of 0.
    const fw::ProfileValue p = fw::ProfileRead(fw::ProfileRoot::User, SectionPath(), PathEntry(n));
    const fw::ProfileValue c = fw::ProfileRead(fw::ProfileRoot::User, SectionPath(), CountEntry(n));
    *path = p.IsString() ? p.text.left(capacity - 1) : QString();
    *count = c.IsString() ? LeadingNumber(c.text) : 0;
    return true;
}

bool SaveMacroKeyAssignment(const QString& keyName, const QString& path, int count)
{
    const int n = MacroKeyNumber(keyName);
    if (n < 0)
        return false;
    // An empty count text reads back as 0, which RunMacroKeyCommand takes as nothing to run.
    const QString countText = count == -1 ? QString() : QString::number(count);
    return fw::ProfileWriteValues(fw::ProfileRoot::User, SectionPath(),
                                  {{PathEntry(n), fw::ProfileValue::String(path)},
                                   {CountEntry(n), fw::ProfileValue::String(countText)}});
}

int FindMacroKeyOf(const QString& path, int* count)
{
    // Free keys store an empty path, so an empty search would otherwise match the first of them.
    if (path.isEmpty())
        return -1;
    for (int i = 0; i < 10; ++i) {
        QString bound;
        int c = 0;
        if (LoadMacroKeyAssignment(QLatin1String(kMacroKeyTable[i].name), &bound, 260, &c) && bound == path) {
            if (count)
                *count = c;
            // The table index, not the key number: Ctrl+Shift+0 is returned as 9.
            return i;
        }
    }
    return -1;
}

QString DocumentScriptKeyPath(const QString& title, const QString& name)
{
    return QLatin1Char('[') + title + QStringLiteral("]://") + name;
}

bool RunMacroKeyCommand(int id)
{
    // Ids 4659 to 4667 give the digits 1 to 9, for example 4663 - 4658 = 5, while 4668 gives 0.
    int digit = -1;
    if (id == kLastMacroKeyCommand)
        digit = 0;
    else if (id >= kFirstMacroKeyCommand && id < kLastMacroKeyCommand)
        digit = id - (kFirstMacroKeyCommand - 1);
    if (digit < 0)
        return false;
    const QString name = QStringLiteral("Ctrl+Shift+%1").arg(digit);
    QString path;
    int count = 0;
    // From here on the id counts as handled, so the result is true even when nothing runs.
    if (!LoadMacroKeyAssignment(name, &path, 260, &count))
        return true;
    if (!path.isEmpty() && !QFileInfo(path).isFile()) {
        SaveMacroKeyAssignment(name, QString(), -1);
        path.clear();
    }
    if (path.isEmpty() || count < 1)
        return true;
    if (!MacroFileRunner()) {
        ReportNoMacroRunner();
        return true;
    }
    MacroFileRunner()(path, count);
    return true;
}

void AddMacroCommands(CZelView& view, fw::ui::CommandMap& map)
{
    using fw::ui::CmdUI;
    map.On(4628, [&view](int) {
        // Checked again here because the command can arrive without its update handler having
        // disabled it.
        if (MacroToolsFree() && MacroRecorderOpener())
            MacroRecorderOpener()(view);
    });
    map.OnUpdate(4628, [](CmdUI& ui) { ui.Enable(MacroToolsFree() && MacroRecorderOpener()); });
    map.On(4629, [&view](int) {
        if (!MacroToolsFree())
            return;
        CMacroListDlg dlg(&view);
        fw::ui::RunDialog(CMacroListDlg::kTemplateId, dlg);
    });
    map.OnUpdate(4629, [](CmdUI& ui) { ui.Enable(MacroToolsFree()); });
    // The keys stay enabled whatever they hold; what a press does is decided from the profile at
    // that moment.
    map.OnRange(kFirstMacroKeyCommand, kLastMacroKeyCommand, [](int id) { RunMacroKeyCommand(id); });
    map.OnUpdateRange(kFirstMacroKeyCommand, kLastMacroKeyCommand, [](CmdUI& ui) { ui.Enable(true); });
}
