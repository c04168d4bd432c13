/*
 * Connects frames to their drawing objects by filling the function tables that frames call
 * through. Creation goes from a frame type through one switch, and a type the switch does not know
 * passes on to the content factory registered earlier. Hit tests and arrow bounds start from a
 * frame and reach its object through a checked cast, so a frame with other content answers 0 or
 * false. The fill pass also accepts plain graphic attributes, which it draws through a temporary
 * rectangle.
 */
#include "drawing/drawfactory.h"

#include "drawing/drawbasic.h"
#include "drawing/linker.h"
#include "drawing/texture.h"
#include "model/frame.h"
#include "model/framegeom.h"
#include "layout/glyphrun.h"
#include "shapes/template.h"

std::unique_ptr<TCDrawObj> CreateDrawObjectForFrameType(int frameType)
{
    switch (frameType) {
    case TCFrame::kLine: return std::make_unique<TCDrawLine>();
    case TCFrame::kRectangle: return std::make_unique<TCDrawRectangle>();
    case TCFrame::kRoundRect: return std::make_unique<TCDrawRoundRect>();
    case TCFrame::kEllipse: return std::make_unique<TCDrawEllipse>();
    case TCFrame::kPolygon: return std::make_unique<TCDrawPoly>();
    case TCFrame::kArc: return std::make_unique<TCDrawArc>();
    case TCFrame::kPie: return std::make_unique<TCDrawPie>();
    case TCFrame::kConnector: return std::make_unique<TCLinker>();
    case TCFrame::kTextArt: return std::make_unique<TCTexture>();
    default: return nullptr;
    }
}

void RegisterDrawingFactories()
{
    TCFrameFactories& f = FrameFactories();
    // The earlier factory is copied before its slot is overwritten, and the lambda keeps that
    // copy, so unknown types still reach it. Registering twice would wrap this lambda in a second
    // one.
    TCFrameFactories::ContentFactory others = f.content;
    f.content = [others](int type) -> std::unique_ptr<TCFrameContent> {
        if (std::unique_ptr<TCDrawObj> obj = CreateDrawObjectForFrameType(type))
            return obj;
        return others ? others(type) : nullptr;
    };
    f.shape = [](uint32_t tag) -> std::unique_ptr<TCGrapAtt> { return CreateAutoShapeByFamily(tag); };
    // A drawing frame that lost its object keeps its place as a shape nobody sees.
    f.repairDrawing = [](int32_t width, int32_t height) -> std::unique_ptr<TCFrameContent> {
        auto shape = std::make_unique<TCDrawRoundRect>();
        shape->SetFrameRect({0, 0, width, height});
        shape->SetCornerRadius(0);
        shape->m_pen.m_style = 0;
        shape->SetNoFill(true);
        return shape;
    };
}

void InstallDrawingServices()
{
    TCFrameGeomServices& g = FrameGeomServices();
    // The engine the frame hands on is the view's operation object.
    g.drawObjectHitTest = [](TCFrame& frame, void* engine, TPoint relative) -> int {
        auto* obj = dynamic_cast<TCDrawObj*>(frame.GetContent());
        if (!obj || !engine)
            return 0;
        return obj->HitTest(static_cast<TCZelOp*>(engine), nullptr, relative, &frame);
    };
    g.arrowBounds = [](TCFrame& frame, TRect& out) {
        auto* obj = dynamic_cast<TCDrawObj*>(frame.GetContent());
        // A line needs two points to have an extent; on false, out is left as it came.
        if (!obj || obj->GetPoints().size() < 2)
            return false;
        out = obj->GetLineExtent();
        return true;
    };
    // The fill pass of a frame: the frame has set the pen to none for the call. Text frames'
    // plain graphic attributes fill their box.
    g.drawShapeFill = [](TCFrame& frame, fw::DC& dc, TCDrawContext& ctx) {
        TCGrapAtt* att = frame.GetGrapAtt();
        if (auto* obj = dynamic_cast<TCDrawObj*>(frame.PeekContent()); obj && TCFrame::IsDrawingType(frame.m_type))
            att = obj;
        if (auto* obj = dynamic_cast<TCDrawObj*>(att)) {
            obj->DrawWithMode(dc, frame.m_rect, ctx, 0);
            return;
        }
        if (!att)
            return;
        // The box lives only for this call. Its pen style is cleared after the attributes are set,
        // so that a pen they bring draws no outline, and its points start at (0, 0) because the
        // frame rectangle is passed separately.
        TCDrawRectangle box;
        box.SetGrapAtt(*att);
        box.m_pen.m_style = 0;
        box.SetAsRectangle(TPoint{0, 0}, TPoint{frame.m_rect.Width(), frame.m_rect.Height()});
        box.DrawWithMode(dc, frame.m_rect, ctx, 0);
    };
}
