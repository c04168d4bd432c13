#include "docfile/doctemplate.h"

#include <algorithm>
#include <cstring>

#include <QFile>
#include <QFileInfo>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "framework/storage/compoundfile.h"
#include "framework/strings.h"
#include "model/modelprompt.h"

namespace {

// Header texts the reader of "Contents" accepts (the first 34 bytes tell them apart).
constexpr const char* kCurrentSignatures[] = {
    "ORVANTA Zelmirth 9.01 Document File",
    "ORVANTA Zelmirth 9.00 Document File",
    "ORVANTA Zelmirth 5.00 Document File",
};

} // namespace

int ProbeDocumentFileVersion(const QString& path)
{
    QFileInfo info(path);
    if (!info.exists())
        return -4;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    if (file.size() == 0)
        return TCDocTemplate::kCurrentVersion;
    const QByteArray head = file.read(8);
    file.close();
    if (!fw::CompoundFile::HasSignature(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size())))
        return -3;
    try {
        std::unique_ptr<fw::CompoundFile> cf = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
        std::unique_ptr<fw::Storage> root = cf->Root();
        if (!root->Exists(QStringLiteral("Contents")))
            return -5;
        std::unique_ptr<fw::Stream> contents = root->OpenStream(QStringLiteral("Contents"));
        char header[40] = {};
        contents->Read(header, sizeof header - 1);
        for (const char* signature : kCurrentSignatures)
            if (std::strncmp(header, signature, std::strlen(signature)) == 0)
                return TCDocTemplate::kCurrentVersion;
        return -3;
    } catch (const fw::Exception&) {
        return -6;
    }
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
    const int code = ProbeDocumentFileVersion(path);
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
    default:
        break;
    }
    return code;
}

void TCDocTemplate::FinishConvertedOpen(CZelDoc* doc, const QString& openedPath, bool makeVisible)
{
    if (doc->m_mergeData && CZelDoc::GetServices().applyCompanionData)
        CZelDoc::GetServices().applyCompanionData(*doc, openedPath);
    doc->DeleteMergeData();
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

    if (!path.isEmpty()) {
        QString opened = path;
        int32_t writeDenied = 0;
        const int code = PrepareOpen(opened, writeDenied);
        doc->m_writeDenied = writeDenied;
        if (code < 1 || !doc->OnOpenDocument(opened))
            return nullptr;
        if (m_openingImportTemp)
            doc->SetPathNameOnly(QString());
        else
            doc->SetPathName(opened, true);
        // Every program that has the document open is listed beside it.
        doc->TakeOpenLock(doc->GetPathName().isEmpty() ? opened : doc->GetPathName());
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

    m_documents.push_back(std::move(owned));
    if (makeVisible)
        m_active = doc;
    if (untouched && untouched != doc) {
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
