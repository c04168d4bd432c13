// Where the macro keys and the macro list hand a script file over to the script runner: one
// entry point, filled by the runner's owner. Empty, nothing runs and the caller says so.
#pragma once

#include <functional>

#include <QString>

class CZelView;

// Runs the script file count times in a row (each run in a runner of its own); false when it
// could not run. The caller keeps the file until the call returns.
std::function<bool(const QString& path, int count)>& MacroFileRunner();

// Opens the macro recorder for the view (modeless). Empty: the recorder command stays disabled.
std::function<void(CZelView& view)>& MacroRecorderOpener();

// Opens a script file in the user's text editor. Empty: $VISUAL or $EDITOR started with the file
// as its one argument (no shell), else the desktop's handler for the file.
std::function<bool(const QString& path)>& MacroEditorLauncher();

// Tells the user (status bar and log) that a macro could not run because no runner is there.
void ReportNoMacroRunner();
