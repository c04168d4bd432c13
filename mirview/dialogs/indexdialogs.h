// The windows of the index entry dialog (template 377), the index dialog (548) and the contents
// dialog (426), with the owner-drawn samples of the index and the contents (control 11410),
// which paint through the framework's device context. Each control carries its id as object
// name. User-interface thread only.
#pragma once

#include <functional>

#include <QDialog>
#include <QWidget>

#include "fields/indexdialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabBar;
namespace fw {
class DC;
}

// An owner-drawn sample: the drawing goes to an off-screen bitmap of the control's size, which
// is then copied to the control.
class TCSampleControl : public QWidget {
public:
    explicit TCSampleControl(QWidget* parent);
    std::function<void(fw::DC&, const QRect&)> draw;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The index sample: six rows of strings 21638 to 21643, headings only with groups, numbers 1 and
// 3 after a leader (tab) or a space, in the style of string 21618 and the face of string 22108.
void DrawIndexSample(fw::DC& dc, const QRect& r, CZelDoc* doc, bool tab, int leader, bool groups);
// The contents sample: one row per level (outline) or five caption rows, numbers 1, 3, 5 … when
// page numbers are shown.
void DrawContentsSample(fw::DC& dc, const QRect& r, CZelDoc* doc, int mode, int levels, const QString& kind,
                        bool pages, bool tab, int leader);

class CIndexEntryWindow : public QDialog {
public:
    explicit CIndexEntryWindow(TCIndexEntryDlg& record, QWidget* parent = nullptr);

private:
    void Refresh();
    TCIndexEntryDlg& m_record;
    QLineEdit* m_main = nullptr;
    QLineEdit* m_sub = nullptr;
    QLineEdit* m_cross = nullptr;
    QLabel* m_preview = nullptr;
};

class CIndexWindow : public QDialog {
public:
    explicit CIndexWindow(TCIndexDlg& record, QWidget* parent = nullptr);

private:
    void Read();
    TCIndexDlg& m_record;
    QCheckBox* m_tab = nullptr;
    QCheckBox* m_group = nullptr;
    QComboBox* m_leader = nullptr;
    TCSampleControl* m_sample = nullptr;
};

class CTocWindow : public QDialog {
public:
    explicit CTocWindow(TCTocDlg& record, QWidget* parent = nullptr);
    // The level edit's validation: 1 to 9.
    bool Validate();

protected:
    void done(int result) override;

private:
    void Read();
    void SwitchMode();
    void UpdateEnables();
    TCTocDlg& m_record;
    QTabBar* m_tabs = nullptr;
    QCheckBox* m_pages = nullptr;
    QCheckBox* m_tab = nullptr;
    QComboBox* m_leader = nullptr;
    QComboBox* m_kind = nullptr;
    QLineEdit* m_levels = nullptr;
    QSpinBox* m_spin = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_levelsLabel = nullptr;
    QLabel* m_kindLabel = nullptr;
    QPushButton* m_ok = nullptr;
    TCSampleControl* m_sample = nullptr;
};

// Registers the three dialogs with the dialog runner (start-up).
void RegisterIndexDialogs();
