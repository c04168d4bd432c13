#include "app/textutil.h"

#include <QCoreApplication>
#include <QFile>

#include "framework/codepage.h"

uint16_t Cp949CodeToUnicode(uint16_t code)
{
    if (code < 255)
        return code;
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    const QString text = fw::AnsiToUnicode(QByteArrayView(bytes, 2));
    // An unmappable pair decodes to the replacement character; nothing was converted then.
    if (text.isEmpty() || text.at(0) == QChar::ReplacementCharacter)
        return code;
    return text.at(0).unicode();
}

bool IsUtf16TextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char mark[2] = {};
    return file.read(mark, 2) == 2 && uint8_t(mark[0]) == 0xFF && uint8_t(mark[1]) == 0xFE;
}

void ColumnToCharIndex(const QString& text, int line, int& column)
{
    if (column == 0)
        return;
    const qsizetype n = text.size();
    int current = 1;
    qsizetype i = 0;
    while (i < n && current != line) {
        if (text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
            ++current;
            i += 2;
            continue;
        }
        ++i;
    }
    if (current != line)
        return;
    // Once the line has begun, line ends count as characters like any other.
    const qsizetype lineStart = i;
    int width = 0;
    for (; i < n; ++i) {
        width += text.at(i).unicode() < 256 ? 1 : 2;
        if (width >= column) {
            column = int(i - lineStart);
            return;
        }
    }
}

QString MidByCp949Bytes(const QString& text, int offset, int count)
{
    const QByteArray bytes = fw::UnicodeToAnsi(text);
    if (offset < 0 || count <= 0 || offset >= bytes.size())
        return {};
    QByteArray part = bytes.mid(offset, qMin<qsizetype>(count, bytes.size() - offset));
    // Copying stops at a zero byte, as the code-page form of a string ends there.
    const qsizetype zero = part.indexOf('\0');
    if (zero >= 0)
        part.truncate(zero);
    return fw::AnsiToUnicode(part);
}

void PumpPendingMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
