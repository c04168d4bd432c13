/*
 * Finds a dialog body by template id and runs it on the caller's record. While a script is active
 * it replaces the registry entirely, and nested scripts form a stack linked through m_previous.
 */
#include "framework/ui/dialogrunner.h"

namespace fw::ui {

namespace {

// Built on first use, so a registration during static initialisation finds the map ready.
std::map<int, DialogBody>& Registry()
{
    static std::map<int, DialogBody> registry;
    return registry;
}

ScopedDialogScript*& ActiveScript()
{
    static ScopedDialogScript* script = nullptr;
    return script;
}

} // namespace

void RegisterDialogBody(int templateId, DialogBody body)
{
    if (body)
        Registry()[templateId] = std::move(body);
    else
        Registry().erase(templateId);
}

std::vector<int> RegisteredDialogTemplates()
{
    std::vector<int> ids;
    for (const auto& [id, body] : Registry())
        ids.push_back(id);
    return ids;
}

int RunDialogBody(int templateId, std::any& record)
{
    if (ScopedDialogScript* script = ActiveScript()) {
        // Logged before the lookup, so a template without an answer shows up too.
        script->m_shown.push_back(templateId);
        const auto it = script->m_bodies.find(templateId);
        return it != script->m_bodies.end() ? it->second(record) : IDCANCEL;
    }
    const auto it = Registry().find(templateId);
    if (it == Registry().end())
        return IDCANCEL;
    // A copy: the dialog may register or remove dialogs while it runs.
    const DialogBody body = it->second;
    return body(record);
}

ScopedDialogScript::ScopedDialogScript() : m_previous(ActiveScript()) { ActiveScript() = this; }

// Scripts must end in reverse order of construction, or the wrong one becomes active.
ScopedDialogScript::~ScopedDialogScript() { ActiveScript() = m_previous; }

} // namespace fw::ui
