// Short keys: the lookup the host program expands a key with, the folder macros of script and
// picture entries, and the modal abbreviation dialog in which the user adds, changes and deletes
// entries. Of the dialogs open at once (in any process of the user) only the oldest edits.
// User-interface thread.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace sino {

class AbbrTable;

// The expansion kinds GetAbbrWord reports.
inline constexpr int kAbbrText = 1;
inline constexpr int kAbbrScript = 0x10;
inline constexpr int kAbbrPicture = 0x100;
// GetAbbrWord's output holds this many units, terminator included.
inline constexpr int kAbbrOutputCapacity = 1024;

int GetAbbrWord(const uint16_t* key, char16_t* out, int* kind);
// Replaces the first folder macro found ("[ZEL99ROOT]", "[ZEL70ROOT]": the program's folder;
// "[SHAREDSCRIPT]", "[SHAREDSCRAPBOOK]", "[SHAREDDIC]": the shared folders), once; true when one
// was replaced.
bool ExpandPathMacro(QString& text);
// True when the extension of the text's last path component (its first three characters, any
// case) is one of the picture and script kinds.
bool IsAbbrFileExtension(const QString& text);
int AbbrDlg();

// The editing right among the open abbreviation dialogs of the user: each holds a ticket (a file
// it keeps locked) numbered in opening order; a ticket whose holder ended, even by a crash, no
// longer counts.
class AbbrEditRight {
public:
    AbbrEditRight();
    ~AbbrEditRight();
    AbbrEditRight(const AbbrEditRight&) = delete;
    AbbrEditRight& operator=(const AbbrEditRight&) = delete;
    // 1 for the oldest open dialog, n + 1 behind n older ones; 0 when no ticket could be taken.
    int Place();

private:
    QString m_folder;
    QString m_ticket;
    uint64_t m_number = 0;
    int m_fd = -1;
};

class AbbrDialog : public QDialog {
public:
    enum : int {
        kTemplate = 29960, kKeyEdit = 29961, kTextEdit = 29962, kList = 29963, kAdd = 29964, kDelete = 29965,
        kChange = 29966, kScript = 29967, kPicture = 29968, kChooseScript = 29969, kChoosePicture = 29970,
        kKeyLabel = 29985, kTextLabel = 29986, kCloseLabel = 29987, kTimer = 100
    };
    AbbrDialog(AbbrTable* table, QWidget* parent);
    ~AbbrDialog() override;
    // This dialog's place among the open ones (1 edits).
    int InstanceNumber() const { return m_instance; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void AddLine(const QString& key, const QString& text, const QString& property, bool select);
    void ShowSelection();
    void EnableEditing(bool on);
    void UpdateEditingRight();
    bool FindKey(const QString& key);
    // False, with the edit that does not fit emptied, when the key or a text entry's text has
    // characters the interface's code page lacks.
    bool KeyAndTextFit(const QString& key, const QString& text);
    QString CheckedProperty() const;
    void OnAdd();
    void OnDelete();
    void OnChange();
    void ChooseFile(bool script);

    AbbrTable* m_table;
    std::unique_ptr<AbbrEditRight> m_right;
    int m_instance = 0;
    int m_timer = 0;
    QLineEdit* m_key;
    QLineEdit* m_text;
    QListWidget* m_list;
    QCheckBox* m_script;
    QCheckBox* m_picture;
};

} // namespace sino
