/*
 * Checks the content queries of TCLine on small hand-built lines, from text extraction and
 * paragraph offsets to table search, heights and the rectangle of an anchored frame. Each test
 * builds its own QueryDoc, adds lines to the column, then edits nodes, attributes and frames
 * directly before asking the line. An anchored object exists twice, as a kind 3 node carrying the
 * frame's id and as the line and index stored in the frame, and both ends must agree. Some of the
 * calls rewrite the node array, so later expectations in a test depend on the earlier calls.
 */
#include "model/linequery.h"

#include <gtest/gtest.h>

#include "layout/navigation_testdoc.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/textatt.h"

namespace {

// The member order matters: page is made from t and column from page, and C++ runs these
// initializers in the order of declaration.
struct QueryDoc {
    TestDoc t;
    TCPage* page = t.AddPage();
    TCFrame* column = t.AddFrame(page, TCFrame::kBodyText);

    // Returns the index of an attribute for use in a character node. Both script sizes get the
    // same value, so the measured height does not depend on whether a character counts as Hangul
    // or Latin.
    uint16_t AttWithMarks(uint8_t marks, int placement = 0, uint16_t size = 200)
    {
        TCTextAtt a;
        a.SetMarkFlags(marks);
        // The placement sits in the upper four bits, so 1 is stored as 0x10; the lower four bits
        // of the byte become zero.
        a.data()[11] = uint8_t(placement << 4);
        a.SetHangulSize(size);
        a.SetLatinSize(size);
        return t.doc.GetTextAttArray()->FindOrAdd(a);
    }
    // Builds both ends of an anchor. The insertion shifts later nodes but leaves the m_anchorIndex
    // of frames already anchored there unchanged, so several anchors on one line must be added in
    // ascending index order.
    TCFrame* Anchor(TCLine* line, int index, int type, bool floating)
    {
        TCFrame* f = t.AddFrame(page, type, t.doc.GetBodyAnchoredFrames());
        if (!floating)
            f->m_flags |= 0x100;
        line->GetNodes()->InsertAt(index, MakeCharNode(uint32_t(f->m_id), 0, 3));
        line->SetLineFlag(1, 1);
        f->m_anchorLine = line;
        f->m_anchorIndex = uint16_t(index);
        return f;
    }
};

TEST(LineQuery, TextLeavesOutHiddenAndExcludedNodes)
{
    QueryDoc d;
    TCLine* line = TestDoc::AddLine(d.column, "ab", true, false);
    TCCharNodeArray* nodes = line->GetNodes();
    nodes->Add(MakeCharNode('x', d.AttWithMarks(0x02), 0));   // hidden
    nodes->Add(MakeCharNode('k', 0, 8));                       // excluded kind 8
    nodes->Add(MakeCharNode('f', 0, 0, 0x08));                 // excluded by flag
    nodes->Add(MakeCharNode('c', 0, 0));
    // With false, the hidden x and the excluded k and f drop out; with true, k and f return and
    // only x stays out.
    EXPECT_EQ(line->CopyText(false), "abc");
    EXPECT_EQ(line->CopyText(true), "abkfc");

    TCLine* last = TestDoc::AddLine(d.column, "de\n", false, true);
    EXPECT_EQ(line->CountCharsTo(last, 1), 4); // a b c d
    // The end offset is exclusive: 1 to 4 takes offsets 1, 2 and 3. An end of -1 runs to the end
    // of the paragraph, without its mark, and equal offsets give an empty string.
    EXPECT_EQ(line->CopyParagraphText(1, 4), "bcd");
    EXPECT_EQ(line->CopyParagraphText(0, -1), "abcde");
    EXPECT_EQ(line->CopyParagraphText(2, 2), "");

    int index = -1;
    // The first line counts three characters, so offset 3 is the start of the second line and not
    // the end of the first.
    EXPECT_EQ(line->TextOffsetToPosition(3, index), last);
    EXPECT_EQ(index, 0);
    // An offset past the end is clamped to the paragraph mark, node 2 of the last line.
    EXPECT_EQ(line->TextOffsetToPosition(99, index), last);
    EXPECT_EQ(index, 2);
}

TEST(LineQuery, FindInParagraphCollectsWhatItPasses)
{
    QueryDoc d;
    TCLine* first = TestDoc::AddLine(d.column, "ab", true, false);
    TestDoc::AddLine(d.column, QString("c") + QChar(11) + "d\n", false, true);
    int offset = 1, index = -1;
    QString passed;
    // The offset goes in as the start and comes back as the place of the match. From offset 1 the
    // search passes b and c, then meets the break at offset 3, which is node 1 of the second line;
    // the match itself is not collected.
    TCLine* at = first->FindInParagraph(offset, 10, &passed, index); // a line break matches too
    EXPECT_EQ(at, first->GetOwner()->GetNext(first));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(passed, "bc");
}

TEST(LineQuery, LineEndsAndBlankParagraphs)
{
    QueryDoc d;
    struct Case {
        const char* name;
        QString text;
        bool paraMark, manualBreak, blank;
    } cases[] = {
        {"paragraph end", "ab\n", true, false, false},
        {"line break", QString("ab") + QChar(11), false, true, false},
        {"plain", "ab", false, false, false},
        {"spaces only", "  \n", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCLine* l = TestDoc::AddLine(d.column, c.text, true, true);
        EXPECT_EQ(l->EndsWithParagraphMark(), c.paraMark);
        EXPECT_EQ(l->EndsWithManualBreak(), c.manualBreak);
        EXPECT_EQ(l->IsBlankParagraph(), c.blank);
    }
    TCLine* flagged = TestDoc::AddLine(d.column, "", true, true);
    flagged->GetNodes()->Add(MakeCharNode(10, 0, 0, 2));
    EXPECT_TRUE(flagged->EndsWithFlaggedParagraphEnd());
    TCLine* jamo = TestDoc::AddLine(d.column, QString(QChar(0x3131)) + QChar(0x314F), true, true);
    // The index names the position after the character examined: 1 looks at U+3131, a consonant,
    // and 2 at U+314F, a vowel.
    EXPECT_TRUE(jamo->HasConsonantBefore(1));
    EXPECT_FALSE(jamo->HasConsonantBefore(2));
}

TEST(LineQuery, AnchoredObjectsOfALine)
{
    QueryDoc d;
    TCLine* end = TestDoc::AddLine(d.column, "\n", true, true);
    EXPECT_TRUE(end->HoldsOnlyFloatingAnchors());

    TCLine* line = TestDoc::AddLine(d.column, "\n", true, true);
    TCFrame* floating = d.Anchor(line, 0, TCFrame::kRectangle, true);
    TCFrame* box = d.Anchor(line, 1, TCFrame::kTextBox, true);
    EXPECT_TRUE(line->HoldsOnlyFloatingAnchors());
    EXPECT_TRUE(line->HasTextBoxAnchor());
    EXPECT_EQ(line->CountLeadingObjectNodes(), 2);
    // The floating rectangle at node 0 is passed over, while the text box counts although it
    // floats too.
    EXPECT_EQ(line->GetFirstInTextOrTextBoxFrame(), box);
    (void)floating;

    TCFrame* table = d.Anchor(line, 2, TCFrame::kTable, false);
    EXPECT_FALSE(line->HoldsOnlyFloatingAnchors());
    std::vector<int> idx;
    EXPECT_EQ(line->GetTableAnchorIndexes(&d.t.doc, idx, true), 1);
    EXPECT_EQ(idx, (std::vector<int>{2}));
    EXPECT_EQ(line->GetObjectNodeIndexes(idx, true), 3);
    line->SetLineFlag(7, 1);
    EXPECT_TRUE(line->HoldsOnlyTable()); // floating anchors beside the table do not count
    line->GetNodes()->InsertAt(0, MakeCharNode('x', 0, 0));
    EXPECT_FALSE(line->HoldsOnlyTable());
    // Taking x out again moves the anchors back to nodes 0 to 2, where the indexes stored in their
    // frames point.
    line->GetNodes()->RemoveAt(0);
    EXPECT_EQ(line->FindTableFrameBackward(&d.t.doc, 1, true), table);
}

TEST(LineQuery, TableSearchDropsDanglingAnchors)
{
    QueryDoc d;
    TCLine* line = TestDoc::AddLine(d.column, "ab\n", true, true);
    line->GetNodes()->InsertAt(0, MakeCharNode(9999, 0, 3)); // names no frame
    TCFrame* table = d.Anchor(line, 2, TCFrame::kTable, false);
    line->SetY(-1); // not laid out: may hold objects
    // The search edits the line as it goes: the node for 9999 is removed, leaving four of five
    // nodes, and the table's stored index drops from 2 to 1.
    EXPECT_EQ(line->FindTableFrame(&d.t.doc, true, false), table);
    EXPECT_EQ(line->GetCharCount(), 4);
    EXPECT_EQ(table->m_anchorIndex, 1);
    EXPECT_EQ(line->CopyText(), "ab\n");
    EXPECT_EQ(line->FindTableFrame(nullptr, true, true), nullptr);

    // From the back, a dangling node after the table goes as well.
    line->GetNodes()->Add(MakeCharNode(9998, 0, 3));
    EXPECT_EQ(line->FindLastTableFrame(&d.t.doc, false, true), table);
    EXPECT_EQ(line->GetCharCount(), 4);
    // The removed node lay behind the table, so the index stays as it was.
    EXPECT_EQ(table->m_anchorIndex, 1);
}

TEST(LineQuery, MovesToTheFront)
{
    QueryDoc d;
    TCLine* line = TestDoc::AddLine(d.column, "abcdefg\n", true, true);
    TCCharNodeArray* nodes = line->GetNodes();
    (*nodes)[3] = MakeCharNode(33, 0, 1, 0x01);
    (*nodes)[5] = MakeCharNode(55, 0, 1, 0x01);
    line->MoveBookmarkStartsToFront();
    // The two nodes end up in reverse order, as when each is moved to index 0 in turn from left to
    // right.
    EXPECT_EQ((*nodes)[0].value, 55u);
    EXPECT_EQ((*nodes)[1].value, 33u);

    TCLine* withFrames = TestDoc::AddLine(d.column, "ab\n", true, true);
    TCFrame* inText = d.Anchor(withFrames, 0, TCFrame::kRectangle, false);
    TCFrame* floating = d.Anchor(withFrames, 2, TCFrame::kRectangle, true);
    withFrames->MoveFloatingAnchorsToFront(&d.t.doc);
    // The floating anchor passes the in-text one, and both frames get their new node index.
    EXPECT_EQ(floating->m_anchorIndex, 0);
    EXPECT_EQ(inText->m_anchorIndex, 1);
}

TEST(LineQuery, HeightsWithAnchoredFrames)
{
    QueryDoc d;
    TCLine* line = TestDoc::AddLine(d.column, "a\n", true, true);
    line->SetAscent(180);
    line->SetDescent(40);
    line->GetNodes()->Add(MakeCharNode('b', d.AttWithMarks(0, 0, 300), 0));
    EXPECT_EQ(line->GetHeightWithObjects(&d.t.doc), 220); // no objects: ascent + descent
    TCFrame* f = d.Anchor(line, 0, TCFrame::kRectangle, true);
    f->m_basis = 2;
    // Measured from the paragraph's top, the frame reaches from -100 to 600.
    f->m_offsetY = -100;
    f->m_rect = {0, 0, 500, 700};
    // The result matches the size of b, not the frame's height of 700 or the stored 220.
    EXPECT_EQ(line->GetHeightWithObjects(&d.t.doc), 300);
    EXPECT_EQ(line->GetOverhangAboveForAnchors(&d.t.doc), 100);
    // 600 below the paragraph's top, less the line's own 220 and its spacing.
    int32_t below = line->GetSpaceBelowForAnchors(&d.t.doc);
    EXPECT_GT(below, 0);
    EXPECT_LE(below, 600 - 220);
}

TEST(LineQuery, TextAscentLeavesOutRubyAndOptionallyFrames)
{
    QueryDoc d;
    TCLine* line = TestDoc::AddLine(d.column, "", true, true);
    line->SetAscent(500);
    line->GetNodes()->Add(MakeCharNode('a', d.AttWithMarks(0x01, 0, 300), 0));
    EXPECT_EQ(line->GetTextAscent(&d.t.doc, false), 500); // nothing to leave out
    EXPECT_EQ(line->GetTextAscent(nullptr, true), 500);
    TCFrame* f = d.Anchor(line, 1, TCFrame::kRectangle, false);
    f->m_rect = {0, 0, 500, 400};
    EXPECT_EQ(line->GetTextAscent(&d.t.doc, false), 500); // frames count unless skipped
    EXPECT_EQ(line->GetTextAscent(&d.t.doc, true), 300);
    line->GetNodes()->Add(MakeCharNode('r', d.AttWithMarks(0x02, 0, 150), 0)); // a reading above
    // The reading makes the ascent be worked out anew without it: the larger of 300 for a and 400
    // for the frame. Skipping frames leaves 300.
    EXPECT_EQ(line->GetTextAscent(&d.t.doc, false), 400); // the frame is the tallest
    EXPECT_EQ(line->GetTextAscent(&d.t.doc, true), 300);
    f->m_rect = {0, 0, 500, 900}; // taller than the line: the stored ascent stands
    EXPECT_EQ(line->GetTextAscent(&d.t.doc, false), 500);
}

TEST(LineQuery, WhereAnAnchoredFrameLies)
{
    QueryDoc d;
    d.column->m_rect = {1000, 2000, 9000, 14000};
    d.column->m_insets = {0, 50, 0, 0};
    d.page->m_layout.m_left = 1134; // 20 mm
    d.page->m_layout.m_top = 1417;
    TCLine* head = TestDoc::AddLine(d.column, "ab\n", true, true);
    TCFrame* f = d.Anchor(head, 0, TCFrame::kRectangle, true);
    // Only the size, 400 by 300, shows up in the results; the position comes from basis, offsets
    // and alignment.
    f->m_rect = {0, 0, 400, 300};
    f->m_offsetX = 100;
    f->m_offsetY = 200;
    f->m_margins = {10, 10, 10, 10};

    struct Case {
        const char* name;
        uint8_t basis;
        uint8_t align;
        // On the page margins, left is 1134 + 100 and top 1417 + 200. On the paragraph, top is
        // 2000 + 50 for the inset + 200. Right alignment ignores the horizontal offset: 9000 - 400
        // gives 8600.
        TRect expected;
    } cases[] = {
        {"page", 0, 0, {100, 200, 500, 500}},
        {"page margins", 1, 0, {1234, 1617, 1634, 1917}},
        {"paragraph, no line before: text-area top", 2, 0, {1100, 2250, 1500, 2550}},
        {"paragraph, right aligned", 2, 2 << 5, {8600, 2250, 9000, 2550}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->m_basis = c.basis;
        f->m_reserved = c.align;
        EXPECT_EQ(head->GetAnchoredFrameRect(f, false, false), c.expected);
    }
    f->m_basis = 0;
    // The second argument widens the rectangle by the margin of 10 on each side. The right
    // alignment left over from the last case has no effect on the page basis here.
    EXPECT_EQ(head->GetAnchoredFrameRect(f, true, false), (TRect{90, 190, 510, 510}));
    EXPECT_EQ(head->GetAnchoredFrameRect(nullptr, true, false), TRect{});
}

} // namespace
