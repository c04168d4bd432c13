/*
 * Turns a number into the text of a numbering style and supplies the style names for a combo box.
 * FormatNumberInStyle picks the route: decimal, Roman and "n/total" are built directly, while
 * styles 3 to 15 go through the kAlphabets table, one digit at a time. Text is held to
 * kMaxNumberText characters, and a style without a number gives an empty string and length 0.
 */
#include "model/numberstyle.h"

#include <array>

namespace {

struct Alphabet {
    int base;
    // True when the alphabet has no zero, so its signs count 1 to base and Z is followed by AA;
    // false for ordinary positional digits, where index 0 is the zero.
    bool bijective;
    const char16_t* digits; // null: a contiguous range from first
    char16_t first;
};

constexpr char16_t kSyllables[] = u"\uAC00\uB098\uB2E4\uB77C\uB9C8\uBC14\uC0AC\uC544\uC790\uCC28\uCE74\uD0C0\uD30C\uD558";
constexpr char16_t kConsonants[] = u"\u3131\u3134\u3137\u3139\u3141\u3142\u3145\u3147\u3148\u314A\u314B\u314C\u314D\u314E";
// This string and kHangulWords start with the zero sign, as their rows are positional; the two
// strings above start with the sign for 1.
constexpr char16_t kHanjaDigits[] = u"\u25CB\u4E00\u4E8C\u4E09\u56DB\u4E94\uF9D1\u4E03\u516B\u4E5D";
constexpr char16_t kHangulWords[] = u"\uC601\uC77C\uC774\uC0BC\uC0AC\uC624\uC721\uCE60\uD314\uAD6C";

// Rows 3 to 15.
constexpr std::array<Alphabet, 13> kAlphabets = {{
    {26, true, nullptr, u'A'},
    {26, true, nullptr, u'a'},
    {14, true, kSyllables, 0},
    {14, true, kConsonants, 0},
    {10, false, kHanjaDigits, 0},
    {100, true, nullptr, 0x2460}, // circled digits; values 15 and up are mapped apart
    {26, true, nullptr, 0x24D0},
    {14, true, nullptr, 0x326E},
    {14, true, nullptr, 0x3260},
    {26, true, nullptr, 0x249C},
    {14, true, nullptr, 0x320E},
    {14, true, nullptr, 0x3200},
    {10, false, kHangulWords, 0},
}};

const Alphabet* AlphabetOf(int style)
{
    if (style < 3 || style > 15)
        return nullptr;
    // Row 0 belongs to style 3, so the order of the table is tied to the style numbers and a row
    // cannot be moved alone.
    return &kAlphabets[size_t(style - 3)];
}

int SetOut(QString& out, const QString& text)
{
    // Keeps the leading characters when the text is too long, and returns the length after the
    // cut.
    out = text.left(kMaxNumberText);
    return int(out.size());
}

} // namespace

// The value counts from 0 in every row: in style 3, 0 gives A and 25 gives Z, while 26 is refused
// with 0 and an empty string.
int GetNumberStyleDigit(int digitValue, int style, QString& out)
{
    out.clear();
    const Alphabet* a = AlphabetOf(style);
    if (!a || digitValue < 0 || digitValue >= a->base)
        return 0;
    char16_t c;
    // Values 15 to 92 give codes 49 to 126 and 93 to 99 give 161 to 167, so codes 127 to 160 are
    // passed over.
    if (style == kNumberStyleCircledDigits && digitValue >= 15)
        c = char16_t(digitValue <= 92 ? digitValue + 34 : digitValue + 68);
    else if (a->digits)
        c = a->digits[digitValue];
    else
        c = char16_t(a->first + digitValue);
    out = QString(QChar(c));
    return 1;
}

int FormatNumberInAlphabet(int number, int style, QString& out)
{
    out.clear();
    const Alphabet* a = AlphabetOf(style);
    if (!a || number < 1)
        return 0;
    int n = number;
    QString digit;
    // Digits come lowest first and are prepended, so if the limit is reached it is the highest
    // ones that are left out.
    while (out.size() < kMaxNumberText) {
        int q = n / a->base;
        int r = n % a->base;
        int value;
        if (a->bijective) {
            // With no zero sign, a remainder of 0 is written as the last sign and one is borrowed
            // from the quotient. In base 26, 52 gives q 2 and r 0, so Z with q lowered to 1, then
            // A: "AZ". For 26 the quotient drops to 0 and "Z" stands alone.
            if (q > 0 && r == 0) {
                value = a->base - 1;
                --q;
            } else {
                value = r - 1;
            }
        } else {
            value = r;
        }
        GetNumberStyleDigit(value, style, digit);
        out.prepend(digit);
        if (q == 0)
            break;
        n = q;
    }
    return int(out.size());
}

