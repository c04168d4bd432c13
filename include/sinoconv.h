// sinoconv: the Hanja dictionary library (libsinoconv.so). Callers load it by file name and fetch
// these functions by name. Characters are UTF-16 code units (char16_t); a code string is a
// zero-terminated array of 16-bit units, one per character of code page 949 (lead × 256 + trail,
// a single byte b as b × 256).
//
// Buffer capacities: screen text and code strings written by the two conversions hold
// SINOCONV_CONVERSION_UNITS units (the text passes through at most 259 bytes of multibyte text;
// longer text is cut at a character boundary); GetAbbrWord's output holds SINOCONV_ABBR_UNITS;
// HJWSelDlg's output holds SINOCONV_WORD_UNITS (130 codes and the terminating 0); the word arrays
// hold *rowCount rows (on entry) of rowWidth units, at most 64 rows are written.
//
// Without its satellite (sinoconv_<language>.so beside it) the library reports the missing
// resources once when it is loaded and every function answers its failure value.
#pragma once

#include <cstdint>

#define SINOCONV_API extern "C" __attribute__((visibility("default")))

inline constexpr int SINOCONV_CONVERSION_UNITS = 260;
inline constexpr int SINOCONV_ABBR_UNITS = 1024;
inline constexpr int SINOCONV_WORD_UNITS = 131;

SINOCONV_API int IsHanguel(char16_t c);
SINOCONV_API int IsHanja(char16_t c);
SINOCONV_API int IsExtHanja(uint16_t value, int mode);
SINOCONV_API int IsSJISW(char16_t c);
SINOCONV_API int IsGBKW(char16_t c);
SINOCONV_API int ZelStringToScrString(const uint16_t* code, char16_t* out, int useUiCodePage);
SINOCONV_API int ScrStringToZelString(const char16_t* text, uint16_t* out, int toUnicode, int useUiCodePage);
SINOCONV_API int ZelHanjaToZelHanguel(char16_t hanja, char16_t* hangul);
SINOCONV_API int GetHanjaCount(uint16_t syllableCode);
SINOCONV_API int HangeulToHanja(char16_t syllable, char16_t* out, int capacity);
SINOCONV_API int HangeulToSortedHanja(char16_t syllable, char16_t* out, int capacity);
SINOCONV_API int GetHanjaWordArray(const uint16_t* word, uint16_t* rows, int ignored, int rowWidth, int* rowCount,
                                   char16_t* meanings, int meaningWidth);
SINOCONV_API int GetHanjaWordSortedArray(const uint16_t* word, uint16_t* rows, int ignored, int rowWidth,
                                         int* rowCount, char16_t* meanings, int meaningWidth);
SINOCONV_API int SetHanjaPriority(const char16_t* hangul, const char16_t* hanja);
SINOCONV_API int GetAbbrWord(const uint16_t* key, char16_t* out, int* kind);
SINOCONV_API int AbbrDlg();
SINOCONV_API int HJCSelDlg(char16_t syllable, char16_t* out, int options);
SINOCONV_API int HJWSelDlg(const uint16_t* word, uint16_t* out, int* option, const uint16_t* rows, int rowWidth,
                           int rowCount, int mode, int* check);
SINOCONV_API int HJWOptDlg(int* option1, int* option2);
// word is zero-terminated UTF-16 (or null); nothing is handed over to the callee.
SINOCONV_API int HGWInDlg(const char16_t* word, int mode);

// Message boxes of the library go to prompt when one is set (a host's own message boxes, a
// test's script); the previous hook is returned. text and caption are zero-terminated UTF-16.
using SinoconvPrompt = int (*)(const char16_t* text, const char16_t* caption, unsigned type);
SINOCONV_API SinoconvPrompt SinoconvSetPrompt(SinoconvPrompt prompt);
