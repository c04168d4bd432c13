/*
 * Converts between screen text and code strings by way of multibyte text, and classifies
 * characters by looking them up. Code page 949 is served by a two-way table, 932 and 936 by Qt's
 * converters. EncodeText and DecodeText make that choice, so the string conversions above them
 * only handle units and length limits. The Hanja functions first decide whether a character is
 * extended or in KS X 1001, then search the matching count table that the caller passes in. The
 * lookup tables are built on first use and never change afterwards, so no initialising call is
 * needed.
 */
#include "sinoconv/codesets.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

#include <QStringDecoder>
#include <QStringEncoder>

namespace sino {

namespace {

// Code page 949 both ways, indexed by character and by code.
struct Cp949 {
    // The two arrays mark a gap differently: kNoCode in this one, 0 in the other. Code 0 is
    // therefore ambiguous in the other array, and its readers treat it separately.
    std::array<uint16_t, 65536> code;
    std::array<char16_t, 65536> character;
    Cp949()
    {
        code.fill(kNoCode);
        character.fill(0);
        for (size_t i = 0; i < data::kCp949Count; ++i) {
            code[data::kCp949[i].unicode] = data::kCp949[i].code;
            character[data::kCp949[i].code] = data::kCp949[i].unicode;
        }
    }
};

const Cp949& Table949()
{
    // A function-local static is initialised once even when threads race to it, and it keeps these
    // 256 KiB off the stack.
    static const Cp949 table;  // built at first need
    return table;
}

// The extended pairs sorted by character, for the membership test.
const std::vector<data::Pair>& PairsByCharacter()
{
    // A sorted copy, because the source table must keep its own order: ExtendedChar indexes it by
    // ordinal.
    static const std::vector<data::Pair> sorted = [] {
        std::vector<data::Pair> v(data::kExtendedPairs, data::kExtendedPairs + data::kExtendedPairCount);
        std::sort(v.begin(), v.end(), [](const data::Pair& a, const data::Pair& b) { return a.unicode < b.unicode; });
        return v;
    }();
    return sorted;
}

// The pairs must be in ascending order of character, since this is a binary search. An empty table
// gives false.
bool InSet(const data::Pair* pairs, size_t count, char16_t c)
{
    const data::Pair* end = pairs + count;
    const data::Pair* it = std::lower_bound(pairs, end, c, [](const data::Pair& p, char16_t v) { return p.unicode < v; });
    return it != end && it->unicode == c;
}

// Joins the bytes by hand, so the data needs no alignment and the host's byte order does not
// matter: 34 12 in hex gives 0x1234.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

// Callers treat 0 differently: the string conversions write an empty string, while
// TextFitsUiCodePage falls back to 949.
int CodePageOfLanguage(unsigned short language)
{
    switch (language) {
    case 1033:
    case 1042: return 949;
    case 1041: return 932;
    case 2052: return 936;
    default: return 0;
    }
}

const char* CodecName(int codePage)
{
    switch (codePage) {
    case 949: return "windows-949";
    case 932: return "windows-31j";
    case 936: return "windows-936-2000";
    default: return nullptr;
    }
}

uint16_t CharToKsCode(char16_t c) { return Table949().code[c]; }

char16_t KsCodeToChar(uint16_t code, int codePage)
{
    if (codePage == 949)
        return code == 0 ? 0 : Table949().character[code];
    // A zero low byte means a single-byte character, so 0x4100 is decoded as the one byte 0x41 and
    // not as 0x41 followed by a NUL.
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    const QString text = DecodeText(QByteArrayView(bytes, (code & 0xFF) ? 2 : 1), codePage);
    // Only a result of exactly one UTF-16 unit counts. An undecodable code gives 0, not the
    // replacement character.
    return text.size() == 1 && text[0] != QChar::ReplacementCharacter ? text[0].unicode() : 0;
}

// 25 lead bytes by 94 trail bytes make the 2350 syllables. kNoCode has lead 0xFF and fails the
// test, so a character without a code needs no check of its own.
bool IsKsSyllableCode(uint16_t code)
{
    const int lead = code >> 8, trail = code & 0xFF;
    return lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE;
}

// 52 lead bytes by 94 trail bytes make the 4888 Hanja; kNoCode falls outside here too.
bool IsKsHanjaCode(uint16_t code)
{
    const int lead = code >> 8, trail = code & 0xFF;
    return lead >= 0xCA && lead <= 0xFD && trail >= 0xA1 && trail <= 0xFE;
}

// Valid only for codes that pass IsKsSyllableCode; nothing is checked here. 0xB0A1 gives 0 and
// 0xC8FE gives 24 × 94 + 93 = 2349.
int SyllableNumber(uint16_t code) { return ((code >> 8) - 0xB0) * 94 + ((code & 0xFF) - 0xA1); }

// The inverse for 0 to 2349: 94 gives 0xB1A1, the first trail byte of the second lead.
uint16_t SyllableCode(int number) { return uint16_t((0xB0 + number / 94) << 8 | (0xA1 + number % 94)); }

int IsHanguel(char16_t c) { return IsKsSyllableCode(CharToKsCode(c)) ? 1 : 0; }

int IsHanja(char16_t c)
{
    // Extended Hanja lie inside the ranges below, so they are taken out first; a character is
    // never both kinds. U+4EEE gives 0 here and 1 from IsExtHanja.
    if (IsExtHanja(c, 0))
        return 0;
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FAF) || (c >= 0xF900 && c <= 0xFAFF) ? 1 : 0;
}

int IsExtHanja(uint16_t value, int mode)
{
    // With a nonzero mode the value is an extended code, not a character, and each byte is checked
    // against its own range: 0x1111 passes, 0x8111 fails on the high byte and 0x11FF on the low
    // one.
    if (mode != 0) {
        const int high = value >> 8, low = value & 0xFF;
        return high >= 0x11 && high <= 0x80 && low >= 0x11 && low <= 0xFE ? 1 : 0;
    }
    const auto& pairs = PairsByCharacter();
    return value != 0 && InSet(pairs.data(), pairs.size(), value) ? 1 : 0;
}

int IsSJISW(char16_t c) { return InSet(data::kShiftJis, data::kShiftJisCount, c) ? 1 : 0; }

int IsGBKW(char16_t c) { return InSet(data::kGbk, data::kGbkCount, c) ? 1 : 0; }

std::span<const data::Pair> ExtendedPairs() { return {data::kExtendedPairs, data::kExtendedPairCount}; }

int ExtendedOrdinal(char16_t c)
{
    if (c == 0)
        return -1;
    const auto& pairs = PairsByCharacter();
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), c, [](const data::Pair& p, char16_t v) { return p.unicode < v; });
    // The position in the sorted copy is not the ordinal; that comes from the pair's value, so
    // 0x5319 gives 1. ExtendedChar undoes this only while the source table lists its values
    // consecutively from kFirstExtendedValue.
    return it != pairs.end() && it->unicode == c ? int(it->code - kFirstExtendedValue) : -1;
}

