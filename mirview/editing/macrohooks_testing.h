// Catches what the editing code records while a test runs: recording is on, every action lands
// in a list (its block's numbers and texts apart), and the hooks and the recording switch are
// put back afterwards.
#pragma once

#include <utility>
#include <vector>

#include <QStringList>

#include "editing/editservices.h"
#include "editing/macrohooks.h"

struct TCMacroCapture {
    struct Action {
        int id = 0;
        std::vector<int> numbers;
        QStringList texts;
        bool operator==(const Action&) const = default;
    };

    TCMacroCapture()
    {
        EditingServices().macroRecording = [] { return true; };
        MacroHooks().record = [this](int action, std::vector<TCMacroField> fields, const QString*, int) {
            Action a{action, {}, {}};
            for (const TCMacroField& f : fields) {
                if (const QString* text = std::get_if<QString>(&f))
                    a.texts << *text;
                else
                    a.numbers.push_back(std::holds_alternative<int16_t>(f) ? std::get<int16_t>(f) : std::get<int32_t>(f));
            }
            actions.push_back(std::move(a));
        };
        MacroHooks().removeLastAction = [this] {
            if (!actions.empty())
                actions.pop_back();
        };
        MacroHooks().objectVariable = [this](const QString&, int32_t id) {
            variables.push_back(id);
            return int(variables.size()) - 1;
        };
    }
    ~TCMacroCapture()
    {
        EditingServices().macroRecording = m_recording;
        MacroHooks() = m_hooks;
    }
    TCMacroCapture(const TCMacroCapture&) = delete;
    TCMacroCapture& operator=(const TCMacroCapture&) = delete;

    // The action ids in order.
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const Action& a : actions)
            ids.push_back(a.id);
        return ids;
    }

    std::vector<Action> actions;
    std::vector<int32_t> variables; // the objects' ids, by variable id

private:
    std::function<bool()> m_recording = EditingServices().macroRecording;
    TCMacroHooks m_hooks = MacroHooks();
};
