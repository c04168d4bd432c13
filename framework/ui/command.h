// Command routing by numeric command id. A target keeps a map of command entries and update
// entries, each for one id or a range of ids, searched in the order they were added: the first
// entry that covers an id wins, so a later entry for the same id never runs. A router walks a
// chain of targets (a view, its document, its frame, the application) the same way.
//
// Update handlers decide whether a menu item, button or status pane is available: an update
// handler that sets nothing leaves the item enabled; without an update handler the item is
// enabled exactly when some target handles the command.
//
// No widget types here, so engine-side subsystems can add entries without Qt Widgets.
// User-interface thread only.
#pragma once

#include <functional>
#include <vector>

#include <QString>

namespace fw::ui {

// What an update handler says about one command.
class CmdUI {
public:
    explicit CmdUI(int id) : m_id(id) {}

    int GetID() const { return m_id; }
    void Enable(bool on = true)
    {
        m_enabled = on;
        m_enableSet = true;
    }
    void SetCheck(int check = 1)
    {
        m_check = check;
        m_checkSet = true;
    }
    void SetText(const QString& text)
    {
        m_text = text;
        m_textSet = true;
    }

    bool IsEnabled() const { return m_enabled; }
    int GetCheck() const { return m_check; }
    const QString& GetText() const { return m_text; }
    bool EnableWasSet() const { return m_enableSet; }
    bool CheckWasSet() const { return m_checkSet; }
    bool TextWasSet() const { return m_textSet; }

    // Used by the router: the state before any handler ran.
    void ResetEnable(bool on)
    {
        m_enabled = on;
        m_enableSet = false;
    }

private:
    int m_id;
    bool m_enabled = true;
    bool m_enableSet = false;
    int m_check = 0;
    bool m_checkSet = false;
    QString m_text;
    bool m_textSet = false;
};

using CommandHandler = std::function<void(int id)>;
using UpdateHandler = std::function<void(CmdUI&)>;

class CommandMap {
public:
    void On(int id, CommandHandler handler) { OnRange(id, id, std::move(handler)); }
    void OnRange(int first, int last, CommandHandler handler);
    void OnUpdate(int id, UpdateHandler handler) { OnUpdateRange(id, id, std::move(handler)); }
    void OnUpdateRange(int first, int last, UpdateHandler handler);

    // The first entry that covers the id; null when none does.
    const CommandHandler* FindCommand(int id) const;
    const UpdateHandler* FindUpdate(int id) const;

    // Runs the command's handler; false when the map has none.
    bool Execute(int id) const;

private:
    template <class Handler>
    struct Entry {
        int first;
        int last;
        Handler handler;
    };
    std::vector<Entry<CommandHandler>> m_commands;
    std::vector<Entry<UpdateHandler>> m_updates;
};

// A chain of command maps, asked in order. The maps are observed, not owned.
class CommandRouter {
public:
    void AddTarget(const CommandMap* map) { m_targets.push_back(map); }
    void RemoveTarget(const CommandMap* map) { std::erase(m_targets, map); }

    // Runs the first handler of the command along the chain; false when no target handles it.
    bool Execute(int id) const;
    // Whether some target handles the command.
    bool Handles(int id) const;
    // Fills the state of the command: the first update handler along the chain runs on an
    // enabled item; without one the item is enabled when some target handles the command.
    void Update(CmdUI& ui) const;

private:
    std::vector<const CommandMap*> m_targets;
};

} // namespace fw::ui
