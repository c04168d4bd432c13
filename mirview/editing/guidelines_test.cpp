// Page guide lines, the table tools and the colour pick with the mouse: presses go through the
// real hit test and the installed entries of the view's dispatch; the gesture's input is posted to
// the program's queue, where the modal loops pull it.
#include "editing/zelop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/dispoptions.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/imageview_testing.h"
#include "editing/inputservices.h"
#include "editing/mousefeed_testing.h"
#include "editing/mousehit.h"
#include "framework/gdi/testing.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/imgobj.h"
#include "table/table.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"
#include "undo/undorecord.h"
#include "view/viewdoc_testing.h"

namespace {

using namespace winmsg;

// A new document whose page holds no laid-out text, so that presses on the paper reach the guides.
class GuideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        m_doc = std::make_unique<CZelDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_op = m_doc->GetZelOp();
        m_op->PlacePages(m_doc->GetPageArray(), 1);
        m_op->ComputeLayoutExtent();
        m_view = std::make_unique<TCImageView>(*m_op, 900, 1300);
        m_op->m_mouseMode = 0;
        m_op->FindPagesOnScreen();
        m_page = m_doc->GetBodyPages()->GetAt(0);
        // The body text waits for layout: no text frame takes the presses.
        for (TCFrame* f = m_page->GetBodyFrames().GetFirst(); f; f = m_page->GetBodyFrames().GetNext(f))
            if (TCLine* line = f->GetFirstLine())
                line->SetY(-1);
        // Option 3 off and option 17 on make the guides shown and reachable; the first test
        // switches each of them the other way.
        SetOption(3, 0);
        SetOption(17, 1);
        MouseHit().Reset();
    }
    void TearDown() override
    {
        // Events that were not pulled are dropped first, so they cannot reach the next test. The
        // view goes before the document because it was built on the document's engine.
        m_feed.Drain();
        MouseHit().Reset();
        m_view.reset();
        m_doc.reset();
    }
    void SetOption(int field, int value)
    {
        DisplayOptionBits options;
        // The whole option word is read, changed in one field and written back, so the other
        // options keep their values.
        options.SetWord(m_op->m_optionBits);
        options.Set(uint16_t(field), uint8_t(value));
        m_op->m_optionBits = options.GetWord();
    }
    QPoint Device(TPoint p) const
    {
        m_op->PageToDevicePoint(m_page, p);
        return {p.x, p.y};
    }
    void Post(QEvent::Type type, QPoint p) { m_feed.Mouse(type, p); }
    TCMouseHit& Hit(QPoint device)
    {
        // The hit object is shared by the program, so it is cleared before each press. Client and
        // device get the same point, which holds while the document origin stands at the client
        // origin.
        TCMouseHit& hit = MouseHit();
        hit.Reset();
        hit.device = hit.client = device;
        hit.message = WM_LBUTTONDOWN;
        hit.keyState = MK_LBUTTON;
        m_op->HitTestPoint(hit);
        m_feed.Start();
        return hit;
    }
    // A press dispatched as the view does it: guides to the guide drag, the rest to the object loop.
    void Press(QPoint device)
    {
        // The handlers run their modal loops inside this call, so a test has to post the moves and
        // the release before it presses.
        TCMouseHit& hit = Hit(device);
        if (hit.hitKind == TCMouseHit::kGuideVertical || hit.hitKind == TCMouseHit::kGuideHorizontal)
            InputServices().dragGuideLine(*m_op, hit);
        else
            InputServices().objectMouse(*m_op, hit);
    }
    void Guides(std::vector<int32_t> vertical)
    {
        // Only the counted positions are written; older values may remain in the array past the
        // count, as the first test expects of a real page. The vector must fit the page's guide
        // array.
        m_page->m_vGuideCount = int32_t(vertical.size());
        for (size_t i = 0; i < vertical.size(); ++i)
            m_page->m_vGuides[i] = vertical[i];
    }
    std::vector<int32_t> Vertical() const
    {
        return std::vector<int32_t>(m_page->m_vGuides, m_page->m_vGuides + m_page->m_vGuideCount);
    }

    // Members are destroyed in reverse order, so the two service scopes outlast the feed, the view
    // and the document.
    TCScopedEditingServices m_editing;
    TCScopedInputServices m_input;
    TCMouseFeed m_feed;
    std::unique_ptr<CZelDoc> m_doc;
    TCZelOp* m_op = nullptr;
    std::unique_ptr<TCImageView> m_view;
    TCPage* m_page = nullptr;
};

