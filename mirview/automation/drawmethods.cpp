// The drawing-object methods: the polygon point list a script builds, the curve flag of a drawing
// object, and a drawing frame placed from three reference points of another word processor's file.
#include <cmath>

#include <QFile>
#include <QTemporaryDir>

#include "automation/families.h"
#include "automation/methodhelpers.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "drawing/geomhelpers.h"
#include "editing/shapecreate.h"
#include "editing/zelop.h"
#include "interchange/drawkeywordreader.h"
#include "drawing/linker.h"
#include "layout/invalidate.h"
#include "layout/textwrap.h"
#include "caret/selectionset.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "table/cellrange.h"

using namespace automation;

namespace {

// The polygon methods act on the active document: without its view nothing changes.
bool ActiveViewThere() { return Resolve(-1).op != nullptr; }

TCFrame* FindFrame(CZelDoc* doc, int32_t id)
{
    TCPosition position;
    return doc && id ? FindDocumentFrameEx(doc, id, position, TCZelOp::kFullSearch) : nullptr;
}

TCDrawObj* DrawingOf(TCFrame* f)
{
    return f && TCFrame::IsDrawingType(f->m_type) ? dynamic_cast<TCDrawObj*>(f->GetContent()) : nullptr;
}

QVariant InitPoly(TC_IF& o, QVariantList&)
{
    if (!ActiveViewThere())
        return Bool(false);
    o.m_polyPoints.clear();
    return Bool(true);
}

QVariant AddPolyPoint(TC_IF& o, QVariantList& a)
{
    if (!ActiveViewThere())
        return Bool(false);
    o.m_polyPoints.emplace_back(I4(a, 0), I4(a, 1));
    return Bool(true);
}

QVariant PolygonCurve(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCFrame* f = FindFrame(r.doc, I4(a, 1));
    TCDrawObj* d = DrawingOf(f);
    if (!d)
        return Long(0);
    d->SetFlagB(1);
    InvalidateFrameArea(r.doc, f);
    return Long(f->m_id);
}

QVariant RotateFromHwp(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCFrame* f = FindFrame(r.doc, I4(a, 1));
    TCDrawObj* d = DrawingOf(f);
    if (!d)
        return Long(0);
    const TPoint p1{I4(a, 2), I4(a, 3)}, p2{I4(a, 4), I4(a, 5)}, p3{I4(a, 6), I4(a, 7)};
    const double width = std::hypot(double(p2.x) - p1.x, double(p2.y) - p1.y);
    const double height = std::hypot(double(p3.x) - p2.x, double(p3.y) - p2.y);
    const double angle = GetLineAngle(p2, p1);
    d->ScaleToRect({0, 0, int32_t(width), int32_t(height)}, false);
    const TRect old = f->m_rect;
    const int32_t dx = old.Width() / 2 - int32_t(width * 0.5);
    const int32_t dy = old.Height() / 2 - int32_t(height * 0.5);
    const TRect placed{old.left + dx, old.top + dy, old.left + dx + int32_t(width), old.top + dy + int32_t(height)};
    f->SetFrameRect(placed, true);
    if (angle != 0.0) {
        f->Rotate(angle, nullptr);
        TRect bounds;
        f->GetCornerBounds(bounds);
        f->SetFrameRect(bounds);
        d->Rotate(angle, nullptr);
    }
    InvalidateFrameArea(r.doc, f);
    return Long(f->m_id);
}

// A drawing described by the private drawing keywords (as the RTF writer writes them), placed at
// the caret's page in the rectangle given as left, top, bottom, right.
QVariant NewDraw(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.op || !r.doc || !r.caret || !r.caret->m_line)
        return Long(0);
    TCPage* page = r.caret->m_line->GetPage();
    TCFrameList* anchored = page ? page->GetAnchoredFrameList() : nullptr;
    if (!anchored)
        return Long(0);
    // The reader reads a file: the text goes into one of a private folder, removed after.
    QTemporaryDir dir;
    if (!dir.isValid())
        return Long(0);
    const QString path = dir.filePath(QStringLiteral("draw.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return Long(0);
        file.write(a.value(5).toString().toUtf8());
    }
    CDrawKeywordReader reader(path);
    reader.Parse();
    std::unique_ptr<TCFrame> frame = reader.CreateFrame(r.doc);
    if (!frame)
        return Long(0);
    const TRect rect{I4(a, 1), I4(a, 2), I4(a, 4), I4(a, 3)};
    frame->SetPage(page, 0);
    frame->SetFrameRect(rect, true);
    const bool guided = std::any_of(std::begin(reader.m_guides), std::end(reader.m_guides),
                                    [](const TPoint& p) { return p.x != 0 || p.y != 0; });
    if (guided)
        frame->SetCorners(reader.m_guides);
    TCFrame* placed = frame.release();
    placed->m_basis = 2;
    placed->InsertAnchorAtCaret(0);
    placed->UpdateRelativeOffset();
    anchored->AddFrame(placed, TCFrame::kNoZOrder);
    InvalidateFrameArea(r.doc, placed);
    ClearUndoHistory(r.doc, r.op);
    return Long(placed->m_id);
}


// The page that holds the caret of a resolved id; null without one.
TCPage* CaretPage(const Resolved& r) { return r.op && r.caret && r.doc ? r.op->GetCurrentPage(false) : nullptr; }

// A new drawing frame goes on top of the page's anchored frames, anchored at the caret and
// placed relative to its anchor paragraph, with the document's wrap side and margins.
bool PlaceDrawingFrame(TCZelOp& op, CZelDoc& doc, TCPage& page, TCFrame& frame)
{
    TCFrameList* anchored = page.GetAnchoredFrameList();
    if (!anchored)
        return false;
    frame.m_basis = 2;
    frame.InsertAnchorAtCaret(0);
    frame.UpdateRelativeOffset();
    anchored->AddFrame(&frame, TCFrame::kNoZOrder);
    frame.m_flags = (frame.m_flags & ~0x30u) | (doc.m_flags & 0x30u);
    frame.m_margins = doc.m_defaultFrameMargins;
    if (frame.m_flags & 0x30u) {
        AddFrameToRunAround(&page, &frame);
        ReflowPageText(&doc, &page);
    }
    return true;
}

// Every view redraws the new frame with a margin round it.
void InvalidateNewFrame(CZelDoc& doc, TCPage& page, const TCFrame& frame)
{
    const TRect r = frame.m_rect;
    InvalidatePageRect(&doc, &page, {r.left - 100, r.top - 100, r.right + 100, r.bottom + 100});
}

// What every creating method does with the frame its creator made: placed, redrawn, selected
// alone, and no undo past it. The frame's id, 0 for none.
QVariant PlaceCreated(const Resolved& r, TCPage* page, TCFrame* frame, bool select)
{
    if (!frame)
        return Long(0);
    if (!PlaceDrawingFrame(*r.op, *r.doc, *page, *frame)) {
        delete frame;
        return Long(0);
    }
    InvalidateNewFrame(*r.doc, *page, *frame);
    if (select) {
        if (TCSelectionSet* selection = r.op->GetSelection()) {
            InvalidateSelectedFrames(r.doc, selection);
            selection->RemoveAll(false);
            selection->AddTail(frame);
        }
    }
    ClearUndoHistory(r.doc, r.op);
    return Long(frame->m_id);
}

using Creator = TCFrame* (*)(TCZelOp&, TCPage*, std::vector<TPoint>&, const TCGrapAtt&);

template <Creator create, int pointCount>
QVariant CreateByPoints(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCPage* page = CaretPage(r);
    if (!page)
        return Long(0);
    std::vector<TPoint> points;
    for (int i = 0; i < pointCount; ++i)
        points.push_back({I4(a, 1 + 2 * i), I4(a, 2 + 2 * i)});
    TCGrapAtt defaults;
    const TCGrapAtt& att = r.doc->GetGrapAtt() ? *r.doc->GetGrapAtt() : defaults;
    return PlaceCreated(r, page, create(*r.op, page, points, att), true);
}

QVariant CreatePoly(TC_IF& o, QVariantList& a)
{
    Resolved r = Resolve(-1);
    const int kind = I2(a, 0);
    TCPage* page = CaretPage(r);
    if (!page || kind < 0 || kind > 3 || o.m_polyPoints.empty())
        return Long(0);
    std::vector<TPoint> points;
    for (const auto& [x, y] : o.m_polyPoints)
        points.push_back({x, y});
    TCGrapAtt defaults;
    const TCGrapAtt& att = r.doc->GetGrapAtt() ? *r.doc->GetGrapAtt() : defaults;
    return PlaceCreated(r, page, CreatePolygonShape(*r.op, page, points, kind & 1, kind & 2, att), true);
}

// A connector between the centres of the first two selected frames, its ends attached to their
// connection points (taken modulo 4). The selection stays as it was.
QVariant LinkFrames(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(-1);
    TCPage* page = CaretPage(r);
    TCSelectionSet* selection = r.op ? r.op->GetSelection() : nullptr;
    const std::vector<TCFrame*> frames = selection ? selection->GetFrames() : std::vector<TCFrame*>{};
    if (!page || frames.size() < 2)
        return Long(0);
    const auto centre = [](const TCFrame* f) {
        return TPoint{(f->m_rect.left + f->m_rect.right) >> 1, (f->m_rect.top + f->m_rect.bottom) >> 1};
    };
    std::vector<TPoint> points{centre(frames[0]), centre(frames[1])};
    TCGrapAtt defaults;
    const TCGrapAtt& att = r.doc->GetGrapAtt() ? *r.doc->GetGrapAtt() : defaults;
    TCFrame* connector = CreateLinkerShape(*r.op, page, points, att);
    if (!connector)
        return Long(0);
    if (auto* linker = dynamic_cast<TCLinker*>(connector->GetContent())) {
        linker->AttachEnd(*frames[0], std::abs(I2(a, 0)) % 4, *connector, 0);
        linker->AttachEnd(*frames[1], std::abs(I2(a, 1)) % 4, *connector, 1);
    }
    return PlaceCreated(r, page, connector, false);
}

const TCFamilyMethod kMethods[] = {
    {"NewDraw", &NewDraw},
    {"InitPoly", &InitPoly},
    {"AddPolyPoint", &AddPolyPoint},
    {"PolygonCurve", &PolygonCurve},
    {"RotateFromHwp", &RotateFromHwp},
    {"Line", &CreateByPoints<&CreateLineShape, 2>},
    {"Rectangle", &CreateByPoints<&CreateRectangleShape, 2>},
    {"RoundRect", &CreateByPoints<&CreateRoundRectShape, 2>},
    {"Arc", &CreateByPoints<&CreateArcShape, 2>},
    {"Pie", &CreateByPoints<&CreatePieShape, 3>},
    {"Ellipse", &CreateByPoints<&CreateEllipseShape, 2>},
    {"LinkFrames2", &CreateByPoints<&CreateLinkerShape, 2>},
    {"CreatePoly", &CreatePoly},
    {"LinkFrames", &LinkFrames},
};

} // namespace

std::span<const TCFamilyMethod> DrawingFamilyMethods() { return kMethods; }
