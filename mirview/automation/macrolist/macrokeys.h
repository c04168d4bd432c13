// The macro keys Ctrl+Shift+1 … Ctrl+Shift+9 and Ctrl+Shift+0: each may hold a script file and a
// repeat count, kept in the profile section "Zel97Macro" as "Macro#n" (the path, empty when the
// key is free) and "Iteration#n" (the count as decimal text). The view's commands 4659 to 4668
// run them. User-interface thread only.
#pragma once

#include <QString>

class CZelView;
namespace fw::ui {
class CommandMap;
}

struct TCMacroKey {
    const char* name;
    int number;
};
// In the order the key combo lists them.
inline constexpr TCMacroKey kMacroKeyTable[10] = {
    {"Ctrl+Shift+1", 1}, {"Ctrl+Shift+2", 2}, {"Ctrl+Shift+3", 3}, {"Ctrl+Shift+4", 4}, {"Ctrl+Shift+5", 5},
    {"Ctrl+Shift+6", 6}, {"Ctrl+Shift+7", 7}, {"Ctrl+Shift+8", 8}, {"Ctrl+Shift+9", 9}, {"Ctrl+Shift+0", 0},
};
inline constexpr char kMacroKeySection[] = "Zel97Macro";
inline constexpr int kFirstMacroKeyCommand = 4659, kLastMacroKeyCommand = 4668;
inline constexpr int kMaxMacroRepeat = 500;

// The key number of a key name (compared exactly); -1 for a name not in the table.
int MacroKeyNumber(const QString& keyName);
// The key's path (cut to capacity - 1 characters) and count (0 when empty or not a number);
// false for a name not in the table or a capacity below 1.
bool LoadMacroKeyAssignment(const QString& keyName, QString* path, int capacity, int* count);
// Writes both values at once (count -1: an empty count); false for a name not in the table or
// when the profile cannot be written. An empty path with -1 frees the key.
bool SaveMacroKeyAssignment(const QString& keyName, const QString& path, int count);
// The first key (table order) that holds the path; -1 (index into kMacroKeyTable) when none.
int FindMacroKeyOf(const QString& path, int* count = nullptr);
// The key path by which a document's script is bound: "[title]://name".
QString DocumentScriptKeyPath(const QString& title, const QString& name);

// Command 4659 + k - 1 (Ctrl+Shift+k, k 1 to 9) or 4668 (Ctrl+Shift+0): a bound file that is
// gone is unbound silently; otherwise the file runs count times. False for other ids.
bool RunMacroKeyCommand(int id);

// The view's macro commands: the recorder (4628), the macro list (4629) and the keys.
void AddMacroCommands(CZelView& view, fw::ui::CommandMap& map);
