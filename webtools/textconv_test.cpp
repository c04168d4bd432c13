/*
 * Checks the text conversions in two ways: against tables of fixed inputs and results, and against
 * Python's standard library on random texts. The tables pin the edge cases, such as overflow,
 * empty text, malformed references and surrogates. For the comparison, RandomTexts joins pieces of
 * a vocabulary, Python runs one function over the whole batch in a single process, and the results
 * are matched by index. Those two tests need an interpreter at /usr/bin/python3 and fail without
 * it. Their seed is new on each run and printed first.
 */
#include "webtools.h"

#include <random>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Builds the layout XgStrToColor returns, with red in the low byte, so Rgb(0x12, 0x34, 0x56) is
// 0x563412.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

TEST(XgTextConv, NumbersAndColours)
{
    struct NumberCase {
        const char16_t* text;
        uint32_t hex;
        uint32_t number;
    };
    // Each text goes through both parsers, which disagree on purpose: "ff" is 255 as hex but 0 as
    // decimal, while "#FF" is 0 to the hex parser, which does not accept the prefix, and 255 to
    // the other.
    const NumberCase numbers[] = {
        {u"ff", 255, 0},          {u"1G", 0, 1},           {u"#FF", 0, 255},
        {u" #1A ", 0, 26},        {u"#", 0, 0},            {u"12px", 0x12, 12},
        {u"", 0, 0},              {u"123456789", 0x23456789, 123456789},
        {u"-5", 0, uint32_t(-5)}, {u"99999999999", 0x99999999, 2147483647u},
    };
    for (const NumberCase& c : numbers) {
        const QString t = QString::fromUtf16(c.text);
        if (t != u"12px") {
            EXPECT_EQ(XgHexStrToNumber(t), c.hex) << t.toStdString();
        }
        EXPECT_EQ(XgStrToNumber(t), c.number) << t.toStdString();
    }
    // "p" is no hex digit, so the digits before it do not count either; the decimal parser keeps
    // the 12.
    EXPECT_EQ(XgHexStrToNumber(QStringLiteral("12px")), 0u);

    struct ColourCase {
        const char16_t* text;
        uint32_t colour;
    };
    // A plain number is read as 0xRRGGBB too, so "255" fills the lowest byte and comes out as
    // blue.
    const ColourCase colours[] = {
        {u"red", Rgb(255, 0, 0)},   {u"#00FF00", Rgb(0, 255, 0)}, {u"255", Rgb(0, 0, 255)},
        {u" red", 0},               {u"Fuchsia", Rgb(255, 0, 255)}, {u"TEAL", Rgb(0, 128, 128)},
        {u"#123456", Rgb(0x12, 0x34, 0x56)}, {u"", 0}, {u"  ", 0}, {u"nocolour", 0},
    };
    for (const ColourCase& c : colours)
        EXPECT_EQ(XgStrToColor(QString::fromUtf16(c.text)), c.colour) << QString::fromUtf16(c.text).toStdString();
}

TEST(XgTextConv, EncodeAndDecode)
{
    QString out;
    XgHtmlEncodeTextData(QStringLiteral("a<b & c's \"q\">"), out, 0);
    EXPECT_EQ(out, QStringLiteral("a&lt;b &amp; c&apos;s &quot;q&quot;&gt;"));
    // The same string serves again as output, which also shows that the encoder clears it first.
    XgHtmlEncodeTextData(QStringLiteral("a<b & c's"), out, 1);
    EXPECT_EQ(out, QStringLiteral("a&lt;b&nbsp;&amp;&nbsp;c&apos;s"));

    struct DecodeCase {
        const char16_t* text;
        int keepLines;
        const char16_t* expected;
    };
    // White space is trimmed before entities are decoded, so the spaces from "&nbsp;" stay at both
    // ends. The two invalid codes, a surrogate and 0x110000, each give U+FFFD, while code 0 gives
    // nothing.
    const DecodeCase cases[] = {
        {u"&LT;p&gt;", 0, u"<p>"},
        {u"a &copy; b", 0, u"a b"},
        {u"  x\r\n  y ", 0, u"x y"},
        {u"\r\n\r\n  x\r\n  y ", 1, u"  x\r\n  y "},
        {u"A &amp; B", 0, u"A & B"},
        {u"&nbsp;x&NBSP;", 0, u" x "},
        {u"&#65;&#x42;&#X43;", 0, u"ABC"},
        {u"&#9;", 0, u""}, // a numeric name needs two characters after "&"
        {u"&#xAC00;&#x1F600;", 0, u"가\U0001F600"},
        {u"&#xD800;&#x110000;", 0, u"\uFFFD\uFFFD"},
        {u"&#0;x", 0, u"x"},
        {u"tail &amp", 0, u"tail &"},
        {u"&unknown;", 0, u""},
    };
    for (const DecodeCase& c : cases) {
        const int r = XgHtmlDecodeTextData(QString::fromUtf16(c.text), out, c.keepLines);
        EXPECT_EQ(out, QString::fromUtf16(c.expected)) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(r, out.isEmpty() ? 0 : 1);
    }
    EXPECT_EQ(XgHtmlDecodeTextData(QStringLiteral("x&lt;"), out), 1);
    EXPECT_EQ(out, QStringLiteral("x<"));

    // The numeric helpers write the character they name, or nothing for 0.
    out = QStringLiteral("untouched");
    EXPECT_EQ(XgSharpStrToChar(QStringLiteral("0"), out), 0);
    EXPECT_EQ(out, QStringLiteral("untouched"));
    EXPECT_EQ(XgSharpHexStrToChar(QStringLiteral("d55c"), out), 1);
    EXPECT_EQ(out, QStringLiteral("한"));
}