int FormatRomanNumber(int number, QString& out)
{
    static const char* const kHundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    static const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const kUnits[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    // Numbers above 3999 are written as 3999, since there is no numeral past M for the thousands;
    // zero and negative numbers become "0".
    int n = number > 3999 ? 3999 : number < 0 ? 0 : number;
    if (n == 0)
        return SetOut(out, QStringLiteral("0"));
    // 1994 is put together from M, CM (hundreds digit 9), XC (tens digit 9) and IV.
    QString s(n / 1000, QLatin1Char('M'));
    s += QLatin1String(kHundreds[(n / 100) % 10]);
    s += QLatin1String(kTens[(n / 10) % 10]);
    s += QLatin1String(kUnits[n % 10]);
    return SetOut(out, s);
}

int FormatNumberInStyle(int number, QString& out, int style, int total)
{
    out.clear();
    switch (style) {
    case kNumberStyleDecimal:
        return SetOut(out, QString::number(number));
    case kNumberStyleRomanUpper:
        return FormatRomanNumber(number, out);
    case kNumberStyleRomanLower: {
        FormatRomanNumber(number, out);
        // Lower case applies to the numeral letters only; the "0" of zero stays a digit.
        for (QChar& c : out)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + 32);
        return int(out.size());
    }
    // The only style that uses total; the others ignore it.
    case kNumberStyleOfTotal:
        return SetOut(out, QString::number(number) + QLatin1Char('/') + QString::number(total));
    default:
        if (style >= 3 && style <= 15)
            return FormatNumberInAlphabet(number, style, out);
        return 0; // 17 to 20 and anything else: no number
    }
}

QString FormatNumberInStyle(int number, int style, int total)
{
    QString s;
    // The length is dropped here, so a style without a number shows only as an empty string.
    FormatNumberInStyle(number, s, style, total);
    return s;
}

QStringList NumberStyleNames(int listKind, int uiLanguage)
{
    // Entries 3 to 15 follow the same order as the rows of kAlphabets; the last two are not number
    // formats.
    static const QStringList kKorean = {
        QStringLiteral("1, 2, 3, 4, ..."), QStringLiteral("Ⅰ,Ⅱ,Ⅲ,Ⅳ, ..."), QStringLiteral("ⅰ,ⅱ,ⅲ,ⅳ, ..."),
        QStringLiteral("A, B, C, D, ..."), QStringLiteral("a, b, c, d, ..."), QStringLiteral("가,나,다,라, ..."),
        QStringLiteral("ㄱ,ㄴ,ㄷ,ㄹ, ..."), QStringLiteral("一,二,三,四, ..."), QStringLiteral("①,②,③,④, ..."),
        QStringLiteral("ⓐ,ⓑ,ⓒ,ⓓ, ..."), QStringLiteral("㉮,㉯,㉰,㉱, ..."), QStringLiteral("㉠,㉡,㉢,㉣, ..."),
        QStringLiteral("⒜,⒝,⒞,⒟, ..."), QStringLiteral("㈎,㈏,㈐,㈑, ..."), QStringLiteral("㈀,㈁,㈂,㈃, ..."),
        QStringLiteral("일,이,삼,사, ..."), QStringLiteral("강조점 문자"), QStringLiteral("번호 없음")};
    static const QStringList kOther = {
        QStringLiteral("1, 2, 3, 4, ..."), QStringLiteral("I, II, III, IV, ..."), QStringLiteral("i, ii, iii, iv, ..."),
        QStringLiteral("A, B, C, D, ..."), QStringLiteral("a, b, c, d, ..."), QStringLiteral("Bullet"),
        QStringLiteral("No Number")};
    const bool korean = uiLanguage == 1042;
    const QStringList& all = korean ? kKorean : kOther;
    switch (listKind) {
    case 1:
        return all;
    case 2:
        return all.mid(0, 3);
    case 3:
        // Leaves out the last two names of either list and adds the "of total" form, giving 17
        // entries in Korean and 6 otherwise.
        return all.mid(0, korean ? 16 : 5) << QStringLiteral("1/9,2/9,3/9,4/9, ...");
    default:
        return {};
    }
}

int FillNumberStyleCombo(TCNumberStyleComboTarget* dialog, int controlId, int listKind, int uiLanguage)
{
    if (!dialog)
        return 0;
    const QStringList names = NumberStyleNames(listKind, uiLanguage);
    for (const QString& n : names)
        dialog->AddComboString(controlId, n);
    // The result is the number of names added, except for list kind 3, where it is just 1; an
    // unknown kind adds nothing and gives 0.
    return listKind == 3 ? 1 : int(names.size());
}
