// Compound files (structured storage): one file holding a tree of storages and streams.
//
// We write version 3 files (512-byte sectors) and read versions 3 and 4. A file is read lazily:
// opening reads the header, the allocation tables and the directory; stream bytes are read
// from the file only when a stream is read. Every chain, size and count from the file is checked
// against what is there; a damaged file raises FileException(Cause::InvalidFile).
//
// The root is transacted: changes live in memory until Commit(), which writes the whole file
// anew to a temporary file beside the target, syncs it and renames it over the target, so a
// failed commit leaves the previous file as it was. Child storages are direct (their Commit is
// a no-op); everything reaches the disk through the root.
//
// Handles (Storage, Stream) share the file's state and stay valid while any of them lives.
// Single-threaded: one thread uses a compound file and its handles at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "framework/exceptions.h"
#include "framework/file.h"

namespace fw {

// The storage layer's error: a FileException (InvalidFile for a damaged file) that says what.
class StorageException : public FileException {
public:
    StorageException(Cause cause, QString fileName, std::string detail)
        : FileException(cause, std::move(fileName)), m_detail("compound file: " + std::move(detail))
    {
    }
    const char* what() const noexcept override { return m_detail.c_str(); }

private:
    std::string m_detail;
};

namespace cfb {
struct Doc;
struct Node;
} // namespace cfb

using ClassId = std::array<uint8_t, 16>; // as stored in the file

enum class ElementType { Storage, Stream };

struct ElementInfo {
    QString name;
    ElementType type = ElementType::Stream;
    uint64_t size = 0; // streams only
    ClassId classId{};
};

// A stream of a compound file. Reads come from the file on demand; the first write takes a copy
// of the stream into memory. Writing a stream of a read-only file throws AccessDenied.
class Stream : public File {
public:
    ~Stream() override;
    size_t Read(void* buf, size_t n) override;
    void Write(const void* buf, size_t n) override;
    uint64_t Seek(int64_t off, SeekFrom from) override;
    uint64_t GetPosition() const override { return m_pos; }
    uint64_t GetLength() const override;
    void SetLength(uint64_t len) override;
    QString GetFilePath() const override;
    QString GetName() const;

private:
    friend class Storage;
    Stream(std::shared_ptr<cfb::Doc> doc, std::shared_ptr<cfb::Node> node);
    void CheckAlive() const;
    std::shared_ptr<cfb::Doc> m_doc;
    std::shared_ptr<cfb::Node> m_node;
    uint64_t m_pos = 0;
};

// A storage: a folder of named streams and storages. Names are at most 31 UTF-16 units, without
// '/', '\\', ':' or '!', and compare case-insensitively. A missing element raises
// FileException(FileNotFound); an element of the other kind under that name raises AccessDenied.
class Storage {
public:
    ~Storage();
    // Creates the stream, replacing a stream of that name (create semantics). Empty to begin with.
    std::unique_ptr<Stream> CreateStream(const QString& name);
    std::unique_ptr<Stream> OpenStream(const QString& name);
    // Creates the storage, replacing an element of that name.
    std::unique_ptr<Storage> CreateStorage(const QString& name);
    std::unique_ptr<Storage> OpenStorage(const QString& name);
    // Whether an element of that name exists (of either kind).
    bool Exists(const QString& name) const;
    // The elements in the storage, in the file's name order.
    std::vector<ElementInfo> Elements() const;
    void DestroyElement(const QString& name);
    void RenameElement(const QString& oldName, const QString& newName);
    ClassId GetClass() const;
    void SetClass(const ClassId& id);
    QString GetName() const;
    // The root writes the file (see CompoundFile::Commit); a child storage has nothing to do.
    void Commit();
    bool IsRoot() const;

private:
    friend class CompoundFile;
    Storage(std::shared_ptr<cfb::Doc> doc, std::shared_ptr<cfb::Node> node);
    void CheckAlive() const;
    void CheckWritable() const;
    std::shared_ptr<cfb::Doc> m_doc;
    std::shared_ptr<cfb::Node> m_node;
};

class CompoundFile {
public:
    enum class Access { Read, ReadWrite };

    ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // A new, empty compound file at path, written at once (so a bad path fails here).
    static std::unique_ptr<CompoundFile> Create(const QString& path);
    // Opens an existing file. Throws FileException: FileNotFound, AccessDenied, InvalidFile.
    static std::unique_ptr<CompoundFile> Open(const QString& path, Access access = Access::Read);
    // A compound file in memory bytes (fuzzing, clipboard); writable, Commit keeps the bytes.
    static std::unique_ptr<CompoundFile> OpenMemory(std::vector<uint8_t> bytes);
    static std::unique_ptr<CompoundFile> CreateInMemory();
    // Whether the bytes start with the compound-file signature.
    static bool HasSignature(const uint8_t* data, size_t size);
    static bool IsCompoundFile(const QString& path);

    std::unique_ptr<Storage> Root();
    // Writes every change: to the file (temporary file, sync, rename) or, in memory, to the bytes.
    void Commit();
    // The whole file as it would be written now.
    std::vector<uint8_t> ToBytes() const;
    // The bytes of a memory compound file as last committed.
    const std::vector<uint8_t>& MemoryBytes() const;
    QString GetPath() const;

    // Test hook: called after the temporary file is written and before it replaces the target.
    // An exception from it aborts the commit the way a crash would leave things.
    void SetCommitHookForTest(std::function<void()> hook);

private:
    explicit CompoundFile(std::shared_ptr<cfb::Doc> doc);
    std::shared_ptr<cfb::Doc> m_doc;
};

} // namespace fw
