// CZelApp: the application object from the process start to the exit, without its windows: the
// pre-start scan of the process-state records, the start-up steps, the command line with its
// batch switches, the roads that open documents by type, and the exit. One program-wide instance
// (TheApp()); the main frame and its children are the windows' part (mainframe.h). The roads and
// call sites whose owners are other pieces of the shell go through CZelApp::Services.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>
#include <QStringList>
#include <QUuid>

#include "app/procstate.h"

class CMainFrame;
class CZelDoc;
class CZelView;
namespace fw::ui {
class CmdUI;
}
class TCDocTemplate;

// Set while a document is read or written: idle work waits until it is clear.
extern bool g_bDocumentLoading;
// Set while a document named with /V (on this start's command line or handed over by another
// start) is being opened: nothing can be undone or redone meanwhile.
extern bool g_OpeningInViewMode;

// Sets g_OpeningInViewMode for the scope when on, and puts the previous value back.
class ViewModeOpenScope {
public:
    explicit ViewModeOpenScope(bool on) : m_saved(g_OpeningInViewMode) { g_OpeningInViewMode = on || m_saved; }
    ~ViewModeOpenScope() { g_OpeningInViewMode = m_saved; }
    ViewModeOpenScope(const ViewModeOpenScope&) = delete;
    ViewModeOpenScope& operator=(const ViewModeOpenScope&) = delete;

private:
    bool m_saved;
};

// Import type of a path by its extension (after the last "."; without case): 0 native, 5, 7, 9,
// 10, 11, 16, 17, 22 the other formats, 26 any other extension, -1 refused or no extension.
int16_t DocumentTypeFromExtension(const QString& path);

// The measurement unit class of a language: 2 for 1033, 1 for 1041 and 2052, 0 otherwise.
int LanguageClassOfLangId(uint32_t language);

// Answers of the availability check.
inline constexpr int kAvailableOpen = 11;
inline constexpr int kAvailableReadOnly = 13;
inline constexpr int kAvailableAlreadyOpen = 14;

class CZelApp {
public:
    static constexpr int kSameNameOpenMessage = 160;
    static constexpr int kNothingOpenedMessage = 162;

    // What later pieces of the shell and other subsystems add. Unset: the step is skipped (the
    // availability check answers 11 and records nothing).
    struct Services {
        // A running instance took the command line (true ends this start).
        std::function<bool(const QStringList& args)> findAppInstance;
        // Registry check and repair of the shell registration (interactive starts).
        std::function<void()> registerShellTypes;
        std::function<void()> loadRecentFileList;
        // Reopens the documents of dead instances; true when something was opened.
        std::function<bool(TCRecoveryList&)> reopenRecoveredDocuments;
        std::function<int(const QString& path, bool quiet, bool* folderWritable, bool* held)> checkDocumentAvailable;
        std::function<void(const QString& path, CZelDoc*, bool folderWritable, bool held)> noteOpenedDocument;
        // Saves every page of the document as numbered pictures (type 483 TIFF, 484 WMF, 485 PCX),
        // all or none: 0 done, the first page that could not be written, or -1 when the folder
        // cannot take the files.
        std::function<int(CZelDoc*, int imageType, int dpi)> exportPagesAsImages;
    };
    static Services& GetServices();

    CZelApp();
    ~CZelApp();
    CZelApp(const CZelApp&) = delete;
    CZelApp& operator=(const CZelApp&) = delete;

    // Program folder, "App Path", the scan of the process-state records into the recovery list.
    // False when the launcher must take over.
    bool InitApplication();
    // The start-up without the windows' steps, up to the command line: instance record,
    // application state, save-path policy, template, special-character defaults. The caller has
    // loaded the language, the satellite and the options (StartUpServices).
    void InitCore(const QStringList& args);
    // Batch and import switches: 0 nothing, 1 a document was imported, -1 a batch job ran.
    int ProcessImportSwitches();
    // The print switches /p file and /pt file printer [driver port]: the file opens, prints on the
    // current printer (/p) or the named one (/pt) and closes. False when neither switch was given;
    // the exit code of the job is left in m_batchExitCode (0 only when the job went to the printer).
    bool ProcessPrintSwitches();
    // Opens the command-line files (after the recovery); the documents opened.
    std::vector<CZelDoc*> OpenCommandLineFiles();
    // Runs the recovery when the recovery list holds records, then deletes the keys of those
    // whose copy was not opened, and empties the list.
    bool RunRecovery();
    // The start is over: the instance's "StartUp" mark goes to 0.
    void FinishStartUp();
    // Registers the clipboard formats of the program (and "ScrapBook Item").
    void RegisterClipboardFormats();
    // Before the program closes: every modified document may be saved, then the question whether
    // a large clip stays on the clipboard. False cancels the closing.
    bool SaveAllModified();
    // Idle work once the event loop has drained: the active view's deferred repaint and its
    // document's background layout; nothing while a document is read or written. False: no more
    // idle calls until new events came.
    bool OnIdle(int count);
    // The main frame; null before it exists (and without a display).
    CMainFrame* GetMainFrame() const { return m_mainFrame; }
    void SetMainFrame(CMainFrame* frame) { m_mainFrame = frame; }
    // Exit: process-state marks, language, application state, policy. Returns the exit code.
    int ExitInstance();

