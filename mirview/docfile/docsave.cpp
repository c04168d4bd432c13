// Saving a document: the save chain (DoSave, OnSaveDocument, the compound save), the Save
// command, saving under a new name, the path bookkeeping and the open lock of the saved file.
//
// The compound file is built whole in memory and written to a temporary file in the target's
// folder, which is flushed and renamed over the target only when complete: a failed save (a full
// disk, a vanished folder) leaves the previous file as it was.
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "app/appenv.h"
#include "docfile/docpaths.h"
#include "docfile/summaryinfo.h"
#include "docfile/textwriter.h"
#include "docfile/zeldoc.h"
#include "fields/fieldarray.h"
#include "framework/exceptions.h"
#include "framework/storage/compoundfile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pathstore.h"

namespace {

constexpr int kInvalidFramesMessage = 22195;
// Save-format codes: the own format, the converted older versions, the outside converters' and
// the label sheet.
constexpr int kFormatOwn = 0;
constexpr int kFormatOld45 = 4;
constexpr int kFormatOld50 = 28;
constexpr int kFormatLabel = 12;
constexpr int kSaveDialogDocument = 8;
constexpr int kSaveDialogLabel = 32;

bool IsOwnFormatFamily(int code)
{
    return (code >= 0 && code <= 4) || code == kFormatLabel || code == kFormatOld50;
}

// A proposed file name stops before the first character that file names must not hold.
QString CutAtForbiddenCharacter(const QString& name)
{
    static const QString kForbidden = QStringLiteral("\"><*:?|/\\\t");
    for (qsizetype i = 0; i < name.size(); ++i)
        if (kForbidden.contains(name[i]))
            return name.left(i);
    return name;
}

// Frames whose content fails its own check, with the list that holds each.
void CollectInvalidFrames(TCFrameList* list, std::vector<std::pair<TCFrameList*, TCFrame*>>& out)
{
    if (!list)
        return;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        if (!f->IsValid())
            out.emplace_back(list, f);
        else if (f->m_type == TCFrame::kGroup)
            CollectInvalidFrames(f->GetGroupList(), out);
    }
}

} // namespace

// ---- path helpers --------------------------------------------------------------------------

int MakeOldVersionBackupName(QString& out, const QString& path, int sourceFormat)
{
    QString folder = TRegGetBackupPath(1);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString base = QFileInfo(path).completeBaseName();
    const QString ext = sourceFormat == kFormatOld50   ? QStringLiteral(".mxp")
                        : sourceFormat == kFormatOld45 ? QStringLiteral(".m45")
                                                       : QStringLiteral(".mbk");
    out = folder + base + ext;
    for (int n = 1; QFileInfo::exists(out) && n < 1000; ++n)
        out = folder + base + QStringLiteral("_%1").arg(n, 3, 10, QLatin1Char('0')) + ext;
    return 1;
}

bool CanWriteInFolder(const QString& path)
{
    QTemporaryFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/ZelXXXXXX"));
    return probe.open();
}

