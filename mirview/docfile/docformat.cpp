// The document's compound file: "Contents" (header, document record, form grid, attachment list,
// page counts), "Attribute", the page streams, the anchored-frame lists, the image store and the
// attached files. Every stream but "Contents" goes through CZelFile, keyed when the document has
// a password.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include "docfile/zeldoc.h"
#include "undo/undomanager.h"
#include "docfile/summaryinfo.h"
#include "dialogs/bullet.h"
#include "doctools/attach.h"
#include "doctools/docpassword.h"
#include "framework/prompt.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "model/fonttable.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/labelsheet.h"
#include "model/modelprompt.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/paraatt.h"
#include "model/scriptlist.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "outside/docstore/docstore.h"
#include "pictures/imgstack.h"
#include "present/presentobj.h"
#include "print/forminfo.h"
#include "tableedit/tablemanager.h"

namespace {

// Saving writes the first signature; loading accepts all three. The text is 37 characters long, so
// zeros fill the end of its 40-byte field. The version digits stand at indexes 17, 19 and 20.
constexpr char kSignature901[] = "ORVANTA Zelmirth 9.01 Document File\x07\x1A";
constexpr char kSignature900[] = "ORVANTA Zelmirth 9.00 Document File\x07\x1A";
constexpr char kSignature500[] = "ORVANTA Zelmirth 5.00 Document File\x07\x1A";
constexpr size_t kSignatureField = 40;
constexpr uint16_t kNodeFormatLevel = 10;
// Stored at header offset 44. On loading, a level above 12 can raise the newer-version notice, and
// one below 11 marks the file as low level.
constexpr uint16_t kFormatLevel = 12;
constexpr size_t kRecordStringUnits = 260; // 259 characters and the terminating zero

// The root storage's class id, as stored (little-endian GUID fields).
constexpr fw::ClassId kRootClassId = {0x51, 0x4A, 0x2F, 0xDE, 0xDA, 0xB5, 0x94, 0x48,
                                      0x94, 0xB8, 0x8A, 0xAE, 0x75, 0xE2, 0x86, 0xAD};

// How many bytes WriteAll may write before its pretended full disk; a negative value means no
// fault. The whole process shares it, so it stays in force for later saves until it is set again.
qint64 g_saveFaultAfter = -1;

// Writes the bytes to the file; 0, or the errno of the write that failed. The test fault makes
// the disk fill up after its count of bytes.
int WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    // QSaveFile's handle() gives -1 when it has no descriptor to offer.
    if (fd < 0)
        return EBADF;
    size_t done = 0;
    while (done < bytes.size()) {
        size_t chunk = bytes.size() - done;
        // With a fault at 512, the first write is cut to 512 bytes and the next round returns
        // ENOSPC; with a fault at 0, nothing is written.
        if (g_saveFaultAfter >= 0) {
            if (size_t(g_saveFaultAfter) <= done)
                return ENOSPC;
            chunk = std::min(chunk, size_t(g_saveFaultAfter) - done);
        }
        // A write may take fewer bytes than it was given, so the loop goes on from what was taken.
        const ssize_t n = ::write(fd, bytes.data() + done, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Neither progress nor an error would make the loop spin for ever, so it counts as a full
        // disk.
        if (n == 0)
            return ENOSPC;
        done += size_t(n);
    }
    return 0;
}

bool SignatureIs(const uint8_t* field, const char* text)
{
    // Compared as NUL-terminated strings; the field always ends in a zero.
    return std::strncmp(reinterpret_cast<const char*>(field), text, kSignatureField) == 0;
}

} // namespace

