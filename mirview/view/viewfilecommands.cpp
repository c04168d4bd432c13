// The view's file, document-tool and launch commands: Save and Save As of its document, opening
// further documents, the summary, password, book-binding and attachment dialogs, sending by fax,
// the maker's outside programs, the user's tool entries and the hand-over to a document-management
// program.
#include "view/zelview.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QUrl>

#include "docfile/zeldoc.h"
#include "doctools/attach.h"
#include "doctools/bookbind.h"
#include "doctools/docpassword.h"
#include "editing/zelop.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "model/typeset.h"
#include "view/viewdialogs.h"
#include "view/viewhosts.h"

namespace {

constexpr int kIdFileClose = 57602;
constexpr int kIdFileSave = 57603;
constexpr int kIdFileSaveAs = 57604;
constexpr int kIdSyncStatus = 8500;
constexpr int kFirstToolEntry = 4747;
constexpr int kLastToolEntry = 4751;

// Messages.
constexpr unsigned kHeldByOtherMessage = 21536;
constexpr unsigned kNotFoundSuffix = 21471;
constexpr unsigned kToolFailedMessage = 20070;
constexpr unsigned kNotSavedMessage = 9712;
constexpr unsigned kHandOverRefusedMessage = 21537;
constexpr unsigned kFaxUnavailableMessage = 22960;
constexpr unsigned kScriptsUnavailableMessage = 22961;

// The maker's outside programs beside the program.
constexpr char kDocumentManager[] = "TDocMgr2005.exe";
constexpr char kDesktopSearch[] = "TFind2005.exe";

// The document-management hand-over's profile section and values.
constexpr char kEdmsSection[] = "EDMS";
QString Edms() { return QString::fromLatin1(kEdmsSection); }

void Message(const QString& text) { AppMessageBox(text, fw::MB_OK | fw::MB_ICONEXCLAMATION); }

// An outside program the hand-over may start: an absolute path to an executable file, so that no
// search path or shell decides what runs.
bool IsRunnableProgram(const QString& path)
{
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

} // namespace

void CZelView::BuildFileCommands()
{
    fw::ui::CommandMap& m = m_commands;
    m.On(kIdFileSave, [this](int) { OnFileSave(); });
    m.On(kIdFileSaveAs, [this](int) { OnFileSaveAs(); });
    m.On(4001, [](int) {
        if (ViewServices().openDocuments)
            ViewServices().openDocuments(2);
    });
    m.On(4006, [this](int) { OnSavePageAsPicture(); });
    m.On(4007, [this](int) {
        // There is no fax bridge on this system: nothing is written and the user is told.
        if (m_doc && !(m_doc->m_flags & CZelDoc::kReadOnly))
            Message(fw::LoadResourceString(kFaxUnavailableMessage));
    });
    m.On(4008, [](int) { LaunchMakersProgram(QString::fromLatin1(kDocumentManager)); });
    m.On(4013, [](int) { LaunchMakersProgram(QString::fromLatin1(kDesktopSearch)); });
    m.On(4009, [this](int) {
        if (!m_doc || !m_engine)
            return;
        m_doc->GetZelOp()->CopyFrom(*m_engine);
        m_doc->ShowSummarySheet(0);
    });
    m.OnUpdate(4009, [this](fw::ui::CmdUI& ui) { ui.Enable(!InPrintPreview()); });
    m.On(4010, [this](int) { OnDocumentPassword(); });
    m.On(4011, [this](int) { OnBookBinding(); });
    m.On(4012, [this](int) { OnAttachments(); });
    m.On(4015, [this](int) { OnDocumentManagement(); });
    m.OnUpdate(4015, [](fw::ui::CmdUI& ui) {
        ui.Enable(fw::GetProfileInt(Edms(), QStringLiteral("EDMSEnable"), 0) == 1
                  && IsRunnableProgram(fw::GetProfileString(Edms(), QStringLiteral("AppPath"))));
    });
    m.OnRange(kFirstToolEntry, kLastToolEntry, [this](int id) { RunToolEntry(id - kFirstToolEntry); });
    // The tool entries' update leaves them as they are: always available.
    m.OnUpdateRange(kFirstToolEntry, kLastToolEntry, [](fw::ui::CmdUI&) {});
}

void CZelView::OnFileSave()
{
    if (!m_doc)
        return;
    if ((m_doc->m_flags & CZelDoc::kReadOnly) && !(m_doc->m_flags2 & CZelDoc::kOwnReadOnly))
        return;
    if (m_doc->m_embedded) {
        // The container keeps the document; no item of it is open here to update.
        if (m_doc->IsModified())
            m_doc->m_flags |= 0x1;
        return;
    }
    if (m_engine)
        m_doc->GetZelOp()->CopyFrom(*m_engine);
    if (const auto& notice = CZelDoc::GetServices().savePathNotice) {
        if (const int code = notice(m_doc->GetPathName()); code >= 0) {
            if (code == CZelDoc::kSavePathNoticeSaveAs)
                m_doc->SaveIfNeeded();
            return;
        }
    }
    m_doc->m_saveCommandRunning = 1;
    m_doc->FileSave();
    m_doc->m_saveCommandRunning = 0;
    if (TCViewMainFrame* frame = ViewServices().mainFrame)
        frame->PostCommand(kIdSyncStatus);
}

void CZelView::OnFileSaveAs()
{
    if (!m_doc)
        return;
    // The document's engine is what the file keeps of the view: zoom, scroll, page placement.
    if (m_engine)
        m_doc->GetZelOp()->CopyFrom(*m_engine);
    m_doc->SaveIfNeeded();
}

void CZelView::OnSavePageAsPicture()
{
    if (!m_doc)
        return;
    QString computer, user;
    if (!m_doc->GetPathName().isEmpty()
        && GetOtherOpenLockHolder(m_doc->GetPathName(), m_doc->GetOpenLock().GetEntryIndex(), computer, user)) {
        ShowResourceMessage(kHeldByOtherMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return;
    }
    if (m_doc->m_flags & CZelDoc::kReadOnly)
        return;
    if (ViewServices().cancelTableResize)
        ViewServices().cancelTableResize(*m_doc);
    if (ViewServices().savePageAsImage)
        ViewServices().savePageAsImage(*this);
}

void CZelView::OnDocumentPassword()
{
    if (!m_doc || (m_doc->m_flags & CZelDoc::kReadOnly))
        return;
    CDocPassword password;
    password.SetStoredDigest(m_doc->m_passwordDigest, 256);
    uint8_t digest[8] = {};
    uint8_t kind = 0;
    if (password.OnSetPassword(digest, &kind) != 1)
        return;
    std::copy(std::begin(digest), std::end(digest), m_doc->m_passwordDigest);
    if (std::any_of(std::begin(digest), std::end(digest), [](uint8_t b) { return b != 0; })) {
        m_doc->m_flags |= CZelDoc::kPassword;
        m_doc->m_passwordCheck = kind;
    } else {
        m_doc->m_flags &= ~CZelDoc::kPassword;
        m_doc->m_passwordCheck = 0;
    }
}

void CZelView::OnBookBinding()
{
    TCTypesetInfo* typeset = m_doc ? m_doc->GetTypesetInfo() : nullptr;
    if (!typeset || (m_doc->m_flags & CZelDoc::kReadOnly))
        return;
    TCBookBindRecord record;
    record.list = typeset->GetBookBinding();
    record.path = m_doc->GetPathName();
    record.title = m_doc->GetTitle();
    if (fw::ui::RunDialog(TCBookBindRecord::kTemplate, record) == fw::IDOK)
        typeset->GetBookBinding() = record.list;
}

void CZelView::OnAttachments()
{
    TCAttachArray* attachments = m_doc ? m_doc->GetAttachArray() : nullptr;
    if (!attachments)
        return;
    TCAttachRecord record;
    record.list = attachments->Clone();
    record.title = m_doc->GetTitle();
    record.readOnly = (m_doc->m_flags & CZelDoc::kReadOnly) != 0;
    // The working copy's entries replace the document's; the data it holds stays the document's.
    if (fw::ui::RunDialog(TCAttachRecord::kTemplate, record) == fw::IDOK && !record.readOnly && record.list)
        attachments->RestoreEntries(record.list->SnapshotEntries());
}

void CZelView::LaunchMakersProgram(const QString& name)
{
    // The maker's document manager and desktop search do not exist on this system: the user gets
    // the message of a program that is not there, and nothing starts.
    Message(name + fw::LoadResourceString(kNotFoundSuffix));
}

void CZelView::RunToolEntry(int index)
{
    TCViewMainFrame* frame = ViewServices().mainFrame;
    if (InPlace() || !frame)
        return;
    const QStringList tools = frame->ToolCommandLines();
    if (index < 0 || index >= tools.size())
        return;
    const QString entry = tools.at(index);
    // The kind is found in an upper-case copy; the program and its arguments keep their case.
    const QString upper = entry.toUpper();
    if (upper.contains(QLatin1String(".SBL"))) {
        if (ViewServices().runScriptFile)
            ViewServices().runScriptFile(entry, 0, 0);
        else
            Message(fw::FillStrings(fw::LoadResourceString(kScriptsUnavailableMessage), {entry}));
        return;
    }
    // Programs start with their arguments as a list: nothing in the entry reaches a shell.
    bool started = false;
    if (const qsizetype exe = upper.indexOf(QLatin1String(".EXE")); exe >= 0) {
        started = QProcess::startDetached(entry.left(exe + 4), QProcess::splitCommand(entry.mid(exe + 5)));
    } else if (const QStringList words = QProcess::splitCommand(entry);
               !words.isEmpty() && QFileInfo(words.first()).isFile() && QFileInfo(words.first()).isExecutable()) {
        started = QProcess::startDetached(words.first(), words.mid(1));
    } else if (QFileInfo::exists(entry)) {
        // Any other file opens in the desktop's application for it.
        started = QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(entry).absoluteFilePath()));
    }
    if (!started)
        Message(fw::FillStrings(fw::LoadResourceString(kToolFailedMessage), {entry}));
}