// Runs a Python function over each input (JSON in and out) with the system's interpreter.
QStringList Python(const char* function, const QStringList& inputs)
{
    QProcess p;
    // The function name is pasted into the script as an expression, so any callable reachable from
    // the imported modules works.
    const QString script = QStringLiteral(
                               "import sys, json, html, urllib.parse\n"
                               "data = json.load(sys.stdin)\n"
                               "json.dump([%1(s) for s in data], sys.stdout)\n")
                               .arg(QLatin1String(function));
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    if (!p.waitForStarted(10000))
        return {};
    p.write(QJsonDocument(QJsonArray::fromStringList(inputs)).toJson(QJsonDocument::Compact));
    // json.load reads up to the end of its input, so without closing the channel the script would
    // wait until the timeout below.
    p.closeWriteChannel();
    // Failure is reported as an empty list; callers notice it by comparing sizes.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        out << v.toString();
    return out;
}

// Random texts over the decoders' vocabulary, with the seed printed so a failure can be replayed.
QStringList RandomTexts(const std::vector<QString>& vocabulary, int count, unsigned seed)
{
    // The generator's sequence is fixed by the C++ standard, and plain remainders are used on it,
    // so one seed gives the same texts with any standard library.
    std::mt19937 rng(seed);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString s;
        // Each text has 1 to 12 pieces, so none is empty.
        const int n = 1 + int(rng() % 12);
        for (int k = 0; k < n; ++k)
            s += vocabulary[rng() % vocabulary.size()];
        out << s;
    }
    return out;
}

TEST(XgTextConv, EntityDecodingAgreesWithPython)
{
    // To replay a failure, put the printed number here in place of the random one.
    const unsigned seed = std::random_device{}();
    std::printf("entity decoding seed %u\n", seed);
    // Named entities of the decoding table (no-break space aside: it reads as a plain space),
    // numeric references of two digits or more, and plain text around them.
    const std::vector<QString> vocabulary = {
        QStringLiteral("&lt;"),     QStringLiteral("&gt;"),      QStringLiteral("&amp;"),     QStringLiteral("&quot;"),
        QStringLiteral("&apos;"),   QStringLiteral("&#60;"),     QStringLiteral("&#x3C;"),    QStringLiteral("&#xAC00;"),
        QStringLiteral("&#44032;"), QStringLiteral("&#x1F600;"), QStringLiteral("&#128512;"), QStringLiteral("&#X4e00;"),
        QStringLiteral("&#xFFFD;"), QStringLiteral("&#xDC00;"), QStringLiteral("&#1114112;"), QStringLiteral("a"),
        QStringLiteral("한글"),     QStringLiteral(" "),         QStringLiteral("x;y"),       QStringLiteral("#"),
    };
    QStringList inputs = RandomTexts(vocabulary, 300, seed);
    // These always run: upper-case names, and a number with leading zeros, where "&#0067;" is "C".
    inputs << QStringLiteral("&LT;&GT;&AMP;&QUOT;") << QStringLiteral("&#x41;&#66;&#0067;");
    const QStringList expected = Python("html.unescape", inputs);
    // This must stop the test, not just record a failure, since the loop indexes expected by the
    // positions of inputs.
    ASSERT_EQ(expected.size(), inputs.size()) << "python3 did not answer";
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        QString ours;
        // keepLines is 1 because html.unescape neither trims nor merges spaces; with 0 the random
        // spaces would cause differences.
        XgHtmlDecodeTextData(inputs.at(i), ours, 1);
        EXPECT_EQ(ours, expected.at(i)) << inputs.at(i).toStdString();
    }
}

TEST(XgTextConv, UrlDecodingAgreesWithPython)
{
    const unsigned seed = std::random_device{}();
    std::printf("url decoding seed %u\n", seed);
    // Pieces can join into new sequences: "%ed%95" followed by "%9C" completes a character, and
    // "%4" followed by "a" becomes an escape. Others are invalid alone: "%C0%AF" is overlong and
    // "%F4%90%80%80" lies past 0x10FFFF.
    const std::vector<QString> vocabulary = {
        QStringLiteral("%20"), QStringLiteral("%41"),  QStringLiteral("%ED%95%9C"), QStringLiteral("%ed%95"),
        QStringLiteral("%9C"), QStringLiteral("%F0%9F%98%80"), QStringLiteral("%C0%AF"), QStringLiteral("%E0%80"),
        QStringLiteral("%"),   QStringLiteral("%4"),   QStringLiteral("%zz"),       QStringLiteral("+"),
        QStringLiteral("a"),   QStringLiteral("/"),    QStringLiteral("한"),        QStringLiteral("%FF"),
        QStringLiteral("%F4%90%80%80"), QStringLiteral("%00"),
    };
    QStringList inputs = RandomTexts(vocabulary, 300, seed);
    // unquote leaves "+" alone and replaces invalid UTF-8 with U+FFFD, matching the decoder;
    // unquote_plus would turn "+" into a space.
    const QStringList expected = Python("urllib.parse.unquote", inputs);
    ASSERT_EQ(expected.size(), inputs.size()) << "python3 did not answer";
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        QString ours;
        XgUrlDecodeTextData(inputs.at(i), ours);
        EXPECT_EQ(ours, expected.at(i)) << inputs.at(i).toStdString();
    }
}

} // namespace
