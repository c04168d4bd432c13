// UTF-8 for the HTML reader and writer: the clipboard's "HTML Format" and HTML files are UTF-8,
// and the clipboard's offsets count bytes. Stateless; any thread.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringView>

namespace html {

// Decodes `count` bytes. A malformed or cut-off sequence, a lead byte that cannot start one and a
// code point past U+10FFFF each give U+FFFD and decoding goes on; four-byte sequences become
// surrogate pairs. Never empty for non-empty input.
QString Utf8ToWide(const char* bytes, qsizetype count);
// The number of UTF-16 units Utf8ToWide gives for the bytes, or -1 when a zero byte or a byte
// above 0xF7 lies among them (the clipboard text ends at its zero: such an offset is past it).
qsizetype CountUtf8Units(const char* bytes, qsizetype count);
// The character index of a byte offset into zero-terminated UTF-8 data of `size` bytes; -1 past
// the data or where CountUtf8Units refuses the bytes before it.
qsizetype Utf8OffsetToIndex(const char* data, qsizetype size, qsizetype byteOffset);
// Encodes text into `buffer` of `size` bytes (one to three bytes a unit, a surrogate pair as one
// four-byte sequence) while a whole sequence and the closing zero fit; the bytes written, zero
// not counted.
qsizetype WideToUtf8(QStringView text, char* buffer, qsizetype size);
// The length of a zero-terminated byte string; 0 for null.
qsizetype SafeByteLength(const char* bytes);

} // namespace html
