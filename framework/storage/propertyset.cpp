/*
 * Holds typed property values in memory and converts them to and from a serialized property set
 * stream. CopyValue and CopyElement do the checking and converting, and the Form arguments pick
 * the direction. Setting a value copies Memory to Memory as a check, writing goes Memory to
 * Stream, and reading goes Stream to Memory and then through Set. A set writes a header and a
 * table of section offsets, and each section writes its own table of property offsets. Malformed
 * data raises Damaged or RecordError inside, which the setters and readers turn into a false
 * result.
 */
#include "framework/storage/propertyset.h"

#include <algorithm>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QSysInfo>

#include "framework/exceptions.h"
#include "framework/records.h"

namespace fw {

namespace {
// The ICU name: its "CP949" alias is IBM's code page of that number, not the unified Hangul one.
constexpr char kAnsiCodecName[] = "windows-949";
} // namespace

// The QByteArray return type makes the encoder's lazy result convert here, while enc still exists.
QByteArray AnsiFromUtf16(const QString& text)
{
    QStringEncoder enc(kAnsiCodecName);
    Q_ASSERT_X(enc.isValid(), "AnsiFromUtf16", "the Korean code page is missing from Qt's codecs");
    return enc.encode(text);
}

QString Utf16FromAnsi(const char* data, size_t size)
{
    // Text ends at the first zero, or at size if there is none, so the input needs no terminator.
    const char* end = std::find(data, data + size, '\0');
    QStringDecoder dec(kAnsiCodecName, QStringDecoder::Flag::Stateless);
    Q_ASSERT_X(dec.isValid(), "Utf16FromAnsi", "the Korean code page is missing from Qt's codecs");
    return dec.decode(QByteArrayView(data, end - data));
}

} // namespace fw

namespace {

using fw::RecordView;

// Converted strings go through a buffer of this many bytes or characters, the zero included.
constexpr size_t kConvertBuffer = 1024;
constexpr size_t kMaxDictionaryName = 256;
// Counts the terminating zero, so a written dictionary name has at most 254 bytes of text.
constexpr size_t kMaxWrittenName = 255;

// The two forms differ just for the types in IsConverted: Memory holds UTF-16 with a length in
// characters, Stream holds ANSI with a length in bytes. Other types have the same bytes in both.
enum class Form { Memory, Stream };

// Thrown when a type or count fails the checks below. It is local to this file, so public methods
// must catch it.
struct Damaged {};

// VT_LPWSTR is left out on purpose: it stays UTF-16 in the stream too, so its text does not pass
// through the Korean code page.
bool IsConverted(uint32_t base)
{
    return base == VT_BSTR || (base >= VT_STREAM && base <= VT_STORED_OBJECT) || base == 73 || base == 74;
}
bool IsBlock(uint32_t base) { return base == VT_BLOB || base == VT_BLOB_OBJECT || base == VT_CF || base == 75; }
bool IsString(uint32_t base) { return base == VT_LPSTR || base == VT_LPWSTR || IsConverted(base); }

// Bytes of a fixed-size type; -1 for a length-prefixed one; -2 for an unsupported one.
int FixedSize(uint32_t base)
{
    switch (base) {
    case VT_EMPTY:
        return 0;
    case VT_I2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_R4:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_FILETIME:
        return 8;
    case VT_CLSID:
        return 16;
    default:
        return (base == VT_LPSTR || base == VT_LPWSTR || IsConverted(base) || IsBlock(base)) ? -1 : -2;
    }
}

void Append(std::vector<uint8_t>& out, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }
void AppendU32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    fw::PutU32(b, v);
    Append(out, b, 4);
}

// Cuts ANSI bytes to fit the conversion buffer with their zero, never inside a double-byte character.
QByteArray CutAnsi(const QByteArray& ansi)
{
    if (size_t(ansi.size()) < kConvertBuffer)
        return ansi;
    size_t keep = 0;
    for (size_t i = 0; i < size_t(ansi.size());) {
        // A byte from 0x81 up starts a pair, unless it is the last byte. With 1022 single bytes
        // and then a pair, 1022 + 2 exceeds 1023, so the cut falls at 1022 and the pair is dropped
        // whole.
        size_t len = (uint8_t(ansi[qsizetype(i)]) >= 0x81 && i + 1 < size_t(ansi.size())) ? 2 : 1;
        if (i + len > kConvertBuffer - 1)
            break;
        i += len;
        keep = i;
    }
    return ansi.left(qsizetype(keep));
}

