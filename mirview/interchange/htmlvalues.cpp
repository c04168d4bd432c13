/*
 * Turns attribute and CSS text into the integers the element classes keep, and such integers back
 * into text. The parsers take a view and fall back to a default or a fixed code when the text does
 * not fit, so callers get no error to handle. The twip conversions sit between the two directions,
 * and the text functions build on NumberWithUnit, QuoteValue and the tag table of htmlvocabulary.
 * Nothing is kept between calls.
 */
#include "interchange/htmlvalues.h"

#include <cstdlib>

#include "framework/gdi/muldiv.h"
#include "interchange/cssvalues.h"
#include "interchange/htmlvocabulary.h"

namespace htmlvalue {

namespace {

bool Is(QStringView text, const char* word) { return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

} // namespace

int LeadingInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    int64_t v = 0;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        v = v * 10 + (text[i++].unicode() - '0');
        // Clamping after each digit keeps v small enough that the next multiplication cannot
        // overflow 64 bits, however long the digit run is.
        if (v > 2147483647)
            v = 2147483647;
    }
    return int(negative ? -v : v);
}

int DoubleToIntKeepUnset(double x) { return x == -999999.0 ? kNotSet : css::TruncToInt(x); }

int ParseHtmlLength(QStringView text, int deflt)
{
    if (text.isEmpty())
        return deflt;
    if (text.back() == QLatin1Char('%'))
        return -LeadingInt(text.first(text.size() - 1));
    if (text.size() > 2 && text.endsWith(QLatin1String("mm"))) {
        double mm = 0;
        css::ReadNumber(text.first(text.size() - 2), mm);
        // 14400 / 254 is the number of twips in a millimetre and 20 twips make a point, so "10mm"
        // becomes about 567 twips and then 28 points. A fraction of a millimetre is dropped first.
        return fw::MulDiv(fw::MulDiv(css::TruncToInt(mm), 14400, 254), 1, 20);
    }
    int64_t v = 0;
    qsizetype i = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        v = v * 10 + (text[i].unicode() - '0');
        if (v > 2147483647)
            v = 2147483647;
    }
    // The digit count, not the value, decides on the default: "0" gives 0, while "-5" and " 12"
    // start with no digit and give deflt.
    return i == 0 ? deflt : int(v);
}

int ParseCssLength(QStringView text, int& unitKind)
{
    // Kind 1 stands unless a branch below changes it. A text such as "12pxx", whose unit begins
    // like a known one but does not match, therefore returns 0 with kind 1.
    unitKind = 1;
    QStringView t = text.trimmed();
    if (t.isEmpty()) {
        unitKind = 3;
        return 0;
    }
    double value = 0;
    const qsizetype n = css::ReadNumber(t, value);
    const QStringView unit = t.sliced(n).trimmed();
    if (unit.isEmpty()) {
        unitKind = 0;
        return css::TruncToInt(value * 100);
    }
    const QChar first = unit.front().toLower();
    if (first == QLatin1Char('%')) {
        if (unit.size() == 1) {
            unitKind = 2;
            return css::TruncToInt(value);
        }
        return 0;
    }
    if (first == QLatin1Char('c'))
        return Is(unit, "cm") ? css::TruncToInt(value * css::kTwipsPerCm) : 0;
    if (first == QLatin1Char('e')) {
        if (Is(unit, "em")) {
            unitKind = 2;
            // Relative sizes share the percent scale: "1.5em" gives 150, the same as "150%", and
            // an ex counts as 70 percent of an em.
            return css::TruncToInt(value * 100);
        }
        if (Is(unit, "ex")) {
            unitKind = 2;
            return css::TruncToInt(value * 70);
        }
        return 0;
    }
    if (first == QLatin1Char('i'))
        return Is(unit, "in") ? css::TruncToInt(value * 1440) : 0;
    if (first == QLatin1Char('m'))
        return Is(unit, "mm") ? css::TruncToInt(value * css::kTwipsPerMm) : 0;
    if (first == QLatin1Char('p')) {
        if (Is(unit, "px"))
            return css::TruncToInt(value * 15);
        if (Is(unit, "pt"))
            return css::TruncToInt(value * 20);
        if (Is(unit, "pc"))
            return css::TruncToInt(value * 240);
        return 0;
    }
    unitKind = 3;
    // The number is truncated before scaling, so "2.7foo" gives 200, while a plain "2.7" gives 270
    // above.
    return css::TruncToInt(100.0 * css::TruncToInt(value));
}

int32_t ParseHtmlColor(QStringView text)
{
    uint32_t color = 0;
    return css::ParseCssColor(text, color) ? int32_t(color) : -1;
}

