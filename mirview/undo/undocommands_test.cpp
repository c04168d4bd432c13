// The view's Undo and Redo commands: picked counts from the drop-down list, a failed replay that
// empties the history, the enable tests, the busy mark and focus, and the step past a field end.
#include "undo/undocommands.h"

#include <gtest/gtest.h>

#include "app/services.h"
#include "caret/caret.h"
#include "editing/imageview_testing.h"
#include "editing/zelop.h"
#include "layout/navigation_testdoc.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"

namespace {

// A view that notes its busy mark and focus.
class NotingView : public TCImageView {
public:
    using TCImageView::TCImageView;
    void SetBusy(bool busy) override { busyCalls.push_back(busy); }
    void SetFocus() override { ++focus; }
    std::vector<bool> busyCalls;
    int focus = 0;
};

// The body line holds a and b at nodes 0 and 1 and the field's end mark at node 2. The array
// picked plays the drop-down list: slot 1 serves command 57644, slot 0 any other id, and a reset
// writes 0 back. As services is declared before d, it is built first and destroyed after the
// document.
class UndoCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        body = d.AddFrame(d.AddPage(), TCFrame::kBodyText);
        line = TestDoc::AddLine(body, QStringLiteral("ab"), true, true);
        line->GetNodes()->InsertAt(2, MakeCharNode(1, 0, 4, 0x02)); // a field's end mark
        line->GetNodes()->Add(MakeCharNode(10, 0, 0));
        UndoServices().listSelectionCount = [this](int command) { return picked[command == 57644 ? 1 : 0]; };
        UndoServices().resetListSelection = [this](int command) { picked[command == 57644 ? 1 : 0] = 0; };
    }

    // The record is a bare one without payload, so the outcome of a replay hangs on the action id
    // alone: 8560 succeeds without a routine, 8283 fails.
    int Push(uint32_t action)
    {
        std::unique_ptr<TCUndoRecord> r = std::make_unique<TCUndoRecord>();
        return d.doc.m_undoManager->PushAction(action, r);
    }

    TCScopedUndoServices services;
    TestDoc d;
    TCFrame* body = nullptr;
    TCLine* line = nullptr;
    int picked[2] = {0, 0};
};

} // namespace

// Five steps with 3 picked leave 2, and one more undo leaves 1, so 4 stand on the redo side; a
// redo with 2 picked brings those down to 2. The busy mark goes on and off once for the whole
// batch of three, not once a step.
TEST_F(UndoCommands, ThePickedCountReplaysThatManyStepsAndIsReset)
{
    TCZelOp* op = d.doc.GetZelOp();
    NotingView view(*op, 100, 100);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Push(8560), 1);
    picked[0] = 3;
    ASSERT_EQ(RunEditUndo(op), 1);
    EXPECT_EQ(d.doc.m_undoManager->GetUndoCount(), 2);
    EXPECT_EQ(picked[0], 0);
    EXPECT_EQ(view.busyCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(view.focus, 1);
    // Nothing picked: one step.
    ASSERT_EQ(RunEditUndo(op), 1);
    EXPECT_EQ(d.doc.m_undoManager->GetUndoCount(), 1);
    picked[1] = 2;
    ASSERT_EQ(RunEditRedo(op), 1);
    EXPECT_EQ(d.doc.m_undoManager->GetRedoCount(), 2);
    EXPECT_EQ(picked[1], 0);
}

TEST_F(UndoCommands, AFailedReplayEmptiesBothStacksAndDisablesTheCommands)
{
    TCZelOp* op = d.doc.GetZelOp();
    NotingView view(*op, 100, 100);
    // Pushed first, so it lies under the marker step. The first undo moves 8560 to the redo side,
    // which leaves both stacks filled when the failing step is reached.
    ASSERT_EQ(Push(8283), 1); // no routine: its replay fails
    ASSERT_EQ(Push(8560), 1);
    ASSERT_EQ(RunEditUndo(op), 1);
    EXPECT_TRUE(CanRunEditUndo(op));
    EXPECT_TRUE(CanRunEditRedo(op));
    EXPECT_EQ(RunEditUndo(op), 0);
    EXPECT_EQ(d.doc.m_undoManager->GetUndoCount(), 0);
    EXPECT_EQ(d.doc.m_undoManager->GetRedoCount(), 0);
    EXPECT_FALSE(CanRunEditUndo(op));
    EXPECT_FALSE(CanRunEditRedo(op));
    EXPECT_EQ(view.focus, 1); // the failed command leaves the focus alone
    EXPECT_EQ(view.busyCalls.back(), false);
}

TEST_F(UndoCommands, AReadOnlyDocumentDisablesBoth)
{
    TCZelOp* op = d.doc.GetZelOp();
    ASSERT_EQ(Push(8560), 1);
    ASSERT_EQ(RunEditUndo(op), 1);
    ASSERT_EQ(Push(8560), 1);
    ASSERT_EQ(RunEditUndo(op), 1);
    EXPECT_TRUE(CanRunEditRedo(op));
    d.doc.m_flags |= CZelDoc::kReadOnly;
    EXPECT_FALSE(CanRunEditUndo(op));
    EXPECT_FALSE(CanRunEditRedo(op));
    // Taking the flag away is enough to bring Redo back, so the step itself was still there.
    d.doc.m_flags &= ~CZelDoc::kReadOnly;
    EXPECT_TRUE(CanRunEditRedo(op));
    EXPECT_FALSE(CanRunEditUndo(nullptr));
    EXPECT_EQ(RunEditUndo(nullptr), 0);
}

TEST_F(UndoCommands, ARedoThatEndsOnAFieldEndStepsPastIt)
{
    TCZelOp* op = d.doc.GetZelOp();
    TCCaret* caret = d.doc.m_caret;
    caret->SetPosition(line, 2, TCCaret::kText, false, false);
    auto record = std::make_unique<TCUndoCaretRecord>();
    record->m_mode = TCCaret::kText;
    // The record names index 0 while the live caret stands at 2. The undo goes to 0 and has to
    // keep the 2 for the redo.
    ASSERT_NE(record->m_caretKey.Set(&d.doc, body, line, 0), 0);
    // PushAction takes a reference to a base-class pointer, which a pointer to the derived record
    // can't bind to.
    std::unique_ptr<TCUndoRecord> pushed = std::move(record);
    ASSERT_EQ(d.doc.m_undoManager->PushAction(8558, pushed), 1);
    ASSERT_EQ(RunEditUndo(op), 1);
    EXPECT_EQ(caret->m_index, 0);
    ASSERT_EQ(RunEditRedo(op), 1);
    EXPECT_EQ(caret->m_line, line);
    EXPECT_EQ(caret->m_index, 3); // back on the mark, then one node on
}