// Returns 0 when there is no storage or no writer; later failures come out as exceptions,
// including those the writer throws. WriteAttributeStream turns them into 0, while
// WriteContentsStream turns them into a message and a user exception.
int CZelDoc::WriteObjectStream(const QString& name, const std::function<void(fw::Archive&)>& write)
{
    if (!write || !m_storage)
        return 0;
    std::unique_ptr<fw::Stream> stream;
    try {
        // A stream of that name is removed first, so a shorter new one can't keep the tail of the
        // old.
        if (m_storage->Exists(name))
            m_storage->DestroyElement(name);
        stream = m_storage->CreateStream(name);
    } catch (const fw::FileException&) {
        throw fw::ArchiveException(fw::ArchiveException::Cause::BadSchema, name);
    }
    static const uint8_t kNoKey = 0;
    // ReadObjectStream makes the same choice from the same flag: eight digest bytes with a
    // password, one byte without. Flag and digest must not change between the streams of one save,
    // or no single password would open them.
    const bool keyed = (m_flags & kPassword) != 0;
    CZelFile file;
    file.Attach(std::move(stream));
    if (!file.WriteInit(1, keyed ? m_passwordDigest : &kNoKey, keyed ? 8 : 1))
        throw fw::ArchiveException(fw::ArchiveException::Cause::Generic, name);
    fw::Archive ar(&file, fw::Archive::Store, 4096, this);
    write(ar);
    // The archive buffers, so it closes before the file that its last bytes have to pass through.
    ar.Close();
    file.Close();
    return 1;
}

// Returns 0 for a missing stream, a refused key or damaged content, and the caller decides whether
// that matters: LoadContents passes over it for the attributes and shows a message for the image
// store and the frame lists. Nothing is rolled back, so objects read before the damage stay
// loaded.
int CZelDoc::ReadObjectStream(const QString& name, const std::function<void(fw::Archive&)>& read)
{
    if (!read || !m_storage || !m_storage->Exists(name))
        return 0;
    std::unique_ptr<fw::Stream> stream = m_storage->OpenStream(name);
    static const uint8_t kNoKey = 0;
    // The flags and the digest must be in place already, which is why LoadContents reads the
    // document record and settles the password before it comes here.
    const bool keyed = (m_flags & kPassword) != 0;
    CZelFile file;
    file.Attach(std::move(stream));
    if (!file.ReadInit(1, keyed ? m_passwordDigest : &kNoKey, keyed ? 8 : 1))
        return 0;
    fw::Archive ar(&file, fw::Archive::Load, 4096, this);
    try {
        read(ar);
    } catch (const fw::Exception&) {
        ar.Abort();
        return 0;
    } catch (const fw::RecordError&) {
        // A record shorter than its reader expects is a damaged stream, not a program fault.
        ar.Abort();
        return 0;
    }
    ar.Abort();
    return 1;
}

// The objects follow one another with no name or length written between them here, so
// ReadAttributeStream must call them in this same order. Adding or moving one on one side alone
// makes what follows it be read from the wrong place.
int CZelDoc::WriteAttributeStream()
{
    try {
        return WriteObjectStream(QStringLiteral("Attribute"), [this](fw::Archive& ar) {
            m_pagination->Serialize(ar);
            m_typeset->Serialize(ar);
            m_fonts->Serialize(ar);
            m_paraAtts->Serialize(ar);
            m_textAtts->Serialize(ar);
            // The style table writes by its save mode, so the document mode is set for this one
            // call and the earlier mode is put back.
            const uint8_t mode = m_styles->GetSaveMode();
            m_styles->SetSaveMode(TCStyleAttArray::kSaveDocument);
            m_styles->Serialize(ar);
            m_styles->SetSaveMode(mode);
            m_fields->Serialize(ar);
            m_grapAtt->Serialize(ar);
            m_bullets->Serialize(ar);
            if (m_embedded) {
                // A container shows an embedded document from its top-left corner at full size.
                const int32_t scrollX = m_zelOp->m_scrollX, scrollY = m_zelOp->m_scrollY;
                const int16_t zoom = m_zelOp->m_zoom;
                // The view values are changed in the object itself for the length of the call and
                // then put back, so the open view keeps its position. With an embed offset of 0,
                // the stored scroll is one millimetre.
                m_zelOp->m_scrollX = TCVectorArray::kOneMm + m_embedOffset[0];
                m_zelOp->m_scrollY = TCVectorArray::kOneMm + m_embedOffset[1];
                m_zelOp->m_zoom = 100;
                m_zelOp->Serialize(ar);
                m_zelOp->m_scrollX = scrollX;
                m_zelOp->m_scrollY = scrollY;
                m_zelOp->m_zoom = zoom;
            } else {
                m_zelOp->Serialize(ar);
            }
            m_tableManager->SerializeIdCounter(ar);
            m_label->Serialize(ar);
            m_scriptList->Serialize(ar);
            m_presentObj->Serialize(ar);
        });
    } catch (const fw::Exception&) {
        return 0;
    }
}

