/*
 * These tests build small documents in memory and check that navigation gives the expected frame,
 * line, number or index. Each one starts from a TestDoc, directly or through ChainDoc (a body text
 * chain over three pages) or TableDoc (a one-cell table reached through hooks). Within a test the
 * order of statements matters, because later expectations see the frames, lines and flags that
 * earlier statements added or changed. The table hooks are shared state outside the document, so
 * the fixture that replaces them also puts them back.
 */
#include "layout/navigation.h"

#include <gtest/gtest.h>

#include "editing/charnode.h"
#include "model/modelhooks.h"
#include "layout/navigation_testdoc.h"

namespace {

// Three pages: page 1 has two body columns, page 2 an empty body frame, page 3 one body frame.
struct ChainDoc : TestDoc {
    TCPage *p1, *p2, *p3;
    TCFrame *col1, *col2, *empty, *body3;
    // These are the first lines of the three paragraphs. So last is "lmn", the head of the third
    // paragraph, and not the last line of the document, which is "op\n".
    TCLine *para1, *para2, *last;

    // In chain order the lines are "ab", "cd" in col1, "ef\n", "ghi", "jk\n" in col2 and "lmn",
    // "op\n" in body3. The node counts and line numbers 1 to 7 expected below rest on this layout,
    // so a change here shifts them.
    ChainDoc()
    {
        p1 = AddPage();
        p2 = AddPage();
        p3 = AddPage();
        col1 = AddFrame(p1, TCFrame::kBodyText);
        col2 = AddFrame(p1, TCFrame::kBodyText);
        empty = AddFrame(p2, TCFrame::kBodyText);
        body3 = AddFrame(p3, TCFrame::kBodyText);
        // Paragraph 1 runs from the first column into the second.
        para1 = AddParagraph(col1, {"ab", "cd"});
        // Clearing flag 6 on "cd" leaves the paragraph open at the foot of the column, so that
        // "ef\n" in col2 continues it.
        col1->GetLineList()->GetLast()->SetLineFlag(6, 0);
        AddLine(col2, "ef\n", false, true);
        para2 = AddParagraph(col2, {"ghi", "jk\n"});
        last = AddParagraph(body3, {"lmn", "op\n"});
    }
};

TEST(Navigation, LinkedFramesOfBodyText)
{
    ChainDoc d;
    EXPECT_EQ(GetNextLinkedFrame(d.col1), d.col2);
    EXPECT_EQ(GetNextLinkedFrame(d.col2), d.empty) << "a following empty page's body frame";
    EXPECT_EQ(GetNextLinkedFrame(d.empty), d.body3);
    EXPECT_EQ(GetNextLinkedFrame(d.body3), nullptr) << "last body frame of the last page";
    // The two directions differ: going forward stops at the empty frame of page 2, while going
    // back passes over it.
    EXPECT_EQ(GetPrevLinkedFrame(d.body3), d.col2) << "back to the last body frame that has content";
    EXPECT_EQ(GetPrevLinkedFrame(d.col1), nullptr);

    TCFrame* box = d.AddFrame(d.p1, TCFrame::kTextBox);
    EXPECT_EQ(GetNextLinkedFrame(box), nullptr);
    EXPECT_EQ(GetNextLinkedFrame(d.col2), d.empty) << "frames of other types in the list are passed";

    TCFrame* notes1 = d.AddFrame(d.p1, TCFrame::kFootnoteArea, &d.p1->GetLayoutFrames());
    TCFrame* notes3 = d.AddFrame(d.p3, TCFrame::kFootnoteArea, &d.p3->GetLayoutFrames());
    // Page 2 has no note area, so the link skips that page.
    EXPECT_EQ(GetNextLinkedFrame(notes1), notes3);
    EXPECT_EQ(GetPrevLinkedFrame(notes3), nullptr) << "only a note area with content goes back";
    TestDoc::AddLine(notes1, "n");
    EXPECT_EQ(GetPrevLinkedFrame(notes3), notes1);
}

TEST(Navigation, ParagraphsAndChainEnds)
{
    ChainDoc d;
    TCLine* ef = d.col2->GetFirstLine();
    EXPECT_EQ(FindParagraphStart(ef), d.para1) << "found in the first frame of the chain";
    EXPECT_EQ(FindParagraphEnd(d.para1), ef);
    // The paragraph mark counts as a node: "ab" gives 2, "cd" 2 and "ef\n" 3.
    EXPECT_EQ(d.para1->GetParagraphNodeCount(), 2 + 2 + 3);
    EXPECT_EQ(d.para1->GetNextParagraphLine(), d.para2);
    EXPECT_EQ(d.para2->GetNextParagraphLine(), d.last) << "across the empty page";
    EXPECT_EQ(d.last->GetNextParagraphLine(), nullptr);
    EXPECT_EQ(d.para1->CountNodesTo(d.para2, 1), 7 + 1);
    // The count runs forward only; a target that lies earlier in the chain gives -1.
    EXPECT_EQ(d.para2->CountNodesTo(d.para1, 0), -1);
    EXPECT_TRUE(d.last->FollowsInChain(d.para1));
    EXPECT_FALSE(d.para1->FollowsInChain(d.last));

    int index = -1;
    // Four nodes are used up by "ab" and "cd", so an unbounded search moves on to the start of
    // "ef". The bounded search below stays at the end of "ab" for count 2, and a count past the
    // end stops before the last mark.
    EXPECT_EQ(d.para1->FindLineAtNodeCount(4, false, index), ef);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(d.para1->FindLineAtNodeCount(2, true, index), d.para1) << "paragraph-bounded stops at a line's end";
    EXPECT_EQ(index, 2);
    EXPECT_EQ(d.para1->FindLineAtNodeCount(999, false, index), d.body3->GetLastLine());
    EXPECT_EQ(index, 2);

    EXPECT_EQ(GetDocumentFirstLine(&d.doc), d.para1);
    EXPECT_EQ(GetDocumentLastLine(&d.doc), d.body3->GetLastLine());
    EXPECT_EQ(PageFirstLine(d.p2), nullptr);
    EXPECT_EQ(PageLastLine(d.p1), d.col2->GetLastLine());
    EXPECT_EQ(PageFirstLine(nullptr), nullptr);
}

TEST(Navigation, ParagraphHeadStaysInItsFrame)
{
    ChainDoc d;
    TCLine* ef = d.col2->GetFirstLine();
    TCLine* jk = d.col2->GetLastLine();
    EXPECT_EQ(jk->GetParagraphHeadInFrame(), d.para2);
    EXPECT_EQ(ef->GetParagraphHeadInFrame(), ef) << "the paragraph began in the previous frame";
    EXPECT_EQ(d.col1->GetLastLine()->GetParagraphHeadInFrame(), d.para1);

    // While a clip is written out as HTML, the clip's own order of lines is followed.
    static TCLine* clipPrev = nullptr;
    // The assignment is apart from the declaration because a static is initialised only once,
    // while the document is new on each run of the test.
    clipPrev = d.para1;
    TCModelHooks hooks;
    hooks.htmlClipWriting = [] { return true; };
    hooks.htmlClipPrevLine = [](TCLine*) { return clipPrev; };
    ScopedModelHooks scoped(hooks);
    // The hook leads from "jk" straight to "ab", which starts a paragraph, so the result is para1
    // and not para2 as in the frame's own order.
    EXPECT_EQ(jk->GetParagraphHeadInFrame(), d.para1);
}

TEST(Navigation, LineNumbers)
{
    ChainDoc d;
    // Page 1 holds five body lines, two in col1 and three in col2, so "lmn" is number 6 and number
    // 8 does not exist.
    EXPECT_EQ(GetLineNumber(d.last), 6) << "the lines of the first page's body frames count first";
    EXPECT_EQ(d.last->GetLineNumber(), 6);
    EXPECT_EQ(GetFrameLineByNumber(d.body3, 6), d.last);
    EXPECT_EQ(FindDocumentLineByNumber(&d.doc, 6), d.last);
    EXPECT_EQ(FindDocumentLineByNumber(&d.doc, 8), nullptr);
    EXPECT_EQ(GetLineNumberOnPage(d.p3, d.body3, d.last), 1);
    // On its page the count still runs across columns: "ab", "cd" and "ef" come before "ghi",
    // which makes it 4.
    EXPECT_EQ(GetLineNumberOnPage(d.p1, d.col2, d.para2), 4);
    EXPECT_EQ(GetLineNumberOnPage(d.p1, d.col2, d.last), -1);

    TCFrame* box = d.AddFrame(d.p1, TCFrame::kTextBox);
    TestDoc::AddLine(box, "x");
    TCLine* y = TestDoc::AddLine(box, "y");
    EXPECT_EQ(GetLineNumber(y), 2) << "a text box counts its own lines";
    EXPECT_EQ(GetFrameLineByNumber(box, 2), y);
    EXPECT_EQ(GetFrameLineByNumber(box, 3), nullptr);
    TCLine loose;
    EXPECT_EQ(GetLineNumber(&loose), -1);
}

TEST(Navigation, PagesAndBodyFrames)
{
    TestDoc d;
    TCPage* p1 = d.AddPage();
    TCPage* p2 = d.AddPage();
    EXPECT_EQ(GetFirstBodyFrame(&d.doc), nullptr);
    TCFrame* f = d.AddFrame(p2, TCFrame::kBodyText);
    EXPECT_EQ(GetFirstBodyFrame(&d.doc), f) << "pages with no body frames are passed";
    EXPECT_EQ(GetBodyPage(&d.doc, 1), p1);
    EXPECT_EQ(GetBodyPage(&d.doc, 2), p2);
    EXPECT_EQ(GetBodyPage(&d.doc, 0), nullptr);
    EXPECT_EQ(GetBodyPage(&d.doc, 3), nullptr);
    EXPECT_EQ(GetBodyPage(nullptr, 1), nullptr) << "no active document";
}

TEST(Navigation, DeepWalkThroughGroups)
{
    TestDoc d;
    TCPage* p1 = d.AddPage();
    TCPage* p2 = d.AddPage();
    TCFrame* body = d.AddFrame(p1, TCFrame::kBodyText);
    TCFrame* group = d.AddFrame(p1, TCFrame::kGroup);
    auto members = std::make_unique<TCFrameList>();
    // The raw pointer is taken before the list is moved into the group, since members is null
    // afterwards and the frames below still have to be added to that list.
    TCFrameList* list = members.get();
    group->SetContent(std::move(members));
    TCFrame* m1 = d.AddFrame(p1, TCFrame::kTextBox, list);
    TCFrame* m2 = d.AddFrame(p1, TCFrame::kTextBox, list);
    TCFrame* box = d.AddFrame(p1, TCFrame::kTextBox);
    TCFrame* body2 = d.AddFrame(p2, TCFrame::kBodyText);
    TestDoc::AddLine(m2, "m2");

    std::vector<TCFrame*> forward;
    for (TCFrame* f = body; f; f = GetNextFrameDeep(f))
        forward.push_back(f);
    // The walk ends at box although page 2 has a body frame: a text box at the end of its page
    // does not lead to the next page.
    EXPECT_EQ(forward, (std::vector<TCFrame*> {body, group, m1, m2, box}));
    EXPECT_EQ(GetNextFrameDeep(d.AddFrame(p1, TCFrame::kBodyText)), body2) << "a body frame goes on to the next page";

    // Going back, a group also comes before its members: box, group, m2, m1, body. That is why m1
    // leads to body and not to the group again.
    EXPECT_EQ(GetPrevFrameDeep(box), group);
    EXPECT_EQ(GetPrevFrameDeep(group), m2) << "a group gives its last member";
    EXPECT_EQ(GetPrevFrameDeep(m1), body) << "climbs out of the group";
    EXPECT_EQ(ChainNextFrame(m1), m2);
    EXPECT_EQ(ChainPrevFrame(m1), nullptr);

    EXPECT_EQ(FindNextTextFrame(body, true), m2) << "the group is entered, the empty member passed";
    EXPECT_EQ(FindNextTextFrame(body, false), m1);
    EXPECT_EQ(FindPrevTextFrame(box, true), m2);
    EXPECT_EQ(FindFirstTextLine(group), m2->GetFirstLine());
    EXPECT_EQ(FindLastTextLine(group), m2->GetFirstLine());
}

TEST(Navigation, FloatingFrames)
{
    TestDoc d;
    TCPage* p1 = d.AddPage();
    TCPage* p2 = d.AddPage();
    TCPage* p3 = d.AddPage();
    TCFrameList* anchored = d.doc.GetBodyAnchoredFrames();
    TCFrame* anchoredBox = d.AddFrame(p1, TCFrame::kTextBox, anchored);
    TCLine* anchor = TestDoc::AddLine(d.AddFrame(p1, TCFrame::kBodyText), "a");
    // The anchor line is what sets this box apart from free2 and free3, which are in the same list
    // but have none.
    anchoredBox->m_anchorLine = anchor;
    TCFrame* free2 = d.AddFrame(p2, TCFrame::kTextBox, anchored);
    TestDoc::AddLine(free2, "free");
    TCFrame* free3 = d.AddFrame(p3, TCFrame::kTextBox, anchored);

    EXPECT_EQ(FindFirstFloatingTextFrame(&d.doc), free2) << "a page whose first floating frame is anchored is passed";
    // free3 has no lines, so this step does not ask for text.
    EXPECT_EQ(GetNextFreeFrame(free2), free3);
    EXPECT_EQ(GetNextFreeFrame(free3), nullptr);
}

// A one-cell table: the table frame holds a cell frame apart from any list.
struct TableDoc : TestDoc {
    // The hooks are plain function pointers and cannot carry captured state, so the lambdas reach
    // the table and cell through statics. Only one TableDoc may therefore be in use at a time.
    static inline TCFrame* table = nullptr;
    static inline TCFrame* cell = nullptr;
    std::unique_ptr<TCFrame> cellOwner = std::make_unique<TCFrame>();
    // This is a copy, made before the constructor body replaces the hooks, and the destructor
    // writes it back.
    TCTableNavHooks saved = TableNavHooks();

