/*
 * Offers the copies left by a run that ended unexpectedly, opens the chosen one as an untitled
 * document, and writes the auto-save log. ReopenRecoveredDocuments takes each record through
 * RecoveryCopies, ChooseRecoveryCopy and OpenCopyAsUntitled. When a copy opens, its record is kept
 * and tied to the new document until ReleaseRecoveryRecord deletes it, so the copy can be offered
 * again if this run fails too. The log functions share one file handle and write only while the
 * switch is on.
 */
#include "app/recovery.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "app/appservices.h"
#include "app/recentfiles.h"
#include "app/zelapp.h"
#include "docfile/autosave.h"
#include "docfile/zeldoc.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "pathstore.h"

namespace {

constexpr unsigned kCopySuffix = 21490;

bool g_logSwitch = false;

// The recovered documents still holding the record they came from.
struct HeldRecord {
    // Serves only to recognise the document and is never followed.
    const CZelDoc* doc;
    QString instanceKey;
    QString documentKey;
};
std::vector<HeldRecord> g_heldRecords;

// The pointer calls this only for an open file, so fclose never gets null; a log still open at
// program end is closed here too.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
std::unique_ptr<std::FILE, FileCloser>& LogFile()
{
    static std::unique_ptr<std::FILE, FileCloser> file;
    return file;
}

// An empty folder stays empty, so callers can still tell that there is none; a slash alone would
// mean the root.
QString WithSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

void CRecoveryListDlg::AddFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    m_copies.push_back({path, info.size(), info.lastModified()});
}

int CRecoveryListDlg::DoModal()
{
    // Cleared first, so a choice from an earlier run of the dialog cannot pass for a new one.
    m_chosenPath.clear();
    return fw::ui::RunDialog(kTemplateId, *this);
}

