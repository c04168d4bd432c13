// The macro recording log: while the user records a macro, the editing code reports each
// operation as an action (an id shared with the undo manager's action kinds) with the arguments
// the matching automation method needs to repeat it; operations that make an object also enter
// a script variable so later actions can name it. One instance for the process; the log edits
// nothing and knows no document. User-interface thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <QString>

// One field of a parameter block: a 16-bit or 32-bit signed value or an owned text.
using TCMacroField = std::variant<int16_t, int32_t, QString>;

// A parameter block: the fields in the order of the automation method's parameters (the document
// id first, -1, where the operation has one; a variable id last for object-making operations).
struct TCMacroBlock {
    std::vector<TCMacroField> fields;
};

// The layout of one recording operation's block.
struct TCMacroRecorder {
    const char* name;    // "Bold" for CMacroLog::RecordBold
    int action;
    bool documentId;     // the block starts with the document id
    const char* layout;  // after the document id: h i16, i i32, s text, v variable id (i32)
};

// The recording operations with a parameter block.
const std::vector<TCMacroRecorder>& MacroRecorders();
const TCMacroRecorder* MacroRecorderOf(int action);
const TCMacroRecorder* MacroRecorderNamed(std::string_view name);

class CMacroLog {
public:
    // Texts this long or longer are not kept with an action or a variable.
    static constexpr int kMaxText = 1024;

    struct Action {
        int id = 0;
        std::unique_ptr<TCMacroBlock> block; // null for actions without parameters
        std::optional<QString> text;
        int decoration = 0;
    };
    struct Variable {
        int id = 0;
        int16_t kind = 0;
        QString name;
        std::unique_ptr<int32_t> value;
        std::optional<QString> text;
        int number = 0;
    };

    static CMacroLog& Instance();

    CMacroLog() = default;
    CMacroLog(const CMacroLog&) = delete;
    CMacroLog& operator=(const CMacroLog&) = delete;

    // Frees every action and variable; the recording flag stays.
    void Clear();
    bool StartRecording();
    bool StopRecording();
    bool ResumeRecording();
    bool IsRecording() const { return m_recording == 1; }

    // Appends an action; false (the block is dropped) when not recording or suspended.
    bool AddAction(int id, std::unique_ptr<TCMacroBlock> block, const QString* text = nullptr, int decoration = 0);
    // The action at index (oldest first); false while recording or past the end. What it hands
    // out stays the log's.
    bool GetAction(int index, int* id, const TCMacroBlock** block, const QString** text = nullptr,
                   int* decoration = nullptr) const;
    bool RemoveLastAction();
    int ActionCount() const { return int(m_actions.size()); }

    // A new variable; its id (0, 1, 2, … since the last clear).
    int AddVariable(int16_t kind, const QString& name, std::unique_ptr<int32_t> value, const QString* text = nullptr,
                    int number = 0);
    // The variable's value at index (creation order), null past the end.
    const int32_t* GetVariable(int index, int* id, int16_t* kind, QString* name, const QString** text = nullptr,
                               int* number = nullptr) const;
    // The id of the oldest variable of that kind and name (exact) holding value; -1 when none.
    int FindVariable(int16_t kind, const QString& name, int32_t value, const QString** text = nullptr,
                     int* number = nullptr) const;
    int VariableCount() const { return int(m_variables.size()); }

    // The recording operation of an action with its fields after the document id (a variable id
    // last where the operation has one), then the text and decoration of the action. False when
    // the fields do not fit the operation's layout (nothing is recorded); else true, whatever
    // AddAction answered.
    bool Record(int action, std::vector<TCMacroField> fields, const QString* text = nullptr, int decoration = 0);
    bool RecordAssignVariable(int16_t kind, const QString& name, int32_t first, int32_t second);

private:
    int m_recording = 0;
    std::list<Action> m_actions;
    std::list<Variable> m_variables;
    int m_nextVariable = 0;
};

// Nonzero: AddAction records nothing (the engine's internal mode switch while it makes a table
// frame).
int& MacroLogSuspended();

// Suspends the log for a scope and puts the old value back.
class TCScopedMacroSuspend {
public:
    TCScopedMacroSuspend() : m_old(MacroLogSuspended()) { MacroLogSuspended() = 1; }
    ~TCScopedMacroSuspend() { MacroLogSuspended() = m_old; }
    TCScopedMacroSuspend(const TCScopedMacroSuspend&) = delete;
    TCScopedMacroSuspend& operator=(const TCScopedMacroSuspend&) = delete;

private:
    int m_old;
};

// Recording is on and no script is running: what callers test before they record.
bool MacroRecordingActive();

// The recorder's slots in the editing, formatting, input and picture services.
void InstallMacroRecorder();
