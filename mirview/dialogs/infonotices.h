// The three notices the user can switch off: pasted content (template 836) and a document
// converted from an older format (839), both shown by the document, which holds them back by the
// profile values written here; and linked frames (926), shown by the editing engine. Each runs
// through the dialog runner, so tests script it and a program without a display gets Cancel.
// User-interface thread only.
#pragma once

#include <QString>

struct TCInfoNotice {
    static constexpr int kOffBox = 1012;
    static constexpr int kMessage = 1001;
    static constexpr int kLink = 201;

    // Runs the notice: IDOK or IDCANCEL.
    int DoModal();
    // Dialog start: the link's page for the user-interface language; the box cleared.
    void OnInitDialog();
    // OK: the profile learns whether the notice stays on (and, for the first two, since when).
    int OnOK();
    // The message shown in control 1001 (none for the linked-frames notice).
    QString Message() const;

    int m_templateId = 0;
    unsigned m_messageId = 0;
    QString m_section;
    QString m_showValue;
    QString m_dayValue;  // empty: no day is kept
    bool m_hasLink = false;
    // Box 1012: the notice is switched off.
    bool m_bOff = false;
    QString m_linkUrl;

protected:
    TCInfoNotice() = default;
};

struct PasteNoticeDialog : TCInfoNotice {
    static constexpr int kTemplateId = 836;
    explicit PasteNoticeDialog(unsigned messageId);
};

struct OldVersionNoticeDialog : TCInfoNotice {
    static constexpr int kTemplateId = 839;
    explicit OldVersionNoticeDialog(unsigned messageId);
};

struct LinkConnectNoticeDialog : TCInfoNotice {
    static constexpr int kTemplateId = 926;
    LinkConnectNoticeDialog();
};

// The notice page on the maker's site for a user-interface language (the site's root for a
// language without a page of its own).
QString NoticePageUrl(unsigned short language);

// Registers the on-screen notices with the dialog runner (start-up).
void RegisterInfoNotices();