// Copies one element (not a vector) of the base type from src at off, converting between forms.
void CopyElement(uint32_t base, const RecordView& src, size_t& off, Form from, Form to, std::vector<uint8_t>& out)
{
    int fixed = FixedSize(base);
    if (fixed >= 0) {
        auto s = src.Sub(off, size_t(fixed));
        Append(out, s.data(), s.size());
        off += size_t(fixed);
        return;
    }
    // The length prefix counts characters for wide text and bytes for the rest. A converted type
    // is wide just in the Memory form.
    uint32_t n = src.U32(off);
    off += 4;
    bool wide = base == VT_LPWSTR || (IsConverted(base) && from == Form::Memory);
    // Dividing the remaining bytes, rather than doubling n, keeps a huge length from overflowing
    // the multiplication below.
    if (wide && n > (src.size() - off) / 2)
        throw Damaged{};
    size_t bytes = wide ? size_t(n) * 2 : size_t(n);
    auto s = src.Sub(off, bytes);
    off += bytes;
    // With no conversion the bytes are copied as they are, including whatever follows a zero
    // inside the text.
    if (!IsConverted(base) || from == to) {
        AppendU32(out, n);
        Append(out, s.data(), s.size());
        return;
    }
    if (from == Form::Memory) {
        QString text = RecordView(s).Utf16(0, n);
        // Text stops at its first zero and the prefix is computed again: "AB" stored with length 3
        // becomes length 3, then A, B, 0 in the stream. An empty string becomes length 1 and a
        // single zero.
        text.truncate(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)));
        QByteArray ansi = CutAnsi(fw::AnsiFromUtf16(text));
        AppendU32(out, uint32_t(ansi.size() + 1));
        Append(out, reinterpret_cast<const uint8_t*>(ansi.constData()), size_t(ansi.size()));
        out.push_back(0);
    } else {
        QString text = fw::Utf16FromAnsi(reinterpret_cast<const char*>(s.data()), s.size());
        // Leaves room for the zero, so at most 1023 UTF-16 units are kept. The prefix written next
        // counts units, not bytes, and includes that zero.
        text.truncate(qsizetype(kConvertBuffer - 1));
        AppendU32(out, uint32_t(text.size() + 1));
        for (QChar c : text) {
            out.push_back(uint8_t(c.unicode()));
            out.push_back(uint8_t(c.unicode() >> 8));
        }
        out.push_back(0);
        out.push_back(0);
    }
}

// Copies one value of the type (a vector or a single element).
void CopyValue(uint32_t type, const RecordView& src, size_t& off, Form from, Form to, std::vector<uint8_t>& out)
{
    uint32_t base = type & ~uint32_t(VT_VECTOR);
    // Flag bits other than VT_VECTOR, such as VT_ARRAY or VT_BYREF, are refused along with
    // unsupported base types.
    if (type & ~uint32_t(VT_VECTOR | 0xFFF) || FixedSize(base) == -2)
        throw Damaged{};
    if (!(type & VT_VECTOR)) {
        CopyElement(base, src, off, from, to, out);
        return;
    }
    uint32_t count = src.U32(off);
    off += 4;
    int fixed = FixedSize(base);
    // The fewest bytes an element can take: its fixed size, or 4 for a length prefix. This rejects
    // an impossible count before the loop. Three VT_I2 values need 6 bytes, so with 6 left 6 / 2 =
    // 3 passes, and a count of 4 throws.
    size_t least = fixed > 0 ? size_t(fixed) : fixed == 0 ? 0 : 4;
    if (least && count > (src.size() - off) / least)
        throw Damaged{};
    AppendU32(out, count);
    // A vector of VT_EMPTY has no element bytes, so its count cannot be bounded and the loop is
    // skipped.
    if (!least)
        return;
    for (uint32_t i = 0; i < count; ++i)
        CopyElement(base, src, off, from, to, out);
}

} // namespace

// Applies the same type test as CopyValue, so ReadFrom can refuse a type before it copies.
bool TCProperty::IsSupportedType(uint32_t type)
{
    return !(type & ~uint32_t(VT_VECTOR | 0xFFF)) && FixedSize(type & 0xFFF) != -2;
}

