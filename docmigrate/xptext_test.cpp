// Text of XP documents made current: decoding by the font's code page, special characters,
// the Hangul-face fix, anchors and end marks, against values from the code pages themselves.
#include "xptext.h"

#include <QProcess>

#include <gtest/gtest.h>

#include "curattributes.h"
#include "framework/records.h"
#include "hanja.h"

namespace {

// Mirrors the 8 bytes of a stored node: kind at 0, flags at 1, attribute index at 2 and code at 4.
struct Node {
    uint8_t kind, flags;
    uint16_t att;
    uint32_t code;
};

// Writes the fields at explicit offsets through the record's setters, so the tests do not depend
// on how the compiler lays out Node.
dcmg::Element Nodes(const std::vector<Node>& nodes)
{
    dcmg::Element e = dcmg::FreshCur(dcmg::kCurCharNodes, uint32_t(nodes.size() * 8));
    for (size_t i = 0; i < nodes.size(); ++i) {
        e.fixed[i * 8] = nodes[i].kind;
        e.fixed[i * 8 + 1] = nodes[i].flags;
        e.SetU16(i * 8 + 2, nodes[i].att);
        e.SetU32(i * 8 + 4, nodes[i].code);
    }
    return e;
}

// The inverse of Nodes for one entry, so expectations can name fields instead of byte offsets.
Node At(const dcmg::Element& e, size_t i)
{
    return {e.U8(i * 8), e.U8(i * 8 + 1), e.U16(i * 8 + 2), e.U32(i * 8 + 4)};
}

// Fonts 0-3 of the character sets Hangul, Shift-JIS, GB 2312, Hangul; attributes naming them:
// 0 {0,0}, 1 {1,1}, 2 {2,2}, 3 {3,1}, 4 {0xFFFF,0xFFFF}.
struct Fixture {
    // The converter keeps references to atts and fonts, so both are declared before it and must
    // outlive it. That is also why the constructor body can still fill them after conv has been
    // built.
    dcmg::TC2005AttArray atts{0x11011200, 44, 0x11011201, 40};
    dcmg::Element fonts = dcmg::FreshCur(0x11011600, 4);
    dcmg::XpTextConverter conv{atts, fonts};
    Fixture()
    {
        // Charset 129 falls into the default case of CodePageOfCharset and gives 949; 128 gives
        // 932 and 134 gives 936.
        for (uint8_t charset : {129, 128, 134, 129}) {
            std::vector<uint8_t> entry(96, 0);
            // Byte 23 of an entry is where SelectCodePage reads the charset.
            entry[23] = charset;
            fonts.tail.insert(fonts.tail.end(), entry.begin(), entry.end());
        }
        fonts.SetU32(0, 4);
        for (auto [first, second] : std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}, {1, 1}, {2, 2}, {3, 1}, {0xFFFF, 0xFFFF}}) {
            dcmg::Element a = dcmg::FreshCur(0x11011201, 40);
            a.SetU16(0, first);
            a.SetU16(2, second);
            atts.m_items.push_back(a);
        }
    }
};

} // namespace

