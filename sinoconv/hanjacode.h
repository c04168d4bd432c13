// Hanja code values: 0x4000 + n for the KS X 1001 Hanja of number n (n below 4888) and
// 0x5318 + k for the extended Hanja of ordinal k (k below 10880), their plane view (the
// two-byte position in the font of a plane), the external codes the exports trade in, and the
// four-digit hexadecimal text of the user word table. HanjaCodeList is a Hanja word as such
// values; HanjaWordItem adds what a list line of the word dialog shows.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace fw {
class DC;
}

namespace sino {

// Whether extended Hanja can be offered and drawn (a face covering them is installed);
// hanjafonts.cpp answers.
bool ExtendedHanjaAvailable();

class HanjaCode {
public:
    HanjaCode() = default;
    uint16_t Value() const { return m_value; }
    bool IsEmpty() const { return m_value == 0; }
    void Clear() { m_value = 0; }

    // Values outside 0x4000 to 0x7D97, and extended values while extended Hanja are not
    // available, are refused (the value is left as it was).
    bool SetValue(uint16_t value);
    // Four upper-case hexadecimal digits, most significant first.
    bool SetFromHex(QStringView digits);
    bool SetFromPlaneCode(int plane, uint16_t code);
    // A KS X 1001 Hanja code (lead 0xCA to 0xFD), or with extended Hanja available an extended
    // internal code.
    bool SetFromExternal(uint16_t code);

    bool ToPlaneCode(int* plane, uint16_t* code) const;
    // Kind 0 (plane 0: the Unicode character), 1 (extended, flag set: the extended internal
    // code) or 2 (extended, flag clear: the pair table's character; code untouched when none);
    // -1 for an empty or invalid value.
    int ToExternal(bool extendedFlag, uint16_t* code) const;
    bool IsExtendedRow() const;
    QString ToHex() const;
    // The character this value stands for (plane 0 through code page 949, extended through the
    // pair table), or 0.
    char16_t Character() const;

private:
    uint16_t m_value = 0;
};

// The extended internal code of extended ordinal k: (0x11 + k / 238) × 256 + 0x11 + k mod 238.
uint16_t ExtendedInternalCode(int ordinal);
// Its ordinal, or -1.
int OrdinalOfExtendedCode(uint16_t code);

class HanjaCodeList {
public:
    const std::vector<HanjaCode>& Codes() const { return m_codes; }
    int Count() const { return int(m_codes.size()); }
    bool IsEmpty() const { return m_codes.empty(); }
    void Clear() { m_codes.clear(); }

    // Each build empties the list when one value is refused.
    bool FromValues(const uint16_t* values, int count);
    bool FromHex(QStringView text);
    bool FromHanjaText(QStringView text);
    bool FromExternal(const uint16_t* values, int count);

    // The values, as many as fit in capacityBytes (no terminator); the number written.
    int ToValues(uint16_t* out, int capacityBytes) const;
    QString ToHex() const;
    // Each value's KS X 1001 code, lead byte first, and a terminating zero when there is room;
    // false for a value that is not plane 0 or when it does not fit.
    bool ToKsText(QByteArray* out, int capacity) const;
    // External codes (HanjaCode::ToExternal) as many as fit; the number written.
    int ToExternal(uint16_t* out, int capacityBytes, bool extendedFlag) const;
    // The characters of the word (plane 0 and extended alike).
    QString ToText() const;
    void CopyTo(HanjaCodeList& other) const { other.m_codes = m_codes; }
    // Draws each character after the other from the context's current position.
    void Draw(fw::DC& dc, int size, uint32_t plane0Colour, uint32_t extendedColour) const;

private:
    bool Build(bool ok);
    std::vector<HanjaCode> m_codes;
};

// A list line of the word dialog: the spelling, its Hangul key, where it comes from, its
// meaning and use frequency.
class HanjaWordItem : public HanjaCodeList {
public:
    enum Kind : int { kWordTable = 1, kUserWord = 2, kNew = 0x10, kMeaningEdited = 0x20 };
    QString key;
    int kind = 0;
    QString meaning;
    int frequency = 0;
};

} // namespace sino
