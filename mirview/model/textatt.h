// Character attributes: the 40-byte TCTextAtt record every character node refers to by index, the
// change buffer (record plus field mask) that edits pass around, the merge that applies a change
// (with size stepping), the common-attribute narrowing of a selection, and the document's shared
// table of records, found or added by byte comparison. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/records.h"

namespace fw {
class Archive;
}
class TCFontArray;

class TCTextAtt {
public:
    static constexpr size_t kSize = 40;
    static constexpr uint32_t kItemTag = 0x11011201;

    // Style bits (offset 12).
    static constexpr uint16_t kStylePosition = 0x0003; // 1 superscript, 2 subscript
    static constexpr uint16_t kStyleReverse = 0x0040;
    static constexpr uint16_t kStyleOutline = 0x0080;
    static constexpr uint16_t kStyleShadow = 0x0800;
    static constexpr uint16_t kStyleStrikeOut = 0x1000;
    static constexpr uint16_t kStyleUnderline = 0x2000;
    static constexpr uint16_t kStyleItalic = 0x4000;
    static constexpr uint16_t kStyleBold = 0x8000;

    TCTextAtt() { SetDefault(); }
    explicit TCTextAtt(const uint8_t* bytes) { std::copy(bytes, bytes + kSize, m_b.begin()); }

    // Faces 0, sizes 200 twips, white background, all else zero.
    void SetDefault();

    uint16_t GetHangulFace() const { return U16(0); }
    void SetHangulFace(uint16_t v) { PutU16(0, v); }
    uint16_t GetLatinFace() const { return U16(2); }
    void SetLatinFace(uint16_t v) { PutU16(2, v); }
    uint16_t GetThirdFace() const { return U16(4); }
    uint16_t GetHangulSize() const { return U16(6); }
    void SetHangulSize(uint16_t v) { PutU16(6, v); }
    uint16_t GetLatinSize() const { return U16(8); }
    void SetLatinSize(uint16_t v) { PutU16(8, v); }
    // Byte 11 bits 4-5 and bit 6: placement code and option of marked text.
    int GetMarkPlacement() const { return (m_b[11] >> 4) & 3; }
    bool GetMarkOption() const { return m_b[11] & 0x40; }
    uint16_t GetStyle() const { return U16(12); }
    void SetStyle(uint16_t v) { PutU16(12, v); }
    uint8_t GetHangulRatio() const { return m_b[14]; }
    void SetHangulRatio(uint8_t v) { m_b[14] = v; }
    uint8_t GetLatinRatio() const { return m_b[15]; }
    void SetLatinRatio(uint8_t v) { m_b[15] = v; }
    uint8_t GetFlags() const { return m_b[16]; }
    uint8_t GetUnderlineDetail() const { return m_b[17]; }
    void SetUnderlineDetail(uint8_t v) { m_b[17] = v; }
    int16_t GetCharSpacing() const { return int16_t(U16(18)); }
    int16_t GetSpaceSpacing() const { return int16_t(U16(20)); }
    void SetCharSpacing(int16_t v) { PutU16(18, uint16_t(v)); }
    void SetSpaceSpacing(int16_t v) { PutU16(20, uint16_t(v)); }
    // The signed step value at offset 22 (-100 to 100 in steps of 10).
    int16_t GetStepValue() const { return int16_t(U16(22)); }
    void SetStepValue(int16_t v) { PutU16(22, uint16_t(v)); }
    // The character style applied to the character (0 none).
    uint16_t GetCharStyleId() const { return U16(24); }
    void SetLanguage(uint8_t v) { m_b[39] = v; }
    uint8_t GetMarkFlags() const { return m_b[26]; }
    void SetMarkFlags(uint8_t v) { m_b[26] = v; }
    uint32_t GetTextColor() const { return fw::GetU32(m_b.data() + 28); }
    void SetTextColor(uint32_t c) { fw::PutU32(m_b.data() + 28, c); }
    uint32_t GetBackColor() const { return fw::GetU32(m_b.data() + 32); }
    void SetBackColor(uint32_t c) { fw::PutU32(m_b.data() + 32, c); }
    uint8_t GetBackShown() const { return m_b[36]; }
    void SetBackShown(uint8_t v) { m_b[36] = v; }
    uint8_t GetLanguage() const { return m_b[39]; }

