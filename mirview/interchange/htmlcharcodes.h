// Language and character services of the HTML interchange: the system language, the browser's
// default script font, character references and the system code page's two-byte codes, and the
// document's private Hebrew codes. Stateless but for the reader state's language; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArrayView>
#include <QString>

namespace html {

// The system default language as a Windows language id (1042 Korean, 1041 Japanese, 2052
// Chinese of the People's Republic, 1028 Chinese of Taiwan, 1033 otherwise).
uint16_t GetDefaultLangId();
// The default font of the user's script: 1041 "MS Pゴシック", 1042 "굴림", 2052 "宋体", else
// "Times New Roman".
QString GetScriptDefaultFont();
// The text a character reference stands for: the character itself (two units past U+FFFF),
// U+2022 as U+00B7, U+2588 as U+25A0 and U+2010 as "-"; nothing for 0; U+FFFD past U+10FFFF or
// for a lone surrogate.
QString MapCharRef(uint32_t code);
// A character's code in the system code page (949): itself below 255, else its one or two bytes
// with the lead byte high.
uint16_t WideCharToDbcsCode(char16_t ch);
// Two-byte text of the system code page as 16-bit codes: lead byte × 256 + trail byte, CR LF as
// one 13, other bytes as they are.
std::vector<uint16_t> PackDbcsText(QByteArrayView bytes);
// The Unicode character of a private Hebrew code; "?" for a code the table does not hold.
char16_t MapPrivateHebrewCode(uint16_t code);

} // namespace html