// Follows the order of WriteAttributeStream. When the stream is missing, no table is touched and a
// new document's values remain; when it is damaged part-way, the tables before the damage are
// loaded and those after it are not.
int CZelDoc::ReadAttributeStream()
{
    return ReadObjectStream(QStringLiteral("Attribute"), [this](fw::Archive& ar) {
        m_pagination->Serialize(ar);
        m_typeset->Serialize(ar);
        m_fonts->Serialize(ar);
        m_paraAtts->Serialize(ar);
        m_textAtts->Serialize(ar);
        // Stored styles are merged into the document's, which keeps its built-ins.
        TCStyleAttArray stored;
        stored.SetSaveMode(2);
        stored.Serialize(ar);
        // The merge is given the font table read a few steps earlier, so fonts have to come before
        // styles in the stream.
        m_styles->MergeTable(m_fonts.get(), stored, true);
        m_fields->Serialize(ar);
        m_grapAtt->Serialize(ar);
        m_bullets->Serialize(ar);
        m_zelOp->Serialize(ar);
        m_tableManager->SerializeIdCounter(ar);
        m_label->Serialize(ar);
        m_scriptList->Serialize(ar);
        m_presentObj->Serialize(ar);
    });
}

// m_summaryInfo is a plain pointer to the object that m_ownedSummaryInfo holds. Replacing the
// owner destroys its former object, so the pointer is set again at once. A save comes here when
// the document has no summary, a load when the stored one can't be read.
void CZelDoc::NewSummaryInformation()
{
    m_ownedSummaryInfo = std::make_unique<TCSummaryInfo>(GetUserInfoName());
    m_summaryInfo = m_ownedSummaryInfo.get();
    m_summaryInfo->StartEditTimer();
    m_summaryInfo->SetCreateTime();
    m_summaryInfo->SetPageCount(1);
}

// ReadDocumentRecord takes the fields from these same offsets, so none may move. The string has
// 260 units of two bytes from offset 44, that is 520 bytes, which puts the next field at 564. The
// password's check byte is kept here, in the plain "Contents", because opening needs it before a
// keyed stream can be read.
void CZelDoc::WriteDocumentRecord(fw::Archive& ar)
{
    ElementPtr e = NewElement(kDocumentRecordTag, kDocumentRecordSize);
    // Provides the fixed part that the finished record is copied into below.
    AllocElementParts(e.get());
    fw::RecordBuffer r(kDocumentRecordSize);
    // Every document this program opens is read-only for the session; only the document's own
    // read-only setting (with its second-word mark) belongs in the file.
    r.U32(0, (m_flags2 & kOwnReadOnly) ? m_flags : (m_flags & ~kReadOnly));
    r.U32(4, m_flags2);
    r.I32(8, m_nextFrameId);
    r.I32(12, m_backgroundKey);
    r.U32(16, m_backgroundColor);
    r.I32(20, m_recordRect.left);
    r.I32(24, m_recordRect.top);
    r.I32(28, m_recordRect.right);
    r.I32(32, m_recordRect.bottom);
    r.Bytes(36, m_pageNumberField, 4);
    r.I16(40, m_pendingLayoutPage);
    // Longer strings are cut to the 259 characters the record holds, keeping the zero.
    r.Utf16z(44, m_recordString.left(qsizetype(kRecordStringUnits - 1)), kRecordStringUnits);
    r.U8(564, m_formInfo ? 1 : 0);
    r.U8(565, m_passwordCheck);
    r.U8(566, m_recordByte);
    std::memcpy(e->fixed, r.data(), kDocumentRecordSize);
    TWriteElement(ar, e.get());
}

