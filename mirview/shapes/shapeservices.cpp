/*
 * Connects the frame geometry and text flow services to the auto-shapes. Each callback finds the
 * frame's shape through ShapeOf and answers false, an empty list or no action when there is none.
 */
#include "shapes/shapeservices.h"

#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framegeom.h"
#include "shapes/template.h"

namespace {

// Null both for a null frame and for a graphic of another class, so callers need only one test.
TCTemplate* ShapeOf(TCFrame* frame)
{
    return frame ? dynamic_cast<TCTemplate*>(frame->GetGrapAtt()) : nullptr;
}

} // namespace

void InstallShapeServices()
{
    TCFrameGeomServices& g = FrameGeomServices();
    g.shapeBounds = [](TCFrame& frame, int mode, TRect& out) {
        TCTemplate* shape = ShapeOf(&frame);
        if (!shape)
            return false;
        shape->GetDrawBounds(out, mode);
        return true;
    };
    g.shapeOutlinePoints = [](TCFrame& frame) {
        TCTemplate* shape = ShapeOf(&frame);
        return shape ? shape->m_outline.points : std::vector<TPoint>{};
    };
    TCFlowServices& f = FlowServices();
    // The insets of the shape laid out to the frame's current size.
    f.computeTextInsets = [](TCFrame* frame, const TRect&, TRect& insets) {
        TCTemplate* shape = ShapeOf(frame);
        if (!shape)
            return false;
        // The layout has to come first, because the insets are read from the shape as it then
        // stands.
        shape->ResizeAndFollow(*frame, {0, 0, frame->m_rect.Width(), frame->m_rect.Height()}, 0);
        insets = shape->GetTextInsets();
        return true;
    };
    f.resizeShapeToRect = [](TCFrame* frame, const TRect& rect) {
        if (TCTemplate* shape = ShapeOf(frame))
            shape->ResizeAndFollow(*frame, rect, 0);
    };
}
