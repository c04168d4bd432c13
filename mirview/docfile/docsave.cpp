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
#include "interchange/htmlwriter.h"
#include "interchange/rtfwriter.h"
#include "framework/exceptions.h"
#include "framework/storage/compoundfile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/framelist.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pathstore.h"

namespace {

constexpr int kInvalidFramesMessage = 22195;
constexpr int kOlderVersionQuestion = 164;
// Save-format codes: the own format, the converted older versions, the outside converters' and
// the label sheet.
constexpr int kFormatOwn = 0;
constexpr int kFormatOld45 = 4;
constexpr int kFormatOld50 = 28;
constexpr int kFormatLabel = 12;
constexpr int kSaveDialogDocument = 8;
constexpr int kSaveDialogLabel = 32;
// A name proposed from the document's first words is at most this long.
constexpr int kProposedNameLength = 22;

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
    // The caller learns through m_savedElsewhere that this path was refused.
    if (const int elsewhere = SaveRefusedPathElsewhere(path); elsewhere >= 0)
        return elsewhere == 1;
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
            state(*this, 4, 0, ok ? path : QString());
            state(*this, 7, 0, {});
        }
    }
    if (ok && m_mergeData && GetServices().writeCompanionData)
        GetServices().writeCompanionData(*this, path);
    if (ok)
        DeleteMergeData();
    return ok;
}

int CZelDoc::SaveRefusedPathElsewhere(const QString& path)
{
    if (m_autoSaving || m_embedded || !GetServices().savePathNotice)
        return -1;
    const int code = GetServices().savePathNotice(path);
    if (code < 0)
        return -1;
    // Only the notice's save-as choice writes, and then under another name than the refused one.
    const int wrote = code == kSavePathNoticeSaveAs && SaveIfNeeded() ? 1 : 0;
    m_savedElsewhere = true;
    return wrote;
}

QString CZelDoc::ProposeSaveName(bool replace)
{
    // A path is proposed as it is; a name made from the text or the title stops before the first
    // character a file name cannot hold.
    const QString path = GetPathName();
    if (!replace || !path.isEmpty())
        return path;
    // The document's first words name it, as a title would.
    QString name;
    for (TCLine* line = GetFirstBodyLine(); line; line = line->GetNextParagraphLine()) {
        const QString text = line->CopyParagraphText(0, -1);
        if (text.size() + 1 > 1) {
            name = text.left(kProposedNameLength);
            break;
        }
    }
    if (!name.isEmpty() && m_summaryInfo && m_summaryInfo->GetComments().isEmpty())
        m_summaryInfo->SetComments(name);
    if (name.isEmpty())
        name = GetTitle();
    return CutAtForbiddenCharacter(name);
}

void CZelDoc::UpdateThumbnail()
{
    if (!m_summaryInfo)
        return;
    const TCAppEnv* options = GetAppEnv();
    if ((m_flags & kPassword) || (options && !options->KeepsThumbnail())) {
        m_summaryInfo->SetThumbnail(nullptr);
        return;
    }
    // Only a document shown in a view gets a new picture; otherwise the one it has stays.
    if (!GetServices().firstPageMetafile)
        return;
    std::vector<uint8_t> metafile = GetServices().firstPageMetafile(*this);
    if (metafile.empty())
        return;
    const TCPage* first = m_bodyPages->GetSize() > 0 ? m_bodyPages->GetAt(0) : nullptr;
    const int32_t width = first ? first->m_paper.m_width : 0;
    const int32_t height = first ? first->m_paper.m_height : 0;
    TCThumbnailPicture picture;
    picture.header[1] = width;
    picture.header[2] = height;
    picture.metafileBits = std::move(metafile);
    m_summaryInfo->SetThumbnail(&picture);
    m_summaryInfo->SetPaperInfo(width, height, first ? first->m_paper.m_landscape : 0);
}

