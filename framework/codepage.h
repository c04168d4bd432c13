// The program's one conversion between UTF-16 text and the system ANSI code page: the Windows
// Korean table (code page 949). Qt names it "windows-949"; its "CP949" is IBM's table and is never
// used. Stateless; any thread.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace fw {

// Bytes of code page 949 as UTF-16 (Hangul comes out precomposed). Bytes that the table does not
// map become U+FFFD.
QString AnsiToUnicode(QByteArrayView bytes);
// UTF-16 text as code page 949 bytes; characters that have no code become "?".
QByteArray UnicodeToAnsi(QStringView text);

} // namespace fw
