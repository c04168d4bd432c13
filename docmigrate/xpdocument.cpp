/*
 * Turns an XP compound file into records and back. Load reads "Contents" front to back, and what
 * it finds there decides what follows: the document record says whether a form grid comes next and
 * whether a password is needed. The page arrays keep only their counts in "Contents" and call back
 * into the document for each page's own stream. Save emits "Contents" in the same order, so a
 * change to one sequence needs the same change in the other. Both need a root storage set first
 * and publish it while they run.
 */
#include "xpdocument.h"

#include <algorithm>
#include <cstring>

#include "docmigrate.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/prompt.h"
#include "framework/storage/compoundfile.h"
#include "migrate.h"
#include "outside/docstore/docstore.h"
#include "password.h"
#include "version.h"

namespace dcmg {

namespace {

// Shared by every document, since StreamMarker is static. Load sets it back to 0 once it has a
// root, and a failure in one of the last two streams leaves 1 or 2 standing for the caller to read
// before the next Load.
int g_streamMarker = 0;

// Sets the published root storage for as long as it lives.
class PublishRoot {
public:
    // The exchange keeps the root published before, so nested scopes unwind to the outer one, also
    // when an exception leaves Load or Save.
    explicit PublishRoot(fw::Storage* root) : m_previous(std::exchange(PublishedRootStorage(), root)) {}
    ~PublishRoot() { PublishedRootStorage() = m_previous; }

private:
    fw::Storage* m_previous;
};

const QString kContents = QStringLiteral("Contents");
const QString kAttribute = QStringLiteral("Attribute");
const QString kAnchoredFrame = QStringLiteral("Anchored Frame");
const QString kImageStack = QStringLiteral("Image Stack");
const QString kAttachFiles = QStringLiteral("AttachFiles");

} // namespace

// Works depth first: a nested storage is created and filled by a recursive call before the next
// element is looked at. Each level carries its class over as well as its contents.
void CopyStorage(fw::Storage& from, fw::Storage& to)
{
    to.SetClass(from.GetClass());
    for (const fw::ElementInfo& e : from.Elements()) {
        if (e.type == fw::ElementType::Storage) {
            CopyStorage(*from.OpenStorage(e.name), *to.CreateStorage(e.name));
            continue;
        }
        std::unique_ptr<fw::Stream> in = from.OpenStream(e.name);
        std::unique_ptr<fw::Stream> out = to.CreateStream(e.name);
        std::vector<uint8_t> buffer(64 * 1024);
        for (;;) {
            // Only a read of 0 bytes ends the copy, a short one does not. With full reads a stream
            // of 150,000 bytes goes over as 65,536, 65,536 and 18,928.
            const size_t n = in->Read(buffer.data(), buffer.size());
            if (n == 0)
                break;
            out->Write(buffer.data(), n);
        }
    }
}

// ---- image store

void TCXpImgStack::Serialize(fw::Archive& ar)
{
    if (ar.IsLoading()) {
        m_record = ReadXpElement(ar, kTagImageStack, 4);
        m_items.clear();
        for (uint32_t i = 0, n = m_record.U32(0); i < n; ++i) {
            // Only a UserException counts as a damaged picture. Other exceptions leave through
            // Load, where the stream marker still says 2.
            try {
                m_items.push_back(ReadXpElement(ar, kTagImageItem, 56));
            } catch (const fw::UserException&) {
                // The pictures before a damaged one stay; the store ends there.
                ShowMessage(String(kIdsPictureDamaged), QString(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
                break;
            }
        }
        // The stored count must match the items kept: a store of 3 whose third picture is damaged
        // now says 2, so later readers of the record agree with m_items.
        m_record.SetU32(0, uint32_t(m_items.size()));
    } else {
        // A store that was never loaded has no record, so one with a four-byte count is made up.
        // The count is set in a local copy, which leaves m_record untouched by storing.
        XpElement record = m_record.present ? m_record : XpElement{kTagImageStack, std::vector<uint8_t>(4, 0), {}, true};
        record.SetU32(0, uint32_t(m_items.size()));
        WriteXpElement(ar, record, 4, 0);
        for (const XpElement& item : m_items)
            WriteXpElement(ar, item, 56, uint32_t(item.tail.size()));
    }
}

// ---- pages

QString TCXpPageArray::StreamName(int index) const
{
    // Stream names count from 0 while the page records count from 1: the prefix "Master" and index
    // 0 give "MasterPAGE0", whose record number would be 1.
    return QString::fromLatin1(m_prefix) + QStringLiteral("PAGE%1").arg(index);
}

// Needs at least one page in m_pages, which Serialize ensures by refusing a damaged page 0. The
// previous page may itself be a substitute, so several damaged pages in a row all work.
std::unique_ptr<TCXpPage> TCXpPageArray::SubstitutePage(int index) const
{
    const TCXpPage& previous = *m_pages.back();
    auto page = std::make_unique<TCXpPage>();
    page->m_record = previous.m_record;
    // The resize comes before the writes by offset: a previous record of another length would
    // otherwise not be sure to reach bytes 432 and 433.
    page->m_record.fixed.resize(436);
    page->m_record.SetU16(28, uint16_t(index + 1));
    page->m_record.fixed[432] = page->m_record.fixed[433] = 0;
    for (int i = 0; i < 2; ++i) {
        page->m_headerFooter[i].m_record = previous.m_headerFooter[i].m_record;
        page->m_headerFooter[i].m_graphic = std::make_unique<TCXpDrawObj>();
        page->m_headerFooter[i].m_graphic->Reset();
    }
    auto frame = std::make_unique<TCXpFrame>();
    if (!previous.m_main.m_frames.empty()) {
        frame->m_record = previous.m_main.m_frames.front()->m_record;
    } else {
        frame->m_record.tag = kTagFrame;
        frame->m_record.present = true;
    }
    // Brings the record to 124 bytes first, so that the offsets up to 122 cleared below exist even
    // when the frame was started from nothing.
    frame->m_record.fixed.resize(124);
    frame->m_record.SetU32(0, uint32_t(index + 1));
    // Without its shape, presentation frame, record information or content.
    frame->m_record.SetU32(116, 0);
    frame->m_record.fixed[120] = frame->m_record.fixed[121] = frame->m_record.fixed[122] = 0;
    // Clears only the top bit and keeps the other seven: 0x81 becomes 0x01.
    frame->m_record.fixed[113] &= 0x7F;
    page->m_main.m_frames.push_back(std::move(frame));
    return page;
}

void TCXpPageArray::Serialize(fw::Archive& contents)
{
    if (contents.IsStoring()) {
        XpElement count{kTagPageCount, std::vector<uint8_t>(4, 0), {}, true};
        count.SetU32(0, uint32_t(m_pages.size()));
        WriteXpElement(contents, count, 4, 0);
        for (size_t i = 0; i < m_pages.size(); ++i)
            m_doc.WriteObjectStream(StreamName(int(i)), [&](fw::Archive& ar) { m_pages[i]->Serialize(ar); });
        return;
    }
    uint32_t count = ReadXpElement(contents, kTagPageCount, 4).U32(0);
    // Pages past the last page stream the file holds have nothing to substitute for: a count
    // beyond it (a damaged "Contents") stops there instead of making pages without end.
    if (fw::Storage* root = m_doc.RootStorage()) {
        const QString prefix = QString::fromLatin1(m_prefix) + QStringLiteral("PAGE");
        uint32_t streams = 0;
        for (const fw::ElementInfo& e : root->Elements()) {
            if (!e.name.startsWith(prefix))
                continue;
            bool number = false;
            // Names whose rest is not a number are passed over. UINT32_MAX is left out because
            // adding 1 would wrap it to 0.
            const uint32_t index = e.name.mid(prefix.size()).toUInt(&number);
            if (number && index < UINT32_MAX)
                streams = std::max(streams, index + 1);
        }
        // With PAGE0 and PAGE3 present, a count of 5 becomes 4, and pages 1 and 2 go down the
        // substitute path. The lower bound of 1 lets a file without page streams fail on page 0
        // instead of loading with no pages; a stored count of 0 stays 0.
        count = std::min(count, std::max<uint32_t>(streams, 1));
    }
    m_pages.clear();
    for (uint32_t i = 0; i < count; ++i) {
        auto page = std::make_unique<TCXpPage>();
        try {
            if (!m_doc.ReadObjectStream(StreamName(int(i)), [&](fw::Archive& ar) { page->Serialize(ar); }))
                throw fw::UserException();
        } catch (const fw::UserException&) {
            page.reset();
        } catch (const fw::ArchiveException&) {
            page.reset();
        } catch (const fw::FileException&) {
            page.reset();
        }
        // Thrown outside the try above, so a page that marks itself damaged ends the whole load
        // and is not offered for substitution.
        if (page && page->m_damaged)
            throw fw::UserException();
        if (!page) {
            if (i == 0)
                throw fw::UserException();
            if (ShowMessage(String(kIdsDocumentDamaged), QString(), fw::MB_OKCANCEL | fw::MB_ICONEXCLAMATION) != fw::IDOK)
                throw fw::UserException();
            page = SubstitutePage(int(i));
        }
        m_pages.push_back(std::move(page));
    }
}

// ---- the document

TCXpDocument::TCXpDocument() = default;
TCXpDocument::~TCXpDocument() = default;

int TCXpDocument::StreamMarker() { return g_streamMarker; }

// Returns 0 only when there is no root or no callback; a missing stream raises instead. Load must
// have settled m_loadingKeyed and m_key before the first call, because they choose the key given
// to ReadInit.
int TCXpDocument::ReadObjectStream(const QString& name, const std::function<void(fw::Archive&)>& serialize)
{
    if (!serialize || !m_root)
        return 0;
    if (!m_root->Exists(name))
        throw fw::ArchiveException(fw::ArchiveException::Cause::BadSchema, name);
    CZelFile file;
    file.Attach(m_root->OpenStream(name));
    static const uint8_t kNoKey = 0;
    if (!file.ReadInit(1, m_loadingKeyed ? m_key.data() : &kNoKey, m_loadingKeyed ? 8 : 1)) {
        // A stream that cannot be prepared cannot be read as records either.
        ShowMessage(String(kIdsStreamReadInit), QString(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        throw fw::UserException();
    }
    fw::Archive ar(&file, fw::Archive::Load, 4096);
    serialize(ar);
    ar.Abort();
    return 1;
}

int TCXpDocument::WriteObjectStream(const QString& name, const std::function<void(fw::Archive&)>& serialize)
{
    if (!serialize || !m_root)
        return 0;
    // An existing stream is removed first, so nothing of a longer old one can remain behind
    // shorter new content.
    if (m_root->Exists(name))
        m_root->DestroyElement(name);
    CZelFile file;
    file.Attach(m_root->CreateStream(name));
    static const uint8_t kNoKey = 0;
    // Documents this library writes are never keyed.
    if (!file.WriteInit(1, &kNoKey, 1)) {
        ShowMessage(String(kIdsStreamWriteInit), QString(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        throw fw::ArchiveException(fw::ArchiveException::Cause::Generic, name);
    }
    fw::Archive ar(&file, fw::Archive::Store, 4096);
    serialize(ar);
    // The archive writes through the file, so it is closed before the file is.
    ar.Close();
    file.Close();
    return 1;
}

void TCXpDocument::ReadAttributeStream()
{
    ReadObjectStream(kAttribute, [this](fw::Archive& ar) { m_attributes.Serialize(ar); });
}

void TCXpDocument::WriteAttributeStream()
{
    WriteObjectStream(kAttribute, [this](fw::Archive& ar) { m_attributes.Serialize(ar); });
}

int TCXpDocument::Load()
{
    if (!m_root)
        throw fw::UserException();
    PublishRoot published(m_root);
    g_streamMarker = 0;
    if (!m_root->Exists(kContents))
        throw fw::ArchiveException(fw::ArchiveException::Cause::BadSchema, kContents);
    std::unique_ptr<fw::Stream> contents = m_root->OpenStream(kContents);
    fw::Archive ar(contents.get(), fw::Archive::Load, 4096);
    uint8_t header[kXpHeaderLength] = {};
    if (ar.Read(header, sizeof header) != sizeof header)
        throw fw::UserException();
    const int version = GetHeaderVersion(header);
    if (version != 7 && version != 8)
        throw fw::UserException();
    // Whatever a refused check leaves, the document record stays the whole 304 bytes.
    m_record = ReadXpElement(ar, kTagDocumentRecord, kXpDocumentRecordSize);
    // HasFormGrid looks at byte 300 of the document record, so the record has to be read by now.
    // Skipping a grid that is there would leave the archive in the wrong place for the
    // attachments.
    if (HasFormGrid())
        m_formGrid.Serialize(ar);
    m_loadingKeyed = (Flags() & kDocFlagPassword) != 0;
    if (m_loadingKeyed) {
        int accepted;
        {
            ScreenUpdateSuspension suspended;
            PasswordPrompt prompt;
            // The check byte judges the password; the keyed "Attribute" stream confirms it, so a
            // wrong password that happens to give the right byte is one more wrong try.
            accepted = prompt.AskPassword(m_key.data(), m_record.U8(301), [this](const uint8_t* key) {
                if (!m_root->Exists(kAttribute))
                    return false;
                // A file of its own, used just for ReadInit and then dropped; ReadAttributeStream
                // opens the stream again from its start.
                CZelFile probe;
                probe.Attach(m_root->OpenStream(kAttribute));
                return probe.ReadInit(1, key, 8) != 0;
            });
        }
        if (!accepted) {
            // By now the document record and a form grid, if there is one, are already in the
            // members; attributes, attachments and pages are not.
            ar.Abort();
            return 0;
        }
    }
    ReadAttributeStream();
    Progress(10);
    m_attachments.Serialize(ar);
    m_masterPages.Serialize(ar);
    Progress(20);
    m_bodyPages.Serialize(ar);
    Progress(30);
    try {
        // The marker moves before each read and returns to 0 only after both succeed. The handler
        // below leaves it alone, and the pages already read stay in the document.
        g_streamMarker = 1;
        ReadObjectStream(kAnchoredFrame, [this](fw::Archive& a) { m_anchoredFrames.Serialize(a); });
        g_streamMarker = 2;
        ReadObjectStream(kImageStack, [this](fw::Archive& a) { m_images.Serialize(a); });
        g_streamMarker = 0;
    } catch (...) {
        ar.Abort();
        throw;
    }
    Progress(40);
    ar.Abort();
    return 1;
}

int TCXpDocument::Save()
{
    if (!m_root)
        throw fw::UserException();
    PublishRoot published(m_root);
    if (m_root->Exists(kContents))
        m_root->DestroyElement(kContents);
    std::unique_ptr<fw::Stream> contents = m_root->CreateStream(kContents);
    fw::Archive ar(contents.get(), fw::Archive::Store, 4096);
    uint8_t header[kXpHeaderLength];
    MakeXpHeader(header);
    ar.Write(header, sizeof header);
    // The tag is set on a copy, so a record that never came from a file is still written with the
    // right one.
    XpElement record = m_record;
    record.tag = kTagDocumentRecord;
    WriteXpElement(ar, record, kXpDocumentRecordSize, 0);
    if (HasFormGrid())
        m_formGrid.Serialize(ar);
    WriteAttributeStream();
    m_attachments.Serialize(ar);
    m_masterPages.Serialize(ar);
    m_bodyPages.Serialize(ar);
    // The source is touched only if the document still has attachments and the source holds the
    // storage. Without a source the save goes on and writes no "AttachFiles" here.
    if (m_attachSource && m_attachments.Count() > 0 && m_attachSource->Exists(kAttachFiles)) {
        if (m_root->Exists(kAttachFiles))
            m_root->DestroyElement(kAttachFiles);
        // Read from the source, never created or committed there.
        CopyStorage(*m_attachSource->OpenStorage(kAttachFiles), *m_root->CreateStorage(kAttachFiles));
    }
    WriteObjectStream(kAnchoredFrame, [this](fw::Archive& a) { m_anchoredFrames.Serialize(a); });
    WriteObjectStream(kImageStack, [this](fw::Archive& a) { m_images.Serialize(a); });
    ar.Close();
    // Comes last, after the "Contents" archive is closed, so that the commit covers every stream.
    // An exception on the way leaves before this call.
    m_root->Commit();
    return 1;
}

} // namespace dcmg
