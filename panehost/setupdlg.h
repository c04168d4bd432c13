// The set-up dialog of the docking template: which modules get a tab and in which order, each
// module's description, and its own settings. Run through the dialog runner (template 103); its
// result reaches the template through the module cache, which the template reads again when it
// rebuilds its tabs after OK. User-interface thread only.
#pragma once

#include <QDialog>

#include "panehost/dlvlist.h"

class CZelTemp2;
class QLabel;
class QListWidget;
class QPushButton;

class CDockSetupDlg : public QDialog {
public:
    // Control ids of the dialog.
    enum Control { kList = 1001, kDescription = 1003, kSettings = 1004, kSecond = 1005, kUp = 1006, kDown = 1007, kOk = 1, kCancel = 2 };

    explicit CDockSetupDlg(CZelTemp2* owner);

    // Takes the module list (the folder scanned, the cache brought up to date) and fills the list.
    void OnInitDialog();
    // IDOK or IDCANCEL.
    int DoModal();

    void OnSelectionChanged();
    void OnMove(int step);
    void OnSettings(bool second);
    void OnOK();
    void OnCancel();

    QListWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;
    QString Description() const;
    bool Modified() const { return m_modified != 0; }
    const panehost::DLVList& Records() const { return m_records; }

    // The dialog body for a screen: shows the window modally.
    static void RegisterScreenDialog();

private:
    void UpdateControls();

    QListWidget* m_list = nullptr;
    panehost::DLVList m_records;
    CZelTemp2* m_template;
    int m_modified = 0;
    bool m_filling = false;
    QLabel* m_description = nullptr;
    QPushButton* m_buttons[6] = {};
};
