/*
 * Checks the break steps by turning short strings into character nodes, letting ChooseBreak move a
 * given first break and comparing the text with a bar at the chosen place. The table cases run
 * through one parameterised test that sets the user-interface language per case, because the extra
 * prohibition lists depend on it. The tests after it call the hanging test, IsLineBreakChar, the
 * list editing and the installed word-break hook directly. Tests that change the model hooks hold
 * a ScopedModelHooks object while they do so.
 */
#include "layout/breakrules.h"

#include <gtest/gtest.h>

#include <cctype>

#include <QString>

#include "editing/charnode.h"
#include "model/modelhooks.h"
#include "model/textatt.h"

namespace {

// Attribute 0 plain, 1 in a marked run (byte 26 bit 0), 2 a fixed space (byte 12 bit 5).
class Atts : public TCTextAttSource {
public:
    Atts()
    {
        m_recs[1].data()[26] = 0x01;
        m_recs[2].data()[12] = 0x20;
    }
    // Indexes above 2 fall back to the plain record, so an unknown attribute never reads past
    // m_recs. The pointer refers into this object, which must outlive the rules that use it.
    const uint8_t* GetTextAttRecord(uint16_t index) const override { return m_recs[index < 3 ? index : 0].data(); }
    QString GetHangulFaceName(uint16_t) const override { return {}; }

private:
    TCTextAtt m_recs[3];
};

// Nodes from text: '[' ... ']' wraps a marked run, '~' is a fixed space, '#' a kind-0 node with
// flag bit 3 (generated text), everything else a plain character.
void Fill(TCCharNodeArray& nodes, QStringView text)
{
    // Brackets switch the attribute and add no node, so break indexes count nodes and not
    // characters of the string: "x[ab]cd" has five nodes, and a first break of 4 stands before the
    // d.
    uint16_t attr = 0;
    for (QChar ch : text) {
        if (ch == u'[') {
            attr = 1;
        } else if (ch == u']') {
            attr = 0;
        } else if (ch == u'~') {
            // The code stays an ordinary blank and just the attribute makes it fixed, so Split
            // prints it as a space.
            nodes.Add(MakeCharNode(' ', 2, 0));
        } else if (ch == u'#') {
            // The node carries the letter x, which is why the expected text of "a b#cd" reads "a
            // bxc|d".
            nodes.Add(MakeCharNode('x', attr, 0, 0x08));
        } else {
            nodes.Add(MakeCharNode(ch.unicode(), attr, 0));
        }
    }
}

// "line|next" around the chosen break, in the node text (marks and specials as plain letters).
QString Split(const TCCharNodeArray& nodes, int b)
{
    QString out;
    for (int i = 0; i < nodes.GetSize(); ++i) {
        if (i == b)
            out += u'|';
        out += QChar(nodes[i].TextCode());
    }
    // The loop draws the bar in front of a node, so a break behind the last node needs this extra
    // step: "ab." with break 3 gives "ab.|".
    if (b >= nodes.GetSize())
        out += u'|';
    return out;
}

// One row of the table: the node text in Fill's notation, the break the composer would start from,
// the switches handed to ChooseBreak and the text that Split must return.
struct BreakCase {
    const char* name;
    const char16_t* text;
    int firstBreak;
    bool prohibition;
    bool hanging;
    uint8_t paraFlags;
    int uiLanguage;
    const char16_t* expected;
};

constexpr uint8_t kLatin = TCLineBreakRules::kKeepLatinWords;
constexpr uint8_t kKorean = TCLineBreakRules::kKeepKoreanWords;

// In "ab cd)" with first break 5 the bracket would begin the next line, so the break moves to 4
// and the d goes down with it. With Latin words kept, the walk goes on from there to the blank and
// ends at 3. A word that reaches back to the line start has no earlier break, so the four-syllable
// Korean row stays at 2.
const BreakCase kCases[] = {
    {"closing bracket pulls the character before it", u"ab cd)", 5, true, false, 0, 1042, u"ab c|d)"},
    {"closing bracket pulls its whole word when words are kept", u"ab cd)", 5, true, false, kLatin, 1042, u"ab |cd)"},
    {"closing bracket may begin a line with the rules off", u"ab cd)", 5, false, false, 0, 1042, u"ab cd|)"},
    {"opening bracket at a line end moves down", u"ab (cd", 4, true, false, 0, 1042, u"ab |(cd"},
    {"opening quotes in a row all move down", u"ab \u201C(cd", 5, true, false, 0, 1042, u"ab |\u201C(cd"},
    {"line of only closing marks keeps its break", u")))", 2, true, false, 0, 1042, u"))|)"},
    {"full stop hangs", u"ab.", 2, true, true, 0, 1042, u"ab.|"},
    {"repeated full stop does not hang", u"ab..", 3, false, true, 0, 1042, u"ab.|."},
    {"full-width question mark may begin a line under Korean", u"\uAC00\uAC01\uFF1F", 2, true, false, 0, 1042,
     u"\uAC00\uAC01|\uFF1F"},
    {"full-width question mark pulled down under Japanese", u"\uAC00\uAC01\uFF1F", 2, true, false, 0, 1041,
     u"\uAC00|\uAC01\uFF1F"},
    {"Korean word kept whole", u"\uAC00 \uB098\uB2E4\uB77C", 3, false, false, kKorean, 1042,
     u"\uAC00 |\uB098\uB2E4\uB77C"},
    {"Korean word longer than the line is broken", u"\uAC00\uB098\uB2E4\uB77C", 2, false, false, kKorean, 1042,
     u"\uAC00\uB098|\uB2E4\uB77C"},
    {"Korean keeping leaves Latin words alone", u"ab cd", 4, false, false, kKorean, 1042, u"ab c|d"},
    {"fixed space joins a Korean word", u"\uAC00~\uB098\uB2E4", 3, false, false, kKorean, 1042,
     u"\uAC00 \uB098|\uB2E4"},
    {"no-break space joins a Latin word", u"xy ab\u00A0cd", 6, false, false, kLatin, 1042, u"xy |ab\u00A0cd"},
    {"Latin word breaks after its hyphen", u"ab-cd", 4, false, false, kLatin, 1042, u"ab-|cd"},
    {"word walk stops in front of a marked run", u"x[ab]cd", 4, false, false, kLatin, 1042, u"xab|cd"},
    {"prohibition walk stops at a marked run", u"x[ab])", 3, true, false, 0, 1042, u"xab|)"},
    {"generated text ends the word walk unchanged", u"a b#cd", 5, false, false, kLatin, 1042, u"a bxc|d"},
};

class BreakChoice : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakChoice, MovesTheFirstBreak)
{
    const BreakCase& c = GetParam();
    ScopedModelHooks hooks({.uiLanguage = [] { return 0; }});
    // A static can be read by the hook lambda without a capture. It is assigned before the hook is
    // set, so the hook returns this case's language from its first call.
    static int lang;
    lang = c.uiLanguage;
    ModelHooks().uiLanguage = [] { return lang; };
    TCCharNodeArray nodes;
    Fill(nodes, c.text);
    Atts atts;
    TCLineBreakRules rules(&nodes, &atts);
    const int b = rules.ChooseBreak(c.firstBreak, c.prohibition, c.hanging, c.paraFlags);
    EXPECT_EQ(Split(nodes, b), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, BreakChoice, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // Test names in the framework may hold just letters, digits and underscores, and must differ
    // from one another, so two case names may not differ in punctuation alone. The cast keeps
    // isalnum within the range of values it is defined for.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(BreakRules, HangingNeedsATextNodeOutsideMarkedRuns)
{
    TCCharNodeArray nodes;
    // Gives nodes 0 to 2 for the stop, the letter and the marked comma; the object node added next
    // is index 3, so index 4 lies past the end.
    Fill(nodes, u".a[,]");
    nodes.Add(MakeCharNode('.', 0, 3)); // an object node holding the code of a full stop
    TCLineBreakRules rules(&nodes, nullptr);
    EXPECT_EQ(rules.IsHangingChar(0), 1) << "at index 0 nothing comes before";
    EXPECT_EQ(rules.IsHangingChar(1), 0);
    EXPECT_EQ(rules.IsHangingChar(2), 1) << "without attributes nothing is marked";
    EXPECT_EQ(rules.IsHangingChar(3), 0);
    EXPECT_EQ(rules.IsHangingChar(4), 0) << "past the end";
    Atts atts;
    // The same comma that hung without attributes is refused once its record shows the marked run.
    EXPECT_EQ(TCLineBreakRules(&nodes, &atts).IsHangingChar(2), 0);
}

TEST(BreakRules, BreakCharacters)
{
    ScopedModelHooks hooks({});
    // The last two fields are the expected results under languages 1042 and 2052. The second is
    // Simplified Chinese, which switches the extra lists on just as Japanese does.
    struct Row {
        uint32_t code;
        uint8_t flags;
        bool strict;
        int korean;
        int japanese;
    };
    // The bracket appears twice to show that strict mode leaves the lists out. U+FF1F and U+FFE5
    // break under 2052 alone, so they come from the extra lists, while U+3002 counts under both
    // languages.
    const Row rows[] = {
        {9, 0, true, 1, 1},       {12, 0, true, 1, 1},     {32, 0, true, 1, 1},      {129, 0, true, 1, 1},
        {151, 0, true, 1, 1},     {152, 0, false, 0, 0},   {128, 2, true, 1, 1},     {128, 0, false, 0, 0},
        {'(', 0, true, 0, 0},     {'(', 0, false, 1, 1},   {'.', 0, false, 1, 1},    {'a', 0, false, 0, 0},
        {0x3002, 0, false, 1, 1}, {0xFF1F, 0, false, 0, 1}, {0xFFE5, 0, false, 0, 1}, {0xAC00, 0, false, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        ModelHooks().uiLanguage = [] { return 1042; };
        EXPECT_EQ(IsLineBreakChar(r.code, r.flags, r.strict), r.korean);
        ModelHooks().uiLanguage = [] { return 2052; };
        EXPECT_EQ(IsLineBreakChar(r.code, r.flags, r.strict), r.japanese);
    }
}

TEST(BreakRules, ListsKeepTheirLastSlotFree)
{
    TCBreakRuleLists lists;
    std::vector<uint16_t> many;
    // Seventy codes are more than either list can hold, so both calls must cut: 16 slots keep 15
    // codes and 60 slots keep 59.
    for (uint16_t c = 0x41; c < 0x41 + 70; ++c)
        many.push_back(c);
    lists.SetList(TCBreakList::Hanging, many);
    lists.SetList(TCBreakList::NotLineEnd, many);
    EXPECT_EQ(lists.GetList(TCBreakList::Hanging).size(), 15u);
    EXPECT_EQ(lists.GetList(TCBreakList::NotLineEnd).size(), 59u);
    // The sixteenth code is the first one that was cut off.
    EXPECT_FALSE(lists.IsHanging(0x41 + 15));

    const uint16_t withZero[] = {'a', 0, 'b'};
    lists.SetList(TCBreakList::NotLineStart, withZero);
    EXPECT_EQ(lists.GetList(TCBreakList::NotLineStart), std::vector<uint16_t>{'a'});
    // The terminating 0 is not a member, so looking up code 0 must fail although the slot holds
    // it.
    EXPECT_FALSE(lists.Contains(TCBreakList::NotLineStart, 0));
    EXPECT_FALSE(lists.Contains(TCBreakList::NotLineStart, 'b'));

    // The hanging list held 15 codes until here and its defaults are six, so the check also shows
    // that no code of the longer list is left behind.
    lists.SetDefaults();
    EXPECT_EQ(lists.GetList(TCBreakList::Hanging), (std::vector<uint16_t>{'.', ',', '!', '?', 0x3001, 0x3002}));
    EXPECT_EQ(lists.GetList(TCBreakList::ExtraNotLineStart).size(), 35u);
}

TEST(BreakRules, InstalledHookFeedsTheWordTest)
{
    ScopedModelHooks hooks({.uiLanguage = [] { return 1042; }});
    const TCCharNode paren = MakeCharNode('(', 0, 0);
    // Before the hook is installed the bracket is no word break; the same call after
    // InstallBreakRuleHooks must answer differently, which shows that the node test goes through
    // the hook.
    EXPECT_FALSE(TCCharNode::IsWordBreak(&paren, false));
    InstallBreakRuleHooks();
    EXPECT_TRUE(TCCharNode::IsWordBreak(&paren, false));
}

} // namespace
