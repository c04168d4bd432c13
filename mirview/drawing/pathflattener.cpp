/*
 * Turns point and type arrays, or bare control points, into one list of points cut into figures,
 * with the figures gathered into groups. The polyline form appends to m_points and runs curves
 * through TCBezierEvaluator. The chain and spline forms size m_points ahead and fill it through
 * Write at m_writeIndex, giving a start point followed by three points per segment. There m_points
 * can be longer than what was written, so m_figureCounts, not the vector's size, tells which
 * points count. Each Set method clears the earlier result first.
 */
#include "drawing/pathflattener.h"

#include <cmath>

#include "drawing/geomhelpers.h"

namespace {

// The three values are even, so the low bit is free to mark a point that closes its figure. They
// are compared whole: a type of 3 is not kLineTo but falls through to the closing branch.
constexpr uint8_t kMoveTo = 6;
constexpr uint8_t kLineTo = 2;
constexpr uint8_t kCurve = 4;

// Points of the spline builders: 1 + 3 x segments x 2^depth.
int32_t SplineCapacity(int segments, uint8_t depth)
{
    const double leaves = std::pow(2.0, double(depth));
    // Two segments at depth 3 give 2 * 8 * -3 = -48 and so 49 points: the start and three for each
    // of 16 leaves.
    return TruncToInt(1 - std::trunc(double(segments) * leaves * -3));
}

} // namespace

void TCPathFlattener::Clear()
{
    m_points.clear();
    m_figureCounts.clear();
    m_groupEnds.clear();
}

// Sums the figure lengths in 64 bits and caps the sum at the stored points. Spare slots left by
// the chain builders are not counted.
int TCPathFlattener::ValidPointCount() const
{
    int64_t sum = 0;
    for (int32_t c : m_figureCounts)
        sum += c;
    return int(std::min<int64_t>(sum, int64_t(m_points.size())));
}

// Finds the figure's start by adding up the lengths before it and returns a copy. An index out of
// range, or a length reaching past the stored points, gives an empty vector.
std::vector<TPoint> TCPathFlattener::Figure(int i) const
{
    size_t at = 0;
    for (int k = 0; k < i && size_t(k) < m_figureCounts.size(); ++k)
        at += size_t(m_figureCounts[size_t(k)]);
    if (i < 0 || size_t(i) >= m_figureCounts.size() || at + size_t(m_figureCounts[size_t(i)]) > m_points.size())
        return {};
    return std::vector<TPoint>(m_points.begin() + std::ptrdiff_t(at),
                               m_points.begin() + std::ptrdiff_t(at + size_t(m_figureCounts[size_t(i)])));
}

// ---- polyline form ------------------------------------------------------------------------

void TCPathFlattener::SetPath(const TPoint* points, const uint8_t* types, int n)
{
    Clear();
    BuildFigures(points, types, n);
}

void TCPathFlattener::SetPolyline(const TPoint* points, int n)
{
    Clear();
    if (points && n > 0)
        m_points.assign(points, points + n);
    m_figureCounts = {std::max(n, 0)};
    // Group ends are exclusive figure indexes: 1 means the group holds figure 0 alone.
    m_groupEnds = {1};
    m_figureCount = 1;
}

void TCPathFlattener::BuildFigures(const TPoint* points, const uint8_t* types, int n)
{
    m_figureCount = 0;
    int i = 0;
    while (i < n) {
        const size_t before = m_points.size();
        // Each call consumes at least one point, since a move-to only returns early once another
        // was seen. That ends the loop and keeps types[i - 1] in range.
        i = FlattenFigure(points, types, n, i);
        m_figureCounts.push_back(int32_t(m_points.size() - before));
        // A closed figure ends the group. An open figure followed by a closed one gives a single
        // group end of 2.
        if (types[i - 1] & 1)
            m_groupEnds.push_back(int32_t(m_figureCounts.size()));
        ++m_figureCount;
    }
    if (m_groupEnds.empty())
        m_groupEnds.push_back(int32_t(m_figureCounts.size()));
}

