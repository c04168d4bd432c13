// Archive: buffered, direction-aware serialisation of plain little-endian values over a File.
//
// One archive either stores or loads. Values go through a buffer (4096 bytes unless told), so
// many small writes cost one write to the file. The document it belongs to is an observer:
// records ask it which document they are loading into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include <QString>

#include "file.h"

namespace fw {

class Document;

class Archive {
public:
    enum Mode { Load, Store };
    Archive(File* file, Mode mode, size_t bufferSize = 4096, Document* document = nullptr);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsStoring() const { return m_mode == Store; }
    bool IsLoading() const { return m_mode == Load; }
    Document* GetDocument() const { return m_document; }
    void SetDocument(Document* doc) { m_document = doc; }
    File* GetFile() const { return m_file; }

    // Loading: reads up to n bytes and returns how many came (short only at the end of the file).
    size_t Read(void* buf, size_t n);
    // Loading: reads exactly n bytes or throws ArchiveException(EndOfFile).
    void ReadExact(void* buf, size_t n);
    void Write(const void* buf, size_t n);

    template <typename T>
        requires std::is_arithmetic_v<T>
    Archive& operator<<(T v)
    {
        uint8_t b[sizeof(T)];
        ToLittle(v, b);
        Write(b, sizeof(T));
        return *this;
    }
    template <typename T>
        requires std::is_arithmetic_v<T>
    Archive& operator>>(T& v)
    {
        uint8_t b[sizeof(T)];
        ReadExact(b, sizeof(T));
        v = FromLittle<T>(b);
        return *this;
    }

    // Storing: writes the buffer to the file. Loading: drops what is buffered and re-syncs.
    void Flush();
    // Flushes and detaches from the file (the file stays open).
    void Close();
    // Detaches without writing what is buffered (after an exception).
    void Abort();

private:
    template <typename T>
    static void ToLittle(T v, uint8_t* b)
    {
        using U = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>,
            std::conditional_t<sizeof(T) == 4, int32_t, int64_t>, std::conditional_t<std::is_same_v<T, bool>, uint8_t, T>>>;
        U u;
        static_assert(sizeof(U) == sizeof(T));
        std::memcpy(&u, &v, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            b[i] = uint8_t(u >> (8 * i));
    }
    template <typename T>
    static T FromLittle(const uint8_t* b)
    {
        using U = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>,
            std::conditional_t<sizeof(T) == 4, int32_t, int64_t>, std::conditional_t<std::is_same_v<T, bool>, uint8_t, T>>>;
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= U(U(b[i]) << (8 * i));
        T v;
        std::memcpy(&v, &u, sizeof(T));
        return v;
    }
    void FillBuffer();

    File* m_file;
    Mode m_mode;
    Document* m_document;
    std::vector<uint8_t> m_buffer;
    size_t m_cur = 0; // next byte in the buffer
    size_t m_end = 0; // loading: bytes valid in the buffer
};

} // namespace fw
