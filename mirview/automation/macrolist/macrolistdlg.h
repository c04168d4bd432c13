// The macro list dialog (template 9900): the active document's scripts beside the script files of
// a folder. From it the user runs a script, opens it in the text editor, moves a document script
// out into a file, copies script files into the document and binds a file to a macro key with a
// repeat count. In picker mode (the field dialogs) its run button picks a document script instead.
#pragma once

#include <QDialog>
#include <QString>

class CZelDoc;
class CZelView;
class CShellFileList;
class CShellFolderCombo;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

// What the caller hands to the dialog runner and reads back.
struct CMacroListDlg {
    static constexpr int kTemplateId = 9900;
    explicit CMacroListDlg(CZelView* view = nullptr) : m_view(view) {}

    CZelView* m_view;
    int m_picker = 0;          // set by the caller: the run button picks a document script
    QString m_pickedName;      // the picked document script, empty when none was picked
    QString m_selectedPath;    // the file (or temporary file) run or opened last
};

class CMacroListWindow : public QDialog {
public:
    enum Id {
        kTitleId = 9903, kDocListId = 9904, kFolderComboId = 9906, kFileListId = 9908, kMoveOutId = 9910,
        kCopyInId = 9911, kKeyComboId = 9913, kCountId = 9915, kRunId = 9917, kEditId = 9918,
    };
    explicit CMacroListWindow(CMacroListDlg& record, QWidget* parent = nullptr);

    CZelDoc* Document() const { return m_doc; }
    CShellFolderCombo* FolderCombo() const { return m_folders; }
    CShellFileList* FileList() const { return m_files; }
    // Shows that folder's chain and files.
    void GoToFolder(const QString& folder);

    void OnFileSelected();
    void OnDocumentSelected();
    void OnKeyChosen(int index);
    void OnCountChanged(int value);
    void OnRun();
    void OnEdit();
    void OnMoveOut();
    void OnCopyIn();
    void OnItemActivated(const QModelIndex& index);

private:
    QString SelectedDocumentScript() const;
    QString SelectedScriptPath() const;
    // The key holding the path shown in the key controls, or the free state.
    void ShowKeyOf(const QString& path, bool force);
    void ResetKeyState();
    void SetCountControls(bool enabled);
    void FolderShown();
    // A document script written to a private folder for a run; empty when it cannot be.
    QString WriteDocumentScript(const QString& name, const QString& folder);

    CMacroListDlg& m_record;
    CZelDoc* m_doc = nullptr;
    QString m_keyName;
    int m_keyNumber = -1;
    bool m_documentSelecting = false;

    CShellFolderCombo* m_folders;
    CShellFileList* m_files;
    QLabel* m_title;
    QListWidget* m_docList;
    QPushButton* m_moveOut;
    QPushButton* m_copyIn;
    QComboBox* m_keys;
    QSpinBox* m_count;
    QPushButton* m_run;
    QPushButton* m_edit;
};

// Registers template 9900 with the dialog runner.
void RegisterMacroListDialog();
