// The pieces of the word dialog and the small dialogs: the owner-drawn list of Hanja words
// (ordered by use), the entry dialog that builds a Hanja word syllable by syllable through the
// character dialog, the conversion options dialog and the wait window shown while tables open.
// User-interface thread.
#pragma once

#include <QDialog>
#include <QListWidget>

#include <functional>
#include <memory>
#include <vector>

#include "sinoconv/hanjacode.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace sino {

// Words in an owner-drawn list, higher frequency first; the list owns its items. Selection
// changes reach onSelectChange(index, state, item): state 0 for the line left, 1 for the line
// taken (the list box message of the classic form).
class HanjaListBox : public QListWidget {
public:
    explicit HanjaListBox(QWidget* parent);
    ~HanjaListBox() override;

    // Inserts after every item of the same or higher frequency; the index.
    int AddItem(std::unique_ptr<HanjaWordItem> item);
    // Replaces the item at index (the old one is deleted); the index.
    int ReplaceItem(int index, std::unique_ptr<HanjaWordItem> item);
    void DeleteItem(int index);
    HanjaWordItem* Item(int index) const;
    int Count() const { return int(m_items.size()); }
    void Select(int index);

    std::function<void(int index, int state, HanjaWordItem* item)> onSelectChange;

private:
    void OnCurrentRowChanged(int row);
    std::vector<std::unique_ptr<HanjaWordItem>> m_items;
    int m_current = -1;
};

// Builds a Hanja word from a Hangul word: one character dialog per syllable.
class HanjaWordEntryDialog : public QDialog {
public:
    enum : int { kTemplate = 29950, kEdit = 29951, kLabel = 29984 };
    enum Outcome : int { kNotRun = 0, kSuccess = 1, kTooShort = 2, kNoHanja = 3, kCancelled = 4 };
    // result receives the spelling on success.
    HanjaWordEntryDialog(const QString& word, HanjaCodeList* result, bool waitForInput, QWidget* parent);
    // Shows the dialog for typing, or processes the given word at once; the outcome.
    int Run();
    int Outcome() const { return m_outcome; }
    const QString& Word() const { return m_word; }

    void accept() override;

private:
    QString m_word;
    HanjaCodeList* m_result;
    int m_outcome = kNotRun;
    bool m_waitForInput;
    QLineEdit* m_edit;
};

class HanjaOptionsDialog : public QDialog {
public:
    enum : int { kTemplate = 29930, kWordByWord = 29932, kCharacterByCharacter = 29933, kAsk = 29934 };
    HanjaOptionsDialog(int mode, int option, QWidget* parent);
    int Mode() const { return m_mode; }
    int Option() const { return m_option; }
    void accept() override;

private:
    int m_mode;
    int m_option;
    QCheckBox* m_check;
    QRadioButton* m_word;
    QRadioButton* m_character;
};

// A notice that the dictionaries are being opened; takes no input.
class WaitDialog : public QDialog {
public:
    enum : int { kTemplate = 29940, kText = 29941 };
    WaitDialog();
    void SetTexts(const QString& title, const QString& text);

private:
    QLabel* m_text;
};

int HJWOptDlg(int* mode, int* option);

// OK and Cancel buttons (named 1 and 2) that accept and reject the dialog.
QWidget* AddOkCancel(QDialog* dialog);

} // namespace sino
