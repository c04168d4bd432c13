// docstore: the document storage library. Every document record is one storage element
// (a tag, a fixed part and an optional tail), and every document stream is a CZelFile.
//
// Element framing in the stream, compression and the keyed cipher are this library's own
// business; what callers rely on is that each fixed part and tail comes back byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/file.h"

namespace fw {
class Archive;
}

struct tagELEMENTHEADER {
    uint32_t tag = 0;
    uint32_t fixedSize = 0;
    uint32_t tailSize = 0; // 0: no tail
    uint8_t* fixed = nullptr;
    uint8_t* tail = nullptr;
};

// A new, empty header. Release it with DelElement, which also frees its fixed part and tail.
tagELEMENTHEADER* GetNewElement();

// Allocates a zero-filled fixed part of the element's fixedSize (and tail of tailSize when not 0)
// for a writer to fill; any blocks it held before are freed.
void AllocElementParts(tagELEMENTHEADER* e);

// Writes one element. Throws the framework's file/archive exceptions when the stream fails.
void TWriteElement(fw::Archive& ar, tagELEMENTHEADER* e);

// Reads the next element into e. The caller sets e->tag (0 accepts any tag, and e->tag then
// receives the stored one) and the expected e->fixedSize first.
// Returns nonzero on success; 0 when the stream ends, the stored tag differs, the stored fixed
// size differs from the expected one, or the element is damaged. On success e->fixed holds
// fixedSize bytes and e->tail tailSize bytes (null when 0), exactly as written.
int TReadElement(fw::Archive& ar, tagELEMENTHEADER* e);

// Reads the next element with e->tag whatever fixed size it was written with, for records whose
// fixed part varies (lists, memos). The stored size must not exceed maxFixed nor the bytes left
// in the stream; e->fixedSize receives it. An element refused for its tag or size is left unread,
// so the caller can try another reader. Returns nonzero on success.
int TReadElementAnySize(fw::Archive& ar, tagELEMENTHEADER* e, uint32_t maxFixed);

// Frees the header, its fixed part and its tail. Null is allowed.
void DelElement(tagELEMENTHEADER* e);

// Owning handle for an element header, so every path out of a reader frees it exactly once.
struct ElementDeleter {
    void operator()(tagELEMENTHEADER* e) const { DelElement(e); }
};
using ElementPtr = std::unique_ptr<tagELEMENTHEADER, ElementDeleter>;
inline ElementPtr NewElement(uint32_t tag, uint32_t fixedSize, uint32_t tailSize = 0)
{
    ElementPtr e(GetNewElement());
    e->tag = tag;
    e->fixedSize = fixedSize;
    e->tailSize = tailSize;
    return e;
}

namespace fw {
class Stream; // a compound-file stream (framework/storage)
}

// A document stream: the framework's compound-file stream plus docstore's encoding.
// WriteInit/ReadInit choose the mode (1 for every document stream) and the key: the 8-byte
// password digest with length 8, or none with length 1. A keyed stream is authenticated: a
// wrong key or damaged bytes make ReadInit fail, never return garbage.
class CZelFile : public fw::File {
public:
    CZelFile();
    ~CZelFile() override;
    CZelFile(const CZelFile&) = delete;
    CZelFile& operator=(const CZelFile&) = delete;

    // Takes the stream it works on (created for writing or opened for reading by the caller).
    void Attach(std::unique_ptr<fw::Stream> stream);
    int WriteInit(int mode, const uint8_t* key, int keyLength);
    int ReadInit(int mode, const uint8_t* key, int keyLength);
    // The one-byte finger member that older-version conversion sets.
    void SetFinger(uint8_t finger) { m_finger = finger; }
    uint8_t GetFinger() const { return m_finger; }

    size_t Read(void* buf, size_t n) override;
    void Write(const void* buf, size_t n) override;
    uint64_t Seek(int64_t off, fw::SeekFrom from) override;
    uint64_t GetPosition() const override;
    uint64_t GetLength() const override;
    void SetLength(uint64_t len) override;
    void Flush() override;
    // Writing: encodes what was written and writes it to the stream. Throws on failure.
    void Close() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    uint8_t m_finger = 0;
};

// A flat document file (the older single-file format) on a disk path, with docstore's body
// encoding. The file starts plain; ReadInit/WriteInit switch what follows to the body mode the
// document names:
//   mode 0: bytes as they are; with a key byte, each byte is XORed with a mask of the key and
//           its file position, so any byte can be read after any seek.
//   mode 1: the bytes go out in blocks (u32 deflated length, u32 plain length, the deflated
//           bytes of the plain ones, masked with the key and their offset in the block first).
//           A block ends at every HoldCompress(1), ZC_Flush and Close, so the raw position taken
//           while compression is held addresses exactly the bytes written after it.
// While compression is held, reads and writes go straight to the file, unmasked, and a reader may
// seek; releasing the hold starts a new block at the current position.
class CZel95File : public fw::File {
public:
    enum OpenFlags { ModeRead = 0, ModeWrite = 1, ModeReadWrite = 2, ModeCreate = 0x1000 };
    // The most plain bytes one block may claim; larger claims make the file unreadable.
    static constexpr uint32_t kMaxBlock = 16u << 20;

    CZel95File();
    ~CZel95File() override;
    CZel95File(const CZel95File&) = delete;
    CZel95File& operator=(const CZel95File&) = delete;

    // Opens the path; false (and the file stays closed) when it cannot be opened.
    bool Open(const QString& path, int flags);
    bool IsOpen() const;
    // (0, none, 1) plain; (mode byte, pointer to the key byte or null, 1) for the body. A key
    // byte of 0 means none. 0 for an unknown mode.
    int WriteInit(int mode, const uint8_t* key, int keyLength);
    int ReadInit(int mode, const uint8_t* key, int keyLength);
    void HoldCompress(int hold);
    // Writes out the pending block; 1 when done.
    int ZC_Flush();
    void SetFinger(uint8_t finger) { m_finger = finger; }
    uint8_t GetFinger() const { return m_finger; }
    // An upper bound of the plain bytes a reader can still get, for checking counts before
    // allocating.
    uint64_t RemainingBound() const;

    size_t Read(void* buf, size_t n) override;
    void Write(const void* buf, size_t n) override;
    // Seeks the file itself (plain or held); in an unheld compressed body only forward skips of
    // the plain bytes are allowed (SeekFrom::Current, non-negative).
    uint64_t Seek(int64_t off, fw::SeekFrom from) override;
    // The file position; in an unheld compressed body being written, the file position plus the
    // pending bytes.
    uint64_t GetPosition() const override;
    uint64_t GetLength() const override;
    void SetLength(uint64_t len) override;
    void Flush() override;
    // Writes the pending block and closes the file. Throws on a write failure.
    void Close() override;
    QString GetFilePath() const override;

    // The mask of a key byte for a position (file position in mode 0, offset in the block in
    // mode 1).
    static uint8_t Mask(uint8_t key, uint64_t position);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    uint8_t m_finger = 0;
};
