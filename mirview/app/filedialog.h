// File dialogs of the whole program. CFileDialogEx is the open and save dialog every subsystem
// uses: it runs through the dialog runner (template 1536, the platform's file dialog template), so
// tests script it and a program without a display gets Cancel; on screen it is Qt's own
// QFileDialog. CZelApp::PromptFileNames is the application's open/save question built on it.
// User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What the dialog is asked and what it answers; the record the dialog runner hands over.
struct TCFileDialogRecord {
    bool open = true;
    bool multiple = false;
    QString title;
    // "Name (*.ext)" entries separated by ";;" (Qt's form).
    QString filter;
    int filterIndex = 0;
    QString folder;
    QString initialName;
    QString defaultExtension;
    // The window the dialog belongs to (null: none).
    QWidget* parent = nullptr;
    // Out: the chosen files (absolute paths).
    QStringList files;
    // The "open as a copy" check box: offered, and (in and out) its state.
    bool offerCopy = false;
    bool copyOption = false;
};

class CFileDialogEx {
public:
    static constexpr int kTemplateId = 1536;
    static constexpr unsigned OFN_ALLOWMULTISELECT = 0x200;
    static constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;

    // `filter` in the resource form: pairs of "Name (*.ext)" and "*.ext" separated by "\n" or "|".
    CFileDialogEx(bool open, const QString& defaultExtension, const QString& initialName, unsigned flags,
                  const QString& filter, QWidget* parent = nullptr);

    // 1 (IDOK) when the user chose, 2 (IDCANCEL) otherwise.
    int DoModal();

    TCFileDialogRecord& Record() { return m_record; }
    QStringList GetFileNames() const { return m_record.files; }
    QString GetPathName() const { return m_record.files.value(0); }

    // The resource form of a filter ("\nName (*.mrt)\n*.mrt") in Qt's form ("Name (*.mrt)").
    static QString QtFilter(const QString& resourceFilter);
    // Registers the on-screen dialog with the dialog runner (start-up).
    static void RegisterScreenDialog();

private:
    TCFileDialogRecord m_record;
    unsigned m_flags;
};

// Open-mode and save-mode question of the application. Modes: 1 open (several files), 2 open with
// the copy option offered and set, 4 open with the copy option offered (starting as *copyOption
// holds it), 8 save a document, 32 save a label sheet. The chosen files, empty when cancelled.
// The folder last used is kept in the profile. `name` is the file the dialog starts on (a bare
// name in the folder last used). `type` in: the type preselected (documents 0, every file 26,
// label sheets 12); out: the type of the filter chosen.
QStringList PromptFileNames(int mode, const QString& title = {}, QWidget* parent = nullptr, bool* copyOption = nullptr,
                            const QString& name = {}, int* type = nullptr);