    TableDoc()
    {
        TCPage* page = AddPage();
        table = AddFrame(page, TCFrame::kTable);
        cell = cellOwner.get();
        cell->m_type = TCFrame::kCellText;
        cell->SetPage(page, 0);
        cell->EnsureLineList();
        TableNavHooks().firstCellFrame = [](TCFrame* t) { return t == table ? cell : nullptr; };
        TableNavHooks().lastCellFrame = TableNavHooks().firstCellFrame;
        // The return type is spelled out because a bare nullptr would give the lambda a type that
        // does not convert to the hook's pointer. Null here means that the table has no further
        // cell.
        TableNavHooks().nextCellFrame = [](TCFrame*) -> TCFrame* { return nullptr; };
        TableNavHooks().prevCellFrame = TableNavHooks().nextCellFrame;
        TableNavHooks().tableFrameOfCell = [](TCFrame* c) { return c == cell ? table : nullptr; };
    }
    ~TableDoc() { TableNavHooks() = saved; }
};

TEST(Navigation, ContainmentReachesIntoAnchoredFrames)
{
    TableDoc d;
    TCPage* page = d.doc.GetBodyPages()->GetAt(0);
    // A text box anchored in the cell's line holds the line we look for.
    TCFrame* box = d.AddFrame(page, TCFrame::kTextBox, d.doc.GetBodyAnchoredFrames());
    TCLine* target = TestDoc::AddLine(box, "inside");
    TCLine* cellLine = TestDoc::AddLine(TableDoc::cell, "x");
    // The node carries the id of the box, which ties the box to this line. The search can then go
    // from table to cell, to cell line, to box and to target.
    cellLine->EnsureNodes()->Add(TCCharNode {3, 0, 0, uint32_t(box->m_id)});
    cellLine->SetLineFlag(1, 1);

    EXPECT_TRUE(FrameContainsLine(&d.doc, TableDoc::table, target));
    EXPECT_TRUE(PageContainsLine(&d.doc, page, target));
    EXPECT_TRUE(TextFrameContainsLine(&d.doc, box, target));
    TCLine stranger;
    EXPECT_FALSE(FrameContainsLine(&d.doc, TableDoc::table, &stranger));

    // A frame anchored in its own line (a damaged file) does not loop.
    TCLine* self = TestDoc::AddLine(box, "self");
    self->EnsureNodes()->Add(TCCharNode {3, 0, 0, uint32_t(box->m_id)});
    self->SetLineFlag(1, 1);
    // A line that is nowhere in the document forces the search through every line of the box,
    // including the one that points back to it.
    EXPECT_FALSE(TextFrameContainsLine(&d.doc, box, &stranger));

    EXPECT_EQ(FindFirstTextLine(TableDoc::table), cellLine);
    EXPECT_EQ(GetNextFrameDeep(TableDoc::table), TableDoc::cell);
    EXPECT_EQ(PrevCellLastLine(cellLine), nullptr);
    EXPECT_EQ(NextCellFirstLine(target), nullptr) << "not a cell line";
}

TEST(Navigation, PositionIndexesSurviveRebreaking)
{
    ChainDoc d;
    // 'i' of "ghi": the second paragraph, node 2 of it.
    int paragraphs = -1, chars = -1;
    // The first index counts the paragraphs before the position, here 1, and the second the nodes
    // from the paragraph's start, here 2.
    ASSERT_EQ(GetPositionIndexes(&d.doc, d.col2, d.para2, 2, paragraphs, chars), 1);
    EXPECT_EQ(paragraphs, 1);
    EXPECT_EQ(chars, 2);
    // 'p' of "op": the third paragraph, node 4.
    int p3 = -1, c3 = -1;
    // The count goes over line breaks: 3 nodes of "lmn" plus index 1 in "op" give 4.
    ASSERT_EQ(GetPositionIndexes(&d.doc, d.body3, d.body3->GetLastLine(), 1, p3, c3), 1);
    EXPECT_EQ(p3, 2);
    EXPECT_EQ(c3, 4);

    TCPositionKey key;
    ASSERT_EQ(key.Set(&d.doc, d.body3, d.body3->GetLastLine(), 1), 1);
    EXPECT_EQ(key.pageNumber, 3);

    // Break the paragraphs again: "ghijk" and "lmnop" each on one line.
    d.col2->GetLineList()->RemoveAndDelete(d.col2->GetLineList()->GetLast());
    d.para2->GetNodes()->InsertText(QStringLiteral("jk\n"), 0, 3);
    // The joined line now closes its paragraph, so it takes the flag value that marks the end.
    d.para2->SetLineFlag(6, 3);
    // This deletes the very line the key was taken from, so the key has to find its place again by
    // numbers.
    d.body3->GetLineList()->RemoveAndDelete(d.body3->GetLineList()->GetLast());
    d.last->GetNodes()->InsertText(QStringLiteral("op\n"), 0, 3);
    d.last->SetLineFlag(6, 3);

    TCLine* line = nullptr;
    int index = -1;
    ASSERT_EQ(ResolvePositionIndexes(line, index, GetDocumentFirstLine(&d.doc), paragraphs, chars, false), 1);
    EXPECT_EQ(TestDoc::Text(line), "ghijk\n");
    EXPECT_EQ(index, 2);
    ASSERT_EQ(key.Resolve(&d.doc, line, index, false), 1);
    EXPECT_EQ(line->GetCharNode(uint16_t(index))->value, uint32_t('p'));

    EXPECT_EQ(ResolvePositionIndexes(line, index, d.para1, 1, 50, false), 0);
    // Node 50 lies beyond "ghijk\n". Without clamping that fails with 0; with clamping it becomes
    // index 5, just before the mark.
    ASSERT_EQ(ResolvePositionIndexes(line, index, d.para1, 1, 50, true), 1);
    EXPECT_EQ(line, d.para2);
    EXPECT_EQ(index, 5) << "the paragraph's end, before its mark";
    EXPECT_EQ(ResolvePositionIndexes(line, index, d.para1, 9, 0, false), 0);

    // A line waiting for relayout ends a paragraph only when it ends with the mark.
    d.para1->GetNodes()->Add(TCCharNode {0, 0, 0, 'z'});
    TCLine* cd = d.col1->GetLineList()->GetLast();
    // "cd" now has an end value in flag 6 but no mark in its text. Were it taken as a paragraph
    // end, the count before "ghi" would be 2 and not 1.
    cd->SetLineFlag(6, 2);
    cd->SetLineFlag(8, 1);
    ASSERT_EQ(GetPositionIndexes(&d.doc, d.col2, d.para2, 2, paragraphs, chars), 1);
    EXPECT_EQ(paragraphs, 1);
}

TEST(Navigation, LineEndConversions)
{
    char16_t out[32];
    // Only the pair is shortened; the lone \r after b stays, so 8 characters become 6. The
    // returned length leaves out the terminator.
    EXPECT_EQ(CrLfToLf(out, u"a\r\nb\rc\r\n"), 6);
    EXPECT_EQ(std::u16string(out), u"a\nb\rc\n");
    // Each \n grows to two characters and no buffer size is passed, so the caller must leave room
    // for up to twice the source plus the terminator.
    EXPECT_EQ(LfToCrLf(out, u"a\nb\n"), 6);
    EXPECT_EQ(std::u16string(out), u"a\r\nb\r\n");
    EXPECT_EQ(CrLfToLf(out, u""), 0);
    // The buffer still held the previous result, so this shows that the terminator is written for
    // empty input too.
    EXPECT_EQ(out[0], 0);
}

} // namespace
