#include "app/zelapp.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include "app/appenv.h"
#include <QPointer>
#include <QTimer>

#include "app/appservices.h"
#include "app/appstate.h"
#include "app/filedialog.h"
#include "app/helperlib.h"
#include "app/limitpath.h"
#include "app/mainframe.h"
#include "app/printsetup.h"
#include "app/recentfiles.h"
#include "app/recovery.h"
#include "app/shellservices.h"
#include "app/startup.h"
#include "caret/caret.h"
#include "caret/documentclip.h"
#include "caret/findreplace.h"
#include "docfile/autosave.h"
#include "docfile/doctemplate.h"
#include "docfile/htmlopen.h"
#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "fields/mergerun.h"
#include "model/pagearray.h"
#include "view/viewhosts.h"
#include "view/zelview.h"
#include "framework/clipboard.h"
#include "framework/profile.h"
#include "framework/strings.h"
#include "present/presentobj.h"
#include "framework/prompt.h"
#include "framework/shownmessages.h"
#include "framework/print/spooler.h"
#include "framework/ui/command.h"
#include "model/modelprompt.h"
#include "framework/print/printerdc.h"
#include "print/printjob.h"
#include "print/printoptions.h"
#include "pathstore.h"
#include "spell/backgroundspell.h"

bool g_bDocumentLoading = false;
bool g_OpeningInViewMode = false;

namespace {
// Options file offset: ask at exit whether a large clip stays on the clipboard.
constexpr size_t kLargeClipQuestionOption = 1372;
// The application's commands and the framework's ones it answers for.
constexpr int kCmdFileClose = 57602;
constexpr int kCmdPrintSetup = 57606;
constexpr uint16_t kKoreanLanguage = 1042;

// The system's default locale as a language id, for the Korean face names of the defaults.
uint16_t SystemLanguageId()
{
    return QLocale::system().language() == QLocale::Korean ? kKoreanLanguage : 0;
}
}

