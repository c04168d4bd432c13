// The seven basic drawing objects: line, rectangle, rounded rectangle, arc, pie, ellipse and
// polygon. They add no stored data to TCDrawObj; each fixes its kind, clones as its own class,
// gives its typed path, and (but for lines and rounded rectangles) shapes itself from dragged
// points.
#pragma once

#include "drawing/drawobj.h"

class TCDrawLine : public TCDrawObj {
public:
    TCDrawLine() { m_kind = kLine; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawLine>(); }
    // The band along the line alone: no saved attributes, no frame-rectangle update.
    int HitTest(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame) override;
    // A line draws itself directly (shadow, body, arrowheads) rather than through prepared
    // outlines: Draw from its own points in device units, DrawWithMode from document units at the
    // context's zoom.
    void Draw(fw::DC& dc, int unused, tagSHAPEDESC* desc) override;
    bool DrawWithMode(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, int mode,
                      tagSHAPEDESC* desc = nullptr) override;
    void DrawLineWithAttributes(fw::DC& dc, std::vector<TPoint>& points, TCDPen& pen, const TCDBrush& fill,
                                TCDShade& shade);
    void DrawLineShadow(fw::DC& dc, std::vector<TPoint>& points, const TCDPen& pen, const TCDShade& shade);
    void DrawLineBody(fw::DC& dc, std::vector<TPoint>& points, const TCDPen& pen);
    // While a compound line is stroked: its gaps are left unpainted.
    int32_t m_lineValue = 0;
};

class TCDrawRectangle : public TCDrawObj {
public:
    TCDrawRectangle() { m_kind = kRectangle; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawRectangle>(); }
    void CreateFromDrag(const std::vector<TPoint>& p) override;
    void GetPath(TCTypedPath& path) override { GetRectPath(path); }
};

class TCDrawRoundRect : public TCDrawObj {
public:
    TCDrawRoundRect() { m_kind = kRoundRect; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawRoundRect>(); }
    // As the rectangle's, run backwards when the shape is mirrored.
    void GetPath(TCTypedPath& path) override;
};

class TCDrawArc : public TCDrawObj {
public:
    TCDrawArc() { m_kind = kArc; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawArc>(); }
    void CreateFromDrag(const std::vector<TPoint>& p) override;
    void GetPath(TCTypedPath& path) override { GetArcPath(path); }
};

class TCDrawPie : public TCDrawObj {
public:
    TCDrawPie() { m_kind = kPie; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawPie>(); }
    void CreateFromDrag(const std::vector<TPoint>& p) override;
    void GetPath(TCTypedPath& path) override { GetArcPath(path); }
};

class TCDrawEllipse : public TCDrawObj {
public:
    TCDrawEllipse() { m_kind = kEllipse; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawEllipse>(); }
    void CreateFromDrag(const std::vector<TPoint>& p) override;
    void GetPath(TCTypedPath& path) override { GetEllipsePath(path); }
};

class TCDrawPoly : public TCDrawObj {
public:
    TCDrawPoly() { m_kind = kPoly; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawPoly>(); }
    void CreateFromDrag(const std::vector<TPoint>& p) override { SetAsPoly(p); }
    void GetPath(TCTypedPath& path) override { GetPolyPath(path); }
};
