// OLE property sets: the serialized property-set stream of structured storage (the summary
// information streams), read and written on any byte stream, plus the conversion between UTF-16
// and the 8-bit ANSI code page that those streams use for their 8-bit strings.
//
// The ANSI code page is the Korean Windows code page (949, the unified Hangul code) on every
// machine, so that a file reads the same everywhere.
//
// Values are kept in their stored form: scalars as their bytes; strings and blocks as a 32-bit
// length (characters for UTF-16 strings, bytes otherwise) followed by the data; vectors as a
// 32-bit element count followed by the elements. Strings of the "converted" types (VT_BSTR,
// VT_STREAM …) are UTF-16 in memory and ANSI in the stream.
//
// Reading takes the whole stream into memory and checks every count, length and offset against
// the bytes that are there; a damaged set fails the read and leaves the set empty.
// Single-threaded, like the streams it works on.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QByteArray>
#include <QString>

#include "framework/storage/compoundfile.h"

namespace fw {

inline constexpr uint16_t kAnsiCodePage = 949;

// UTF-16 to ANSI bytes (no terminating zero); characters the code page lacks become '?'.
QByteArray AnsiFromUtf16(const QString& text);
// ANSI bytes to UTF-16; the text ends at the first zero byte.
QString Utf16FromAnsi(const char* data, size_t size);
inline QString Utf16FromAnsi(const QByteArray& bytes) { return Utf16FromAnsi(bytes.constData(), size_t(bytes.size())); }

} // namespace fw

// Property types (VT codes) the sets store.
enum : uint32_t {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_I8 = 20,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_FILETIME = 64,
    VT_BLOB = 65,
    VT_STREAM = 66,
    VT_STORAGE = 67,
    VT_STREAMED_OBJECT = 68,
    VT_STORED_OBJECT = 69,
    VT_BLOB_OBJECT = 70,
    VT_CF = 71,
    VT_CLSID = 72,
    VT_VECTOR = 0x1000,
};

using FMTID = fw::ClassId;

// {F29F85E0-4FF9-1068-AB91-08002B27B3D9}, as stored.
inline constexpr FMTID FMTID_SummaryInformation = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                                   0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};

// One property: id, type and a private copy of its value in stored form.
class TCProperty {
public:
    TCProperty() = default;
    explicit TCProperty(uint32_t id) : m_id(id) {}

    // Copies the value (stored form, see the file comment) after checking that it is exactly one
    // value of the type. An unsupported type or a value of the wrong size fails and leaves no value.
    bool SetValue(uint32_t id, std::span<const uint8_t> value, uint32_t type);
    // The value past the length word for the string types, the whole stored form otherwise.
    std::span<const uint8_t> GetValue() const;
    std::span<const uint8_t> GetStoredForm() const { return m_value; }
    uint32_t GetType() const { return m_type; }
    uint32_t GetId() const { return m_id; }

    // Whether a type (with or without VT_VECTOR) can be stored.
    static bool IsSupportedType(uint32_t type);

private:
    uint32_t m_id = 0;
    uint32_t m_type = VT_EMPTY;
    std::vector<uint8_t> m_value;
};

// One section: its format id, properties in order, name and name dictionary.
class TCPropertySection {
public:
    explicit TCPropertySection(const FMTID& formatId = {}) : m_formatId(formatId) {}

    const FMTID& GetFormatId() const { return m_formatId; }

    // Replaces the value of the property with that id, or appends a new property.
    bool Set(uint32_t id, std::span<const uint8_t> value, uint32_t type);
    // The value (as TCProperty::GetValue) or null when there is no such property.
    const TCProperty* Get(uint32_t id) const;
    bool Remove(uint32_t id);
    const std::vector<TCProperty>& Properties() const { return m_properties; }

    // Typed helpers over Set and Get.
    bool SetText(uint32_t id, const QString& text); // VT_LPWSTR
    bool SetI2(uint32_t id, int16_t value);
    bool SetI4(uint32_t id, int32_t value);
    bool SetFileTime(uint32_t id, uint64_t value);
    bool SetEmpty(uint32_t id);

    QString GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    // The name dictionary: property id -> name (entry 0 is the section name).
    const std::vector<std::pair<uint32_t, QString>>& Names() const { return m_names; }
    void SetPropertyName(uint32_t id, const QString& name);
    QString GetPropertyName(uint32_t id) const;

    // Byte size and property count as written or read last.
    uint32_t GetSize() const { return m_size; }
    uint32_t GetCount() const { return m_count; }

    // Appends the section's bytes to out; offsets within it are from its start.
    void WriteTo(std::vector<uint8_t>& out);
    // Reads the section at offset off of the bytes; false when it is damaged.
    bool ReadFrom(std::span<const uint8_t> bytes, size_t off);

private:
    FMTID m_formatId{};
    std::vector<TCProperty> m_properties;
    QString m_name;
    std::vector<std::pair<uint32_t, QString>> m_names;
    uint32_t m_size = 0;
    uint32_t m_count = 0;
};

// A property set: header and sections.
class TCPropertySet {
public:
    TCPropertySet();
    virtual ~TCPropertySet() = default;

    // The existing section of that format id, or a new one appended.
    TCPropertySection* AddSection(const FMTID& formatId);
    TCPropertySection* FindSection(const FMTID& formatId) const;
    size_t GetSectionCount() const { return m_sections.size(); }
    TCPropertySection* GetSection(size_t i) const { return i < m_sections.size() ? m_sections[i].get() : nullptr; }

    uint16_t GetFormatVersion() const { return m_format; }
    void SetFormatVersion(uint16_t v) { m_format = v; }
    uint32_t GetOSVersion() const { return m_osVersion; }
    void SetOSVersion(uint32_t v) { m_osVersion = v; }
    const fw::ClassId& GetClassId() const { return m_classId; }
    void SetClassId(const fw::ClassId& id) { m_classId = id; }

    // Writes the whole set at the stream's current position; false when a write fails.
    bool Write(fw::File& stream);
    // Replaces the set with the one in the stream (from its start); false when the stream cannot
    // be read whole or holds a damaged or unsupported set, which leaves the set empty.
    bool Read(fw::File& stream);
    // The same over bytes in memory.
    bool ReadBytes(std::span<const uint8_t> bytes);
    std::vector<uint8_t> ToBytes();

    // The running system's version in the header's form: 2 in the high word.
    static uint32_t SystemVersion();

private:
    uint16_t m_byteOrder = 0xFFFE;
    uint16_t m_format = 0;
    uint32_t m_osVersion = 0;
    fw::ClassId m_classId{};
    std::vector<std::unique_ptr<TCPropertySection>> m_sections;
};
