// The dialog runner: every modal dialog of the program is run by its template id with a record
// of the caller's type, filled in before and read back on OK. Each dialog registers itself for
// its template; a template that nothing registered answers Cancel, so a command whose dialog is
// not built yet does nothing. Tests script answers with ScopedDialogScript, so no test ever
// blocks on a window. No widget types here. User-interface thread only.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <vector>

#include "framework/prompt.h"

namespace fw::ui {

// A dialog body: receives a pointer to the caller's record in the any, returns IDOK or IDCANCEL.
using DialogBody = std::function<int(std::any& record)>;

// Registers the dialog of a template (replacing one registered before); an empty body removes it.
void RegisterDialogBody(int templateId, DialogBody body);
template <class Record>
void RegisterDialog(int templateId, std::function<int(Record&)> run)
{
    if (!run) {
        RegisterDialogBody(templateId, {});
        return;
    }
    RegisterDialogBody(templateId, [run = std::move(run)](std::any& a) -> int {
        Record** record = std::any_cast<Record*>(&a);
        return record && *record ? run(**record) : IDCANCEL;
    });
}

int RunDialogBody(int templateId, std::any& record);
// The templates that have a dialog registered, in increasing order.
std::vector<int> RegisteredDialogTemplates();

// Runs the dialog of the template on the record; IDCANCEL when no dialog of that template takes
// a record of this type.
template <class Record>
int RunDialog(int templateId, Record& record)
{
    std::any a(&record);
    return RunDialogBody(templateId, a);
}

// Test support: answers dialogs by template id for the scope (over the registered ones) and logs
// every template shown. Unscripted templates answer Cancel while a script is active.
class ScopedDialogScript {
public:
    ScopedDialogScript();
    ~ScopedDialogScript();
    ScopedDialogScript(const ScopedDialogScript&) = delete;
    ScopedDialogScript& operator=(const ScopedDialogScript&) = delete;

    template <class Record>
    void Answer(int templateId, std::function<int(Record&)> run)
    {
        m_bodies[templateId] = [run = std::move(run)](std::any& a) -> int {
            Record** record = std::any_cast<Record*>(&a);
            return record && *record ? run(**record) : IDCANCEL;
        };
    }

    // Template ids in the order the dialogs were run.
    const std::vector<int>& Shown() const { return m_shown; }

private:
    friend int RunDialogBody(int templateId, std::any& record);
    std::map<int, DialogBody> m_bodies;
    std::vector<int> m_shown;
    ScopedDialogScript* m_previous = nullptr;
};

} // namespace fw::ui
