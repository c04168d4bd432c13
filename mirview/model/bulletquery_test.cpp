// Bullet queries: generated numbering text after the prefix nodes, field neighbours and the
// bullet of a paragraph.
#include "model/bulletquery.h"

#include <gtest/gtest.h>

#include "caret/position.h"
#include "dialogs/bullet.h"
#include "layout/navigation_testdoc.h"

namespace {

TEST(BulletQuery, NumberingTextAfterThePrefix)
{
    TestDoc t;
    TCPage* page = t.AddPage();
    TCFrame* body = t.AddFrame(page, TCFrame::kBodyText);
    // A bookmark mark (prefix), "1." and a tab generated, then the text.
    TCLine* line = TestDoc::AddLine(body, QStringLiteral("b1.\tword\n"), true, true);
    TCCharNodeArray& nodes = *line->GetNodes();
    nodes[0].kind = 1;
    nodes[0].flags = 1;
    for (int i = 1; i <= 3; ++i)
        nodes[i].flags = kNumberingTextFlag;
    EXPECT_EQ(CountBulletPrefixNodes(line), 1);
    EXPECT_FALSE(IsInsideNumberingText(line, 1));
    EXPECT_TRUE(IsInsideNumberingText(line, 2));
    EXPECT_FALSE(IsInsideNumberingText(line, 4));
    EXPECT_TRUE(RangeHasNumberingText(line, line, 0, 2));
    EXPECT_FALSE(RangeHasNumberingText(line, line, 4, 8));
    TCPosition p(line, 2);
    EXPECT_TRUE(SkipBulletPrefix(p));
    EXPECT_EQ(p.GetIndex(), 4);
    EXPECT_FALSE(SkipBulletPrefix(p));

    // The bullet shows only while numbering text stands after the prefix, unless any is asked.
    TCBullet bullet;
    bullet.AddLevel(std::make_unique<TCBulletLevel>());
    t.doc.GetBulletArray()->FindOrAdd(bullet);
    line->SetBulletNumber(1);
    EXPECT_EQ(GetLineBullet(&t.doc, line, false), t.doc.GetBulletArray()->GetAt(0));
    nodes[1].flags = 0;
    EXPECT_EQ(GetLineBullet(&t.doc, line, false), nullptr);
    EXPECT_NE(GetLineBullet(&t.doc, line, true), nullptr);
    line->SetBulletNumber(0);
    EXPECT_EQ(GetLineBullet(&t.doc, line, true), nullptr);

    // Field neighbours: a field start and a result character.
    nodes[5].kind = 4;
    nodes[5].flags = 1;
    nodes[6].kind = 4;
    nodes[6].flags = 4;
    EXPECT_TRUE(IsBetweenFieldNodes(line, 6));
    EXPECT_FALSE(IsBetweenFieldNodes(line, 7));
}

} // namespace
