/*
 * Checks caret moves by word, the search for non-empty lines, range trimming, the count of nodes
 * kept at a line break, and spelling marks. The tests build small documents in memory through
 * TestDoc, run the functions on positions or a fake caret, and compare the indexes, return codes
 * and node values left behind. Tests that move by word create a BreakRules object first, because
 * the moves ask the installed hooks what separates words. Several tests run a second call on the
 * state the first one left, so their steps depend on order.
 */
#include "layout/textpos.h"

#include <gtest/gtest.h>

#include "caret/position.h"
#include "caret/position_testcaret.h"
#include "editing/charedit.h"
#include "layout/breakrules.h"
#include "layout/lineedit.h"
#include "layout/navigation_testdoc.h"
#include "model/modelhooks.h"

namespace {

// The word tests use the program's break lists, as the running program does.
struct BreakRules {
    // As a member, the scope is built before the constructor body installs the break hooks, and it
    // lives as long as the BreakRules object.
    ScopedModelHooks scope {ModelHooks()};
    BreakRules() { InstallBreakRuleHooks(); }
};

// One body frame on one page with a single line that both opens and closes its paragraph, so a
// move inside it has no neighbouring line to reach.
struct OneLine : TestDoc {
    TCFrame* body = nullptr;
    TCLine* line = nullptr;
    explicit OneLine(const QString& text)
    {
        body = AddFrame(AddPage(), TCFrame::kBodyText);
        line = AddLine(body, text, true, true);
    }
};

TEST(TextPos, WordBoundaries)
{
    BreakRules rules;
    struct Row {
        const char16_t* text;
        int from;
        bool forward;
        int expected;
    };
    // Indexes count from 0. A forward move passes the word and then the breaks after it: "abc,def"
    // from 0 passes abc and the comma and lands on d at 4. A backward move passes breaks first: "x
    // (y)" from 5 passes the closing bracket and stops on y at 3.
    const Row rows[] = {
        {u"한글 문서\n", 0, true, 3},
        {u"한글 문서\n", 3, true, 5},     // the last word runs up to the paragraph mark
        {u"한글 문서\n", 5, false, 3},
        {u"한글 문서\n", 3, false, 0},    // spaces first, then the word
        {u"abc,def\n", 0, true, 4},     // punctuation breaks words
        {u"abc,def\n", 7, false, 4},
        {u"a1b2 c\n", 0, true, 5},      // digits belong to the word
        {u"a1b2 c\n", 5, false, 0},
        {u"한a1.  b\n", 0, true, 6},    // Korean and Latin run together; every break skipped
        {u"x (y)\n", 0, true, 3},
        {u"x (y)\n", 5, false, 3},
    };
    for (const Row& r : rows) {
        QString text = QString::fromUtf16(r.text);
        // The rows share the same checks, so the trace is what tells which row failed.
        SCOPED_TRACE(testing::Message() << text.toStdString() << " from " << r.from << (r.forward ? " forward" : " back"));
        OneLine d(text);
        TCPosition p(d.line, r.from);
        EXPECT_TRUE(r.forward ? MoveToNextWordBoundary(p) : MoveToPrevWordBoundary(p));
        EXPECT_EQ(p.GetLine(), d.line);
        EXPECT_EQ(p.GetIndex(), r.expected);
    }
}

TEST(TextPos, WordMovesTreatAMarkedRunAsOneAndStopAtObjects)
{
    BreakRules rules;
    OneLine d("a ");
    // The string supplies indexes 0 and 1, so the run fills 2 to 5, b is at 6, the object at 7, c
    // at 8 and the paragraph mark at 9.
    TCCharNodeArray* n = d.line->GetNodes();
    n->Add(MakeCharNode(9, 0, 4, 1)); // 2: run start
    n->Add(MakeCharNode('x', 0, 4, 4));
    n->Add(MakeCharNode('y', 0, 4, 4));
    n->Add(MakeCharNode(9, 0, 4, 2)); // 5: run end
    n->Add(MakeCharNode('b', 0, 0));
    n->Add(MakeCharNode(3, 0, 3)); // 7: an object
    n->Add(MakeCharNode('c', 0, 0));
    n->Add(MakeCharNode(10, 0, 0));

    // From the run's start node the move lands behind its end node, and the way back returns to
    // the start node instead of stopping at x or y.
    TCPosition p(d.line, 2);
    MoveToNextWordBoundary(p);
    EXPECT_EQ(p.GetIndex(), 6);
    MoveToPrevWordBoundary(p);
    EXPECT_EQ(p.GetIndex(), 2);
    TCPosition q(d.line, 6);
    MoveToNextWordBoundary(q);
    EXPECT_EQ(q.GetIndex(), 7); // stops before the object
    MoveToNextWordBoundary(q);
    EXPECT_EQ(q.GetIndex(), 8); // and steps over it as a unit
    // Going back from 8 crosses the object alone; b at 6 is not taken along with it.
    MoveToPrevWordBoundary(q);
    EXPECT_EQ(q.GetIndex(), 7);
}

TEST(TextPos, WordMovesCrossLineEnds)
{
    BreakRules rules;
    OneLine d("one\n");
    TCLine* next = TestDoc::AddLine(d.body, "two\n", true, true);
    // Index 3 is the paragraph mark itself, so the next move has to leave the line.
    TCPosition p(d.line, 3);
    MoveToNextWordBoundary(p);
    EXPECT_EQ(p.GetLine(), next);
    EXPECT_EQ(p.GetIndex(), 0);
    // The way back is not the mirror image: it ends at the start of "one", index 0, not at 3 where
    // the forward move began.
    MoveToPrevWordBoundary(p);
    EXPECT_EQ(p.GetLine(), d.line);
    EXPECT_EQ(p.GetIndex(), 0);
}

TEST(TextPos, NonEmptyLinesAcrossLinkedFrames)
{
    TestDoc d;
    TCFrame* a = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
    TCFrame* b = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
    // One paragraph runs from a on the first page to b on the second, with three empty lines
    // between, so the search must skip empty lines and cross the frame border.
    TCLine* first = TestDoc::AddLine(a, "a", true, false);
    TestDoc::AddLine(a, "");
    TestDoc::AddLine(b, "");
    TestDoc::AddLine(b, "");
    TCLine* last = TestDoc::AddLine(b, "b\n", false, true);
    EXPECT_EQ(FindNextNonEmptyLine(first), last);
    EXPECT_EQ(FindPrevNonEmptyLine(last), first);
    EXPECT_EQ(FindNextNonEmptyLine(last), nullptr);

    TCPosition atStart(last, 0);
    const TCCharNode* before = GetNodeAtPosition(atStart, true);
    EXPECT_EQ(before, nullptr); // the line before is empty
    TCPosition inside(last, 1);
    // The call moves the position it is given: inside goes from 1 to 0, so a caller that still
    // needs the old index must copy it first.
    ASSERT_NE(GetNodeAtPosition(inside, true), nullptr);
    EXPECT_EQ(inside.GetIndex(), 0);
}

TEST(TextPos, TrimmingARangeToItsText)
{
    OneLine d("");
    TCCharNodeArray* n = d.line->GetNodes();
    // The text is a and b at 2 and 3; an object and a kind 1 node stand before it, an object and
    // the paragraph mark after it. Trimming 0 to 5 therefore gives 2 to 4, the end being
    // exclusive.
    n->Add(MakeCharNode(1, 0, 3));
    n->Add(MakeCharNode(7, 0, 1, 1));
    n->Add(MakeCharNode('a', 0, 0));
    n->Add(MakeCharNode('b', 0, 0));
    n->Add(MakeCharNode(2, 0, 3));
    n->Add(MakeCharNode(10, 0, 0));
    TCPosition start(d.line, 0), end(d.line, 5);
    EXPECT_EQ(TrimRangeStartToText(start, end), 1);
    EXPECT_EQ(start.GetIndex(), 2);
    EXPECT_EQ(TrimRangeEndToText(start, end), 1);
    EXPECT_EQ(end.GetIndex(), 4);
    // Between 0 and 2 there is no letter, so the answer is 0.
    TCPosition none(d.line, 0), upTo(d.line, 2);
    EXPECT_EQ(TrimRangeStartToText(none, upTo), 0);

    TCPosition word(d.line, 0);
    TCPosition after(d.line, 4);
    EXPECT_EQ(ExtendToWordStart(word, after), 1);
    EXPECT_EQ(word.GetIndex(), 2);
}

TEST(TextPos, NodesKeptAtALineBreak)
{
    TestDoc d;
    TCPage* page = d.AddPage();
    TCFrame* body = d.AddFrame(page, TCFrame::kBodyText);
    TCFrame* floating = d.AddFrame(page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    TCFrame* inLine = d.AddFrame(page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    // This flag is what sets the two boxes apart in the counts below: the node of the first is
    // kept together with the space after it, the node of this one ends the count at 0.
    inLine->m_flags |= 0x100;
    TCLine* line = TestDoc::AddLine(body, "ab", true, true);
    // The letter x fills index 0 and the break is at 1, so the result counts nodes from the start
    // of the tail.
    auto count = [&](std::initializer_list<TCCharNode> tail, bool numbering = false) {
        TCCharNodeArray nodes;
        nodes.Add(MakeCharNode('x', 0, 0));
        for (const TCCharNode& n : tail)
            nodes.Add(n);
        return CountNodesToKeepAtBreak(&d.doc, body, &nodes, 1, numbering);
    };
    // Braces take kind, flags, attribute and value in that order, while MakeCharNode takes the
    // value first.
    const TCCharNode space {0, 0, 0, 32}, end {0, 0, 0, 10}, letter {0, 0, 0, 'q'};
    EXPECT_EQ(count({space, space, end}), 3);
    // Counting ends at the letter; the space behind it no longer matters.
    EXPECT_EQ(count({space, letter, space}), 1);
    EXPECT_EQ(count({TCCharNode {3, 0, 0, uint32_t(floating->m_id)}, space}), 2);
    EXPECT_EQ(count({TCCharNode {3, 0, 0, uint32_t(inLine->m_id)}, space}), 0);
    EXPECT_EQ(count({TCCharNode {4, 2, 0, 1}, space}), 2);                       // a run's end mark
    EXPECT_EQ(count({TCCharNode {1, 1, 0, 5}, TCCharNode {1, 2, 0, 5}}), 2);     // a bookmark pair
    // Without its closing node the bookmark start is not kept, unlike the pair above.
    EXPECT_EQ(count({TCCharNode {1, 1, 0, 5}, letter}), 0);
    EXPECT_EQ(count({TCCharNode {0, 8, 0, '1'}}, true), 1);                      // numbering text
    EXPECT_EQ(count({TCCharNode {0, 8, 0, '1'}}, false), 0);
    (void)line;
}

TEST(TextPos, SpellingMarksOnWordsAndThroughEdits)
{
    OneLine d(QString::fromUtf16(u"ab한ㄱ1cd\n"));
    // Marking stops at the digit.
    EXPECT_EQ(SetSpellMarkOnWord(d.line, 0, d.line, 7, true), 1);
    auto marked = [&](TCLine* line) {
        QString s;
        for (int i = 0; i < line->GetCharCount(); ++i)
            s.append((line->GetCharNode(uint16_t(i))->value & kSpellCheckMark) ? QChar('M') : QChar('.'));
        return s;
    };
    EXPECT_EQ(marked(d.line), QString("MMMM...."));
    EXPECT_TRUE(d.line->GetFlagByte(2) & 0x02);
    // The mark shares the value with the character code, so the code must be cut to 16 bits before
    // it is compared.
    EXPECT_EQ(uint16_t(d.line->GetCharNode(2)->value), 0xD55C); // the character itself is untouched
    // Letters already marked are left alone.
    EXPECT_EQ(SetSpellMarkOnWord(d.line, 0, d.line, 4, true), 0);

    // The mark travels with its letters through inserts and splits.
    ASSERT_EQ(InsertCharCode(&d.doc, d.line, 0, 'z', 0, 2), 1);
    EXPECT_EQ(marked(d.line), QString(".MMMM...."));
    TCLine* tail = SplitLine(d.line, 3, nullptr, nullptr);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(marked(d.line), QString(".MM"));
    EXPECT_EQ(marked(tail), QString("MM...."));
    // The range starts on one line and ends on the next, so clearing has to follow the chain
    // across the split.
    EXPECT_EQ(SetSpellMarkOnWord(d.line, 1, tail, 2, false), 1);
    EXPECT_EQ(marked(d.line), QString("..."));
    EXPECT_EQ(marked(tail), QString("......"));
}

TEST(TextPos, SpellingMarkBeforeTheCaretStopsAtTheAnchorAndAtPunctuation)
{
    OneLine d(QString::fromUtf16(u"x,가나다\n"));
    FakeCaret caret;
    caret.line = d.line;
    // The caret stands behind the last letter, index 4, and the anchor at 3 limits the first call
    // to nodes 3 and 4.
    caret.index = 5;
    caret.anchorLine = d.line;
    caret.anchorIndex = 3;
    ScopedFakeCaret hooks(caret);
    auto markedAt = [&](int i) { return (d.line->GetCharNode(uint16_t(i))->value & kSpellCheckMark) != 0; };
    EXPECT_EQ(SetSpellMarkBeforeCaret(caret.Handle(), true, 10), 1);
    EXPECT_FALSE(markedAt(2));
    EXPECT_TRUE(markedAt(3) && markedAt(4));
    caret.anchorIndex = 0;
    EXPECT_EQ(SetSpellMarkBeforeCaret(caret.Handle(), true, 10), 1); // 가 now; the comma ends it
    EXPECT_TRUE(markedAt(2));
    EXPECT_FALSE(markedAt(0));
    EXPECT_EQ(SetSpellMarkBeforeCaret(caret.Handle(), false, 0), 1); // at most count + 1 nodes
    EXPECT_FALSE(markedAt(4));
    EXPECT_TRUE(markedAt(3));
    caret.anchorIndex = 5;
    EXPECT_EQ(SetSpellMarkBeforeCaret(caret.Handle(), false, 10), 0); // caret on its anchor
}

TEST(TextPos, SpellMarkLetters)
{
    const struct {
        uint16_t code;
        // The Hangul rows test both ends of the syllable block, 0xAC00 and 0xD7A3, and the code
        // just past it. 0xE9 shows that accented Latin letters do not count.
        bool letter;
    } rows[] = {{0xAC00, true}, {0xD7A3, true}, {0xD7A4, false}, {0x3131, true}, {0x3190, false}, {'A', true},
        {'z', true}, {'0', false}, {'.', false}, {0xE9, false}};
    for (const auto& r : rows)
        EXPECT_EQ(IsSpellMarkLetter(r.code), r.letter) << std::hex << r.code;
}

} // namespace
