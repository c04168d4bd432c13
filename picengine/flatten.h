// Flattening of ellipses, arcs and pies into integer point lists, for the metafile transform that
// cannot turn or shear these shapes as they are: a control polygon on the circle at a fixed
// angular step, flattened as a quadratic B-spline. Angles are radians counterclockwise with y up;
// the points are for a y axis pointing down.
#pragma once

#include <vector>

#include <QPoint>

struct tagRECT32;

namespace pic {

using PointList = std::vector<QPoint>;

// The ellipse inscribed in the box; empty when the larger half-size is below 1.
PointList EllipsePolygon(const tagRECT32& box);
PointList CirclePolygon(int radius);
// A quarter ellipse from first to second, about the corner of their box that their direction picks.
PointList QuarterArcPolyline(const QPoint& first, const QPoint& second);
// A circular slice about centre from the start point's direction to the end point's.
PointList PiePolygon(const QPoint& start, const QPoint& end, const QPoint& centre);
PointList ArcPoints(int radius, double start, double end, bool pie);
// Control points of a closed ellipse (n 0 means 12), appended to list.
void ClosedControlPolygon(PointList& list, int rx, int ry, int n);
void ArcControlPolygon(PointList& list, int rx, int ry, double start, double end, bool pie);
PointList OpenBSplinePoints(const PointList& control);
PointList ClosedBSplinePoints(const PointList& control);
PointList QuadraticSegmentPoints(const QPoint& a, const QPoint& b, const QPoint& c);
// Degrees in [0, 360) of the direction from (x0, y0) to (x1, y1), y up.
double DirectionAngle(int x0, int y0, int x1, int y1);
double DirectionAngleRadians(int x0, int y0, int x1, int y1);

} // namespace pic
