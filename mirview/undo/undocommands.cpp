#include "undo/undocommands.h"

#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "undo/undo_p.h"
#include "undo/undomanager.h"

namespace {

// Busy mark and wait cursor for the length of the command; the focus goes back to the view
// unless the command ended on a failed replay.
class CommandScope {
public:
    explicit CommandScope(TCViewInterface* view) : m_view(view)
    {
        if (m_view)
            m_view->SetBusy(true);
    }
    ~CommandScope()
    {
        if (m_view && m_focus)
            m_view->SetFocus();
        if (m_view)
            m_view->SetBusy(false);
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;
    void KeepFocus() { m_focus = false; }

private:
    TCViewInterface* m_view;
    bool m_focus = true;
};

// The caret goes to the anchor of the first selected frame when that frame sits in the text.
void CaretToSelectedAnchor(TCZelOp* op)
{
    CZelDoc* doc = op->GetDocument();
    TCSelectionSet* selection = op->GetSelection();
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    TCFrame* frame = selection ? selection->GetFirstFrame() : nullptr;
    if (!caret || !frame || ((frame->m_flags >> 8) & 0x03) == 0)
        return;
    TCPosition position;
    if (FindFramePosition(doc, frame->m_id, position, 0x31F0300) && position.GetLine())
        caret->SetPosition(position.GetLine(), position.GetIndex(), TCCaret::kObjects, false, true);
}

int Run(TCZelOp* op, bool redo)
{
    if (!op)
        return 0;
    TCUndoManager* undo = op->GetUndoManager();
    CommandScope scope(op->GetView());
    if (!undo || !(redo ? undo->CanRedo() : undo->CanUndo()))
        return 0;
    undo_p::WaitCursor wait;
    const int command = redo ? undo::kEditRedo : undo::kEditUndo;
    if (!redo && UndoServices().completeImeComposition)
        UndoServices().completeImeComposition(*op);
    const int picked = undo->GetListSelectionCount(command);
    int calls = 0;
    do {
        if (!(redo ? undo->Redo(op) : undo->Undo(op))) {
            // No record may refer to a state that no longer exists.
            undo->Clear();
            scope.KeepFocus();
            return 0;
        }
    } while (++calls < picked);
    undo->ResetListSelection(command);
    CaretToSelectedAnchor(op);
    if (redo)
        if (TCCaret* caret = op->GetDocument() ? op->GetDocument()->m_caret : nullptr)
            caret->SkipFieldEnd();
    return 1;
}

bool CanRun(const TCZelOp* op, bool redo)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCUndoManager* undo = op ? op->GetUndoManager() : nullptr;
    if (!doc || !undo || (doc->m_flags & CZelDoc::kReadOnly))
        return false;
    return (redo ? undo->CanRedo() : undo->CanUndo()) != 0;
}

} // namespace

int RunEditUndo(TCZelOp* op) { return Run(op, false); }
int RunEditRedo(TCZelOp* op) { return Run(op, true); }
bool CanRunEditUndo(const TCZelOp* op) { return CanRun(op, false); }
bool CanRunEditRedo(const TCZelOp* op) { return CanRun(op, true); }
