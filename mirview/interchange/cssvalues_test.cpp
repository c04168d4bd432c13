// The value parsers of attributes and CSS, and the CSS border sets: the edge cases of their
// rules as tables.
#include "interchange/cssborderset.h"
#include "interchange/cssvalues.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmlvalues.h"
#include "interchange/htmlvocabulary.h"

#include <gtest/gtest.h>

namespace {

// Checks the HTML attribute parsers, the CSS value parsers and the border sets against tables of
// text and expected result. Expected colours go through this helper, which packs red into the low
// byte, then green, then blue. The later tests lean on the earlier ones: unit codes and twip rules
// from the value tables reappear in the border sets, which are then merged and kept in a list. The
// font size test changes the shared reader state and puts it back.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

} // namespace

TEST(HtmlAttributeValues, LengthsColoursAlignmentsAndBorders)
{
    using namespace htmlvalue;
    // A percentage comes back negative, so a typed -5 falls to the default and cannot pass for 5
    // percent. 7.9mm gives 20, the figure for 7 mm at 72 to the inch (19.8), so the fraction is
    // dropped before converting.
    const struct {
        const char* text;
        int deflt;
        int expected;
    } lengths[] = {{"50%", 0, -50}, {" 50", 9, 9}, {"7.9mm", 0, 20}, {"10mm", 0, 28}, {"abc", 7, 7},
                   {"120px", 0, 120}, {"300", 0, 300}, {"", 4, 4}, {"-5", 3, 3}};
    for (const auto& c : lengths)
        EXPECT_EQ(ParseHtmlLength(QString::fromLatin1(c.text), c.deflt), c.expected) << c.text;

    // Kind 1 is twips, cut to whole ones: 1cm is 566.9 and gives 566. Kind 2 is percent, with an
    // ex counting 70. Kind 0 is a bare number times 100.
    const struct {
        const char* text;
        int value;
        int kind;
    } css[] = {{"12pt", 240, 1}, {"1.5em", 150, 2}, {"50%", 50, 2}, {"3", 300, 0}, {"2 furlongs", 200, 3},
               {"", 0, 3},       {"1in", 1440, 1},  {"2ex", 140, 2}, {"1cm", 566, 1}, {"5%x", 0, 1}, {"3cx", 0, 1}};
    for (const auto& c : css) {
        // No row expects this kind, so a parser that leaves it unwritten is caught.
        int kind = -9;
        EXPECT_EQ(ParseCssLength(QString::fromLatin1(c.text), kind), c.value) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
    }

    EXPECT_EQ(ParseHtmlColor(u"#f00"), int32_t(Rgb(255, 0, 0)));
    EXPECT_EQ(ParseHtmlColor(u"ff0000"), int32_t(Rgb(255, 0, 0)));
    // -1 stands for no colour and cannot clash with a packed one, whose top byte is 0.
    EXPECT_EQ(ParseHtmlColor(u"#12345"), -1);
    EXPECT_EQ(ParseHtmlColor(u"WindowText"), int32_t(css::WindowTextColor()));
    EXPECT_EQ(ParseHtmlColor(u""), -1);
    EXPECT_EQ(ParseHtmlColor(u"Navy"), int32_t(Rgb(0, 0, 128)));
    EXPECT_EQ(ColorText(Rgb(0x12, 0x34, 0x56)), QLatin1String("#123456"));
    EXPECT_EQ(ColorText(Rgb(255, 0, 0)), QLatin1String("red"));
    EXPECT_EQ(ColorText(Rgb(0xAB, 0x0C, 0xDE)), QLatin1String("#ab0cde"));

    EXPECT_EQ(ParseVertAlign(u"baseline"), 1);
    EXPECT_EQ(ParseVertAlign(u"TOP"), 0);
    // The second argument is the answer for a word without an alignment code.
    EXPECT_EQ(ParseHorzAlign(u"char", 42), 42);
    EXPECT_EQ(ParseHorzAlign(u"Adjust", 0), 3);
    EXPECT_EQ(ParseHorzAlign(u"middle", 0), 2);
    // Codes 4, 5, 7, 8 and 9 change when written and read again.
    const struct {
        int code;
        const char* text;
        int readBack;
    } borders[] = {{0, "none", 0}, {1, "solid", 1}, {2, "dotted", 2}, {3, "dashed", 3}, {4, "dashed", 3},
                   {5, "dotted", 2}, {6, "double", 6}, {9, "double", 6}, {12, "solid", 1}};
    for (const auto& b : borders) {
        EXPECT_EQ(BorderStyleText(b.code), QLatin1String(b.text));
        EXPECT_EQ(ParseBorderStyle(BorderStyleText(b.code)), b.readBack);
    }
    EXPECT_EQ(ParseBorderStyle(u"groove"), 1);

    // Widths count quarter points, so 11 is 2.75pt. Negative counts are written as 0pt, and 4
    // shares the text of 3.
    const struct {
        int quarters;
        const char* text;
    } widths[] = {{0, "0pt"}, {-3, "0pt"}, {1, "0.25pt"}, {2, "0.5pt"}, {3, "0.75pt"}, {4, "0.75pt"},
                  {5, "1.25pt"}, {8, "2pt"}, {11, "2.75pt"}};
    for (const auto& w : widths)
        EXPECT_EQ(BorderWidthText(w.quarters), QLatin1String(w.text)) << w.quarters;
    // A pixel is 15 twips, rounded to nearest: 22 is 1.47 and gives 1, 23 is 1.53 and gives 2. A
    // single twip still gives a whole pixel.
    const int pixels[][2] = {{0, 0}, {1, 1}, {14, 1}, {15, 1}, {22, 1}, {23, 2}, {-999999, -66667}};
    for (const auto& p : pixels)
        EXPECT_EQ(TwipsToPixels(p[0]), p[1]) << p[0];
    const int quarters[][2] = {{0, 0}, {-4, 1}, {7, 1}, {8, 2}, {15, 3}};
    for (const auto& q : quarters)
        EXPECT_EQ(TwipsToQuarterPoints(q[0]), q[1]) << q[0];
    // Code 3 writes px and 1 a percent sign; the flag adds the quotes.
    EXPECT_EQ(NumberWithUnit(12, 3, true), QLatin1String("\"12px\""));
    EXPECT_EQ(NumberWithUnit(-50, 1, false), QLatin1String("-50%"));
    EXPECT_EQ(AttributeNameText(html::kTagTd, 6), QLatin1String(" colspan="));
    EXPECT_EQ(DoubleToIntKeepUnset(-999999.0), -999999);
    EXPECT_EQ(DoubleToIntKeepUnset(-2.7), -2);
}

