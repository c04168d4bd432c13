/*
 * Checks cluster lengths on short strings and the font comparison on attributes stored in a real
 * document. The fixture owns the document and one node array, which Length refills on each call.
 * The contextual form is checked with one joining and one non-joining letter.
 */
#include "layout/clusters.h"

#include <gtest/gtest.h>

#include <string>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "model/textatt.h"

namespace {

class ClustersTest : public ::testing::Test {
protected:
    // Sets the Hangul and Latin sides alike, so a difference between two results comes from the
    // arguments, and returns the index in the document's table.
    uint16_t Att(uint16_t face, uint16_t size, uint16_t style = 0, uint32_t color = 0)
    {
        TCTextAtt att;
        att.SetHangulFace(face);
        att.SetLatinFace(face);
        att.SetHangulSize(size);
        att.SetLatinSize(size);
        att.SetStyle(style);
        att.SetTextColor(color);
        return m_doc.GetTextAttArray()->FindOrAdd(att);
    }

    int Length(const std::u16string& text, int index, uint16_t markAttr = 0, bool sameAttribute = true)
    {
        m_nodes.RemoveAll();
        // Node 0 keeps attribute 0 and the rest take markAttr, so one argument decides whether the
        // marks differ from their base.
        for (size_t i = 0; i < text.size(); ++i)
            m_nodes.Add(MakeCharNode(text[i], i == 0 ? 0 : markAttr, 0));
        return GetClusterLength(&m_doc, &m_nodes, index, m_nodes.GetSize(), sameAttribute);
    }

    CZelDoc m_doc;
    TCCharNodeArray m_nodes;
};

TEST_F(ClustersTest, ClusterLengths)
{
    const struct {
        const char* name;
        std::u16string text;
        int index;
        int expected;
    } cases[] = {
        {"letter alone", u"ab", 0, 1},
        {"diaeresis", u"b\u0308c", 0, 2},
        {"two marks stacked", u"a\u0302\u0301x", 0, 3},
        {"Vietnamese tone mark on its vowel", u"\u00E2\u0303", 0, 2},
        {"Thai consonant, vowel above, tone mark", u"\u0E01\u0E34\u0E48\u0E01", 0, 3},
        {"Thai vowel that takes room of its own", u"\u0E01\u0E32", 0, 1},
        {"outside the nodes", u"a\u0308", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Length(c.text, c.index), c.expected);
    }
    // A base with more marks than one output takes is cut.
    EXPECT_EQ(Length(u"a" + std::u16string(300, u'\u0301'), 0), kMaxClusterNodes);
    // A field mark ends the cluster; a mark in another attribute only when fonts must match.
    m_nodes.RemoveAll();
    m_nodes.Add(MakeCharNode('a', 0, 0));
    // Kind 4 with flags 1 lacks bit 0x04, so this node is no cluster text although its code is a
    // combining mark.
    m_nodes.Add(MakeCharNode(0x0308, 0, 4, 1));
    EXPECT_EQ(GetClusterLength(&m_doc, &m_nodes, 0, 2, true), 1);
    const uint16_t other = Att(0, 400);
    EXPECT_EQ(Length(u"a\u0308", 0, other, true), 1);
    EXPECT_EQ(Length(u"a\u0308", 0, other, false), 2);
}

TEST_F(ClustersTest, AttributesThatShapeTogether)
{
    const uint16_t a = Att(0, 300);
    const uint16_t underlinedRed = Att(0, 300, TCTextAtt::kStyleUnderline, 0x0000FF);
    const uint16_t bold = Att(0, 300, TCTextAtt::kStyleBold);
    const uint16_t bigger = Att(0, 400);
    EXPECT_TRUE(AttrsShapeTogether(&m_doc, a, a));
    // Colour and underline leave the font alone; weight and size do not.
    EXPECT_TRUE(AttrsShapeTogether(&m_doc, a, underlinedRed));
    EXPECT_FALSE(AttrsShapeTogether(&m_doc, a, bold));
    EXPECT_FALSE(AttrsShapeTogether(&m_doc, a, bigger));
    // Without a document the attributes cannot be looked up, and unequal indexes give false.
    EXPECT_FALSE(AttrsShapeTogether(nullptr, a, bigger));
    // The contextual form is the run output's joining table.
    EXPECT_EQ(ShapeContextualChar(0x0628, 0x0628, 0x0628), 0xFE92);
    // A Hebrew letter has no joining forms and comes back unchanged, while U+0628 between two of
    // its own kind takes its middle form, U+FE92.
    EXPECT_EQ(ShapeContextualChar(0x05D0, 0, 0x05D1), 0x05D0);
}

} // namespace
