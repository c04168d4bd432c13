// Numbering styles: the one routine that writes a number as text in a numbering style (decimal,
// Roman, letter and syllable alphabets, circled and parenthesised forms, number of total), shared
// by page numbers, notes, captions, fields and bullets, and the style names for combo boxes.
#pragma once

#include <QString>
#include <QStringList>

// Numbering style codes 0 to 20; codes above 20 write nothing.
enum : int {
    kNumberStyleDecimal = 0,
    kNumberStyleRomanUpper = 1,
    kNumberStyleRomanLower = 2,
    kNumberStyleLatinUpper = 3,
    kNumberStyleCircledDigits = 8,
    kNumberStyleOfTotal = 16,
    kNumberStyleLast = 20,
};

// Longest text a number is written as (the output holds one more for the terminator).
constexpr int kMaxNumberText = 128;

// Replaces out with the number's text in the style and returns its length; the total is used by
// style 16 only.
int FormatNumberInStyle(int number, QString& out, int style, int total = 1);
QString FormatNumberInStyle(int number, int style, int total = 1);
// Upper-case Roman numerals: above 3999 as 3999, negative as 0, 0 as "0".
int FormatRomanNumber(int number, QString& out);
// Styles 3 to 15: digits of the style's alphabet; returns the digit count (0 for a number below 1).
int FormatNumberInAlphabet(int number, int style, QString& out);
// The one-character text of a 0-based digit value of a style (empty when there is no such digit).
int GetNumberStyleDigit(int digitValue, int style, QString& out);

// Where the style names go: a dialog's combo box addressed by control id.
class TCNumberStyleComboTarget {
public:
    virtual ~TCNumberStyleComboTarget() = default;
    virtual void AddComboString(int controlId, const QString& text) = 0;
};

// The style names of a list kind for a user-interface language (1042 Korean, any other id the
// short list): kind 1 the full list, 2 the first three, 3 the page-number list.
QStringList NumberStyleNames(int listKind, int uiLanguage);
// Adds the names of the list kind to the combo box; returns how many were added (kind 3: 1).
// A null dialog adds nothing and returns 0.
int FillNumberStyleCombo(TCNumberStyleComboTarget* dialog, int controlId, int listKind, int uiLanguage);