// Takes the value in Memory form with its length prefix, and checks it by copying it. On failure
// the property keeps the new id but becomes VT_EMPTY with no data.
bool TCProperty::SetValue(uint32_t id, std::span<const uint8_t> value, uint32_t type)
{
    m_id = id;
    // Built apart from m_value, so the caller's span may point into this property's present data.
    std::vector<uint8_t> copy;
    bool ok = false;
    try {
        size_t off = 0;
        CopyValue(type, RecordView(value), off, Form::Memory, Form::Memory, copy);
        // Leftover bytes are an error too: a VT_I4 given 6 bytes stops at offset 4 and is refused.
        ok = off == value.size();
    } catch (const Damaged&) {
    } catch (const fw::RecordError&) {
    }
    m_type = ok ? type : uint32_t(VT_EMPTY);
    m_value = ok ? std::move(copy) : std::vector<uint8_t>();
    return ok;
}

// Single strings come back without their 4-byte length but with any stored zero; vectors and
// blocks keep their counts. The span points into m_value, so the next SetValue makes it stale.
std::span<const uint8_t> TCProperty::GetValue() const
{
    std::span<const uint8_t> v(m_value);
    if (!(m_type & VT_VECTOR) && IsString(m_type) && v.size() >= 4)
        return v.subspan(4);
    return v;
}

bool TCPropertySection::Set(uint32_t id, std::span<const uint8_t> value, uint32_t type)
{
    // The new value is checked in a separate object first, so a bad one leaves the existing
    // property as it was. Replacing in place also keeps the writing order.
    TCProperty p;
    if (!p.SetValue(id, value, type))
        return false;
    for (auto& existing : m_properties) {
        if (existing.GetId() == id) {
            existing = std::move(p);
            return true;
        }
    }
    m_properties.push_back(std::move(p));
    return true;
}

// The result points into m_properties. Do not hold it across Set, Remove or WriteTo, which can
// change that container.
const TCProperty* TCPropertySection::Get(uint32_t id) const
{
    for (const auto& p : m_properties)
        if (p.GetId() == id)
            return &p;
    return nullptr;
}

// A name given to the id stays in m_names and is still written to the dictionary. If id 0 is
// removed, the next WriteTo adds it again.
bool TCPropertySection::Remove(uint32_t id)
{
    auto it = std::find_if(m_properties.begin(), m_properties.end(), [id](const TCProperty& p) { return p.GetId() == id; });
    if (it == m_properties.end())
        return false;
    m_properties.erase(it);
    return true;
}

bool TCPropertySection::SetText(uint32_t id, const QString& text)
{
    fw::RecordBuffer b(4);
    // The length counts the zero: "AB" gives 3, the text starts at byte 4 and the zero goes at
    // byte 8, 10 bytes in total.
    b.U32(0, uint32_t(text.size() + 1));
    b.Utf16(4, text);
    b.U16(4 + size_t(text.size()) * 2, 0);
    return Set(id, b.bytes(), VT_LPWSTR);
}

bool TCPropertySection::SetI2(uint32_t id, int16_t value)
{
    uint8_t b[2];
    fw::PutU16(b, uint16_t(value));
    return Set(id, b, VT_I2);
}

bool TCPropertySection::SetI4(uint32_t id, int32_t value)
{
    uint8_t b[4];
    fw::PutU32(b, uint32_t(value));
    return Set(id, b, VT_I4);
}

bool TCPropertySection::SetFileTime(uint32_t id, uint64_t value)
{
    uint8_t b[8];
    fw::PutU64(b, value);
    return Set(id, b, VT_FILETIME);
}

// Keeps an entry for the id with a type and no data, unlike Remove, which drops the entry.
bool TCPropertySection::SetEmpty(uint32_t id) { return Set(id, {}, VT_EMPTY); }

// Id 0 names the section itself. Naming another id does not create a property, and naming it again
// replaces the earlier name.
void TCPropertySection::SetPropertyName(uint32_t id, const QString& name)
{
    if (id == 0) {
        m_name = name;
        return;
    }
    for (auto& n : m_names) {
        if (n.first == id) {
            n.second = name;
            return;
        }
    }
    m_names.emplace_back(id, name);
}

QString TCPropertySection::GetPropertyName(uint32_t id) const
{
    if (id == 0)
        return m_name;
    for (const auto& n : m_names)
        if (n.first == id)
            return n.second;
    return {};
}