void CZelView::OnDocumentManagement()
{
    if (!m_doc)
        return;
    if (m_doc->IsModified() || m_doc->GetPathName().isEmpty()) {
        // The save runs even though its menu item is disabled.
        OnCommand(kIdFileSave);
        InvalidateClientRect(nullptr, true);
    }
    if (m_doc->IsModified() || m_doc->GetPathName().isEmpty()) {
        ShowResourceMessage(kNotSavedMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return;
    }
    const QString path = m_doc->GetPathName();
    const uint32_t readOnly = m_doc->m_flags & CZelDoc::kReadOnly;
    m_doc->m_flags |= CZelDoc::kReadOnly;
    const QString section = Edms();
    fw::WriteProfileInt(section, QStringLiteral("ZelDocID"), m_doc->GetSerial());
    fw::WriteProfileInt(section, QStringLiteral("EDMSDocID"), m_doc->m_outsideDocumentId);
    fw::WriteProfileInt(section, QStringLiteral("Result"), 0);
    fw::WriteProfileString(section, QStringLiteral("DocPath"), path);

    // The copy is a new file of its own beside the document, so no file of the user's is replaced,
    // and it goes when the hand-over ends.
    std::unique_ptr<QTemporaryFile> copy;
    if (fw::GetProfileInt(section, QStringLiteral("CopyFile"), 0) == 1) {
        const QFileInfo info(path);
        copy = std::make_unique<QTemporaryFile>(info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
                                                + QStringLiteral(".XXXXXX.tmp"));
        QFile source(path);
        bool copied = copy->open() && source.open(QIODevice::ReadOnly);
        while (copied && !source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            copied = copy->write(chunk) == chunk.size();
        }
        copied = copied && copy->flush();
        if (copied)
            fw::WriteProfileString(section, QStringLiteral("TempDocPath"), copy->fileName());
        else
            copy.reset();
    }

    const QString program = fw::GetProfileString(section, QStringLiteral("AppPath"));
    if (IsRunnableProgram(program)) {
        QProcess process;
        process.setProgram(program);
        process.start();
        if (process.waitForStarted()) {
            // The windows keep painting while the other program works; no key, click or socket
            // reaches the program until it has ended. The events handled meanwhile may already
            // take the program's end (a handler that runs events itself does, and so does the
            // GLib event dispatcher, which does not hold socket notifiers back); waitForFinished()
            // then answers false for good, so the state ends the wait too.
            while (process.state() != QProcess::NotRunning && !process.waitForFinished(10))
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents
                                                | QEventLoop::ExcludeSocketNotifiers);
        }
    }
    m_doc->m_flags = (m_doc->m_flags & ~CZelDoc::kReadOnly) | readOnly;
    copy.reset();

    if (fw::GetProfileInt(section, QStringLiteral("Result"), 0) != 0) {
        m_doc->m_outsideDocumentId = fw::GetProfileInt(section, QStringLiteral("EDMSDocID"), 0);
        ResetDocumentManagementValues();
        // The close deletes this view: it runs once this command has returned.
        if (TCViewMainFrame* frame = ViewServices().mainFrame)
            frame->PostCommand(kIdFileClose);
        return;
    }
    ShowResourceMessage(kHandOverRefusedMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    ResetDocumentManagementValues();
}

void CZelView::ResetDocumentManagementValues()
{
    const QString section = Edms();
    for (const char* value : {"ZelDocID", "EDMSDocID", "Result"})
        fw::WriteProfileInt(section, QString::fromLatin1(value), 0);
    fw::WriteProfileString(section, QStringLiteral("DocPath"), QString());
    fw::WriteProfileString(section, QStringLiteral("TempDocPath"), QString());
}
