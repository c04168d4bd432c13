// TCPathFlattener: turns point paths (optionally with GDI point-type bytes) into figures GDI draws
// directly: plain polylines with curves evaluated (the polyline form), or chains of cubic Bezier
// spans (the Bezier chain), and builds smooth curves through control polygons as quadratic
// B-splines. A short-lived local of the drawing and measuring code; every builder rebuilds it
// whole. Any thread, one object per thread.
#pragma once

#include <cstdint>
#include <vector>

#include "model/modeltypes.h"

// Points with one GDI point-type byte each: 6 move-to, 2 line-to, 4 curve point, bit 0 closes.
struct TCTypedPath {
    std::vector<TPoint> points;
    std::vector<uint8_t> types;
    bool operator==(const TCTypedPath&) const = default;
};

class TCPathFlattener {
public:
    TCPathFlattener() = default;

    // Polyline form of a typed path: PT_BEZIERTO triples are quadratic segments, evaluated.
    void SetPath(const TPoint* points, const uint8_t* types, int n);
    // One open figure holding a copy of the points.
    void SetPolyline(const TPoint* points, int n);
    void SetPolyline(const std::vector<TPoint>& points) { SetPolyline(points.data(), int(points.size())); }
    // Bezier chains of the open or closed quadratic B-spline through control points, one figure;
    // depth is the number of subdivision levels.
    void SetOpenSpline(const TPoint* controls, int n, uint8_t depth);
    void SetClosedSpline(const TPoint* controls, int n, uint8_t depth);
    // Bezier chains of typed paths: PT_BEZIERTO triples as quadratic segments, or PT_BEZIERTO runs
    // as B-splines with explicit closing lines. A path that does not start with a move-to is read
    // as if one stood at its first point.
    void SetBezierPath(const TPoint* points, const uint8_t* types, int n, uint8_t depth);
    void SetSplinePath(const TPoint* points, const uint8_t* types, int n, uint8_t depth);

    // The number of valid points at the start of m_points (the sum of the figure counts).
    int ValidPointCount() const;
    // The points of figure i.
    std::vector<TPoint> Figure(int i) const;

    std::vector<TPoint> m_points;
    std::vector<int32_t> m_figureCounts;
    std::vector<int32_t> m_groupEnds;
    int32_t m_figureCount = 0;
    int32_t m_capacity = 0;
    int32_t m_writeIndex = 0;
    bool m_bezierForm = false;

private:
    void Clear();
    void BuildFigures(const TPoint* points, const uint8_t* types, int n);
    int FlattenFigure(const TPoint* points, const uint8_t* types, int n, int i);
    void AppendBezierTriple(const TPoint triple[3]);
    void AppendQuadraticCurve(const TPoint triple[3]);
    void SubdivideQuadratic(const TPoint& p0, const TPoint& p1, const TPoint& p2, int depth);
    // The figure loop of the two Bezier-chain path builders.
    template <class Figure>
    void ChainFigures(const TPoint* points, const uint8_t* types, int n, Figure figure);
    int BezierPathFigure(const TPoint* points, const uint8_t* types, int n, int i, uint8_t depth);
    int SplinePathFigure(const TPoint* points, const uint8_t* types, int n, int i, uint8_t depth);
    void AppendSplineRun(const std::vector<TPoint>& run, uint8_t depth);
    // Writes at the write index, growing by 20 points when fewer than `room` are left.
    void Write(const TPoint& p, int room);
    void WriteLine(const TPoint& from, const TPoint& to);
};
