/*
 * Turns the bytes of a page into UTF-16 text by settling on one code page number and then decoding
 * with it. DecodeHtmlBytes handles a byte-order mark itself and hands unmarked bytes to
 * DecodeByCharset, which asks the meta tags, then tests for UTF-8, then takes the system language.
 * DecodeCodePage sends the number to a decoder written here, to the UTF-8 walker or to Qt's
 * decoder by name. The number 0 means that no step has chosen yet, and if it is still 0 at the end
 * it is read as windows-949.
 */
#include "interchange/htmldecoding.h"

#include <QList>
#include <QStringList>
#include <QStringDecoder>

#include "framework/codepage.h"
#include "interchange/htmlcharcodes.h"
#include "interchange/htmltagtext.h"
#include "interchange/htmlutf8.h"
#include "interchange/htmlvocabulary.h"

namespace html {

namespace {

#include "interchange/eucjptable.inc"

// Takes the place of a pair that has no character. It is also a real character of the table (A2
// AE), so finding it in the text does not prove that a pair failed.
constexpr char16_t kGetaMark = 0x3013;

// ICU's names of the Windows code pages the charset table and the system languages give.
const char* CodecName(int codePage)
{
    // 0 stands with the Korean pages because the steps before give 0 when they find no code page.
    // A null result is no failure: DecodeCodePage then tries names built from the number, as for
    // 1252.
    switch (codePage) {
    case 0: case 949: case 51949: case 20949: return "windows-949";
    case 932: return "windows-932";
    case 936: return "windows-936";
    case 950: return "windows-950";
    case 65000: return "UTF-7";
    case 50220: case 50221: case 50222: return "ISO-2022-JP";
    case 50225: return "ISO-2022-KR";
    case 50227: case 50229: return "ISO-2022-CN";
    case 51936: return "EUC-CN";
    case 52936: return "HZ-GB-2312";
    case 20127: return "US-ASCII";
    case 20866: return "KOI8-R";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28605: return "ISO-8859-15";
    case 10000: return "macintosh";
    case 37: return "IBM037";
    case 500: return "IBM500";
    case 20290: return "IBM290";
    default: return nullptr;
    }
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, surrogates or
// code points past U+10FFFF.
bool IsValidUtf8(QByteArrayView bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = b[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int need;
        uint32_t code;
        // C0 and C1 could only begin overlong forms of ASCII, and F5 and above only codes past
        // U+10FFFF, so they are refused along with stray continuation bytes. The masks keep the
        // lead byte's share of the code.
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= need; ++k) {
            // The bound is tested before the byte is read, so a sequence cut off by the end of the
            // data counts as invalid.
            if (i + k >= n || (b[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: ED 95 9C goes 0x0D, 0x355, 0xD55C.
            code = code << 6 | (b[i + k] & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 80 80 gives 0, ED A0 80 gives D800 and F4
        // 90 80 80 gives 110000.
        if ((need == 2 && code < 0x800) || (need == 3 && (code < 0x10000 || code > 0x10FFFF))
            || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += need + 1;
    }
    // Empty and pure ASCII data end here too, so such a page without a charset never depends on
    // the system language.
    return true;
}

} // namespace

namespace {

QString DecodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    // Half the byte count, rounded down, matches the number of turns of the loop below, so each
    // uninitialised character gets written. Surrogates are copied unchecked.
    QString out(bytes.size() / 2, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // The place of the high byte within a pair; 1 - high is then the place of the low one.
    const int high = bigEndian ? 0 : 1;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        *d++ = char16_t(b[i + high] << 8 | b[i + 1 - high]);
    return out;
}

} // namespace

QString DecodeUtf16Le(QByteArrayView bytes) { return DecodeUtf16(bytes, false); }
QString DecodeUtf16Be(QByteArrayView bytes) { return DecodeUtf16(bytes, true); }

QString CharsetFromContent(const QString& content)
{
    // Lower-casing lets CHARSET match, and the name returned is lower case as well. "text/html;
    // CHARSET = utf-8;x" becomes "text/html; charset " and " utf-8;x", which gives "utf-8".
    const QStringList pieces = content.toLower().split(QLatin1Char('='));
    // The last piece has no equals sign after it and so cannot be a name; a text without one gives
    // an empty result.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        QString piece = pieces[i];
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        if (!piece.endsWith(QLatin1String("charset")))
            continue;
        const QString next = pieces[i + 1].trimmed();
        qsizetype end = 0;
        while (end < next.size()) {
            const QChar c = next[end];
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(';') || c == QLatin1Char('\n')
                || c == QLatin1Char('\r'))
                break;
            ++end;
        }
        return next.left(end);
    }
    return {};
}

int CharsetFromMetaTags(QByteArrayView bytes)
{
    // The tags are ASCII: the bytes up to the first zero, read one to one, stand for the text.
    const qsizetype zero = bytes.indexOf('\0');
    // One character per byte makes the search independent of the encoding still to be found. A
    // UTF-16 page without a mark that starts with ASCII is cut at its first character or before
    // it, so no tag is found.
    const QString text = QString::fromLatin1(zero < 0 ? bytes : bytes.first(zero)).toLower();
    qsizetype pos = text.indexOf(QLatin1String("<head"));
    if (pos < 0)
        return 0;
    for (;;) {
        const qsizetype meta = text.indexOf(QLatin1String("<meta"), pos);
        if (meta < 0)
            return 0;
        const qsizetype gt = text.indexOf(QLatin1Char('>'), meta);
        if (gt < 0)
            return 0;
        const CHtmlTagText tag(text.mid(meta, gt - meta + 1));
        QString value = tag.GetValue(QStringLiteral("charset"));
        // A charset in the content value goes before the tag's own charset attribute, but only if
        // there is one; otherwise the attribute's value stays.
        if (tag.GetValue(QStringLiteral("http-equiv")) == QLatin1String("content-type")) {
            const QString fromContent = CharsetFromContent(tag.GetValue(QStringLiteral("content")));
            if (!fromContent.isEmpty())
                value = fromContent;
        }
        // Moved on before the continue below, or a meta tag without a charset would be found again
        // forever.
        pos = gt + 1;
        if (value.isEmpty())
            continue;
        if (value.compare(QLatin1String("shift-jis"), Qt::CaseInsensitive) == 0)
            return 932;
        if (value.compare(QLatin1String("ks-c-5601-1987"), Qt::CaseInsensitive) == 0)
            return 949;
        const int codePage = FindCharsetCodePage(value);
        // The first tag that names a charset ends the search even when the name is unknown. The 0
        // then leads to the UTF-8 test.
        return codePage < 0 ? 0 : codePage;
    }
}

int CodePageOfSystemLanguage()
{
    switch (GetDefaultLangId()) {
    case 1042: return 949;
    case 1041: return 932;
    // Simplified Chinese pages are GBK (936), not the Traditional table.
    case 2052: return 936;
    default: return 0;
    }
}

QString DecodeByCharset(QByteArrayView bytes)
{
    int codePage = CharsetFromMetaTags(bytes);
    if (codePage == 0) {
        // Tested only when the tags give no page: a known charset that the page declares is
        // followed even if the bytes would pass as UTF-8.
        if (IsValidUtf8(bytes))
            return Utf8ToWide(bytes.data(), bytes.size());
        codePage = CodePageOfSystemLanguage();
    }
    return DecodeCodePage(bytes, codePage);
}

QString DecodeCodePage(QByteArrayView bytes, int codePage)
{
    if (codePage == 51932)
        return DecodeEucJp(bytes);
    if (codePage == 65001)
        return Utf8ToWide(bytes.data(), bytes.size());
    if (codePage == 1200)
        return DecodeUtf16Le(bytes);
    if (codePage == 1201)
        return DecodeUtf16Be(bytes);
    // A listed name that Qt cannot open is no end either; the prefixes below are tried next.
    if (const char* name = CodecName(codePage)) {
        QStringDecoder decoder(name);
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    for (const char* prefix : {"windows-", "IBM", "cp"}) {
        QStringDecoder decoder(QByteArray(prefix) + QByteArray::number(codePage));
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    // A page nothing here can read is shown in the system code page rather than not at all.
    return fw::AnsiToUnicode(bytes);
}

QString DecodeEucJp(QByteArrayView bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Each turn of the loop uses at least one byte and writes one character, so n characters are
    // enough; the rest is cut off at the end.
    QString out(n, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    qsizetype o = 0;
    for (qsizetype i = 0; i < n;) {
        if (b[i] < 0x80) {
            d[o++] = b[i++];
            continue;
        }
        if (i + 1 >= n) {
            // A lone lead byte at the end: nothing follows to read.
            d[o++] = kGetaMark;
            break;
        }
        // The cast wraps values below 0x21 to large ones, so the single test against 93 rejects
        // both sides. A1 C1 gives row 0, cell 32; 8E B1 gives row 237 and is outside the table.
        const unsigned row = uint8_t((b[i] & 0x7F) - 0x21);
        const unsigned cell = uint8_t((b[i + 1] & 0x7F) - 0x21);
        char16_t c = 0;
        if (row <= 93 && cell <= 93)
            c = kEucJpTable[row * 94 + cell];
        // 0 covers both a pair outside the table and an empty cell in it.
        d[o++] = c ? c : kGetaMark;
        i += 2;
    }
    out.truncate(o);
    return out;
}

QString DecodeHtmlBytes(QByteArrayView bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // The sizes are tested first, so short data is never read past its end. A mark goes before
    // whatever the meta tags say, and it is taken off so that it does not appear in the text.
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return Utf8ToWide(bytes.data() + 3, bytes.size() - 3);
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return DecodeUtf16Le(bytes.sliced(2));
    if (bytes.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return DecodeUtf16Be(bytes.sliced(2));
    return DecodeByCharset(bytes);
}

} // namespace html
