// The document's side of open, new and close: reading the compound file into a fresh model,
// filling a new document, deciding whether closing may go on and letting go of what refers to
// the document.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "docmigrate.h"

#include "app/dispoptions.h"
#include "app/services.h"
#include "docfile/fieldrefresh.h"
#include "docfile/summaryinfo.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "framework/clipboard.h"
#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "framework/storage/compoundfile.h"
#include "imgfx.h"
#include "framework/strings.h"
#include "model/fonttable.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/style.h"

namespace {

bool g_fieldUpdate = false;

} // namespace

bool& CZelDoc::FullScreenView()
{
    static bool fullScreen = false;
    return fullScreen;
}

bool CZelDoc::OpenCompoundFile(const QString& path)
{
    ResetContents();
    m_loadFailureReported = false;
    bool ok = false;
    bool converted = false;
    try {
        std::unique_ptr<fw::CompoundFile> cf = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
        if (!QFileInfo(path).isWritable())
            m_writeDenied = 1;
        std::unique_ptr<fw::Storage> root = cf->Root();
        // A 7.0/8.0 storage is converted into a private copy, read from there and the copy
        // removed; any other storage is refused by the converter at once (-14).
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zel-XXXXXX"));
        if (folder.isValid()) {
            const QString copy = folder.filePath(QStringLiteral("converted.zel"));
            if (ConvertZelXpStorageToZel2005(root.get(), copy.toStdU16String().c_str()) == 1) {
                root.reset();
                cf = fw::CompoundFile::Open(copy, fw::CompoundFile::Access::Read);
                root = cf->Root();
                converted = true;
                GetLoadContext().convertedDocument = true;
            }
        }
        ok = LoadFromStorage(*root);
        if (ok && converted) {
            m_converted = 1;
            m_flags2 |= kConvertedOld | kConvertedOldLayout;
        }
    } catch (const fw::Exception&) {
        ok = false;
    }
    // The mark the open step set for this load lives no longer than the load.
    GetLoadContext().convertedDocument = false;
    if (ok) {
        // The background bitmap is never stored: make it again from the picture's stored key.
        if ((m_flags & kBackgroundPicture) && m_backgroundKey)
            SetBackgroundImage(QString(), 0xFFFFFFFF, m_backgroundKey);
        return true;
    }
    // What a failed load read must not stay behind as the document.
    ResetContents();
    if (!m_loadFailureReported && !m_passwordRefused)
        ShowResourceMessage(kOpenFailedMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    return false;
}

bool CZelDoc::OpenOwnFile(const QString& path)
{
    return OpenCompoundFile(path);
}

bool CZelDoc::OnOpenDocument(const QString& path)
{
    const auto& state = GetServices().documentState;
    if (state)
        state(*this, 2, 1, {});
    ProgramImgFX().InitImageLibrary();
    // An embedded document of an older version is converted into a private copy first (without
    // messages) and read from it.
    std::unique_ptr<QTemporaryDir> convertedFolder;
    QString from = path;
    if (m_embedded && !path.isEmpty()) {
        const int code = GetZelFileVersion(path.toStdU16String().c_str());
        if (code >= 2 && code <= 8) {
            convertedFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zel-XXXXXX"));
            const QString copy = convertedFolder->isValid() ? convertedFolder->filePath(QStringLiteral("converted.zel")) : QString();
            if (!copy.isEmpty() && ConvertMrtToZel2005(path.toStdU16String().c_str(), copy.toStdU16String().c_str()) == 1)
                from = copy;
            else
                convertedFolder.reset();
        }
    }
    NewSummaryInformation();
    m_summaryInfo->StartEditTimer();
    const bool ok = OpenOwnFile(from);
    m_flags |= kReadOnly;
    if (state) {
        state(*this, 2, 0, {});
        // Recorded when opened, so that a document that is changed and auto-saved but never
        // saved can be offered after a crash.
        if (ok)
            state(*this, -1, 0, path);
    }
    if (!ok)
        return false;
    m_flags &= ~kDocManagerUpdate;
    m_loaded = 1;
    if (convertedFolder) {
        // Embedded and converted: the document lets go of the copy, which goes.
        try {
            auto file = fw::CompoundFile::Open(from, fw::CompoundFile::Access::Read);
            auto root = file->Root();
            CopyAttachmentStorage(*root);
        } catch (const fw::Exception&) {
        }
        DetachFromConvertedFile(path);
        convertedFolder.reset();
        m_converted = 1;
        m_flags2 |= kConvertedOld | kConvertedOldLayout;
        m_styles->AddMissingBuiltInStyles();
        RelayoutAllPages(true);
        if (m_mergeData && GetServices().applyCompanionData)
            GetServices().applyCompanionData(*this, path);
        DeleteMergeData();
    }
    if (GetServices().documentOpened)
        GetServices().documentOpened(*this, path);
    return true;
}

bool CZelDoc::OnNewDocument()
{
    NewSummaryInformation();
    m_styles->RebindFonts(m_fonts.get());
    TCPage* body = m_bodyPages->GetAt(0);
    TCPage* master = m_masterPages->GetAt(0);
    if (!body || !master)
        return false;
    if (m_embedded) {
        // A container gets an A4 portrait page shown from its corner, whatever the defaults.
        constexpr int32_t kMm = TCVectorArray::kOneMm;
        m_zelOp->m_extentWidth = 11906;
        m_zelOp->m_extentHeight = 16838;
        m_zelOp->m_pagePositions.SetPagePosition(1, {kMm, kMm});
        m_zelOp->m_scrollX = 21 * kMm;
        m_zelOp->m_scrollY = 26 * kMm;
        DisplayOptionBits bits;
        bits.SetWord(m_zelOp->m_optionBits);
        bits.Set(14, 2);
        m_zelOp->m_optionBits = bits.GetWord();
    }
    m_newDocument = 1;
    if (GetServices().documentCreated)
        GetServices().documentCreated(*this);
    return true;
}

bool CZelDoc::SaveModified()
{
    if (FullScreenView())
        return false;
    if (m_openedWhileHeld || ((m_flags & kReadOnly) && !(m_flags2 & kOwnReadOnly)))
        return true;
    if (m_embedded || !IsModified())
        return true;
    const QString text = fw::FillStrings(fw::LoadResourceString(kAskToSaveMessage), {GetTitle()});
    m_convertedOverwrite = 1;
    bool result = true;
    switch (fw::Prompt(text, fw::ProgramCaption(), fw::MB_YESNOCANCEL | fw::MB_ICONEXCLAMATION)) {
    case fw::IDYES:
        result = DoSave(GetPathName(), true);
        if (result)
            SetModifiedMark(false);
        break;
    case fw::IDNO:
        break;
    default:
        result = false;
        break;
    }
    m_convertedOverwrite = 0;
    return result;
}

void CZelDoc::OnCloseDocument()
{
    if (FullScreenView())
        return;
    // The document manager pane that would take the text extract is not part of this program.
    if (GetServices().documentClosing)
        GetServices().documentClosing(*this);
    // The clipboard's clip of this document makes what it still needs of it now.
    if (fw::ClipSource* clip = fw::CurrentClipboardClip(); clip && m_serial && clip->PendingDocumentSerial() == m_serial)
        clip->RenderPending();
    ReleaseOpenLock();
    m_lockPath.clear();
}

bool IsRefreshingFields() { return g_fieldUpdate; }

void CZelDoc::UpdateFieldValues()
{
    if (m_fields->GetSize() <= 1 || !GetServices().updateAllFields)
        return;
    g_fieldUpdate = true;
    GetServices().updateAllFields(*this);
    g_fieldUpdate = false;
}
