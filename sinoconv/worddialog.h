// The word selection and user word dialog: the Hanja spellings of a Hangul word to choose from,
// and the user's own words to add, re-spell, delete and annotate. User word changes other than
// deletions and re-spellings are stored when the dialog closes; a choice raises the chosen
// spelling's priority. User-interface thread.
#pragma once

#include <QDialog>
#include <QRect>

#include <cstdint>

#include "sinoconv/hanjacode.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sino {

class HanjaListBox;
class HanjaWordTable;
class UserWordTable;

class HanjaWordDialog : public QDialog {
public:
    enum : int {
        kTemplate = 29910, kList = 29912, kMeaning = 29913, kAdd = 29914, kDelete = 29915, kRespell = 29916,
        kOption1 = 29917, kOption2 = 29918, kPreset = 29919, kKey = 29920, kClose = 29921, kCheck = 29972,
        kMeaningLabel = 29983, kOkLabel = 29988, kMaxSyllables = 10
    };
    // Results besides IDOK.
    enum : int { kClosed = 2, kPresetResult = 3 };

    struct Input {
        QString word;
        int option = -1;                 // -1 radios off, 0 none, 1 or 2 the radio checked
        const uint16_t* rows = nullptr;  // spellings handed in, or none
        int rowWidth = 0;
        int rowCount = 0;
        bool entryMode = false;
        bool automatic = false;
        bool preset = false;
        bool hasCheck = false;
        int check = 0;
    };
    HanjaWordDialog(const Input& input, HanjaWordTable* words, UserWordTable* userWords, QWidget* parent);
    ~HanjaWordDialog() override;

    // Fills the list and runs the dialog; 3 at once when the list stays empty in entry or
    // automatic mode. Then IDOK (with Chosen()), kClosed or kPresetResult.
    int Run();
    bool Chosen() const { return m_chosen; }
    const HanjaCodeList& Result() const { return m_result; }
    int Option() const { return m_option; }
    int Check() const { return m_check; }

    void accept() override;
    void done(int result) override;

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void Initialize();
    void Fill();
    void OnSelectChange(int index, int state, HanjaWordItem* item);
    void LeaveItem(HanjaWordItem* item);
    void UpdateButtons();
    void SwapButtons(QPushButton* a, QPushButton* b);
    void OnAdd();
    void OnRespell();
    void OnDelete();
    void StoreUserWords();
    bool SpellingExists(const HanjaCodeList& spelling, bool inList) const;
    bool FindUserRow(const QString& hex);

    Input m_input;
    HanjaWordTable* m_words;
    UserWordTable* m_userWords;
    HanjaCodeList m_result;
    int m_option;
    int m_check;
    bool m_itemSelected = false;
    bool m_chosen = false;
    int m_selected = -1;
    bool m_entryMode;
    bool m_automatic;
    bool m_userEditLocked = false;
    bool m_stored = false;
    bool m_initialized = false;

    HanjaListBox* m_list;
    QLineEdit* m_meaning;
    QLabel* m_key;
    QCheckBox* m_checkBox;
    QRadioButton* m_radio1;
    QRadioButton* m_radio2;
    QGridLayout* m_buttons;
};

int HJWSelDlg(const uint16_t* word, uint16_t* out, int* option, const uint16_t* rows, int rowWidth, int rowCount,
              int mode, int* check);
int HGWInDlg(const QString& word, int mode);
int HJCSelDlg(char16_t syllable, char16_t* out, int options);

// HJWSelDlg copies at most this many codes, then the terminating 0.
inline constexpr int kWordOutputCodes = 130;

} // namespace sino
