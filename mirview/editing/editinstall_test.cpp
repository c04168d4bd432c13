// The real start-up joins the caret and the operation object to the slots other subsystems
// declare for them.
#include "editing/editinstall.h"

#include <gtest/gtest.h>

#include "app/services.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "layout/composer.h"
#include "layout/invalidate.h"
#include "layout/navigation_testdoc.h"
#include "layout/reflow.h"
#include "model/framegeom.h"
#include "view/frameupkeep.h"

TEST(EditingServices, StartUpFillsTheCaretSlotsOfTheOtherSubsystems)
{
    InstallDocumentServices();
    TestDoc t;
    TCPage* page = t.AddPage();
    TCFrame* body = t.AddFrame(page, TCFrame::kBodyText);
    TCLine* first = TestDoc::AddLine(body, QStringLiteral("ab\n"), true, true);
    TCLine* second = TestDoc::AddLine(body, QStringLiteral("cd\n"), true, true);
    TCCaret& caret = *t.doc.m_caret;
    caret.SetPosition(second, 1, TCCaret::kText, false, false);

    // Positions and line editing read and move the document's caret.
    TCLine* line = nullptr;
    int index = 0;
    ASSERT_TRUE(CaretHooks().getPosition);
    CaretHooks().getPosition(t.doc.m_caret, line, index);
    EXPECT_EQ(line, second);
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(FlowServices().caretLine);
    EXPECT_EQ(FlowServices().caretLine(&t.doc), second);
    ASSERT_TRUE(ComposerServices().caretKind);
    EXPECT_EQ(ComposerServices().caretKind(t.doc.m_caret), 1);

    // A caret after a line's paragraph mark goes on to the next line.
    caret.SetPosition(first, 3, TCCaret::kText, false, false);
    ASSERT_TRUE(ComposerServices().caretEndOfLineFixup);
    ComposerServices().caretEndOfLineFixup(t.doc.m_caret, first);
    EXPECT_EQ(caret.m_line, second);
    EXPECT_EQ(caret.m_index, 0);

    // Frame upkeep moves a caret and an anchor off a removed line.
    caret.SetSelection(second, 1, second, 2);
    ASSERT_TRUE(FrameUpkeepServices().moveCaretOffLine);
    FrameUpkeepServices().moveCaretOffLine(&t.doc, second, first);
    EXPECT_EQ(caret.m_line, first);
    EXPECT_EQ(caret.m_anchorLine, first);
    EXPECT_EQ(caret.m_index, 0);

    // The input queue: headless nothing waits; the view's query answers once it is installed.
    ASSERT_TRUE(FlowServices().isUserInputPending);
    EXPECT_FALSE(FlowServices().isUserInputPending());
    EditState().inputPending = [](bool keysOnly) { return !keysOnly; };
    EXPECT_TRUE(FlowServices().isUserInputPending());
    EXPECT_FALSE(ComposerServices().isKeyInputPending());
    EditState().inputPending = nullptr;

    // Frame geometry asks the engine of a view; without one the anchoring finds nothing.
    ASSERT_TRUE(FrameGeomServices().textFrameAt);
    EXPECT_EQ(FrameGeomServices().textFrameAt(page, nullptr, {100, 100}, false, 0), nullptr);
    EXPECT_TRUE(InvalidateServices().lastRepaintLine);
    EXPECT_TRUE(FlowServices().invalidateFrameArea);
    EXPECT_TRUE(FlowServices().computeLayoutExtent);
}
