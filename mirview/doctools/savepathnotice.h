// The save-path notice: when the save-path policy questions a target folder, the caller explains
// it with this modal dialog (template 850: a picture, a message and up to three choice buttons)
// and acts on the code it returns. It runs through the dialog runner, so tests script it and a
// program without a display gets Cancel. User-interface thread only.
#pragma once

#include <memory>

#include <QString>

class QDialog;

class CSavePathNoticeDlg {
public:
    static constexpr int kTemplateId = 850;
    // Controls: the picture, the message, and the choice buttons (whose captions are the
    // satellite's strings of the same numbers).
    static constexpr int kIdcPicture = 1699;
    static constexpr int kIdcMessage = 1702;
    static constexpr int kIdcPersonal = 1700;
    static constexpr int kIdcHistory = 1701;
    static constexpr int kIdcSaveAs = 1703;
    // What the choice buttons return.
    static constexpr int kResultPersonal = 22;
    static constexpr int kResultHistory = 50;
    static constexpr int kResultSaveAs = 8;
    // Flags of the callers: the file dialogs, and the document saves.
    static constexpr int kFlagsFileDialog = 62;
    static constexpr int kFlagsDocumentSave = 8;
    // The pictures and messages by the kind of the rule that matched.
    static constexpr int kBitmapTemporary = 852;
    static constexpr int kBitmapOther = 853;
    static constexpr int kMessageTemporary = 59397;
    static constexpr int kMessageOther = 59395;

    CSavePathNoticeDlg(int flags, int bitmapId, int messageId, const QString& path);

    // Shows the notice: the pressed choice button's code (22, 50 or 8), or IDCANCEL when it was
    // closed otherwise (Escape, the close box, Cancel).
    int DoModal();
    // Fills what the window shows: the message text, the first button's caption with the user's
    // login name, and which buttons show.
    void OnInitDialog();
    // A choice button: its code becomes the result.
    void OnButton(int controlId);

    int m_flags;
    int m_bitmapId;
    int m_messageId;
    int m_result = -1;
    // The refused path: kept with the notice, not shown.
    QString m_path;
    QString m_spareText;

    // Filled by OnInitDialog.
    QString m_message;
    QString m_personalCaption;
    bool m_showPersonal = false;
    // No folder of visited places exists here: that button never shows.
    bool m_showHistory = false;
    bool m_showSaveAs = true;
};

// The notice's window for a notice whose OnInitDialog ran: a choice button ends it with its code
// (and sets the result), Cancel and Escape reject it.
std::unique_ptr<QDialog> MakeSavePathNoticeWindow(CSavePathNoticeDlg& notice);

// The user's login name (at most 256 characters); empty when the system does not know it.
QString CurrentLoginName();

// The notice for a document save of a path the policy questions: -1 when no policy is loaded,
// the policy allows saving anywhere or no rule matches; else the notice's answer. Picture and
// message follow the matching rule's kind.
int ShowSavePathNoticeForDocument(const QString& path);

// Registers the on-screen notice with the dialog runner (start-up).
void RegisterSavePathNotice();
