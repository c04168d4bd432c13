// The synonym dialog: the meanings of a word in the thesaurus, the synonyms or the opposites of
// the chosen meaning, and the word that replaces the one at the caret. Enter looks the entry up
// again instead of closing. User-interface thread only.
#pragma once

#include <QDialog>
#include <QString>

class CDicLibrary;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CSynonymDlg : public QDialog {
public:
    static constexpr int kTemplateId = 9400;
    enum Control {
        kReplace = 9401,
        kEntry = 9403,
        kCategories = 9404,
        kWords = 9405,
        kSynonyms = 9406,
        kAntonyms = 9407,
        kWordsCaption = 9408,
        kLookedUp = 9409,
        kCategory = 9410,
    };

    CSynonymDlg(CDicLibrary* library, QWidget* parent = nullptr);

    // Without a binding the dialog ends at once with 0.
    int exec() override;

    QString m_word;
    QString m_category;
    QString m_entry;
    int m_antonymMode = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LookUp();
    void FillWords();

    CDicLibrary* m_library;
    QLineEdit* m_entryEdit = nullptr;
    QLabel* m_lookedUp = nullptr;
    QListWidget* m_categoryList = nullptr;
    QLabel* m_categoryLabel = nullptr;
    QRadioButton* m_synonymRadio = nullptr;
    QRadioButton* m_antonymRadio = nullptr;
    QLabel* m_wordsCaption = nullptr;
    QListWidget* m_wordList = nullptr;
    QPushButton* m_replace = nullptr;
};
