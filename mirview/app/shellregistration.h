// The desktop's knowledge of the document type, in this user's own data folder only: a desktop
// entry (open with /o, a Print action with /p) and a shared-mime-info package that types *.mrt
// files as application/mirethword (a kind of OLE storage). The default handler changes only when
// the user says Yes to the default-program question (command 4803). User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr char kDocumentMimeType[] = "application/mirethword";
inline constexpr char kDesktopFileName[] = "mirview.desktop";

// The user's data folder ($XDG_DATA_HOME, else ~/.local/share) with a trailing "/".
QString UserDataFolder();
// Whether the user's data folder takes new files (the registration's writability probe).
bool RegistryIsWritable();
// The desktop entry's text for a program path.
QString DesktopEntryText(const QString& program);
// The shared-mime-info package's text.
QString MimePackageText();
// Writes the desktop entry when it differs; true when it is as it should be.
bool RegisterDocumentShellTypes();
// Writes the mime package when it differs and updates the user's mime database; true when it is
// as it should be.
bool RegisterContentType();
// The copies' extensions (.frm, .bkg, .sav) are claimed by no glob: other programs use them too,
// and a glob of ours would type their files as documents. The program still opens them by its
// own extension table.
void RegisterCopyExtensions();
// The start-up's registration (interactive starts): the two files above.
void RegisterShellTypesAtStart();

// The registered-programs list ("Mireth Viewer" / "RegApp1" …): this program's entry first.
void CheckDefaultProgram(bool quiet);
bool TakeAccepted();
// Command 4803: the default-program question; Yes makes this program the document type's
// default handler (xdg-mime default).
void OnRegisterDefaultProgram();

// The default-program dialog's record (template 2409).
struct CDefaultProgramDlg {
    static constexpr int kTemplateId = 2409;
    QString m_title;
    QString m_openCommand;
    int m_ask = 0;
    // Filled by OnInitDialog: the programs' display names and paths, the current default.
    QStringList m_names;
    QStringList m_paths;
    QString m_currentDefault;
    // The list entry of the current default (preselected), or -1.
    int m_selected = -1;
    QString m_stateText;
    bool m_yesEnabled = false;
    QString m_chosen;
    bool m_checked = false;
    // Results handed to the application on Yes.
    QString m_chosenPath;
    QString m_chosenName;

    void OnInitDialog();
    void OnSelChange(int index);
    // Yes (IDOK) and No (IDCANCEL).
    int OnYes();
    int OnNo();
    int DoModal();
};
