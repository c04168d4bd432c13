// Small tests on character codes and face names shared by the typesetter, the renderer, the caret
// and typed input: Vietnamese vowel and tone-mark clusters, characters turned or kept upright in
// vertical writing, faces that need special treatment, whether two character attributes make the
// same font, the text language of the keyboard layout, and Korean byte-per-unit text to UTF-16.
// User-interface thread only.
#pragma once

#include <cstdint>

#include <QString>

class CZelDoc;
class TCLine;

int IsVietnameseVowel(uint32_t code);
int IsVietnameseToneMark(uint32_t code);
// The same tests on a text node of a line (low 16 bits of its value); 0 for a missing node.
int IsVietnameseVowelAt(const TCLine* line, int index);
int IsToneMarkAt(const TCLine* line, int index);
// A caret position between a Vietnamese vowel and its tone mark.
int IsInsideVietnameseCluster(const TCLine* line, int index);

// ASCII letters, Hangul syllables and compatibility jamo.
int IsHangulOrLatinLetter(uint32_t code);

// ASCII digits.
inline bool IsAsciiDigit(uint32_t code) { return code >= '0' && code <= '9'; }
// Blanks and punctuation take the direction of the text around them, whatever script they were
// typed in; only letters (and the marks on them) and digits are not neutral.
bool IsBidiNeutral(uint32_t code);

// Whether the character is drawn turned by 90 degrees in vertical writing. attrByte is byte 17 of
// the character attribute; faceFlag the Latin face entry's byte 93 bit 5 (its own upright ASCII
// punctuation).
int IsTurnedInVertical(uint32_t code, uint8_t attrByte, bool faceFlag);
// The code drawn in vertical writing: comma and full stop take their ideographic forms, a full
// stop after a digit the middle dot.
uint32_t ToVerticalPunctuation(uint32_t neighbour, uint32_t code);
// ASCII digits and letters kept upright by the attribute flags byte (bit 6 set, bit 7 clear).
int IsUprightAlnum(uint32_t code, uint8_t flagsByte);

// 0 for the four faces whose ideographic comma and full stop need no shift in vertical writing.
int HasOwnVerticalPunctuation(const CZelDoc* doc, int faceIndex);
// Faces covering every script: fonts of these faces get no font linking.
int IsUnicodeCompleteFace(const QString& face);

// Whether two character attributes (indexes into the document's table) make the same font:
// faces, sizes, width ratios and language, and with compareColour the text colour too.
int SameRunFont(const CZelDoc* doc, uint32_t a, uint32_t b, bool compareColour);

// The language byte of a character attribute for a Windows-style primary language id (low 10 bits
// of a language id): Korean 1, Chinese 2, Japanese 3, English 4, Arabic and Farsi 178, Hebrew 177,
// Thai 222, Vietnamese 163, Armenian and Georgian 204, else 0.
uint8_t CharsetFromLanguageId(uint16_t langId);
// The language byte of the active keyboard layout (the input method's locale).
uint8_t CharsetFromKeyboardLayout();

// Rewrites a string whose units each hold one byte of code page 949 text as UTF-16.
void ConvertByteUnitsToUnicode(QString& text);