char16_t ExtendedChar(int ordinal)
{
    return ordinal >= 0 && size_t(ordinal) < data::kExtendedPairCount ? data::kExtendedPairs[ordinal].unicode : 0;
}

QByteArray EncodeText(const QString& text, int codePage)
{
    QByteArray out;
    if (codePage == 949) {
        const Cp949& t = Table949();
        for (QChar ch : text) {
            // Looks up each UTF-16 unit by itself, so the halves of a surrogate pair are handled
            // separately, unlike in the loop for the other code pages.
            const uint16_t code = t.code[ch.unicode()];
            if (code == kNoCode)
                out += '?';
            else if (code & 0xFF)
                out += char(code >> 8), out += char(code & 0xFF);
            else
                out += char(code >> 8);
        }
        return out;
    }
    const char* name = CodecName(codePage);
    if (!name)
        return out;
    // Character by character, so a character without a code becomes the code page's "?".
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is encoded as a whole, so it yields at most one "?" and not two. An
        // unpaired half goes in alone.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        // A new encoder for each character keeps an error from carrying over to the next one.
        QStringEncoder encoder(name);
        const QByteArray bytes = encoder.encode(QStringView(text).sliced(i, n));
        out += encoder.hasError() || bytes.isEmpty() ? QByteArray("?") : bytes;
        i += n - 1;
    }
    return out;
}