TEST(CssValues, ColoursLengthsAndNumbers)
{
    uint32_t c = 0;
    // Three digits are doubled one by one, so #ABC is AABBCC.
    ASSERT_TRUE(css::ParseCssColor(u"#ABC", c));
    EXPECT_EQ(c, Rgb(0xAA, 0xBB, 0xCC));
    ASSERT_TRUE(css::ParseCssColor(u"#A1B2C3", c));
    EXPECT_EQ(c, Rgb(0xA1, 0xB2, 0xC3));
    ASSERT_TRUE(css::ParseCssColor(u"A1B2C3", c));
    EXPECT_EQ(c, Rgb(0xA1, 0xB2, 0xC3));
    ASSERT_TRUE(css::ParseCssColor(u"Red", c));
    EXPECT_EQ(c, Rgb(255, 0, 0));
    EXPECT_FALSE(css::ParseCssColor(u"#12345", c));
    EXPECT_FALSE(css::ParseCssColor(u"", c));
    ASSERT_TRUE(css::ParseCssColor(u"windowtext", c));
    EXPECT_EQ(c, css::WindowTextColor());
    // Six hexadecimal letters are a colour before they are a name.
    ASSERT_TRUE(css::ParseCssColor(u"bedded", c));
    EXPECT_EQ(c, Rgb(0xBE, 0xDD, 0xED));
    // True although the digits are not hexadecimal, so this answer does not prove that the text
    // holds a readable colour.
    EXPECT_TRUE(css::IsCssColor(u"#zzz"));
    EXPECT_EQ(css::ParseBorderColorToken(c, u"blue"), 25);
    EXPECT_EQ(css::ParseBorderColorToken(c, u"1px"), -1);
    // The refused token has reset the output; a caller cannot count on its old colour surviving.
    EXPECT_EQ(c, 0u);

    // These unit codes are not those of ParseCssNumber: px is 8 here and 3 there. A blank before
    // the unit gives -1 but still delivers the number.
    const struct {
        const char* text;
        int unit;
        double value;
    } lengths[] = {{"12px", 8, 12.0}, {"50%", 14, 50}, {"1.5em", 12, 1.5}, {"12 px", -1, 12}, {"", 0, 0},
                   {"3", 5, 3},       {"2PT", 6, 2},   {"-.5in", 11, -0.5}, {"1e1mm", 9, 10}};
    for (const auto& l : lengths) {
        double v = -1;
        EXPECT_EQ(css::ParseCssLength(QString::fromLatin1(l.text), v), l.unit) << l.text;
        EXPECT_DOUBLE_EQ(v, l.value) << l.text;
    }
    double v = 0;
    EXPECT_EQ(css::ParseBorderWidthValue(u"thick", v), 4);
    EXPECT_EQ(css::ParseBorderWidthValue(u"2pt", v), 6);

    // One flag says that a number was found, the other that the whole text was understood: 10pxx
    // has the number and the unit px but is not valid.
    const struct {
        const char* text;
        bool has;
        int unit;
        bool valid;
        double value;
    } numbers[] = {{" 12 px ", true, 3, true, 12}, {".5em", true, 7, true, 0.5}, {"-3", true, 0, true, -3},
                   {"50%", true, 9, true, 50},     {"50%%", true, 9, false, 50}, {"", false, 12, false, 0},
                   {"auto", false, 11, false, 0},  {"10pxx", true, 3, false, 10}, {"7 q", true, 11, false, 7}};
    for (const auto& n : numbers) {
        bool has = false, valid = false;
        int unit = -5;
        const double got = css::ParseCssNumber(QString::fromLatin1(n.text), has, unit, valid);
        SCOPED_TRACE(n.text);
        EXPECT_EQ(has, n.has);
        EXPECT_EQ(unit, n.unit);
        EXPECT_EQ(valid, n.valid);
        EXPECT_DOUBLE_EQ(got, n.value);
    }
    // No font is asked: an em is a fixed 240 twips and an ex half of that. An unknown unit counts
    // as pixels of 15 twips.
    EXPECT_EQ(css::CssLengthToTwips(1, css::kNumEm), 240);
    EXPECT_EQ(css::CssLengthToTwips(2, css::kNumEx), 240);
    EXPECT_EQ(css::CssLengthToTwips(0, css::kNumIn), 0);
    EXPECT_EQ(css::CssLengthToTwips(3, 99), 45);

    // Fractions of a twip are cut, so 1.5px is 22.5 and gives 22. Bare numbers and percentages are
    // both taken as pixels.
    const struct {
        const char* text;
        int twips;
    } twips[] = {{"2pt", 40}, {"1in", 1440}, {"10mm", 566}, {"3", 45}, {"1.5px", 22}, {"1pc", 240}, {"2cm", 1133},
                 {"10%", 150}};
    for (const auto& t : twips)
        EXPECT_EQ(css::ParseLengthTwips(QString::fromLatin1(t.text)), t.twips) << t.text;
    EXPECT_EQ(css::ParseLengthTwipsKeepPixels(u"12px"), 12);
    EXPECT_EQ(css::ParseLengthTwipsKeepPixels(u"1pt"), 20);

    int t = 0, r = 0, b = 0, l = 0;
    // The sides fill as in CSS, in the order top, right, bottom, left; a missing left takes the
    // right, and a fifth length is ignored.
    ASSERT_TRUE(css::ParseBoxLengths(u"1in 2in", t, r, b, l));
    EXPECT_EQ((std::array{t, r, b, l}), (std::array{1440, 2880, 1440, 2880}));
    ASSERT_TRUE(css::ParseBoxLengths(u"10 px", t, r, b, l));
    EXPECT_EQ((std::array{t, r, b, l}), (std::array{150, 150, 150, 150}));
    ASSERT_TRUE(css::ParseBoxLengths(u"1px 2px 3px", t, r, b, l));
    EXPECT_EQ((std::array{t, r, b, l}), (std::array{15, 30, 45, 30}));
    ASSERT_TRUE(css::ParseBoxLengths(u"1px 2px 3px 4px 5px", t, r, b, l));
    EXPECT_EQ((std::array{t, r, b, l}), (std::array{15, 30, 45, 60}));
    t = r = b = l = 7;
    EXPECT_FALSE(css::ParseBoxLengths(u"auto 1px", t, r, b, l));
    EXPECT_EQ(t, 7);
    // A length whose unit is not valid still counts, and a short list then leaves a side 0.
    ASSERT_TRUE(css::ParseBoxLengths(u"2zz", t, r, b, l));
    EXPECT_EQ((std::array{t, r, b, l}), (std::array{30, 30, 0, 30}));
    EXPECT_TRUE(css::StartsWithNumber(u"-2px"));
    EXPECT_FALSE(css::StartsWithNumber(u"px"));
}