// An unreadable record is reported here and ends the load with a user exception, which
// LoadFromStorage takes to mean that the user has been told.
void CZelDoc::ReadDocumentRecord(fw::Archive& ar)
{
    ElementPtr e = NewElement(kDocumentRecordTag, kDocumentRecordSize);
    if (!TReadElement(ar, e.get()) || !e->fixed) {
        ShowModelMessage(kRecordUnreadableMessage);
        throw fw::UserException();
    }
    const fw::RecordView r(e->fixed, kDocumentRecordSize);
    // Replaces the whole flag word; from here on kPassword says whether the object streams are
    // keyed.
    m_flags = r.U32(0);
    m_flags2 = r.U32(4);
    m_nextFrameId = r.I32(8);
    m_backgroundKey = r.I32(12);
    m_backgroundColor = r.U32(16);
    m_recordRect = {r.I32(20), r.I32(24), r.I32(28), r.I32(32)};
    r.Bytes(36, m_pageNumberField, 4);
    m_pendingLayoutPage = r.I16(40);
    m_recordString = r.Utf16z(44, kRecordStringUnits);
    m_passwordCheck = r.U8(565);
    m_recordByte = r.U8(566);
    LoadContext& context = GetLoadContext();
    // lowFormatLevel comes from the header, so LoadContents sets it before calling this. A file at
    // level 11 or higher is not marked, whatever its conversion flags say.
    if (context.lowFormatLevel && (m_flags2 & (kConvertedOld | kConvertedOldLayout)))
        context.convertedDocument = true;
    if (r.U8(564) == 1) {
        m_formInfo = std::make_unique<TCFormInfo>();
        m_formInfo->Serialize(ar);
    } else {
        m_formInfo.reset();
    }
}

// LoadContents reads in the order used here, so the two change together. The record directly
// follows the header because its flags decide the keying, and the page counts come before the
// pages. A load reports a bad image store or frame list and goes on; a save stops at one it can't
// write.
void CZelDoc::WriteContentsStream(fw::Archive& ar)
{
    fw::RecordBuffer header(kHeaderSize);
    // The array has 38 bytes with its terminating zero, and 37 are copied.
    header.Bytes(0, kSignature901, sizeof(kSignature901) - 1);
    header.U16(40, 0);
    header.U16(42, kNodeFormatLevel);
    header.U16(44, kFormatLevel);
    header.U16(46, 0); // the writer's build number; this program carries none
    header.U8(48, (m_flags2 & kConvertedOldLayout) ? 1 : 0);
    ar.Write(header.data(), kHeaderSize);

    SetRedrawSuspended(1);
    WriteDocumentRecord(ar);
    m_attachments->Serialize(ar);
    m_masterPages->SerializeCount(ar);
    m_bodyPages->SerializeCount(ar);
    m_webPages->SerializeCount(ar);
    ar.Flush();

    WriteAttributeStream();
    RenewMergeData();
    m_masterPages->Serialize(ar);
    m_bodyPages->Serialize(ar);
    m_webPages->Serialize(ar);
    if (m_storage)
        m_attachments->SerializeFiles(ar, *m_storage);

    struct ObjectStream {
        const char* name;
        std::function<void(fw::Archive&)> write;
        int failedMessage;
    };
    const ObjectStream streams[] = {
        {"Anchored Frame", [this](fw::Archive& a) { m_bodyAnchored->Serialize(a); }, kFrameListUnwritableMessage},
        {"Master Anchored Frame", [this](fw::Archive& a) { m_masterAnchored->Serialize(a); },
         kFrameListUnwritableMessage},
        {"Image Stack", [this](fw::Archive& a) { m_imgStack->Serialize(a); }, kImageStackUnwritableMessage},
    };
    for (const ObjectStream& s : streams) {
        bool ok = false;
        try {
            // A zero result, which WriteObjectStream gives when there is no storage, counts as a
            // failure just as an exception does, so none of these streams can be left out
            // silently.
            ok = WriteObjectStream(QString::fromLatin1(s.name), s.write) != 0;
        } catch (const fw::Exception&) {
            ok = false;
        }
        if (!ok) {
            ShowModelMessage(s.failedMessage);
            throw fw::UserException();
        }
    }
    if (m_storage) {
        if (!m_summaryInfo)
            NewSummaryInformation();
        // The summary stream is never keyed: a document with a password shows no picture of its
        // first page there.
        if (m_flags & kPassword)
            m_summaryInfo->SetThumbnail(nullptr);
        m_summaryInfo->WriteToStorage(*m_storage);
    }
}

