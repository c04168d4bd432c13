// What the typing code asks of the macro recorder beyond the editing services' recording slots.
// Filled by the automation subsystem at start-up; unset, nothing is recorded.
#pragma once

#include <functional>

#include <QString>

struct TCMacroHooks {
    // A character still being composed was replaced: the newest action goes and the new
    // character is recorded in its place.
    std::function<void(int action, const QString& text)> replaceLastMacroText;
};

TCMacroHooks& MacroHooks();