// Appends size, count, a table of id and offset pairs, then the values. It is not const because it
// may add the id-0 entry and updates m_size and m_count.
void TCPropertySection::WriteTo(std::vector<uint8_t>& out)
{
    // The name dictionary is always written, so the section has its id-0 entry.
    if (!Get(0))
        m_properties.emplace_back(0);
    const size_t start = out.size();
    const size_t count = m_properties.size();
    out.resize(start + 8 + 8 * count, 0);
    for (size_t i = 0; i < count; ++i) {
        const TCProperty& p = m_properties[i];
        fw::PutU32(&out[start + 8 + 8 * i], p.GetId());
        // Taken before the value is appended, so it is where the value starts, counted from the
        // section's start. With two properties the first offset is 8 + 16 = 24.
        fw::PutU32(&out[start + 12 + 8 * i], uint32_t(out.size() - start));
        // Id 0 holds the dictionary in place of a typed value: no type field is written, and a
        // value set under id 0 is not stored.
        if (p.GetId() == 0) {
            auto entry = [&out](uint32_t id, const QString& name) {
                QByteArray ansi = fw::AnsiFromUtf16(name);
                ansi.truncate(qsizetype(kMaxWrittenName - 1));
                AppendU32(out, id);
                AppendU32(out, uint32_t(ansi.size() + 1));
                Append(out, reinterpret_cast<const uint8_t*>(ansi.constData()), size_t(ansi.size()));
                out.push_back(0);
            };
            // The section's own name takes one entry even when it is empty, hence the extra one.
            AppendU32(out, uint32_t(m_names.size() + 1));
            entry(0, m_name);
            for (const auto& n : m_names)
                entry(n.first, n.second);
            continue;
        }
        AppendU32(out, p.GetType());
        const size_t valueStart = out.size();
        size_t off = 0;
        // The value was checked when it was set, so this copy cannot fail.
        CopyValue(p.GetType(), RecordView(p.GetStoredForm()), off, Form::Memory, Form::Stream, out);
        // Pads the value to a multiple of four: a VT_I2 gets two zero bytes.
        while ((out.size() - valueStart) % 4)
            out.push_back(0);
    }
    m_size = uint32_t(out.size() - start);
    m_count = uint32_t(count);
    // Size and count go into the 8 bytes reserved at the start, since the size is known just now.
    fw::PutU32(&out[start], m_size);
    fw::PutU32(&out[start + 4], m_count);
}

bool TCPropertySection::ReadFrom(std::span<const uint8_t> bytes, size_t off)
{
    m_properties.clear();
    m_names.clear();
    m_name.clear();
    try {
        RecordView v(bytes);
        uint32_t size = v.U32(off);
        uint32_t count = v.U32(off + 4);
        // Both reads above succeeded, so the subtraction cannot wrap. The limit ensures the whole
        // offset table fits before it is walked.
        if (count > (v.size() - off - 8) / 8)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = v.U32(off + 8 + 8 * size_t(i));
            uint32_t rel = v.U32(off + 12 + 8 * size_t(i));
            if (rel > v.size() - off)
                return false;
            size_t p = off + rel;
            if (id == 0) {
                uint32_t entries = v.U32(p);
                p += 4;
                // An entry takes at least 8 bytes, its id and its length, which bounds the count.
                if (entries > (v.size() - p) / 8)
                    return false;
                for (uint32_t e = 0; e < entries; ++e) {
                    uint32_t nameId = v.U32(p);
                    uint32_t len = v.U32(p + 4);
                    if (len > kMaxDictionaryName)
                        return false;
                    auto name = v.Sub(p + 8, len);
                    p += 8 + len;
                    SetPropertyName(nameId, fw::Utf16FromAnsi(reinterpret_cast<const char*>(name.data()), name.size()));
                }
                // The dictionary leaves an empty id-0 property behind, so a section that is read
                // and written again keeps its place in the order.
                if (!Get(0))
                    m_properties.emplace_back(0);
                continue;
            }
            uint32_t type = v.U32(p);
            if (!TCProperty::IsSupportedType(type))
                return false;
            std::vector<uint8_t> value;
            size_t at = p + 4;
            // Reads just the value's own bytes, so padding after it is ignored. Set then checks
            // the converted copy, and a repeated id replaces the earlier value.
            CopyValue(type, v, at, Form::Stream, Form::Memory, value);
            if (!Set(id, value, type))
                return false;
        }
        m_size = size;
        m_count = count;
        return true;
    } catch (const Damaged&) {
    } catch (const fw::RecordError&) {
    }
    m_properties.clear();
    m_names.clear();
    m_name.clear();
    return false;
}

TCPropertySet::TCPropertySet() : m_osVersion(SystemVersion()) {}

