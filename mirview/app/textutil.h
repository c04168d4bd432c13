// Text helpers the program's subsystems share: conversions between the program's UTF-16 text and
// the Korean code page 949 (the system ANSI code page of older documents and outside engines),
// the UTF-16 file probe and the pump of queued events. They keep no state; the pump runs on the
// user-interface thread, the rest on any thread.
#pragma once

#include <cstdint>

#include <QString>

// A 16-bit code page 949 code (lead byte high, trail byte low) as one UTF-16 unit. Codes below 255
// come back unchanged, and so does a code that is no character of the code page.
uint16_t Cp949CodeToUnicode(uint16_t code);

// True when the file starts with the little-endian UTF-16 byte-order mark FF FE. Every failure
// (missing file, no access, read error) is false.
bool IsUtf16TextFile(const QString& path);

// The 0-based index, within line `line` (from 1; lines end at CR LF), of the character that covers
// display column `column` (units below 256 are one column wide, others two). `column` is replaced
// by that index; it keeps its value when the text ends first, and 0 stays 0.
void ColumnToCharIndex(const QString& text, int line, int& column);

// `count` bytes from byte `offset` of the text's code page 949 form, converted back. The range is
// cut to the bytes the text has, so an offset or count beyond them gives less or nothing.
QString MidByCp949Bytes(const QString& text, int offset, int count);

// Handles the events already queued for this thread and returns once the queue is empty; it never
// waits for new ones.
void PumpPendingMessages();
