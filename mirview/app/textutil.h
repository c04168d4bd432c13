// Text helpers the program's subsystems share: conversions between the program's UTF-16 text and
// the Korean code page 949 (the system ANSI code page of older documents and outside engines).
// They keep no state and may run on any thread.
#pragma once

#include <cstdint>

// A 16-bit code page 949 code (lead byte high, trail byte low) as one UTF-16 unit. Codes below 255
// come back unchanged, and so does a code that is no character of the code page.
uint16_t Cp949CodeToUnicode(uint16_t code);