uint32_t TCPropertySet::SystemVersion()
{
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    uint32_t major = parts.size() > 0 ? parts[0].toUInt() & 0xFF : 0;
    uint32_t minor = parts.size() > 1 ? parts[1].toUInt() & 0xFF : 0;
    // Minor goes in the second byte and major in the lowest: kernel version 6.1 gives 0x20106.
    // Parts that are absent or not numeric count as 0.
    return 0x20000u | (minor << 8) | major;
}

// Asking for an existing format id returns that section. Sections are held by unique_ptr, so the
// returned pointer survives later additions, but a read replaces them.
TCPropertySection* TCPropertySet::AddSection(const FMTID& formatId)
{
    if (auto* s = FindSection(formatId))
        return s;
    m_sections.push_back(std::make_unique<TCPropertySection>(formatId));
    return m_sections.back().get();
}

TCPropertySection* TCPropertySet::FindSection(const FMTID& formatId) const
{
    for (const auto& s : m_sections)
        if (s->GetFormatId() == formatId)
            return s.get();
    return nullptr;
}

std::vector<uint8_t> TCPropertySet::ToBytes()
{
    // The header takes 28 bytes and a table entry 20, a 16-byte format id and a 4-byte offset.
    // With one section, its data starts at 48.
    std::vector<uint8_t> out(28 + 20 * m_sections.size(), 0);
    fw::PutU16(&out[0], m_byteOrder);
    fw::PutU16(&out[2], m_format);
    fw::PutU32(&out[4], m_osVersion);
    std::copy(m_classId.begin(), m_classId.end(), out.begin() + 8);
    fw::PutU32(&out[24], uint32_t(m_sections.size()));
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const FMTID& id = m_sections[i]->GetFormatId();
        std::copy(id.begin(), id.end(), out.begin() + ptrdiff_t(28 + 20 * i));
        // Must come before WriteTo, while the buffer's end is still the section's start.
        fw::PutU32(&out[28 + 20 * i + 16], uint32_t(out.size()));
        m_sections[i]->WriteTo(out);
    }
    return out;
}

bool TCPropertySet::Write(fw::File& stream)
{
    try {
        // Section offsets count from the start of the stream.
        const uint32_t base = uint32_t(stream.GetPosition());
        std::vector<uint8_t> bytes = ToBytes();
        // ToBytes counts from its own first byte, so a set written at position 100 has offset 48
        // changed to 148. Offsets inside a section are relative to it and need no change.
        for (size_t i = 0; base && i < m_sections.size(); ++i)
            fw::PutU32(&bytes[28 + 20 * i + 16], fw::GetU32(&bytes[28 + 20 * i + 16]) + base);
        stream.Write(bytes.data(), bytes.size());
        stream.Flush();
        return true;
    } catch (const fw::FileException&) {
        return false;
    }
}

bool TCPropertySet::Read(fw::File& stream)
{
    std::vector<uint8_t> bytes;
    try {
        // Reads the whole stream whatever its current position, so the header is expected at byte
        // 0.
        stream.Seek(0, fw::SeekFrom::Begin);
        const uint64_t length = stream.GetLength();
        uint8_t chunk[65536];
        for (;;) {
            size_t n = stream.Read(chunk, sizeof chunk);
            if (!n)
                break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        // A total that differs from the reported length counts as a failed read, so partial data
        // is not parsed.
        if (bytes.size() != length) {
            m_sections.clear();
            return false;
        }
    } catch (const fw::FileException&) {
        m_sections.clear();
        return false;
    }
    return ReadBytes(bytes);
}

bool TCPropertySet::ReadBytes(std::span<const uint8_t> bytes)
{
    m_sections.clear();
    try {
        RecordView v(bytes);
        // Header fields are kept as read and go back out in ToBytes. They are overwritten even if
        // a later section fails.
        m_byteOrder = v.U16(0);
        m_format = v.U16(2);
        m_osVersion = v.U32(4);
        v.Bytes(8, m_classId.data(), 16);
        uint32_t count = v.U32(24);
        // Reading the count proved that 28 bytes exist, so the subtraction cannot wrap.
        if (count > (v.size() - 28) / 20)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            FMTID id;
            v.Bytes(28 + 20 * size_t(i), id.data(), 16);
            uint32_t off = v.U32(28 + 20 * size_t(i) + 16);
            auto section = std::make_unique<TCPropertySection>(id);
            // One bad section discards those already read, so the caller gets the full set or
            // none.
            if (!section->ReadFrom(bytes, off)) {
                m_sections.clear();
                return false;
            }
            m_sections.push_back(std::move(section));
        }
        return true;
    } catch (const fw::RecordError&) {
        m_sections.clear();
        return false;
    }
}
