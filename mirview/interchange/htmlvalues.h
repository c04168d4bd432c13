// HTML attribute and CSS values to the numbers the element classes keep, and back to attribute
// and CSS text for the writer. Lengths not set are -999999, percentages are negated (50 % is -50),
// colours are 0x00BBGGRR with -1 for none. Stateless; user-interface thread (colours may read the
// palette).
#pragma once

#include <cstdint>

#include <QString>
#include <QStringView>

namespace htmlvalue {

inline constexpr int kNotSet = -999999;

// Alignment codes: 0 left, 1 right, 2 centre, 3 justified; vertical 0 top, 1 middle, 2 bottom.
// Border line styles: 0 none, 1 solid, 2 dotted, 3 dashed, 6 double.

// Leading blanks, a sign and decimal digits, as the C library reads an int (clamped); 0 without
// digits.
int LeadingInt(QStringView text);
// -999999 for -999999.0, else truncated toward zero.
int DoubleToIntKeepUnset(double x);
// A width or height attribute: "50%" gives -50, "10mm" points, leading digits their value, else
// `deflt` (also for an empty or absent text).
int ParseHtmlLength(QStringView text, int deflt);
// A CSS length as an int and its kind: 0 plain number (× 100), 1 absolute length in twips,
// 2 relative (percent, em × 100, ex × 70), 3 empty or unknown unit.
int ParseCssLength(QStringView text, int& unitKind);
// A colour attribute or CSS colour; -1 when it is none.
int32_t ParseHtmlColor(QStringView text);
int ParseHorzAlign(QStringView text, int deflt);
int ParseVertAlign(QStringView text);
int ParseBorderStyle(QStringView text);

// 1 for 1 to 14 twips, otherwise MulDiv(n, 1, 15).
int TwipsToPixels(int twips);
// Pixels × 15, truncated; -999999 stays.
int PixelsToTwips(double pixels);
// 0 for 0; 1 up to 7 twips; else (n + 2) / 5.
int TwipsToQuarterPoints(int twips);

QString HorzAlignText(int code);
QString VertAlignText(int code);
QString BorderStyleText(int code);
QString BorderWidthText(int quarters);
QString ColorText(uint32_t color);
// The number with "%", "pt" or "px" for units 1, 2, 3; in double quotes when asked.
QString NumberWithUnit(int value, int unit, bool quoted);
QString QuoteValue(const QString& text);
// " " + the tag's attribute name + "=".
QString AttributeNameText(int tag, int index);

} // namespace htmlvalue