TEST(CssValues, FontSizesShorthandsAndBorderWords)
{
    HtmlReaderStateRecord& state = HtmlReaderState();
    const int saved = state.defaultFontSize;
    // The row "0" answers with this shared default, 11 points or 220 twips. Up to the restore only
    // EXPECT checks are used, since a failing ASSERT would leave the test with 11 still set.
    state.defaultFontSize = 11;
    // Percentages go by 12 points, not by the default: 150% is 360. Points lose their fraction.
    // Sizes past the int range stop at its limits.
    const struct {
        const char* text;
        int twips;
    } sizes[] = {{"small", 240}, {"12pt", 240}, {"150%", 360}, {"16px", 240}, {"0", 220}, {"XX-Large", 720},
                 {"1pc", 240}, {"10mm", 567}, {"1in", 1417}, {"12.7pt", 240}, {"20", 300},
                 {"99999999999pt", 2147483647}, {"-99999999999pc", -2147483647 - 1}};
    for (const auto& s : sizes)
        EXPECT_EQ(css::ParseFontSize(QString::fromLatin1(s.text)), s.twips) << s.text;
    state.defaultFontSize = saved;

    css::FontShorthand f;
    ASSERT_TRUE(css::ParseFontShorthand(u"italic bold 10pt/24pt Arial Black", f));
    EXPECT_EQ(f.style, QLatin1String("italic"));
    EXPECT_EQ(f.weight, QLatin1String("bold"));
    EXPECT_EQ(f.size, QLatin1String("10pt"));
    EXPECT_EQ(f.lineHeight, QLatin1String("24pt"));
    EXPECT_EQ(f.family, QLatin1String("Arial Black"));
    css::FontShorthand g;
    ASSERT_TRUE(css::ParseFontShorthand(u"small-caps 700 large / 2 serif", g));
    EXPECT_EQ(g.variant, QLatin1String("small-caps"));
    EXPECT_EQ(g.weight, QLatin1String("700"));
    EXPECT_EQ(g.size, QLatin1String("large"));
    EXPECT_EQ(g.lineHeight, QLatin1String("2"));
    EXPECT_EQ(g.family, QLatin1String("serif"));
    css::FontShorthand h;
    // A slash without a size before it, a zero size and a slash inside the family each refuse the
    // whole text.
    EXPECT_FALSE(css::ParseFontShorthand(u"/12pt Arial", h));
    EXPECT_FALSE(css::ParseFontShorthand(u"0pt Arial", h));
    EXPECT_FALSE(css::ParseFontShorthand(u"12pt a/b", h));
    css::FontShorthand only;
    // A lone weight is accepted, so callers must test the size and family for empty.
    EXPECT_TRUE(css::ParseFontShorthand(u"bold", only));
    EXPECT_TRUE(only.size.isEmpty() && only.family.isEmpty());

    EXPECT_EQ(css::ParseBorderStyleKeyword(u"Dotted"), 15);
    EXPECT_EQ(css::ParseBorderStyleKeyword(u"hidden"), 1);
    EXPECT_EQ(css::ParseBorderStyleKeyword(u"wavy"), -1);
    EXPECT_TRUE(css::IsCssBorderStyle(u"groove"));
    EXPECT_FALSE(css::IsCssBorderStyle(u"hidden"));
    EXPECT_TRUE(css::IsWordBorderStyle(u"Dash-Small-Gap"));
    EXPECT_FALSE(css::IsWordBorderStyle(u"groove"));
    const struct {
        const char* word;
        int type;
    } words[] = {{"thin-thick-small-gap", 7}, {"DOUBLE", 6}, {"groove", 1}, {"triple", 9}, {"dot-dash", 4},
                 {"three-d-engrave", 8}, {"none", 0}, {"hidden", 1}};
    for (const auto& w : words)
        EXPECT_EQ(css::WordBorderStyleToLineType(QString::fromLatin1(w.word)), w.type) << w.word;
    EXPECT_TRUE(css::IsKoreanFontName(u"굴림체"));
    EXPECT_TRUE(css::IsKoreanFontName(u"gulim"));
    EXPECT_TRUE(css::IsKoreanFontName(u"Batang Che"));
    EXPECT_FALSE(css::IsKoreanFontName(u"Arial"));
}

