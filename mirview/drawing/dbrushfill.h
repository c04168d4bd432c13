// The fill renderers of the fill attribute: a brush with its fill operations (solid, translucent
// and pattern fills, the four gradient families, grouped outlines). Renderers work on their own
// copy of the attribute (working colour lists, the step count of the last gradient).
#pragma once

#include <cstdint>

#include <QPainterPath>

#include "drawing/dbrush.h"
#include "model/modeltypes.h"

namespace fw {
class DC;
}
struct tagSHAPEDESC;

class TCDBrushFill : public TCDBrush {
public:
    TCDBrushFill() = default;
    explicit TCDBrushFill(const TCDBrush& brush) : TCDBrush(brush) {}

    // Steps per colour segment and band width for a segment of that length (device units).
    void CalcGradientSteps(int32_t length, int32_t& steps, int32_t& bandWidth);
    // The colours the current fill kind draws, into the working list.
    void BuildWorkColors();
    void FillPolygon(fw::DC& dc, const TPoint* points, int count, tagSHAPEDESC* desc);
    void FillRect(fw::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void FillPolyPolygon(fw::DC& dc, const TPoint* points, const int32_t* counts, int polygonCount, int alternate,
                         int passValue, tagSHAPEDESC* desc);
    void RenderPolygons(fw::DC& dc, const TPoint* points, const int32_t* counts, int polygonCount, int passValue,
                        tagSHAPEDESC* desc);
    // Fill kind 1: solid colours with opacity and 8x8 patterns.
    void DrawPatternFill(fw::DC& dc, const TPoint* points, const int32_t* counts, int polygonCount, int passValue,
                         const tagSHAPEDESC* desc);
    // The gradient families: 0 linear, 1 rectangular, 2 radial, 3 conic.
    // boxOverride fixes the fill box (grouped outlines share one box across their groups).
    void DrawGradient(int family, fw::DC& dc, const TPoint* points, const int32_t* counts, int polygonCount,
                      const tagSHAPEDESC* desc, const TRect* boxOverride = nullptr);
    // Grouped outlines (text art): each group is clipped and filled on its own, holes and all.
    // groupEnds[g] is one past the last polygon of group g.
    void FillOutlineGroups(fw::DC& dc, const int32_t* groupEnds, int groupCount, const TPoint* points,
                           const int32_t* counts, int polygonCount, int alternate, int passValue);
    // Adds the figure of an auto-shape's typed outline (the description's points) that starts at
    // index: lines, runs of curve points as cardinal splines, a close mark closing it. index moves
    // past the figure; 1 when every point is used.
    static int AddCurvePath(QPainterPath& path, int& index, const tagSHAPEDESC& desc);
    // Whether the description carries an auto-shape's outline, and that outline as a path.
    static bool HasShapeOutline(const tagSHAPEDESC* desc);
    static QPainterPath ShapeOutlinePath(const tagSHAPEDESC& desc);
    static void FillSolidPolygons(fw::DC& dc, uint32_t colour, const TPoint* points, const int32_t* counts,
                                  int polygonCount);

};
