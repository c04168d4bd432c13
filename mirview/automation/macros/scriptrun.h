// The macro script runner: every part of the program that wants a script run goes through
// ScriptRunDialog::RunScriptFile, which checks the file, parses it whole, marks the program as
// running a script and runs it statement by statement in a modal window with a Stop button
// (without a widget application, in an event loop of its own), then tidies up. Also the named
// entry list of the macro dialogs, the last script run and the consent
// a document's own scripts need. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <list>

#include <QString>

class CZelDoc;
class CZelView;
class QWidget;

// The script text of the last script run and not deleted afterwards; command 4630 runs it again.
QString& LastScriptPath();

class ScriptRunDialog {
public:
    ScriptRunDialog(CZelView* view, QWidget* parent);

    // script: a path, optionally followed by "::" and a tail for the script. False when the file
    // is missing, unreadable, empty or does not parse (nothing ran); true after a run, whatever
    // the script did.
    bool RunScriptFile(const QString& script, bool deleteAfterRun, bool keepImportState);
    const QString& ScriptText() const { return m_scriptText; }

private:
    void UpdateDocument() const;

    CZelView* m_view;
    QWidget* m_parent;
    QString m_scriptText;
};

// Runs a script file for a view (null: none) as the program's callers do: no deletion, the import
// state reset.
bool RunMacroScriptFile(CZelView* view, const QString& script);

class TCNamedEntry {
public:
    virtual ~TCNamedEntry() = default;
    QString m_name;
    QString m_value;
    int32_t m_data = 0;
};

// Named entries in insertion order; names need not be unique and compare with case.
class TCNamedEntryList {
public:
    using Release = void (*)(int32_t data);
    using Position = const TCNamedEntry*; // null: none

    explicit TCNamedEntryList(Release release = nullptr) : m_release(release) {}
    ~TCNamedEntryList() { RemoveAll(); }
    TCNamedEntryList(const TCNamedEntryList&) = delete;
    TCNamedEntryList& operator=(const TCNamedEntryList&) = delete;

    // The new count.
    int Add(const QString& name, const QString& value, int32_t data);
    Position Find(const QString& name, int* index) const;
    int IndexOf(const QString& name) const;
    // The new count, or -1 when no entry has the name.
    int Remove(const QString& name);
    void RemoveAll();
    QString GetValue(const QString& name) const;
    int32_t GetData(const QString& name) const;
    static QString GetNameAt(Position position) { return position ? position->m_name : QString(); }
    static QString GetValueAt(Position position) { return position ? position->m_value : QString(); }
    static int32_t GetDataAt(Position position) { return position ? position->m_data : 0; }
    int GetCount() const { return int(m_entries.size()); }

private:
    std::list<TCNamedEntry> m_entries;
    Release m_release;
};

// Whether a document's own script may run: asked once per document in a session (the prompt
// names the document and the script); refused without asking in a quiet or automated start.
bool DocumentScriptAllowed(CZelDoc* doc, const QString& scriptName);
// ExecuteScript: runs a script of the document's list for its active view; false when the name is
// unknown or the user refused.
bool ExecuteDocumentScript(CZelDoc* doc, const QString& name);

// Fills the runner's service slots.
void InstallMacroScripts();
