// The CSS value parsers of the HTML reader: colours as 0x00BBGGRR, lengths in twips, font sizes,
// the font shorthand, and border keywords as the document's border line types. Free functions
// without state; keywords compare without case unless said otherwise. Any thread but colour
// parsing's "windowtext", which reads the application palette (user-interface thread).
#pragma once

#include <cstdint>

#include <QString>
#include <QStringView>

namespace css {

inline constexpr int kNotSet = -999999;

// Unit codes of ParseCssLength (stored with border widths).
enum LengthUnit : int {
    kLenEmpty = 0, kLenThin = 2, kLenMedium = 3, kLenThick = 4, kLenNumber = 5, kLenPt = 6, kLenPc = 7,
    kLenPx = 8, kLenMm = 9, kLenCm = 10, kLenIn = 11, kLenEm = 12, kLenEx = 13, kLenPercent = 14,
    kLenUnknown = -1,
};
// Unit codes of ParseCssNumber.
enum NumberUnit : int {
    kNumNone = 0, kNumPt = 1, kNumPc = 2, kNumPx = 3, kNumMm = 4, kNumCm = 5, kNumIn = 6, kNumEm = 7,
    kNumEx = 8, kNumPercent = 9, kNumNotLength = 11, kNumEmpty = 12,
};
// Border style codes of ParseBorderStyleKeyword.
enum BorderStyleCode : int {
    kStyleNone = 0, kStyleHidden = 1, kStyleDotted = 15, kStyleDashed = 16, kStyleSolid = 17, kStyleDouble = 18,
    kStyleDotDotDash = 19, kStyleGroove = 20, kStyleRidge = 21, kStyleInset = 22, kStyleOutset = 23,
};

inline constexpr double kTwipsPerMm = 56.69291338582677;
inline constexpr double kTwipsPerCm = 566.9291338582676;

// A double truncated toward zero into an int, clamped to the int range (0 for NaN).
int TruncToInt(double v);

// The system's window-text colour (the application palette's, black without one).
uint32_t WindowTextColor();

// "#rgb", "#rrggbb", "windowtext", six hexadecimal digits, or a CSS colour name.
bool ParseCssColor(QStringView text, uint32_t& color);
// As ParseCssColor would succeed; a text beginning with "#" is judged by its length alone.
bool IsCssColor(QStringView text);
// 25 with the colour when the text is a colour, else -1 with colour 0.
int ParseBorderColorToken(uint32_t& color, QStringView text);

// The length of the decimal number at the start of the text (leading white space, sign, digits,
// point, exponent; a full stop whatever the locale); 0 when none is there.
qsizetype ReadNumber(QStringView text, double& value);

// A number followed by nothing or exactly one unit word; the unit code (see LengthUnit).
int ParseCssLength(QStringView text, double& value);
// "thin", "medium", "thick" (value 0), else ParseCssLength.
int ParseBorderWidthValue(QStringView text, double& value);
// A number with a unit that may follow after blanks; see NumberUnit.
double ParseCssNumber(QStringView text, bool& hasNumber, int& unit, bool& unitValid);
// Twips for a value in a ParseCssNumber unit, truncated toward zero.
int CssLengthToTwips(double value, int unit);
// Twips of a length whose last two characters name its unit (px, pt, pc, mm, cm, in), else a
// number of pixels.
int ParseLengthTwips(QStringView text);
// The same, but pixels and bare numbers come back unconverted.
int ParseLengthTwipsKeepPixels(QStringView text);
// One to four lengths in the CSS box order, in twips; false (outputs untouched) when the first
// piece holds no number.
bool ParseBoxLengths(QStringView text, int& top, int& right, int& bottom, int& left);
bool StartsWithNumber(QStringView text);

// A font size in twips (keywords, units, percent of 16 pixels, else pixels; the reader's default
// size for less than one pixel).
int ParseFontSize(QStringView text);
struct FontShorthand {
    QString style, variant, weight, size, lineHeight, family;
};
// The font shorthand's words sorted into their parts; false when the value is rejected.
bool ParseFontShorthand(QStringView text, FontShorthand& out);

int ParseBorderStyleKeyword(QStringView text);
bool IsCssBorderStyle(QStringView text);
bool IsWordBorderStyle(QStringView text);
int WordBorderStyleToLineType(QStringView text);

// The address of the first url(...) in a background value (quotes and blanks around it taken
// off), with start and length of the whole url(...) token; empty when there is none.
QString BackgroundUrl(QStringView value, qsizetype* start = nullptr, qsizetype* length = nullptr);

// A face name holding a Hangul syllable or one of the Korean system faces.
bool IsKoreanFontName(QStringView name);

} // namespace css
