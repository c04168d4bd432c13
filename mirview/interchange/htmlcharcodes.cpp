/*
 * Picks the language and default font for HTML exchange and converts between Unicode characters,
 * packed two-byte codes and private Hebrew codes. The font follows the language, so a language set
 * in the reader state changes both. WideCharToDbcsCode converts one character to code page bytes
 * and lets PackDbcsText join them, which keeps the byte order of the codes in one place.
 */
#include "interchange/htmlcharcodes.h"

#include <QLocale>

#include "framework/codepage.h"
#include "interchange/htmlreaderstate.h"

namespace html {

namespace {

struct HebrewPair {
    uint16_t code;
    char16_t unicode;
};

// The rows are not sorted by code, so the lookup has to scan them. Several codes share one
// character, so the table cannot be turned round to give a single code for each character.
constexpr HebrewPair kHebrew[] = {
    {0x89C2, 0x05D0}, {0x89C3, 0x05D1}, {0x89C4, 0x05D2}, {0x89C5, 0x05D3}, {0x89C6, 0x05D4},
    {0x89C7, 0x05D5}, {0x89C8, 0x05D6}, {0x89C9, 0x05D7}, {0x89CA, 0x05D8}, {0x89CB, 0x05D9},
    {0x89CC, 0x05DB}, {0x89CD, 0x05DA}, {0x89CE, 0x05DC}, {0x89CF, 0x05DE}, {0x89D0, 0x05DD},
    {0x89D1, 0x05E0}, {0xB5C6, 0x05DF}, {0x89D2, 0x05E1}, {0x89D3, 0x05E2}, {0x89D4, 0x05E4},
    {0x89D5, 0x05E3}, {0x89D6, 0x05E6}, {0x89D7, 0x05E5}, {0x89D8, 0x05E7}, {0xB5C7, 0x05E8},
    {0x89D9, 0x05E9}, {0x89DA, 0x05E9}, {0x89DB, 0x05EA}, {0x89DC, 0x05B7}, {0x89DD, 0x05BC},
    {0x89DE, 0x05B8}, {0xB5C9, 0x05B7}, {0x89DF, 0x05B4}, {0x89E0, 0x05B5}, {0x89E1, 0x05B6},
    {0x89E2, 0x05B9}, {0x89E3, 0x05BB}, {0x89E4, 0x05B0}, {0x89E5, 0x05B2}, {0xB5CA, 0x05B1},
    {0xB5CB, 0x05B3}, {0x89E6, 0x05B7}, {0xB5CC, 0x05BE}, {0x89E7, 0x05C3}, {0x89E8, 0x05E9},
    {0x89E9, 0x05E4}, {0x89EA, 0x05E1}, {0x89EB, 0x05AF}, {0x89EC, 0x05BD}, {0x89ED, 0x05BD},
    {0x89EE, 0x05A4}, {0xB5CD, 0x05AA}, {0x89EF, 0x05AB}, {0x89F0, 0x0591}, {0x89F1, 0x0591},
    {0x89F2, 0x0592}, {0x89F3, 0x0597}, {0x89F4, 0x0595}, {0x89F5, 0x05AB}, {0x89F6, 0x0594},
    {0x89F7, 0x0596}, {0x89F8, 0x05AB}, {0x89F9, 0x05A5}, {0x89FA, 0x05A8}, {0x89FB, 0x05F3},
    {0x89FC, 0x05F4}, {0x89FD, 0x0593}, {0x89FE, 0x05AC}, {0x8A41, 0x05AF}, {0x8A42, 0x05A9},
    {0x8A43, 0x05A0}, {0x8A44, 0x05C0}, {0x8A45, 0x05A3}, {0x8A46, 0x05A7}, {0x8A47, 0x059B},
    {0x8A48, 0x05AA}, {0x8A49, 0x0598},
};
// Stops the build when a row is lost or added by accident.
static_assert(std::size(kHebrew) == 77);

} // namespace

uint16_t GetDefaultLangId()
{
    // A language other than 0 in the reader state wins over the system locale; 0 means that none
    // is set.
    if (const uint16_t set = HtmlReaderState().systemLanguage)
        return set;
    const QLocale system = QLocale::system();
    switch (system.language()) {
    case QLocale::Korean:
        return 1042;
    case QLocale::Japanese:
        return 1041;
    case QLocale::Chinese:
        // The script test also gives 1028 for traditional Chinese outside the two territories
        // named here.
        return system.territory() == QLocale::Taiwan || system.territory() == QLocale::HongKong
                       || system.script() == QLocale::TraditionalChineseScript
                   ? 1028
                   : 2052;
    default:
        return 1033;
    }
}

QString GetScriptDefaultFont()
{
    // 1028 has no case of its own and gets the default font.
    switch (GetDefaultLangId()) {
    case 1041:
        return QStringLiteral("MS Pゴシック");
    case 1042:
        return QStringLiteral("굴림");
    case 2052:
        return QStringLiteral("宋体");
    default:
        return QStringLiteral("Times New Roman");
    }
}

QString MapCharRef(uint32_t code)
{
    switch (code) {
    case 0:
        return {};
    case 0x2022:
        return QString(QChar(0x00B7));
    case 0x2588:
        // The system code page's 0xA1E1, the black square.
        return QString(QChar(0x25A0));
    case 0x2010:
        return QStringLiteral("-");
    default:
        break;
    }
    // Surrogate values and codes past the Unicode range are replaced before the conversion, so
    // fromUcs4 receives valid code points only. 0x1F600, for example, becomes the two units D83D
    // DE00.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return QString(QChar(0xFFFD));
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
}

uint16_t WideCharToDbcsCode(char16_t ch)
{
    if (ch < 255)
        return ch;
    const QByteArray bytes = fw::UnicodeToAnsi(QStringView(&ch, 1));
    // One UTF-16 unit gives at most one code, so two bytes are enough: U+AC00 becomes the bytes B0
    // A1 and then 0xB0A1. An empty conversion gives 0.
    const std::vector<uint16_t> packed = PackDbcsText(bytes.left(2));
    return packed.empty() ? 0 : packed.front();
}

std::vector<uint16_t> PackDbcsText(QByteArrayView bytes)
{
    std::vector<uint16_t> out;
    out.reserve(size_t(bytes.size()));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Code page 949's lead bytes are 0x81 to 0xFE.
        if (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size()) {
            // Lead and trail are consumed together, so a trail byte is not mistaken for the next
            // lead. A lead byte at the very end has no partner and is kept as a single code by the
            // last branch.
            out.push_back(uint16_t(b << 8 | static_cast<unsigned char>(bytes[i + 1])));
            ++i;
        } else if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out.push_back(13);
            ++i;
        } else {
            out.push_back(b);
        }
    }
    return out;
}

char16_t MapPrivateHebrewCode(uint16_t code)
{
    for (const HebrewPair& p : kHebrew)
        if (p.code == code)
            return p.unicode;
    return u'?';
}

} // namespace html
