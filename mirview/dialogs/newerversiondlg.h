// The notice shown before a document of a newer format is read: a link to the maker's page and
// the choice whether it appears again. OK stops the open; any other close lets it go on. Runs
// through the dialog runner, so tests script it and a program without a display gets Cancel.
// User-interface thread only.
#pragma once

#include <cstdint>

#include <QString>

struct CNewerVersionDlg {
    static constexpr int kTemplateId = 838;
    static constexpr int kFirstRadio = 1012;
    static constexpr int kSecondRadio = 1013;
    static constexpr int kLink = 205;
    static constexpr int kMessage = 1001;

    // Runs the notice: IDOK or IDCANCEL. The choice is kept either way.
    int DoModal();
    void OnInitDialog();

    // Index of the checked radio button of the group: 0 "not again", 1 "again".
    int32_t m_choice = 1;
    QString m_linkUrl;
};

// The document reader's notice: false (read on) while switched off; else the dialog, whose
// choice 0 switches it off from then on. True when the user stopped the open.
bool RunNewerVersionNotice();

// Registers the notice with the dialog runner (start-up).
void RegisterNewerVersionNotice();
