// The view's script commands: the calendar and organisation-chart scripts (4623, 4634), running
// the last script again (4630) and the macro keys Ctrl+Shift+1 … Ctrl+Shift+0 (4659-4668).
#pragma once

#include <QString>

class CZelView;
namespace fw::ui {
class CommandMap;
}

void AddScriptCommands(CZelView& view, fw::ui::CommandMap& map);

// The path of a shared script for a system language: base name, the language's suffix, ".SBL".
QString SharedScriptPath(const QString& folder, const QString& baseName, int language);