QString DecodeText(QByteArrayView bytes, int codePage)
{
    if (codePage == 949) {
        const Cp949& t = Table949();
        QString out;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uint8_t b = uint8_t(bytes[i]);
            uint16_t code = uint16_t(b << 8);
            // A lead byte takes the next byte whatever its value. At the end of the input it
            // stands alone as b × 256.
            if (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size())
                code |= uint8_t(bytes[++i]);
            const char16_t c = t.character[code];
            // A table entry of 0 means no character, except for code 0, which is a real NUL and is
            // kept.
            out += c || code == 0 ? QChar(c) : QChar::ReplacementCharacter;
        }
        return out;
    }
    const char* name = CodecName(codePage);
    if (!name)
        return {};
    QStringDecoder decoder(name);
    return decoder.decode(bytes);
}

namespace {

// The bytes of one character of a multibyte text in a double-byte code page, from at.
qsizetype CharacterLength(const QByteArray& text, qsizetype at, int codePage)
{
    const uint8_t b = uint8_t(text[at]);
    bool lead = false;
    switch (codePage) {
    // The gap between the two ranges holds the single-byte katakana, which must not swallow the
    // byte after them.
    case 932: lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); break;
    default: lead = b >= 0x81 && b <= 0xFE; break;
    }
    return lead && at + 1 < text.size() ? 2 : 1;
}

} // namespace

int ZelStringToScrString(const uint16_t* code, char16_t* out, bool followUi, unsigned short uiLanguage)
{
    if (!code || !out)
        return 0;
    QByteArray text;
    for (const uint16_t* u = code; *u; ++u) {
        const int bytes = (*u & 0xFF) ? 2 : 1;
        // Longer strings are cut at a character boundary.
        if (text.size() + bytes > kMaxMultibyte)
            break;
        text += char(*u >> 8);
        if (bytes == 2)
            text += char(*u & 0xFF);
    }
    const int codePage = followUi ? CodePageOfLanguage(uiLanguage) : 949;
    if (!codePage) {
        out[0] = 0;
        // The length is still returned although the output is empty, so a nonzero result does not
        // prove that text was written.
        return int(text.size());
    }
    // Cutting to kMaxMultibyte units leaves room for the terminator in a buffer of
    // kConversionCapacity.
    const QString screen = DecodeText(text, codePage).left(kMaxMultibyte);
    std::copy(screen.utf16(), screen.utf16() + screen.size(), out);
    out[screen.size()] = 0;
    return int(text.size());
}

int ScrStringToZelString(const char16_t* text, uint16_t* out, bool toUnicode, bool followUi, unsigned short uiLanguage)
{
    if (!text || !out)
        return 0;
    const int codePage = followUi ? CodePageOfLanguage(uiLanguage) : 949;
    if (!codePage) {
        out[0] = 0;
        return 0;
    }
    const QByteArray bytes = EncodeText(QString::fromUtf16(text), codePage);
    const int uiCodePage = CodePageOfLanguage(uiLanguage) ? CodePageOfLanguage(uiLanguage) : 949;
    int units = 0, used = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = CharacterLength(bytes, at, codePage);
        // Counts bytes although units are written, so 300 Hangul syllables stop at 129 units. Each
        // unit uses at least one byte, so the terminator always fits.
        if (used + n > kMaxMultibyte)
            break;
        uint16_t unit = uint16_t(uint8_t(bytes[at]) << 8);
        if (n == 2)
            unit |= uint8_t(bytes[at + 1]);
        if (toUnicode)
            unit = KsCodeToChar(unit, uiCodePage);
        out[units++] = unit;
        used += int(n);
        at += n;
    }
    out[units] = 0;
    // The result counts units, whereas ZelStringToScrString returns bytes.
    return units;
}

QString CodeStringToText(const uint16_t* code)
{
    char16_t buffer[kConversionCapacity];
    ZelStringToScrString(code, buffer, false, 1042);
    return QString::fromUtf16(buffer);
}