// A password given in advance is tried without a dialog, and a mismatch returns false. Otherwise
// the user is asked: 1 means the digest has been accepted, 0 that the password was wrong, and
// another answer ends the load without a notice. Both refusals throw instead of returning.
bool CZelDoc::CheckOpenPassword()
{
    if (!m_openPassword.isEmpty()) {
        QByteArray bytes = CDocPassword::PasswordBytes(m_openPassword);
        uint8_t digest[8] = {};
        uint8_t check = 0;
        // The digest goes into a local buffer first, so m_passwordDigest changes only on a match.
        // The check is a single byte, so a match is provisional until KeyOpensAttributeStream has
        // tried the key.
        const bool match = CDocPassword::MakeDigest(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()), digest, &check) && check == m_passwordCheck;
        bytes.fill(0);
        if (match) {
            std::memcpy(m_passwordDigest, digest, sizeof digest);
            return true;
        }
        // No exception is thrown on this path: LoadContents returns early and LoadFromStorage
        // finds this flag.
        GetLoadContext().passwordFailed = true;
        return false;
    }
    CDocPassword password;
    const int answer = password.AskOnOpen(m_passwordDigest, m_passwordCheck);
    if (answer == 1)
        return true;
    // Set for a cancelled dialog as well, so LoadFromStorage counts the failure as reported in
    // both cases.
    m_passwordRefused = 1;
    if (answer == 0)
        ShowResourceMessage(CDocPassword::kIdsWrongPassword, CDocPassword::kIdsWrongCaption, fw::MB_OK | fw::MB_ICONSTOP);
    throw fw::ArchiveException(fw::ArchiveException::Cause::Generic);
}

// Needs the digest that CheckOpenPassword has just set. Without an "Attribute" stream there is
// nothing to try the key on, so it is accepted. A refused key ends as it does there: false for a
// password given in advance, a notice and an exception for a typed one.
bool CZelDoc::KeyOpensAttributeStream()
{
    // One wrong password in 256 has the right check byte; the keyed stream's authentication tells
    // it apart before its garbage is read as the document.
    if (!m_storage || !m_storage->Exists(QStringLiteral("Attribute")))
        return true;
    CZelFile file;
    file.Attach(m_storage->OpenStream(QStringLiteral("Attribute")));
    if (file.ReadInit(1, m_passwordDigest, 8))
        return true;
    std::memset(m_passwordDigest, 0, sizeof m_passwordDigest);
    if (!m_openPassword.isEmpty()) {
        GetLoadContext().passwordFailed = true;
        return false;
    }
    m_passwordRefused = 1;
    ShowResourceMessage(CDocPassword::kIdsWrongPassword, CDocPassword::kIdsWrongCaption, fw::MB_OK | fw::MB_ICONSTOP);
    throw fw::ArchiveException(fw::ArchiveException::Cause::Generic);
}

