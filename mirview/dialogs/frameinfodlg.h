// The record dialog of a frame's record information: its name, the protection byte and the
// option switch. Runs through the dialog runner, so tests script it and a program without a
// display gets Cancel. User-interface thread only.
#pragma once

#include <QString>

struct CFrameInfoDlg {
    static constexpr int kTemplateId = 363;
    static constexpr int kProtectCheck = 10071;
    static constexpr int kOptionCheck = 10072;
    static constexpr int kNameEdit = 10011;
    static constexpr int kNameLimit = 20;

    // IDOK or IDCANCEL; the values are read back on OK only.
    int DoModal();

    QString m_name;
    bool m_protect = false;
    bool m_option = false;
};

// Registers the dialog with the dialog runner (start-up).
void RegisterFrameInfoDialog();
