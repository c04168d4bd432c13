// Filling the satellite's date formats: only %d, %0Nd (N below 10) and %% are taken, each %d from
// the numbers in order, so a format text can never read beyond the numbers given.
#pragma once

#include <QString>

#include <initializer_list>

namespace datebook {

QString FormatNumbers(const QString& format, std::initializer_list<int> numbers);
// CdtFormatDateStringAuto: see include/datebook.h.
int FormatDateStringAuto(QString& text, int& year, int& month, int& day, int& lunar);

} // namespace datebook
