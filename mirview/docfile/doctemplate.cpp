#include "docfile/doctemplate.h"

#include <algorithm>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/appenv.h"
#include "docmigrate.h"

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "framework/strings.h"
#include "model/modelprompt.h"
#include "model/style.h"

namespace {

// A 7.0/8.0 document (its 304-byte record) with the password bit; "Contents" is never keyed.
bool IsPasswordProtectedXp(const QString& path)
{
    try {
        auto file = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
        auto root = file->Root();
        if (!root->Exists(QStringLiteral("Contents")))
            return false;
        auto contents = root->OpenStream(QStringLiteral("Contents"));
        // The 56-byte header, then the document record's element: tag, sizes, the flags word.
        uint8_t b[56 + 16] = {};
        if (contents->Read(b, sizeof b) != sizeof b)
            return false;
        constexpr uint32_t kXpRecordSize = 304;
        return fw::GetU32(b + 56) == CZelDoc::kDocumentRecordTag && fw::GetU32(b + 60) == kXpRecordSize
               && (fw::GetU32(b + 68) & CZelDoc::kPassword);
    } catch (const fw::Exception&) {
        return false;
    }
}

// A 4.50 flat document whose header (after the 37-byte signature) holds a password check value.
bool IsPasswordProtectedFlat45(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(37 + 492))
        return false;
    char check = 0;
    return file.getChar(&check) && check != 0;
}

} // namespace

int DocumentFileVersion(const QString& path)
{
    const std::u16string path16 = path.toStdU16String();
    return GetZelFileVersion(path16.c_str());
}

TCDocTemplate::Services& TCDocTemplate::GetServices()
{
    static Services services;
    return services;
}

TCDocTemplate::TCDocTemplate()
{
    // Documents read frames, pages and attachments through the factories the subsystems register.
    InstallDocumentServices();
}

TCDocTemplate::~TCDocTemplate()
{
    // Whatever is still open goes without asking; the open locks are released by the documents.
    while (!m_documents.empty()) {
        CZelDoc* doc = m_documents.back().get();
        doc->OnCloseDocument();
        DestroyDocument(doc);
    }
}

CZelDoc* TCDocTemplate::GetDocument(int index) const
{
    return index >= 0 && index < GetDocumentCount() ? m_documents[size_t(index)].get() : nullptr;
}

QString TCDocTemplate::GetDocName() const
{
    // The template's document string: "\n<document name>\n…".
    const QStringList parts = fw::LoadResourceString(kResourceId).split(QLatin1Char('\n'));
    return parts.size() > 1 && !parts[1].isEmpty() ? parts[1] : QStringLiteral("Document");
}

void TCDocTemplate::DestroyDocument(CZelDoc* doc)
{
    if (m_active == doc)
        m_active = nullptr;
    auto it = std::find_if(m_documents.begin(), m_documents.end(), [doc](const auto& d) { return d.get() == doc; });
    if (it != m_documents.end())
        m_documents.erase(it);
    if (!m_active && !m_documents.empty())
        m_active = m_documents.back().get();
}

