// Number, colour and entity conversions of HTML attribute and text data, and URL escapes.
#include "webtools.h"

#include <climits>

#include <QByteArray>

#include "webtools/textconv_p.h"

namespace {

// These are six ASCII characters only; a no-break space (U+00A0) is not white here and so survives
// Trimmed.
bool IsWhite(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

QString Trimmed(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsWhite(text.at(b)))
        ++b;
    // The bound b keeps text made only of white space from being cut twice: both ends meet and the
    // result is empty.
    while (e > b && IsWhite(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

// The C library's decimal conversion: white space, a sign, digits; 0 without digits; clamped to
// the range of int on overflow.
int DecimalValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsWhite(text.at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    long long value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Holding the value at 2147483648 after each digit keeps the next multiplication within
        // long long, however long the number is. The limit is one above INT_MAX so that
        // "-2147483648" can still reach INT_MIN; a positive value is cut to INT_MAX at the return.
        if (value > (long long)INT_MAX + 1)
            value = (long long)INT_MAX + 1;
    }
    if (negative)
        return int(-value < INT_MIN ? INT_MIN : -value);
    return int(value > INT_MAX ? INT_MAX : value);
}

struct NamedColour {
    const char16_t* name;
    // Red is in the high byte here (0xRRGGBB); XgStrToColor swaps the bytes after the lookup.
    uint32_t rgb;
};
constexpr NamedColour kColours[] = {
    {u"BLACK", 0x000000}, {u"SILVER", 0xC0C0C0}, {u"GRAY", 0x808080},   {u"WHITE", 0xFFFFFF},
    {u"MAROON", 0x800000}, {u"RED", 0xFF0000},   {u"PURPLE", 0x800080}, {u"FUCHSIA", 0xFF00FF},
    {u"GREEN", 0x008000}, {u"LIME", 0x00FF00},   {u"OLIVE", 0x808000},  {u"YELLOW", 0xFFFF00},
    {u"NAVY", 0x000080},  {u"BLUE", 0x0000FF},   {u"TEAL", 0x008080},   {u"AQUA", 0x00FFFF},
};

struct NamedEntity {
    const char16_t* name;
    char16_t character;
};
constexpr NamedEntity kEntities[] = {
    {u"LT", u'<'}, {u"GT", u'>'}, {u"AMP", u'&'}, {u"NBSP", u' '}, {u"QUOT", u'"'}, {u"APOS", u'\''},
};

// Returns 1 when out was written. Code 0 leaves out untouched, and since the hex parser yields 0
// for malformed digits, a broken reference ends here too. A code above 0xFFFF fills out with two
// UTF-16 units, so callers must append the whole string.
int CharOfCode(uint32_t code, QString& out)
{
    if (code == 0)
        return 0;
    // A value that is no character (beyond the code space, or half a surrogate pair) stands as
    // the replacement character.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    const char32_t c = code;
    out = QString::fromUcs4(&c, 1);
    return 1;
}

} // namespace

namespace webtools {

QString DecodeUtf8Replacing(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            out += QChar(b);
            ++i;
            continue;
        }
        int need = 0;
        char32_t c = 0;
        // The bounds apply to the next byte only. Some lead bytes narrow them for the second byte:
        // E0 and F0 to refuse overlong forms, ED to refuse surrogates, F4 to stay within 0x10FFFF.
        uint8_t lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence, so each is
            // replaced alone.
            out += QChar(0xFFFD);
            ++i;
            continue;
        }
        // The longest valid start of a sequence is replaced by one U+FFFD.
        qsizetype j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            const uint8_t t = j < n ? p[j] : 0;
            if (j >= n || t < lo || t > hi) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits. For ED 95 9C, c goes from 0xD to 0x355 to
            // 0xD55C.
            c = (c << 6) | (t & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        if (!ok) {
            out += QChar(0xFFFD);
            // j is at the first byte that did not fit, which is then decoded afresh: ED 95 41
            // gives U+FFFD and "A". For E0 80 the second byte is below A0, so j is i + 1 and two
            // U+FFFD come out.
            i = j;
            continue;
        }
        out += QString::fromUcs4(&c, 1);
        i = j;
    }
    return out;
}

} // namespace webtools

// Works from the last digit to the first: "1A" is 10 + 1 * 16 = 26. One character that is no hex
// digit, even a space or "#", makes the whole result 0, so callers trim and strip the prefix
// first.
uint32_t XgHexStrToNumber(const QString& text)
{
    uint32_t value = 0;
    uint32_t weight = 1;
    for (qsizetype i = text.size(); i > 0; --i) {
        const char16_t c = text.at(i - 1).toUpper().unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return 0;
        value += uint32_t(digit) * weight;
        // After eight digits the weight wraps to 0, so further digits on the left add nothing:
        // "123456789" gives 0x23456789.
        weight *= 16;
    }
    return value;
}

uint32_t XgStrToNumber(const QString& text)
{
    const QString t = Trimmed(text);
    // A lone "#" goes to the decimal branch and gives 0. Negative decimals wrap in the return
    // type, so "-5" becomes 4294967291.
    if (t.size() >= 2 && t.at(0) == u'#')
        return XgHexStrToNumber(t.mid(1));
    return uint32_t(DecimalValue(t));
}