TEST(CssBorderSets, ParsersGettersMergingAndTheList)
{
    CCssBorderSet a;
    // One shorthand fills all four sides. The width keeps its number and unit code, here 1 and px
    // as 8, and turns into 15 twips in the getter.
    ASSERT_TRUE(a.ParseBorder(u"1px solid red"));
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(a.colorCode[s], 25);
        EXPECT_EQ(a.color[s], Rgb(255, 0, 0));
        EXPECT_EQ(a.styleCode[s], 17);
        EXPECT_EQ(a.widthCode[s], 8);
        EXPECT_DOUBLE_EQ(a.width[s], 1.0);
    }
    EXPECT_EQ(a.GetLeftWidth(), 15);
    EXPECT_EQ(a.GetTopLineType(), 1);
    // A word repeated later sets its property again; an unknown word ends the reading.
    CCssBorderSet again;
    again.ParseBorder(u"solid blue 2px red bogus 3px");
    EXPECT_EQ(again.GetTopColor(), int32_t(Rgb(255, 0, 0)));
    EXPECT_EQ(again.GetTopWidth(), 30);

    CCssBorderSet none;
    ASSERT_TRUE(none.ParseBorder(u"none"));
    EXPECT_EQ(none.GetRightLineType(), 0);
    EXPECT_EQ(none.GetRightWidth(), 0);
    EXPECT_EQ(none.GetRightColor(), -1);

    CCssBorderSet styles;
    ASSERT_TRUE(styles.ParseStyles(u"dotted solid"));
    // Slots run top, right, bottom, left, so two styles alternate.
    EXPECT_EQ((std::array{styles.styleCode[0], styles.styleCode[1], styles.styleCode[2], styles.styleCode[3]}),
              (std::array<int16_t, 4>{15, 17, 15, 17}));
    CCssBorderSet widths;
    ASSERT_TRUE(widths.ParseWidths(u"thin 2px 3px 4px"));
    EXPECT_EQ((std::array{widths.GetTopWidth(), widths.GetRightWidth(), widths.GetBottomWidth(), widths.GetLeftWidth()}),
              (std::array{15, 30, 45, 60}));
    CCssBorderSet three;
    ASSERT_TRUE(three.ParseColors(u"red green blue"));
    EXPECT_EQ(three.GetLeftColor(), int32_t(Rgb(0, 128, 0)));
    EXPECT_EQ(three.GetBottomColor(), int32_t(Rgb(0, 0, 255)));
    EXPECT_FALSE(three.ParseColors(u"nothing"));

    CCssBorderSet side;
    // The width setter refuses the keyword thin, while the side shorthand takes it and stores code
    // 2.
    EXPECT_FALSE(side.SetTopWidth(u"thin"));
    EXPECT_TRUE(side.ParseBorderTop(u"thin"));
    EXPECT_EQ(side.widthCode[CCssBorderSet::kTop], 2);
    EXPECT_TRUE(side.ParseBorderLeft(u"none"));
    EXPECT_EQ(side.styleCode[CCssBorderSet::kLeft], 0);
    side.SetBottomStyle(u"hidden");
    side.SetBottomWidth(u"5pt");
    EXPECT_EQ(side.GetBottomWidth(), 0) << "a hidden side has no width";
    side.SetRightWidth(u"50%");
    EXPECT_EQ(side.GetRightWidth(), -1);
    // Several styles share a line type, so a style cannot be regained from it.
    const int lineTypes[][2] = {{15, 2}, {16, 3}, {17, 1}, {18, 6}, {20, 6}, {23, 6}, {19, 5}, {-1, -1}};
    for (const auto& lt : lineTypes) {
        CCssBorderSet s;
        s.styleCode[0] = int16_t(lt[0]);
        EXPECT_EQ(s.GetTopLineType(), lt[1]) << lt[0];
    }

    CCssBorderSetList list;
    auto td = std::make_unique<CCssBorderSet>();
    td->name = QStringLiteral("td");
    td->SetTopColor(u"red");
    td->SetTopStyle(u"solid");
    EXPECT_EQ(list.AddRule(td), 0);
    auto second = std::make_unique<CCssBorderSet>();
    second->name = QStringLiteral("TD");
    second->SetTopColor(u"blue");
    second->SetLeftWidth(u"2px");
    // Names match without regard to case. The later blue wins, the solid style stays and the left
    // width is added. An unnamed set also answers -1, so the result alone does not tell a merge
    // from a refusal.
    EXPECT_EQ(list.AddRule(second), -1);
    ASSERT_TRUE(second) << "the caller keeps a set that merged";
    EXPECT_EQ(list.GetCount(), 1);
    const CCssBorderSet* merged = list.GetAt(list.FindByName(u"Td"));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->GetTopColor(), int32_t(Rgb(0, 0, 255)));
    EXPECT_EQ(merged->styleCode[0], 17);
    EXPECT_EQ(merged->GetLeftWidth(), 30);
    auto unnamed = std::make_unique<CCssBorderSet>();
    EXPECT_EQ(list.AddRule(unnamed), -1);
    EXPECT_EQ(list.FindByName(u"  "), -1);
    EXPECT_EQ(list.GetAt(5), nullptr);

    CCssBorderSet cellBox;
    cellBox.SetTopColor(u"green");
    // Fills the empty style slot from the rule and leaves the green alone.
    cellBox.MergeFrom(*merged, false);
    EXPECT_EQ(cellBox.GetTopColor(), int32_t(Rgb(0, 128, 0))) << "without overwrite a given slot stays";
    EXPECT_EQ(cellBox.styleCode[0], 17);
    EXPECT_FALSE(cellBox.IsEmpty());
    EXPECT_TRUE(CCssBorderSet().IsEmpty());
}
