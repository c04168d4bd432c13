#include "app/textutil.h"

#include <QString>
#include <QStringDecoder>

uint16_t Cp949CodeToUnicode(uint16_t code)
{
    if (code < 255)
        return code;
    // Qt's "CP949" is IBM's table; the Windows Korean one is "windows-949".
    QStringDecoder decoder("windows-949");
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    const QString text = decoder.decode(QByteArrayView(bytes, 2));
    // An unmappable pair decodes to the replacement character; nothing was converted then.
    if (!decoder.isValid() || decoder.hasError() || text.isEmpty() || text.at(0) == QChar::ReplacementCharacter)
        return code;
    return text.at(0).unicode();
}
