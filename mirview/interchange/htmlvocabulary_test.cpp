// The vocabulary against outside judges (python3's html.entities, python3-webcolors) and its own
// rules: sorted where searched by bisection, the numbers other code tests, the edge cases.
#include "interchange/htmlvocabulary.h"

#include <map>

#include <QProcess>
#include <gtest/gtest.h>

using namespace html;

namespace {

// Runs /usr/bin/python3 with a script; its standard output.
QString Python(const QString& script)
{
    // A script that cannot start or runs past 60 seconds only records a failure here; the function
    // still returns what was read. The callers' size asserts are what stop a test on short or
    // empty output.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    EXPECT_TRUE(p.waitForFinished(60000));
    // The script's error text goes into the message, so a missing Python module can be told from a
    // wrong table.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Equality is proved from both sides: the sizes match, each row's name is among Python's, and
// strictly ascending rows rule out a name counted twice.
TEST(HtmlVocabulary, EveryEntityIsPythonsHtml401Entity)
{
    // Codes 160 to 255 give 96 names and the four markup characters the rest, which makes the 100
    // asserted below.
    const QString out = Python(QStringLiteral(
        "import html.entities as e\n"
        "for n, c in e.name2codepoint.items():\n"
        "    if 160 <= c <= 255 or n in ('amp', 'lt', 'gt', 'quot'): print(n, c)\n"));
    std::map<QString, int> expected;
    // Each line is a name, a blank and a decimal code, such as "nbsp 160", so section 0 is the key
    // and section 1 the number.
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        expected[line.section(QLatin1Char(' '), 0, 0)] = line.section(QLatin1Char(' '), 1, 1).toInt();
    ASSERT_EQ(expected.size(), 100u);
    ASSERT_EQ(HtmlEntityTable().size(), 100u);
    for (int row = 0; row < kEntityCount; ++row) {
        const QString name = QLatin1String(HtmlEntityTable()[size_t(row)].name);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(expected.count(name));
        EXPECT_EQ(int(EntityChar(row)), expected[name]);
        EXPECT_EQ(FindEntity(name), row);
        // This comparison heeds case, unlike the one for tags and properties: capitals come before
        // small letters, which an entity search that tells "AElig" from "aelig" needs.
        if (row > 0) {
            EXPECT_LT(QLatin1String(HtmlEntityTable()[size_t(row - 1)].name), name) << "rows in code order";
        }
    }
    EXPECT_EQ(FindEntity(u"nbsp"), kEntityNbsp);
    EXPECT_EQ(FindEntity(u"Yuml"), -1) << "names are case-sensitive";
    EXPECT_EQ(EntityChar(FindEntity(u"yuml")), 255);
    EXPECT_EQ(EntityChar(FindEntity(u"AElig")), 198);
    // The code is octal text: "42" is 4 * 8 + 2 = 34, the double quote.
    EXPECT_EQ(QLatin1String(HtmlEntityTable()[size_t(FindEntity(u"quot"))].octalCode), QLatin1String("42"));
}

TEST(HtmlVocabulary, EveryColourIsWebcolorsCss3ColourAsBgr)
{
    const QString out = Python(QStringLiteral(
        "import webcolors\n"
        "for n, h in webcolors.CSS3_NAMES_TO_HEX.items(): print(n, h)\n"));
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 147);
    ASSERT_EQ(CssColorTable().size(), 147u);
    for (const QString& line : lines) {
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        const QString hex = line.section(QLatin1Char(' '), 1, 1);
        SCOPED_TRACE(name.toStdString());
        uint32_t colour = 0;
        // Asking in capitals proves at the same time that the lookup ignores case.
        ASSERT_TRUE(FindCssColor(name.toUpper(), colour));
        // Python gives "#rrggbb" while the table holds blue in the high byte. For "#f0f8ff" the
        // parts are f0, f8 and ff, and the expected value is 0xFFF8F0, the number checked again
        // below for aliceblue.
        const uint32_t r = hex.mid(1, 2).toUInt(nullptr, 16), g = hex.mid(3, 2).toUInt(nullptr, 16),
                       b = hex.mid(5, 2).toUInt(nullptr, 16);
        EXPECT_EQ(colour, b << 16 | g << 8 | r);
    }
    uint32_t c = 0;
    for (const char* n : {"GREY", "grey", "Gray", "GreenYellow"})
        EXPECT_TRUE(FindCssColor(QString::fromLatin1(n), c)) << n;
    FindCssColor(u"grey", c);
    EXPECT_EQ(c, 0x808080u);
    FindCssColor(u"aliceblue", c);
    EXPECT_EQ(c, 0xFFF8F0u);
    EXPECT_FALSE(FindCssColor(u"notacolour", c));
}

TEST(HtmlVocabulary, TablesSearchedByBisectionAreSortedWithoutCase)
{
    // Bisection needs strictly ascending names under the same case-blind comparison the search
    // uses; an equal pair would make the row found depend on where the halving lands.
    const auto tags = HtmlTagTable();
    ASSERT_EQ(tags.size(), 129u);
    for (size_t i = 1; i < tags.size(); ++i)
        EXPECT_LT(QString::compare(QString::fromLatin1(tags[i - 1].name), QString::fromLatin1(tags[i].name), Qt::CaseInsensitive), 0)
            << tags[i].name;
    const auto props = CssPropertyNames();
    ASSERT_EQ(props.size(), 60u);
    for (size_t i = 1; i < props.size(); ++i)
        EXPECT_LT(QString::compare(QString::fromLatin1(props[i - 1]), QString::fromLatin1(props[i]), Qt::CaseInsensitive), 0);
    // Sorted lists are searched by bisection; the lists holding the VML namespace's private
    // names are not sorted and are searched linearly, and every name is found either way.
    for (int tag = 0; tag < kTagCount; ++tag) {
        const TagRow& row = tags[size_t(tag)];
        // Code that sizes anything by kMaxTagAttributes depends on this bound; v:shape reaches it
        // exactly with 24.
        ASSERT_LE(row.attributeCount, kMaxTagAttributes);
        for (int i = 0; i < row.attributeCount; ++i) {
            const QString name = QLatin1String(row.attributes->names[size_t(i)]);
            if (row.attributes->sorted && i > 0) {
                EXPECT_LT(QString::compare(QLatin1String(row.attributes->names[size_t(i - 1)]), name,
                                           Qt::CaseInsensitive), 0);
            }
            // The answer must be this very position, so a name listed twice in a linearly searched
            // list would fail too: the scan would stop at the earlier one.
            EXPECT_EQ(FindTagAttribute(tag, name.toUpper()), i) << row.name << " " << name.toStdString();
        }
    }
    for (int i = 0; i < kCssPropertyCount; ++i)
        EXPECT_EQ(FindCssProperty(QLatin1String(props[size_t(i)]).toString().toUpper()), i);
}

TEST(HtmlVocabulary, NumbersAndListsOtherCodeReliesOn)
{
    // Both spellings of html.table must give 47, and names with a namespace prefix are looked up
    // whole, prefix included.
    const struct {
        const char* name;
        int tag;
    } numbers[] = {{"div", 27}, {"span", 84}, {"table", 91}, {"tr", 99}, {"style", 87}, {"td", 93}, {"a", 0},
                   {"xmp", 128}, {"HTML.TABLE", 47}, {"html.table", 47}, {"v:shape", 120}, {"w:wrap", 126}};
    for (const auto& n : numbers)
        EXPECT_EQ(FindTagNumber(QString::fromLatin1(n.name)), n.tag) << n.name;
    // A name outside the table must give -1 and not a near neighbour of the place where the
    // bisection ends.
    EXPECT_EQ(FindTagNumber(u"o:p"), -1);
    EXPECT_EQ(FindTagNumber(u"header"), -1);
    // input has exactly six attributes of its own; align is neither its own nor a core one.
    EXPECT_EQ(HtmlTagTable()[kTagInput].attributeCount, 6);
    EXPECT_EQ(FindTagAttribute(kTagInput, u"align"), -1);
    EXPECT_EQ(FindNameSorted(u"align", HtmlCoreAttributes()), -1);
    EXPECT_EQ(FindNameSorted(u"STYLE", HtmlCoreAttributes()), kCoreStyle);
    EXPECT_EQ(FindTagAttribute(kTagDir, u"compact"), -1);
    EXPECT_EQ(FindTagAttribute(kTagDl, u"compact"), -1);
    EXPECT_GE(FindTagAttribute(kTagObject, u"vpace"), 0);
    EXPECT_EQ(FindTagAttribute(kTagObject, u"vspace"), -1);
    for (int t : {kTagApplet, kTagImg, kTagMarquee})
        EXPECT_GE(FindTagAttribute(t, u"vspace"), 0);
    // The program's private attributes: b: on paragraphs and pictures, q: in VML.
    EXPECT_EQ(FindTagAttribute(kTagP, u"b:ls"), 4);
    EXPECT_EQ(FindTagAttribute(kTagImg, u"b:anchor"), 2);
    EXPECT_EQ(FindTagAttribute(kTagVShape, u"q:anchor"), 1);
    // Position 23 is the last of the 24, so the search has to reach the end of the list.
    EXPECT_EQ(FindTagAttribute(kTagVShape, u"type"), 23);
    EXPECT_EQ(HtmlTagTable()[kTagVShape].attributeCount, 24);
    // The eight rows cover all six content classes, so a shifted enum value shows up here.
    const struct {
        int tag;
        ContentClass cls;
    } classes[] = {{kTagBr, kEmpty},   {kTagXmp, kLiteral}, {kTagS, kPassEnd}, {kTagSpan, kRaw},
                   {kTagB, kInline},   {kTagP, kOrdinary},  {kTagKbd, kEmpty}, {kTagWbr, kPassEnd}};
    for (const auto& c : classes)
        EXPECT_EQ(HtmlTagTable()[size_t(c.tag)].contentClass, c.cls) << c.tag;
}

TEST(HtmlVocabulary, CharsetNamesGiveTheirCodePages)
{
    ASSERT_EQ(HtmlCharsetTable().size(), 55u);
    // "unicode" has code page 0, a valid answer, which is why an absent name gives -1 and callers
    // must not test for zero.
    const struct {
        const char* name;
        int codePage;
    } cases[] = {{"UTF-8", 65001}, {"euc-jp", 51932}, {"EUC-JP", 51932}, {"unicode", 0}, {"euc-kr", 51949},
                 {"KS_C_5601-1987", 949}, {"big5", 950}, {"gb2312", 936}, {"shift_jis", 932}, {"nothing", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FindCharsetCodePage(QString::fromLatin1(c.name)), c.codePage) << c.name;
    // Name and content class come from the row used, here div, while the tag the source wrote is
    // only remembered.
    const CHtmlTagInfo span(kTagDiv, kTagSpan);
    EXPECT_EQ(span.name, QLatin1String("div"));
    EXPECT_EQ(span.tagAsWritten, kTagSpan);
    EXPECT_EQ(span.contentClass, kOrdinary);
}
