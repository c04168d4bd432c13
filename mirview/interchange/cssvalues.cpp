/*
 * Converts CSS text into colours, lengths and keyword codes for the HTML reader. Most lengths pass
 * through ReadNumber, which reports how many characters it took so that the caller can judge what
 * follows as a unit, and conversions to twips then go through TruncToInt, which bounds them to
 * int. ParseCssLength and ParseCssNumber return codes from two separate enumerations, and
 * CssLengthToTwips takes those of the second. Splitting at blanks is shared by the box lengths and
 * the font shorthand. The outside state read here is the application palette and the reader's
 * default font size.
 */
#include "interchange/cssvalues.h"

#include <QList>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <string>

#include <QGuiApplication>
#include <QPalette>

#include "framework/gdi/muldiv.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmlvocabulary.h"

namespace css {

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Two characters as a hexadecimal number, read as far as they are digits.
int HexPair(QStringView t)
{
    int v = 0;
    for (const QChar c : t) {
        const int d = HexDigit(c);
        // Stopping instead of failing means "1g" yields 1 and "g1" yields 0, so a "#" colour of
        // the right length still produces a colour whatever its characters are.
        if (d < 0)
            break;
        v = v * 16 + d;
    }
    return v;
}

// Red sits in the low byte: (255, 128, 0) becomes 0x000080FF. Each part must already lie within 0
// to 255, since nothing is masked here.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

bool Is(QStringView text, const char* word) { return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

// ASCII blanks alone count, so a no-break space stays inside its word.
bool IsWhite(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')
           || c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

QStringView Trim(QStringView t)
{
    while (!t.isEmpty() && IsWhite(t.front()))
        t = t.sliced(1);
    while (!t.isEmpty() && IsWhite(t.back()))
        t.chop(1);
    return t;
}

// Words split at blanks, empty ones skipped.
QList<QStringView> Words(QStringView text)
{
    QList<QStringView> words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsWhite(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !IsWhite(text[i]))
            ++i;
        if (i > start)
            words.append(text.sliced(start, i - start));
    }
    return words;
}

// The marker must pass through unscaled; multiplied by 15 it would become -14999985 and no longer
// compare equal to kNotSet.
int PixelsToTwips(double pixels) { return pixels == kNotSet ? kNotSet : TruncToInt(pixels * 15); }

} // namespace

int TruncToInt(double v)
{
    // Only NaN differs from itself. This test and the two bounds must precede the cast, because
    // converting NaN or an out-of-range double to int is undefined.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}

uint32_t WindowTextColor()
{
    // The cast gives null both without an application object and with a non-GUI one, so those
    // cases reach the black fallback and never ask for a palette.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QColor c = QGuiApplication::palette().color(QPalette::WindowText);
        return Rgb(c.red(), c.green(), c.blue());
    }
    return 0;
}

// The forms are tried in order, and six bare hexadecimal digits come before the names: "facade" is
// read as the parts FA, CA, DE and gives 0x00DECAFA. A "#" text of any other length than 4 or 7
// fails at once, leaving the colour untouched.
bool ParseCssColor(QStringView text, uint32_t& color)
{
    if (text.isEmpty())
        return false;
    if (text.front() == QLatin1Char('#')) {
        if (text.size() == 4) {
            // Each digit is doubled to make a full byte: "#f80" is read as ff, 88, 00 and gives
            // 0x000088FF.
            const auto twice = [&](int i) { return HexPair(QString(2, text[i])); };
            color = Rgb(twice(1), twice(2), twice(3));
            return true;
        }
        if (text.size() == 7) {
            color = Rgb(HexPair(text.sliced(1, 2)), HexPair(text.sliced(3, 2)), HexPair(text.sliced(5, 2)));
            return true;
        }
        return false;
    }
    if (Is(text, "windowtext")) {
        color = WindowTextColor();
        return true;
    }
    if (text.size() == 6) {
        bool hex = true;
        // All six characters are checked first because HexPair accepts a partial pair; without
        // this, any six-letter colour name would be taken as a number.
        for (const QChar c : text)
            hex = hex && HexDigit(c) >= 0;
        if (hex) {
            color = Rgb(HexPair(text.sliced(0, 2)), HexPair(text.sliced(2, 2)), HexPair(text.sliced(4, 2)));
            return true;
        }
    }
    return html::FindCssColor(text, color);
}

bool IsCssColor(QStringView text)
{
    if (!text.isEmpty() && text.front() == QLatin1Char('#'))
        return text.size() == 4 || text.size() == 7;
    uint32_t c;
    return ParseCssColor(text, c);
}

int ParseBorderColorToken(uint32_t& color, QStringView text)
{
    if (ParseCssColor(text, color))
        return 25;
    // ParseCssColor may leave its output unwritten on failure, so the colour is cleared here. The
    // 25 returned above equals CCssBorderSet::kColorGiven, and -1 is that class's initial colour
    // code.
    color = 0;
    return -1;
}

// The number's characters are gathered into an ASCII string for from_chars, which ignores the
// locale. The returned count includes leading blanks, so text.sliced(count) is what follows the
// number. With no digits the count is 0, even after blanks or a sign, and the value is 0.
qsizetype ReadNumber(QStringView text, double& value)
{
    value = 0;
    qsizetype i = 0;
    while (i < text.size() && IsWhite(text[i]))
        ++i;
    std::string ascii;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ascii += char(text[i++].unicode());
    qsizetype digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ascii += char(text[i++].unicode());
        ++digits;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        qsizetype j = i + 1;
        std::string frac = ".";
        while (j < text.size() && IsDigit(text[j]))
            frac += char(text[j++].unicode());
        // A point needs a digit on at least one side: "5." and ".5" are taken whole, while a lone
        // "." is left unread.
        if (digits || frac.size() > 1) {
            digits += qsizetype(frac.size()) - 1;
            ascii += frac;
            i = j;
        }
    }
    if (!digits)
        return 0;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        std::string exp = "e";
        if (j < text.size() && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            exp += char(text[j++].unicode());
        const qsizetype expStart = j;
        while (j < text.size() && IsDigit(text[j]))
            exp += char(text[j++].unicode());
        // The exponent is accepted only with digits after it. In "1.5em" the "e" is followed by
        // "m", so reading stops after three characters and the unit "em" stays intact.
        if (j > expStart) {
            ascii += exp;
            i = j;
        }
    }
    const char* begin = ascii.data();
    // from_chars accepts a leading minus but not a leading plus.
    if (*begin == '+')
        ++begin;
    double v = 0;
    const auto r = std::from_chars(begin, ascii.data() + ascii.size(), v);
    // from_chars leaves v unchanged when it reports out of range, so "1e999" would otherwise read
    // as 0. The infinity set here is later clamped by TruncToInt where a caller converts to int.
    if (r.ec == std::errc::result_out_of_range)
        v = ascii[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    value = v;
    return i;
}

// The rest after the number must match a unit exactly, blanks included: "12px" gives kLenPx, but
// "12 px" gives kLenUnknown with value still 12. A unit alone, such as "px", returns its code with
// value 0, so the code does not prove that a number was there.
int ParseCssLength(QStringView text, double& value)
{
    value = 0;
    if (text.isEmpty())
        return kLenEmpty;
    const qsizetype n = ReadNumber(text, value);
    const QStringView unit = text.sliced(n);
    if (unit.isEmpty())
        return kLenNumber;
    static constexpr struct {
        const char* name;
        int code;
    } kUnits[] = {{"pt", kLenPt}, {"pc", kLenPc}, {"px", kLenPx}, {"mm", kLenMm}, {"cm", kLenCm},
                  {"in", kLenIn}, {"em", kLenEm}, {"ex", kLenEx}, {"%", kLenPercent}};
    for (const auto& u : kUnits)
        if (Is(unit, u.name))
            return u.code;
    return kLenUnknown;
}

int ParseBorderWidthValue(QStringView text, double& value)
{
    if (Is(text, "thin") || Is(text, "medium") || Is(text, "thick")) {
        value = 0;
        return Is(text, "thin") ? kLenThin : Is(text, "medium") ? kLenMedium : kLenThick;
    }
    return ParseCssLength(text, value);
}

// The sign is taken off first and applied at the end, so "-.5em" goes the same way as ".5em".
// hasNumber and unitValid are independent: "px" alone reports a valid unit without a number, which
// ParseBoxLengths uses to join a detached unit to the number before it.
double ParseCssNumber(QStringView text, bool& hasNumber, int& unit, bool& unitValid)
{
    hasNumber = false;
    unitValid = false;
    QStringView t = Trim(text);
    if (t.isEmpty()) {
        unit = kNumEmpty;
        return 0;
    }
    bool negative = false;
    if (t.front() == QLatin1Char('-')) {
        negative = true;
        t = t.sliced(1);
    }
    double value = 0;
    QStringView rest = t;
    // Declared at this level because t, and then rest, become views into it. The added zero lets
    // ".5" pass the digit test below.
    QString withZero;
    if (t.size() >= 2 && t[0] == QLatin1Char('.') && IsDigit(t[1])) {
        withZero = QLatin1Char('0') + t.toString();
        t = withZero;
    }
    if (!t.isEmpty() && IsDigit(t.front())) {
        const qsizetype n = ReadNumber(t, value);
        hasNumber = true;
        rest = t.sliced(n);
        while (!rest.isEmpty() && IsWhite(rest.front()))
            rest = rest.sliced(1);
    }
    if (negative)
        value = -value;
    if (rest.isEmpty()) {
        unit = hasNumber ? kNumNone : kNumNotLength;
        unitValid = hasNumber;
        return value;
    }
    static constexpr struct {
        const char* name;
        int code;
    } kUnits[] = {{"px", kNumPx}, {"pt", kNumPt}, {"pc", kNumPc}, {"mm", kNumMm}, {"cm", kNumCm},
                  {"in", kNumIn}, {"em", kNumEm}, {"ex", kNumEx}};
    unit = kNumNotLength;
    // Two characters decide the unit, and the length test further down decides whether it is
    // valid: "5pxx" gives kNumPx with unitValid false.
    if (rest.size() >= 2)
        for (const auto& u : kUnits)
            if (Is(rest.first(2), u.name))
                unit = u.code;
    if (unit == kNumNotLength && rest.front() == QLatin1Char('%'))
        unit = kNumPercent;
    unitValid = unit == kNumPercent ? rest.size() == 1 : unit != kNumNotLength && rest.size() == 2;
    return value;
}

// The unit must be a NumberUnit. Passing kLenPt (6) would select kNumIn, turning one point into
// 1440 twips instead of 20. An em is a fixed 240 twips, the same as 16 pixels, and an ex is half
// of that; neither looks at the element's own font. Pixels and bare numbers use the initial factor
// 15.
int CssLengthToTwips(double value, int unit)
{
    if (value == 0)
        return 0;
    double factor = 15;
    switch (unit) {
    case kNumPt: factor = 20; break;
    case kNumPc: case kNumEm: factor = 240; break;
    case kNumMm: factor = kTwipsPerMm; break;
    case kNumCm: factor = kTwipsPerCm; break;
    case kNumIn: factor = 1440; break;
    case kNumEx: factor = 120; break;
    default: break;
    }
    return TruncToInt(value * factor);
}

namespace {

// Unlike ParseCssLength, this looks for the unit at the end of the text, so "12 pt" also works and
// gives 240. Text that holds no number gives 0, with no sign of failure. keepPixels affects pixels
// and bare numbers alone: "10px" is 150, or 10 when kept.
int LengthTwips(QStringView text, bool keepPixels)
{
    double v = 0;
    if (text.size() >= 2) {
        const QStringView unit = text.last(2);
        const QStringView number = text.first(text.size() - 2);
        if (Is(unit, "px")) {
            ReadNumber(number, v);
            return keepPixels ? TruncToInt(v) : TruncToInt(v * 15);
        }
        if (Is(unit, "pt")) {
            ReadNumber(number, v);
            return TruncToInt(v * 20);
        }
        if (Is(unit, "pc")) {
            ReadNumber(number, v);
            return TruncToInt(v * 12 * 20);
        }
        if (Is(unit, "mm")) {
            ReadNumber(number, v);
            return TruncToInt(v * kTwipsPerMm);
        }
        if (Is(unit, "cm")) {
            ReadNumber(number, v);
            return TruncToInt(v * 10 * kTwipsPerMm);
        }
        if (Is(unit, "in")) {
            ReadNumber(number, v);
            return TruncToInt(v * 25.4 * kTwipsPerMm);
        }
    }
    ReadNumber(text, v);
    return keepPixels ? TruncToInt(v) : TruncToInt(v * 15);
}

} // namespace

int ParseLengthTwips(QStringView text) { return LengthTwips(text, false); }
int ParseLengthTwipsKeepPixels(QStringView text) { return LengthTwips(text, true); }

// Values and units are collected first and converted afterwards, because a later piece can still
// change the unit of an earlier one. For "10 px 5pt" the "px" joins the 10, leaving two values:
// top and bottom 150, right and left 100.
bool ParseBoxLengths(QStringView text, int& top, int& right, int& bottom, int& left)
{
    const QList<QStringView> pieces = Words(text);
    double values[4] = {};
    int units[4] = {};
    int count = 0;
    bool stoppedInvalid = false;
    for (qsizetype i = 0; i < pieces.size() && count < 4; ++i) {
        bool has = false;
        bool valid = false;
        int unit = 0;
        const double v = ParseCssNumber(pieces[i], has, unit, valid);
        if (i == 0 && !has)
            return false;
        // A unit alone gives the bare number before it its unit.
        if (!has && valid && count > 0 && units[count - 1] == kNumNone) {
            units[count - 1] = unit;
            continue;
        }
        values[count] = v;
        units[count] = unit;
        ++count;
        // The invalid piece has already been stored, so its number still counts, but nothing after
        // it is read.
        if (!valid) {
            stoppedInvalid = true;
            break;
        }
    }
    int tw[4];
    for (int i = 0; i < count; ++i)
        tw[i] = CssLengthToTwips(values[i], units[i]);
    switch (count) {
    case 1: top = right = bottom = left = tw[0]; break;
    case 2: top = bottom = tw[0]; right = left = tw[1]; break;
    case 3: top = tw[0]; right = left = tw[1]; bottom = tw[2]; break;
    case 4: top = tw[0]; right = tw[1]; bottom = tw[2]; left = tw[3]; break;
    // Reached when the text holds no words at all; the outputs stay as the caller left them.
    default: return false;
    }
    // After a stop at an invalid piece, the last side that was filled by repetition is set to 0:
    // "10foo" gives 150 for top, right and left, and 0 for bottom.
    if (stoppedInvalid) {
        if (count == 1)
            bottom = 0;
        else if (count == 2)
            left = 0;
    }
    return true;
}

// Tests a prefix, so "12abc" and " -3" pass while "-" and "px" do not.
bool StartsWithNumber(QStringView text)
{
    double v;
    return ReadNumber(text, v) > 0;
}

int ParseFontSize(QStringView text)
{
    static constexpr struct {
        const char* name;
        int twips;
    } kKeywords[] = {{"xx-small", 160}, {"x-small", 200}, {"small", 240}, {"medium", 280},
                     {"large", 360},    {"x-large", 480}, {"xx-large", 720}};
    for (const auto& k : kKeywords)
        if (Is(text, k.name))
            return k.twips;
    double v = 0;
    if (!text.isEmpty() && text.back() == QLatin1Char('%')) {
        ReadNumber(text.first(text.size() - 1), v);
        // 0.16 is one percent of 16 pixels. The result is cut to whole pixels before conversion:
        // "90%" is 14.4, then 14 pixels, then 210 twips.
        return PixelsToTwips(TruncToInt(v * 0.16));
    }
    if (text.size() >= 2) {
        const QStringView unit = text.last(2);
        const QStringView number = text.first(text.size() - 2);
        if (Is(unit, "pt")) {
            ReadNumber(number, v);
            return TruncToInt(double(TruncToInt(v)) * 20); // whole points, held to the int range
        }
        if (Is(unit, "pc")) {
            ReadNumber(number, v);
            // Picas are cut to whole points first, so "1.3pc" is 15 points, or 300 twips.
            // Multiplying as a double keeps a clamped value from overflowing int.
            return TruncToInt(double(TruncToInt(v * 12)) * 20);
        }
        if (Is(unit, "px")) {
            ReadNumber(number, v);
            return PixelsToTwips(v);
        }
        const double perUnit = Is(unit, "mm") ? 1 : Is(unit, "cm") ? 10 : Is(unit, "in") ? 25.4 : 0;
        if (perUnit != 0) {
            ReadNumber(number, v);
            // Metric sizes and inches are cut to whole millimetres first; 14400/254 is the number
            // of twips in a millimetre. "1in" becomes 25 mm and so about 1417 twips, not 1440.
            return fw::MulDiv(TruncToInt(v * perUnit), 14400, 254);
        }
    }
    ReadNumber(text, v);
    const int twips = PixelsToTwips(v);
    // A word without a number reads as 0 and so takes the default size here. Sizes with a
    // recognised unit have returned earlier, so "0pt" stays 0, which ParseFontShorthand relies on
    // to refuse it.
    return v < 1 ? HtmlReaderState().defaultFontSize * 20 : twips;
}

// Expects an empty out: parts are written as they are found and remain after a false return, and a
// lineHeight already present skips the search for a detached one. "italic bold 12pt/14pt New
// Gulim" gives style, weight, size 12pt, line height 14pt and family "New Gulim". Text with no
// size, even empty text, is accepted.
bool ParseFontShorthand(QStringView text, FontShorthand& out)
{
    const QList<QStringView> words = Words(text);
    qsizetype i = 0;
    for (; i < words.size(); ++i) {
        const QStringView w = words[i];
        if (Is(w, "italic") || Is(w, "oblique"))
            out.style = w.toString();
        else if (Is(w, "small-caps"))
            out.variant = w.toString();
        else if (Is(w, "normal") || Is(w, "bold") || Is(w, "bolder") || Is(w, "lighter")
                 || (w.size() == 3 && w[0] >= QLatin1Char('1') && w[0] <= QLatin1Char('9') && w.sliced(1) == u"00"))
            out.weight = w.toString();
        else
            break;
    }
    if (i == words.size())
        return true;
    const QStringView sizeWord = words[i++];
    if (sizeWord.front() == QLatin1Char('/'))
        return false;
    static constexpr const char* kSizeWords[] = {"xx-small", "x-small", "small", "medium", "large",
                                                 "x-large", "xx-large", "larger", "smaller"};
    bool keyword = false;
    for (const char* k : kSizeWords)
        keyword = keyword || sizeWord.startsWith(QLatin1String(k), Qt::CaseInsensitive);
    const qsizetype slash = sizeWord.indexOf(QLatin1Char('/'));
    if (keyword && slash < 0) {
        out.size = sizeWord.toString();
    } else if (slash >= 0) {
        // With a slash inside the word both halves are stored unchecked; the size test below
        // applies to words without one.
        out.size = sizeWord.first(slash).toString();
        out.lineHeight = sizeWord.sliced(slash + 1).toString();
    } else {
        if (ParseFontSize(sizeWord) == 0)
            return false;
        out.size = sizeWord.toString();
    }
    // Covers a line height set apart from the size: both "12pt /14pt" and "12pt / 14pt" give 14pt.
    // A slash later within the next word rejects the whole value.
    if (out.lineHeight.isEmpty() && slash < 0 && i < words.size()) {
        const QStringView w = words[i];
        if (w.front() == QLatin1Char('/')) {
            ++i;
            if (w.size() > 1) {
                out.lineHeight = w.sliced(1).toString();
            } else if (i < words.size()) {
                out.lineHeight = words[i++].toString();
            }
        } else if (w.contains(QLatin1Char('/'))) {
            return false;
        }
    }
    QStringList family;
    for (; i < words.size(); ++i)
        family.append(words[i].toString());
    // Joining with one space collapses runs of blanks; quotes and commas stay as written.
    out.family = family.join(QLatin1Char(' '));
    return true;
}

// The -1 for an unknown word equals CCssBorderSet's initial style code, meaning not given.
int ParseBorderStyleKeyword(QStringView text)
{
    static constexpr struct {
        const char* name;
        int code;
    } kStyles[] = {{"none", kStyleNone},     {"hidden", kStyleHidden}, {"dotted", kStyleDotted},
                   {"dashed", kStyleDashed}, {"solid", kStyleSolid},   {"double", kStyleDouble},
                   {"dot-dot-dash", kStyleDotDotDash}, {"groove", kStyleGroove}, {"ridge", kStyleRidge},
                   {"inset", kStyleInset},   {"outset", kStyleOutset}};
    for (const auto& s : kStyles)
        if (Is(text, s.name))
            return s.code;
    return -1;
}

// Narrower than ParseBorderStyleKeyword: "hidden" and "dot-dot-dash" have codes there but are
// refused here, so the two are not interchangeable as tests.
bool IsCssBorderStyle(QStringView text)
{
    for (const char* s : {"none", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset", "outset"})
        if (Is(text, s))
            return true;
    return false;
}

namespace {

struct WordStyle {
    const char* name;
    int lineType;
};

// Names must be in lower case, since both lookups lower the text and then compare exactly. Several
// names share a line type, so the mapping cannot be reversed.
constexpr WordStyle kWordStyles[] = {
    {"none", 0}, {"hidden", 1}, {"dotted", 2}, {"dashed", 3}, {"dash-small-gap", 3}, {"solid", 1}, {"wave", 1},
    {"outset", 1}, {"inset", 1}, {"double", 6}, {"double-wave", 6}, {"dash-dot-stroked", 6}, {"ridge", 1},
    {"dot-dot-dash", 5}, {"dot-dash", 4}, {"triple", 9}, {"thin-thick-thin-small-gap", 9},
    {"thin-thick-thin-medium-gap", 9}, {"thin-thick-thin-large-gap", 9}, {"thin-thick-small-gap", 7},
    {"thin-thick-medium-gap", 7}, {"thin-thick-large-gap", 7}, {"three-d-emboss", 7},
    {"thick-thin-small-gap", 8}, {"thick-thin-medium-gap", 8}, {"thick-thin-large-gap", 8},
    {"three-d-engrave", 8},
};

} // namespace

bool IsWordBorderStyle(QStringView text)
{
    const QString lower = text.toString().toLower();
    for (const WordStyle& s : kWordStyles)
        if (lower == QLatin1String(s.name))
            return true;
    return false;
}

int WordBorderStyleToLineType(QStringView text)
{
    const QString lower = text.toString().toLower();
    for (const WordStyle& s : kWordStyles)
        if (lower == QLatin1String(s.name))
            return s.lineType;
    // Unknown words get the same type as "solid"; IsWordBorderStyle is what tells the two apart.
    return 1;
}

// One Hangul syllable (U+AC00 to U+D7A3) anywhere is enough, while the Latin names must match
// whole: "Gulim" passes, "Gulim Bold" does not.
bool IsKoreanFontName(QStringView name)
{
    for (const QChar c : name)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return true;
    for (const char* face : {"Batang", "Dotum", "Gulim", "GungSuh", "BatangChe", "DotumChe", "GulimChe",
                             "New Gulim", "GungSuhChe", "Batang Che"})
        if (Is(name, face))
            return true;
    return false;
}

// The token ends at the first ")" after "url(". For red url( "a.png" ) the result is a.png, with
// start 4 and length 14, so the caller can cut the token out of the value. The two outputs are
// written only when a complete token is found; "url()" also returns an empty string but does set
// them.
QString BackgroundUrl(QStringView value, qsizetype* start, qsizetype* length)
{
    const qsizetype at = value.indexOf(QLatin1String("url("), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype close = value.indexOf(QLatin1Char(')'), at + 4);
    if (close < 0)
        return QString();
    QStringView inside = value.mid(at + 4, close - at - 4).trimmed();
    if (inside.size() >= 2 && (inside.front() == QLatin1Char('"') || inside.front() == QLatin1Char('\''))
        && inside.back() == inside.front())
        inside = inside.mid(1, inside.size() - 2).trimmed();
    if (start)
        *start = at;
    if (length)
        *length = close + 1 - at;
    return inside.toString();
}

} // namespace css
