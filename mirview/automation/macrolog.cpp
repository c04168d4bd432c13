#include "automation/macrolog.h"

#include <algorithm>

#include <type_traits>

#include "editing/editservices.h"
#include "editing/inputservices.h"
#include "editing/macrohooks.h"
#include "editing/macrorecord.h"

namespace {

// The recorders' table, and a check that each recording function's parameters are its block.
template <typename T>
constexpr char FieldLetter()
{
    if constexpr (std::is_same_v<T, int16_t>)
        return 'h';
    else if constexpr (std::is_same_v<T, int32_t>)
        return 'i';
    else if constexpr (std::is_same_v<T, QString>)
        return 's';
    else
        return '?';
}

template <typename... A>
constexpr bool ParametersAreTheBlock(void (*)(A...), std::string_view layout)
{
    // The last two parameters are the note and the decoration.
    constexpr char letters[] = {FieldLetter<std::remove_cvref_t<A>>()...};
    if (layout.size() + 2 != sizeof...(A))
        return false;
    for (size_t i = 0; i < layout.size(); ++i)
        if (letters[i] != (layout[i] == 'v' ? 'i' : layout[i]))
            return false;
    return true;
}

#define MIR_MACRO_CHECK(name, action, documentId, layout, params, args) \
    static_assert(ParametersAreTheBlock(&MacroRecord##name, layout), "MacroRecord" #name " does not take its block");
MIR_MACRO_RECORDERS(MIR_MACRO_CHECK)
#undef MIR_MACRO_CHECK

#define MIR_MACRO_ROW(name, action, documentId, layout, params, args) {#name, action, documentId, layout},
const std::vector<TCMacroRecorder> kRecorders = {MIR_MACRO_RECORDERS(MIR_MACRO_ROW)};
#undef MIR_MACRO_ROW


std::optional<QString> KeptText(const QString* text)
{
    if (!text || text->size() >= CMacroLog::kMaxText)
        return std::nullopt;
    return *text;
}

} // namespace

const std::vector<TCMacroRecorder>& MacroRecorders() { return kRecorders; }

const TCMacroRecorder* MacroRecorderOf(int action)
{
    for (const TCMacroRecorder& r : kRecorders)
        if (r.action == action)
            return &r;
    return nullptr;
}

const TCMacroRecorder* MacroRecorderNamed(std::string_view name)
{
    for (const TCMacroRecorder& r : kRecorders)
        if (name == r.name)
            return &r;
    return nullptr;
}

CMacroLog& CMacroLog::Instance()
{
    static CMacroLog log;
    return log;
}

int& MacroLogSuspended()
{
    static int suspended = 0;
    return suspended;
}

bool MacroRecordingActive()
{
    return CMacroLog::Instance().IsRecording() && !InputState().scriptRunning && MacroLogSuspended() == 0;
}

void CMacroLog::Clear()
{
    m_actions.clear();
    m_variables.clear();
    m_nextVariable = 0;
}

bool CMacroLog::StartRecording()
{
    if (m_recording != 0)
        return false;
    Clear();
    m_recording = 1;
    return true;
}

bool CMacroLog::StopRecording()
{
    if (m_recording != 1)
        return false;
    m_recording = 0;
    return true;
}

bool CMacroLog::ResumeRecording()
{
    if (m_recording != 0)
        return false;
    m_recording = 1;
    return true;
}

bool CMacroLog::AddAction(int id, std::unique_ptr<TCMacroBlock> block, const QString* text, int decoration)
{
    if (m_recording != 1 || MacroLogSuspended() != 0)
        return false;
    Action a;
    a.id = id;
    a.block = std::move(block);
    a.text = KeptText(text);
    a.decoration = decoration;
    m_actions.push_back(std::move(a));
    return true;
}

bool CMacroLog::GetAction(int index, int* id, const TCMacroBlock** block, const QString** text, int* decoration) const
{
    if (m_recording != 0 || index < 0 || index >= int(m_actions.size()))
        return false;
    const Action& a = *std::next(m_actions.begin(), index);
    if (id)
        *id = a.id;
    if (block)
        *block = a.block.get();
    if (text)
        *text = a.text ? &*a.text : nullptr;
    if (decoration)
        *decoration = a.decoration;
    return true;
}

bool CMacroLog::RemoveLastAction()
{
    if (!m_actions.empty())
        m_actions.pop_back();
    return true;
}

int CMacroLog::AddVariable(int16_t kind, const QString& name, std::unique_ptr<int32_t> value, const QString* text,
                           int number)
{
    Variable v;
    v.id = m_nextVariable;
    v.kind = kind;
    v.name = name;
    v.value = std::move(value);
    v.text = KeptText(text);
    v.number = number;
    m_variables.push_back(std::move(v));
    return m_nextVariable++;
}

const int32_t* CMacroLog::GetVariable(int index, int* id, int16_t* kind, QString* name, const QString** text,
                                      int* number) const
{
    if (index < 0 || index >= int(m_variables.size()))
        return nullptr;
    const Variable& v = *std::next(m_variables.begin(), index);
    if (id)
        *id = v.id;
    if (kind)
        *kind = v.kind;
    if (name)
        *name = v.name;
    if (text)
        *text = v.text ? &*v.text : nullptr;
    if (number)
        *number = v.number;
    return v.value.get();
}

int CMacroLog::FindVariable(int16_t kind, const QString& name, int32_t value, const QString** text, int* number) const
{
    for (const Variable& v : m_variables) {
        if (v.kind != kind || v.name != name || !v.value || *v.value != value)
            continue;
        if (text)
            *text = v.text ? &*v.text : nullptr;
        if (number)
            *number = v.number;
        return v.id;
    }
    return -1;
}

bool CMacroLog::Record(int action, std::vector<TCMacroField> fields, const QString* text, int decoration)
{
    const TCMacroRecorder* r = MacroRecorderOf(action);
    if (!r)
        return false;
    const std::string_view layout = r->layout;
    if (fields.size() != layout.size())
        return false;
    for (size_t i = 0; i < layout.size(); ++i) {
        const char c = layout[i];
        const bool fits = c == 'h'   ? std::holds_alternative<int16_t>(fields[i])
                          : c == 's' ? std::holds_alternative<QString>(fields[i])
                                     : std::holds_alternative<int32_t>(fields[i]);
        if (!fits)
            return false;
    }
    auto block = std::make_unique<TCMacroBlock>();
    if (r->documentId)
        block->fields.emplace_back(int32_t(-1));
    for (TCMacroField& f : fields)
        block->fields.push_back(std::move(f));
    AddAction(action, std::move(block), text, decoration);
    return true;
}

bool CMacroLog::RecordAssignVariable(int16_t kind, const QString& name, int32_t first, int32_t second)
{
    const int a = FindVariable(kind, name, first);
    const int b = FindVariable(kind, name, second);
    if (a < 0 || b < 0)
        return false;
    return Record(8532, {int32_t(a), int32_t(b)});
}

void InstallMacroRecorder()
{
    EditingServices().macroRecording = [] { return MacroRecordingActive(); };
    TCMacroHooks& hooks = MacroHooks();
    hooks.record = [](int action, std::vector<TCMacroField> fields, const QString* note, int decoration) {
        if (!MacroRecordingActive())
            return;
        CMacroLog& log = CMacroLog::Instance();
        if (fields.empty() && !MacroRecorderOf(action))
            log.AddAction(action, nullptr, note, decoration);
        else
            log.Record(action, std::move(fields), note, decoration);
    };
    hooks.removeLastAction = [] { CMacroLog::Instance().RemoveLastAction(); };
    hooks.objectVariable = [](const QString& family, int32_t id) {
        return CMacroLog::Instance().AddVariable(1, family, std::make_unique<int32_t>(id));
    };
}
