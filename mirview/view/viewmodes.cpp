#include "view/viewmodes.h"

#include "editing/zelop.h"
#include "pictures/pictureinsert.h"
#include "undo/undorecord.h"
#include "view/zelview.h"

namespace {

// The view an operation object works for; null for a document edited without one.
CZelView* ViewOf(TCZelOp& op) { return dynamic_cast<CZelView*>(op.GetView()); }

void EnterArrowMode(TCZelOp& op)
{
    if (CZelView* view = ViewOf(op))
        view->SetArrowMode();
}

// The caller puts the caret where it belongs right after, so the old one is not restored.
void EnterTextMode(TCZelOp& op)
{
    if (CZelView* view = ViewOf(op))
        view->SetTextMode(0);
}

} // namespace

void InstallViewModeServices()
{
    UndoServices().setArrowMode = EnterArrowMode;
    UndoServices().setTextMode = EnterTextMode;
    PictureInsertServices().setArrowMode = EnterArrowMode;
    PictureInsertServices().setTextMode = EnterTextMode;
}
