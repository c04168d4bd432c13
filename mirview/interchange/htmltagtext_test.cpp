// One tag's text split into its name and attributes: the parser's edge cases as a table.
#include "interchange/htmltagtext.h"

#include <gtest/gtest.h>

TEST(HtmlTagText, NamesValuesQuotesAndMalformedTags)
{
    // The malformed rows pin down what survives: a stray '<' in a value costs even the tag name, a
    // leading '=' keeps the name but loses the attributes, and an unclosed quote leaves its
    // attribute with an empty value.
    const struct {
        const char16_t* source;
        const char16_t* name;
        const char16_t* pairs; // name=value separated by '|'
    } cases[] = {
        {u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-kr\">", u"meta",
         u"http-equiv=Content-Type|content=text/html; charset=euc-kr"},
        {u"meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-kr\"", u"meta",
         u"http-equiv=Content-Type|content=text/html; charset=euc-kr"},
        {u"<td nowrap width=3>", u"td", u"nowrap=|width=3"},
        {u"<p a=<b>", u"", u""},
        {u"<x a=1 2>", u"x", u"a=1|2="},
        {u"<x a==b>", u"x", u"a==b"},
        {u"<x a = 'q r' b>", u"x", u"a=q r|b="},
        {u"<x a=\"unclosed>", u"x", u"a="},
        {u"<x name\"x\" y>", u"x", u"name\"x\"=|y="},
        {u"  <br>", u"br", u""},
        {u"", u"", u""},
        {u"<x =v a>", u"x", u""},
        {u"<x a\tb\r\nc>", u"x", u"a=|b=|c="},
    };
    for (const auto& c : cases) {
        // Names the source text in a failure message, as the rows share one loop.
        SCOPED_TRACE(QString::fromUtf16(c.source).toStdString());
        const CHtmlTagText tag(QString::fromUtf16(c.source));
        EXPECT_EQ(tag.TagName(), QString::fromUtf16(c.name));
        QStringList pairs;
        // Values are read by the index of the names, so both lists must be equally long; a name
        // without value comes out as "nowrap=".
        for (qsizetype i = 0; i < tag.Names().size(); ++i)
            pairs << tag.Names()[i] + QLatin1Char('=') + tag.Values()[i];
        EXPECT_EQ(pairs.join(QLatin1Char('|')).toStdString(), QString::fromUtf16(c.pairs).toStdString());
    }
    const CHtmlTagText meta(QStringLiteral("<meta charset=utf-8>"));
    EXPECT_EQ(meta.GetValue(QStringLiteral("CHARSET")), QStringLiteral("utf-8"));
    // QString equality treats null and empty alike, so either passes for a missing attribute.
    EXPECT_EQ(meta.GetValue(QStringLiteral("content")), QString());
}