// Appends one figure starting at point i and returns the index of the first point it did not
// consume: the next move-to, the point after a closing one, or n.
int TCPathFlattener::FlattenFigure(const TPoint* points, const uint8_t* types, int n, int i)
{
    bool moveSeen = false;
    TPoint buffer[3];
    int buffered = 0;
    while (i < n) {
        const uint8_t t = types[i];
        const TPoint& p = points[i];
        if (t == kMoveTo) {
            if (moveSeen)
                return i;  // the next figure begins here
            m_points.push_back(p);
            moveSeen = true;
        } else if (t == kLineTo) {
            m_points.push_back(p);
        } else if (t == kCurve) {
            // Curve points are used in threes; an incomplete triple adds no points.
            buffer[buffered++] = p;
            if (buffered == 3) {
                AppendBezierTriple(buffer);
                buffered = 0;
            }
        } else if (t & 1) {
            // A closing point, of whatever kind, is reached by a straight line.
            m_points.push_back(p);
            return i + 1;
        }
        ++i;
    }
    return i;
}

void TCPathFlattener::AppendBezierTriple(const TPoint triple[3])
{
    AppendQuadraticCurve(triple);
}

void TCPathFlattener::AppendQuadraticCurve(const TPoint triple[3])
{
    // The triple itself supplies all three control points of a degree-2 curve; the point before it
    // takes no part.
    TCBezierEvaluator e;
    e.m_degree = 2;
    e.m_count = 3;
    e.Evaluate(triple, false);
    m_points.insert(m_points.end(), e.m_points.begin(), e.m_points.end());
}

// ---- Bezier chains ------------------------------------------------------------------------

void TCPathFlattener::Write(const TPoint& p, int room)
{
    // room counts the points still to come in the current segment, this one included, so growth
    // happens before the segment's first point. With capacity 4 and index 2, a room of 3 gives 2
    // >= 2 and grows to 24. Segments ask for at most 3, so one step of 20 is enough.
    if (m_writeIndex >= m_capacity - (room - 1)) {
        m_capacity += 20;
        m_points.resize(size_t(m_capacity));
    }
    m_points[size_t(m_writeIndex++)] = p;
}

// Writes a straight line as a three-point segment, in the same shape as a curve's. From 0 to 8 it
// writes 2, 6 and 8. The start q is not written and must already be in the chain.
void TCPathFlattener::WriteLine(const TPoint& q, const TPoint& p)
{
    const TPoint m = FloorMid(q, p);
    Write(FloorMid(q, m), 3);
    Write(FloorMid(p, m), 2);
    Write(p, 1);
}

// Halves the curve by repeated midpoints until depth reaches 0, then writes three points per leaf:
// the midpoints of both legs and the end. Depth 2 gives 4 leaves and 12 points. p0 is never
// written; the caller has to have placed it. The first half must go before the second to keep the
// points in order along the curve.
void TCPathFlattener::SubdivideQuadratic(const TPoint& p0, const TPoint& p1, const TPoint& p2, int depth)
{
    if (depth > 0) {
        const TPoint m01 = FloorMid(p0, p1), m12 = FloorMid(p1, p2), mid = FloorMid(m01, m12);
        SubdivideQuadratic(p0, m01, mid, depth - 1);
        SubdivideQuadratic(mid, m12, p2, depth - 1);
        return;
    }
    Write(FloorMid(p0, p1), 3);
    Write(FloorMid(p1, p2), 2);
    Write(p2, 1);
}

void TCPathFlattener::SetOpenSpline(const TPoint* c, int n, uint8_t depth)
{
    Clear();
    m_writeIndex = 0;
    // n control points make n - 2 segments: five at depth 0 need 1 + 3 * 3 = 10 slots. Two points
    // take the start and one straight segment, 4 in all.
    m_capacity = n <= 1 ? 1 : n == 2 ? 4 : SplineCapacity(n - 2, depth);
    m_points.resize(size_t(m_capacity));
    if (c && n >= 1) {
        Write(c[0], 1);
        if (n == 2) {
            Write(c[0], 1);
            Write(FloorMid(c[0], c[1]), 1);
            Write(c[1], 1);
        } else if (n == 3) {
            SubdivideQuadratic(c[0], c[1], c[2], depth);
        } else if (n >= 4) {
            // Neighbouring segments meet at the midpoint between two inner control points, and
            // only the outermost ones reach c[0] and c[n - 1]. For n = 5 the segments are steered
            // by c[1], c[2] and c[3]; for n = 4 the loop does not run.
            SubdivideQuadratic(c[0], c[1], FloorMid(c[1], c[2]), depth);
            for (int k = 2; k <= n - 3; ++k)
                SubdivideQuadratic(FloorMid(c[k - 1], c[k]), c[k], FloorMid(c[k], c[k + 1]), depth);
            SubdivideQuadratic(FloorMid(c[n - 3], c[n - 2]), c[n - 2], c[n - 1], depth);
        }
    }
    m_figureCounts = {m_writeIndex};
    m_groupEnds = {1};
    m_figureCount = 1;
}

