/*
 * Connects the tables that other subsystems call with the operation object's mouse, page and
 * visibility functions. The entries capture nothing: the operation object comes as an argument or,
 * for visibility, from the document, and the hit record and handle size are read at the time of
 * the call. Installing again simply replaces the entries.
 */
#include "editing/inputinstall.h"

#include "editing/editservices.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/objectmouse.h"
#include "editing/zelop.h"
#include "model/framegeom.h"
#include "tableedit/tableservices.h"
#include "view/frametext.h"

void InstallInputServices()
{
    TCEditingServices& edit = EditingServices();
    edit.ensureCaretVisible = [](TCZelOp& op, TCLine* line, int index, int code, int flag) {
        op.EnsureCaretVisible(line, index, code, flag);
    };
    edit.pageFromPoint = [](TCZelOp& op, QPoint device, bool onScreenOnly) {
        return op.FindPageAtPoint(device, onScreenOnly);
    };
    edit.frameFromPoint = [](TCZelOp& op, QPoint device, TCPage*& page) -> TCFrame* {
        // page is set even when no frame is hit; off any page both results are null.
        page = op.FindPageAtPoint(device, true);
        return page ? op.FrameFromPoint(device, true) : nullptr;
    };
    edit.hitTolerance = [](TCZelOp&) { return int32_t(LastHandleSize().pageUnits); };
    edit.lastMousePoint = [](TCZelOp&, QPoint& device) {
        // A hit record with message 0 holds no point, so device is left as it was.
        if (!MouseHit().message)
            return false;
        device = MouseHit().device;
        return true;
    };
    edit.forgetMousePoint = [](TCZelOp&) { MouseHit().Reset(); };
    // Object mode with the mouse.
    TCInputServices& input = InputServices();
    input.objectMouse = [](TCZelOp& op, TCMouseHit& hit) { op.OnObjectMouse(hit); };
    input.dragGuideLine = [](TCZelOp& op, TCMouseHit& hit) { op.DragGuideLine(hit); };
    edit.trackedEdges = [](TCZelOp&, bool horizontal, int& leading, int& trailing, int& anchor) {
        return GetTrackedEdges(horizontal, leading, trailing, anchor);
    };
    TableManagerServices().beginTableTool = [](TCZelOp& op) { op.BeginTableTool(); };
    FrameGeomServices().selectionHandleSize = [] { return int32_t(LastHandleSize().pageUnits); };
    ViewAreaServices().getRectVisibility = [](CZelDoc* doc, TCPage* page, const TRect& rect) {
        // A document without a view engine answers 0.
        TCZelOp* op = GetFirstViewEngine(doc);
        return op ? op->GetRectVisibility(page, rect) : 0;
    };
}
