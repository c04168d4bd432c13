// Paragraph attributes: the 92-byte TCParaAtt record that lines refer to by index (alignment,
// indents, spacing, line spacing, ten tab stops, border and shading), the change buffer (record,
// field mask and the two spacing values edits carry beside it), the tab-stop and line-spacing
// rules, and the document's shared table found or added by byte comparison. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/records.h"

namespace fw {
class Archive;
}
class TCLine;

class TCParaAtt {
public:
    static constexpr size_t kSize = 92;
    static constexpr uint32_t kItemTag = 0x11011501;
    static constexpr int kTabSlots = 10;
    static constexpr uint8_t kBarTab = 4;

    TCParaAtt() { SetDefault(); }
    explicit TCParaAtt(const uint8_t* bytes) { std::copy(bytes, bytes + kSize, m_b.begin()); }

    void SetDefault();

    int GetAlignment() const { return m_b[0] & 0x0F; }
    void SetAlignment(int a) { m_b[0] = uint8_t((m_b[0] & 0xF0) | (a & 0x0F)); }
    uint8_t GetFlags0() const { return m_b[0]; }
    void SetFlags0(uint8_t v) { m_b[0] = v; }
    uint8_t GetVerticalAlign() const { return m_b[1]; }
    void SetVerticalAlign(uint8_t v) { m_b[1] = v; }
    int16_t GetFirstIndent() const { return I16(2); }
    void SetFirstIndent(int16_t v) { PutU16(2, uint16_t(v)); }
    int16_t GetLeftIndent() const { return I16(4); }
    void SetLeftIndent(int16_t v) { PutU16(4, uint16_t(v)); }
    int16_t GetRightIndent() const { return I16(6); }
    void SetRightIndent(int16_t v) { PutU16(6, uint16_t(v)); }
    int16_t GetLineSpacingValue() const { return I16(8); }
    void SetLineSpacingValue(int16_t v) { PutU16(8, uint16_t(v)); }
    uint16_t GetSpaceBefore() const { return U16(10); }
    void SetSpaceBefore(uint16_t v) { PutU16(10, v); }
    uint16_t GetSpaceAfter() const { return U16(12); }
    void SetSpaceAfter(uint16_t v) { PutU16(12, v); }
    int GetLineSpacingMode() const { return m_b[14] & 3; }
    void SetLineSpacingMode(int m) { m_b[14] = uint8_t((m_b[14] & ~3) | (m & 3)); }
    uint8_t GetFlags14() const { return m_b[14]; }
    void SetFlags14(uint8_t v) { m_b[14] = v; }
    int GetTableLineOption() const { return (m_b[15] >> 3) & 3; }
    void SetTableLineOption(int code) { m_b[15] = uint8_t((m_b[15] & ~0x18) | ((code & 3) << 3)); }
    uint16_t GetTabPos(int slot) const { return U16(16 + 2 * size_t(slot)); }
    uint16_t GetTabFill(int slot) const { return U16(36 + 2 * size_t(slot)); }
    uint8_t GetTabAlign(int slot) const { return m_b[56 + size_t(slot)]; }
    void SetTab(int slot, uint16_t pos, uint16_t fill, uint8_t align);
    uint16_t GetDefaultTab() const { return U16(66); }
    void SetDefaultTab(uint16_t v) { PutU16(66, v); }
    // Bytes 68 to 91: the border and shading block, one unit.
    std::array<uint8_t, 24> GetBorderBlock() const;
    void SetBorderBlock(const std::array<uint8_t, 24>& block);

    // Indents, spacings, default interval and tab positions from twips to points (rounded).
    void ToPoints();
    // Back from a dialog's points: a field still equal to `pointsRef` takes the twips of `twips`
    // unchanged, a changed one is multiplied by 20.
    void ToTwips(const TCParaAtt& twips, const TCParaAtt& pointsRef);

