// The hot-key customisation dialog on screen (template 29761): every command that has a key or a
// menu item, with its name and keys; a key field that gives the chosen command another key (taking
// it from the command that had it), a button that takes the chosen command's keys off, the
// hot-key file, and the three ways out: use these keys (saved to the file), go back to the
// program's own keys, or close without a change. User-interface thread only.
#pragma once

#include <QDialog>

struct HotKeyDialogRecord;
class QKeySequenceEdit;
class QLineEdit;
class QTableWidget;

class CHotKeyDialog : public QDialog {
public:
    // Control ids (object names).
    static constexpr int kCommandsId = 2990;
    static constexpr int kKeyEditId = 2991;
    static constexpr int kAssignId = 2992;
    static constexpr int kRemoveId = 2993;
    static constexpr int kFileId = 2994;
    static constexpr int kUseId = 1;
    static constexpr int kDefaultsId = 2995;
    static constexpr int kCloseId = 2;

    explicit CHotKeyDialog(HotKeyDialogRecord& record, QWidget* parent = nullptr);

    // The command of the chosen row; 0 without one.
    int CurrentCommand() const;
    // Gives the chosen command the key of the portable text ("Ctrl+Shift+K"); false for a key the
    // table cannot hold.
    bool AssignKey(const QString& portableText);
    void RemoveKeys();

private:
    void Fill();
    void Finish(int result);

    HotKeyDialogRecord& m_record;
    QTableWidget* m_commands = nullptr;
    QKeySequenceEdit* m_keyEdit = nullptr;
    QLineEdit* m_file = nullptr;
};

// Registers the on-screen dialog with the dialog runner (start-up).
void RegisterHotKeyDialog();
