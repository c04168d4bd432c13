/*
 * Converts Hanja between one 16-bit value per character and its other forms: plane code, external
 * code, hexadecimal text and Unicode character. Each incoming form of a single code is reduced to
 * a number and ends in SetValue, which tests range and availability, so refused input leaves the
 * old value. Outgoing conversions split the stored value into row and column or take its extended
 * ordinal. The list builders clear the list, convert element by element and finish through Build,
 * so a word is held whole or not at all.
 */
#include "sinoconv/hanjacode.h"

#include "sinoconv/codesets.h"
#include "sinoconv/hanjafonts.h"

namespace sino {

namespace {

// Rows of 94 are numbered through all planes. A full plane has 52 rows, lead bytes 0xCA to 0xFD;
// plane 3 ends at row 167.
constexpr int kPlaneFirstRow[4] = {0, 52, 104, 156};
constexpr int kPlaneRows[4] = {52, 52, 52, 12};

// The empty value 0 fails this too, so the outgoing conversions need no separate test for it.
bool InRange(uint16_t value) { return value >= kFirstKsValue && value <= kLastExtendedValue; }

} // namespace

uint16_t ExtendedInternalCode(int ordinal)
{
    // Trail bytes run from 0x11 to 0xFE, 238 to a lead byte: ordinal 237 gives 0x11FE and 238
    // gives 0x1211.
    return uint16_t((0x11 + ordinal / 238) << 8 | (0x11 + ordinal % 238));
}

int OrdinalOfExtendedCode(uint16_t code)
{
    if (!IsExtHanja(code, 1))
        return -1;
    const int ordinal = ((code >> 8) - 0x11) * 238 + ((code & 0xFF) - 0x11);
    // Well-formed bytes can still number past the last extended Hanja, so the ordinal is tested as
    // well.
    return ordinal < kMaxExtended ? ordinal : -1;
}

bool HanjaCode::SetValue(uint16_t value)
{
    // Availability matters only when a value is set; a stored extended value still converts if the
    // answer changes later.
    if (!InRange(value) || (value >= kFirstExtendedValue && !ExtendedHanjaAvailable()))
        return false;
    m_value = value;
    return true;
}

bool HanjaCode::SetFromHex(QStringView digits)
{
    if (digits.size() != 4)
        return false;
    uint16_t value = 0;
    for (QChar c : digits) {
        const int d = c >= u'0' && c <= u'9' ? c.unicode() - u'0' : c >= u'A' && c <= u'F' ? c.unicode() - u'A' + 10 : -1;
        if (d < 0)
            return false;
        value = uint16_t(value << 4 | d);
    }
    return SetValue(value);
}

bool HanjaCode::SetFromPlaneCode(int plane, uint16_t code)
{
    if (plane < 0 || plane > 3)
        return false;
    // The cast wraps a trail byte below 0xA1 to a large number (0xA0 gives 255), so the single
    // test against 94 refuses both sides.
    const int column = uint8_t((code & 0xFF) - 0xA1);
    // Plane 3 with code 0xD5E6 gives column 69 and row 11 + 156 = 167, hence the value 0x7D97.
    const int row = uint8_t((code >> 8) - 0xCA) + kPlaneFirstRow[plane];
    if (column >= 94)
        return false;
    const int value = column + row * 94 + kFirstKsValue;
    return value <= 0xFFFF && SetValue(uint16_t(value));
}

bool HanjaCode::SetFromExternal(uint16_t code)
{
    const int lead = code >> 8, trail = code & 0xFF;
    // Lead 0xFE would number past the last KS X 1001 Hanja.
    if (lead >= 0xCA && lead <= 0xFD && trail >= 0xA1 && trail <= 0xFE)
        return SetFromPlaneCode(0, code);
    if (!ExtendedHanjaAvailable())
        return false;
    const int ordinal = OrdinalOfExtendedCode(code);
    // Adding -1 to the base would give 0x5317, a valid KS X 1001 Hanja, so a failed lookup must
    // stop here.
    return ordinal >= 0 && SetValue(uint16_t(kFirstExtendedValue + ordinal));
}

bool HanjaCode::ToPlaneCode(int* plane, uint16_t* code) const
{
    if (!InRange(m_value))
        return false;
    // For 0x5318, n is 4888: row 52, column 0. Plane 0 ends before row 52, so the loop stops at
    // plane 1 and the code is 0xCAA1.
    const int n = m_value - kFirstKsValue;
    const int row = n / 94, column = n % 94;
    int p = 0;
    while (p < 3 && row >= kPlaneFirstRow[p] + kPlaneRows[p])
        ++p;
    if (row >= kPlaneFirstRow[p] + kPlaneRows[p])
        return false;
    *plane = p;
    *code = uint16_t((0xCA + row - kPlaneFirstRow[p]) << 8 | (0xA1 + column));
    return true;
}

bool HanjaCode::IsExtendedRow() const
{
    // The 4888 KS X 1001 Hanja fill rows 0 to 51 exactly, so a later row means an extended value.
    return InRange(m_value) && (m_value - kFirstKsValue) / 94 > 51;
}

int HanjaCode::ToExternal(bool extendedFlag, uint16_t* code) const
{
    if (!InRange(m_value))
        return -1;
    if (m_value < kFirstExtendedValue) {
        int plane = 0;
        uint16_t ks = 0;
        // The result can be ignored because the range was tested above.
        ToPlaneCode(&plane, &ks);
        *code = KsCodeToChar(ks);
        return 0;
    }
    const int ordinal = m_value - kFirstExtendedValue;
    if (extendedFlag) {
        *code = ExtendedInternalCode(ordinal);
        return 1;
    }
    // Kind 2 is returned even without a character, so callers set the code to 0 beforehand to
    // notice it.
    if (const char16_t c = ExtendedChar(ordinal))
        *code = c;
    return 2;
}

QString HanjaCode::ToHex() const
{
    // Upper case is required for the text to be read back, since SetFromHex refuses a to f.
    return QStringLiteral("%1").arg(m_value, 4, 16, QLatin1Char('0')).toUpper();
}

char16_t HanjaCode::Character() const
{
    uint16_t code = 0;
    const int kind = ToExternal(false, &code);
    return kind == 0 || kind == 2 ? char16_t(code) : 0;
}

bool HanjaCodeList::Build(bool ok)
{
    if (!ok)
        m_codes.clear();
    return ok;
}

bool HanjaCodeList::FromValues(const uint16_t* values, int count)
{
    m_codes.clear();
    for (int i = 0; i < count; ++i) {
        HanjaCode c;
        if (!c.SetValue(values[i]))
            return Build(false);
        m_codes.push_back(c);
    }
    // A count of 0 succeeds with an empty list, whereas the other builders refuse empty input.
    return Build(true);
}

bool HanjaCodeList::FromHex(QStringView text)
{
    m_codes.clear();
    // "000" in front, then the rightmost whole groups of four: a short first group gains zeros.
    const QString padded = QStringLiteral("000") + text.toString();
    // "4000400" becomes "0004000400", of which the last eight digits give 0400 and 0400. A
    // zero-filled first group is below 0x4000, so such a text is refused.
    const qsizetype usable = padded.size() / 4 * 4;
    const QString digits = padded.right(usable);
    if (digits.isEmpty())
        return Build(false);
    for (qsizetype at = 0; at < digits.size(); at += 4) {
        HanjaCode c;
        if (!c.SetFromHex(QStringView(digits).sliced(at, 4)))
            return Build(false);
        m_codes.push_back(c);
    }
    return Build(true);
}

bool HanjaCodeList::FromHanjaText(QStringView text)
{
    m_codes.clear();
    for (QChar ch : text) {
        HanjaCode c;
        const uint16_t code = CharToKsCode(ch.unicode());
        if (!IsKsHanjaCode(code) || !c.SetFromPlaneCode(0, code))
            return Build(false);
        m_codes.push_back(c);
    }
    return Build(!text.isEmpty());
}

bool HanjaCodeList::FromExternal(const uint16_t* values, int count)
{
    m_codes.clear();
    for (int i = 0; i < count; ++i) {
        HanjaCode c;
        if (!c.SetFromExternal(values[i]))
            return Build(false);
        m_codes.push_back(c);
    }
    return Build(count > 0);
}

int HanjaCodeList::ToValues(uint16_t* out, int capacityBytes) const
{
    int n = 0;
    for (const HanjaCode& c : m_codes) {
        // Capacity is in bytes, two per value: 5 bytes take two values.
        if ((n + 1) * 2 > capacityBytes)
            break;
        out[n++] = c.Value();
    }
    return n;
}

QString HanjaCodeList::ToHex() const
{
    QString text;
    for (const HanjaCode& c : m_codes)
        text += c.ToHex();
    return text;
}

bool HanjaCodeList::ToKsText(QByteArray* out, int capacity) const
{
    out->clear();
    for (const HanjaCode& c : m_codes) {
        int plane = 0;
        uint16_t code = 0;
        // On failure the codes already appended stay in the output, so only the return value tells
        // whether it is complete.
        if (!c.ToPlaneCode(&plane, &code) || plane != 0 || out->size() + 2 > capacity)
            return false;
        *out += char(code >> 8);
        *out += char(code & 0xFF);
    }
    return true;
}

int HanjaCodeList::ToExternal(uint16_t* out, int capacityBytes, bool extendedFlag) const
{
    int n = 0;
    for (const HanjaCode& c : m_codes) {
        if ((n + 1) * 2 > capacityBytes)
            break;
        // Starting from 0 for each value writes 0 for an extended Hanja without a character and
        // keeps positions in step with the list.
        uint16_t code = 0;
        c.ToExternal(extendedFlag, &code);
        out[n++] = code;
    }
    return n;
}

QString HanjaCodeList::ToText() const
{
    QString text;
    // Values without a character are skipped, so the text can be shorter than Count().
    for (const HanjaCode& c : m_codes)
        if (const char16_t ch = c.Character())
            text += QChar(ch);
    return text;
}

void HanjaCodeList::Draw(fw::DC& dc, int size, uint32_t plane0Colour, uint32_t extendedColour) const
{
    for (const HanjaCode& c : m_codes)
        DrawHanja(c, &dc, size, plane0Colour, extendedColour);
}

} // namespace sino