// The header decides whether the file is taken at all, and the record supplies the flags and check
// byte for the password step. After a wrong password given in advance, this returns normally with
// just the header and record loaded, so a normal return alone doesn't mean success.
void CZelDoc::LoadContents(fw::Archive& ar)
{
    uint8_t header[kHeaderSize] = {};
    ar.Read(header, kHeaderSize); // a short stream leaves zeros
    // Makes the comparison stop inside the field. A stream of ten bytes gives "ORVANTA Ze", which
    // matches no signature, so short files are refused here too.
    header[kSignatureField - 1] = 0;
    const fw::RecordView h(header, kHeaderSize);
    m_writerBuild = h.U16(46);
    LoadContext& context = GetLoadContext();
    const bool is900 = SignatureIs(header, kSignature900);
    if (!is900 && !SignatureIs(header, kSignature901) && !SignatureIs(header, kSignature500)) {
        ShowModelMessage(kSignatureRefusedMessage);
        throw fw::UserException();
    }
    context.nineHundredSignature = is900;
    context.lowFormatLevel = h.U16(44) < 11;
    context.newerVersionStop = false;
    // The question is put only above level 12 and only if a handler is installed; without one, a
    // level 13 file loads on. Serialize leaves newerVersionStop set, so the caller can tell this
    // ending from others.
    if (h.U16(44) > kFormatLevel && GetServices().newerVersionNotice && GetServices().newerVersionNotice()) {
        context.newerVersionStop = true;
        throw fw::UserException();
    }
    m_nodeFormatLevel = h.U16(42);

    ReadDocumentRecord(ar);
    SetRedrawSuspended(1);
    // The order matters: the first call sets the digest that the second one tries on the stream.
    if ((m_flags & kPassword) && (!CheckOpenPassword() || !KeyOpensAttributeStream()))
        return;
    m_attachments->Serialize(ar);
    m_masterPages->SerializeCount(ar);
    m_bodyPages->SerializeCount(ar);
    m_webPages->SerializeCount(ar);

    // The result is not looked at, so a document without this stream still opens, with default
    // attributes.
    ReadAttributeStream();
    RenewMergeData();
    m_masterPages->Serialize(ar);
    m_bodyPages->Serialize(ar);
    m_webPages->Serialize(ar);
    if (m_storage)
        m_attachments->SerializeFiles(ar, *m_storage);

    if (!ReadObjectStream(QStringLiteral("Image Stack"), [this](fw::Archive& a) { m_imgStack->Serialize(a); }))
        ShowModelMessage(kImageStackUnreadableMessage);
    if (!ReadObjectStream(QStringLiteral("Anchored Frame"), [this](fw::Archive& a) { m_bodyAnchored->Serialize(a); }))
        ShowModelMessage(kFrameListUnreadableMessage, {100});
    if (!ReadObjectStream(QStringLiteral("Master Anchored Frame"),
                          [this](fw::Archive& a) { m_masterAnchored->Serialize(a); }))
        ShowModelMessage(kFrameListUnreadableMessage, {200});

    // Read into a separate object, so a failed read leaves nothing half filled in the document.
    auto summary = std::make_unique<TCSummaryInfo>();
    if (m_storage && summary->ReadFromStorage(*m_storage)) {
        m_ownedSummaryInfo = std::move(summary);
        m_summaryInfo = m_ownedSummaryInfo.get();
    } else {
        NewSummaryInformation();
    }
    // New ids must not collide with the ids present, whatever the stored counter says.
    m_nextFrameId = std::max(m_nextFrameId, LargestFrameId());
    // Comes last because it needs the image store as well as the pages and frames that use it.
    RebuildImageReferences();
}

void CZelDoc::RebuildImageReferences()
{
    if (!GetServices().collectImageUsers)
        return;
    std::vector<std::pair<int32_t, bool>> users;
    GetServices().collectImageUsers(*this, users);
    // The background picture is named by the document's own record, so it is added to the users
    // separately.
    if (m_flags & kBackgroundPicture)
        users.emplace_back(m_backgroundKey, true);
    m_imgStack->RebuildReferences(users);
}

// The three context flags describe the file being loaded and are cleared on success and on failure
// alike, so they can't colour the next load. The exception itself goes on to the caller.
void CZelDoc::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        WriteContentsStream(ar);
        return;
    }
    LoadContext& context = GetLoadContext();
    try {
        LoadContents(ar);
    } catch (...) {
        context.nineHundredSignature = context.lowFormatLevel = context.convertedDocument = false;
        throw;
    }
    context.nineHundredSignature = context.lowFormatLevel = context.convertedDocument = false;
}

bool CZelDoc::SerializeToMemory(std::vector<uint8_t>& bytes)
{
    m_saveFailureReported = false;
    // The data step renames, stores and drops attachments as it writes; a failed write must not
    // leave the list describing a file that was never made.
    const std::vector<TCAttachFile> attachments = m_attachments->SnapshotEntries();
    fw::Storage* previous = m_storage;
    try {
        std::unique_ptr<fw::CompoundFile> cf = fw::CompoundFile::CreateInMemory();
        std::unique_ptr<fw::Storage> root = cf->Root();
        root->SetClass(kRootClassId);
        std::unique_ptr<fw::Stream> contents = root->CreateStream(QStringLiteral("Contents"));
        // The writers find their target through m_storage, so it points at the new file during the
        // save. The root dies with this block, so the former storage is put back on both ways out.
        m_storage = root.get();
        fw::Archive ar(contents.get(), fw::Archive::Store, 4096, this);
        Serialize(ar);
        // The archive and then the stream are finished before the commit, and the bytes are taken
        // after it.
        ar.Close();
        m_storage = previous;
        contents.reset();
        cf->Commit();
        // What this copy holds is the attached data from now on, whatever becomes of the file.
        m_attachments->CommitStorage(*root);
        bytes = cf->ToBytes();
        return true;
    } catch (const fw::Exception& e) {
        m_storage = previous;
        m_attachments->RestoreEntries(attachments);
        // The writer that threw a user exception told the user already.
        m_saveFailureReported = dynamic_cast<const fw::UserException*>(&e) != nullptr;
        return false;
    }
}