TEST_F(GuideTest, OnlyCountedGuidesAreHitWhileTheyAreShownAndReachable)
{
    // A stale position past the count stands where the press goes.
    m_page->m_vGuideCount = 1;
    m_page->m_vGuides[0] = 3000;
    m_page->m_vGuides[1] = 6000;
    m_page->m_hGuideCount = 1;
    m_page->m_hGuides[0] = 9000;
    struct Case {
        const char* name;
        TPoint at;
        int option3, field17;
        int kind, index;
    };
    // The guide at 3000 is hit from 3040, 40 units away, and missed from 3200. The point (3000,
    // 9020) lies near both guides, and the horizontal one is expected to win. A miss reports index
    // -1.
    const Case cases[] = {
        {"vertical guide 1", {3040, 5000}, 0, 1, TCMouseHit::kGuideVertical, 1},
        {"past the count", {6000, 5000}, 0, 1, TCMouseHit::kNothing, -1},
        {"horizontal before vertical", {3000, 9020}, 0, 1, TCMouseHit::kGuideHorizontal, 1},
        {"option 3 keeps them out of reach", {3040, 5000}, 1, 1, TCMouseHit::kNothing, -1},
        {"hidden guides", {3040, 5000}, 0, 0, TCMouseHit::kNothing, -1},
        {"beyond the handle size", {3200, 5000}, 0, 1, TCMouseHit::kNothing, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOption(3, c.option3);
        SetOption(17, c.field17);
        TCMouseHit& hit = Hit(Device(c.at));
        EXPECT_EQ(hit.hitKind, c.kind);
        EXPECT_EQ(hit.index, c.index);
    }
}

TEST_F(GuideTest, ADraggedGuideMovesOrGoesOffThePageOrOntoAnother)
{
    struct Case {
        const char* name;
        QPoint drop; // device
        std::vector<int32_t> after;
    };
    const QPoint onPage = Device({5000, 5000});
    const Case cases[] = {
        {"moved", onPage, {5000, 8000}},
        {"onto the other guide", Device({8000, 5000}), {8000}},
        {"off the client area", QPoint(-50, onPage.y()), {8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The guides are set again for each case, since the drag before may have moved or removed
        // one.
        Guides({3000, 8000});
        Post(QEvent::MouseMove, c.drop);
        Post(QEvent::MouseButtonRelease, c.drop);
        Press(Device({3000, 5000}));
        const std::vector<int32_t> after = Vertical();
        // A fatal check, because the loop below indexes both vectors by the size of the first.
        ASSERT_EQ(after.size(), c.after.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR(after[i], c.after[i], 15) << "one pixel of the drop";
    }
}

TEST_F(GuideTest, TheEraserOutsideEveryTableGoesToTextMode)
{
    // In state 13 the press finds no table, so the tool is put down: text mode is entered, and the
    // state change from 13 to 0 records 13 as the previous one.
    m_op->m_objectState = 13;
    Post(QEvent::MouseButtonRelease, Device({5000, 5000}));
    Press(Device({5000, 5000}));
    EXPECT_EQ(m_op->m_mouseMode, 1);
    EXPECT_EQ(m_op->m_objectState, 0);
    EXPECT_EQ(m_op->m_previousObjectState, 13);
    EXPECT_EQ(m_feed.Left(), 0u) << "the release was posted and not pulled";
}

TEST_F(GuideTest, EscCancelsThePenAndItStaysArmed)
{
    m_op->m_objectState = 12;
    Post(QEvent::MouseMove, Device({6000, 7000}));
    // Esc comes after a move that already pulled up a box of 3000 by 4000 units, so only the
    // cancel mark keeps a table from being made at the release.
    m_feed.Key(Qt::Key_Escape);
    Post(QEvent::MouseButtonRelease, Device({6000, 7000}));
    const int frames = m_page->GetAnchoredFrameList()->GetCount();
    Press(Device({3000, 3000}));
    EXPECT_EQ(m_page->GetAnchoredFrameList()->GetCount(), frames);
    EXPECT_EQ(m_op->m_objectState, 12);
}

TEST_F(GuideTest, ThePenSplitsACellOfATableAndStaysArmed)
{
    TCTableManager* tables = m_op->GetTableManager();
    ASSERT_TRUE(tables);
    TCFrame* table = CreateTableFrame(m_doc.get(), m_page, tables->NextTableId(), {2000, 2000, 6000, 3000}, 1, 2);
    ASSERT_TRUE(table);
    // The pen finds a table only when it is in the page's anchored list and also names this page
    // as its own, so both calls are needed.
    m_page->GetAnchoredFrameList()->AddFrame(table, TCFrame::kNoZOrder);
    table->SetPage(m_page, 0);
    auto* content = dynamic_cast<CTable*>(table->GetContent());
    ASSERT_TRUE(content);
    ASSERT_EQ(content->GetFirstRow()->GetCellCount(), 2);
    m_op->m_objectState = 12;
    // Down through the middle of the first cell.
    Post(QEvent::MouseMove, Device({3000, 2500}));
    // The last move, not the release, gives the end of the stroke. From y 2010 to 2990 it runs
    // nearly the full height of the table from 2000 to 3000.
    Post(QEvent::MouseMove, Device({3000, 2990}));
    Post(QEvent::MouseButtonRelease, Device({3000, 2990}));
    Press(Device({3000, 2010}));
    // The line cuts one of the two cells in two, which makes three in the row.
    EXPECT_EQ(content->GetFirstRow()->GetCellCount(), 3);
    EXPECT_EQ(m_op->m_objectState, 12);
}

TEST_F(GuideTest, APickThatFindsNoPixelChangesNothingAndEndsThePick)
{
    struct Case {
        const char* name;
        TCFrame* frame;
    };
    auto* plain = new TCFrame;
    plain->m_type = TCFrame::kOleItem;
    // A picture frame whose picture holds no pixels to pick from.
    auto* empty = new TCImgObj;
    empty->m_flags |= TCFrame::kFlagPicture;
    // Both frames get the same rectangle, so the press at (4500, 4500) lies over both, and the
    // flags set per case decide which one is hit.
    for (TCFrame* f : {static_cast<TCFrame*>(plain), static_cast<TCFrame*>(empty)}) {
        f->m_id = m_doc->NewFrameId();
        f->SetFrameRect({3000, 3000, 6000, 6000}, true);
        m_page->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(m_page, 0);
    }
    for (const Case& c : {Case{"not picture-filled", plain}, Case{"no pixels", empty}}) {
        SCOPED_TRACE(c.name);
        // Only the frame of the case lies under the press.
        plain->m_flags = c.frame == plain ? 0 : TCFrame::kFlagBehindText;
        empty->m_flags = TCFrame::kFlagPicture | (c.frame == empty ? 0 : TCFrame::kFlagBehindText);
        m_op->m_objectState = 11;
        // No input is posted here: the pick acts on the press itself and runs no loop.
        Press(Device({4500, 4500}));
        EXPECT_EQ(m_op->m_objectState, 0);
        EXPECT_EQ(m_op->m_previousObjectState, 11);
    }
    // Checked once after both cases: neither pick may have set a colour or left a step to undo.
    EXPECT_EQ(empty->m_transparent, -1);
    EXPECT_FALSE(m_doc->m_undoManager && m_doc->m_undoManager->CanUndo());
}

} // namespace
