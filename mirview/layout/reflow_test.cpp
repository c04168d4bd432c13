/*
 * Runs the reflow entry points on small in-memory documents and checks which line a call returns,
 * where the lines end up and which services or view hints fire. The documents install a fake
 * composer; a test replaces single service callbacks to watch or steer a step. Services and layout
 * state are global, and the document's destructor restores both, which keeps the tests
 * independent.
 */
#include "layout/reflow.h"

#include <gtest/gtest.h>

#include "layout/reflow_testdoc.h"
#include "model/modelhooks.h"
#include "model/typeset.h"

using namespace flowtest;

namespace {

// Thirteen one-line paragraphs over three pages of five lines.
struct ThreePages : FlowDoc {
    // All lines are added to page one unplaced, and the single reflow spreads them 5, 5 and 3 over
    // pages that already exist.
    ThreePages() : FlowDoc(3)
    {
        for (int i = 1; i <= 13; ++i)
            AddLine(Body(1), QStringLiteral("L%1").arg(i, 2, 10, QChar('0')));
        ReflowFrame(&doc, Body(1));
    }
};

TEST(Reflow, TextInsertedOnPageOneOverflowsOntoANewPageAndDeletingItRemovesThePage)
{
    ThreePages d;
    ASSERT_EQ(d.Dump(), "1:L01 L02 L03 L04 L05|2:L06 L07 L08 L09 L10|3:L11 L12 L13");
    HintLog view;
    d.doc.AddListener(&view);

    TCLine* after = d.Find("L02");
    TCLine* n1 = FlowDoc::AddLine(d.Body(1), "N1", true, true, after);
    TCLine* n2 = FlowDoc::AddLine(d.Body(1), "N2", true, true, n1);
    TCLine* n3 = FlowDoc::AddLine(d.Body(1), "N3", true, true, n2);
    // Page one now holds eight lines for five places, so L03 to L05 move on and each later page
    // passes its surplus along: 13 + 3 = 16 lines fill three pages and leave L13 for a fourth.
    ReflowAndRepaint(&d.doc, n1, n1, 0, nullptr);

    EXPECT_EQ(d.Dump(), "1:L01 L02 N1 N2 N3|2:L03 L04 L05 L06 L07|3:L08 L09 L10 L11 L12|4:L13");
    EXPECT_EQ(d.Page(4)->m_pageNumber, 4);
    EXPECT_EQ(view.Count(1), 1);    // pages renumbered once
    EXPECT_EQ(view.Count(0x10), 1); // page count changed once
    for (TCLine* l = d.Find("L01"); l; l = NextAcross(l))
        EXPECT_NE(l->GetY(), -1) << FlowDoc::Text(l).toStdString();

    view.hints.clear();
    for (TCLine* l : {n1, n2, n3})
        l->DeleteThroughOwner();
    // L02 is now the last line of page one with room below, so it pulls lines back from page two;
    // the emptied page four goes once the composer reaches the chain's end.
    ReflowAndRepaint(&d.doc, d.Find("L02"), d.Find("L02"), 0, nullptr);

    EXPECT_EQ(d.Dump(), "1:L01 L02 L03 L04 L05|2:L06 L07 L08 L09 L10|3:L11 L12 L13");
    EXPECT_EQ(view.Count(1), 1);
    EXPECT_EQ(view.Count(0x10), 1);

    // A reflow that moves nothing across pages tells the views nothing about pages.
    view.hints.clear();
    ReflowAndRepaint(&d.doc, d.Find("L12"), d.Find("L12"), 0, nullptr);
    EXPECT_TRUE(view.hints.empty());
    // The log is destroyed before the document, so it must be unregistered first.
    d.doc.RemoveListener(&view);
}

TEST(Reflow, EmptyStartLinesAreSkippedAndRemoved)
{
    FlowDoc d;
    TCLine* empty = new TCLine;
    empty->EnsureNodes();
    d.Body(1)->EnsureLineList()->AddTail(empty);
    TCLine* text = FlowDoc::AddLine(d.Body(1), "a");
    std::vector<TCLine*> removed;
    // The service has to delete the line itself; the pointer is kept only for counting.
    FlowServices().removeEmptyLines = [&](TCLine* line, TCCaret*, int) {
        removed.push_back(line);
        line->DeleteThroughOwner();
        return true;
    };
    EXPECT_EQ(ReflowParagraph(&d.doc, empty), text); // the chain's end stops the composer on its line
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_NE(text->GetY(), -1);

    // With no line with nodes after it, nothing is composed and nothing removed.
    TCLine* lone = new TCLine;
    lone->EnsureNodes();
    d.Body(1)->GetLineList()->AddTail(lone);
    removed.clear();
    EXPECT_EQ(ReflowParagraph(&d.doc, lone), nullptr);
    EXPECT_EQ(ReflowLines(&d.doc, lone, nullptr, 1), nullptr);
    EXPECT_TRUE(removed.empty());
}

TEST(Reflow, ReflowLinesRunsPastConvergenceUntilTheStopLine)
{
    ThreePages d;
    int composed = 0;
    FlowServices().composeParagraph = [&](CZelDoc* doc, TCLine* line, int pull, int cross) {
        ++composed;
        return FakeCompose(doc, line, pull, cross);
    };
    // Everything is laid out: each line converges at once, yet the walk goes on to the stop line.
    EXPECT_EQ(ReflowLines(&d.doc, d.Find("L01"), d.Find("L04"), 1), d.Find("L04"));
    EXPECT_EQ(composed, 4);
    composed = 0;
    // L01 keeps its Y, ends its paragraph and has a placed line after it, so the composer answers
    // 8 after one call.
    EXPECT_EQ(ReflowParagraph(&d.doc, d.Find("L01")), d.Find("L01"));
    EXPECT_EQ(composed, 1);
    // A line that stays unplaced ends the walk before the stop line.
    FlowServices().composeParagraph = [&](CZelDoc*, TCLine* line, int, int) {
        // The answer 4 asks for the next line, so only the Y of -1 can end this walk.
        line->SetY(-1);
        return 4;
    };
    EXPECT_EQ(ReflowLines(&d.doc, d.Find("L01"), d.Find("L04"), 1), d.Find("L01"));
}

TEST(Reflow, FootnotesAreRenumberedOnlyWhenTheyRestartOnEveryPage)
{
    struct Case {
        uint16_t count;
        uint8_t scope;
        bool renumbered;
    } cases[] = {{0, 0, false}, {3, 1, false}, {3, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " notes, scope " << int(c.scope));
        ThreePages d;
        d.doc.GetTypesetInfo()->GetFootnote().m_noteCount = c.count;
        d.doc.GetTypesetInfo()->GetFootnote().m_scope = c.scope;
        TCLine* first = nullptr;
        TCLine* last = nullptr;
        FlowServices().renumberFootnotes = [&](TCLine* f, TCLine* l, int, int, int perPage, int) {
            first = f;
            last = l;
            EXPECT_EQ(perPage, 1);
        };
        // Composing from X goes on to the end of the text: the range is page 1 to the last page.
        FlowDoc::AddLine(d.Body(1), "X", true, true, d.Find("L04"));
        EXPECT_EQ(ReflowParagraph(&d.doc, d.Find("X")), d.Find("L13"));
        // The range starts at the first line of page one, not at X where composing began; when the
        // service is not called both pointers keep their null.
        EXPECT_EQ(first, c.renumbered ? d.Find("L01") : nullptr);
        EXPECT_EQ(last, c.renumbered ? d.Find("L13") : nullptr);
    }
}

TEST(Reflow, WebLayoutRecomputesTheExtentUnlessABulkOperationRuns)
{
    for (bool bulk : {false, true}) {
        FlowDoc d;
        FlowDoc::AddLine(d.Body(1), "a");
        d.doc.m_flags |= CZelDoc::kWebLayout;
        int extents = 0;
        bool fullDuring = false;
        FlowServices().computeLayoutExtent = [&](CZelDoc*) {
            ++extents;
            // The flag is sampled inside the callback because it is set only while the extent is
            // computed; after the reflow it must be clear again.
            fullDuring = LayoutState().fullRelayout;
        };
        // This is global state, which the document's destructor restores before the next round.
        LayoutState().bulkOperation = bulk;
        ReflowParagraph(&d.doc, d.Body(1)->GetFirstLine());
        EXPECT_EQ(extents, bulk ? 0 : 1);
        EXPECT_EQ(fullDuring, !bulk);
        EXPECT_FALSE(LayoutState().fullRelayout);
    }
}

TEST(Reflow, AlignedFrameWithoutLinesIsAnInternalError)
{
    FlowDoc d;
    std::vector<int> errors;
    // The hook lambda captures nothing, so it reaches this run's vector through a static pointer.
    static std::vector<int>* sink;
    sink = &errors;
    TCModelHooks hooks = ModelHooks();
    hooks.showErrorCode = [](int code) { sink->push_back(code); };
    ScopedModelHooks scoped(hooks);
    auto* box = new TCFrame;
    box->m_type = TCFrame::kTextBox;
    box->m_flags = 0x4; // centred
    box->m_rect = {0, 0, 2000, 2000};
    d.Page(1)->GetLayoutFrames().AddFrame(box, TCFrame::kNoZOrder);
    box->SetPage(d.Page(1), 0);
    TCLine* line = FlowDoc::AddLine(box, "a");
    // The composer empties the box on its way (the text went elsewhere).
    TCFrame* body = d.Body(1);
    // With its only line moved to the body, the box keeps its alignment flag but has nothing to
    // align, which raises code 1501 and makes the reflow return null.
    FlowServices().composeParagraph = [body](CZelDoc*, TCLine* l, int, int) {
        MoveLinesToFrame(l, body, 0);
        return 8;
    };
    EXPECT_EQ(ReflowParagraph(&d.doc, line), nullptr);
    EXPECT_EQ(errors, std::vector<int>{1501});
}

TEST(Reflow, AnEmptiedPieceOfASplitCellTakesTheNextPiecesLines)
{
    FlowDoc d(2);
    TCFrame* pieces[2];
    for (int n = 0; n < 2; ++n) {
        pieces[n] = new TCFrame;
        pieces[n]->m_type = TCFrame::kCellText;
        d.Page(n + 1)->GetLayoutFrames().AddFrame(pieces[n], TCFrame::kNoZOrder);
        pieces[n]->SetPage(d.Page(n + 1), 0);
    }
    static TCFrame* next[2];
    next[0] = pieces[0];
    next[1] = pieces[1];
    // The document's destructor does not restore the table hooks, so they are saved here and put
    // back after the call.
    TCTableNavHooks saved = TableNavHooks();
    TableNavHooks().continuedCellFrame = [](TCFrame* cell, bool forward) {
        return forward && cell == next[0] ? next[1] : nullptr;
    };
    auto* emptied = new TCLine;
    emptied->EnsureNodes();
    pieces[0]->EnsureLineList()->AddTail(emptied);
    FlowDoc::AddLines(pieces[1], "c", 2);
    FlowServices().cellContinuation = [](TCFrame*) { return 1; };
    TCFrame* reflowed = nullptr;
    TCLine* from = nullptr;
    FlowServices().reflowCellText = [&](CZelDoc*, TCFrame* f, TCLine* l, TCLine*, int, int, TCFlowServices::View*, int) {
        reflowed = f;
        from = l;
    };
    ComposeFromLine(&d.doc, emptied, emptied, 0, 0, nullptr, 0);
    TableNavHooks() = saved;
    // The emptied line stays and c1 and c2 join it, 1 + 2 = 3; the cell text is then reflowed in
    // the first piece from c1, the first line that moved.
    EXPECT_EQ(pieces[0]->GetLineList()->GetCount(), 3);
    EXPECT_EQ(pieces[1]->GetFirstLine(), nullptr);
    EXPECT_EQ(reflowed, pieces[0]);
    EXPECT_EQ(FlowDoc::Text(from), "c1");
}

} // namespace
