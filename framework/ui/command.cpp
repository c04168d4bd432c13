/*
 * Entries are appended to two vectors and found by a linear scan, so the order of adding is the
 * priority. The router repeats that scan over its targets in chain order, for running a command as
 * well as for its state.
 */
#include "framework/ui/command.h"

namespace fw::ui {

void CommandMap::OnRange(int first, int last, CommandHandler handler)
{
    m_commands.push_back({first, last, std::move(handler)});
}

void CommandMap::OnUpdateRange(int first, int last, UpdateHandler handler)
{
    m_updates.push_back({first, last, std::move(handler)});
}

const CommandHandler* CommandMap::FindCommand(int id) const
{
    for (const auto& e : m_commands)
        if (id >= e.first && id <= e.last)
            return &e.handler;
    return nullptr;
}

const UpdateHandler* CommandMap::FindUpdate(int id) const
{
    for (const auto& e : m_updates)
        if (id >= e.first && id <= e.last)
            return &e.handler;
    return nullptr;
}

bool CommandMap::Execute(int id) const
{
    const CommandHandler* handler = FindCommand(id);
    if (!handler)
        return false;
    // An entry with an empty handler still claims its id: nothing runs, but true keeps the router
    // from asking later targets.
    if (*handler)
        (*handler)(id);
    return true;
}

bool CommandRouter::Execute(int id) const
{
    for (const CommandMap* map : m_targets)
        if (map->Execute(id))
            return true;
    return false;
}

bool CommandRouter::Handles(int id) const
{
    for (const CommandMap* map : m_targets)
        if (map->FindCommand(id))
            return true;
    return false;
}

void CommandRouter::Update(CmdUI& ui) const
{
    for (const CommandMap* map : m_targets) {
        if (const UpdateHandler* handler = map->FindUpdate(ui.GetID())) {
            // Only the enable state is reset; a check or text already in the CmdUI stays unless
            // the handler sets it.
            ui.ResetEnable(true);
            if (*handler)
                (*handler)(ui);
            return;
        }
    }
    ui.ResetEnable(Handles(ui.GetID()));
}

} // namespace fw::ui
