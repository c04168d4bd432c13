/*
 * Converts between UTF-8 bytes and UTF-16 text, and turns byte offsets into character indexes.
 * Utf8ToWide and CountUtf8Units walk their bytes with the same Decode step, so a count that is not
 * -1 equals the length of the decoded text. Utf8OffsetToIndex counts the bytes before its offset,
 * and WideToUtf8 goes the other way into the caller's buffer.
 */
#include "interchange/htmlutf8.h"

#include <cstring>

namespace html {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// One step of the walk at bytes[i]: the code point (or -1 for a malformed sequence) and the
// bytes it takes. A malformed sequence takes its lead and the continuation bytes before the
// first byte that does not belong, so decoding resumes there.
struct Step {
    int32_t code;
    qsizetype length;
};

Step Decode(const unsigned char* b, qsizetype i, qsizetype count)
{
    const unsigned char lead = b[i];
    int need;
    int32_t code;
    if (lead < 0x80)
        return {lead, 1};
    if (lead < 0xC0 || lead > 0xF7)
        return {-1, 1};
    if (lead <= 0xDF) {
        need = 1;
        code = lead & 0x1F;
    } else if (lead <= 0xEF) {
        need = 2;
        code = lead & 0x0F;
    } else {
        need = 3;
        code = lead & 0x07;
    }
    qsizetype n = 1;
    for (; n <= need; ++n) {
        // The bound is tested first, so a cut-off sequence does not read past count. In E2 82 41
        // the third byte fails, giving {-1, 2}, and the next step starts at 41.
        if (i + n >= count || !IsContinuation(b[i + n]))
            return {-1, n};
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (b[i + n] & 0x3F);
    }
    if (code > 0x10FFFF)
        return {-1, n};
    return {code, n};
}

} // namespace

QString Utf8ToWide(const char* bytes, qsizetype count)
{
    if (!bytes || count <= 0)
        return {};
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // The worst case is one unit a byte, so the loop needs no growth check; truncate drops the
    // rest.
    QString out(count, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    qsizetype o = 0;
    qsizetype i = 0;
    while (i < count) {
        if (b[i] < 0x80) {
            d[o++] = b[i++];
            continue;
        }
        const Step s = Decode(b, i, count);
        i += s.length;
        if (s.code < 0) {
            d[o++] = kReplacement;
        } else if (s.code >= 0x10000) {
            // Four bytes give two units: never more units than bytes.
            const int32_t v = s.code - 0x10000;
            d[o++] = char16_t(0xD800 | (v >> 10));
            d[o++] = char16_t(0xDC00 | (v & 0x3FF));
        } else {
            d[o++] = char16_t(s.code);
        }
    }
    out.truncate(o);
    return out;
}

qsizetype CountUtf8Units(const char* bytes, qsizetype count)
{
    if (!bytes || count <= 0)
        return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype units = 0;
    qsizetype i = 0;
    while (i < count) {
        // Such a byte refuses the whole range, where Utf8ToWide would decode a zero as U+0000 and
        // a high byte as U+FFFD.
        if (b[i] == 0 || b[i] > 0xF7)
            return -1;
        if (b[i] < 0x80) {
            ++units;
            ++i;
            continue;
        }
        const Step s = Decode(b, i, count);
        for (qsizetype k = 1; k < s.length; ++k)
            if (b[i + k] == 0)
                return -1;
        if (s.code < 0 && i + s.length < count && b[i + s.length] == 0)
            return -1;
        i += s.length;
        units += s.code >= 0x10000 ? 2 : 1;
    }
    return units;
}

qsizetype Utf8OffsetToIndex(const char* data, qsizetype size, qsizetype byteOffset)
{
    if (byteOffset < 0 || byteOffset > size)
        return -1;
    // Only the prefix is decoded: in C3 A9, offset 1 leaves a cut-off sequence that counts as one
    // unit, so it gives 1 just as offset 2 does.
    return CountUtf8Units(data, byteOffset);
}

qsizetype WideToUtf8(QStringView text, char* buffer, qsizetype size)
{
    if (!buffer || size <= 0)
        return 0;
    qsizetype o = 0;
    // Room for four bytes and the zero is required whatever the next unit needs, so a 5-byte
    // buffer takes one letter and then stops.
    for (qsizetype i = 0; i < text.size() && o + 4 < size; ++i) {
        uint32_t c = text[i].unicode();
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1].unicode() >= 0xDC00
            && text[i + 1].unicode() <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1].unicode() - 0xDC00);
            ++i;
            buffer[o++] = char(0xF0 | (c >> 18));
            buffer[o++] = char(0x80 | ((c >> 12) & 0x3F));
            buffer[o++] = char(0x80 | ((c >> 6) & 0x3F));
            buffer[o++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x80) {
            buffer[o++] = char(c);
        } else if (c < 0x800) {
            buffer[o++] = char(0xC0 | (c >> 6));
            buffer[o++] = char(0x80 | (c & 0x3F));
        } else {
            buffer[o++] = char(0xE0 | (c >> 12));
            buffer[o++] = char(0x80 | ((c >> 6) & 0x3F));
            buffer[o++] = char(0x80 | (c & 0x3F));
        }
    }
    buffer[o] = 0;
    return o;
}

qsizetype SafeByteLength(const char* bytes) { return bytes ? qsizetype(std::strlen(bytes)) : 0; }

} // namespace html