namespace {

// The application whose instance record documents write into; none before start-up.
CZelApp* g_recordingApp = nullptr;

// Saves the busy flag, sets it, and puts the saved value back.
class BusyScope {
public:
    BusyScope() : m_saved(g_bDocumentLoading) { g_bDocumentLoading = true; }
    ~BusyScope() { g_bDocumentLoading = m_saved; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool m_saved;
};

struct ExtensionType {
    const char* extension;
    int16_t type;
};

const ExtensionType kExtensionTypes[] = {
    {"mrt", 0}, {"frm", 0}, {"bkg", 0},  {"sav", 0}, {"hwp", 5},  {"txt", 7},  {"cap", 7},
    {"rtf", 9}, {"doc", 10}, {"htm", 11}, {"html", 11}, {"luv", 16}, {"myw", 17}, {"sgm", 22},
    {"bmp", -1}, {"jpg", -1}, {"gif", -1}, {"wmf", -1}, {"emf", -1}, {"png", -1}, {"docx", -1},
};

// The special-character history a new profile starts with.
const char16_t kDefaultSpecialChars[] = {0x203B, 0x2606, 0x25CB, 0x25CE, 0x260F, 0x321C, 0x02DA,
                                         0x25B6, 0x03C7, 0x03C0, 0x03B1, 0x2126, 0x33A1, 0x339E,
                                         0x339D, 0x3260, 0x3261, 0x24D0, 0x24D1, 0x326E, 0x326F};

void WriteSpecialCharDefaults(unsigned short language)
{
    const QString section = QStringLiteral("MRU Special Char");
    if (!fw::GetProfileBinary(section, QStringLiteral("MRU_CharCode")).isEmpty())
        return;
    QByteArray bytes;
    for (char16_t c : kDefaultSpecialChars) {
        bytes.append(char(c & 0xFF));
        bytes.append(char(c >> 8));
    }
    fw::WriteProfileBinary(section, QStringLiteral("MRU_CharCode"), bytes);
    const bool korean = language == kKoreanLanguage && SystemLanguageId() == kKoreanLanguage;
    const QString face = korean ? QString::fromUtf8("바탕") : QStringLiteral("Batang");
    for (int n = 1; n <= 21; ++n)
        fw::WriteProfileString(section, QStringLiteral("MRU_CharFont%1").arg(n, 2), face);
}

QString HelpFileOf(unsigned short language)
{
    switch (language) {
    case 1041: return QStringLiteral("Mireth_ja.chm");
    case 1042: return QStringLiteral("Mireth_ko.chm");
    case 2052: return QStringLiteral("Mireth_ch.chm");
    default: return QStringLiteral("Mireth_en.chm");
    }
}

// "/X…" or "-X…"; a "/" argument that names a file, or holds another slash, is a path (a missing
// /home/… file is no /H import).
bool IsSwitchArgument(const QString& arg)
{
    if (arg.size() < 2 || (arg.at(0) != QLatin1Char('/') && arg.at(0) != QLatin1Char('-')))
        return false;
    if (arg.at(0) == QLatin1Char('-'))
        return !QFileInfo::exists(arg);
    return arg.indexOf(QLatin1Char('/'), 1) < 0 && !QFileInfo::exists(arg);
}

void ReportOnStderr(const QString& text)
{
    std::fprintf(stderr, "mirview: %s\n", qUtf8Printable(text));
    std::fflush(stderr);
}

// String 162 with the file's name: the one message of an open that came to nothing.
void ReportNothingOpened(const QString& path)
{
    AppMessageBox(NameInMessage(fw::LoadResourceString(CZelApp::kNothingOpenedMessage), path),
                  fw::MB_OK | fw::MB_ICONSTOP);
}

} // namespace

int16_t DocumentTypeFromExtension(const QString& path)
{
    const QString name = path.mid(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot + 1 >= name.size())
        return -1;
    const QString extension = name.mid(dot + 1);
    for (const ExtensionType& e : kExtensionTypes)
        if (extension.compare(QLatin1String(e.extension), Qt::CaseInsensitive) == 0)
            return e.type;
    return 26;
}

int LanguageClassOfLangId(uint32_t language)
{
    switch (language & 0xFFFF) {
    case 1033: return 2;
    case 1041:
    case 2052: return 1;
    default: return 0;
    }
}

void RecordDocumentState(const CZelDoc& doc, int kind, uint32_t value, const QString& text)
{
    if (!g_recordingApp)
        return;
    const QUuid& instance = g_recordingApp->GetInstanceGuid();
    if (kind == -1)
        WriteDocumentRecentFile(instance, doc.GetGuid(), text.isEmpty() ? doc.GetTitle() : text);
    else if (kind == 0)
        DeleteDocumentKey(instance, doc.GetGuid());
    else
        WriteDocumentState(instance, doc.GetGuid(), kind, value);
}

CZelApp::Services& CZelApp::GetServices()
{
    static Services services;
    return services;
}

CZelApp& TheApp()
{
    static CZelApp app;
    return app;
}

CZelApp::CZelApp() = default;

CZelApp::~CZelApp()
{
    if (g_recordingApp == this)
        g_recordingApp = nullptr;
    // Documents still here were not closed by the program's own end (ExitInstance): the process
    // is ending from outside it (the window system calls exit() from the event loop when its
    // display goes away), and this object, made first, goes after the statics that closing a
    // document uses. They are not torn down then: each lets go of its open lock, the rest goes
    // with the process, and the instance's records stay for the next start's recovery. The
    // template is kept where the leak check still reaches it.
    if (m_template && m_template->GetDocumentCount() > 0) {
        for (int i = 0; i < m_template->GetDocumentCount(); ++i)
            if (CZelDoc* doc = m_template->GetDocument(i))
                doc->ReleaseOpenLock();
        static auto* abandoned = new std::unique_ptr<TCDocTemplate>;
        *abandoned = std::move(m_template);
    }
}

bool CZelApp::InitApplication()
{
    const QString program = QCoreApplication::applicationFilePath();
    WriteProfileStringKey(QString::fromLatin1(kLauncherKey), QStringLiteral("App Path"), program);
    // The launcher is not part of this system: its mark cannot start anything, so the scan's
    // answer only tells that it is set.
    ScanProcessStates(m_recoveryList);
    // A killed run's half-written copies are of no use to the recovery.
    if (const QString documents = TRegGetDocumentPath(1); !documents.isEmpty())
        SweepStaleAutoSaveTemporaries(QDir(documents).filePath(QStringLiteral("AutoSave")));
    return true;
}

void CZelApp::InitCore(const QStringList& args)
{
    m_args = args;
    // The auto-save log starts switched off; opening it then opens nothing.
    SetAutoSaveLogSwitch(false);
    OpenAutoSaveLog();
    m_instanceGuid = QUuid::createUuid();
    WriteProcessState(m_instanceGuid, kStateStartUp, true);
    m_started = true;
    TCAppState::Instance().Start();
    m_helpFile = HelpFileOf(UiLanguage());
    CreateLimitPathPolicy();
    m_measurementUnit = LanguageClassOfLangId(UiLanguage());
    // Documents record their state under this instance while they live.
    g_recordingApp = this;
    RegisterClipboardFormats();
    m_template = std::make_unique<TCDocTemplate>();
    m_template->m_quiet = m_quiet;
    // The bullet dialog's recent symbols start from the options' ones.
    if (const TCAppEnv* env = GetAppEnv(); env && env->GetBulletArray())
        env->GetBulletArray()->SaveRecentSymbols(UiLanguage(), SystemLanguageId());
    WriteSpecialCharDefaults(UiLanguage());
}

void CZelApp::FinishStartUp()
{
    if (m_started)
        WriteProcessState(m_instanceGuid, kStateStartUp, false);
}

void CZelApp::RegisterClipboardFormats()
{
    for (const char* name : {"Mireth format", "Rich Text Format", "HTML Format", "Link Source", "FileNameW",
                             "Embedded Object"})
        fw::RegisterClipboardFormat(QString::fromLatin1(name));
    fw::RegisterClipboardFormat(fw::LoadResourceString(114));
    m_scrapbookFormat = fw::RegisterClipboardFormat(QStringLiteral("ScrapBook Item"));
}

bool CZelApp::SaveAllModified()
{
    if (m_template) {
        for (int i = 0; i < m_template->GetDocumentCount(); ++i)
            if (CZelDoc* doc = m_template->GetDocument(i); doc && !doc->SaveModified())
                return false;
    }
    fw::ClipSource* clip = fw::CurrentClipboardClip();
    const TCAppEnv* env = GetAppEnv();
    constexpr qint64 kLargeClip = 100000;
    if (!clip || !env || env->GetOptionU32(kLargeClipQuestionOption) == 0 || (!clip->HoldsFrames() && clip->TextLength() <= kLargeClip))
        return true;
    const int text = clip->HoldsFrames() ? 20246 : 20245;
    switch (fw::Prompt(fw::LoadResourceString(text), fw::ProgramCaption(), fw::MB_YESNOCANCEL | fw::MB_ICONQUESTION)) {
    case fw::IDCANCEL:
        return false;
    case fw::IDNO:
        fw::ClearClipboardClip();
        return true;
    default:
        return true;
    }
}

bool CZelApp::OnIdle(int count)
{
    (void)count;
    // A merge run changes documents under the background layout and spelling: they wait.
    if (g_bDocumentLoading || !m_mainFrame || MergeRunPausesIdleWork())
        return false;
    CZelView* view = m_mainFrame->GetActiveView();
    if (!view)
        return false;
    if (ViewGlobals().deferredArmed)
        view->OnIdleRepaint();
    TCZelOp* op = view->GetZelOp();
    if (op) {
        op->LayoutInBackground();
        CheckSpellingInBackground(*op);
    }
    // The docked panes learn the caret's page once the keyboard is in the view.
    if (m_pageNumberRequest && !m_embedded && op && view->isAncestorOf(QApplication::focusWidget())) {
        m_mainFrame->PostDockTemplate(23, int16_t(op->GetCurrentPageNumber(false)));
        m_pageNumberRequest = false;
    }
    return false;
}

bool CZelApp::RunRecovery()
{
    if (m_recoveryList.empty())
        return false;
    if (!GetServices().reopenRecoveredDocuments) {
        // Nothing can offer them again yet: say what a run that ended left open, and keep it.
        for (const TCRecoveryRecord& r : m_recoveryList)
            if (r.kind != 0)
                ReportOnStderr(QStringLiteral("a run that ended unexpectedly had %1 open (state %2)").arg(r.path).arg(r.kind));
        return false;
    }
    const bool opened = GetServices().reopenRecoveredDocuments(m_recoveryList);
    // What was offered and refused, or had nothing to offer, has served its purpose; what was
    // opened stays until its copy is saved or let go.
    DeleteOrphanKeys(m_recoveryList);
    m_recoveryList.clear();
    return opened;
}

int CZelApp::ExitInstance()
{
    if (m_handedOver) {
        DeleteLimitPathPolicy();
        return 0;
    }
    if (m_started) {
        WriteProcessState(m_instanceGuid, kStateExit, true);
        if (const TCAppEnv* env = GetAppEnv()) {
            const unsigned short language = env->GetOptionU16(1898);
            fw::WriteProfileInt(QStringLiteral("Resource Language"), QStringLiteral("ID"), language);
            fw::WriteProfileInt(QStringLiteral("Resource Language"), QStringLiteral("ChangedLanguage"),
                                language != UiLanguage() ? 1 : 0);
            // The bars' saved layouts carry this language's names: the next start builds them anew.
            if (language != UiLanguage())
                CMainFrame::DropSavedBarLayouts();
        }
        // The update-check switch goes back as it was read (1 when it was missing).
        const QString updateKey = QStringLiteral("Mireth\\9.01");
        WriteProfileDwordKey(updateKey, QStringLiteral("UpdateCheck"), ReadProfileDwordKey(updateKey, QStringLiteral("UpdateCheck"), 1));
    }
    // No watcher or background save outlives the documents.
    StopShellWorkers();
    // The find engine goes while its dialog's view still stands (its histories go to the
    // profile now); the pending document clip goes with the run.
    ReleaseProgramFindEngine();
    ReleasePendingDocumentClip();
    // Documents close before the instance's record goes, so none is left behind.
    if (m_template)
        m_template.reset();
    if (g_recordingApp == this)
        g_recordingApp = nullptr;
    if (m_started) {
        WriteProcessState(m_instanceGuid, kStateExit, false);
        DeleteInstanceKey(m_instanceGuid);
        m_started = false;
    }
    for (const QString& folder : std::exchange(m_convertFolders, {}))
        QDir(folder).removeRecursively();
    TCAppState::Instance().Release();
    DeleteLimitPathPolicy();
    return m_batchExitCode;
}

namespace {

// The active document shows its pages in print preview.
bool ActiveDocumentPreviews(const TCDocTemplate* tmpl)
{
    return DocInPrintPreview(tmpl ? tmpl->GetActiveDocument() : nullptr);
}

} // namespace

bool CZelApp::OnCommand(int id)
{
    switch (id) {
    case kCmdFileClose: {
        // The framework's close of the active document: it may save first, then its window and
        // the document go.
        CZelDoc* doc = m_template ? m_template->GetActiveDocument() : nullptr;
        if (!doc || !doc->SaveModified())
            return true;
        if (m_mainFrame)
            m_mainFrame->DeleteDocumentWindows(doc);
        // The question was asked and answered above.
        doc->SetModifiedMark(false);
        m_template->CloseDocument(doc);
        return true;
    }
    case kCmdPrintSetup:
        RunPrintSetup();
        // Print dialogs choose their printer afresh after a set-up.
        TCAppState::Instance().ClearChosenPrinterName();
        return true;
    default:
        return false;
    }
}

bool CZelApp::OnUpdateCommand(fw::ui::CmdUI& ui)
{
    const int id = ui.GetID();
    const bool hasActive = m_template && m_template->GetActiveDocument();
    if (id == CMainFrame::kIdFileOpen) {
        ui.Enable(!(hasActive && (ActiveDocumentPreviews(m_template.get()) || m_embedded)));
        return true;
    }
    if (id == kCmdFileClose) {
        ui.Enable(hasActive);
        return true;
    }
    if (id == kCmdPrintSetup) {
        ui.Enable(true);
        return true;
    }
    if (id >= RecentFileMenuList::kFirstCommand && id <= RecentFileMenuList::kLastCommand) {
        RecentFileMenuList* list = RecentFiles();
        const bool entry = list && id - RecentFileMenuList::kFirstCommand < list->GetSize()
                           && !(*list)[id - RecentFileMenuList::kFirstCommand].isEmpty();
        // Every entry greys while the active document previews.
        ui.Enable(entry && !ActiveDocumentPreviews(m_template.get()));
        return true;
    }
    return false;
}

int CZelApp::CheckDocumentAvailable(const QString& path, bool quiet, bool* folderWritable, bool* held)
{
    if (folderWritable)
        *folderWritable = true;
    if (held)
        *held = false;
    if (GetServices().checkDocumentAvailable)
        return GetServices().checkDocumentAvailable(path, quiet, folderWritable, held);
    return kAvailableOpen;
}

void CZelApp::NoteOpenedDocument(const QString& path, CZelDoc* doc, bool folderWritable, bool held)
{
    if (GetServices().noteOpenedDocument)
        GetServices().noteOpenedDocument(path, doc, folderWritable, held);
}

bool CZelApp::SameNameIsOpen(const QString& path) const
{
    if (!m_template)
        return false;
    const QString name = QFileInfo(path).fileName();
    for (int i = 0; i < m_template->GetDocumentCount(); ++i) {
        const CZelDoc* doc = m_template->GetDocument(i);
        if (doc && !doc->GetPathName().isEmpty() && QFileInfo(doc->GetPathName()).fileName() == name)
            return true;
    }
    return false;
}

CZelDoc* CZelApp::FindDocumentByPathName(const QString& path) const
{
    for (int i = 0; m_template && i < m_template->GetDocumentCount(); ++i)
        if (CZelDoc* doc = m_template->GetDocument(i); doc && doc->GetPathName() == path)
            return doc;
    return nullptr;
}

void CZelApp::OnOpenCopy(int mode)
{
    bool asCopy = false;
    int type = m_rememberedImportType;
    const QStringList files = PromptFileNames(mode, {}, m_mainFrame, &asCopy, {}, &type);
    if (!files.isEmpty())
        m_rememberedImportType = int16_t(type);
    CZelDoc* last = nullptr;
    for (const QString& name : files) {
        CZelDoc* before = FindDocumentByPathName(name);
        // Always an ordinary open: the copy option decides what the document becomes, never
        // whether the file's pages go into the active document.
        last = OpenDocumentOfType(name, m_rememberedImportType, false, 0, 0);
        if (!last)
            continue;
        if (asCopy) {
            // A copy holds nothing of its file: no lock, no path; saving asks for a name.
            last->DetachFromConvertedFile(QString());
            last->ReleaseOpenLock();
            last->SetPathNameOnly(QString());
            last->SetTitle(CopyTitle(name));
            if (m_mainFrame)
                m_mainFrame->OnUpdateFrameTitle(last);
            last->UpdateFieldValues();
            if (CZelDoc::GetServices().documentState)
                CZelDoc::GetServices().documentState(*last, -1, 0, last->GetTitle());
        }
        if (last != before && last->GetPathName() == name)
            NoteOpenedDocument(name, last, true, false);
    }
    if (last)
        last->UpdateAllViews(nullptr);
}

CZelDoc* CZelApp::OpenDocumentFile(const QString& path)
{
    const int16_t type = DocumentTypeFromExtension(path);
    if ((type != 0 && type != 26) || !m_template)
        return nullptr;
    CZelDoc* doc = m_template->OpenDocumentFile(path, !m_hiddenOpen);
    if (doc && !m_hiddenOpen && m_onDocumentOpened)
        m_onDocumentOpened(doc);
    return doc;
}

CZelDoc* CZelApp::NewDocument()
{
    m_pendingImportType = 0;
    if (!m_template)
        return nullptr;
    CZelDoc* doc = m_template->OpenDocumentFile(QString());
    if (doc && m_onDocumentOpened)
        m_onDocumentOpened(doc);
    return doc;
}

CZelDoc* CZelApp::OpenThroughTemplate(const QString& path)
{
    if (!m_template) {
        ShowModelMessage(130, {7006});
        return nullptr;
    }
    m_hiddenOpen = true;
    CZelDoc* doc = m_template->OpenDocumentFile(path, false);
    m_hiddenOpen = false;
    return doc;
}

CZelDoc* CZelApp::ImportThroughLibrary(const QString& library, const QString& path, const char* entry, int mode)
{
    // No import library reports a document here unless it opened one into the template.
    const int before = m_template ? m_template->GetDocumentCount() : 0;
    if (CallImportLibrary(library, path, entry, mode) == 0 || !m_template)
        return nullptr;
    return m_template->GetDocumentCount() > before ? m_template->GetActiveDocument() : nullptr;
}

CZelDoc* CZelApp::ConvertThroughLibrary(const QString& library, const char* entry, const QString& format,
                                        const QString& path)
{
    void* module = LoadHelperLibrary(library);
    if (!module)
        return nullptr;
    using Convert = int (*)(const char16_t*, const char16_t*);
    auto convert = reinterpret_cast<Convert>(HelperLibrarySymbol(module, entry));
    CZelDoc* doc = nullptr;
    // The converted file goes into a folder of its own that only this user can enter.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/mirview-convert-XXXXXX"));
    if (convert && folder.isValid()) {
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        std::random_device seed;
        const QString target = folder.path() + QLatin1Char('/') + QFileInfo(path).completeBaseName()
                               + QString::asprintf(qPrintable(format), int(seed() % 100000));
        if (convert(reinterpret_cast<const char16_t*>(path.utf16()), reinterpret_cast<const char16_t*>(target.utf16())) == 1
            && m_template) {
            m_template->m_openingImportTemp = true;
            doc = m_template->OpenDocumentFile(target, true);
            m_template->m_openingImportTemp = false;
            if (doc) {
                doc->ReleaseOpenLock();
                doc->SetPathNameOnly(path);
                doc->SetTitle(QFileInfo(path).fileName());
                // The document may still read from its converted file (attachments); the folder
                // goes at exit.
                folder.setAutoRemove(false);
                m_convertFolders << folder.path();
            }
        }
    }
    FreeHelperLibrary(module);
    return doc;
}

bool CZelApp::UseDocumentFileOnce(const QString& path, bool quiet,
                                  const std::function<void(CZelDoc&, CZelView&)>& use)
{
    const bool wasQuiet = std::exchange(m_quiet, quiet);
    const bool templateWasQuiet = m_template ? std::exchange(m_template->m_quiet, quiet) : false;
    CZelDoc* doc = OpenDocumentOfType(path, -1, false, 0, 0);
    m_quiet = wasQuiet;
    if (m_template)
        m_template->m_quiet = templateWasQuiet;
    if (!doc)
        return false;
    CZelView* first = nullptr;
    for (fw::Document::Listener* listener : doc->GetListeners())
        if ((first = dynamic_cast<CZelView*>(listener)))
            break;
    // Without a window (no main frame) the use still needs a view.
    std::unique_ptr<CZelView> own;
    if (!first) {
        own = std::make_unique<CZelView>(doc);
        own->OnInitialUpdate();
        first = own.get();
    }
    use(*doc, *first);
    // The view must not outlive the document.
    own.reset();
    if (m_mainFrame)
        m_mainFrame->DeleteDocumentWindows(doc);
    doc->SetModifiedFlag(false);
    if (m_template)
        m_template->CloseDocument(doc);
    return true;
}

namespace {

constexpr unsigned kOpenRunQuestion = 22408;

// A document whose show runs on opening: asked first, then started through the main frame (never
// in a quiet or window-less run).
void OfferOpenRun(CZelDoc* doc, CMainFrame* mainFrame, bool quiet)
{
    const CPresentObj* show = doc ? doc->GetPresentObj() : nullptr;
    if (!show || !(show->m_flags & CPresentObj::kOpenRun) || quiet || !mainFrame || !mainFrame->isVisible()
        || !ScreenAvailable())
        return;
    // A document should not take the screen over unasked.
    if (fw::Prompt(fw::LoadResourceString(kOpenRunQuestion), fw::ProgramCaption(), fw::MB_YESNO | fw::MB_ICONQUESTION)
        != fw::IDYES)
        return;
    QPointer<CMainFrame> frame(mainFrame);
    QTimer::singleShot(0, mainFrame, [frame] {
        if (frame)
            frame->OnCommand(4613);
    });
}

} // namespace

namespace {

// A native file's pages go into the active document after the caret's page; the file itself is
// opened unseen and closed again. An active document without a path and without changes takes
// the file as a normal open instead.
CZelDoc* InsertDocumentPages(CZelApp& app, const QString& path)
{
    TCDocTemplate* docs = app.GetDocTemplate();
    CZelDoc* active = docs ? docs->GetActiveDocument() : nullptr;
    if (!active || (active->GetPathName().isEmpty() && !active->IsModified()))
        return app.OpenDocumentFile(path);
    CZelDoc* source = app.OpenThroughTemplate(path);
    if (!source || source == active)
        return nullptr;
    CopyPagesToDocumentClip(source, 1, source->GetBodyPages() ? source->GetBodyPages()->GetSize() : 0);
    TCCaret* caret = active->m_caret;
    TCZelOp* op = caret && caret->m_owner ? caret->m_owner : active->GetZelOp();
    const int page = std::max(1, op ? op->GetCurrentPageNumber(false) : 1);
    TCLine* line = caret ? caret->m_line : nullptr;
    const int index = caret ? caret->m_index : 0;
    const uint8_t mode = caret ? caret->m_mode : 0;
    const int inserted = PendingDocumentClip() ? InsertDocumentClip(active, page, false, true) : 0;
    if (caret && line && mode)
        caret->SetPosition(line, index, mode);
    if (inserted) {
        active->RelayoutAllPages(false);
        if (op && active->GetBodyPages())
            op->GoToPage(uint16_t(std::min(page + inserted + 1, active->GetBodyPages()->GetSize())));
    }
    docs->CloseDocument(source);
    return inserted ? active : nullptr;
}

} // namespace

CZelDoc* CZelApp::OpenDocumentOfType(const QString& path, int type, bool insert, int fourth, int firstPage)
{
    (void)fourth;
    // A start page given with the open (/G) is the view's to show; the first page gives way.
    const bool startPageAsked = m_startPage > 0;
    if (SameNameIsOpen(path)) {
        if (!m_quiet)
            ShowModelMessage(kSameNameOpenMessage);
        return nullptr;
    }
    type = DocumentTypeFromExtension(path);
    if (type == -1)
        return nullptr;
    CZelDoc* doc = nullptr;
    // What the opening says itself (a damaged record, a file of another kind) is all the user
    // reads about this file.
    const int shownBefore = fw::ShownMessageCount();
    {
        BusyScope busy;
        const int mode = insert ? 2 : 1;
        switch (type) {
        case 0:
        case 26:
            doc = insert ? InsertDocumentPages(*this, path) : OpenDocumentFile(path);
            if (doc || type == 0)
                break;
            [[fallthrough]];
        case 5: {
            QFile file(path);
            QByteArray head;
            if (file.open(QIODevice::ReadOnly))
                head = file.read(3);
            if (head.isEmpty())
                break;
            if (head == "HWP" || head == QByteArray("\xD0\xCF\x11", 3))
                doc = ConvertThroughLibrary(QStringLiteral("brH2MDllWn.dll"), "HwpToMrt", QStringLiteral("_hwp%d.mrt"), path);
            else if (head.size() >= 2 && uint8_t(head[0]) == 0x1A && uint8_t(head[1]) == 0x1A)
                doc = ImportThroughLibrary(QStringLiteral("ImHMDll"), path, "ImportHMToZel", mode);
            else
                doc = ImportThroughLibrary(QStringLiteral("ChoHab"), path, "ImportChoHabToZel", mode);
            break;
        }
        case 7:
            doc = ImportThroughLibrary(QStringLiteral("ChoHab"), path, "ImportChoHabToZel", mode);
            break;
        case 9:
            doc = ImportThroughLibrary(QStringLiteral("ImRtfDll"), path, "ImportRtfToZel", mode);
            break;
        case 10:
            if (CallImportLibrary(QStringLiteral("ImRtfDll"), path, "IsRtfFile", 0) == 1)
                doc = ImportThroughLibrary(QStringLiteral("ImRtfDll"), path, "ImportRtfToZel", mode);
            else
                doc = ConvertThroughLibrary(QStringLiteral("brD2MDllWn.dll"), "DocToMrt2005", QStringLiteral("_doc%d.mrt"), path);
            break;
        case 16:
            doc = ImportThroughLibrary(QStringLiteral("MyLuv"), path, "ImportMyWordToZel", mode);
            break;
        case 17:
            doc = ImportThroughLibrary(QStringLiteral("MyWord"), path, "MYWORD_to_HWP", mode);
            break;
        case 11:
            // An HTML file becomes a new document in web layout; a page that cannot be read
            // leaves no empty window behind.
            if (insert)
                break;
            doc = OpenHtmlPage(path);
            break;
        default:
            // SGML needs a reader this program does not have yet.
            break;
        }
    }
    if (!doc && !m_quiet && fw::ShownMessageCount() == shownBefore)
        ReportNothingOpened(path);
    if (doc)
        doc->EnsureWebPage();
    if (doc && !insert)
        OfferOpenRun(doc, m_mainFrame, m_quiet);
    // An open that asks for it shows its first page, whatever its views remembered.
    if (doc && !insert && firstPage == 1 && !startPageAsked)
        for (fw::Document::Listener* listener : doc->GetListeners())
            if (auto* view = dynamic_cast<CZelView*>(listener)) {
                if (TCZelOp* op = view->GetZelOp())
                    op->GoToPage(1);
                break;
            }
    return doc;
}

CZelDoc* CZelApp::OpenHtmlPage(const QString& path, const QString& base)
{
    CZelDoc* doc = NewDocument();
    if (doc && !OpenHtmlDocument(*doc, path, base)) {
        if (m_mainFrame)
            m_mainFrame->DeleteDocumentWindows(doc);
        doc->SetModifiedFlag(false);
        if (m_template)
            m_template->CloseDocument(doc);
        doc = nullptr;
    }
    return doc;
}

int CZelApp::RunWriteSwitch(const QString& source, const QString& destination)
{
    CZelDoc* doc = OpenDocumentOfType(source, 0, false, 0, 0);
    if (!doc) {
        ReportOnStderr(QStringLiteral("%1 could not be opened; nothing was written").arg(source));
        return 3;
    }
    if (doc->m_sourceFormat == 4 || doc->m_sourceFormat == 28)
        doc->DetachFromConvertedFile(QString());
    doc->m_flags &= ~uint32_t(0x2);
    const QString target = QFileInfo(destination).absoluteFilePath();
    const bool existed = QFileInfo::exists(target);
    const bool saved = doc->DoSave(target, true);
    if (!saved || !QFileInfo::exists(target)) {
        ReportOnStderr(existed ? QStringLiteral("%1 could not be written; it was left as it was").arg(destination)
                               : QStringLiteral("%1 could not be written").arg(destination));
        return 4;
    }
    return 0;
}

int CZelApp::RunPageImageSwitch(const QString& arg, const QString& file)
{
    const QChar letter = arg.at(1).toUpper();
    const int imageType = letter == QLatin1Char('C') ? 485 : letter == QLatin1Char('M') ? 484 : 483;
    const char* kind = letter == QLatin1Char('C') ? "PCX" : letter == QLatin1Char('M') ? "WMF" : "TIFF";
    const int dpi = letter == QLatin1Char('T') ? 200 : 300;
    if (file.isEmpty()) {
        ReportOnStderr(QStringLiteral("%1 needs a file").arg(arg));
        return 2;
    }
    if (!GetServices().exportPagesAsImages) {
        ReportOnStderr(QStringLiteral("%1: saving pages as pictures is not available in this program").arg(arg));
        return 2;
    }
    m_pendingImportType = 0;
    const bool quiet = std::exchange(m_quiet, true);
    CZelDoc* doc = OpenDocumentOfType(file, m_rememberedImportType, false, 0, 0);
    m_quiet = quiet;
    if (!doc) {
        ReportOnStderr(QStringLiteral("%1 could not be opened; no pictures were written").arg(file));
        return 3;
    }
    const int failed = GetServices().exportPagesAsImages(doc, imageType, dpi);
    if (failed > 0) {
        ReportOnStderr(QStringLiteral("page %1 of %2 could not be saved as a %3 picture; no pictures were written")
                           .arg(failed)
                           .arg(file)
                           .arg(QLatin1String(kind)));
        return 4;
    }
    if (failed < 0) {
        ReportOnStderr(QStringLiteral("the pictures of %1 could not be written in its folder; no pictures were written")
                           .arg(file));
        return 4;
    }
    return 0;
}

int CZelApp::ProcessImportSwitches()
{
    // The platform's two standard switches are whole words: a start for another program to drive
    // or to embed documents in. Embedding has no object servers on this system, so such a start
    // ends.
    for (int i = 1; i < m_args.size(); ++i) {
        const QString& arg = m_args.at(i);
        if (!IsSwitchArgument(arg))
            continue;
        const QString name = arg.mid(1);
        if (name.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0) {
            // Another program drives this run: no files, no recovery, no window until it asks.
            m_embedded = true;
            return 0;
        }
        if (name.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0) {
            ReportOnStderr(
                QStringLiteral("%1: embedding documents in other programs is not available on this system; nothing was "
                               "started")
                    .arg(arg));
            m_batchExitCode = 2;
            return -1;
        }
    }
    bool imported = false;
    QString importedFile;
    for (int i = 1; i < m_args.size(); ++i) {
        const QString& arg = m_args.at(i);
        if (!IsSwitchArgument(arg))
            continue;
        const QChar letter = arg.at(1).toUpper();
        const QString next = i + 1 < m_args.size() ? m_args.at(i + 1) : QString();
        if (letter == QLatin1Char('A')) {
            const QString destination = i + 2 < m_args.size() ? m_args.at(i + 2) : QString();
            if (next.isEmpty() || destination.isEmpty()) {
                ReportOnStderr(QStringLiteral("%1 needs a source and a destination").arg(arg));
                m_batchExitCode = 2;
            } else {
                m_batchExitCode = RunWriteSwitch(next, destination);
            }
            return -1;
        }
        if (letter == QLatin1Char('C') || letter == QLatin1Char('M') || letter == QLatin1Char('T')) {
            m_batchExitCode = RunPageImageSwitch(arg, next);
            return -1;
        }
        if (letter == QLatin1Char('G')) {
            m_startPage = arg.mid(2).toInt();
        } else if (letter == QLatin1Char('V')) {
            m_readOnlyStart = true;
            m_readOnlyViewing = true;
        } else if (letter.isDigit()) {
            const int code = arg.mid(1).toInt();
            if (code >= 0 && code <= 11) {
                ReportOnStderr(QStringLiteral("translation (%1) is not available in this program").arg(arg));
                m_batchExitCode = 2;
                return -1;
            }
        } else if (letter == QLatin1Char('H') || letter == QLatin1Char('R') || letter == QLatin1Char('W')
                   || (letter == QLatin1Char('I') && arg.size() > 2 && arg.at(2).toUpper() == QLatin1Char('T'))) {
            const char* library = letter == QLatin1Char('H')   ? "ImHwpDll"
                                  : letter == QLatin1Char('R') ? "ImRtfDll"
                                  : letter == QLatin1Char('W') ? "ImHmDll"
                                                               : "ChoHab";
            const char* entry = letter == QLatin1Char('H')   ? "ImportHwpToZel"
                                : letter == QLatin1Char('R') ? "ImportRtfToZel"
                                : letter == QLatin1Char('W') ? "ImportHmToZel"
                                                             : "ImportChoHabToZel";
            const int result = next.isEmpty() ? 0 : CallImportLibrary(QString::fromLatin1(library), next, entry, 1);
            const bool ok = letter == QLatin1Char('R') ? result == 1 : result != 0;
            if (ok) {
                imported = true;
                importedFile = next;
            } else {
                ReportOnStderr(QStringLiteral("%1: the import library is not available").arg(arg));
            }
            if (letter == QLatin1Char('I') && !imported)
                return 1;
        } else if (letter == QLatin1Char('I')) {
            if (!imported)
                return 1;
        }
    }
    if (imported) {
        if (CZelDoc* doc = m_template ? m_template->GetActiveDocument() : nullptr)
            doc->SetTitle(QFileInfo(importedFile).fileName());
        return 1;
    }
    return 0;
}

bool CZelApp::ProcessPrintSwitches()
{
    int at = -1;
    bool printTo = false;
    for (int i = 1; i < m_args.size() && at < 0; ++i) {
        const QString& arg = m_args.at(i);
        if (!IsSwitchArgument(arg))
            continue;
        const QString name = arg.mid(1);
        if (name.compare(QLatin1String("p"), Qt::CaseInsensitive) == 0) {
            at = i;
        } else if (name.compare(QLatin1String("pt"), Qt::CaseInsensitive) == 0) {
            at = i;
            printTo = true;
        }
    }
    if (at < 0)
        return false;
    const QString file = at + 1 < m_args.size() ? m_args.at(at + 1) : QString();
    // /pt names the printer (its driver and port mean nothing to the scheduler); /p prints on the
    // current one.
    QString printer = printTo && at + 2 < m_args.size() ? m_args.at(at + 2) : QString();
    if (file.isEmpty() || (printTo && printer.isEmpty())) {
        ReportOnStderr(QStringLiteral("%1 needs a file%2").arg(m_args.at(at), printTo ? QStringLiteral(" and a printer") : QString()));
        m_batchExitCode = 2;
        return true;
    }
    if (!QFileInfo(file).isFile()) {
        ReportOnStderr(QStringLiteral("%1 is no file; nothing was printed").arg(file));
        m_batchExitCode = 3;
        return true;
    }
    if (!printTo)
        printer = EffectivePrinterName();
    if (printer.isEmpty() || !fw::print::FindDestination(printer)) {
        ReportOnStderr(printer.isEmpty() ? QStringLiteral("no printer is set up; nothing was printed")
                                         : QStringLiteral("there is no printer %1; nothing was printed").arg(printer));
        m_batchExitCode = 5;
        return true;
    }
    CZelDoc* doc = OpenDocumentOfType(QFileInfo(file).absoluteFilePath(), -1, false, 0, 0);
    if (!doc) {
        ReportOnStderr(QStringLiteral("%1 could not be opened; nothing was printed").arg(file));
        m_batchExitCode = 3;
        return true;
    }
    int job = 0;
    {
        // The job needs a view of the document; no window is made for it.
        CZelView view(doc);
        view.OnInitialUpdate();
        TCPrintInfo info;
        info.userData = TCPrintOptions::Current().Data();
        info.devMode = CachedDevMode(printer);
        info.dc = fw::PrinterDC::Create(printer, info.devMode ? &*info.devMode : nullptr);
        info.direct = true;
        if (info.dc)
            job = view.RunPrintJob(info);
    }
    if (job <= 0) {
        ReportOnStderr(QStringLiteral("%1 could not be printed on %2").arg(file, printer));
        m_batchExitCode = 6;
    } else {
        m_batchExitCode = 0;
    }
    // The printed document closes unchanged.
    doc->SetModifiedMark(false);
    m_template->CloseDocument(doc);
    return true;
}

std::vector<CZelDoc*> CZelApp::OpenCommandLineFiles()
{
    std::vector<CZelDoc*> opened;
    // Files named on the command line open without the one-time notices.
    TCNoticeSwitchOff noNotices;
    for (int i = 1; i < m_args.size(); ++i) {
        const QString& arg = m_args.at(i);
        if (!QFileInfo(arg).isFile())
            continue;
        const QString path = QFileInfo(arg).absoluteFilePath();
        bool writable = true, held = false;
        const int answer = CheckDocumentAvailable(path, m_quiet, &writable, &held);
        if (answer == kAvailableAlreadyOpen)
            continue;
        CZelDoc* doc = nullptr;
        {
            ViewModeOpenScope viewMode(m_readOnlyStart);
            doc = OpenDocumentOfType(path, -1, false, 0, 0);
        }
        if (!doc)
            continue;
        if (m_readOnlyStart) {
            doc->m_flags |= 0x800;
            m_readOnlyStart = false;
        }
        NoteOpenedDocument(path, doc, writable, held);
        opened.push_back(doc);
    }
    return opened;
}
