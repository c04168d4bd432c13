/*
 * Checks the text helpers against a second converter, iconv, and against hand-worked tables of
 * edge cases. The functions in the unnamed namespace pass a single code or a whole string through
 * iconv's CP949 table, so those expected values do not come from the code under test. The
 * byte-range test encodes its text with iconv, cuts the bytes there and decodes the cut for
 * comparison.
 */
#include "app/textutil.h"

#include <iconv.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The same code through iconv's Windows Korean table, or 0 when iconv maps nothing.
uint16_t ThroughIconv(uint16_t code)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP949");
    if (cd == iconv_t(-1))
        return 0;
    char in[2] = {char(code >> 8), char(code & 0xFF)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 2, outLeft = sizeof out;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // Two output bytes are exactly one UTF-16 unit; any other length counts as unmapped.
    if (r == size_t(-1) || sizeof out - outLeft != 2)
        return 0;
    // UTF-16LE puts the low byte first, so the bytes 00 AC give 0xAC00. The uint8_t casts keep a
    // negative char from spreading its sign into the high bits.
    return uint16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
}

// The text's bytes in iconv's Windows Korean table.
QByteArray ToCp949ThroughIconv(const QString& text)
{
    iconv_t cd = iconv_open("CP949", "UTF-16LE");
    if (cd == iconv_t(-1))
        return {};
    QByteArray in(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // A UTF-16 unit takes at most two bytes in CP949, so this room is enough for any text.
    QByteArray out(text.size() * 2 + 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        return {};
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

QString FromCp949ThroughIconv(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP949");
    if (cd == iconv_t(-1))
        return {};
    QByteArray in = bytes;
    QByteArray out(bytes.size() * 2 + 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // The marker differs from an empty string, which a comparison could take for agreement.
    if (r == size_t(-1))
        return QStringLiteral("<iconv failed>");
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.constData()),
                              (out.size() - qsizetype(outLeft)) / 2);
}

} // namespace

TEST(Cp949, CodesBelow255AndUnmappedCodesComeBackUnchanged)
{
    // 0xFE comes back before any decoding, while 0x8120 reaches the decoder and comes back because
    // it maps to nothing.
    struct Case {
        uint16_t code;
        uint16_t expected;
    } cases[] = {
        {0x41, 0x41},     {0xFE, 0xFE},     {0, 0},
        {0xB0A1, 0xAC00}, // the first Hangul syllable
        {0x8120, 0x8120}, // a lead byte with a trail byte that no character has
        {0xA1A1, 0x3000}, // ideographic space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Cp949CodeToUnicode(c.code), c.expected);
    }
}

TEST(Cp949, AgreesWithIconvOverTheTwoByteTable)
{
    // Hangul, Hanja, symbols and the extended Hangul rows, checked against iconv's table.
    for (uint16_t code : {0xB0A2, 0xC8FE, 0xCAA1, 0xFDFE, 0xA3C1, 0x8141, 0xA1CD, 0xA8A1}) {
        const uint16_t expected = ThroughIconv(code);
        // Without a mapping in iconv there is nothing to compare with.
        ASSERT_NE(expected, 0) << std::hex << code;
        EXPECT_EQ(Cp949CodeToUnicode(code), expected) << std::hex << code;
    }
}

TEST(Utf16Probe, OnlyTheLittleEndianMarkCounts)
{
    QTemporaryDir dir;
    // The explicit lengths keep the zero bytes, and the split literal keeps the letter a from
    // being read as one more hex digit of the FE escape.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool expected;
    } cases[] = {
        {"le.txt", QByteArray("\xFF\xFE" "a\0", 4), true},
        {"mark-only.txt", QByteArray("\xFF\xFE", 2), true},
        {"be.txt", QByteArray("\xFE\xFF\0a", 4), false},
        {"empty.txt", QByteArray(), false},
        {"one.txt", QByteArray("\xFF", 1), false},
        {"plain.txt", QByteArray("hello"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closing flushes the bytes before the probe opens the file for itself.
        f.close();
        EXPECT_EQ(IsUtf16TextFile(f.fileName()), c.expected);
    }
    EXPECT_FALSE(IsUtf16TextFile(dir.filePath(QStringLiteral("missing.txt"))));
}

TEST(ColumnToCharIndex, CountsWideCharactersTwiceAndLinesAtCrLf)
{
    const QString text = QStringLiteral("ab\r\n") + QChar(0xAC00) + QChar(0xAC01);
    struct Case {
        int line;
        int column;
        int expected;
    } cases[] = {
        {2, 1, 0}, {2, 2, 0}, {2, 3, 1}, {2, 4, 1},
        {2, 5, 5},   // beyond the text: unchanged
        {1, 3, 2},   // the CR itself
        {1, 5, 4},   // the count runs on into the next line
        {2, 0, 0},   // 0 stays 0
        {3, 1, 1},   // no such line: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " column " << c.column);
        int column = c.column;
        ColumnToCharIndex(text, c.line, column);
        EXPECT_EQ(column, c.expected);
    }
    // A lone CR or LF does not end a line.
    int column = 3;
    ColumnToCharIndex(QStringLiteral("a\rb\nc"), 2, column);
    EXPECT_EQ(column, 3);
}

TEST(MidByCp949Bytes, AgreesWithIconvAndStaysInsideTheText)
{
    const QString text = QStringLiteral("a") + QChar(0xD55C) + QStringLiteral("b") + QChar(0xAE00) + QStringLiteral("c");
    const QByteArray bytes = ToCp949ThroughIconv(text);
    // Three letters of one byte and two syllables of two make 7. The syllables are bytes 1-2 and
    // 4-5, so each range in the table below starts and ends between characters.
    ASSERT_EQ(bytes.size(), 7);
    struct Case {
        int offset;
        int count;
    } inside[] = {{1, 2}, {0, 1}, {0, 7}, {3, 3}, {4, 2}, {6, 1}};
    for (const Case& c : inside) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.count);
        EXPECT_EQ(MidByCp949Bytes(text, c.offset, c.count), FromCp949ThroughIconv(bytes.mid(c.offset, c.count)));
    }
    EXPECT_EQ(MidByCp949Bytes(text, 1, 2), QString(QChar(0xD55C)));
    // Ranges the caller got wrong are cut to the text instead of reading past it.
    EXPECT_EQ(MidByCp949Bytes(text, 6, 100), QStringLiteral("c"));
    // Offset 7 is the byte count itself, the first offset past the text.
    EXPECT_EQ(MidByCp949Bytes(text, 7, 1), QString());
    EXPECT_EQ(MidByCp949Bytes(text, 1000, 4), QString());
    EXPECT_EQ(MidByCp949Bytes(text, -3, 2), QString());
    EXPECT_EQ(MidByCp949Bytes(text, 0, 0), QString());
}
