#include "doctools/attach.h"

#include <algorithm>
#include <limits>

#include <QFile>
#include <QFileInfo>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "model/elementio.h"
#include "model/modelprompt.h"
#include "outside/docstore/docstore.h"

namespace {

constexpr size_t kBlock = 512;
// The name lengths are 16-bit byte counts.
constexpr qsizetype kMaxNameUnits = std::numeric_limits<uint16_t>::max() / 2;

// Copies from one file to another in blocks until a block comes back short; returns the bytes.
uint64_t CopyBlocks(fw::File& from, fw::File& to)
{
    uint8_t buf[kBlock];
    uint64_t total = 0;
    for (;;) {
        size_t n = from.Read(buf, kBlock);
        if (n)
            to.Write(buf, n);
        total += n;
        if (n < kBlock)
            return total;
    }
}

void CopyStorageInto(fw::Storage& from, fw::Storage& to)
{
    for (const fw::ElementInfo& info : from.Elements()) {
        if (info.type == fw::ElementType::Storage) {
            auto src = from.OpenStorage(info.name);
            auto dst = to.CreateStorage(info.name);
            CopyStorageInto(*src, *dst);
        } else {
            auto src = from.OpenStream(info.name);
            auto dst = to.CreateStream(info.name);
            CopyBlocks(*src, *dst);
        }
    }
}

std::unique_ptr<fw::Storage> OpenOrCreateAttachFiles(fw::Storage& root)
{
    if (root.Exists(TCAttachArray::kStorageName))
        return root.OpenStorage(TCAttachArray::kStorageName);
    return root.CreateStorage(TCAttachArray::kStorageName);
}

bool IsStored(const TCAttachFile& e) { return e.m_size != -1 && !e.m_streamName.isEmpty(); }

bool HasStream(fw::Storage& storage, const QString& name)
{
    for (const fw::ElementInfo& info : storage.Elements())
        if (info.type == fw::ElementType::Stream && info.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The whole file, or nothing when it cannot be read whole or is larger than a record's size can
// state.
std::optional<std::vector<uint8_t>> ReadWhole(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(f.size()));
    char block[kBlock * 32];
    for (;;) {
        const qint64 n = f.read(block, sizeof block);
        if (n < 0 || bytes.size() + size_t(n) > size_t(std::numeric_limits<int32_t>::max()))
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.insert(bytes.end(), block, block + n);
    }
}

// Only a regular file the user chose is copied in: a document could otherwise name any file (a
// key, a device that never ends) to be taken into it at the next save.
bool MayCopyFrom(const TCAttachFile& e) { return !e.m_fromDocument && QFileInfo(e.m_name).isFile(); }

} // namespace

void TCAttachFile::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        const QString name = m_name.left(kMaxNameUnits);
        const QString stream = m_streamName.left(kMaxNameUnits);
        fw::RecordBuffer f(kFixedSize);
        f.I32(0, m_size);
        f.I32(4, m_state);
        f.U16(8, uint16_t(2 * name.size()));
        f.U16(10, uint16_t(2 * stream.size()));
        fw::RecordBuffer tail;
        tail.Utf16(0, name);
        tail.Utf16(2 * size_t(name.size()), stream);
        WriteModelElement(ar, kTag, f, tail.bytes());
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    fw::RecordView f = e.View(), t(e.tail);
    const size_t nameBytes = f.U16(8), streamBytes = f.U16(10);
    // Both texts are whole UTF-16 units and must be in the tail.
    if ((nameBytes | streamBytes) & 1 || !t.Has(0, nameBytes + streamBytes))
        FailModelRead(kIdsReadFailed);
    m_size = f.I32(0);
    m_state = f.I32(4);
    m_name = t.Utf16(0, nameBytes / 2);
    m_streamName = t.Utf16(nameBytes, streamBytes / 2);
}

TCAttachArray::TCAttachArray(CZelDoc* doc) : m_doc(doc) {}

TCAttachArray::~TCAttachArray() = default;

std::unique_ptr<TCAttachArray> TCAttachArray::Clone() const
{
    auto copy = std::make_unique<TCAttachArray>(m_doc);
    for (const auto& e : m_entries)
        copy->Add(std::make_unique<TCAttachFile>(*e));
    return copy;
}

void TCAttachArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        const auto kept = std::count_if(m_entries.begin(), m_entries.end(),
                                        [](const auto& e) { return e->m_state != TCAttachFile::kRemoved; });
        fw::RecordBuffer f(kFixedSize);
        f.U16(0, uint16_t(kept));
        WriteModelElement(ar, kTag, f);
        int n = 0;
        for (const auto& e : m_entries) {
            if (e->m_state == TCAttachFile::kRemoved)
                continue;
            ++n;
            if (!e->m_streamName.isEmpty()) {
                TCAttachFile record = *e;
                record.m_streamName = StreamNameFor(n);
                record.Serialize(ar);
                continue;
            }
            // Not stored yet: the file is read now, and the record names the stream the data step
            // will make of these bytes. The entry itself stays "not stored" until then.
            e->m_data.reset();
            if (MayCopyFrom(*e)) {
                e->m_data = ReadWhole(e->m_name);
                if (!e->m_data) {
                    // There, but not to be had: a save without it would lose it unnoticed.
                    if (!m_doc || !m_doc->m_autoSaving)
                        ShowModelMessage(kIdsWriteFailed);
                    throw fw::UserException();
                }
                e->m_size = int32_t(e->m_data->size());
            }
            e->m_streamName = StreamNameFor(n);
            try {
                e->Serialize(ar);
            } catch (...) {
                e->m_streamName.clear();
                e->m_size = -1;
                throw;
            }
            e->m_streamName.clear();
            e->m_size = -1;
        }
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    const size_t count = e.View().U16(0);
    std::vector<std::unique_ptr<TCAttachFile>> entries;
    for (size_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<TCAttachFile>();
        entry->Serialize(ar);
        entry->m_fromDocument = true;
        entries.push_back(std::move(entry));
    }
    m_entries = std::move(entries);
}

void TCAttachArray::SerializeFiles(fw::Archive& ar, fw::Storage& root)
{
    if (m_pending)
        CopyPendingStorage(root);
    if (ar.IsStoring())
        WriteFiles(root);
    else
        HoldStorage(root);
}

void TCAttachArray::HoldStorage(fw::Storage& root)
{
    try {
        CommitStorage(root);
    } catch (const fw::Exception&) {
        // Attached data that cannot be read is no reason to refuse the document.
        ReleasePendingStorage();
    }
    std::unique_ptr<fw::Storage> held = m_pending ? m_pending->Root() : nullptr;
    for (auto& e : m_entries) {
        if (IsStored(*e) && !(held && HasStream(*held, e->m_streamName))) {
            e->m_size = -1;
            e->m_streamName.clear();
        }
    }
}

void TCAttachArray::WriteFiles(fw::Storage& root)
{
    MoveStreamsAside(root);
    int n = 1;
    for (size_t i = 0; i < m_entries.size();) {
        TCAttachFile& e = *m_entries[i];
        if (e.m_state == TCAttachFile::kRemoved) {
            DeleteFileStream(root, e);
            m_entries.erase(m_entries.begin() + ptrdiff_t(i));
            continue;
        }
        if (e.m_state == TCAttachFile::kAttached)
            WriteFileStream(root, e, n);
        ++n;
        ++i;
    }
}

void TCAttachArray::MoveStreamsAside(fw::Storage& root)
{
    if (!root.Exists(kStorageName))
        return;
    auto files = root.OpenStorage(kStorageName);
    // The streams of kept entries are renamed to File1, File2 … in list order. A document may list
    // them in another order (File2 before File1): renaming one straight onto the other's name
    // would fail every save, so each stream that must move first takes a name of its own.
    std::vector<QString> claimed;
    int n = 1, aside = 1;
    for (auto& e : m_entries) {
        if (e->m_state == TCAttachFile::kRemoved)
            continue;
        const int position = n++;
        if (e->m_state != TCAttachFile::kAttached || !IsStored(*e))
            continue;
        const bool taken = std::any_of(claimed.begin(), claimed.end(), [&](const QString& c) {
            return c.compare(e->m_streamName, Qt::CaseInsensitive) == 0;
        });
        if (taken) {
            // Two entries naming one stream: the first keeps it; the other has no data of its own.
            e->m_size = -1;
            e->m_streamName.clear();
            continue;
        }
        claimed.push_back(e->m_streamName);
        if (e->m_streamName.compare(StreamNameFor(position), Qt::CaseInsensitive) == 0 ||
            !files->Exists(e->m_streamName))
            continue;
        QString temporary;
        do
            temporary = QStringLiteral("~Moving%1").arg(aside++);
        while (files->Exists(temporary));
        files->RenameElement(e->m_streamName, temporary);
        e->m_streamName = temporary;
    }
    files->Commit();
}

void TCAttachArray::DeleteFileStream(fw::Storage& root, TCAttachFile& entry)
{
    if (entry.m_size == -1 && entry.m_streamName.isEmpty())
        return;
    if (entry.m_streamName.isEmpty() || !root.Exists(kStorageName))
        return;
    auto files = root.OpenStorage(kStorageName);
    // A stream that is already gone has nothing left to delete.
    if (!files->Exists(entry.m_streamName))
        return;
    files->DestroyElement(entry.m_streamName);
    files->Commit();
    root.Commit();
}

