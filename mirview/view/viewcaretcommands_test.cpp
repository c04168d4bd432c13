// The view's caret commands on a two-page document in an offscreen view: frame jumps across
// pages, the window's first and last visible lines after a scroll, line ends in and out of the
// block-extension mode, and the block-extension commands.
#include "view/viewcaretcommands.h"

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "caret/caret.h"
#include "caret/caretedit_p.h"
#include "framework/gdi/testing.h"
#include "view/pagedraw.h"
#include "view/viewdoc_testing.h"
#include "view/zelview.h"

namespace {

using caretedit::NextLine;
using caretedit::PrevLine;

class ViewCaretCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        m_env.SetDefaults();
        m_previousEnv = GetAppEnv();
        SetAppEnv(&m_env);
        doc = viewtest::MakeDocument(2);
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->GetBodyPages()->GetSize(), 2);
        view = std::make_unique<CZelView>(doc.get());
        view->show();
        view->resize(640, 480);
        view->OnInitialUpdate();
    }
    void TearDown() override
    {
        view.reset();
        doc.reset();
        SetAppEnv(m_previousEnv);
    }
    TCCaret& Caret() { return *doc->m_caret; }
    TCLine* PageLine(int page, bool last)
    {
        TCFrame* body = doc->GetBodyPages()->GetAt(page)->GetFirstFrame();
        return last ? body->GetLastLine() : body->GetFirstLine();
    }
    // A line's top in client pixels.
    int ClientTop(TCLine* line)
    {
        const QPoint device = view->GetZelOp()->FrameToDeviceXY(line->GetFrame(), TPoint{0, line->GetY()});
        return view->DocToClientPoint(device).y();
    }

    TCAppEnv m_env;
    TCAppEnv* m_previousEnv = nullptr;
    ScopedDrawState m_drawState;
    std::unique_ptr<CZelDoc> doc;
    std::unique_ptr<CZelView> view;
};

TEST_F(ViewCaretCommandTest, FrameJumpsCrossPagesAndEndTheBlockMode)
{
    TCLine* lastOfFirst = PageLine(0, true);
    TCLine* firstOfSecond = PageLine(1, false);
    Caret().SetPosition(firstOfSecond, 3, TCCaret::kText);
    view->GetZelOp()->m_caretKeyFlag = 1;
    ASSERT_TRUE(view->OnCommand(7109));
    EXPECT_EQ(view->GetZelOp()->m_caretKeyFlag, 0);
    EXPECT_EQ(Caret().m_line, lastOfFirst);
    EXPECT_EQ(Caret().m_index, lastOfFirst->GetCharCount() - 1) << "before the paragraph mark";
    EXPECT_EQ(Caret().m_mode, TCCaret::kText);
    ASSERT_TRUE(view->OnCommand(7110));
    EXPECT_EQ(Caret().m_line, firstOfSecond);
    EXPECT_EQ(Caret().m_index, 0);
    ASSERT_TRUE(view->OnCommand(7110)); // no body frame after the last: stays
    EXPECT_EQ(Caret().m_line, firstOfSecond);
}

TEST_F(ViewCaretCommandTest, WindowEdgesTakeTheFirstAndLastLineShowingAtTheCaretsIndex)
{
    const int clientHeight = view->GetClientSize().height();
    view->OnScrollBy(QSize(0, clientHeight * 3 / 2), true);
    // The scroll refreshes the pages on screen: the window now shows the end of page 1 and the
    // top of page 2.
    ASSERT_EQ(view->GetZelOp()->m_firstPageOnScreen, 1);
    ASSERT_EQ(view->GetZelOp()->m_lastPageOnScreen, 2);
    TCLine* start = NextLine(PageLine(0, false));
    for (int command : {7116, 7117}) {
        SCOPED_TRACE(command);
        Caret().SetPosition(start, 7, TCCaret::kText);
        ASSERT_TRUE(view->OnCommand(command));
        TCLine* line = Caret().m_line;
        ASSERT_NE(line, start) << "the start line is scrolled away";
        EXPECT_EQ(Caret().m_index, 7);
        EXPECT_GE(ClientTop(line), 0);
        EXPECT_LT(ClientTop(line), clientHeight);
        // The neighbour on the far side is out of the window.
        TCLine* beyond = command == 7116 ? PrevLine(line) : NextLine(line);
        ASSERT_TRUE(beyond);
        EXPECT_TRUE(ClientTop(beyond) < 0 || ClientTop(beyond) >= clientHeight) << ClientTop(beyond);
    }
    // At the top: the document's first line (an empty paragraph), the index clamped before its
    // paragraph mark.
    view->OnScrollBy(QSize(0, -100000), true);
    Caret().SetPosition(start, 9, TCCaret::kText);
    ASSERT_TRUE(view->OnCommand(7116));
    EXPECT_EQ(Caret().m_line, PageLine(0, false));
    EXPECT_EQ(Caret().m_index, PageLine(0, false)->GetCharCount() - 1);
}

TEST_F(ViewCaretCommandTest, LineEndsMoveOrExtendAndTheBlockCommandsExtend)
{
    // The document opens with an empty paragraph; "Paragraph 1: ..." follows.
    TCLine* line = NextLine(NextLine(PageLine(0, false)));
    Caret().SetPosition(line, 4, TCCaret::kText);
    ASSERT_TRUE(view->OnCommand(7113));
    EXPECT_EQ(Caret().m_mode, TCCaret::kText);
    EXPECT_EQ(Caret().m_index, line->GetCharCount() - 1);
    ASSERT_TRUE(view->OnCommand(7112));
    EXPECT_EQ(Caret().m_index, 0);
    Caret().SetPosition(line, 4, TCCaret::kText);
    view->GetZelOp()->m_caretKeyFlag = 1;
    ASSERT_TRUE(view->OnCommand(7113));
    EXPECT_EQ(view->GetZelOp()->m_caretKeyFlag, 1) << "line ends keep the block mode";
    EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
    EXPECT_EQ(Caret().m_anchorIndex, 4);
    EXPECT_EQ(Caret().m_index, line->GetCharCount() - 1);
    view->GetZelOp()->m_caretKeyFlag = 0;

    // "Paragraph 2: the quick brown fox ...": from index 19 (inside "quick").
    const struct {
        int command;
        TCLine* line;
        int index;
    } cases[] = {
        {4489, line, 17},                     // previous word start
        {4490, line, 23},                     // next word start
        {4491, PrevLine(line), 19},           // up
        {4492, NextLine(line), 19},           // down
        {4493, PageLine(0, false), 0},        // start of the text
        {4494, PageLine(1, true), PageLine(1, true)->GetCharCount() - 1}, // end of the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Caret().SetPosition(line, 19, TCCaret::kText);
        ASSERT_TRUE(view->OnCommand(c.command));
        EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
        const bool forward = c.line == line ? c.index > 19 : c.line->FollowsInChain(line);
        TCLine* moved = forward ? Caret().m_line : Caret().m_anchorLine;
        const int movedIndex = forward ? Caret().m_index : Caret().m_anchorIndex;
        EXPECT_EQ(moved, c.line);
        EXPECT_EQ(movedIndex, c.index);
    }
}

} // namespace
