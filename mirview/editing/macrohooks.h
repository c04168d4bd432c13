// What the editing code asks of the macro recorder (editing/macrorecord.h is how it asks).
// Filled by the automation subsystem at start-up; unset, nothing is recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include <QString>

// One field of a parameter block: a 16-bit or 32-bit signed value or a text.
using TCMacroField = std::variant<int16_t, int32_t, QString>;

struct TCMacroHooks {
    // Appends an action with its block's fields after the document id (none for an action
    // without a block), the note and the decoration.
    std::function<void(int action, std::vector<TCMacroField> fields, const QString* note, int decoration)> record;
    // The newest action goes.
    std::function<void()> removeLastAction;
    // A script variable for an object: kind 1, the family, the object's id; the variable's id.
    std::function<int(const QString& family, int32_t id)> objectVariable;
};

TCMacroHooks& MacroHooks();
