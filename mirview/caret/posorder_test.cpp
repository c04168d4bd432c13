// Document order of two positions: within a line, within a frame (lines not laid out come after
// laid-out ones) and across pages.
#include "caret/posorder.h"

#include <gtest/gtest.h>

#include "layout/navigation_testdoc.h"

namespace {

TEST(PositionOrder, WithinAFrameAndAcrossPages)
{
    TestDoc t;
    TCPage* p1 = t.AddPage();
    TCPage* p2 = t.AddPage();
    TCFrame* f1 = t.AddFrame(p1, TCFrame::kBodyText);
    TCFrame* f2 = t.AddFrame(p2, TCFrame::kBodyText);
    TCLine* a = TestDoc::AddLine(f1, QStringLiteral("one"), true, true);
    TCLine* b = TestDoc::AddLine(f1, QStringLiteral("two"), true, true);
    TCLine* c = TestDoc::AddLine(f2, QStringLiteral("three"), true, true);
    struct Case {
        const char* name;
        TCLine *l1, *l2;
        int i1, i2;
        bool exchanged;
    } cases[] = {
        {"same line, second index smaller", a, a, 3, 1, true},
        {"same line, equal indexes", a, a, 2, 2, false},
        {"lines in order", a, b, 2, 0, false},
        {"lines reversed", b, a, 0, 2, true},
        {"page 2 before page 1", c, a, 0, 0, true},
        {"page 1 before page 2", a, c, 0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TCLine *l1 = k.l1, *l2 = k.l2;
        int i1 = k.i1, i2 = k.i2;
        EXPECT_EQ(OrderPositions(l1, i1, l2, i2), k.exchanged);
        EXPECT_EQ(l1, k.exchanged ? k.l2 : k.l1);
        EXPECT_EQ(i1, k.exchanged ? k.i2 : k.i1);
        EXPECT_EQ(i2, k.exchanged ? k.i1 : k.i2);
    }
    // A line not laid out orders after a laid-out one.
    a->SetY(-1);
    TCLine *l1 = a, *l2 = b;
    int i1 = 0, i2 = 0;
    EXPECT_TRUE(OrderPositions(l1, i1, l2, i2));
    EXPECT_EQ(l1, b);
    // OrderRange leaves one line alone whatever the indexes.
    TCLine *r1 = c, *r2 = c;
    OrderRange(r1, r2);
    EXPECT_EQ(r1, c);
    r1 = c;
    r2 = b;
    OrderRange(r1, r2);
    EXPECT_EQ(r1, b);
    EXPECT_EQ(r2, c);
}

} // namespace
