/*
 * Runs walkers over small hand-built documents and compares their callbacks with an expected token
 * string. LogWalker turns each callback into a token, and WalkDoc supplies the two-page document
 * shared by the tests after the first. A walk takes Init with a start page and flags, which must
 * answer 1, then Run, whose status is checked along with the log. The last test uses the same
 * document to check the anchors a walker writes into frames.
 */
#include "model/docwalker.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "framework/exceptions.h"
#include "layout/navigation_testdoc.h"
#include "model/frame.h"
#include "model/line.h"

namespace {

// Logs every callback as a short token; text lines by their text.
class LogWalker : public TCDocWalker {
public:
    QStringList log;
    // Node counting starts at 0, so -1 never matches and the walk runs to its end unless a test
    // sets another value.
    int stopAtNode = -1;
    int nodes = 0;

    void OnWalkBegin() override { log << "begin"; }
    void OnWalkEnd() override { log << "end"; }
    void OnPageBegin() override { log << QString("page%1").arg(m_page->m_pageNumber); }
    void OnPageEnd() override { log << "/page"; }
    void OnFrameListBegin(TCFrameList*) override { log << "list"; }
    void OnFrameListEnd(TCFrameList*) override { log << "/list"; }
    // The token carries the numeric m_type, so in the expected strings frame2 is body text, frame1
    // a group, frame5 a rectangle, frame7 an ellipse and frame19 a header.
    void OnFrameBegin(TCFrame* f) override { log << QString("frame%1").arg(f->m_type); }
    void OnFrameEnd(TCFrame*) override { log << "/frame"; }
    void OnTextBegin(TCFrame*) override { log << "text"; }
    void OnTextEnd(TCFrame*) override { log << "/text"; }
    void OnInTextFrame(TCFrame*) override { log << "intext"; }
    void OnDrawingFrame(TCFrame*) override { log << "drawing"; }
    void OnGroupFrame(TCFrame*) override { log << "group"; }
    void OnLineBegin(TCLine* l) override { log << "line:" + TestDoc::Text(l).remove('\n'); }
    void OnLineEnd(TCLine*) override { log << "/line"; }
    int OnCharNode(TCLine*, int, TCCharNode*, TCPositionKey*) override
    {
        // The count rises even on the stopping node: with stopAtNode 1 the second node sets m_stop
        // and nodes ends at 2.
        if (nodes++ == stopAtNode)
            m_stop = 1;
        return 0;
    }
};

// Two pages; page 1 has a body column with two lines, a header and a group of two shapes; page
// 2 has a column with one line that anchors an in-text shape.
struct WalkDoc {
    TestDoc t;
    TCPage* p1 = t.AddPage();
    TCPage* p2 = t.AddPage();
    TCFrame* inText = nullptr;

