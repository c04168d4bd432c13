// The property sheet of the selected drawing object: whether it can run, and running it on a
// copy of the object's graphic attributes. The sheet itself belongs to the formatting dialogs and
// runs through the dialog runner; until it is registered the runner answers Cancel.
#include "editing/objectprops.h"

#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "editing/zelop.h"
#include "framework/ui/dialogrunner.h"
#include "model/frame.h"
#include "undo/undomanager.h"

namespace {

// The one selected frame's drawing object when the sheet applies to it: a rectangle, rounded
// rectangle or ellipse frame holding a drawing object that is no polygon.
TCDrawObj* SheetObject(const TCSelectionSet* selection)
{
    TCFrame* frame = selection && selection->GetCount() == 1 ? selection->GetFirstFrame() : nullptr;
    if (!frame || (frame->m_type != TCFrame::kRectangle && frame->m_type != TCFrame::kRoundRect
                   && frame->m_type != TCFrame::kEllipse))
        return nullptr;
    auto* object = dynamic_cast<TCDrawObj*>(frame->GetContent());
    return object && object->GetKind() != TCDrawObj::kPoly ? object : nullptr;
}

} // namespace

bool TCZelOp::CanRunObjectPropertiesDialog() const { return SheetObject(GetSelection()) != nullptr; }

void TCZelOp::RunObjectPropertiesDialog()
{
    TCDrawObj* object = SheetObject(GetSelection());
    if (!object || !m_document)
        return;
    TCObjectSheetRecord record;
    object->GetGrapAtt(record.attributes);
    if (fw::ui::RunDialog(TCObjectSheetRecord::kTemplate, record) != fw::IDOK)
        return;
    // The whole frame is kept before the change, with the ends of connectors attached to it.
    if (TCUndoManager* undo = m_document->m_undoManager; undo && undo->m_recording && !TCUndoManager::IsReplaying())
        if (!undo->RecordFrameAnchors(this, GetSelection(), 1))
            undo->Clear();
    object->SetGrapAtt(record.attributes);
    m_document->SetModifiedMark(true);
    m_document->UpdateAllViews(nullptr);
}