    const uint8_t* data() const { return m_b.data(); }
    uint8_t* data() { return m_b.data(); }
    bool operator==(const TCTextAtt& o) const { return m_b == o.m_b; }

    // Faces, sizes, style bits, text colour and byte 17 of a run description laid out like this
    // record.
    void CopyRunBasics(const TCTextAtt& run);

    // With this record as the accumulated one of a selection: clears the mask bits of the fields in
    // which `next` differs; 1 while any of the low 24 bits remain, else -1.
    int NarrowCommonMask(const TCTextAtt& next, uint32_t& mask);
    // Forgets the shadow variant remembered by narrowing; call before scanning a new selection.
    static void ResetCommonShade();

    // The face index to draw a character with: the Hangul face, or a default face when the face's
    // entry asks for one for CJK ideographs or U+2000..U+2FFF.
    uint16_t GetFontForChar(const TCFontArray* fonts, uint32_t ch) const;

    // The record from its stored bytes (faces of 0xFFFF become 0) or into a record buffer.
    static TCTextAtt Read(const fw::RecordView& v, size_t off);
    void Write(fw::RecordBuffer& b, size_t off) const;
    // One element 0x11011201. A record that cannot be read shows message 9618 and throws
    // fw::UserException.
    void StoreRecord(fw::Archive& ar) const;
    void LoadRecord(fw::Archive& ar);
    void Serialize(fw::Archive& ar);

private:
    uint16_t U16(size_t off) const { return fw::GetU16(m_b.data() + off); }
    void PutU16(size_t off, uint16_t v) { fw::PutU16(m_b.data() + off, v); }
    std::array<uint8_t, kSize> m_b{};
};

// Change-mask bits of the character change buffer.
enum : uint32_t {
    kTextMaskHangulFace = 0x000001,
    kTextMaskLatinFace = 0x000002,
    kTextMaskHangulSize = 0x000004,
    kTextMaskLatinSize = 0x000008,
    kTextMaskNormal = 0x000010,
    kTextMaskBold = 0x000020,
    kTextMaskItalic = 0x000040,
    kTextMaskUnderline = 0x000080,
    kTextMaskStrikeOut = 0x000100,
    kTextMaskOutline = 0x000200,
    kTextMaskReverse = 0x000400,
    kTextMaskShadow = 0x000800,
    kTextMaskShadowBit10 = 0x001000,
    kTextMaskShadowBits8to9 = 0x002000,
    kTextMaskPosition = 0x004000,
    kTextMaskHangulRatio = 0x008000,
    kTextMaskLatinRatio = 0x010000,
    kTextMaskTextColor = 0x020000,
    kTextMaskBackColor = 0x040000,
    kTextMaskBackShown = 0x080000,
    kTextMaskValue24 = 0x100000,
    kTextMaskValue22 = 0x200000,
};

// A change: a complete record and the mask of the fields it sets (44 bytes when stored).
struct TCTextAttChange {
    TCTextAtt att;
    uint32_t mask = 0;
};

// Applies the fields of `source` that the mask selects to `target`. Step mode 0 takes sizes from
// the source, 1 steps them one point up (capped at a nonzero limit), others one point down.
void MergeTextAttribute(TCTextAtt& target, const TCTextAtt& source, uint32_t mask, int stepMode, uint16_t sizeLimit);
// True when the change alters faces, sizes, normal/bold/italic, position or width ratios, after
// which lines must be laid out again.
bool TextMaskAffectsLayout(uint32_t mask);

class TCTextAttArray {
public:
    static constexpr uint32_t kTag = 0x11011200;
    static constexpr int kReadFailedMessage = 9618;

    // One entry, the default record, which is also the default entry.
    TCTextAttArray();
    TCTextAttArray(const TCTextAttArray&) = delete;
    TCTextAttArray& operator=(const TCTextAttArray&) = delete;

    int GetCount() const { return int(m_entries.size()); }
    // Index of a byte-equal entry (the current index tried first), appended when new. A table that
    // already holds 65536 entries hands out no new index and answers 0.
    uint16_t FindOrAdd(const TCTextAtt& att);
    const TCTextAtt& GetAtOrDefault(uint32_t index) const;
    const TCTextAtt& GetDefault() const { return m_default; }
    uint16_t GetCurrentIndex() const { return m_current; }

    void Serialize(fw::Archive& ar);

private:
    std::vector<TCTextAtt> m_entries;
    TCTextAtt m_default;
    uint16_t m_current = 0;
};