    WalkDoc()
    {
        p1->m_pageNumber = 1;
        p2->m_pageNumber = 2;
        TCFrame* c1 = t.AddFrame(p1, TCFrame::kBodyText);
        TestDoc::AddLine(c1, "ab", true, false);
        TestDoc::AddLine(c1, "c\n", false, true);
        // The header goes into the page's layout list, not its body list, so a walk meets it only
        // through kLayoutLists.
        TCFrame* header = t.AddFrame(p1, TCFrame::kHeader, &p1->GetLayoutFrames());
        TestDoc::AddLine(header, "h\n", true, true);
        TCFrame* group = t.AddFrame(p1, TCFrame::kGroup);
        auto members = std::make_unique<TCFrameList>();
        // SetContent takes the list over, so the plain pointer is kept to add the members
        // afterwards.
        TCFrameList* raw = members.get();
        group->SetContent(std::move(members));
        t.AddFrame(p1, TCFrame::kRectangle, raw);
        t.AddFrame(p1, TCFrame::kEllipse, raw);

        TCFrame* c2 = t.AddFrame(p2, TCFrame::kBodyText);
        TCLine* l = TestDoc::AddLine(c2, "d\n", true, true);
        // The shape lives in the document's anchored list, not in page 2's own list; a walk finds
        // it through its anchor node or through kAnchoredLists.
        inText = t.AddFrame(p2, TCFrame::kRectangle, t.doc.GetBodyAnchoredFrames());
        inText->m_flags |= 0x100;
        // The anchor node carries the frame's id as its code and stands before the "d", so the
        // line's text begins with that id as a character.
        l->GetNodes()->InsertAt(0, MakeCharNode(uint32_t(inText->m_id), 0, 3));
        l->SetLineFlag(1, 1);
    }
};

TEST(DocWalker, OnePageOneColumnInTheFixedOrder)
{
    TestDoc t;
    TCPage* page = t.AddPage();
    TestDoc::AddLine(t.AddFrame(page, TCFrame::kBodyText), "xy\n", true, true);
    LogWalker w;
    ASSERT_EQ(w.Init(&t.doc, 1, TCDocWalker::kBodyLists), 1);
    EXPECT_EQ(w.Run(), TCDocWalker::kComplete);
    EXPECT_EQ(w.log.join(' '), "begin page1 list frame2 text line:xy /line /text /frame /list /page end");
    // The nodes are x, y and the newline, which the log strips from the line token.
    EXPECT_EQ(w.nodes, 3);
}

TEST(DocWalker, VisitsEveryFrameAndLineOfTwoPages)
{
    WalkDoc d;
    LogWalker w;
    ASSERT_EQ(w.Init(&d.t.doc, 1, TCDocWalker::kBodyLists | TCDocWalker::kLayoutLists | TCDocWalker::kFollowAnchors
                                       | TCDocWalker::kGroupMembers),
              1);
    EXPECT_EQ(w.Run(), TCDocWalker::kComplete);
    // The anchored shape appears inside its line, between the line tokens, and "intext" comes
    // before "drawing". Page 2 has no layout frames, yet its layout list still logs an empty "list
    // /list" pair.
    EXPECT_EQ(w.log.join(' '),
              "begin page1 list frame2 text line:ab /line line:c /line /text /frame"
              " frame1 group list frame5 drawing /frame frame7 drawing /frame /list /frame /list"
              " list frame19 text line:h /line /text /frame /list /page"
              " page2 list frame2 text line:" + QString(QChar(char16_t(d.inText->m_id))) + "d"
              " frame5 intext drawing /frame /line /text /frame /list list /list /page end");
    EXPECT_EQ(d.inText->GetPage(), d.p2);
}

TEST(DocWalker, AnchoredListsInsteadOfFollowingAnchors)
{
    WalkDoc d;
    LogWalker w;
    // Starting at page 2 leaves page 1 out. With both anchor flags set, the shape is logged once,
    // in the anchored list after the page has ended, and not inside its line.
    ASSERT_EQ(w.Init(&d.t.doc, 2, TCDocWalker::kBodyLists | TCDocWalker::kAnchoredLists | TCDocWalker::kFollowAnchors), 1);
    EXPECT_EQ(w.Run(), TCDocWalker::kComplete);
    EXPECT_EQ(w.log.join(' '),
              "begin page2 list frame2 text line:" + QString(QChar(char16_t(d.inText->m_id))) + "d"
              " /line /text /frame /list /page list frame5 intext drawing /frame /list end");
}

TEST(DocWalker, StopEndsTheWalkAtOnce)
{
    WalkDoc d;
    LogWalker w;
    w.stopAtNode = 1;
    ASSERT_EQ(w.Init(&d.t.doc, 1, 0), 1);
    EXPECT_EQ(w.Run(), TCDocWalker::kStopped);
    // The stop comes at "b", so no closing token follows, not even "/line" or "end".
    EXPECT_EQ(w.log.last(), "line:ab");
    EXPECT_EQ(w.nodes, 2);
}

TEST(DocWalker, InitAndRunRefuseWhatTheyCannotWalk)
{
    WalkDoc d;
    LogWalker w;
    EXPECT_EQ(w.Init(nullptr, 1, 0), -1);
    // Page numbers start at 1 and the document has two pages, so 0 and 3 lie just outside the
    // range.
    EXPECT_EQ(w.Init(&d.t.doc, 0, 0), -1);
    EXPECT_EQ(w.Init(&d.t.doc, 3, 0), -1);
    TestDoc empty;
    EXPECT_EQ(w.Init(&empty.doc, 1, 0), -2);

    EXPECT_THROW(w.WalkFrame(nullptr), fw::UserException);
    TCFrame shape;
    shape.m_type = TCFrame::kRectangle;
    EXPECT_THROW(w.WalkText(&shape), fw::UserException);
    EXPECT_THROW(w.WalkTable(&shape), fw::UserException);
}

TEST(DocWalker, AnchorRecorderPutsAnchorsRight)
{
    WalkDoc d;
    // Clearing the anchor first means that a non-null line afterwards can only come from this
    // walk.
    d.inText->m_anchorLine = nullptr;
    AnchorRecorderWalker w;
    ASSERT_EQ(w.Init(&d.t.doc, 1, TCDocWalker::kBodyLists), 1);
    EXPECT_EQ(w.Run(), TCDocWalker::kComplete);
    ASSERT_NE(d.inText->m_anchorLine, nullptr);
    EXPECT_EQ(d.inText->m_anchorIndex, 0);
    EXPECT_EQ(TestDoc::Text(d.inText->m_anchorLine).right(2), "d\n");
}

} // namespace