int ParseHorzAlign(QStringView text, int deflt)
{
    if (Is(text, "left"))
        return 0;
    if (Is(text, "right"))
        return 1;
    if (Is(text, "justify") || Is(text, "adjust"))
        return 3;
    if (Is(text, "center") || Is(text, "middle"))
        return 2;
    return deflt;
}

int ParseVertAlign(QStringView text)
{
    if (Is(text, "top"))
        return 0;
    if (Is(text, "bottom"))
        return 2;
    return 1;
}

int ParseBorderStyle(QStringView text)
{
    if (text.isEmpty() || Is(text, "none"))
        return 0;
    if (Is(text, "dashed"))
        return 3;
    if (Is(text, "dotted"))
        return 2;
    if (Is(text, "double"))
        return 6;
    // Any other word, "solid" included, counts as a solid line.
    return 1;
}

// The special range keeps a thin line visible: 5 twips would otherwise come out as 0 pixels.
int TwipsToPixels(int twips) { return twips >= 1 && twips <= 14 ? 1 : fw::MulDiv(twips, 1, 15); }

int PixelsToTwips(double pixels) { return pixels == kNotSet ? kNotSet : css::TruncToInt(pixels * 15); }

int TwipsToQuarterPoints(int twips)
{
    if (twips == 0)
        return 0;
    if (twips <= 7)
        return 1;
    // A quarter point is 5 twips and adding 2 rounds to the nearest: 8 gives 2, 12 gives 2, 13
    // gives 3.
    return (twips + 2) / 5;
}

QString HorzAlignText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("right");
    case 2: return QStringLiteral("center");
    case 3: return QStringLiteral("justify");
    default: return QStringLiteral("left");
    }
}

QString VertAlignText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("top");
    case 2: return QStringLiteral("bottom");
    default: return QStringLiteral("middle");
    }
}

QString BorderStyleText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("none");
    // Codes 4, 5 and 7 to 9 share a word with a neighbour, so they do not survive a round trip: 4
    // is written "dashed" and ParseBorderStyle reads 3.
    case 2: case 5: return QStringLiteral("dotted");
    case 3: case 4: return QStringLiteral("dashed");
    case 6: case 7: case 8: case 9: return QStringLiteral("double");
    default: return QStringLiteral("solid");
    }
}

QString BorderWidthText(int quarters)
{
    if (quarters <= 0)
        return QStringLiteral("0pt");
    if (quarters == 1)
        return QStringLiteral("0.25pt");
    if (quarters == 2)
        return QStringLiteral("0.5pt");
    // Four quarters give the same text as three; the general rule below would give "1pt".
    if (quarters == 4)
        return QStringLiteral("0.75pt");
    static const char* const kFormats[] = {"%1pt", "%1.25pt", "%1.5pt", "%1.75pt"};
    // The remainder picks the fraction and the quotient the whole points: 6 gives format 2 and 1,
    // so "1.5pt".
    return QString::fromLatin1(kFormats[quarters % 4]).arg(quarters / 4);
}

QString ColorText(uint32_t color)
{
    switch (color) {
    case 0x000000: return QStringLiteral("black");
    case 0x0000FF: return QStringLiteral("red");
    case 0x00FF00: return QStringLiteral("green");
    case 0x00FFFF: return QStringLiteral("yellow");
    case 0xFF0000: return QStringLiteral("blue");
    case 0xFFFFFF: return QStringLiteral("white");
    default: break;
    }
    // Red is the low byte and is written first: 0x123456 becomes "#563412".
    return QStringLiteral("#%1%2%3")
        .arg(color & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// These unit numbers are not the kinds of ParseCssLength: 1 is a percent here and an absolute
// length there. A percentage stored negated must be made positive by the caller, as the value is
// written unchanged.
QString NumberWithUnit(int value, int unit, bool quoted)
{
    QString text = QString::number(value);
    if (unit == 1)
        text += QLatin1Char('%');
    else if (unit == 2)
        text += QLatin1String("pt");
    else if (unit == 3)
        text += QLatin1String("px");
    return quoted ? QuoteValue(text) : text;
}

QString QuoteValue(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString AttributeNameText(int tag, int index)
{
    const auto tags = html::HtmlTagTable();
    // Both numbers are checked, so the -1 of a failed lookup gives an empty text.
    if (tag < 0 || tag >= int(tags.size()) || index < 0 || index >= tags[size_t(tag)].attributeCount)
        return {};
    return QLatin1Char(' ') + QLatin1String(tags[size_t(tag)].attributes->names[size_t(index)]) + QLatin1Char('=');
}

} // namespace htmlvalue
