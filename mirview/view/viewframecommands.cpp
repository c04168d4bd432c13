#include "view/viewframecommands.h"

#include <memory>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/frameorder.h"
#include "editing/zelop.h"
#include "framework/ui/command.h"
#include "layout/refnodes.h"
#include "model/frame.h"
#include "view/frameupkeep.h"
#include "view/zelview.h"

namespace {

bool Writable(const CZelDoc* doc) { return doc && !(doc->m_flags & CZelDoc::kReadOnly); }

TCSelectionSet* Selection(CZelView* v)
{
    TCZelOp* op = v->GetZelOp();
    return op ? op->GetSelection() : nullptr;
}

// A frame whose text holds a note reference cannot go into a group: its notes would lose the
// page they are numbered on.
bool HoldsNoteReference(CZelDoc* doc, TCFrame* frame)
{
    if (!frame->IsTextBearing() && frame->m_type != TCFrame::kTable)
        return false;
    TCCharNodeArray bookmarks(4), notes(4), objects(4);
    CollectFrameReferenceNodes(doc, frame, &bookmarks, &notes, &objects);
    return notes.GetSize() > 0;
}

bool CanGroup(CZelView* v)
{
    TCSelectionSet* sel = Selection(v);
    CZelDoc* doc = v->GetDocument();
    if (!Writable(doc) || !sel || sel->GetCount() < 2)
        return false;
    for (TCFrame* f : sel->GetFrames())
        if (HoldsNoteReference(doc, f))
            return false;
    return true;
}

bool CanUngroup(CZelView* v)
{
    TCSelectionSet* sel = Selection(v);
    if (!Writable(v->GetDocument()) || !sel)
        return false;
    for (TCFrame* f : sel->GetFrames()) {
        if (!f->IsFloating())
            return false;
        if (f->m_type == TCFrame::kGroup)
            return true;
    }
    return false;
}

bool CanReorder(CZelView* v)
{
    TCSelectionSet* sel = Selection(v);
    if (!Writable(v->GetDocument()) || !sel)
        return false;
    TCFrame* first = sel->GetFirstFrame();
    return first && first->IsFloating();
}

} // namespace

void AddFrameCommands(CZelView& view, fw::ui::CommandMap& m)
{
    using fw::ui::CmdUI;
    CZelView* v = &view;
    m.On(4507, [v](int) {
        TCZelOp* op = v->GetZelOp();
        if (op && CanGroup(v) && GroupFrames(*op))
            ReflowAroundSelectedFrames(v->GetDocument(), op->GetSelection());
    });
    m.OnUpdate(4507, [v](CmdUI& ui) { ui.Enable(CanGroup(v)); });
    m.On(4508, [v](int) {
        TCZelOp* op = v->GetZelOp();
        if (op && CanUngroup(v) && UngroupFrames(*op))
            ReflowAroundSelectedFrames(v->GetDocument(), op->GetSelection());
    });
    m.OnUpdate(4508, [v](CmdUI& ui) { ui.Enable(CanUngroup(v)); });
    m.OnRange(4513, 4516, [v](int id) {
        TCZelOp* op = v->GetZelOp();
        if (!op || !CanReorder(v))
            return;
        switch (id) {
        case 4513: BringToFront(*op); break;
        case 4514: BringForward(*op); break;
        case 4515: SendBackward(*op); break;
        default: SendToBack(*op); break;
        }
    });
    m.OnUpdateRange(4513, 4516, [v](CmdUI& ui) { ui.Enable(CanReorder(v)); });
}
