// Plane geometry on integer coordinates for the drawing objects, the auto-shapes, the pen and fill
// code, connectors and text art: angles and rotation of points, control polygons of circles,
// ellipses, arcs and pie wedges for the quadratic B-spline curves, curve evaluation, line
// intersection, the bounds of a wide-pen polyline, outline transforms for text art, the 8 x 8
// fill-pattern rows, dash patterns and round joins. Coordinates are whatever unit the caller works
// in; y grows downwards, while angles turn counter-clockwise as seen on screen. Stateless but for
// the two helper records; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/modeltypes.h"

namespace fw {
struct GpPen;
}

// Decimal constants of the curves; not exact multiples of pi, and the stored shapes rely on them.
constexpr double kHalfPi = 1.57079632675;
constexpr double kPi = 3.1415926535;
constexpr double kThreeHalvesPi = 4.71238898025;
constexpr double kTwoPi = 6.283185307;
constexpr double kDegreesToRadians = 0.017453292519444445;
constexpr double kRadiansToDegrees = 57.29577951308;

// A floating value as a coordinate, truncated toward zero and held inside 32 bits (a damaged
// file's coordinates must not make the conversion undefined); NaN gives 0.
int32_t TruncToInt(double v);
// Rounded with halves away from zero, held inside 32 bits.
int32_t RoundToInt(double v);
// Midpoint halved toward minus infinity (the flattener and the outlines).
inline int32_t FloorMid(int32_t a, int32_t b) { return int32_t((int64_t(a) + b) >> 1); }
inline TPoint FloorMid(const TPoint& a, const TPoint& b) { return {FloorMid(a.x, b.x), FloorMid(a.y, b.y)}; }
// Midpoint halved toward zero (the B-spline helpers).
inline int32_t TruncMid(int32_t a, int32_t b) { return int32_t((int64_t(a) + b) / 2); }
inline TPoint TruncMid(const TPoint& a, const TPoint& b) { return {TruncMid(a.x, b.x), TruncMid(a.y, b.y)}; }

// Angle of the vector from (x1, y1) to (x2, y2) in degrees, 0 <= a < 360, y taken as pointing up.
double GetLineAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
inline double GetLineAngle(const TPoint& a, const TPoint& b) { return GetLineAngle(a.x, a.y, b.x, b.y); }
// The point turned about (cx, cy) counter-clockwise on screen by the angle in degrees.
TPoint RotatePoint(int32_t cx, int32_t cy, int32_t px, int32_t py, double angle);
inline TPoint RotatePoint(const TPoint& c, const TPoint& p, double angle) { return RotatePoint(c.x, c.y, p.x, p.y, angle); }
// Intersection of line p1p2 with line p3p4 (the mean of the four points when a line is a point).
TPoint IntersectLines(const TPoint& p1, const TPoint& p2, const TPoint& p3, const TPoint& p4);
TPoint IntersectLines(const TPoint line1[2], const TPoint line2[2]);

// Control polygons (relative to the centre (0, 0), y negated so that positive angles go up).
// A full circle's, circumscribed so that its edge midpoints lie on the circle.
std::vector<TPoint> BuildCirclePolygon(int32_t radius);
// A full ellipse's with semi-axes a and b and n sides (0 for the default 12).
void BuildEllipsePolygon(std::vector<TPoint>& list, int32_t a, int32_t b, int n);
// A circular pie wedge's from start to end (radians): the arc's control points, then (0, 0).
std::vector<TPoint> BuildArcPolygon(int32_t radius, double start, double end);
// An elliptic pie wedge's (n sides for the full turn, 0 for 12).
void BuildPiePolygon(std::vector<TPoint>& list, int32_t a, int32_t b, double start, double end, int n);
// Dense points along an elliptic arc, ended by (0, 0); the first form advances an end that is not
// beyond the start by a full turn.
std::vector<TPoint> BuildDenseArcPoints(int32_t a, int32_t b, double* start, double* end);
void BuildArcPoints(std::vector<TPoint>& list, int32_t a, int32_t b, double start, double end);