uint32_t XgStrToColor(const QString& text)
{
    const QString t = Trimmed(text);
    if (t.isEmpty())
        return 0;
    uint32_t rgb = 0;
    if (t.at(0) == u'#') {
        rgb = XgHexStrToNumber(t.mid(1));
    } else {
        bool named = false;
        // Names are compared with the untrimmed text, while the other two forms use t: " red"
        // matches no name and ends as decimal 0, but " #FF0000" is still read.
        for (const NamedColour& c : kColours)
            if (text.compare(QStringView(c.name), Qt::CaseInsensitive) == 0) {
                rgb = c.rgb;
                named = true;
                break;
            }
        if (!named)
            rgb = uint32_t(DecimalValue(t));
    }
    // Swaps red and blue, so the result has red in the low byte: "#123456" returns 0x563412. Bits
    // above the lower 24 are dropped.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

int XgSharpHexStrToChar(const QString& code, QString& out) { return CharOfCode(XgHexStrToNumber(code), out); }

// The code goes through XgStrToNumber, so it may have white space around it, and decimal reading
// stops at the first character that is no digit.
int XgSharpStrToChar(const QString& code, QString& out) { return CharOfCode(XgStrToNumber(code), out); }

void XgHtmlEncodeTextData(const QString& text, QString& out, int spaceFlag, int)
{
    // out is emptied before text is read, so the two must be different strings.
    out.clear();
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'\'':
            out += QStringLiteral("&apos;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u' ':
            out += spaceFlag ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
            break;
        default:
            out += c;
        }
    }
}

int XgHtmlDecodeTextData(const QString& text, QString& out, int keepLines)
{
    // The input is copied before out is cleared, so text and out may be the same string here.
    QString input;
    if (keepLines) {
        // With keepLines only leading line breaks go; spaces and later breaks stay as they are.
        qsizetype b = 0;
        while (b < text.size() && (text.at(b) == u'\r' || text.at(b) == u'\n'))
            ++b;
        input = text.mid(b);
    } else {
        input = Trimmed(text);
    }
    out.clear();
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c == u'&') {
            const qsizetype semicolon = input.indexOf(u';', i + 1);
            // Without a semicolon the name runs to the end of the input: "tail &amp" gives "tail
            // &". A name that is not recognised writes nothing.
            const qsizetype end = semicolon < 0 ? input.size() : semicolon;
            const QString name = input.mid(i + 1, end - i - 1);
            i = end; // the ";" is consumed with the name
            bool known = false;
            for (const NamedEntity& e : kEntities)
                if (name.compare(QStringView(e.name), Qt::CaseInsensitive) == 0) {
                    out += QChar(e.character);
                    known = true;
                    break;
                }
            // The length counts the "#", so "#65" is read but "#9" is dropped.
            if (!known && name.size() >= 3 && name.at(0) == u'#') {
                QString ch;
                const bool hex = name.at(1) == u'x' || name.at(1) == u'X';
                if (hex ? XgSharpHexStrToChar(name.mid(2), ch) : XgSharpStrToChar(name.mid(1), ch))
                    out += ch;
            }
            continue;
        }
        if (keepLines) {
            out += c;
            continue;
        }
        // Dropping the carriage return lets CR LF collapse into one space through its line feed.
        if (c == u'\r')
            continue;
        if (c == u' ' || c == u'\t' || c == u'\n') {
            // The test looks at the output, not the input, so white space on both sides of a
            // dropped entity also merges: "a &copy; b" gives "a b". Characters decoded from
            // entities bypass it, so repeated "&nbsp;" keeps each space.
            if (out.isEmpty() || !out.endsWith(u' '))
                out += u' ';
            continue;
        }
        out += c;
    }
    return out.isEmpty() ? 0 : 1;
}

int XgHtmlDecodeTextData(const QString& text, QString& out) { return XgHtmlDecodeTextData(text, out, 0); }

void XgUrlDecodeTextData(const QString& text, QString& out)
{
    auto hexValue = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    };
    out.clear();
    // ASCII runs become bytes (escapes decoded) and are read as UTF-8 together; other characters
    // stay as they are.
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= 0x80) {
            // The pending bytes must be written before this character to keep the order. It also
            // ends an unfinished UTF-8 sequence, which becomes U+FFFD.
            out += webtools::DecodeUtf8Replacing(bytes);
            bytes.clear();
            out += c;
            continue;
        }
        // An escape needs two hex digits after it; otherwise the "%" is kept as text, as in "%zz"
        // or a final "%4". "+" is not turned into a space.
        if (c == u'%' && i + 2 < text.size() && hexValue(text.at(i + 1)) >= 0 && hexValue(text.at(i + 2)) >= 0) {
            bytes += char(hexValue(text.at(i + 1)) * 16 + hexValue(text.at(i + 2)));
            i += 2;
            continue;
        }
        bytes += char(c.unicode());
    }
    // Writes the bytes left after the last non-ASCII character; for plain ASCII text that is the
    // whole result.
    out += webtools::DecodeUtf8Replacing(bytes);
}
