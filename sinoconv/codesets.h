// Code sets and code strings: the character classes (Hangul syllables and Hanja of KS X 1001,
// extended Hanja, the Shift-JIS and GBK sets), the internal code string (one 16-bit unit per
// character of a double-byte code page: lead × 256 + trail, a single byte b as b × 256) and its
// conversions to and from screen text, the Hangul reading of a Hanja from the count tables, and
// the Hanja numbering's extended codes. Stateless apart from tables built once; any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "sinoconv/tables.h"

namespace sino {

inline constexpr uint16_t kNoCode = 0xFFFF;
// The longest multibyte text a code string is converted through, terminator not counted.
inline constexpr int kMaxMultibyte = 259;
// Screen text and code strings written by the conversions hold at most this many units.
inline constexpr int kConversionCapacity = kMaxMultibyte + 1;

inline constexpr int kKsHanjaCount = 4888;
inline constexpr int kKsSyllableCount = 2350;
inline constexpr uint16_t kFirstKsValue = 0x4000;
inline constexpr uint16_t kFirstExtendedValue = 0x5318;
inline constexpr int kMaxExtended = 10880;
inline constexpr uint16_t kLastExtendedValue = kFirstExtendedValue + kMaxExtended - 1;

// The code page of a user-interface language: 1033 and 1042 → 949, 1041 → 932, 2052 → 936,
// any other 0 (none).
int CodePageOfLanguage(unsigned short language);
// The converter name of a code page (949, 932, 936), or null.
const char* CodecName(int codePage);

// The character's code in code page 949 (kNoCode when it has none).
uint16_t CharToKsCode(char16_t c);
// The character of a code of code page 949 (single bytes as b × 256), or 0 when the code stands
// for none. Other code pages decode through their converter.
char16_t KsCodeToChar(uint16_t code, int codePage = 949);

bool IsKsSyllableCode(uint16_t code);
bool IsKsHanjaCode(uint16_t code);
// Syllable number (lead − 0xB0) × 94 + (trail − 0xA1) of a KS syllable code, and back.
int SyllableNumber(uint16_t code);
uint16_t SyllableCode(int number);

int IsHanguel(char16_t c);
int IsHanja(char16_t c);
int IsExtHanja(uint16_t value, int mode);
int IsSJISW(char16_t c);
int IsGBKW(char16_t c);

// The extended-Hanja pair table (without its terminating pair), and the position of a character
// in it, or -1.
std::span<const data::Pair> ExtendedPairs();
int ExtendedOrdinal(char16_t c);
// The character of extended ordinal k, or 0.
char16_t ExtendedChar(int ordinal);

// Code string → screen text (out holds kConversionCapacity units); the multibyte length.
int ZelStringToScrString(const uint16_t* code, char16_t* out, bool followUi, unsigned short uiLanguage);
// Screen text → code string (out holds kConversionCapacity units); the units written.
int ScrStringToZelString(const char16_t* text, uint16_t* out, bool toUnicode, bool followUi, unsigned short uiLanguage);
// The same on our own string types.
QString CodeStringToText(const uint16_t* code);
std::u16string TextToCodeString(const QString& text);

// The count tables of the satellite, read in place; empty when missing.
struct CountTables {
    std::span<const uint8_t> characters;  // "HANJATBL"
    std::span<const uint8_t> extended;    // "EXTHANJATBL"
    bool Complete() const { return !characters.empty() && !extended.empty(); }
};
int ZelHanjaToZelHanguel(char16_t hanja, char16_t* hangul, const CountTables& tables);
int GetHanjaCount(uint16_t syllableCode, const CountTables& tables);
// Extended ordinals [first, end) read as syllable number s; false past the table's end.
bool ExtendedSpan(const CountTables& tables, int syllable, int* first, int* end);
// Calls visit(first Hanja code, count) for each "HANJATBL" record naming the syllable code.
template <class Visit>
void ForEachCharacterRecord(const CountTables& tables, uint16_t syllableCode, Visit visit);

// 1 when every character goes to the user-interface code page and back unchanged, 0 when one
// does not, -1 without a converter for it.
int TextFitsUiCodePage(const QString& text, unsigned short uiLanguage);

// Encodes text in a code page; characters without a code become "?".
QByteArray EncodeText(const QString& text, int codePage);
QString DecodeText(QByteArrayView bytes, int codePage);

template <class Visit>
void ForEachCharacterRecord(const CountTables& tables, uint16_t syllableCode, Visit visit)
{
    const uint8_t* p = tables.characters.data();
    for (size_t at = 0; at + 6 <= tables.characters.size(); at += 6) {
        const uint16_t syllable = uint16_t(p[at] | p[at + 1] << 8);
        if (syllable == 0)
            break;
        if (syllable == syllableCode)
            visit(uint16_t(p[at + 2] | p[at + 3] << 8), int(p[at + 4] | p[at + 5] << 8));
    }
}

} // namespace sino
