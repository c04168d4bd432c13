// Byte files the archives read and write: the abstract File, a growable MemFile and a DiskFile.
// Compound-file streams (framework/storage) and docstore's CZelFile are Files too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

class QFile;

namespace fw {

enum class SeekFrom { Begin, Current, End };

class File {
public:
    virtual ~File() = default;
    // Reads up to n bytes; returns how many were read (0 at the end).
    virtual size_t Read(void* buf, size_t n) = 0;
    // Writes all n bytes or throws FileException.
    virtual void Write(const void* buf, size_t n) = 0;
    virtual uint64_t Seek(int64_t off, SeekFrom from) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual uint64_t GetLength() const = 0;
    virtual void SetLength(uint64_t len) = 0;
    virtual void Flush() {}
    virtual void Close() {}
    virtual QString GetFilePath() const { return {}; }
};

// A file in memory that grows in steps of growBy bytes (the page images of background saving).
class MemFile : public File {
public:
    explicit MemFile(size_t growBy = 1024) : m_growBy(growBy ? growBy : 1) {}
    explicit MemFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)), m_size(m_bytes.size()) {}

    size_t Read(void* buf, size_t n) override;
    void Write(const void* buf, size_t n) override;
    uint64_t Seek(int64_t off, SeekFrom from) override;
    uint64_t GetPosition() const override { return m_pos; }
    uint64_t GetLength() const override { return m_size; }
    void SetLength(uint64_t len) override;

    // The bytes written so far (exactly GetLength() of them).
    std::vector<uint8_t> Bytes() const { return {m_bytes.begin(), m_bytes.begin() + ptrdiff_t(m_size)}; }
    const uint8_t* Data() const { return m_bytes.data(); }

private:
    void Reserve(size_t size);
    std::vector<uint8_t> m_bytes;
    size_t m_size = 0;
    size_t m_pos = 0;
    size_t m_growBy = 1024;
};

// A plain file on disk.
class DiskFile : public File {
public:
    enum OpenFlags { ModeRead = 0, ModeWrite = 1, ModeReadWrite = 2, ModeCreate = 0x1000 };
    DiskFile();
    ~DiskFile() override;
    // Throws FileException with the cause when the file cannot be opened.
    void Open(const QString& path, int flags);
    size_t Read(void* buf, size_t n) override;
    void Write(const void* buf, size_t n) override;
    uint64_t Seek(int64_t off, SeekFrom from) override;
    uint64_t GetPosition() const override;
    uint64_t GetLength() const override;
    void SetLength(uint64_t len) override;
    void Flush() override;
    void Close() override;
    QString GetFilePath() const override;

private:
    std::unique_ptr<QFile> m_file;
};

} // namespace fw
