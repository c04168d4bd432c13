#include "editing/inputinstall.h"

#include "editing/editservices.h"
#include "editing/mousehit.h"
#include "editing/zelop.h"
#include "model/framegeom.h"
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
        page = op.FindPageAtPoint(device, true);
        return page ? op.FrameFromPoint(device, true) : nullptr;
    };
    edit.hitTolerance = [](TCZelOp&) { return int32_t(LastHandleSize().pageUnits); };
    edit.lastMousePoint = [](TCZelOp&, QPoint& device) {
        if (!MouseHit().message)
            return false;
        device = MouseHit().device;
        return true;
    };
    edit.forgetMousePoint = [](TCZelOp&) { MouseHit().Reset(); };
    FrameGeomServices().selectionHandleSize = [] { return int32_t(LastHandleSize().pageUnits); };
    ViewAreaServices().getRectVisibility = [](CZelDoc* doc, TCPage* page, const TRect& rect) {
        TCZelOp* op = GetFirstViewEngine(doc);
        return op ? op->GetRectVisibility(page, rect) : 0;
    };
}