std::u16string TextToCodeString(const QString& text)
{
    uint16_t buffer[kConversionCapacity];
    // Nothing that could be converted is lost by this cut, because in code page 949 each unit
    // becomes at least one byte.
    const QString cut = text.left(kMaxMultibyte);
    const int n = ScrStringToZelString(reinterpret_cast<const char16_t*>(cut.utf16()), buffer, false, false, 1042);
    return std::u16string(buffer, buffer + n);
}

bool ExtendedSpan(const CountTables& tables, int syllable, int* first, int* end)
{
    const size_t entries = tables.extended.size() / 2;
    // A span ends where the next syllable's begins, so the last entry can only close the one
    // before it.
    if (syllable < 0 || size_t(syllable) + 1 >= entries)
        return false;
    const uint16_t a = Le16(tables.extended.data() + 2 * syllable);
    const uint16_t b = Le16(tables.extended.data() + 2 * (syllable + 1));
    // A start of kMaxExtended is the end mark. Equal values are allowed and give an empty span; 40
    // followed by 43 gives ordinals 40 to 42.
    if (a >= kMaxExtended || b > kMaxExtended || b < a)
        return false;
    *first = a;
    *end = b;
    return true;
}

int ZelHanjaToZelHanguel(char16_t hanja, char16_t* hangul, const CountTables& tables)
{
    // Leaves the output untouched on this path; a failed search further down sets it to 0.
    if (!hangul || !tables.Complete())
        return 0;
    uint16_t reading = 0;
    if (IsExtHanja(hanja, 0)) {
        const int position = ExtendedOrdinal(hanja);
        const size_t entries = tables.extended.size() / 2;
        for (size_t e = 0; e + 1 < entries && e < size_t(kKsSyllableCount); ++e) {
            const uint16_t start = Le16(tables.extended.data() + 2 * e);
            const uint16_t next = Le16(tables.extended.data() + 2 * (e + 1));
            // The end mark closes the index.
            if (start == kMaxExtended)
                break;
            // Empty spans can never match, so syllables without extended Hanja are passed over.
            if (start <= position && position < next) {
                reading = SyllableCode(int(e));
                break;
            }
        }
    } else if (IsHanja(hanja)) {
        const uint16_t code = CharToKsCode(hanja);
        if (IsKsHanjaCode(code)) {
            const uint8_t* p = tables.characters.data();
            const size_t size = tables.characters.size();
            // Needs two whole records, because the first code of the next one, at offset 8, is the
            // upper bound of this one. The final record thus serves only as a bound.
            for (size_t at = 0; at + 12 <= size; at += 6) {
                const uint16_t syllable = Le16(p + at);
                if (syllable == 0)
                    break;
                // The stored count is not used: with first codes 0xCAA1 and 0xCAB0, code 0xCAA5
                // belongs to the first record.
                if (Le16(p + at + 2) <= code && code < Le16(p + at + 8)) {
                    reading = syllable;
                    break;
                }
            }
        }
    }
    const char16_t c = reading ? KsCodeToChar(reading) : 0;
    *hangul = c;
    return c ? 1 : 0;
}

int GetHanjaCount(uint16_t syllableCode, const CountTables& tables)
{
    if (!tables.Complete() || !IsKsSyllableCode(syllableCode))
        return 0;
    int count = 0;
    ForEachCharacterRecord(tables, syllableCode, [&](uint16_t, int n) { count = n; });
    int first = 0, end = 0;
    // When there is no span for the syllable, the KS X 1001 count stands alone.
    if (ExtendedSpan(tables, SyllableNumber(syllableCode), &first, &end))
        count += end - first;
    return count;
}

int TextFitsUiCodePage(const QString& text, unsigned short uiLanguage)
{
    int codePage = CodePageOfLanguage(uiLanguage);
    if (!codePage)
        codePage = 949;  // the system's code page
    const char* name = CodecName(codePage);
    if (!name || !QStringEncoder(name).isValid())
        return -1;
    // A character without a code comes back as "?" and breaks the equality, while a "?" already in
    // the text survives.
    return DecodeText(EncodeText(text, codePage), codePage) == text ? 1 : 0;
}

} // namespace sino
