/*
 * Loads and saves a document as a set of named streams in one compound file. The main stream comes
 * first: it holds the header, the document record and the page counts, and the counts tell how
 * many page streams to open afterwards. The main stream goes through a plain archive, while the
 * others pass through LoadObjectStream and SaveObjectStream, which put CZelFile between archive
 * and storage. A root storage has to be set before either direction, and it is published for the
 * length of the call so that code deeper down can reach it.
 */
#include "curdocument.h"

#include <array>
#include <cstring>
#include <functional>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "migrate.h"
#include "outside/docstore/docstore.h"
#include "version.h"
#include "xpdocument.h"
#include "xprecords.h"

namespace dcmg {

// {DE2F4A51-B5DA-4894-94B8-8AAE75E286AD} as stored (little-endian fields).
const std::array<uint8_t, 16> kCurrentClassId = {0x51, 0x4A, 0x2F, 0xDE, 0xDA, 0xB5, 0x94, 0x48,
                                                 0x94, 0xB8, 0x8A, 0xAE, 0x75, 0xE2, 0x86, 0xAD};

namespace {

const QString kContents = QStringLiteral("Contents");
const QString kAttribute = QStringLiteral("Attribute");
const QString kAnchoredFrame = QStringLiteral("Anchored Frame");
const QString kMasterAnchoredFrame = QStringLiteral("Master Anchored Frame");
const QString kImageStack = QStringLiteral("Image Stack");
const QString kAttachFiles = QStringLiteral("AttachFiles");

// Makes a root storage the published one for the length of a scope. The former value comes back in
// the destructor, so also when an exception leaves Load or Save, and nested uses undo themselves
// in order.
class PublishRoot {
public:
    explicit PublishRoot(fw::Storage* root) : m_previous(std::exchange(PublishedRootStorage(), root)) {}
    ~PublishRoot() { PublishedRootStorage() = m_previous; }

private:
    fw::Storage* m_previous;
};

// The web-page default: an A4 column a thousand pages long with 113-twip margins and one text
// frame filling it.
std::unique_ptr<TC2005Page> DefaultWebPage()
{
    auto page = std::make_unique<TC2005Page>();
    Element& r = page->m_record;
    constexpr int32_t kA4Height = 16838, kA4Width = 11906;
    r.SetU32(4, uint32_t(1000 * kA4Height));
    constexpr size_t L = 132;
    // Four 16-bit margins stand side by side, at offsets 132 to 138.
    for (size_t m = 0; m < 8; m += 2)
        r.SetU16(L + m, 113);
    // What the margins leave: 16838000 - 226 = 16837774 high and 11906 - 226 = 11680 wide. The
    // frame below takes its place and size from these fields, so they must be set first.
    r.SetU32(L + 16, uint32_t(1000 * kA4Height - 113 - 113));
    r.SetU32(L + 64, uint32_t(kA4Width - 113 - 113));
    auto frame = std::make_unique<TC2005Frame>();
    frame->m_record = FreshCur(kCurFrame, kCurFrameSize);
    frame->m_record.fixed[12] = 2;
    frame->m_record.SetU32(24, r.U16(L + 4));
    frame->m_record.SetU32(28, r.U16(L + 0));
    frame->m_record.SetU32(32, r.U32(L + 64));
    frame->m_record.SetU32(36, r.U32(L + 16));
    page->m_frames.m_frames.push_back(std::move(frame));
    return page;
}

} // namespace

// ---- page arrays

QString TC2005PageArray::StreamName(int index) const { return QString::fromLatin1(m_prefix) + QStringLiteral("PAGE%1").arg(index); }

void TC2005PageArray::SerializeCount(fw::Archive& contents)
{
    if (contents.IsLoading()) {
        m_countRead = ReadCur(contents, kCurPageCount, 4).U32(0);
        // Pages held before the load go now, including the default web page from the constructor;
        // SerializePages reads as many new ones as the count kept here.
        m_pages.clear();
        return;
    }
    Element count = FreshCur(kCurPageCount, 4);
    count.SetU32(0, uint32_t(m_pages.size()));
    WriteCur(contents, count, 4);
}

void TC2005PageArray::SerializePages(bool loading)
{
    if (!loading) {
        for (size_t i = 0; i < m_pages.size(); ++i)
            m_doc.SaveObjectStream(StreamName(int(i)), [&](fw::Archive& ar) { m_pages[i]->Serialize(ar); });
        return;
    }
    m_pages.clear();
    for (uint32_t i = 0; i < m_countRead; ++i) {
        auto page = std::make_unique<TC2005Page>();
        m_doc.LoadObjectStream(StreamName(int(i)), [&](fw::Archive& ar) { page->Serialize(ar); });
        // The page joins the list only once it has been read, so a failure leaves just the pages
        // before it.
        m_pages.push_back(std::move(page));
    }
}

// ---- the document

TC2005Document::TC2005Document() : m_record(FreshCur(kTagDocumentRecord, kCurDocumentRecordSize))
{
    m_webPages.m_pages.push_back(DefaultWebPage());
}

TC2005Document::~TC2005Document() = default;

int TC2005Document::LoadObjectStream(const QString& name, const std::function<void(fw::Archive&)>& serialize)
{
    if (!m_root)
        throw fw::UserException();
    // Without a serializer nothing is opened and 0 tells the caller so; 1 means the stream was
    // read.
    if (!serialize)
        return 0;
    if (!m_root->Exists(name))
        throw fw::ArchiveException(fw::ArchiveException::Cause::BadSchema, name);
    CZelFile file;
    file.Attach(m_root->OpenStream(name));
    static const uint8_t kNoKey = 0;
    if (!file.ReadInit(1, &kNoKey, 1)) {
        ShowMessage(String(kIdsStreamReadInit), QString(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        throw fw::UserException();
    }
    fw::Archive ar(&file, fw::Archive::Load, 4096);
    try {
        serialize(ar);
    } catch (...) {
        ar.Abort();
        throw;
    }
    // Bytes left after the last record are neither read nor reported.
    ar.Abort();
    return 1;
}

int TC2005Document::SaveObjectStream(const QString& name, const std::function<void(fw::Archive&)>& serialize)
{
    if (!m_root)
        throw fw::UserException();
    if (!serialize)
        return 0;
    // An old stream of the same name is removed, so none of its bytes can remain behind a shorter
    // new one.
    if (m_root->Exists(name))
        m_root->DestroyElement(name);
    CZelFile file;
    file.Attach(m_root->CreateStream(name));
    static const uint8_t kNoKey = 0;
    if (!file.WriteInit(1, &kNoKey, 1)) {
        ShowMessage(String(kIdsStreamWriteInit), QString(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        throw fw::ArchiveException(fw::ArchiveException::Cause::Generic, name);
    }
    fw::Archive ar(&file, fw::Archive::Store, 4096);
    serialize(ar);
    // The archive goes first, as it may still hold buffered bytes meant for the file.
    ar.Close();
    file.Close();
    return 1;
}

void TC2005Document::Load()
{
    if (!m_root)
        throw fw::UserException();
    PublishRoot published(m_root);
    if (!m_root->Exists(kContents))
        throw fw::ArchiveException(fw::ArchiveException::Cause::BadSchema, kContents);
    std::unique_ptr<fw::Stream> contents = m_root->OpenStream(kContents);
    fw::Archive ar(contents.get(), fw::Archive::Load, 4096);
    try {
        uint8_t header[kCurHeaderLength] = {};
        if (ar.Read(header, sizeof header) != sizeof header)
            throw fw::UserException();
        // The signature with its terminating zero.
        const bool known = (std::memcmp(header, Signature(10), kSignatureLength) == 0
                            || std::memcmp(header, Signature900(), kSignatureLength) == 0)
                           && header[kSignatureLength] == 0;
        if (!known)
            throw fw::UserException();
        m_record = ReadCur(ar, kTagDocumentRecord, kCurDocumentRecordSize);
        // A web-page document gives only its record: the counts are not read, so the page lists
        // stay as they were.
        if (IsWebPage()) {
            ar.Abort();
            return;
        }
        // This library holds no password: a keyed document cannot be read.
        if (Flags() & kDocFlagPassword)
            throw fw::UserException();
        if (HasFormGrid())
            m_formGrid.Serialize(ar);
        m_attachments.Serialize(ar);
        // The three counts are kept in the page arrays until SerializePages, so this has to come
        // before the page streams, in this order.
        m_masterPages.SerializeCount(ar);
        m_bodyPages.SerializeCount(ar);
        m_webPages.SerializeCount(ar);
        LoadObjectStream(kAttribute, [this](fw::Archive& a) { m_attributes.Serialize(a); });
        m_masterPages.SerializePages(true);
        m_bodyPages.SerializePages(true);
        m_webPages.SerializePages(true);
        LoadObjectStream(kAnchoredFrame, [this](fw::Archive& a) { m_anchoredFrames.Serialize(a); });
        LoadObjectStream(kMasterAnchoredFrame, [this](fw::Archive& a) { m_masterAnchoredFrames.Serialize(a); });
        LoadObjectStream(kImageStack, [this](fw::Archive& a) { m_images.Serialize(a); });
    } catch (...) {
        ar.Abort();
        throw;
    }
    ar.Abort();
}

void TC2005Document::Save()
{
    if (!m_root)
        throw fw::UserException();
    PublishRoot published(m_root);
    m_root->SetClass(kCurrentClassId);
    if (m_root->Exists(kContents))
        m_root->DestroyElement(kContents);
    std::unique_ptr<fw::Stream> contents = m_root->CreateStream(kContents);
    fw::Archive ar(contents.get(), fw::Archive::Store, 4096);
    uint8_t header[kCurHeaderLength] = {};
    std::memcpy(header, Signature(10), kSignatureLength);
    // These two numbers are written fresh, not taken over from a loaded file, so the header of a
    // saved document can differ from its source here.
    fw::PutU16(header + 42, 10);
    fw::PutU16(header + 44, 10);
    ar.Write(header, sizeof header);
    // The copy takes the changes, so the flags in memory stay as they are.
    Element record = m_record;
    record.tag = kTagDocumentRecord;
    // Nothing this library writes is keyed.
    record.SetU32(0, record.U32(0) & ~kDocFlagPassword);
    WriteCur(ar, record, kCurDocumentRecordSize);
    if (HasFormGrid())
        m_formGrid.Serialize(ar);
    m_attachments.Serialize(ar);
    m_masterPages.SerializeCount(ar);
    m_bodyPages.SerializeCount(ar);
    m_webPages.SerializeCount(ar);
    ar.Flush();
    SaveObjectStream(kAttribute, [this](fw::Archive& a) { m_attributes.Serialize(a); });
    m_masterPages.SerializePages(false);
    m_bodyPages.SerializePages(false);
    m_webPages.SerializePages(false);
    // Attached files are copied only if a source was set, the list has entries and the source has
    // the storage; if one of these is lacking, the save goes on without them.
    if (m_attachSource && m_attachments.Count() > 0 && m_attachSource->Exists(kAttachFiles)) {
        if (m_root->Exists(kAttachFiles))
            m_root->DestroyElement(kAttachFiles);
        // Read from the source, never created or committed there.
        CopyStorage(*m_attachSource->OpenStorage(kAttachFiles), *m_root->CreateStorage(kAttachFiles));
    }
    SaveObjectStream(kAnchoredFrame, [this](fw::Archive& a) { m_anchoredFrames.Serialize(a); });
    SaveObjectStream(kMasterAnchoredFrame, [this](fw::Archive& a) { m_masterAnchoredFrames.Serialize(a); });
    SaveObjectStream(kImageStack, [this](fw::Archive& a) { m_images.Serialize(a); });
    // The main stream stays open until here. It must be complete before the commit, which an
    // exception further up skips.
    ar.Close();
    m_root->Commit();
}

} // namespace dcmg
