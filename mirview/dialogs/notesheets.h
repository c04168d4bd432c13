// The note settings sheet (TCNoteEnvSheet: a footnote page and an endnote page) and the header
// and footer sheet (TCDlgHDFTSheet: what to insert on which pages, and the distances and
// separator line). The sheets edit the members of their caller's record only; their controls are
// found by their numeric ids (object names). Registered with the dialog runner for templates 521
// and 566. User-interface thread only.
#pragma once

#include <functional>

#include <QLineEdit>
#include <QWidget>

#include "framework/ui/propertysheet.h"
#include "view/viewnotes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// A length in twips shown in the unit of the options (millimetres until the options name one),
// held between its limits. Each change the user makes is told at once with the new value in
// twips (the −2 notice of the numeric unit edits).
class TCUnitEdit : public QLineEdit {
public:
    explicit TCUnitEdit(int id, QWidget* parent = nullptr);
    void SetValue(int32_t twips);
    int32_t Value() const { return m_value; }
    void SetLimits(int32_t minimum, int32_t maximum);
    std::function<void(int32_t twips)> onChange;

private:
    void TextEdited(const QString& text);
    int32_t m_value = 0;
    int32_t m_minimum = INT32_MIN;
    int32_t m_maximum = INT32_MAX;
};

// One page of the note settings sheet; the footnote page (template 521) and the endnote page
// (523) differ only in what the second numbering radio does.
class TCNoteEnvPage : public QWidget {
public:
    TCNoteEnvPage(bool footnote, TCNotePageValues& values, QWidget* parent = nullptr);
    // Fills the controls from the members (the page's first showing).
    void InitDialog();
    // Reads the controls into the members; false (with the message shown) for a start number
    // outside 1-32767.
    bool ReadControls();
    bool IsInitialised() const { return m_initialised != 0; }

private:
    void SeparatorClicked();
    void SecondClicked();
    void StartChanged();
    void SeparatorLine();

    bool m_footnote;
    TCNotePageValues& m_values;
    int m_initialised = 0;
    QSpinBox* m_spin = nullptr;
    QCheckBox* m_shown = nullptr;
    QCheckBox* m_second = nullptr;
    QComboBox* m_style = nullptr;
    QLineEdit* m_format = nullptr;
    QLineEdit* m_start = nullptr;
    TCUnitEdit* m_spacing = nullptr;
    TCUnitEdit* m_distance = nullptr;
    QRadioButton* m_numbering[2] = {};
    QRadioButton* m_placement[2] = {};
    QPushButton* m_line = nullptr;
    QLabel* m_labels[2] = {};
};

class TCNoteEnvSheet : public fw::ui::CFPropertySheet {
public:
    explicit TCNoteEnvSheet(TCNoteSheetRecord& record, QWidget* parent = nullptr);
    TCNoteEnvPage* FootnotePage() const { return m_footnote; }
    TCNoteEnvPage* EndnotePage() const { return m_endnote; }
    void accept() override;

private:
    TCNoteEnvPage* m_endnote;
    TCNoteEnvPage* m_footnote;
};

// The header/footer sheet's first page (template 566).
class TCDlgHDFTApplyPage : public QWidget {
public:
    TCDlgHDFTApplyPage(TCHeaderFooterSheetRecord& record, QWidget* parent = nullptr);
    void InitDialog();
    bool ReadControls();

private:
    void CurrentPage();
    void AllPages();
    void Range();
    void KindsForRange();
    void PageEdited();
    void SetPageEdit(QLineEdit* edit, int value);

    TCHeaderFooterSheetRecord& m_r;
    int m_updating = 1;
    int m_initialised = 0;
    QSpinBox* m_fromSpin = nullptr;
    QSpinBox* m_toSpin = nullptr;
    QCheckBox* m_first = nullptr;
    QCheckBox* m_secondKind = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QRadioButton* m_what[3] = {};
    QRadioButton* m_where[3] = {};
};

// The header/footer sheet's second page (template 567).
class TCDlgHDFTOptionPage : public QWidget {
public:
    TCDlgHDFTOptionPage(TCHeaderFooterSheetRecord& record, QWidget* parent = nullptr);
    void InitDialog();
    void ReadControls();
    // The OK handling: the working members go into the record(s) the which radio names.
    void StoreOnOk();
    // The sheet makes the page show what the apply page chose.
    void SetWhich(int which);

private:
    void Show();
    void LoadFrom(const TCHeaderFooter& s);
    void StoreInto(TCHeaderFooter& s) const;
    void WhichClicked(int which);
    void Enable();

    TCHeaderFooterSheetRecord& m_r;
    int32_t m_distanceMaximum = 0;
    int m_lineShown = 0;
    int m_secondFlag = 0;
    int32_t m_distance = 0, m_lineDistance = 0, m_length = 0;
    QCheckBox* m_shown = nullptr;
    QCheckBox* m_second = nullptr;
    TCUnitEdit* m_distanceEdit = nullptr;
    TCUnitEdit* m_lineEdit = nullptr;
    TCUnitEdit* m_lengthEdit = nullptr;
    QRadioButton* m_which[3] = {};
    QPushButton* m_lineButton = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_lineLabel = nullptr;
};

class TCDlgHDFTSheet : public fw::ui::CFPropertySheet {
public:
    explicit TCDlgHDFTSheet(TCHeaderFooterSheetRecord& record, QWidget* parent = nullptr);
    TCDlgHDFTApplyPage* ApplyPage() const { return m_apply; }
    TCDlgHDFTOptionPage* OptionPage() const { return m_option; }
    void accept() override;

private:
    QPushButton* m_remove;
    TCDlgHDFTApplyPage* m_apply;
    TCDlgHDFTOptionPage* m_option;
    TCHeaderFooterSheetRecord& m_r;
};

// Registers both sheets with the dialog runner.
void RegisterNoteSheets();
