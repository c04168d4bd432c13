// The document's font table: shared font entries (a LOGFONTW record plus four bytes of the font
// service) that character attributes, styles and page-number formats refer to by 16-bit index,
// and the routines that turn an entry plus size, style bits, width ratio and angle into a
// LOGFONTW ready for font creation. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>

#include "framework/gdi/dc.h"

namespace fw {
class Archive;
}

// A LOGFONTW in its 92-byte record form. Fields are edited in place, so bytes after the face
// name's terminator survive and take part in comparisons, as they do for the font cache's keys.
class TCLogFont {
public:
    static constexpr size_t kSize = 92;
    static constexpr size_t kFaceOffset = 28;
    static constexpr size_t kFaceUnits = 32;

    TCLogFont() = default;
    explicit TCLogFont(const uint8_t* bytes) { std::copy(bytes, bytes + kSize, m_b.begin()); }
    static TCLogFont FromLogFont(const fw::LogFont& lf);

    int32_t GetHeight() const { return I32(0); }
    void SetHeight(int32_t v) { PutI32(0, v); }
    int32_t GetWidth() const { return I32(4); }
    void SetWidth(int32_t v) { PutI32(4, v); }
    int32_t GetEscapement() const { return I32(8); }
    void SetEscapement(int32_t v) { PutI32(8, v); }
    int32_t GetOrientation() const { return I32(12); }
    void SetOrientation(int32_t v) { PutI32(12, v); }
    int32_t GetWeight() const { return I32(16); }
    void SetWeight(int32_t v) { PutI32(16, v); }
    uint8_t GetItalic() const { return m_b[20]; }
    void SetItalic(uint8_t v) { m_b[20] = v; }
    uint8_t GetUnderline() const { return m_b[21]; }
    void SetUnderline(uint8_t v) { m_b[21] = v; }
    uint8_t GetStrikeOut() const { return m_b[22]; }
    void SetStrikeOut(uint8_t v) { m_b[22] = v; }
    uint8_t GetCharSet() const { return m_b[23]; }
    void SetCharSet(uint8_t v) { m_b[23] = v; }
    uint8_t GetQuality() const { return m_b[26]; }
    void SetQuality(uint8_t v) { m_b[26] = v; }
    // The face name up to its first zero (at most 32 units).
    QString GetFaceName() const;
    // Writes the face (cut to 31 units) and zero-fills the rest of the field.
    void SetFaceName(const QString& face);

    fw::LogFont ToLogFont() const;
    const uint8_t* data() const { return m_b.data(); }
    uint8_t* data() { return m_b.data(); }
    bool operator==(const TCLogFont& o) const { return m_b == o.m_b; }

private:
    int32_t I32(size_t off) const { return int32_t(fw::GetU32(m_b.data() + off)); }
    void PutI32(size_t off, int32_t v) { fw::PutU32(m_b.data() + off, uint32_t(v)); }
    std::array<uint8_t, kSize> m_b{};
};

// One font table entry: the LOGFONTW record, then the font service's face flags (byte 92, 93) and
// two bytes of its data, copied whole.
class TCFontEntry {
public:
    static constexpr size_t kSize = 96;
    // Fallback bits of byte 92.
    static constexpr uint8_t kCjkFromHangulDefault = 0x02;
    static constexpr uint8_t kCjkFromLatinDefault = 0x04;
    static constexpr uint8_t kSymbolsFromHangulDefault = 0x08;
    static constexpr uint8_t kSymbolsFromLatinDefault = 0x10;

    TCFontEntry() = default;
    explicit TCFontEntry(const uint8_t* bytes) { std::copy(bytes, bytes + kSize, m_b.begin()); }

    TCLogFont GetLogFont() const { return TCLogFont(m_b.data()); }
    void SetLogFont(const TCLogFont& lf) { std::copy(lf.data(), lf.data() + TCLogFont::kSize, m_b.begin()); }
    QString GetFaceName() const { return GetLogFont().GetFaceName(); }
    uint8_t GetCharSet() const { return m_b[23]; }
    uint8_t GetFaceFlags() const { return m_b[92]; }
    uint8_t GetFaceFlags2() const { return m_b[93]; }
    void SetFaceFlags(uint8_t f) { m_b[92] = f; }
    void SetFaceFlags2(uint8_t f) { m_b[93] = f; }

    const uint8_t* data() const { return m_b.data(); }
    uint8_t* data() { return m_b.data(); }
    bool operator==(const TCFontEntry& o) const { return m_b == o.m_b; }

private:
    std::array<uint8_t, kSize> m_b{};
};

// The process-wide default Hangul and Latin font indexes, set to 0 and 1 whenever a font table is
// constructed; TCTextAtt::GetFontForChar hands them out for fallback characters.
uint16_t GetDefaultHangulFontIndex();
uint16_t GetDefaultLatinFontIndex();

// ScaleByPercent: value × percent / 100 (truncated); 0 and 100 leave the value unchanged.
uint16_t ScaleByPercent(uint16_t value, uint16_t percent);

// Completes a LOGFONTW from a character size (caller's units), style bits (bit 15 bold, 14 italic,
// 13 underline, 12 strike-out, 0-1 super/subscript), width ratio and angle (tenths of a degree).
void FillLogFontFromAttributes(TCLogFont& lf, uint16_t size, uint16_t style, uint16_t widthRatio, uint16_t angle);

class TCFontArray {
public:
    static constexpr uint32_t kTag = 0x11011600;
    static constexpr int kReadFailedMessage = 9604;

    // Two entries: the default Hangul and Latin faces of the user-interface language.
    TCFontArray();
    TCFontArray(const TCFontArray&) = delete;
    TCFontArray& operator=(const TCFontArray&) = delete;

    int GetCount() const { return int(m_entries.size()); }
    // The entry at i, or null beyond the count.
    const TCFontEntry* GetAt(int i) const;

    // The font service's default face entry; 0 (output untouched) when it has none.
    static int GetDefaultFontEntry(TCFontEntry& out);
    // Index of the first entry with the same face name (exact) and character set, else appended.
    int FindOrAddFont(const TCFontEntry& entry);
    int FindOrAddFontEntry(const TCFontEntry* entry);
    // Through the font service's entry of the face; 0 when the service does not know it.
    int FindOrAddFontByName(const QString& face);
    // The LOGFONTW of entry `index` (entry 0 at or beyond the count) for the attributes; 0 when
    // out is null or the table is empty, else 1.
    int MakeLogFont(TCLogFont* out, int index, uint16_t size, uint16_t style, uint16_t widthRatio,
                    uint16_t angle) const;

    // Element 0x11011600: the count, then the entries as the tail. A stored table replaces the
    // whole table; a record that cannot be read shows message 9604 and throws fw::UserException.
    void Serialize(fw::Archive& ar);

private:
    std::vector<TCFontEntry> m_entries;
};