void TCAttachArray::WriteFileStream(fw::Storage& root, TCAttachFile& entry, int n)
{
    auto files = OpenOrCreateAttachFiles(root);
    const QString target = StreamNameFor(n);
    // Size -1 means the data never reached the document, whatever name the record carries.
    if (IsStored(entry) && HasStream(*files, entry.m_streamName)) {
        if (entry.m_streamName.compare(target, Qt::CaseInsensitive) != 0) {
            // What still has the name belongs to no kept entry (they were moved aside).
            if (files->Exists(target))
                files->DestroyElement(target);
            files->RenameElement(entry.m_streamName, target);
            entry.m_streamName = target;
        }
        files->Commit();
        root.Commit();
        return;
    }

    // Not in the document and nothing read for it (its file had gone when the record was written).
    if (!entry.m_data) {
        entry.m_size = -1;
        entry.m_streamName.clear();
        return;
    }
    // What still has the name belongs to no kept entry (they were moved aside). A failure here
    // fails the save: the record already names this stream.
    if (files->Exists(target))
        files->DestroyElement(target);
    CZelFile out;
    out.Attach(files->CreateStream(target));
    if (!out.WriteInit(1, nullptr, 1))
        throw fw::FileException(fw::FileException::Cause::Generic, target);
    const std::vector<uint8_t>& data = *entry.m_data;
    for (size_t at = 0; at < data.size(); at += kBlock)
        out.Write(data.data() + at, std::min(kBlock, data.size() - at));
    out.Close();
    entry.m_size = int32_t(data.size());
    entry.m_streamName = target;
    entry.m_data.reset();
    files->Commit();
    root.Commit();
}

void TCAttachArray::CommitStorage(fw::Storage& root)
{
    ReleasePendingStorage();
    std::unique_ptr<fw::Storage> files;
    try {
        if (!root.Exists(kStorageName))
            return;
        files = root.OpenStorage(kStorageName);
    } catch (const fw::FileException&) {
        return;
    }
    m_pending = fw::CompoundFile::CreateInMemory();
    try {
        auto pendingRoot = m_pending->Root();
        CopyStorageInto(*files, *pendingRoot);
    } catch (...) {
        ReleasePendingStorage();
        throw;
    }
}

void TCAttachArray::CopyPendingStorage(fw::Storage& root)
{
    if (!m_pending)
        return;
    auto files = OpenOrCreateAttachFiles(root);
    auto pendingRoot = m_pending->Root();
    CopyStorageInto(*pendingRoot, *files);
    files->Commit();
    root.Commit();
}

void TCAttachArray::ReleasePendingStorage()
{
    m_pending.reset();
}

std::vector<TCAttachFile> TCAttachArray::SnapshotEntries() const
{
    std::vector<TCAttachFile> entries;
    for (const auto& e : m_entries)
        entries.push_back(*e);
    return entries;
}

void TCAttachArray::RestoreEntries(const std::vector<TCAttachFile>& entries)
{
    m_entries.clear();
    for (const TCAttachFile& e : entries) {
        auto copy = std::make_unique<TCAttachFile>(e);
        copy->m_data.reset();
        m_entries.push_back(std::move(copy));
    }
}

int TCAttachArray::CountAttachments() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const auto& e) { return e->m_state == TCAttachFile::kAttached; }));
}

TCAttachFile* TCAttachArray::FindByName(const QString& name) const
{
    for (const auto& e : m_entries) {
        if (e->m_state == TCAttachFile::kAttached && e->m_name == name)
            return e.get();
    }
    return nullptr;
}

void TCAttachArray::ExtractTo(const TCAttachFile& entry, const QString& target, fw::Storage* root) const
{
    if (!IsStored(entry)) {
        if (!MayCopyFrom(entry))
            throw fw::FileException(fw::FileException::Cause::FileNotFound, entry.m_name);
        fw::DiskFile source;
        source.Open(entry.m_name, fw::DiskFile::ModeRead);
        fw::DiskFile out;
        out.Open(target, fw::DiskFile::ModeWrite | fw::DiskFile::ModeCreate);
        CopyBlocks(source, out);
        out.Close();
        return;
    }
    if (!root)
        throw fw::FileException(fw::FileException::Cause::FileNotFound, entry.m_streamName);
    auto files = root->OpenStorage(kStorageName);
    CZelFile in;
    in.Attach(files->OpenStream(entry.m_streamName));
    if (!in.ReadInit(1, nullptr, 1))
        throw fw::FileException(fw::FileException::Cause::InvalidFile, entry.m_streamName);
    fw::DiskFile out;
    out.Open(target, fw::DiskFile::ModeWrite | fw::DiskFile::ModeCreate);
    CopyBlocks(in, out);
    out.Close();
}
