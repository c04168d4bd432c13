#include "doctools/attach.h"

#include <algorithm>
#include <limits>

#include <QFileInfo>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "model/elementio.h"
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
            // Not stored yet: the record names the stream the data step will make. The entry
            // itself stays "not stored" so that the data step copies the file in.
            e->m_streamName = StreamNameFor(n);
            if (MayCopyFrom(*e))
                e->m_size = int32_t(std::min<qint64>(QFileInfo(e->m_name).size(), std::numeric_limits<int32_t>::max()));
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
    // Size -1 means the data never reached the document, whatever name the record carries; a
    // named stream that is missing is copied in again rather than renamed. An empty file read
    // from a document keeps its (empty) stream, since its source is not read again.
    if ((entry.m_size != 0 || entry.m_fromDocument) && IsStored(entry) && files->Exists(entry.m_streamName)) {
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

    if (!MayCopyFrom(entry)) {
        entry.m_size = -1;
        entry.m_streamName.clear();
        return;
    }
    try {
        CZelFile out;
        out.Attach(files->CreateStream(target));
        if (!out.WriteInit(1, nullptr, 1))
            throw fw::FileException(fw::FileException::Cause::Generic, target);
        fw::DiskFile source;
        source.Open(entry.m_name, fw::DiskFile::ModeRead);
        const uint64_t copied = CopyBlocks(source, out);
        source.Close();
        out.Close();
        entry.m_size = int32_t(std::min<uint64_t>(copied, std::numeric_limits<int32_t>::max()));
        entry.m_streamName = target;
    } catch (const fw::Exception&) {
        // The stream is abandoned and the entry stays "not stored", so that the next save tries
        // again; the save of the document goes on without a message.
        entry.m_size = -1;
        entry.m_streamName.clear();
        try {
            if (files->Exists(target))
                files->DestroyElement(target);
        } catch (const fw::Exception&) {
        }
        return;
    }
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