// Evaluation of Bezier segments of one degree into points.
class TCBezierEvaluator {
public:
    // 1 after evaluation into m_points, 0 when the count does not fit the degree (nothing added).
    int Evaluate(const TPoint* controls, bool fixedSteps);
    int EvaluateSegments(const TPoint* controls, int count, int degree);
    // De Casteljau over the blend buffer with weights a and b; the curve point ends in entry 0.
    void Blend(float a, float b, int n);

    int32_t m_degree = 2;
    int32_t m_count = 3;
    int32_t m_steps = 32;
    std::vector<TPoint> m_points;

private:
    float m_blend[8][2] = {};
};

std::vector<TPoint> EvaluateQuadraticBezier(const TPoint controls[3]);
// The open quadratic B-spline through a control polygon (starts at the first point, ends at the
// last); fewer than three points come back unchanged.
std::vector<TPoint> BuildOpenSplinePoints(const std::vector<TPoint>& controls);
std::vector<TPoint> BuildOpenSplinePoints(const TPoint* controls, size_t count);
// The closed quadratic B-spline; fewer than three points come back unchanged.
std::vector<TPoint> BuildClosedSplinePoints(const std::vector<TPoint>& controls);
std::vector<TPoint> BuildClosedSplinePoints(const TPoint* controls, size_t count);
std::vector<TPoint> JoinPointArrays(std::vector<TPoint> first, const std::vector<TPoint>& second);
void ReversePoints(std::vector<TPoint>& points);
void ReversePoints(TPoint* points, size_t count);

// The box of the points, however few (none gives (0, 0, 0, 0)).
TRect BoxOfPoints(const TPoint* points, size_t count);
// Bounding rectangle of the points; fewer than two give (0, 0, 0, 0).
TRect GetPointsBounds(const TPoint* points, size_t count);
// Bounding rectangle of the closed polyline drawn with a pen of that width; no points give
// (-1, -1, -1, -1).
TRect GetStrokeBounds(const TPoint* points, size_t count, int32_t penWidth);
inline TRect GetStrokeBounds(const std::vector<TPoint>& points, int32_t penWidth)
{
    return GetStrokeBounds(points.data(), points.size(), penWidth);
}
void ExtendBoundsByJoin(const TPoint& prev, const TPoint& cur, const TPoint& next, int32_t penWidth, TRect& rect);
void ExtendBoundsBySegment(const TPoint& start, const TPoint& end, int32_t penWidth, TRect& rect);

// Turns (about the centre of the points' bounds) and flips text-art outline points in place.
void TransformOutlinePoints(std::vector<TPoint>& points, double angle, bool flipVertical, bool flipHorizontal);
// A text outline as it is drawn: unchanged, or, with the frame flag, followed by a rectangle
// around it (10 units out) so that alternate filling shows the text as holes. Returns the type
// bytes of the list.
std::vector<uint8_t> FrameOutlinePath(std::vector<TPoint>& out, const TPoint* points, const uint8_t* types,
                                      size_t count, bool frameFlag);

// Eight 16-bit rows of a monochrome 8 x 8 pattern brush (the row in the low byte, most significant
// bit leftmost); printers take lighter greys for the first patterns. An index outside the table
// gives the solid pattern.
std::array<uint16_t, 8> GetFillPatternBits(int8_t index, bool printing);

double EllipseXAtY(double a, double b, double y);
double EllipseYAtX(double a, double b, double x);

// A GDI+ pen and the status of the last call on it.
struct TCGdiPlusPenHolder {
    fw::GpPen* pen = nullptr;
    int status = 0;
};
// Line styles 1 to 5 as dash patterns in pen widths; other styles leave the pen alone.
void SetGdiPlusDashPattern(int style, TCGdiPlusPenHolder& holder);
// Whether the auto-shape code strokes with round joins.
int UsesRoundLineJoin(int shapeCode);

// Scales text-art contours about one centre, fixed once for a whole text or taken per contour.
class TCContourScaler {
public:
    TCContourScaler() = default;
    // keep 0 takes the middle of the held points as the centre; the centre is fixed either way.
    int FixCentre(int keep);
    void ScalePoints(TPoint* points, size_t count, float factor);

    std::vector<TPoint> m_points;
    std::vector<TPoint> m_second;
    int32_t m_centreX = 0;
    int32_t m_centreY = 0;
    int32_t m_reserved = 0;
    int32_t m_centreFixed = 0;
};
