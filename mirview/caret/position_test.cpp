/*
 * Checks text positions and ranges against small documents built in memory, with expected values
 * that follow from the strings and node lists each test sets up. An index is a gap between nodes,
 * so the end of a wrapped line and the start of the next are one place. The range constructor
 * takes the end before the start. Several tests go on using an object that an earlier call has
 * moved, so the order of the calls matters.
 */
#include "caret/position.h"

#include <gtest/gtest.h>

#include "layout/navigation_testdoc.h"

namespace {

// Body text: one paragraph wrapped over two lines, then a second paragraph.
struct TwoParagraphs : TestDoc {
    TCFrame* body = nullptr;
    TCLine* first = nullptr;  // "ab"
    TCLine* second = nullptr; // "cd\n"
    TCLine* third = nullptr;  // "ef\n"

    TwoParagraphs()
    {
        body = AddFrame(AddPage(), TCFrame::kBodyText);
        // The two flags tell whether the line begins and ends a paragraph: "ab" begins the first
        // one and "cd\n" ends it.
        first = AddLine(body, "ab", true, false);
        second = AddLine(body, "cd\n", false, true);
        third = AddLine(body, "ef\n", true, true);
    }
};

TEST(Position, CharacterStepsReportWhatTheyCrossed)
{
    struct Row {
        const char* name;
        int line, index;
        bool forward;
        int code;
        int lineAfter, indexAfter;
    };
    // A step that succeeds passes one character, even over a line wrap. From gap 2 of "ab" it
    // passes c and lands in gap 1 of the second line; gap 0 there would be the place it started
    // from. The last paragraph mark is not passed, so gap 2 of "ef\n" is the end.
    const Row rows[] = {
        {"within the line", 0, 0, true, kStepInLine, 0, 1},
        {"from the end of a wrapped line", 0, 2, true, kStepNextLine, 1, 1},
        {"over the paragraph mark", 1, 2, true, kStepParagraph, 2, 0},
        {"at the end of the text", 2, 2, true, kStepNone, 2, 2},
        {"back within the line", 1, 2, false, kStepInLine, 1, 1},
        {"back from a wrapped line's start", 1, 0, false, kStepNextLine, 0, 1},
        {"back into the previous paragraph", 2, 0, false, kStepParagraph, 1, 2},
        {"back at the start of the text", 0, 0, false, kStepNone, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh document for each row keeps the rows independent of one another.
        TwoParagraphs d;
        TCLine* lines[] = {d.first, d.second, d.third};
        TCPosition p(lines[r.line], r.index);
        EXPECT_EQ(r.forward ? p.MoveToNextCharacter(false) : p.MoveToPrevCharacter(false), r.code);
        EXPECT_EQ(p.GetLine(), lines[r.lineAfter]);
        EXPECT_EQ(p.GetIndex(), r.indexAfter);
    }
}

TEST(Position, SameplaceAndRangeStates)
{
    TwoParagraphs d;
    TCPosition endOfFirst(d.first, 2), startOfSecond(d.second, 0);
    EXPECT_TRUE(endOfFirst.IsSame(startOfSecond));
    EXPECT_TRUE(startOfSecond.IsSame(endOfFirst));
    EXPECT_FALSE(TCPosition(d.first, 1).IsSame(startOfSecond));

    // State 1 is an empty range, even when its ends lie on different lines; state 2 has content
    // and state 0 is unusable.
    EXPECT_EQ(TCRange(endOfFirst, startOfSecond).GetState(), 1);
    EXPECT_EQ(TCRange(d.third, 1, d.first, 0).GetState(), 2);
    EXPECT_EQ(TCRange(d.third, 9, d.first, 0).GetState(), 0); // index past the line
    TCLine bare;                                                // no node array
    EXPECT_EQ(TCRange(&bare, 0, d.first, 0).GetState(), 0);
    EXPECT_EQ(TCRange().GetState(), 0);
    // With a valid end and a null start the range counts as empty, not as unusable.
    TCRange r(d.third, 1, nullptr, 0);
    EXPECT_EQ(r.GetState(), 1);
}

TEST(Position, CountingAndCopyingText)
{
    TwoParagraphs d;
    TCCharNodeArray* nodes = d.second->GetNodes();
    // The second line now holds c, anchor, d and the mark. The anchor is the one node on which the
    // two counting modes differ, 7 against 8.
    nodes->InsertAt(1, MakeCharNode(77, 0, 3)); // an anchor between c and d
    TCRange all(d.third, 2, d.first, 0);
    EXPECT_EQ(all.CountCharacters(false, false), 7); // a b c d \n e f
    EXPECT_EQ(all.CountCharacters(true, false), 8);
    // The range keeps the result of its latest count, here the one that included the anchor.
    EXPECT_EQ(all.m_count, 8);

    char16_t buffer[32];
    // The placeholder stands in for the anchor and takes a place in the count; with 0 as
    // placeholder the anchor is left out.
    EXPECT_EQ(all.CopyText(buffer, 32, u'*', false, false, false, false, false), 8);
    EXPECT_EQ(QString::fromUtf16(buffer), QString("abc*d\nef"));
    // Stopping at the paragraph mark abandons the whole copy.
    EXPECT_EQ(all.CopyText(buffer, 32, 0, false, true, false, false, false), 0);
    EXPECT_EQ(buffer[0], 0);
    // A short buffer takes size - 1 characters; move-end leaves the end where copying stopped.
    EXPECT_EQ(all.CopyText(buffer, 4, 0, false, false, false, false, true), 3);
    EXPECT_EQ(QString::fromUtf16(buffer), QString("abc"));
    // Gap 1 of the second line lies just behind c, the third character copied.
    EXPECT_TRUE(all.m_end.IsSame(TCPosition(d.second, 1)));

    QString text;
    // A new range is needed because the move-end copy has pulled the end of the first one back to
    // c.
    TCRange again(d.third, 2, d.first, 0);
    EXPECT_EQ(again.GetText(text, 100, 0, false, false, false), 7);
    EXPECT_EQ(text, QString("abcd\nef"));
    EXPECT_EQ(again.GetText(text, 0, 0, false, false, false), 0);

    TCRange collapsed(d.first, 1, d.first, 1);
    EXPECT_EQ(collapsed.CountCharacters(true, false), 0);
    EXPECT_EQ(collapsed.CountSteps(), 0);
    // A backward range walks until the text ends.
    TCRange backward(d.first, 0, d.third, 0);
    EXPECT_EQ(backward.CountCharacters(true, false), 3); // e f \n, then the walk fails
}

TEST(Position, CountingStopsPastTheLimit)
{
    TestDoc d;
    TCFrame* body = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
    TCLine* big = TestDoc::AddLine(body, "", true, false);
    // The lines hold 40000 and 30000 nodes, so the walk has to go on into the second line before
    // it passes 65000.
    big->GetNodes()->InsertAt(0, MakeCharNode('x', 0, 0), 40000);
    TCLine* more = TestDoc::AddLine(body, "", false, true);
    more->GetNodes()->InsertAt(0, MakeCharNode('y', 0, 0), 30000);
    TCRange r(more, 30000, big, 0);
    // A count over the limit returns 0, which alone looks like an empty range; the kept count
    // tells the two apart.
    EXPECT_EQ(r.CountCharacters(true, false), 0);
    EXPECT_GT(r.m_count, 65000);
}

TEST(Position, NodeSearchesAndFields)
{
    TestDoc d;
    TCFrame* body = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
    TCLine* line = TestDoc::AddLine(body, "", true, true);
    TCCharNodeArray* n = line->GetNodes();
    // a [start 5] b [start 6] c [end 6] [end 5] \n
    n->Add(MakeCharNode('a', 0, 0));
    n->Add(MakeCharNode(5, 0, 4, 1));
    n->Add(MakeCharNode('b', 0, 0));
    n->Add(MakeCharNode(6, 0, 4, 1));
    n->Add(MakeCharNode('c', 0, 0));
    n->Add(MakeCharNode(6, 0, 4, 2));
    n->Add(MakeCharNode(5, 0, 4, 2));
    n->Add(MakeCharNode(10, 0, 0));

    TCPosition p(line, 0);
    // The arguments are kind, flags and value, with -1 matching anything. The position stops in
    // front of the node found, so the start of field 5 gives index 1.
    EXPECT_TRUE(p.MoveToNextNodeBy(4, 1, -1, false));
    EXPECT_EQ(p.GetIndex(), 1);
    TCPosition inner(line, 2);
    EXPECT_TRUE(inner.MoveToNextNodeBy(4, 1, -1, false));
    EXPECT_EQ(inner.GetIndex(), 3);
    TCPosition notMark(line, 7);
    EXPECT_FALSE(notMark.MoveToNextNodeBy(-1, -1, 10, true)); // only the mark is left
    TCPosition fromStart(line, 0);
    // With the last argument true the search ends at index 1, the first node that is not an a.
    EXPECT_TRUE(fromStart.MoveToNextNodeBy(-1, -1, 'a', true));
    EXPECT_EQ(fromStart.GetIndex(), 1);

    // Inside the outer field, after the inner one: its start and end skip the nested pair.
    TCPosition q(line, 2);
    // The start mark of field 5 is node 1, and the place just inside it is gap 2, where the
    // position already stands.
    EXPECT_TRUE(q.MoveToStartField(false));
    EXPECT_EQ(q.GetIndex(), 2);
    TCPosition e(line, 2);
    EXPECT_FALSE(e.MoveToEndOfField(false)); // the node after is text, not a field node
    TCPosition e2(line, 3);
    // From in front of the start of field 6, the move ends in front of that field's own end mark,
    // node 5.
    EXPECT_TRUE(e2.MoveToEndOfField(false));
    EXPECT_EQ(e2.GetIndex(), 5);
    TCPosition s(line, 0);
    // The a is passed as well as the start mark, and the id of the field entered is returned.
    EXPECT_EQ(s.SkipFieldStart(), 5u);
    EXPECT_EQ(s.GetIndex(), 2);

    TCRange field(line, 2, line, 2);
    // Gaps 1 and 7 enclose nodes 1 to 6, from the start mark of field 5 to its end mark, with
    // field 6 inside.
    ASSERT_TRUE(field.SelectField(true)); // the whole outer field with its marks
    EXPECT_EQ(field.m_start.GetIndex(), 1);
    EXPECT_EQ(field.m_end.GetIndex(), 7);
    TCPosition found;
    TCRange span(line, 8, line, 0);
    EXPECT_EQ(span.FindFirstFieldStart(found), 5u);
    EXPECT_EQ(found.GetIndex(), 1);
    TCPosition byId;
    EXPECT_TRUE(byId.SetToFieldStart(6, &d.doc));
    EXPECT_EQ(byId.GetIndex(), 3);
}

TEST(Position, EnteringAnAnchoredTextBoxAndComingBack)
{
    TestDoc d;
    TCPage* page = d.AddPage();
    TCFrame* body = d.AddFrame(page, TCFrame::kBodyText);
    TCFrame* box = d.AddFrame(page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    box->m_flags |= 0x100; // laid out like a character
    TCLine* line = TestDoc::AddLine(body, "a", true, true);
    // The node's value is the id of the box, and the box in turn records the line and index of
    // this node, so the link is set up in both directions.
    line->GetNodes()->Add(MakeCharNode(uint32_t(box->m_id), 0, 3));
    line->GetNodes()->Add(MakeCharNode('b', 0, 0));
    line->GetNodes()->Add(MakeCharNode(10, 0, 0));
    TCLine* inBox = TestDoc::AddLine(box, "xy\n", true, true);
    box->m_anchorLine = line;
    box->m_anchorIndex = 1;

    TCPosition p(line, 1);
    // Entering and leaving go by the anchor: gap 1 is in front of it, and leaving the box forward
    // arrives at gap 2, behind it.
    EXPECT_EQ(p.MoveToNextCharacter(true), kStepFrame);
    EXPECT_EQ(p.GetLine(), inBox);
    EXPECT_EQ(p.GetIndex(), 0);

    TCPosition end(inBox, 2); // the end of the box's text, before its mark
    EXPECT_EQ(end.MoveToNextCharacter(true), kStepFrame);
    EXPECT_EQ(end.GetLine(), line);
    EXPECT_EQ(end.GetIndex(), 2);

    TCPosition back(line, 2);
    EXPECT_EQ(back.MoveToPrevCharacter(true), kStepFrame);
    EXPECT_EQ(back.GetLine(), inBox);
    EXPECT_EQ(back.GetIndex(), 2); // before the box's final paragraph mark
}

TEST(Position, ParagraphAndFramePlaces)
{
    TwoParagraphs d;
    TCPosition p(d.second, 1);
    // The paragraph starts on the line before, since "cd\n" only continues it.
    EXPECT_TRUE(p.MoveToStartOfPara());
    EXPECT_EQ(p.GetLine(), d.first);
    EXPECT_TRUE(p.MoveToEndOfPara());
    EXPECT_EQ(p.GetLine(), d.second);
    EXPECT_EQ(p.GetIndex(), 2); // before the mark
    EXPECT_TRUE(p.MoveToNextPara());
    EXPECT_EQ(p.GetLine(), d.third);
    EXPECT_FALSE(p.MoveToNextPara());

    TCRange whole;
    // The end is gap 2 of "ef\n", so the final paragraph mark stays outside the range.
    ASSERT_TRUE(whole.SetToWholeDocument(&d.doc));
    EXPECT_EQ(whole.m_start.GetLine(), d.first);
    EXPECT_EQ(whole.m_end.GetLine(), d.third);
    EXPECT_EQ(whole.m_end.GetIndex(), 2);

    TCRange words(d.third, 1, d.third, 1);
    // The word "ef" lies between gaps 0 and 2; the paragraph mark is not part of it.
    EXPECT_TRUE(words.ExpandToWords(false));
    EXPECT_EQ(words.m_start.GetIndex(), 0);
    EXPECT_EQ(words.m_end.GetIndex(), 2);

    TCRange moving(d.first, 1, d.first, 1);
    // Both ends go from gap 1 to gap 2, so the range stays empty; the 2 is not a number of steps.
    EXPECT_EQ(moving.MoveNext(2, false), kStepInLine);
    EXPECT_EQ(moving.GetState(), 1);
    EXPECT_EQ(moving.m_start.GetIndex(), 2);
    // Here the end stays at gap 2 and the range now holds the b.
    EXPECT_EQ(moving.MovePrev(1, false), kStepInLine); // collapsed: the start steps back
    EXPECT_EQ(moving.m_start.GetIndex(), 1);
    EXPECT_EQ(moving.m_end.GetIndex(), 2);
}

} // namespace
