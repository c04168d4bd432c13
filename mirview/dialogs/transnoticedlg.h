// The notice the translation commands show when the translation engine cannot run: a link to
// the maker's page. Runs through the dialog runner. User-interface thread only.
#pragma once

#include <QString>

struct CTransNoticeDlg {
    static constexpr int kTemplateId = 9986;
    static constexpr int kLink = 211;

    int DoModal();
    void OnInitDialog();

    QString m_linkUrl;
};

// Registers the notice with the dialog runner (start-up).
void RegisterTransNotice();