void TCPathFlattener::SetClosedSpline(const TPoint* c, int n, uint8_t depth)
{
    Clear();
    m_writeIndex = 0;
    m_capacity = 0;
    // Fewer than three control points leave one figure of length 0.
    if (c && n >= 3) {
        m_capacity = SplineCapacity(n, depth);
        m_points.resize(size_t(m_capacity));
        // Each control point steers one segment, n in all, and the curve passes through the
        // midpoints between neighbours. Using the same start for the first and the last call
        // closes it exactly. A triangle at depth 1 gives 1 + 3 * 3 * 2 = 19 points.
        const TPoint start = FloorMid(c[n - 1], c[0]);
        Write(start, 1);
        SubdivideQuadratic(start, c[0], FloorMid(c[0], c[1]), depth);
        for (int k = 1; k <= n - 2; ++k)
            SubdivideQuadratic(FloorMid(c[k - 1], c[k]), c[k], FloorMid(c[k], c[k + 1]), depth);
        SubdivideQuadratic(FloorMid(c[n - 2], c[n - 1]), c[n - 1], start, depth);
    }
    m_figureCounts = {m_writeIndex};
    m_groupEnds = {1};
    m_figureCount = 1;
}

// The parameter is not named Figure here: out of the class that name is the member function.
template <class FigureFn>
void TCPathFlattener::ChainFigures(const TPoint* points, const uint8_t* types, int n, FigureFn figure)
{
    m_figureCount = 0;
    Clear();
    m_writeIndex = 0;
    // Only a first guess; Write enlarges the list when curves need more.
    m_capacity = 2 * std::max(n, 0);
    m_points.resize(size_t(m_capacity));
    if (!points || !types || n <= 0) {
        // Without input there are no figures, and a single group end of 0 stands for the empty
        // group.
        m_groupEnds.push_back(0);
        return;
    }
    // The builders read the point before each line; a first figure without its move-to gets one.
    std::vector<TPoint> ownPoints;
    std::vector<uint8_t> ownTypes;
    // Types 2, 2 become 6, 2, 2 with the first point doubled, so the first line has zero length.
    // The pointers then refer to the local copies, which must stay unchanged until the loop below
    // is done.
    if (types[0] != kMoveTo) {
        ownPoints.reserve(size_t(n) + 1);
        ownPoints.push_back(points[0]);
        ownPoints.insert(ownPoints.end(), points, points + n);
        ownTypes.reserve(size_t(n) + 1);
        ownTypes.push_back(kMoveTo);
        ownTypes.insert(ownTypes.end(), types, types + n);
        points = ownPoints.data();
        types = ownTypes.data();
        ++n;
    }
    int i = 0;
    while (i < n) {
        const int before = m_writeIndex;
        i = figure(points, types, n, i);
        // The length comes from m_writeIndex, because m_points.size() includes slots not yet
        // written.
        m_figureCounts.push_back(m_writeIndex - before);
        if (types[i - 1] & 1)
            m_groupEnds.push_back(int32_t(m_figureCounts.size()));
        ++m_figureCount;
    }
    if (m_groupEnds.empty())
        m_groupEnds.push_back(int32_t(m_figureCounts.size()));
}

void TCPathFlattener::SetBezierPath(const TPoint* points, const uint8_t* types, int n, uint8_t depth)
{
    ChainFigures(points, types, n, [&](const TPoint* p, const uint8_t* t, int count, int i) {
        return BezierPathFigure(p, t, count, i, depth);
    });
}