bool CZelDoc::DoSave(const QString& path, bool replace)
{
    // A named target the save-path policy questions is saved, if at all, under another name.
    if (!path.isEmpty())
        if (const int elsewhere = SaveRefusedPathElsewhere(path); elsewhere >= 0) {
            m_savedElsewhere = false;
            return elsewhere == 1;
        }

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
    QString name = path;
    const QString previousPath = GetPathName();
    const QString previousTitle = GetTitle();
    QString backupOf;
    int backupFormat = 0;
    // Without a path the user names the file; some source formats cannot be written back.
    const bool ask = path.isEmpty() || m_sourceFormat == 5 || m_sourceFormat == 10 || m_sourceFormat == 11;
    if (!ask && (m_sourceFormat == kFormatOld45 || m_sourceFormat == kFormatOld50) && m_convertedOverwrite) {
        // Saved from the close prompt: the converted document is upgraded in place, after a
        // backup of the older file.
        backupOf = name;
        backupFormat = m_sourceFormat;
        m_sourceFormat = kFormatOwn;
    }
    if (ask && m_autoSaving) {
        name = path;
    } else if (ask) {
        name = ProposeSaveName(replace);
        int code = IsLabelDocument() ? kFormatLabel : m_sourceFormat;
        const int flags = IsLabelDocument() ? kSaveDialogLabel : kSaveDialogDocument;
        // An older version cannot hold everything the document may have: the user confirms it.
        if (!GetServices().askSaveName || !GetServices().askSaveName(*this, name, code, flags) || name.isEmpty()
            || ((code == kFormatOld45 || code == kFormatOld50)
                && ShowResourceMessage(kOlderVersionQuestion, 0, fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)) {
            m_sourceFormat = previousFormat;
            m_saveInProgress = 0;
            return false;
        }
        m_sourceFormat = int16_t(code);
    }
    if (name.isEmpty()) {
        m_sourceFormat = previousFormat;
        m_saveInProgress = 0;
        return false;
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
    // The first page's picture is drawn while the marks of the export that follows are on, as
    // that export's own pictures will be; they are off again once it is written.
    const bool drawingExport = code == 9 || code == 21 || code == 25;
    if (drawingExport)
        SetDrawingExportRunning(true);
    if (code == 11)
        SetHtmlSaveRunning(true);
    UpdateThumbnail();

    const bool ok = SaveInFormat(name, code, false) != 0;
    if (drawingExport)
        SetDrawingExportRunning(false);
    if (code == 11)
        SetHtmlSaveRunning(false);
    if (std::exchange(m_savedElsewhere, false)) {
        // The policy refused the name and the user saved under another one (or not at all): that
        // save did the naming and locking; the refused name is neither taken nor locked.
        if (!ok)
            m_sourceFormat = previousFormat;
        m_saveInProgress = 0;
        return ok;
    }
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
        // A name chosen in the save dialog is told to the programs that drive this one.
        if (ask && !m_autoSaving && !m_embedded && GetServices().savedUnderChosenName)
            GetServices().savedUnderChosenName(*this, previousPath.isEmpty() ? previousTitle : previousPath, name, code);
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

bool CZelDoc::SaveIfNeeded()
{
    if (m_flags2 & kOwnReadOnly)
        return false;
    // A read-only document is saved as a copy under a new name and stays on its file; so is it
    // when the save-path notice sends the copy's save here once more.
    const bool copy = (m_flags & kReadOnly) || m_savingCopy;
    const uint32_t readOnly = m_flags & kReadOnly;
    const bool wasCopy = std::exchange(m_savingCopy, copy);
    if (copy) {
        m_remember = false;
        m_flags &= ~kReadOnly;
    }
    const bool ok = DoSave(QString(), !copy);
    m_flags |= readOnly;
    m_savingCopy = wasCopy;
    m_remember = true;
    return ok;
}

bool CZelDoc::FileSave()
{
    if ((m_flags & kReadOnly) && !(m_flags2 & kOwnReadOnly))
        return false;
    const QString path = GetPathName();
    if (path.endsWith(QLatin1String(".sav"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String(".bkg"), Qt::CaseInsensitive)) {
        return SaveIfNeeded();
    }
    // This copy was opened while another program held the document: while that holder is still
    // there, the document is written under another name only.
    QString computer, user;
    if (!path.isEmpty() && m_openedWhileHeld &&
        GetOtherOpenLockHolder(path, m_openLock.GetEntryIndex(), computer, user) && !computer.isEmpty() &&
        !user.isEmpty()) {
        ShowHeldByOther(computer, user);
        return false;
    }
    if (!DoSave(path, true))
        return false;
    SetModifiedMark(false);
    return true;
}
