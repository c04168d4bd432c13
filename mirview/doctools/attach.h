// Files attached to a document: the list kept in the "Contents" stream and the file data kept in
// the "AttachFiles" storage of the document's compound file, one stream per attachment.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

namespace fw {
class Archive;
class CompoundFile;
class Storage;
} // namespace fw
class CZelDoc;

// TCAttachFile: one attachment. Its data is in the document when it has a size and a stream name;
// size -1 and no stream name mean it is still copied in from its source file at the next save.
class TCAttachFile {
public:
    static constexpr uint32_t kTag = 0x11011101;
    static constexpr uint32_t kFixedSize = 12;
    static constexpr int kIdsReadFailed = 9657;

    enum State : int32_t { kFresh = 0, kAttached = 1, kRemoved = 2 };

    // Writes or reads the entry's record by the archive's direction. A record that cannot be read
    // shows its message and throws fw::UserException.
    void Serialize(fw::Archive& ar);

    int32_t m_size = -1;
    int32_t m_state = kFresh;
    QString m_name;       // full path of the source file; identifies the attachment
    QString m_streamName; // its stream in "AttachFiles"; empty while not stored
    // Read from a document rather than added by the user: its name came with the file, so the
    // file it names is never read into a document behind the user's back.
    bool m_fromDocument = false;
    // While a save is written: the source file's bytes, read once when the entry's record is
    // written, so that the record and the stream always agree.
    std::optional<std::vector<uint8_t>> m_data;
};

// TCAttachArray: the document's attachments (it owns them), and the held copy of "AttachFiles":
// the attached data as the document was opened with it or last wrote it, which every save
// carries into the file it writes. Nothing is read again from the file the document came from,
// so deleting or replacing that file changes nothing. The document's root storage is handed in
// by the caller, since the file side of the document owns it. The attachment dialog comes with
// the dialogs.
class TCAttachArray {
public:
    static constexpr uint32_t kTag = 0x11011100;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kIdsReadFailed = 9658;
    // An attached file that exists cannot be read whole into the document: the save fails.
    static constexpr int kIdsWriteFailed = 9659;
    static inline const QString kStorageName = QStringLiteral("AttachFiles");

    explicit TCAttachArray(CZelDoc* doc = nullptr);
    ~TCAttachArray();
    TCAttachArray(const TCAttachArray&) = delete;
    TCAttachArray& operator=(const TCAttachArray&) = delete;

    CZelDoc* GetDocument() const { return m_doc; }
    size_t GetSize() const { return m_entries.size(); }
    TCAttachFile* GetAt(size_t i) const { return i < m_entries.size() ? m_entries[i].get() : nullptr; }
    void Add(std::unique_ptr<TCAttachFile> entry) { m_entries.push_back(std::move(entry)); }
    // A working copy for the same document, each entry copied field by field.
    std::unique_ptr<TCAttachArray> Clone() const;

    // The list record and the entries' records. Storing writes the kept entries (not removed)
    // with the stream names they will have after the data step, and reads each file not stored
    // yet; a file that is there but cannot be read whole shows kIdsWriteFailed and throws
    // fw::UserException, so the save fails and the previous file stays.
    void Serialize(fw::Archive& ar);
    // After the pages. Storing: the held copy of "AttachFiles" goes into the file, then the data
    // step. Loading: the file's "AttachFiles" is held (HoldStorage).
    void SerializeFiles(fw::Archive& ar, fw::Storage& root);
    // Keeps a copy of the storage's "AttachFiles" as the attached data; an entry whose stream it
    // does not hold has no data in the document (size -1, no stream name).
    void HoldStorage(fw::Storage& root);
    // The data step: removed entries lose their streams and leave the list; kept entries are
    // renamed to File1, File2, ... in list order, and new ones copied in from their source files.
    void WriteFiles(fw::Storage& root);
    // Before the renaming: streams that must move to another number first take names of their
    // own, so no rename lands on a stream still in use.
    void MoveStreamsAside(fw::Storage& root);
    void DeleteFileStream(fw::Storage& root, TCAttachFile& entry);
    void WriteFileStream(fw::Storage& root, TCAttachFile& entry, int n);

    // Keeps a copy of the storage's "AttachFiles" (nothing when it has none): after a document is
    // written, what it now holds is what the next save carries.
    void CommitStorage(fw::Storage& root);
    // Copies the kept "AttachFiles" into the document being written.
    void CopyPendingStorage(fw::Storage& root);
    void ReleasePendingStorage();
    bool HasPendingStorage() const { return m_pending != nullptr; }

    // The entries as they are, and putting them back when a save fails halfway (the data step
    // renames, stores and drops entries as it writes).
    std::vector<TCAttachFile> SnapshotEntries() const;
    void RestoreEntries(const std::vector<TCAttachFile>& entries);

    // Entries in state attached.
    int CountAttachments() const;
    // The first attached entry with exactly that name, or null.
    TCAttachFile* FindByName(const QString& name) const;
    // Writes the entry's data to the target file: from its source file while it is not stored
    // (only for entries the user added), else from its stream. Throws fw::FileException when a
    // file or stream cannot be opened.
    void ExtractTo(const TCAttachFile& entry, const QString& target, fw::Storage* root) const;

    static QString StreamNameFor(int n) { return QStringLiteral("File%1").arg(n); }

private:
    CZelDoc* m_doc;
    std::vector<std::unique_ptr<TCAttachFile>> m_entries;
    std::unique_ptr<fw::CompoundFile> m_pending;
};