int TCDocTemplate::PrepareOpen(QString& path, int32_t& writeDenied)
{
    writeDenied = 0;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() == 0)
            return kCurrentVersion;
    }
    const int code = DocumentFileVersion(path);
    if (code >= 2 && code <= 8) {
        // Two documents of one file name cannot both be converted copies of it.
        const QString name = QFileInfo(path).fileName();
        for (const auto& d : m_documents)
            if (!d->GetPathName().isEmpty() && QFileInfo(d->GetPathName()).fileName() == name) {
                if (!m_quiet)
                    ShowModelMessage(kSameNameOpenMessage);
                return -5;
            }
        // The converted copy lives in a folder only this user can enter, removed after the open.
        auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zel-XXXXXX"));
        int16_t result = -11;
        QString converted;
        if (folder->isValid()) {
            converted = folder->filePath(QStringLiteral("converted.zel"));
            // The load that follows reads a converted document (its paragraphs keep the older
            // table-line behaviour); the load clears the mark.
            CZelDoc::GetLoadContext().convertedDocument = true;
            result = ConvertMrtToZel2005(path.toStdU16String().c_str(), converted.toStdU16String().c_str());
        }
        if (result != 1)
            CZelDoc::GetLoadContext().convertedDocument = false;
        if (result == 1) {
            writeDenied = QFileInfo(path).isWritable() ? 0 : 1;
            path = converted;
            m_convertedFolder = std::move(folder);
            return code;
        }
        // A refused password has already said what there is to say.
        if (result != -100 && !m_quiet) {
            char16_t name16[261] = {};
            GetZelVersion(int16_t(code), name16, 260);
            const QString version = QString::fromUtf16(name16);
            const TCAppEnv* env = GetAppEnv();
            const bool korean = env && env->GetUiLanguageIndex() == 0;
            const QString text = version + (korean ? QString() : QStringLiteral(" : "))
                                 + fw::LoadResourceString(kConversionFailedMessage);
            fw::Prompt(text, fw::ProgramCaption(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        }
        return -5;
    }
    // Quiet (automation, printing a list of files): a file that does not open says nothing.
    switch (code) {
    case -1:
        if (!m_quiet)
            ShowModelMessage(kCannotOpenMessage);
        break;
    case -4:
        if (!m_quiet)
            ShowModelMessage(kMissingMessage);
        break;
    case -5:
        if (!m_quiet)
            ShowModelMessage(kUnreadableMessage);
        break;
    case -3:
    case -6:
        if (GetServices().showFileViewer)
            GetServices().showFileViewer(path, 2);
        break;
    case -7:
    case -8:
    case -9:
    case -10:
    case -12:
        if (GetServices().showFileViewer)
            GetServices().showFileViewer(path, 1);
        break;
    case -11:
        if (!QFileInfo::exists(path)) {
            if (!m_quiet)
                ShowModelMessage(kUnreadableMessage);
        } else if (GetServices().showFileViewer) {
            GetServices().showFileViewer(path, 0);
        }
        break;
    default:
        break;
    }
    return code;
}

void TCDocTemplate::RemoveConvertedFile() { m_convertedFolder.reset(); }

void TCDocTemplate::FinishConvertedOpen(CZelDoc* doc, const QString& openedPath, bool makeVisible)
{
    if (doc->m_sourceFormat == 4 || doc->m_sourceFormat == 28) {
        // The document was read whole into memory: once it lets go of the converted copy, the
        // copy goes; the file the user opened stays as it was and gives the document its name.
        if (m_convertedFolder) {
            const QString converted = m_convertedFolder->filePath(QStringLiteral("converted.zel"));
            try {
                auto file = fw::CompoundFile::Open(converted, fw::CompoundFile::Access::Read);
                auto root = file->Root();
                doc->CopyAttachmentStorage(*root);
            } catch (const fw::Exception&) {
                // The attached data the load kept stays what the next save carries.
            }
        }
        doc->DetachFromConvertedFile(openedPath);
        RemoveConvertedFile();
        doc->GetStyleAttArray()->AddMissingBuiltInStyles();
        doc->SetPathName(openedPath, true);
        doc->RelayoutAllPages(true);
    }
    if (doc->m_mergeData && CZelDoc::GetServices().applyCompanionData)
        CZelDoc::GetServices().applyCompanionData(*doc, openedPath);
    doc->DeleteMergeData();
}

void WipeString(QString& text)
{
    text.fill(QChar(0));
    text.clear();
    text.squeeze();
}

CZelDoc* TCDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible)
{
    // An untouched new document gives way to the first document opened over it.
    CZelDoc* untouched = nullptr;
    if (!path.isEmpty() && makeVisible && m_active && !m_active->IsModified() && m_active->GetPathName().isEmpty() &&
        m_active->m_sourceFormat != 4 && m_active->m_sourceFormat != 28 && !m_active->m_embedded &&
        m_active->GetTitle().startsWith(GetDocName()))
        untouched = m_active;

    std::unique_ptr<CZelDoc> owned;
    try {
        owned = std::make_unique<CZelDoc>();
    } catch (const std::bad_alloc&) {
        if (!m_quiet)
            ShowModelMessage(kCreateFailedMessage);
        return nullptr;
    }
    CZelDoc* doc = owned.get();

    int code = kCurrentVersion;
    bool protectedSource = false;
    if (!path.isEmpty()) {
        QString opened = path;
        int32_t writeDenied = 0;
        code = PrepareOpen(opened, writeDenied);
        protectedSource = ((code == 7 || code == 8) && IsPasswordProtectedXp(path)) || (code == 6 && IsPasswordProtectedFlat45(path));
        doc->m_writeDenied = writeDenied;
        doc->m_openPassword = m_presetPassword;
        const bool opens = code >= 1 && doc->OnOpenDocument(opened);
        // The password given in advance is of no use once loaded; it stays nowhere.
        WipeString(doc->m_openPassword);
        if (!opens) {
            RemoveConvertedFile();
            return nullptr;
        }
        if (code != kCurrentVersion) {
            // Converted from an older version: named after the file opened, never saved over it
            // without asking, and holding no lock on a file it does not keep open.
            doc->SetPathName(opened, false);
            doc->m_sourceFormat = int16_t(code == 7 || code == 8 ? 28 : 4);
            doc->m_converted = 1;
            doc->m_flags2 |= CZelDoc::kConvertedOld | CZelDoc::kConvertedOldLayout;
            doc->ReleaseOpenLock();
        } else {
            if (m_openingImportTemp)
                doc->SetPathNameOnly(QString());
            else
                doc->SetPathName(opened, true);
            // Every program that has the document open is listed beside it.
            doc->TakeOpenLock(doc->GetPathName().isEmpty() ? opened : doc->GetPathName());
        }
    } else {
        doc->SetTitle(GetDocName() + QString::number(m_untitledCount + 1));
        // A document without a path is recorded by its title until it gets one.
        if (CZelDoc::GetServices().documentState)
            CZelDoc::GetServices().documentState(*doc, -1, 0, {});
        doc->m_embedded = !makeVisible;
        if (!doc->OnNewDocument())
            return nullptr;
        ++m_untitledCount;
    }
    FinishConvertedOpen(doc, path, makeVisible);
    if (doc->m_flags2 & CZelDoc::kConvertedOld) {
        doc->EnsureWebPage();
        doc->RelayoutAllPages(true);
    }
    if (doc->m_flags2 & CZelDoc::kConvertedOldLayout) {
        doc->RemoveDanglingFrameAnchors(code);
        doc->RelayoutAllPages(true);
    }
    if (makeVisible && code > 0 && code != kCurrentVersion) {
        doc->ShowHideableNotice(kConvertedNotice);
        // The conversion dropped the password: said once, after the notice.
        if (protectedSource && !m_quiet)
            fw::Prompt(fw::LoadResourceString(kUnprotectedNotice), fw::ProgramCaption(), fw::MB_OK | fw::MB_ICONINFORMATION);
    }

    m_documents.push_back(std::move(owned));
    if (makeVisible)
        m_active = doc;
    if (untouched && untouched != doc) {
        if (GetServices().releaseWindows)
            GetServices().releaseWindows(*untouched);
        untouched->OnCloseDocument();
        DestroyDocument(untouched);
        if (makeVisible)
            m_active = doc;
    }
    return doc;
}

bool TCDocTemplate::CloseDocument(CZelDoc* doc)
{
    if (!doc || !doc->SaveModified())
        return false;
    doc->OnCloseDocument();
    if (CZelDoc::FullScreenView())
        return false;
    DestroyDocument(doc);
    return true;
}

bool TCDocTemplate::CloseAllDocuments()
{
    bool all = true;
    for (int i = GetDocumentCount() - 1; i >= 0; --i)
        all = CloseDocument(GetDocument(i)) && all;
    return all;
}