QString FormatNumberGrouped(qint64 value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    // Works from the right, so a comma put in does not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Three digits or fewer get none.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString CopyTitle(const QString& path)
{
    // Only the last extension is dropped: "plan.v2.mrt" gives "plan.v2" before the suffix.
    return QFileInfo(path).completeBaseName() + QLatin1Char(' ') + fw::LoadResourceString(kCopySuffix);
}

QStringList RecoveryCopies(const TCRecoveryRecord& record)
{
    const QString name = QFileInfo(record.path).completeBaseName();
    QStringList copies;
    auto add = [&copies](const QString& folder, const QString& file) {
        // Without the folder test, an unknown folder would leave a relative path, looked up in the
        // current directory.
        if (!folder.isEmpty() && QFileInfo(folder + file).isFile())
            copies << folder + file;
    };
    // The flags of the record decide where to look, and the auto-saved copy is listed before the
    // backup.
    if (record.autoSaved)
        add(WithSlash(TRegGetDocumentPath(1)), QStringLiteral("AutoSave/") + name + QStringLiteral(".sav"));
    if (record.backupSaved)
        add(WithSlash(TRegGetBackupPath(1)), name + QStringLiteral(".bkg"));
    return copies;
}

bool ChooseRecoveryCopy(const TCRecoveryRecord& record, QString& chosen)
{
    CRecoveryListDlg dlg;
    for (const QString& copy : RecoveryCopies(record))
        dlg.AddFile(copy);
    // With no copy on disk no dialog appears. On every false return the caller's string is left
    // unchanged.
    if (dlg.GetCopyCount() == 0)
        return false;
    dlg.m_state = record.kind;
    if (dlg.DoModal() != fw::IDOK || dlg.m_chosenPath.isEmpty())
        return false;
    chosen = dlg.m_chosenPath;
    return true;
}

CZelDoc* OpenCopyAsUntitled(const QString& copy, const QString& original)
{
    // The copy opens as a new, unsaved document named after its original: the original file
    // is never written over with what may be an older copy. Its window is made once it is that
    // document, so the window never shows the copy's own file name.
    CZelApp& app = TheApp();
    // Taking the hook out keeps the opening from making a window under the copy's name. It is put
    // back before the null check, so a failed opening does not leave the application without it.
    const std::function<void(CZelDoc*)> makeWindow = std::exchange(app.m_onDocumentOpened, nullptr);
    CZelDoc* doc = app.OpenDocumentOfType(copy, -1, false, 0, 0);
    app.m_onDocumentOpened = makeWindow;
    if (!doc)
        return nullptr;
    doc->ReleaseOpenLock();
    doc->SetPathNameOnly(QString());
    doc->SetTitle(CopyTitle(original));
    // Unsaved work, not a file being viewed: it can be edited, and leaving asks to save it.
    doc->m_flags &= ~CZelDoc::kReadOnly;
    doc->SetModifiedMark(true);
    if (RecentFileMenuList* recent = RecentFiles()) {
        // Takes the copy's path out of the list if the opening put it there. GetSize is the
        // capacity, not the number of entries, but unused slots read as empty and do not match.
        // Paths occur once, so the loop can stop at the first hit.
        for (int i = 0; i < recent->GetSize(); ++i)
            if ((*recent)[i] == QFileInfo(copy).absoluteFilePath()) {
                recent->Remove(i);
                recent->WriteList();
                break;
            }
    }
    if (CZelDoc::GetServices().documentState)
        CZelDoc::GetServices().documentState(*doc, -1, 0, doc->GetTitle());
    if (makeWindow)
        makeWindow(doc);
    return doc;
}

// Returns true when at least one copy was opened. Only records with a path and a state from 2 to 4
// are offered, although the report without a screen names every state except 0.
bool ReopenRecoveredDocuments(TCRecoveryList& list)
{
    CZelApp& app = TheApp();
    const bool screen = ScreenAvailable();
    // Without a screen nobody can choose: what the run left, and its copies, are reported.
    if (!screen) {
        for (const TCRecoveryRecord& r : list) {
            if (r.kind == 0)
                continue;
            std::fprintf(stderr, "mirview: a run that ended unexpectedly had %s open (state %d)\n", qUtf8Printable(r.path), r.kind);
            if (r.kind >= 2 && r.kind <= 4 && !r.path.isEmpty())
                for (const QString& copy : RecoveryCopies(r))
                    std::fprintf(stderr, "mirview: its %s copy is %s\n",
                                 copy.endsWith(QLatin1String(".sav")) ? "auto-saved" : "backup", qUtf8Printable(copy));
        }
        std::fflush(stderr);
    }
    bool opened = false;
    for (TCRecoveryRecord& record : list) {
        if (record.path.isEmpty() || record.kind < 2 || record.kind > 4)
            continue;
        // A copy that nobody could be asked about is kept for a start that can ask.
        if (!screen && !RecoveryCopies(record).isEmpty())
            record.kept = true;
        QString copy;
        if (!ChooseRecoveryCopy(record, copy))
            continue;
        bool writable = true, held = false;
        // If the original is already open here, its copy is not opened beside it. A path that is
        // not absolute skips this check.
        if (QFileInfo(record.path).isAbsolute() &&
            app.CheckDocumentAvailable(record.path, app.m_quiet, &writable, &held) == kAvailableAlreadyOpen)
            continue;
        CZelDoc* doc = OpenCopyAsUntitled(copy, record.path);
        if (!doc)
            continue;
        // Set only after the copy has opened. The keys are stored by value, so they outlast the
        // caller's list.
        record.kept = true;
        g_heldRecords.push_back({doc, record.instanceKey, record.documentKey});
        opened = true;
    }
    return opened;
}

void ReleaseRecoveryRecord(const CZelDoc& doc)
{
    const auto held = std::find_if(g_heldRecords.begin(), g_heldRecords.end(), [&doc](const HeldRecord& h) { return h.doc == &doc; });
    if (held == g_heldRecords.end())
        return;
    DeleteKeptRecord(held->instanceKey, held->documentKey);
    // The entry must go with the record: a later document could be created at the same address and
    // would match it.
    g_heldRecords.erase(held);
}

// Switching off stops further writing but does not close a file already open; CloseAutoSaveLog
// does that.
void SetAutoSaveLogSwitch(bool on) { g_logSwitch = on; }
bool AutoSaveLogSwitch() { return g_logSwitch; }

QString AutoSaveLogPath()
{
    // Only in the user's document folder: no fixed folder of the machine stands in for it.
    const QString folder = WithSlash(TRegGetDocumentPath(1));
    return folder.isEmpty() ? QString() : folder + QStringLiteral("AutoSaveLog.Txt");
}

bool OpenAutoSaveLog()
{
    if (!g_logSwitch)
        return false;
    if (LogFile())
        return true;
    const QString path = AutoSaveLogPath();
    if (path.isEmpty())
        return false;
    // Mode "a+" creates the file if needed and adds at its end, so the text of earlier runs stays.
    LogFile().reset(std::fopen(QFile::encodeName(path).constData(), "a+"));
    return LogFile() != nullptr;
}

bool WriteAutoSaveLog(const QByteArray& text)
{
    if (!g_logSwitch)
        return false;
    // The first write opens the file, so callers need not call OpenAutoSaveLog themselves.
    if (!LogFile() && !OpenAutoSaveLog())
        return false;
    if (std::fwrite(text.constData(), 1, size_t(text.size()), LogFile().get()) != size_t(text.size()))
        return false;
    // Flushed after each text, so the log keeps its last lines even if the program then ends
    // unexpectedly.
    std::fflush(LogFile().get());
    return true;
}

// False means that no log was open. While the switch is on, the next write opens the file again.
bool CloseAutoSaveLog()
{
    if (!LogFile())
        return false;
    LogFile().reset();
    return true;
}
