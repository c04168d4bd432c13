// The view's table-dividing commands (heading rows 4419, split 4416, merge 4417) on a table in a
// document window, through the view's command route.
#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/mainframe.h"
#include "app/satellite_testing.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "caret/caret.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "model/frame.h"
#include "model/line.h"
#include "table/table.h"
#include "table/table_testing.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablechain_testing.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"
#include "view/zelview.h"

namespace {

class ViewTableCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Services and environment are in place before the application core starts, and the frame
        // exists before the document gets its window. The caret is then put at the start of the
        // body, where the tests insert their table.
        InstallDocumentServices();
        env.SetDefaults();
        SetAppEnv(&env);
        app.InitCore({"mirview"});
        frame = std::make_unique<CMainFrame>();
        app.SetMainFrame(frame.get());
        doc = app.GetDocTemplate()->OpenDocumentFile(QString(), true);
        ASSERT_NE(doc, nullptr);
        frame->AddDocumentWindow(doc);
        view = frame->GetActiveView();
        ASSERT_NE(view, nullptr);
        doc->m_caret->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    }
    void TearDown() override
    {
        // A modified document asks to save when it is closed, so the mark is cleared before the
        // windows go. The frame is destroyed before the application exits, and the environment
        // pointer is put back because env ends with the fixture.
        doc->SetModifiedMark(false);
        frame->CloseAllChildren();
        frame.reset();
        app.ExitInstance();
        SetAppEnv(previousEnv);
    }
    void CaretIn(TCTableCell* cell)
    {
        // The current table and the caret are held in different objects, so both are set to the
        // same cell before a command runs.
        TCTableManager* m = view->GetZelOp()->GetTableManager();
        m->SelectTable(cell->GetTable());
        m->m_currentTableId = cell->GetTable()->m_tableId;
        doc->m_caret->SetPosition(cell->GetFrame()->GetFirstLine(), 0, TCCaret::kText);
    }

    fw::TempProfile profile;
    ScopedEnglishStrings strings;
    TCAppEnv env;
    // Read while the fixture is being constructed, which is before SetUp installs env, so it still
    // holds the outer environment.
    TCAppEnv* previousEnv = GetAppEnv();
    CZelApp app;
    std::unique_ptr<CMainFrame> frame;
    CZelDoc* doc = nullptr;
    CZelView* view = nullptr;
    // Declared before promptScope, which keeps its address; members are destroyed in reverse
    // order, so the responder outlives the scope.
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
};

} // namespace

TEST_F(ViewTableCommands, HeadingRowsSplitAndMergeThroughTheCommandRoute)
{
    TCTableInsertion what;
    what.rows = 4;
    what.columns = 3;
    CTable* t = InsertTableAtCaret(view->GetZelOp(), what);
    ASSERT_TRUE(t);
    // Kept to show after the merge that the surviving table is the first one.
    const int32_t id = t->m_tableId;

    CaretIn(tabletest::CellAt(t, 0, 1));
    view->OnCommand(4419);
    EXPECT_EQ(t->m_headingRows, 1) << "the caret's row became the heading row";
    view->OnCommand(4419);
    EXPECT_EQ(t->m_headingRows, 0) << "and the command switches it off again";

    // Row 2 of four is the first row to leave: rows 0 and 1 stay in t, and the other two form the
    // second table.
    CaretIn(tabletest::CellAt(t, 2, 0));
    view->OnCommand(4416);
    auto chains = tabletest::BodyTableChains(doc);
    ASSERT_EQ(chains.size(), 2u) << "split above the caret's row";
    EXPECT_EQ(t->GetRowCount(), 2);
    // An empty result means the check found nothing to report; comparing strings prints its
    // findings when the test fails.
    EXPECT_EQ(tabletest::CheckTableChains(doc).toStdString(), std::string());

    // The caret goes back to the upper table because the merge takes in the one that follows: 2 +
    // 2 rows make 4 again.
    CaretIn(tabletest::CellAt(t, 0, 0));
    view->OnCommand(4417);
    chains = tabletest::BodyTableChains(doc);
    ASSERT_EQ(chains.size(), 1u) << "merged with the table after it";
    EXPECT_EQ(chains.begin()->first, id);
    EXPECT_EQ(t->GetRowCount(), 4);
    EXPECT_EQ(tabletest::CheckTableChains(doc).toStdString(), std::string());
    EXPECT_TRUE(doc->m_undoManager->CanUndo()) << "the table commands are undoable";
}

// A table change is a change of the document: closing it afterwards asks to save.
TEST_F(ViewTableCommands, TableInsertionAndSplitMarkTheDocumentModified)
{
    // The mark is cleared before each step, so that a check cannot pass on the strength of an
    // earlier change. Undoing is a step of its own and must set the mark too.
    doc->SetModifiedMark(false);
    TCTableInsertion what;
    what.rows = 4;
    what.columns = 3;
    CTable* t = InsertTableAtCaret(view->GetZelOp(), what);
    ASSERT_TRUE(t);
    EXPECT_TRUE(doc->IsModified()) << "inserted";
    doc->SetModifiedMark(false);
    CaretIn(tabletest::CellAt(t, 2, 0));
    view->OnCommand(4416);
    EXPECT_TRUE(doc->IsModified()) << "split";
    doc->SetModifiedMark(false);
    EXPECT_EQ(doc->m_undoManager->Undo(view->GetZelOp()), 1);
    EXPECT_TRUE(doc->IsModified()) << "the split undone";
}

// The order commands with the caret in a cell move the caret: 4513 to the row's first cell, 4514
// to the table's first, 4515 to its last, 4516 to the row's last.
TEST_F(ViewTableCommands, TheOrderCommandsInACellMoveTheCaretAlongTheTable)
{
    // Starting from the middle cell of a 3 by 3 table, the four targets differ from the start and
    // from one another, so a mixed-up command or one that does nothing is noticed.
    TCTableInsertion what;
    what.rows = 3;
    what.columns = 3;
    CTable* t = InsertTableAtCaret(view->GetZelOp(), what);
    ASSERT_TRUE(t);
    const struct {
        int command;
        int row, column;
    } cases[] = {{4513, 1, 0}, {4514, 0, 0}, {4515, 2, 2}, {4516, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Each round starts from the middle again, since the previous command has moved the caret.
        CaretIn(tabletest::CellAt(t, 1, 1));
        fw::ui::CmdUI ui(c.command);
        view->OnUpdateCommand(ui);
        EXPECT_TRUE(ui.IsEnabled());
        view->OnCommand(c.command);
        // Lines are compared by pointer: the caret must be on the very first line of the target
        // cell, and at index 0.
        EXPECT_EQ(doc->m_caret->m_line, tabletest::CellAt(t, c.row, c.column)->GetFrame()->GetFirstLine());
        EXPECT_EQ(doc->m_caret->m_index, 0);
        EXPECT_EQ(doc->m_caret->m_mode, TCCaret::kText);
    }
}
