// Marked runs: positions inside them, moves past them and back to their start, across lines.
#include "model/markedtext.h"

#include <gtest/gtest.h>

#include "caret/position.h"
#include "layout/navigation_testdoc.h"
#include "model/textatt.h"

namespace {

// Two body lines: "x[HCT]" then "[CT]y", where H is a run's head (main part), C a continuation
// and T a tail; the second line's run starts over with a continuation of the first.
class MarkedTextTest : public ::testing::Test {
protected:
    MarkedTextTest()
    {
        TCPage* page = m_t.AddPage();
        TCFrame* body = m_t.AddFrame(page, TCFrame::kBodyText);
        m_a = TestDoc::AddLine(body, QStringLiteral("xabc"), true, false);
        m_b = TestDoc::AddLine(body, QStringLiteral("dey"), false, true);
        // 0x05 is main part plus head, 0x02 a bare continuation and 0x0A continuation plus tail,
        // so GetMarkState gives 1, 2 and 2 for them.
        const uint16_t head = Mark(0x05), cont = Mark(0x02), tail = Mark(0x0A), skip = Flagged();
        Set(m_a, {0, head, cont, cont});
        Set(m_b, {cont, tail, skip});
    }
    // Adds an attribute with this mark byte to the document's table and returns its index, the
    // value a node keeps in attr.
    uint16_t Mark(uint8_t byte)
    {
        TCTextAtt att;
        att.SetMarkFlags(byte);
        return m_t.doc.GetTextAttArray()->FindOrAdd(att);
    }
    uint16_t Flagged()
    {
        TCTextAtt att;
        att.data()[16] = 0x04;
        return m_t.doc.GetTextAttArray()->FindOrAdd(att);
    }
    // Nothing checks the length: the list must not hold more entries than the line has nodes, here
    // four and three.
    static void Set(TCLine* line, std::initializer_list<uint16_t> atts)
    {
        int i = 0;
        for (uint16_t a : atts)
            line->GetNodes()->At(i++)->attr = a;
    }

    TestDoc m_t;
    TCLine* m_a = nullptr;
    TCLine* m_b = nullptr;
};

TEST_F(MarkedTextTest, StatesAndInsideAcrossLines)
{
    int head = 0, tail = 0;
    EXPECT_EQ(GetMarkState(&m_t.doc, m_a, 1, &head, &tail), 1);
    EXPECT_EQ(head, 1);
    EXPECT_EQ(GetMarkState(&m_t.doc, m_b, 1, &head, &tail), 2);
    EXPECT_EQ(tail, 1);
    EXPECT_EQ(GetMarkState(&m_t.doc, m_b, -1), 2) << "index -1: the previous line's last node";
    EXPECT_EQ(GetMarkState(&m_t.doc, m_a, 4), 2) << "past the end: the next line's first node";
    EXPECT_EQ(GetMarkState(&m_t.doc, m_a, 0), 0);
    // Index 4 of the first line and index 0 of the second are the same seam and must agree. Index
    // 1 fails because "x" is unmarked, and index 2 of the second line because a tail stands before
    // it.
    struct Case {
        TCLine* line;
        int index;
        int inside;
    } cases[] = {{m_a, 1, 0}, {m_a, 2, 1}, {m_a, 4, 1}, {m_b, 0, 1}, {m_b, 2, 0}, {m_b, 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(IsInsideMarkedText(&m_t.doc, c.line, c.index), c.inside) << c.index;
    EXPECT_EQ(IsCharAttrFlagged(&m_t.doc, m_b, 2), 1);
    EXPECT_EQ(IsCharAttrFlagged(&m_t.doc, m_b, 1), 0);
}

TEST_F(MarkedTextTest, MovesPastAndBackToTheRun)
{
    // The scan passes nodes 2 and 3, then node 0 of the second line, and stops at the tail in node
    // 1, hence index 2.
    TCPosition p(m_a, 2);
    EXPECT_EQ(SkipMarkedText(&m_t.doc, p), 1);
    EXPECT_EQ(p.GetLine(), m_b);
    EXPECT_EQ(p.GetIndex(), 2) << "just after the tail";
    p.Set(m_b, 1);
    EXPECT_EQ(FindMarkStart(&m_t.doc, p), 1);
    EXPECT_EQ(p.GetLine(), m_a);
    EXPECT_EQ(p.GetIndex(), 1) << "the head";
    p.Set(m_a, 0);
    EXPECT_EQ(FindMarkStart(&m_t.doc, p), 1);
    EXPECT_EQ(p.GetIndex(), 0) << "outside marked text nothing moves";
    // The walk crosses the line start, passes nodes 3 and 2 and stops at node 1, whose byte 0x05
    // has the main bit.
    p.Set(m_b, 0);
    EXPECT_EQ(FindMarkBoundary(&m_t.doc, p), 1);
    EXPECT_EQ(p.GetLine(), m_a);
    EXPECT_EQ(p.GetIndex(), 1) << "back over the continuations to the main part";
}

} // namespace