TEST(XpText, CodesDecodeByTheirFontsCodePage)
{
    struct Row {
        Node in;
        uint32_t code;
        const char* what;
    };
    const uint32_t ext0 = dcmg::ExtendedHanjaCharacter(0);
    // The row for the last entry gets its code from ExtendedPlaneCode, so it also checks that this
    // function and the converter's index formula are inverses.
    const int last = dcmg::ExtendedHanjaCount() - 1;
    // Attributes 0, 1 and 2 select pages 949, 932 and 936, so the same code can be tried under
    // different pages: 0xB0A1 becomes U+AC00 under attribute 0 and U+554A under attribute 2. The
    // kind 5 rows carry their code in the upper half; 0x4011 gives index 17 + 238 × 64 − 4063 =
    // 11186, beyond the table.
    const Row rows[] = {
        {{0, 0, 0, 0xB0A1}, 0xAC00, "CP949 ga"},
        {{0, 0, 1, 0x829F}, 0x3041, "Shift-JIS hiragana small a under charset 128"},
        {{0, 0, 2, 0xB0A1}, 0x554A, "GB 2312 under charset 134"},
        {{0, 0, 0, 0x41}, 0x41, "single byte stays"},
        {{0, 0, 0, 0x2013}, 0x2013, "en dash stored as Unicode"},
        {{0, 0, 0, 0x201C}, 0x201C, "left quote stored as Unicode"},
        {{0, 0, 0, 0x2014}, 0xFFFD, "0x2014 is taken as a double-byte code"},
        {{0, 0, 0, 0x0007B0A1}, 0x0007AC00, "upper half kept"},
        {{4, 0, 0, 0xB0A1}, 0xAC00, "kind 4 with plain flags is a character"},
        {{4, 1, 0, 0xB0A1}, 0xB0A1, "kind 4 with flag bit 0 is not"},
        {{1, 0, 0, 0xB0A1}, 0xB0A1, "kind 1 is not"},
        {{5, 4, 0, 0x263A0000}, 0x263A, "special character, subkind 4"},
        {{5, 1, 0, 0x829F0000}, 0x3041, "special character, Shift-JIS"},
        {{5, 1, 0, 0xF0400000}, 0xFFFF, "Shift-JIS user-defined area"},
        {{5, 2, 0, 0x11110000}, ext0, "extended Hanja, first entry"},
        {{5, 2, 0, uint32_t(dcmg::ExtendedPlaneCode(last)) << 16}, dcmg::ExtendedHanjaCharacter(last), "last entry"},
        {{5, 2, 0, 0x40110000}, 0xFFFD, "row 0x40 lies past the table"},
        {{5, 2, 0, 0x10110000}, 0xFFFD, "rows below 0x11 name no entry"},
        {{5, 9, 0, 0x12345678}, 0x12345678, "other subkinds keep their code"},
    };
    for (const Row& r : rows) {
        // A fresh fixture for each row keeps attribute changes and gathered anchors from reaching
        // the next one.
        Fixture f;
        dcmg::Element out;
        f.conv.ConvertCharNodes(Nodes({r.in}), out);
        const Node n = At(out, 0);
        EXPECT_EQ(n.code, r.code) << r.what;
        // Special characters must come out as plain ones, whatever their subkind, even when the
        // code itself is kept.
        if (r.in.kind == 5) {
            EXPECT_EQ(n.kind, 0) << r.what;
            EXPECT_EQ(n.flags, 0) << r.what;
        }
    }
}

TEST(XpText, TheCodePageFollowsTheAttributeAndIsRepairedFromUnsetFaces)
{
    Fixture f;
    dcmg::Element out;
    // Shift-JIS under attribute 1, then attribute 4 (both faces unset): the faces become 0 and the
    // code page stays 932 for the next node.
    f.conv.ConvertCharNodes(Nodes({{0, 0, 1, 0x829F}, {0, 0, 4, 0x82A0}, {0, 0, 0, 0xB0A1}}), out);
    EXPECT_EQ(At(out, 0).code, 0x3041u);
    // 0x82A0 decodes to this only as Shift-JIS, which shows that the unset attribute did not
    // switch the page back to 949.
    EXPECT_EQ(At(out, 1).code, 0x3042u);
    // Attribute 0 names font 0 with charset 129, so the page returns to 949 within the same array.
    EXPECT_EQ(At(out, 2).code, 0xAC00u);
    // The repair is made in the array the converter refers to, so it is visible here and not only
    // in the output nodes.
    EXPECT_EQ(f.atts.m_items[4].U16(0), 0);
    EXPECT_EQ(f.atts.m_items[4].U16(2), 0);
    // A new array starts at 949 again, and an index outside the table keeps it.
    f.conv.ConvertCharNodes(Nodes({{0, 0, 99, 0xB0A1}}), out);
    // Only five attributes exist, so SelectCodePage returns early for index 99 and the reset at
    // the start of ConvertCharNodes decides the page.
    EXPECT_EQ(At(out, 0).code, 0xAC00u);
}