    // The application's own commands, after the view and the frame: 57602 close, 57606 print
    // set-up. False when the id is not one of them.
    bool OnCommand(int id);
    // The state of the application's commands (57601, 57602, 57606, the recent files); false when
    // the id is not one of them.
    bool OnUpdateCommand(fw::ui::CmdUI& ui);

    CZelDoc* OpenDocumentFile(const QString& path);
    // A new empty document in a window of its own (the pending import type is cleared); null when
    // none could be made.
    CZelDoc* NewDocument();
    // Commands 4002 (mode 4: the dialog's copy option starts clear) and 4001 (mode 2: it starts
    // set): opens the chosen files of the chosen type, as untitled copies named after them when
    // the copy option is set.
    void OnOpenCopy(int mode = 4);
    // The first open document whose path name is exactly the path, or null.
    CZelDoc* FindDocumentByPathName(const QString& path) const;
    CZelDoc* OpenDocumentOfType(const QString& path, int type, bool insert, int fourth, int firstPage);
    // An HTML file read into a new document in web layout; its pictures and links resolve against
    // the base address when one is given (a downloaded page), else against the file. Null, and no
    // window left behind, when the page could not be read.
    CZelDoc* OpenHtmlPage(const QString& path, const QString& base = QString());
    // Opens the file for one use and closes it again unsaved: the use gets the document's first
    // view (a window-less one when the document has no window). False when the file does not open;
    // a document open already is refused by the open road, so nothing the user has open is closed.
    // Quiet: a file that does not open is passed over without a message.
    bool UseDocumentFileOnce(const QString& path, bool quiet, const std::function<void(CZelDoc&, CZelView&)>& use);
    CZelDoc* OpenThroughTemplate(const QString& path);
    int CheckDocumentAvailable(const QString& path, bool quiet, bool* folderWritable, bool* held);
    void NoteOpenedDocument(const QString& path, CZelDoc* doc, bool folderWritable, bool held);

    TCDocTemplate* GetDocTemplate() { return m_template.get(); }
    const QUuid& GetInstanceGuid() const { return m_instanceGuid; }
    TCRecoveryList& GetRecoveryList() { return m_recoveryList; }
    const QStringList& Arguments() const { return m_args; }
    // Called by the frames when a document was opened (to make its window).
    std::function<void(CZelDoc*)> m_onDocumentOpened;

    // Program-wide values of the start.
    int m_startPage = 0;
    // The docked panes want the caret's page number at the next idle moment.
    bool m_pageNumberRequest = false;
    bool m_readOnlyStart = false;
    // /V also gives the first view the viewer's display preset.
    bool m_readOnlyViewing = false;
    bool m_embedded = false;
    bool m_hiddenOpen = false;
    bool m_handedOver = false;
    bool m_quiet = false;
    int16_t m_rememberedImportType = 0;
    int16_t m_pendingImportType = 0;
    int m_measurementUnit = 0;
    unsigned m_scrapbookFormat = 0;
    QString m_helpFile;
    // The exit code a batch job leaves (0 only when its output was written).
    int m_batchExitCode = 0;

private:
    CZelDoc* OpenNative(const QString& path, bool insert);
    CZelDoc* ImportThroughLibrary(const QString& library, const QString& path, const char* entry, int mode);
    CZelDoc* ConvertThroughLibrary(const QString& library, const char* entry, const QString& format,
                                   const QString& path);
    int RunWriteSwitch(const QString& source, const QString& destination);
    // /C, /M or /T with its file: every page as a numbered picture beside it, all or none; the
    // exit code (0 written, 2 no file named, 3 not opened, 4 not written).
    int RunPageImageSwitch(const QString& arg, const QString& file);
    bool SameNameIsOpen(const QString& path) const;

    QUuid m_instanceGuid;
    TCRecoveryList m_recoveryList;
    QStringList m_args;
    // Private folders of converted files still open, removed at exit.
    QStringList m_convertFolders;
    std::unique_ptr<TCDocTemplate> m_template;
    bool m_started = false;
    CMainFrame* m_mainFrame = nullptr;
};

// The process-state record of a document, written under the started application's instance
// (nothing before start-up); installed as the document's state slot.
void RecordDocumentState(const CZelDoc& doc, int kind, uint32_t value, const QString& text);

// The program-wide application object.
CZelApp& TheApp();
