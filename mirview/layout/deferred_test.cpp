/*
 * Checks that interrupted layout picks up again at the right line and records how far it got in
 * m_pendingLayoutPage. The tests build a small document with FlowDoc, mark lines as waiting or
 * leave them unlaid, and then run a TCZelOp entry point on it. Hooks set through FlowServices()
 * watch and steer the run: the composer hook logs the lines it is given before passing them to
 * FakeCompose, and the input hook tells background layout when to yield. FlowDoc installs a
 * composer of its own, so a test sets its hooks after building the document.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services.h"
#include "editing/zelop.h"
#include "layout/reflow_testdoc.h"
#include "model/typeset.h"

using namespace flowtest;

namespace {

// Thirteen one-line paragraphs laid out over three pages, and an operation object on the document.
struct Deferred : FlowDoc {
    TCZelOp op;
    // Lines in the order the composer received them; a line composed twice appears twice.
    std::vector<TCLine*> composed;
    Deferred() : FlowDoc(3)
    {
        for (int i = 1; i <= 13; ++i)
            AddLine(Body(1), QStringLiteral("L%1").arg(i, 2, 10, QChar('0')));
        // The first layout runs before the recording composer goes in, so composed starts empty
        // and holds only what a test sets off. It leaves five lines to a page: L01 to L05, L06 to
        // L10 and L11 to L13.
        ReflowFrame(&doc, Body(1));
        op.m_document = &doc;
        // The hook keeps this, so a Deferred must stay where it was built, and its composer must
        // not run after it is gone.
        FlowServices().composeParagraph = [this](CZelDoc* d, TCLine* l, int pull, int cross) {
            composed.push_back(l);
            return FakeCompose(d, l, pull, cross);
        };
    }
    // A line that an edit left waiting for layout.
    void Touch(const char* text) { SetLineRelayoutPending(Find(text), true); }
};

TEST(DeferredLayout, BackgroundLayoutResumesAtThePendingLineAndClearsThePage)
{
    struct Case {
        const char* what;
        int pending;
        const char* touched;
    } cases[] = {
        {"pending page beyond the count starts at the last page", 9, "L12"},
        {"nothing pending from the page on: search from page 1", 3, "L07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Deferred d;
        d.Touch(c.touched);
        // Page 9 of a three-page document is taken as page 3, where L12 stands. In the second row
        // page 3 holds no waiting line, so the search starts over at page 1 and finds L07 on page
        // 2.
        d.doc.m_pendingLayoutPage = int16_t(c.pending);
        d.op.LayoutInBackground();
        ASSERT_FALSE(d.composed.empty());
        EXPECT_EQ(d.composed.front(), d.Find(c.touched));
        EXPECT_EQ(d.composed.size(), 1u); // it converged at once
        EXPECT_FALSE(d.Find(c.touched)->IsRelayoutPending());
        EXPECT_EQ(d.doc.m_pendingLayoutPage, 0);
    }
}

TEST(DeferredLayout, InputLeavesTheNextLinePendingAndTheNextIdlePeriodGoesOn)
{
    Deferred d;
    d.Touch("L06");
    d.Touch("L07");
    d.doc.m_pendingLayoutPage = 2;
    bool input = true;
    FlowServices().isUserInputPending = [&] { return input; };
    d.op.LayoutInBackground();
    // One paragraph is composed although input is waiting from the start, so repeated idle periods
    // still get ahead.
    EXPECT_EQ(d.composed, std::vector<TCLine*>{d.Find("L06")});
    EXPECT_TRUE(d.Find("L07")->IsRelayoutPending());
    // Page 2 stays recorded because L07 stands there; 0 would mean that no layout is left to do.
    EXPECT_EQ(d.doc.m_pendingLayoutPage, 2);

    input = false;
    d.composed.clear();
    d.op.LayoutInBackground();
    EXPECT_EQ(d.composed.front(), d.Find("L07"));
    EXPECT_EQ(d.doc.m_pendingLayoutPage, 0);
}

TEST(DeferredLayout, NothingHappensWhileTheMouseIsTrackedOrForAnEmptyTail)
{
    Deferred d;
    d.Touch("L06");
    d.doc.m_pendingLayoutPage = 2;
    LayoutState().mouseTracking = true;
    d.op.LayoutInBackground();
    EXPECT_TRUE(d.composed.empty());
    // The page number is kept, so the work is put off and not lost.
    EXPECT_EQ(d.doc.m_pendingLayoutPage, 2);
    // The flag belongs to the shared layout state and not to d, so it has to be reset before e is
    // laid out.
    LayoutState().mouseTracking = false;

    // An empty resume line with no text after it: the pending page goes, nothing is composed.
    Deferred e;
    auto* empty = new TCLine;
    empty->EnsureNodes();
    e.Body(3)->GetLineList()->AddTail(empty);
    e.doc.m_pendingLayoutPage = 3;
    e.op.LayoutInBackground();
    EXPECT_TRUE(e.composed.empty());
    EXPECT_EQ(e.doc.m_pendingLayoutPage, 0);
}

TEST(DeferredLayout, LayoutUpToPageStopsPastTheTargetAndFinishesOnDemand)
{
    FlowDoc d(3);
    // Unlike Deferred, this document has not been laid out: all thirteen lines sit in page 1's
    // body, and the layout under test must spread them over the pages.
    for (int i = 1; i <= 13; ++i)
        FlowDoc::AddLine(d.Body(1), QStringLiteral("L%1").arg(i, 2, 10, QChar('0')));
    TCZelOp op;
    op.m_document = &d.doc;
    bool fullThroughout = true;
    FlowServices().composeParagraph = [&](CZelDoc* doc, TCLine* l, int pull, int cross) {
        // A single call without the flag turns this false for good, so one check afterwards covers
        // every call made up to then.
        fullThroughout = fullThroughout && LayoutState().fullRelayout;
        return FakeCompose(doc, l, pull, cross);
    };
    d.doc.m_pendingLayoutPage = 1;
    op.LayoutUpToPage(1);
    // Page 1 is done; layout stopped on the first line it met on page 2, and page 2's lines up to
    // there wait with the page.
    EXPECT_EQ(d.doc.m_pendingLayoutPage, 2);
    // A y of -1 marks a line that has no position yet.
    EXPECT_NE(d.Find("L05")->GetY(), -1);
    EXPECT_FALSE(d.Find("L05")->IsRelayoutPending());
    EXPECT_TRUE(d.Find("L06")->IsRelayoutPending());
    EXPECT_TRUE(d.Find("L07")->IsRelayoutPending());
    EXPECT_TRUE(fullThroughout);
    EXPECT_FALSE(LayoutState().fullRelayout);

    op.LayoutUpToPage(d.doc.GetPageCount()); // the page count means the end
    EXPECT_EQ(d.doc.m_pendingLayoutPage, 0);
    EXPECT_EQ(d.Dump(), "1:L01 L02 L03 L04 L05|2:L06 L07 L08 L09 L10|3:L11 L12 L13");
    for (TCLine* l = d.Find("L01"); l; l = NextAcross(l))
        EXPECT_NE(l->GetY(), -1);
}

TEST(DeferredLayout, FootnotesAfterLayoutUpToPageOnlyWhenTheyRunOn)
{
    for (uint8_t scope : {0, 1}) {
        // The cast makes the trace print a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(int(scope));
        FlowDoc d(3);
        for (int i = 1; i <= 8; ++i)
            FlowDoc::AddLine(d.Body(1), QStringLiteral("L%1").arg(i));
        // The note count is set by hand, since the lines are plain text. That leaves the scope as
        // the only difference between the two rounds.
        d.doc.GetTypesetInfo()->GetFootnote().m_noteCount = 2;
        d.doc.GetTypesetInfo()->GetFootnote().m_scope = scope;
        int renumbered = 0;
        FlowServices().renumberFootnotes = [&](TCLine*, TCLine*, int, int, int, int) { ++renumbered; };
        TCZelOp op;
        op.m_document = &d.doc;
        d.doc.m_pendingLayoutPage = 1;
        op.LayoutUpToPage(0);
        EXPECT_EQ(renumbered, scope == 1 ? 1 : 0);
    }
}

TEST(DeferredLayout, ThePendingPageSurvivesSaveAndReopen)
{
    InstallDocumentServices();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("pending.zel");
    {
        Deferred d;
        d.Touch("L06");
        d.Touch("L07");
        d.doc.m_pendingLayoutPage = 2;
        // Input that is waiting from the start stops layout after L06, which leaves L07 and page 2
        // to be saved.
        FlowServices().isUserInputPending = [] { return true; };
        d.op.LayoutInBackground();
        ASSERT_EQ(d.doc.m_pendingLayoutPage, 2);
        ASSERT_TRUE(d.doc.SaveToCompoundFile(path));
    }
    FlowDoc fixture; // installs the test composer for the reopened document
    CZelDoc loaded;
    ASSERT_TRUE(loaded.LoadFromCompoundFile(path));
    EXPECT_EQ(loaded.m_pendingLayoutPage, 2);
    TCZelOp op;
    op.m_document = &loaded;
    // Texts are kept instead of line pointers: loading builds new TCLine objects, so a pointer
    // from the first document could not be compared.
    std::vector<QString> composed;
    FlowServices().composeParagraph = [&](CZelDoc* doc, TCLine* l, int pull, int cross) {
        composed.push_back(FlowDoc::Text(l));
        return FakeCompose(doc, l, pull, cross);
    };
    op.LayoutInBackground();
    ASSERT_FALSE(composed.empty());
    EXPECT_EQ(composed.front(), "L07"); // resumed where the input stopped it
    EXPECT_EQ(loaded.m_pendingLayoutPage, 0);
}

TEST(DeferredLayout, RelayoutOfAFixedTextBoxGrowsItOnceAsOneUndoStep)
{
    FlowDoc d;
    auto* box = new TCFrame;
    box->m_type = TCFrame::kTextBox;
    // The top is 0, so the bottom edge checked below is also the height of the box.
    box->m_rect = {0, 0, 2000, 300};
    d.Page(1)->GetLayoutFrames().AddFrame(box, TCFrame::kNoZOrder);
    box->SetPage(d.Page(1), 0);
    FlowDoc::AddLines(box, "t", 3);
    int undoRecords = 0;
    FlowServices().recordFrameResize = [&](CZelDoc*, TCFrame*) { ++undoRecords; };
    TCZelOp op;
    op.m_document = &d.doc;
    EXPECT_EQ(op.RelayoutFrame(box), 1);
    EXPECT_EQ(undoRecords, 1);
    EXPECT_EQ(box->m_rect.bottom, 3 * kLineHeight); // grown to its text
    // The growth is a single step: the box must not become one that grows with its text from then
    // on.
    EXPECT_FALSE(box->m_flags & TCFrame::kFlagGrowsWithText);
    EXPECT_TRUE(d.doc.IsModified());
    for (TCLine* l = box->GetFirstLine(); l; l = box->GetLineList()->GetNext(l))
        EXPECT_NE(l->GetY(), -1);
}

} // namespace
