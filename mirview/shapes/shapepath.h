// Writing the point lists of the auto-shape builders: move, line, curve and closing points and
// the arcs of the arc generator, into one path of a design grid. The families then scale the
// grid onto the frame.
#pragma once

#include "shapes/template.h"

class TCShapePathWriter {
public:
    explicit TCShapePathWriter(TCShapePath& path) : m_path(path) {}

    void M(int32_t x, int32_t y) { Add(x, y, 6); }
    void L(int32_t x, int32_t y) { Add(x, y, 2); }
    void C(int32_t x, int32_t y) { Add(x, y, 4); }
    void Z(int32_t x, int32_t y) { Add(x, y, 1); }
    void M(const TPoint& p) { Add(p.x, p.y, 6); }
    void L(const TPoint& p) { Add(p.x, p.y, 2); }
    void C(const TPoint& p) { Add(p.x, p.y, 4); }
    void Z(const TPoint& p) { Add(p.x, p.y, 1); }
    // Arcs with whole-degree angles (d x 6.283185307 / 360) and the 15-degree step.
    void Arc(int32_t cx, int32_t cy, double r, int from, int to, double xs = 1, double ys = 1);
    void ArcCw(int32_t cx, int32_t cy, double r, int from, int to, double xs = 1, double ys = 1);
    // Arcs with angles in radians.
    void ArcRad(int32_t cx, int32_t cy, double r, double from, double to, double xs = 1, double ys = 1);
    void ArcCwRad(int32_t cx, int32_t cy, double r, double from, double to, double xs = 1, double ys = 1);

    static constexpr double kArcStep = 0.2617995;
    static double Degrees(int d) { return d * 6.283185307 / 360; }

private:
    void Add(int32_t x, int32_t y, uint8_t type)
    {
        m_path.points.push_back({x, y});
        m_path.types.push_back(type);
    }
    TCShapePath& m_path;
};