bool ComparePaths(const QString& a, const QString& b)
{
    // File names on this platform tell case apart: a.mrt and A.mrt are two documents.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// ---- open lock -----------------------------------------------------------------------------

void CZelDoc::ShowHeldByOther(const QString& computer, const QString& user)
{
    const QString text = fw::FillStrings(fw::LoadResourceString(kHeldByOtherMessage), {computer, user});
    fw::Prompt(text, fw::ProgramCaption(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
}

bool CZelDoc::TakeOpenLock(const QString& path)
{
    ReleaseOpenLock();
    m_openLock.Reset();
    // A viewer never marks itself as the document's editor, so other programs that keep to the
    // lock format are not kept from the document: every entry is a shared one. Whether somebody
    // held the document first decides whether this copy may write it back.
    QString computer, user;
    m_openedWhileHeld = GetOtherOpenLockHolder(path, 0, computer, user);
    if (!m_openLock.Attach(path, 0) || !m_openLock.AddEntry(1)) {
        m_openLock.Reset();
        return false;
    }
    m_lockPath = path;
    return true;
}

bool CZelDoc::ReleaseOpenLock()
{
    m_openedWhileHeld = false;
    if (!m_openLock.IsHeld())
        return false;
    m_openLock.Release();
    return true;
}

// ---- the save chain ------------------------------------------------------------------------

void CZelDoc::SetPathName(const QString& path, bool addToRecentFiles)
{
    const QFileInfo info(path);
    SetPathNameOnly(info.absoluteFilePath());
    m_embedded = false;
    SetTitle(info.fileName());
    if (GetServices().documentState)
        GetServices().documentState(*this, -1, 0, GetPathName());
    if (m_openLock.IsHeld() && m_openLock.HasReadOnlyMark())
        m_openLock.ClearReadOnlyMark();
    // The recent-file list belongs to the application shell, which adds the path itself.
    (void)addToRecentFiles;
}

bool CZelDoc::SaveCompoundFile(const QString& path)
{
    if (!CanWriteInFolder(path)) {
        ShowModelMessage(kFolderNotWritableMessage);
        return false;
    }
    m_sameAsLoaded = !GetPathName().isEmpty() && ComparePaths(path, GetPathName());
    const bool replacing = m_sameAsLoaded;
    // Another program has the target open: replacing it under its feet is refused.
    QString computer, user;
    if (!replacing && GetOtherOpenLockHolder(path, 0, computer, user)) {
        ShowHeldByOther(computer, user);
        m_sameAsLoaded = m_remember = true;
        return false;
    }

    // A full disk fails the write of the temporary file; the target stays as it was.
    const bool ok = SaveToCompoundFile(path);
    if (!ok && SaveFailedForSpace())
        ShowModelMessage(kDiskFullMessage);
    else if (!ok && !m_autoSaving && !m_saveFailureReported)
        ShowResourceMessage(kSaveFailedMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    if (ok && !replacing && m_remember) {
        // The document now lives in the new file: its lock entry moves there.
        ReleaseOpenLock();
        TakeOpenLock(path);
    }
    m_sameAsLoaded = m_remember = true;
    return ok;
}

void CZelDoc::UpdateDocumentStatistics()
{
    if (!m_summaryInfo)
        return;
    // Master pages hold no text of the document's own.
    const uint32_t masterMode = m_flags & kMasterPageMode;
    m_flags &= ~kMasterPageMode;
    TCTextWriter writer;
    if (writer.Bind(this))
        writer.Count();
    m_flags |= masterMode;
    m_summaryInfo->SetPageCount(uint32_t(std::max(0, writer.GetPageCount())));
    m_summaryInfo->SetWordCount(writer.m_words);
    m_summaryInfo->SetCharCount(writer.m_wordChars);
}

bool CZelDoc::TargetMayBeReplaced(const QString& path)
{
    const TCAppEnv* options = GetAppEnv();
    if (!options || !options->ChecksTargetBeforeSaving() || !QFileInfo(path).isFile())
        return true;
    // A compound file that no longer opens may still hold what its owner wants back: replacing
    // it is the user's choice. The target is only read, so nothing of it changes here.
    QFile target(path);
    if (!target.open(QIODevice::ReadOnly) || target.read(8) != QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return true;
    target.close();
    try {
        std::unique_ptr<fw::CompoundFile> opened = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
        opened->Root();
        return true;
    } catch (const fw::Exception&) {
    }
    if (ShowResourceMessage(kTargetDamagedQuestion, 0, fw::MB_YESNO | fw::MB_ICONQUESTION) == fw::IDYES)
        return true;
    ShowResourceMessage(kTargetDamagedRefusal, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    return false;
}

bool CZelDoc::OnSaveDocument(const QString& path)
{
    const auto& state = GetServices().documentState;
    if (state && !m_autoSaving) {
        state(*this, -1, 0, path);
        state(*this, 4, 1, {});
    }
    if (!m_autoSaving && !TargetMayBeReplaced(path)) {
        if (state)
            state(*this, 4, 0, {});
        return false;
    }
    const bool ok = SaveCompoundFile(path);
    if (state) {
        if (m_autoSaving) {
            if (ok)
                state(*this, 7, 1, {});
        } else {
            state(*this, 4, 0, {});
            state(*this, 7, 0, {});
        }
    }
    if (ok && m_mergeData && GetServices().writeCompanionData)
        GetServices().writeCompanionData(*this, path);
    if (ok)
        DeleteMergeData();
    return ok;
}

bool CZelDoc::DoSave(const QString& path, bool replace)
{
    // Frames whose content is damaged are not written: they would not read back.
    std::vector<std::pair<TCFrameList*, TCFrame*>> invalid;
    CollectInvalidFrames(m_masterAnchored.get(), invalid);
    CollectInvalidFrames(m_bodyAnchored.get(), invalid);
    for (TCPageArray* array : {m_masterPages.get(), m_bodyPages.get(), m_webPages.get()})
        for (int i = 0; i < array->GetSize(); ++i)
            if (TCPage* page = array->GetAt(i)) {
                CollectInvalidFrames(&page->GetBodyFrames(), invalid);
                CollectInvalidFrames(&page->GetLayoutFrames(), invalid);
            }
    if (!invalid.empty()) {
        ShowModelMessage(kInvalidFramesMessage);
        for (auto [list, frame] : invalid) {
            list->RemoveFrame(frame);
            // Kept to the document's end: wrap arrays and anchors may still point at it.
            m_removedFrames.emplace_back(frame);
        }
    }

    m_saveInProgress = 1;
    const int16_t previousFormat = m_sourceFormat;
    QString name = path.isEmpty() ? GetPathName() : path;
    const QString previousPath = GetPathName();
    QString backupOf;
    int backupFormat = 0;
    bool ask = name.isEmpty() || m_sourceFormat == 5 || m_sourceFormat == 10 || m_sourceFormat == 11;
    if (!ask && (m_sourceFormat == kFormatOld45 || m_sourceFormat == kFormatOld50) && m_convertedOverwrite) {
        // Saved from the close prompt: the converted document is upgraded in place, after a
        // backup of the older file.
        backupOf = name;
        backupFormat = m_sourceFormat;
        m_sourceFormat = kFormatOwn;
    }
    if (ask && !m_autoSaving) {
        if (replace && name.isEmpty())
            name = GetTitle();
        name = CutAtForbiddenCharacter(name);
        int code = IsLabelDocument() ? kFormatLabel : m_sourceFormat;
        const int flags = IsLabelDocument() ? kSaveDialogLabel : kSaveDialogDocument;
        if (!GetServices().askSaveName || !GetServices().askSaveName(*this, name, code, flags) || name.isEmpty()) {
            m_sourceFormat = previousFormat;
            m_saveInProgress = 0;
            return false;
        }
        m_sourceFormat = int16_t(code);
    }
    if (!backupOf.isEmpty()) {
        QString backup;
        MakeOldVersionBackupName(backup, backupOf, backupFormat);
        QFile::remove(backup);
        QFile::copy(backupOf, backup);
    }

    if (m_summaryInfo) {
        UpdateDocumentStatistics();
        m_summaryInfo->SetLastSaveTime();
        m_summaryInfo->IncrementRevision();
        m_summaryInfo->SetLastAuthor(GetUserInfoName());
        m_summaryInfo->AddEditTime();
        m_summaryInfo->StartEditTimer();
        m_summaryInfo->SetPasswordFlag((m_flags & kPassword) != 0);
    }
    const TCAppEnv* options = GetAppEnv();
    if (options && options->UpdatesFieldsOnSave() && m_fields->GetSize() > 1 && !(m_flags & kNoFieldUpdate) &&
        !IsLabelDocument() && GetServices().updateAllFields)
        GetServices().updateAllFields(*this);

    const int code = m_ownFormatSave ? kFormatOwn : m_sourceFormat;
    // Other formats are written by the export code, which is not part of this program yet.
    const bool ok = (code == kFormatOwn || code == kFormatLabel) && OnSaveDocument(name);
    if (ok) {
        if (replace && IsOwnFormatFamily(code)) {
            if (m_openLock.IsHeld()) {
                if (!ComparePaths(m_lockPath, name))
                    m_lockPath = name;
            } else {
                TakeOpenLock(name);
            }
            SetPathName(name, true);
        } else {
            m_sourceFormat = previousFormat;
        }
        m_saveInProgress = 0;
        return true;
    }
    m_sourceFormat = previousFormat;
    m_saveInProgress = 0;
    if (!m_autoSaving) {
        SetPathNameOnly(previousPath);
        if (!previousPath.isEmpty())
            SetTitle(QFileInfo(previousPath).fileName());
    }
    return false;
}

void CZelDoc::SaveIfNeeded()
{
    if (m_flags2 & kOwnReadOnly)
        return;
    const uint32_t readOnly = m_flags & kReadOnly;
    if (readOnly) {
        m_remember = false;
        m_flags &= ~kReadOnly;
    }
    // A read-only document is saved as a copy under a new name.
    const QString keep = GetPathName();
    SetPathNameOnly(QString());
    const bool ok = DoSave(QString(), !readOnly);
    if (!ok || readOnly)
        SetPathNameOnly(keep);
    m_flags |= readOnly;
    m_remember = true;
}

void CZelDoc::FileSave()
{
    if ((m_flags & kReadOnly) && !(m_flags2 & kOwnReadOnly))
        return;
    const QString path = GetPathName();
    if (path.endsWith(QLatin1String(".sav"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String(".bkg"), Qt::CaseInsensitive)) {
        SaveIfNeeded();
        return;
    }
    // This copy was opened while another program held the document: while that holder is still
    // there, the document is written under another name only.
    QString computer, user;
    if (!path.isEmpty() && m_openedWhileHeld &&
        GetOtherOpenLockHolder(path, m_openLock.GetEntryIndex(), computer, user) && !computer.isEmpty() &&
        !user.isEmpty()) {
        ShowHeldByOther(computer, user);
        return;
    }
    if (DoSave(path, true))
        SetModifiedMark(false);
}
