// The caption sheet (on the program's property-sheet base) with its insertion page (template
// 530) and numbering page (526), and the new-label dialog (666). Controls carry their ids as
// object names; the insertion page's sample paints through the framework's device context.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <QWidget>

#include "fields/captiondialogs.h"
#include "framework/ui/propertysheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TCCapEnvArray;
class TCSampleControl;
namespace fw {
class DC;
}

// The insertion page's sample: the object as an inner rectangle, the caption in the band on the
// chosen side.
void DrawCaptionSample(fw::DC& dc, const QRect& r, const QString& label, int position);

class TCCaptionSheet;

class TCDlgCapInsPage : public QWidget {
public:
    explicit TCDlgCapInsPage(TCCaptionSheet* sheet);
    void Take();

private:
    void FillLabels();
    void LabelChanged();
    void NewLabel();
    void DeleteLabel();
    TCCaptionSheet* m_sheet;
    QComboBox* m_label = nullptr;
    QComboBox* m_position = nullptr;
    QLineEdit* m_text = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_delete = nullptr;
    TCSampleControl* m_sample = nullptr;
};

class TCDlgCapEnvPage : public QWidget {
public:
    explicit TCDlgCapEnvPage(TCCaptionSheet* sheet);
    // Builds the label list again (each time the page becomes active) and loads the label.
    void Activate();
    void Take();

private:
    void Load(const QString& label);
    void UpdateEnables();
    TCCaptionSheet* m_sheet;
    QComboBox* m_label = nullptr;
    QComboBox* m_style = nullptr;
    QComboBox* m_bracket = nullptr;
    QLineEdit* m_start = nullptr;
    QSpinBox* m_spin = nullptr;
    QCheckBox* m_chapter = nullptr;
    QComboBox* m_level = nullptr;
    QComboBox* m_separator = nullptr;
    QLabel* m_levelText = nullptr;
    QLabel* m_separatorText = nullptr;
};

class TCCaptionSheet : public fw::ui::CFPropertySheet {
public:
    explicit TCCaptionSheet(TCCaptionSheetDlg& record, QWidget* parent = nullptr);
    TCCaptionSheetDlg& Record() { return m_record; }
    TCCapEnvArray* Settings() const;
    TCDlgCapInsPage* InsertionPage() const { return m_insert; }
    TCDlgCapEnvPage* NumberingPage() const { return m_numbering; }

protected:
    void done(int result) override;

private:
    TCCaptionSheetDlg& m_record;
    TCDlgCapInsPage* m_insert = nullptr;
    TCDlgCapEnvPage* m_numbering = nullptr;
};

// Registers the sheet and the label dialog with the dialog runner (start-up).
void RegisterCaptionSheet();
