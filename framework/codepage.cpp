/*
 * Builds a fresh Qt converter for each call, so a two-byte character split across two calls is not
 * joined.
 */
#include "framework/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace fw {

namespace {
constexpr char kAnsiCodec[] = "windows-949";
}

QString AnsiToUnicode(QByteArrayView bytes)
{
    QStringDecoder decoder(kAnsiCodec);
    return decoder.decode(bytes);
}

QByteArray UnicodeToAnsi(QStringView text)
{
    QStringEncoder encoder(kAnsiCodec);
    return encoder.encode(text);
}

} // namespace fw
