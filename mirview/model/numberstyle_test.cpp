/*
 * Checks number formatting and combo box filling against fixed expectations. A table of number,
 * style and total runs through the overload that writes into a caller's string, comparing the
 * returned length as well as the text, and the two ends of the int range get a test of their own.
 * A recording combo target takes the place of a dialog, so the list test can check the number of
 * names, the first and last of them and the control id.
 */
#include "model/numberstyle.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    int number;
    int style;
    int total;
    QString expected;
};

TEST(NumberStyle, FormatsEveryStyle)
{
    // The letter styles have no zero digit: 52 is 1 * 26 + 26 and gives AZ, 703 is 676 + 26 + 1
    // and gives AAA. In style 8, 100 is still one character and 101 takes two.
    const Case cases[] = {
        {1, 0, 1, u"1"_qs},
        {0, 0, 1, u"0"_qs},
        {-5, 0, 1, u"-5"_qs},
        {1994, 1, 1, u"MCMXCIV"_qs},
        {4000, 1, 1, u"MMMCMXCIX"_qs},
        {0, 1, 1, u"0"_qs},
        {-3, 1, 1, u"0"_qs},
        {14, 2, 1, u"xiv"_qs},
        {0, 2, 1, u"0"_qs},
        {1, 3, 1, u"A"_qs},
        {26, 3, 1, u"Z"_qs},
        {27, 3, 1, u"AA"_qs},
        {52, 3, 1, u"AZ"_qs},
        {703, 3, 1, u"AAA"_qs},
        {28, 4, 1, u"ab"_qs},
        {0, 3, 1, QString()},
        {-1, 9, 1, QString()},
        {15, 5, 1, u"\uAC00\uAC00"_qs},
        {14, 6, 1, u"\u314E"_qs},
        {10, 7, 1, u"\u4E00\u25CB"_qs},
        {15, 8, 1, u"\u246E"_qs},
        {16, 8, 1, u"\u0031"_qs},
        {93, 8, 1, u"\u007E"_qs},
        {94, 8, 1, u"\u00A1"_qs},
        {100, 8, 1, u"\u00A7"_qs},
        {101, 8, 1, u"\u2460\u2460"_qs},
        {26, 9, 1, u"\u24E9"_qs},
        {1, 10, 1, u"\u326E"_qs},
        {14, 11, 1, u"\u326D"_qs},
        {2, 12, 1, u"\u249D"_qs},
        {14, 13, 1, u"\u321B"_qs},
        {1, 14, 1, u"\u3200"_qs},
        {20, 15, 1, u"\uC774\uC601"_qs},
        {3, 16, 9, u"3/9"_qs},
        {3, 17, 1, QString()},
        {3, 20, 1, QString()},
        {3, 21, 1, QString()},
        {3, -1, 1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "number " << c.number << " style " << c.style);
        // Starting with old text shows that the string is replaced even when the style writes
        // nothing.
        QString out = QStringLiteral("old");
        EXPECT_EQ(FormatNumberInStyle(c.number, out, c.style, c.total), c.expected.size());
        EXPECT_EQ(out, c.expected);
    }
}

TEST(NumberStyle, LargeNumbersStayWithinTheTextLimit)
{
    QString out;
    EXPECT_EQ(FormatNumberInStyle(2147483647, out, 3, 1), 7); // base 26 needs seven letters
    // Written as a subtraction because 2147483648 does not fit an int.
    EXPECT_LE(FormatNumberInStyle(-2147483647 - 1, out, 0, 1), kMaxNumberText);
    EXPECT_EQ(out, u"-2147483648"_qs);
}

class RecordingCombo : public TCNumberStyleComboTarget {
public:
    void AddComboString(int controlId, const QString& text) override { added.append(QString::number(controlId) + ':' + text); }
    QStringList added;
};

TEST(NumberStyle, FillsComboByListKindAndLanguage)
{
    RecordingCombo combo;
    EXPECT_EQ(FillNumberStyleCombo(&combo, 7, 1, 1042), 18);
    EXPECT_EQ(combo.added.first(), u"7:1, 2, 3, 4, ..."_qs);
    EXPECT_EQ(combo.added.last(), u"7:번호 없음"_qs);
    // The recorder only appends, so it is emptied for the next checks to see the next fill alone.
    combo.added.clear();
    EXPECT_EQ(FillNumberStyleCombo(&combo, 7, 1, 1033), 7);
    EXPECT_EQ(combo.added.last(), u"7:No Number"_qs);
    combo.added.clear();
    EXPECT_EQ(FillNumberStyleCombo(&combo, 7, 2, 1033), 3);
    combo.added.clear();
    // The page-number list adds a number-of-total entry and answers 1.
    EXPECT_EQ(FillNumberStyleCombo(&combo, 7, 3, 1042), 1);
    EXPECT_EQ(combo.added.size(), 17);
    EXPECT_EQ(combo.added.last(), u"7:1/9,2/9,3/9,4/9, ..."_qs);
    combo.added.clear();
    EXPECT_EQ(FillNumberStyleCombo(&combo, 7, 3, 1033), 1);
    EXPECT_EQ(combo.added.size(), 6);
    EXPECT_EQ(FillNumberStyleCombo(nullptr, 7, 1, 1042), 0);
}

} // namespace
