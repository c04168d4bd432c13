// docmigrate's library-wide state and its reach into the program: satellite strings, message
// boxes, the screen-update notice and the conversion progress window.
#pragma once

#include <QString>

class QObject;

namespace dcmg {

enum StringId : unsigned {
    kIdsPasswordLength = 1,
    kIdsPasswordRetry = 2,
    kIdsPasswordWrong = 3,
    kIdsPasswordCaption = 4,
    kIdsProgressToCurrent = 5,
    kIdsProgressToOlder = 6,
    kIdsStreamWriteInit = 8,
    kIdsStreamReadInit = 9,
    kIdsVersionNameFirst = 26,
    kIdsVersionNameLast = 35,
    kIdsPictureDamaged = 39,
    kIdsDocumentDamaged = 40,
    kIdsPasswordDialogCaption = 41,
    kIdsPasswordDialogPrompt = 42,
};

// The text of an id: the satellite's, or the built-in English one when no satellite loaded.
QString String(unsigned id);
bool HaveSatellite();
// A message box of the program; without one installed, the default button (IDOK) unseen.
int ShowMessage(const QString& text, const QString& caption, unsigned type);
// Suspends (2) or resumes (3) the main window's screen updates.
void SendScreenUpdate(int code);

struct LibraryState {
    int verbose = 0;
    QObject* parent = nullptr;
    // The converter folder recorded by ConvertMrtToZel2005 with the source "?", for one later
    // conversion through the outside converter program.
    QString converterFolder;
    bool converterFolderRecorded = false;
};
LibraryState& State();

// The conversion progress window: shown in verbose mode only, for as long as the object lives.
class CConvertProgressDlg {
public:
    explicit CConvertProgressDlg(const QString& text);
    ~CConvertProgressDlg();
    CConvertProgressDlg(const CConvertProgressDlg&) = delete;
    CConvertProgressDlg& operator=(const CConvertProgressDlg&) = delete;
    void SetPercent(int percent);
    void SetText(const QString& text);
    bool IsShown() const { return m_shown; }

private:
    bool m_shown = false;
    int m_percent = 0;
    QString m_text;
};

} // namespace dcmg
