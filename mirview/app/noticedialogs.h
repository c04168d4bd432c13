// Notice dialogs of the shell: the file-content notice a file that is no document of ours gets
// (template 9988; CFileContentDialog, or CFileKindDialog with its kind), and the lock-owner
// question with an optional third button (template 834). They run through the dialog runner, so
// tests script them and a program without a display gets Cancel. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

struct CFileContentDialog {
    static constexpr int kTemplateId = 9988;
    QString m_path;
    // The first bytes of the file as text (zeros as blanks) and in hexadecimal.
    QString m_textView;
    QString m_hexView;
    // 0 for the file-content notice; 1 or 2 for the file-kind notice's message lines.
    int m_kind = 0;

    // Reads the file's first bytes into the two views (both empty when it cannot be read).
    void OnInitDialog();
    // The message lines the notice shows (string ids by kind, empty strings for the gaps).
    QStringList MessageLines() const;
    // Fills the views and shows the notice.
    int DoModal();
};

// The file-kind variant: kind 1 (default) or 2.
struct CFileKindDialog : CFileContentDialog {
    CFileKindDialog() { m_kind = 1; }
};

struct CLockOwnerDialog {
    static constexpr int kTemplateId = 834;
    static constexpr int kThirdButton = 3;
    QString m_message;
    bool m_thirdButton = true;
    // IDOK, IDCANCEL or 3.
    int DoModal();
};

// The document template's file viewer: mode = kind (0 the content notice, 1 or 2 the kind notice).
void ShowFileViewer(const QString& path, int mode);
// Registers the on-screen notices with the dialog runner (start-up).
void RegisterNoticeDialogs();