TEST(XpText, LatinOneSymbolsKeepTheHangulFace)
{
    // The 32 codes, as an outside table of code page 949 gives them.
    QProcess py;
    // Encodes each character from U+0080 to U+00FF and prints those that take two bytes as four
    // upper-case hex digits. The test needs a Python 3 at this path.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("print(' '.join('%04X' % int.from_bytes(chr(u).encode('cp949'), 'big') "
                                                   "for u in range(0x80, 0x100) if len(chr(u).encode('cp949', 'ignore')) == 2))")});
    // Stops the test if the interpreter cannot start or does not finish within 60 seconds, since
    // there would be nothing to compare with.
    ASSERT_TRUE(py.waitForFinished(60000));
    QStringList expected = QString::fromUtf8(py.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    // Python prints in order of character, while HangulFaceCodes is ordered by code. With four
    // upper-case digits each, sorting the strings gives the same order as sorting the numbers.
    expected.sort();
    QStringList ours;
    for (uint16_t c : dcmg::HangulFaceCodes())
        ours << QStringLiteral("%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(ours.size(), 32);
    EXPECT_EQ(ours, expected);

    Fixture f;
    dcmg::Element out;
    // "×" (0xA1BF) under faces 3 and 1: an attribute with faces 3 and 3 is appended once and reused.
    f.conv.ConvertCharNodes(Nodes({{0, 0, 3, 0xA1BF}, {0, 0, 3, 0xB0A1}, {0, 0, 3, 0xA1BF}}), out);
    // Five attributes from the fixture plus one appended; the second 0xA1BF finds that one instead
    // of adding a seventh.
    ASSERT_EQ(f.atts.m_items.size(), 6u);
    EXPECT_EQ(f.atts.m_items[5].U16(0), 3);
    EXPECT_EQ(f.atts.m_items[5].U16(2), 3);
    EXPECT_EQ(At(out, 0).att, 5);
    // Changing the face does not replace decoding: the code still becomes U+00D7.
    EXPECT_EQ(At(out, 0).code, 0xD7u);
    // 0xB0A1 is U+AC00, outside the Latin-1 range, so this node keeps attribute 3 although it
    // stands between two that changed.
    EXPECT_EQ(At(out, 1).att, 3);
    EXPECT_EQ(At(out, 2).att, 5);
    // An attribute whose faces already agree is left alone.
    f.conv.ConvertCharNodes(Nodes({{0, 0, 0, 0xA1BF}}), out);
    EXPECT_EQ(At(out, 0).att, 0);
    EXPECT_EQ(f.atts.m_items.size(), 6u);
}

TEST(XpText, LinesKeepOneEndMarkAndGatherAnchors)
{
    Fixture f;
    dcmg::TCXpLineList text;
    // Appends one source line and sets byte 24 to match whether it has nodes, because ConvertLine
    // ignores the nodes when that byte is zero.
    auto line = [&text](std::vector<Node> nodes) {
        dcmg::TCXpLine l;
        l.m_line = dcmg::FreshCur(0x11010100, 28);
        l.m_line.fixed[24] = nodes.empty() ? 0 : 1;
        if (!nodes.empty())
            l.m_nodes = Nodes(nodes);
        text.m_lines.push_back(l);
    };
    line({{0, 0, 0, 0x41}, {0, 2, 0, 13}});
    line({});
    line({{3, 0, 0, 42}, {0, 2, 0, 13}});
    // Kind 4 with flags 0x24 has both 0x04 and 0x20 set, so the node is no character and its code
    // 43 is taken as a frame number.
    line({{4, 0x24, 0, 43}, {0, 2, 0, 13}});
    dcmg::TC2005LineList out;
    // Set before the conversion, because each anchor stores the value in force when its node is
    // read.
    f.conv.m_inTable = 1;
    f.conv.ConvertText(text, out);
    ASSERT_EQ(out.m_lines.size(), 4u);
    EXPECT_EQ(out.m_record.U32(0), 4u);
    EXPECT_EQ(At(out.m_lines[0].m_nodes, 1).flags, 0);
    EXPECT_EQ(out.m_lines[1].m_line.U8(24), 0);
    // The empty line still takes a place in the output, but its node record stays absent.
    EXPECT_FALSE(out.m_lines[1].m_nodes.present);
    EXPECT_EQ(At(out.m_lines[2].m_nodes, 1).flags, 0);
    EXPECT_EQ(At(out.m_lines[3].m_nodes, 1).flags, 2);
    // Kind 3, and flag 0x20 on a node that is no character, name anchored frames, in the body list outside the master phase.
    EXPECT_EQ(f.conv.m_bodyAnchors.frames, (std::vector<uint32_t>{42, 43}));
    EXPECT_EQ(f.conv.m_bodyAnchors.inTable, (std::vector<uint32_t>{1, 1}));
    EXPECT_TRUE(f.conv.m_masterAnchors.Empty());
    // The same converter goes on with its state switched, so frame 7 must land in the master list
    // with a table value of 0.
    f.conv.m_masterPhase = true;
    f.conv.m_inTable = 0;
    dcmg::Element nodes;
    f.conv.ConvertCharNodes(Nodes({{3, 0, 0, 7}}), nodes);
    EXPECT_EQ(f.conv.m_masterAnchors.frames, (std::vector<uint32_t>{7}));
    EXPECT_EQ(f.conv.m_masterAnchors.inTable, (std::vector<uint32_t>{0}));
}
