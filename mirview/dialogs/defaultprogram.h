// The default-program question on screen (template 2409): the installed programs, which one opens
// documents now, Yes to make the chosen one do it, No, and a check box that stops the question.
// User-interface thread only.
#pragma once

#include <QDialog>

struct CDefaultProgramDlg;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class CDefaultProgramWindow : public QDialog {
public:
    static constexpr int kCheckId = 1510;
    static constexpr int kNoId = 7;
    static constexpr int kYesId = 6;
    static constexpr int kStateTextId = 2419;
    static constexpr int kListId = 2418;

    // The record has been through OnInitDialog.
    explicit CDefaultProgramWindow(CDefaultProgramDlg& record, QWidget* parent = nullptr);

private:
    void OnSelChange();
    void OnYes();
    void OnNo();

    CDefaultProgramDlg& m_record;
    QCheckBox* m_check = nullptr;
    QLabel* m_stateText = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_yes = nullptr;
};

// Registers the on-screen question with the dialog runner (start-up).
void RegisterDefaultProgramDialog();
