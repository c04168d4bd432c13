// datebook's exported C date functions (libdatebook.so), bound by name. The classes (CCalendar,
// CDayCtrl, CDaySelCtrl) are linked from datebook's headers.
#pragma once

#include <QString>

#define DATEBOOK_API extern "C" __attribute__((visibility("default")))

// Solar date in, lunar date and leap flag out; 1, or 0 with nothing changed outside 1901-04-19 to
// 2045-12-31.
DATEBOOK_API int CdtGetLunarDate(int& year, int& month, int& day, int& leap);
// Lunar date in (leap flag read from the fourth argument), solar date out; 1 or 0.
DATEBOOK_API int CdtGetSolarDate(int& year, int& month, int& day, int& leap);
// lunar 0: "%d.%d.%d", result 0. lunar nonzero: the numbers converted to lunar in place, the text
// in the satellite's lunar format (leap month or not); result the leap flag.
DATEBOOK_API int CdtFormatDateStringAuto(QString& text, int& year, int& month, int& day, int& lunar);
// CCalendar::InitCalendar: registers the two window classes again.
DATEBOOK_API void CdtInitCalendar(void* instance);
// Whether the library found its satellite (it is inert without one).
DATEBOOK_API int CdtReady();
