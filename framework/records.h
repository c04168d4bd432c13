// Little-endian record access at explicit offsets.
//
// Every record of the file formats is read and written through these helpers, never by copying a
// C++ struct, so the layout is exact whatever the compiler does. RecordView checks each access
// against the bytes that are there and throws fw::RecordError when it would run past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>

namespace fw {

inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t GetU64(const uint8_t* p) { return uint64_t(GetU32(p)) | (uint64_t(GetU32(p + 4)) << 32); }
inline void PutU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void PutU64(uint8_t* p, uint64_t v) { PutU32(p, uint32_t(v)); PutU32(p + 4, uint32_t(v >> 32)); }

// Thrown when a record access runs past its bytes: a damaged record, never a programmer error.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Read-only view of one record's bytes with bounds-checked typed reads.
class RecordView {
public:
    RecordView() = default;
    RecordView(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    explicit RecordView(std::span<const uint8_t> s) : m_data(s.data()), m_size(s.size()) {}
    explicit RecordView(const std::vector<uint8_t>& v) : m_data(v.data()), m_size(v.size()) {}

    size_t size() const { return m_size; }
    const uint8_t* data() const { return m_data; }
    bool Has(size_t off, size_t len) const { return off <= m_size && len <= m_size - off; }

    uint8_t U8(size_t off) const { Need(off, 1); return m_data[off]; }
    int8_t I8(size_t off) const { return int8_t(U8(off)); }
    uint16_t U16(size_t off) const { Need(off, 2); return GetU16(m_data + off); }
    int16_t I16(size_t off) const { return int16_t(U16(off)); }
    uint32_t U32(size_t off) const { Need(off, 4); return GetU32(m_data + off); }
    int32_t I32(size_t off) const { return int32_t(U32(off)); }
    uint64_t U64(size_t off) const { Need(off, 8); return GetU64(m_data + off); }
    float F32(size_t off) const { uint32_t u = U32(off); float f; std::memcpy(&f, &u, 4); return f; }
    double F64(size_t off) const { uint64_t u = U64(off); double d; std::memcpy(&d, &u, 8); return d; }
    void Bytes(size_t off, void* out, size_t len) const { Need(off, len); if (len) std::memcpy(out, m_data + off, len); }
    std::span<const uint8_t> Sub(size_t off, size_t len) const { Need(off, len); return {m_data + off, len}; }
    // UTF-16LE text of at most maxUnits code units, ending at the first zero unit.
    QString Utf16z(size_t off, size_t maxUnits) const
    {
        Need(off, maxUnits * 2);
        QString s;
        for (size_t i = 0; i < maxUnits; ++i) {
            uint16_t u = GetU16(m_data + off + 2 * i);
            if (!u)
                break;
            s.append(QChar(u));
        }
        return s;
    }
    // Exactly n UTF-16LE code units.
    QString Utf16(size_t off, size_t units) const
    {
        Need(off, units * 2);
        QString s(qsizetype(units), Qt::Uninitialized);
        for (size_t i = 0; i < units; ++i)
            s[qsizetype(i)] = QChar(GetU16(m_data + off + 2 * i));
        return s;
    }

private:
    void Need(size_t off, size_t len) const
    {
        if (!Has(off, len))
            throw RecordError("record access past its end");
    }
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// A record being built: zero-filled bytes with typed writes at offsets (grown on demand).
class RecordBuffer {
public:
    RecordBuffer() = default;
    explicit RecordBuffer(size_t size) : m_bytes(size, 0) {}

    size_t size() const { return m_bytes.size(); }
    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }
    std::vector<uint8_t>& bytes() { return m_bytes; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    RecordView View() const { return RecordView(m_bytes); }

    void U8(size_t off, uint8_t v) { Fit(off, 1); m_bytes[off] = v; }
    void I8(size_t off, int8_t v) { U8(off, uint8_t(v)); }
    void U16(size_t off, uint16_t v) { Fit(off, 2); PutU16(m_bytes.data() + off, v); }
    void I16(size_t off, int16_t v) { U16(off, uint16_t(v)); }
    void U32(size_t off, uint32_t v) { Fit(off, 4); PutU32(m_bytes.data() + off, v); }
    void I32(size_t off, int32_t v) { U32(off, uint32_t(v)); }
    void U64(size_t off, uint64_t v) { Fit(off, 8); PutU64(m_bytes.data() + off, v); }
    void F32(size_t off, float f) { uint32_t u; std::memcpy(&u, &f, 4); U32(off, u); }
    void F64(size_t off, double d) { uint64_t u; std::memcpy(&u, &d, 8); U64(off, u); }
    void Bytes(size_t off, const void* src, size_t len) { Fit(off, len); if (len) std::memcpy(m_bytes.data() + off, src, len); }
    // UTF-16LE text into a field of maxUnits code units: cut to fit, rest zero-filled.
    void Utf16z(size_t off, const QString& s, size_t maxUnits)
    {
        Fit(off, maxUnits * 2);
        size_t n = std::min<size_t>(size_t(s.size()), maxUnits);
        for (size_t i = 0; i < maxUnits; ++i)
            PutU16(m_bytes.data() + off + 2 * i, i < n ? s[qsizetype(i)].unicode() : 0);
    }
    void Utf16(size_t off, const QString& s)
    {
        Fit(off, size_t(s.size()) * 2);
        for (qsizetype i = 0; i < s.size(); ++i)
            PutU16(m_bytes.data() + off + 2 * size_t(i), s[i].unicode());
    }

private:
    void Fit(size_t off, size_t len)
    {
        if (off + len > m_bytes.size())
            m_bytes.resize(off + len, 0);
    }
    std::vector<uint8_t> m_bytes;
};

} // namespace fw