    int GetTabCount() const;
    // Inserts a stop in position order; returns its slot, or -1 when all ten hold smaller ones.
    int AddTabStop(uint16_t pos, uint16_t fill, uint8_t align);
    void SetFirstTabStop(uint16_t pos);
    int RemoveTabStop(int slot);
    void ClearTabs();
    // The next stop after x within limit (bar tabs pass), else the next default stop, capped at limit.
    int NextTabStop(int x, int limit, int& alignOut) const;
    uint16_t TabFillAfter(int x) const;
    int HasBarTab() const;
    int CollectBarTabs(std::vector<int32_t>& out) const;
    void SetFromRuler(int lineStart, int rightIndent, int hanging, int tabCount, const int* positions,
                      const uint8_t* aligns, int defaultInterval);

    // Extra space line spacing adds to a line of height h, by this record's mode.
    int ScaleLineSpacing(int height) const;
    // The same for a line: 0 for no line, and with onlyForText for a line that holds only anchored
    // tables unless the line's own paragraph (looked up in `table`) has table-line option 1.
    int GetLineSpacing(const TCLine* line, bool onlyForText, const class TCParaAttArray* table) const;

    static TCParaAtt Read(const fw::RecordView& v, size_t off);
    void Write(fw::RecordBuffer& b, size_t off) const;
    // One element 0x11011501 (the record and four zero bytes).
    void Serialize(fw::Archive& ar);

    const uint8_t* data() const { return m_b.data(); }
    uint8_t* data() { return m_b.data(); }
    bool operator==(const TCParaAtt& o) const { return m_b == o.m_b; }

private:
    uint16_t U16(size_t off) const { return fw::GetU16(m_b.data() + off); }
    int16_t I16(size_t off) const { return int16_t(U16(off)); }
    void PutU16(size_t off, uint16_t v) { fw::PutU16(m_b.data() + off, v); }
    std::array<uint8_t, kSize> m_b{};
};

// Whether a line holds only anchored tables: answered by the table model when it installs this;
// without it no line counts as table-only.
using TCLineOnlyTablesFn = bool (*)(const TCLine* line);
TCLineOnlyTablesFn SetLineOnlyTablesTest(TCLineOnlyTablesFn fn);

// Change-mask bits of the paragraph change buffer.
enum : uint32_t {
    kParaMaskAlignment = 0x0001,
    kParaMaskCharSpacing = 0x0002,
    kParaMaskWordSpacing = 0x0004,
    kParaMaskLineSpacing = 0x0008,
    kParaMaskSpaceBefore = 0x0010,
    kParaMaskFirstIndent = 0x0020,
    kParaMaskLeftIndent = 0x0040,
    kParaMaskRightIndent = 0x0080,
    kParaMaskTabs = 0x0100,
    kParaMaskVerticalAlign = 0x0200,
    kParaMaskKeepHangul = 0x0400,
    kParaMaskKeepLatin = 0x0800,
    kParaMaskSpaceAfter = 0x1000,
    kParaMaskDefaultTab = 0x2000,
    kParaMaskLineSpacingMode = 0x4000,
    kParaMaskTableLine = 0x8000,
};

// A change: a complete record, the mask of the fields it sets and the character and word spacing
// values that the editing engine applies itself (100 bytes when stored).
struct TCParaAttChange {
    TCParaAtt att;
    uint32_t mask = 0;
    int16_t charSpacing = 0;
    int16_t wordSpacing = 0;
};

// Copies into the target the fields the mask selects (all three tab arrays for the tabs).
void MergeParaAttribute(TCParaAttChange& target, const TCParaAttChange& source, uint32_t mask);

class TCParaAttArray {
public:
    static constexpr uint32_t kTag = 0x11011500;
    static constexpr int kReadFailedMessage = 9610;

    TCParaAttArray();
    TCParaAttArray(const TCParaAttArray&) = delete;
    TCParaAttArray& operator=(const TCParaAttArray&) = delete;

    int GetCount() const { return int(m_entries.size()); }
    // Index of a byte-equal entry (current index first), appended when new; a table that already
    // holds 65536 entries answers 0.
    uint16_t FindOrAdd(const TCParaAtt& att);
    const TCParaAtt& GetAt(uint32_t index) const;
    const TCParaAtt& GetDefault() const { return m_default; }

    // The table element, then one element per entry. While a load of a low format level is in
    // progress, every read entry's table-line option is rewritten (1 for converted documents).
    void Serialize(fw::Archive& ar);

private:
    std::vector<TCParaAtt> m_entries;
    TCParaAtt m_default;
    uint16_t m_current = 0;
};