// When this returns false, m_saveFailedForSpace marks a lack of disk space and
// m_saveFailureReported a failure the user has already seen.
bool CZelDoc::SaveToCompoundFile(const QString& path)
{
    m_saveFailedForSpace = false;
    // The file is built in memory and replaces the old one only when complete, so a failed save
    // never leaves the previous document damaged or emptied.
    std::vector<uint8_t> bytes;
    if (!SerializeToMemory(bytes))
        return false;
    // The old file stays until the new one is complete, so the new one needs its whole size
    // free beside it.
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    // A volume that can't tell its free space is not refused; the write itself then finds out.
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < qint64(bytes.size())) {
        m_saveFailedForSpace = true;
        return false;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Written to the descriptor directly, because the errno is needed to tell a full disk or quota
    // from other errors.
    const int error = WriteAll(out.handle(), bytes);
    if (error) {
        m_saveFailedForSpace = error == ENOSPC || error == EDQUOT;
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return false;
    // Embedded items that undo records hold out of the document are kept beside it, in the
    // history's own scratch file (none while the history holds none).
    if (m_undoManager)
        m_undoManager->SaveKeptItems();
    return true;
}

void CZelDoc::SetSaveFaultForTesting(qint64 failAfterBytes)
{
    g_saveFaultAfter = failAfterBytes;
}

bool CZelDoc::LoadFromCompoundFile(const QString& path)
{
    try {
        std::unique_ptr<fw::CompoundFile> cf = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
        std::unique_ptr<fw::Storage> root = cf->Root();
        return LoadFromStorage(*root);
    } catch (const fw::Exception&) {
        return false;
    }
}

// On failure, m_loadFailureReported tells the caller whether to stay silent. It is true after a
// user exception, a password refusal or a failed embedded item, and false for a missing "Contents"
// or plain damage.
bool CZelDoc::LoadFromStorage(fw::Storage& root)
{
    m_loadFailureReported = false;
    GetLoadContext().embeddedItemFailed = false;
    try {
        if (!root.Exists(QStringLiteral("Contents")))
            return false;
        std::unique_ptr<fw::Stream> contents = root.OpenStream(QStringLiteral("Contents"));
        // Borrowed for the length of the load; the ways out below set it back to null, so the
        // document keeps no pointer to a storage it doesn't own.
        m_storage = &root;
        fw::Archive ar(contents.get(), fw::Archive::Load, 4096, this);
        try {
            Serialize(ar);
        } catch (...) {
            ar.Abort();
            throw;
        }
        ar.Abort();
        m_storage = nullptr;
        // The load context is shared between documents, so the flag is cleared once seen;
        // otherwise the next load would fail because of it.
        if (GetLoadContext().passwordFailed) {
            GetLoadContext().passwordFailed = false;
            m_loadFailureReported = true;
            return false;
        }
        if (std::exchange(GetLoadContext().embeddedItemFailed, false)) {
            m_loadFailureReported = true;
            return false;
        }
        return true;
    } catch (const fw::UserException&) {
        // The reader told the user already.
        m_storage = nullptr;
        m_loadFailureReported = true;
        return false;
    } catch (const fw::Exception&) {
        // A refused or cancelled password arrives here as a plain archive exception, and
        // m_passwordRefused tells it from damage.
        m_loadFailureReported = m_passwordRefused != 0;
        m_storage = nullptr;
        return false;
    } catch (const fw::RecordError&) {
        m_storage = nullptr;
        return false;
    }
}
