// Filling the satellite's date formats with numbers, by the framework's wsprintf rules: a format
// text can never read beyond the numbers given.
#pragma once

#include <QString>

#include <initializer_list>

namespace datebook {

QString FormatNumbers(const QString& format, std::initializer_list<int> numbers);
// CdtFormatDateStringAuto: see include/datebook.h.
int FormatDateStringAuto(QString& text, int& year, int& month, int& day, int& lunar);

} // namespace datebook