int TCPathFlattener::BezierPathFigure(const TPoint* points, const uint8_t* types, int n, int i, uint8_t depth)
{
    bool moveSeen = false;
    TPoint buffer[3];
    int buffered = 0;
    while (i < n) {
        const uint8_t t = types[i];
        const TPoint& p = points[i];
        if (t == kMoveTo) {
            if (moveSeen)
                return i;
            Write(p, 1);
            moveSeen = true;
        } else if (t == kLineTo) {
            WriteLine(points[i - 1], p);
        } else if (t == kCurve) {
            buffer[buffered++] = p;
            if (buffered == 3) {
                SubdivideQuadratic(buffer[0], buffer[1], buffer[2], depth);
                buffered = 0;
            }
        } else if (t & 1) {
            // The closing line is also a three-point segment, with its inner points placed on the
            // two ends. Dropping one would break the count of 1 + 3 per segment.
            Write(points[i - 1], 3);
            Write(p, 2);
            Write(p, 1);
            return i + 1;
        }
        ++i;
    }
    return i;
}

void TCPathFlattener::SetSplinePath(const TPoint* points, const uint8_t* types, int n, uint8_t depth)
{
    ChainFigures(points, types, n, [&](const TPoint* p, const uint8_t* t, int count, int i) {
        return SplinePathFigure(p, t, count, i, depth);
    });
}

// Collects consecutive curve points, led by the point before them, into one run that is drawn as a
// single open spline. A line, a move-to, a closing point or the end of the input finishes the run.
int TCPathFlattener::SplinePathFigure(const TPoint* points, const uint8_t* types, int n, int i, uint8_t depth)
{
    std::vector<TPoint> run;
    bool moveSeen = false;
    TPoint first{-1, -1};
    uint8_t previous = i == 0 ? kMoveTo : types[i - 1];
    auto flush = [&] {
        AppendSplineRun(run, depth);
        run.clear();
    };
    while (i < n) {
        const uint8_t t = types[i];
        const TPoint& p = points[i];
        if (t == kMoveTo) {
            // The run has to be written before returning for the next figure, because it is local
            // to this call. The next call then sees kCurve as the previous type with an empty run,
            // and that flush writes nothing.
            if (previous == kCurve)
                flush();
            if (moveSeen)
                return i;
            first = p;
            Write(p, 1);
            moveSeen = true;
        } else if (t == kLineTo) {
            if (!run.empty())
                flush();
            WriteLine(points[i - 1], p);
        } else if (t == kCurve) {
            if (previous != kCurve) {
                run.clear();
                run.push_back(points[i - 1]);
            }
            run.push_back(p);
        } else if (t == 1) {
            if (previous == kCurve) {
                // After a curve the closing point becomes the last control point of the run rather
                // than the end of a line.
                run.push_back(p);
                flush();
            } else {
                WriteLine(points[i - 1], p);
            }
            if (first.x != -1 && first.y != -1)
                WriteLine(p, first);
            return i + 1;
        } else {
            ++i;
            continue;  // skipped; the previous type stays
        }
        previous = t;
        ++i;
    }
    // An open figure can end in curve points with nothing after them to trigger the flush.
    if (!run.empty())
        flush();
    return i;
}

// Lays out segments as SetOpenSpline does but leaves out r[0], which the chain already holds. A
// run of 5 gives 3 segments, 9 points at depth 0; a run shorter than 3 writes nothing.
void TCPathFlattener::AppendSplineRun(const std::vector<TPoint>& r, uint8_t depth)
{
    const size_t k = r.size();
    if (k < 3)
        return;
    if (k == 3) {
        SubdivideQuadratic(r[0], r[1], r[2], depth);
        return;
    }
    SubdivideQuadratic(r[0], r[1], FloorMid(r[1], r[2]), depth);
    for (size_t j = 2; j + 3 <= k; ++j)
        SubdivideQuadratic(FloorMid(r[j - 1], r[j]), r[j], FloorMid(r[j], r[j + 1]), depth);
    SubdivideQuadratic(FloorMid(r[k - 3], r[k - 2]), r[k - 2], r[k - 1], depth);
}
