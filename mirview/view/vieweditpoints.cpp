/*
 * Ties one command's action to its menu state; both look up the view's document and editing state
 * afresh on every call.
 */
#include "view/vieweditpoints.h"

#include "docfile/zeldoc.h"
#include "editing/handleedit.h"
#include "editing/zelop.h"
#include "framework/ui/command.h"
#include "view/zelview.h"

// Both handlers hold the view by reference, so it must outlive their use in the map.
void AddEditPointCommands(CZelView& view, fw::ui::CommandMap& map)
{
    map.On(4510, [&view](int) {
        TCZelOp* op = view.GetZelOp();
        CZelDoc* doc = view.GetDocument();
        if (!op || !doc || (doc->m_flags & CZelDoc::kReadOnly))
            return;
        op->m_mouseMode = 0;
        fw::DC* dc = op->GetViewDC();
        StartEditPoints(*op, dc);
        op->ReleaseViewDC(dc);
    });
    map.OnUpdate(4510, [&view](fw::ui::CmdUI& ui) {
        const TCZelOp* op = view.GetZelOp();
        const CZelDoc* doc = view.GetDocument();
        ui.Enable(op && doc && !(doc->m_flags & CZelDoc::kReadOnly) && CanStartEditPoints(*op));
        // A null op gives 0; object state 5 with a nonzero mouse mode also stays unchecked.
        ui.SetCheck(op && op->m_mouseMode == 0 && op->m_objectState == 5 ? 1 : 0);
    });
}
