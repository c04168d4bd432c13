// The block-arrow family's handles: which handle is which per code, the dependent handles placed
// from the vertices and the adjust values, the shape's bounds and the end of a drag that
// normalises the frame, the cursors, the rescale with the frame, the limits of a dragged handle,
// the rubber-band feedback and the adjust values a dragged adjust handle gives.
#include "shapes/blockarrow.h"

#include <cmath>
#include <cstdlib>

#include "drawing/geomhelpers.h"
#include "framework/gdi/dc.h"

namespace {

// The shift rounds toward minus infinity where a division would round toward zero: Half(-3) is -2,
// not -1.
int Half(int v) { return v >> 1; }
int Abs(int v) { return v < 0 ? -v : v; }

// A linear scan over a short literal list. The branches below test membership one after another,
// so a code that appears in two lists takes the first match.
bool In(int code, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

// A quotient of two adjust values as the updates take it: a zero divisor counts as 1.
double Quot(int a, int b) { return double(a) / double(b == 0 ? 1 : b); }
// The quotient passes through float before it is used. That drops low bits, so a product truncated
// afterwards can come out one unit apart from the same product taken with Quot.
double QuotF(int a, int b) { return double(float(Quot(a, b))); }

} // namespace

// Overwrites an existing entry and hands back its index. There is no range check, so the caller
// must know that points holds more than i entries; PlaceHandlePoints makes sure of that with
// HasHandles.
int SetPointAt(std::vector<TPoint>& points, int i, int x, int y)
{
    points[size_t(i)] = {x, y};
    return i;
}

// ---- the codes -----------------------------------------------------------------------------

int TCBlockArrow::HeadDirection(int code)
{
    // The result says where the tip points, with y growing downward: 3 right, 1 left, 0 up and 2
    // down. The constraint, feedback and adjust-value methods all receive it as o. For 500 the tip
    // (1000, 300) lies right of the tail (0, 300), so the answer is 3.
    if (In(code, {500, 520, 527, 534, 541, 502, 503, 511, 512, 567, 566, 506, 514, 515, 542, 537, 570, 532, 602,
                  608, 609}))
        return 3;
    if (In(code, {507, 549, 552, 555, 558, 504, 505, 509, 510, 564, 565, 521, 543, 522, 544, 538, 571, 539, 601,
                  600, 606, 612, 613, 611, 615, 616, 620}))
        return 1;
    if (In(code, {501, 548, 551, 554, 557, 529, 561, 536, 563, 517, 519, 524, 526, 545, 547, 531, 569, 533, 605,
                  604, 603, 610, 614, 617, 621, 618, 619}))
        return 0;
    if (In(code, {508, 550, 553, 556, 559, 528, 560, 535, 562, 513, 516, 518, 523, 525, 546, 530, 568, 540, 607}))
        return 2;
    // No list holds the code. VertexCount turns this into 0, and the methods that place, constrain
    // or draw handles then leave early.
    return -1;
}

// The number of leading entries in m_handlePoints that are tips, bends or tails. The shaft handle
// follows at that index and the head-width handle one further, so the count fixes every later
// index: with 3 vertices these are 3 and 4, with 4 vertices 4 and 5.
int TCBlockArrow::VertexCount(int code)
{
    // HeadDirection decides which codes exist. A code added to the lists here but not there would
    // still count as having no vertices.
    if (HeadDirection(code) < 0)
        return 0;
    if (code == 618 || code == 619)
        return 4;
    if (In(code, {502, 503, 504, 505, 509, 510, 511, 512, 513, 516, 517, 518, 519, 523, 524, 525, 526, 530, 531,
                  537, 538, 545, 546, 547, 564, 565, 566, 567, 568, 569, 570, 571, 602, 603, 606, 607, 610, 611, 614,
                  615, 616, 617, 620, 621}))
        return 3;
    // The remaining codes are the straight arrows and the single-corner ones, whose two ends
    // describe them completely.
    return 2;
}

// These codes carry one handle more, for the box. They all have two vertices, so that handle is at
// index 4, which is why H(4) is used for it without further calculation. They are also the codes
// for which ScaleToRect scales m_adjust[6] to m_adjust[9].
bool TCBlockArrow::IsBoxCode(int code) { return In(code, {532, 533, 539, 540, 601, 605}); }

// The ribbons, which are built on ellipses. They have three vertices, the two ends at 0 and 2 and
// the crest at 1. 530, 531, 568 and 569 arch up or down; 537, 538, 570 and 571 are the same form
// lying on its side.
bool TCBlockArrow::IsCurvedCode(int code) { return In(code, {530, 531, 537, 538, 568, 569, 570, 571}); }

// ---- placing the dependent handles ---------------------------------------------------------

void TCBlockArrow::PlaceHandlePoints()
{
    // Needs the complete set of handles for the code and otherwise changes nothing. It treats the
    // vertices and the adjust values as given and derives the adjust handles from them, so it has
    // to run after any change to either.
    const int code = m_shapeCode;
    const int vertices = VertexCount(code);
    if (vertices == 0 || !HasHandles(vertices + 2 + (IsBoxCode(code) ? 1 : 0)))
        return;
    // All handles are bounded before p0 is copied, because the sums below are plain int arithmetic
    // on these coordinates. A damaged shape may hold INT32_MIN or INT32_MAX here.
    for (TPoint& h : m_handlePoints)
        h = Bounded(h);
    // Even adjust values are lengths along x and odd ones along y. 0 and 1 are the length of the
    // head, 2 and 3 half its width, 4 and 5 half the shaft's width. Box codes add the box's length
    // in 6 and 7 and its full width in 8 and 9. An arrow lying along x reads the head length from
    // 0 and the widths from 3 and 5.
    std::vector<TPoint>& p = m_handlePoints;
    const int A0 = A(0), A1 = A(1), A2 = A(2), A3 = A(3), A4 = A(4), A5 = A(5);
    auto set = [&p](int i, int x, int y) { SetPointAt(p, i, x, y); };
    const TPoint p0 = p[0];
    auto right = [&](int a, int b) { p[1].y = p0.y; set(2, p0.x - A0, p0.y - a); set(3, p0.x - A0, p0.y + b); };
    auto left = [&](int a, int b) { p[1].y = p0.y; set(2, p0.x + A0, p0.y - a); set(3, p0.x + A0, p0.y + b); };
    auto up = [&](int a) { p[1].x = p0.x; set(2, p0.x + a, p0.y + A1); set(3, p0.x - A2, p0.y + A1); };
    auto down = [&](int a) { p[1].x = p0.x; set(2, p0.x + a, p0.y - A1); set(3, p0.x - A2, p0.y - A1); };
    if (In(code, {500, 520, 527, 532}))
        right(A5, A3);
    else if (In(code, {534, 541}))
        right(A3, A3);
    else if (In(code, {507, 549, 552, 600, 601, 539}))
        left(A5, A3);
    else if (In(code, {555, 558}))
        left(A3, A3);
    else if (In(code, {501, 548, 551, 604, 605, 533}))
        up(A4);
    else if (In(code, {554, 557}))
        up(A2);
    else if (In(code, {508, 550, 553, 540}))
        down(A4);
    else if (In(code, {556, 559}))
        down(A2);
    else if (In(code, {506, 514, 515, 542, 608, 609})) {
        set(2, p0.x - A0, p0.y - A5); set(3, p0.x - A0, p0.y + A3);
    } else if (In(code, {521, 522, 543, 544, 612, 613})) {
        set(2, p0.x + A0, p0.y - A5); set(3, p0.x + A0, p0.y + A3);
    } else if (In(code, {528, 535, 560, 562})) {
        set(2, p0.x + A4, p0.y - A1); set(3, p0.x - A2, p0.y - A1);
    } else if (In(code, {529, 536, 561, 563})) {
        set(2, p0.x + A4, p0.y + A1); set(3, p0.x - A2, p0.y + A1);
    } else if (In(code, {502, 503, 511, 512, 566, 567, 602})) {
        set(3, p0.x - A0, p0.y - A5); set(4, p0.x - A0, p0.y + A3);
    } else if (In(code, {504, 505, 509, 510, 564, 565, 606, 616, 620})) {
        set(3, p0.x + A0, p0.y - A5); set(4, p0.x + A0, p0.y + A3);
    } else if (In(code, {513, 516, 518, 523, 525, 546, 607})) {
        set(3, p0.x + A4, p0.y - A1); set(4, p0.x - A2, p0.y - A1);
    } else if (In(code, {517, 519, 524, 526, 545, 547, 603, 617, 621})) {
        set(3, p0.x + A4, p0.y + A1); set(4, p0.x - A2, p0.y + A1);
    } else if (In(code, {610, 614})) {
        // The third vertex is the tip opposite p0 and must share its x, as both heads sit on one
        // vertical shaft. The side tip p[1] is left where it is.
        p[2].x = p0.x; set(3, p0.x + A4, p0.y + A1); set(4, p0.x - A2, p0.y + A1);
    } else if (In(code, {611, 615})) {
        // The same three-headed form lying down: the tips 0 and 2 share a horizontal shaft, so
        // here it is y that is copied.
        p[2].y = p0.y; set(3, p0.x + A0, p0.y - A5); set(4, p0.x + A0, p0.y + A3);
    } else if (In(code, {618, 619})) {
        // Tips 0 and 2 form the vertical pair and tips 1 and 3 the horizontal one, and each pair
        // is put back on a common line. With four vertices the adjust handles move up to 4 and 5.
        p[2].x = p0.x; p[3].y = p[1].y; set(4, p0.x + A4, p0.y + A1); set(5, p0.x - A2, p0.y + A1);
    } else if (IsCurvedCode(code)) {
        // The two adjust handles sit on the ribbon's elliptic edge; a bend of no height puts
        // them at the middle of the ends (the ellipse gives 0 there).
        const TPoint p1 = p[1], p2 = p[2];
        // The two ends may lie at different heights. The smaller coordinate is the reference for
        // the ellipse's height and for the adjust handles, whichever end it belongs to.
        const int m = std::min(p0.y, p2.y), n = std::min(p0.x, p2.x);
        int h, e, x, y, k;
        switch (code) {
        // The ends (750, 600) and (125, 600) with the crest at y 0 give h = 312. At 75 above the
        // ends the half-width is 312 * sqrt(1 - (75/600)^2), truncated to 309, so x = 125 + 312 +
        // 309 = 746. With A4 = 125 and A2 = 250 the handles land at (871, 525) and (496, 525),
        // which are corners of the head's base.
        case 530:
            h = (p0.x - p2.x) >> 1; e = Bounded(TruncToInt(EllipseXAtY(h, m - p1.y, A1))); x = p2.x + h + e;
            set(3, x + A4, m - A1); set(4, x - A2, m - A1); break;
        // The crest lies below the ends here, so the height is p1.y - m and the head's base is A1
        // below the reference instead of above it.
        case 531:
            h = (p0.x - p2.x) >> 1; e = Bounded(TruncToInt(EllipseXAtY(h, p1.y - m, A1))); x = p2.x + h + e;
            set(3, x + A4, m + A1); set(4, x - A2, m + A1); break;
        // The tip is the left end of the arch. The half-width therefore comes from p2.x - p0.x,
        // and e is subtracted from the centre to reach the left side of the ellipse.
        case 568:
            h = (p2.x - p0.x) >> 1; e = Bounded(TruncToInt(EllipseXAtY(h, m - p1.y, A1))); x = p0.x + h - e;
            set(3, x + A4, m - A1); set(4, x - A2, m - A1); break;
        case 569:
            h = (p2.x - p0.x) >> 1; e = Bounded(TruncToInt(EllipseXAtY(h, p1.y - m, A1))); x = p0.x + h - e;
            set(3, x + A4, m + A1); set(4, x - A2, m + A1); break;
        // The lying ribbons exchange the axes: k is half the distance between the ends in y, the
        // ellipse is evaluated for y at A0 from the ends, and the handles are spread by A5 and A3
        // instead of A4 and A2.
        case 537:
            k = (p0.y - p2.y) >> 1; e = Bounded(TruncToInt(EllipseYAtX(n - p1.x, k, A0))); y = p2.y + k + e;
            set(3, n - A0, y - A5); set(4, n - A0, y + A3); break;
        case 538:
            k = (p0.y - p2.y) >> 1; e = Bounded(TruncToInt(EllipseYAtX(p1.x - n, k, A0))); y = p2.y + k + e;
            set(3, n + A0, y - A5); set(4, n + A0, y + A3); break;
        case 570:
            k = (p2.y - p0.y) >> 1; e = Bounded(TruncToInt(EllipseYAtX(n - p1.x, k, A0))); y = p0.y + k - e;
            set(3, n - A0, y - A5); set(4, n - A0, y + A3); break;
        case 571:
            k = (p2.y - p0.y) >> 1; e = Bounded(TruncToInt(EllipseYAtX(p1.x - n, k, A0))); y = p0.y + k - e;
            set(3, n + A0, y - A5); set(4, n + A0, y + A3); break;
        default: break;
        }
    }
    // The box handle sits on a corner of the box, which starts at the tail end p[1]. For 532 with
    // the tail at (0, 300), A6 = 400 and A9 = 500 it is (400, 50). 601 and 605 are not placed
    // here: their box lies between two heads and its handle is itself the record of where the box
    // stands.
    if (code == 532)
        set(4, p[1].x + A(6), p0.y - (A(9) >> 1));
    else if (code == 539)
        set(4, p[1].x - A(6), p0.y - (A(9) >> 1));
    else if (code == 533)
        set(4, p0.x + (A(8) >> 1), p[1].y - A(7));
    else if (code == 540)
        set(4, p0.x + (A(8) >> 1), p[1].y + A(7));
}

// Derives the bounds from the vertices and adjust values alone, without looking at the outline, so
// DragHandle can call it before the outline is rebuilt. The result is in the same coordinates as
// the handles and need not start at 0, 0.
void TCBlockArrow::GetShapeBounds(TRect& out) const
{
    const int code = m_shapeCode;
    const int vertices = VertexCount(code);
    // Without a usable set of handles the frame itself serves as the bounds. Its origin of 0, 0
    // makes the shift in DragHandle zero, so nothing moves.
    if (vertices == 0 || !HasHandles(vertices + 2 + (IsBoxCode(code) ? 1 : 0))) {
        out = {0, 0, FrameWidth(), FrameHeight()};
        return;
    }
    // Vertices the code does not have read as 0, 0. The cases below must only use p2 and p3 for
    // codes that have them, or the bounds would be stretched to the origin.
    const TPoint p0 = H(0), p1 = H(1), p2 = vertices >= 3 ? H(2) : TPoint{}, p3 = vertices >= 4 ? H(3) : TPoint{};
    const int A2 = A(2), A3 = A(3), A4 = A(4), A5 = A(5);
    // Across the arrow the box or the head may be the wider part. A(8) and A(9) are full widths
    // and A(2) and A(3) half widths, hence the halving before the comparison.
    const int t = (A(9) >> 1) > A3 ? (A(9) >> 1) : A3;
    const int u = (A(8) >> 1) > A2 ? (A(8) >> 1) : A2;
    auto R = [&out](int l, int tp, int r, int b) { out = {l, tp, r, b}; };
    using std::max;
    using std::min;
    switch (code) {
    case 500: case 520: case 527: case 534: case 541: R(p1.x, p1.y - A3, p0.x, p1.y + A3); break;
    case 507: case 549: case 552: case 555: case 558: case 600: R(p0.x, p0.y - A3, p1.x, p0.y + A3); break;
    case 501: case 548: case 551: case 554: case 557: case 604: R(p0.x - A2, p0.y, p0.x + A2, p1.y); break;
    case 508: case 550: case 553: case 556: case 559: R(p1.x - A2, p1.y, p1.x + A2, p0.y); break;
    // Tip (1000, 170), tail (0, 515), A3 = 170 and A5 = 85 give 0, 0, 1000, 600. The head's
    // half-width counts at the tip's end and the shaft's at the tail's end, so the two sides
    // differ.
    case 502: R(p2.x, p0.y - A3, p0.x, p2.y + A5); break;
    case 503: R(p2.x, p2.y - A5, p0.x, p0.y + A3); break;
    case 509: R(p0.x, p0.y - A3, p2.x, p2.y + A5); break;
    case 510: R(p0.x, p2.y - A5, p2.x, p0.y + A3); break;
    // Tip and tail both lie on the left of the bend and either may reach further, so the left edge
    // is the smaller of the two. The right edge is the bend's shaft, half a shaft width beyond p1.
    case 504: case 564: R(min(p0.x, p2.x), p2.y - A5, p1.x + A4, p0.y + A3); break;
    case 505: case 565: R(min(p0.x, p2.x), p0.y - A3, p1.x + A4, p2.y + A5); break;
    case 511: case 566: R(p1.x - A4, p2.y - A5, max(p0.x, p2.x), p0.y + A3); break;
    case 512: case 567: R(p1.x - A4, p0.y - A3, max(p0.x, p2.x), p2.y + A5); break;
    case 506: case 514: R(p1.x - A4, p0.y - A3, p0.x, p1.y); break;
    case 515: case 542: R(p1.x - A4, p1.y, p0.x, p0.y + A3); break;
    case 521: case 543: R(p0.x, p0.y - A3, p1.x + A4, p1.y); break;
    case 522: case 544: R(p0.x, p1.y, p1.x + A4, p0.y + A3); break;
    case 528: case 560: R(p0.x - A2, p1.y - A5, p1.x, p0.y); break;
    case 529: case 561: R(p0.x - A2, p0.y, p1.x, p1.y + A5); break;
    case 535: case 562: R(p1.x, p1.y - A5, p0.x + A2, p0.y); break;
    case 536: case 563: R(p1.x, p0.y, p0.x + A2, p1.y + A5); break;
    // Both legs hang down from the bend, so the lower edge is whichever end reaches lower.
    case 513: case 518: R(p2.x - A4, p1.y - A5, p0.x + A2, max(p0.y, p2.y)); break;
    case 516: R(p2.x - A4, p2.y, p0.x + A2, p0.y); break;
    case 517: R(p2.x - A4, p0.y, p0.x + A2, p2.y); break;
    case 519: case 545: R(p2.x - A4, min(p0.y, p2.y), p0.x + A2, p1.y + A5); break;
    case 523: R(p0.x - A2, p2.y, p2.x + A4, p0.y); break;
    case 524: R(p0.x - A2, p0.y, p2.x + A4, p2.y); break;
    case 525: case 546: R(p0.x - A2, p1.y - A5, p2.x + A4, max(p0.y, p2.y)); break;
    case 526: case 547: R(p0.x - A2, min(p0.y, p2.y), p2.x + A4, p1.y + A5); break;
    // Unlike the angular form in 513, the ribbon has its crest exactly on p1.y, and no half shaft
    // width is added there. Ends at x 750 and 125 with A2 = 250 and A4 = 125 give 0 to 1000.
    case 530: R(p2.x - A4, p1.y, p0.x + A2, max(p0.y, p2.y)); break;
    case 531: R(p2.x - A4, min(p0.y, p2.y), p0.x + A2, p1.y); break;
    case 568: R(p0.x - A2, p1.y, p2.x + A4, max(p0.y, p2.y)); break;
    case 569: R(p0.x - A2, min(p0.y, p2.y), p2.x + A4, p1.y); break;
    case 537: R(p1.x, p2.y - A5, max(p0.x, p2.x), p0.y + A3); break;
    case 538: R(min(p0.x, p2.x), p2.y - A5, p1.x, p0.y + A3); break;
    case 570: R(p1.x, p0.y - A3, max(p0.x, p2.x), p2.y + A5); break;
    case 571: R(min(p0.x, p2.x), p0.y - A3, p1.x, p2.y + A5); break;
    case 532: R(p1.x, p1.y - t, p0.x, p0.y + t); break;
    case 539: case 601: R(p0.x, p0.y - t, p1.x, p1.y + t); break;
    case 533: case 605: R(p0.x - u, p0.y, p1.x + u, p1.y); break;
    case 540: R(p1.x - u, p1.y, p0.x + u, p0.y); break;
    case 602: R(p1.x - A4, p0.y - A3, max(p0.x, p2.x), p2.y + A3); break;
    case 606: R(min(p0.x, p2.x), p0.y - A3, p1.x + A4, p2.y + A3); break;
    case 603: R(p0.x - A2, min(p0.y, p2.y), p2.x + A2, p1.y + A5); break;
    case 607: R(p0.x - A2, p1.y - A5, p2.x + A2, max(p0.y, p2.y)); break;
    case 608: R(p1.x - A2, p0.y - A3, p0.x, p1.y); break;
    case 609: R(p1.x - A2, p1.y, p0.x, p0.y + A3); break;
    case 612: R(p0.x, p0.y - A3, p1.x + A2, p1.y); break;
    case 613: R(p0.x, p1.y, p1.x + A2, p0.y + A3); break;
    // Three edges are the tips themselves; only the side without a head needs the half-width A2.
    // Tips (400, 0), (1200, 700) and (400, 1400) with A2 = 400 give 0, 0, 1200, 1400.
    case 610: R(p0.x - A2, p0.y, p1.x, p2.y); break;
    case 614: R(p1.x, p0.y, p0.x + A2, p2.y); break;
    case 611: R(p0.x, p1.y, p2.x, p0.y + A3); break;
    case 615: R(p0.x, p0.y - A3, p2.x, p1.y); break;
    case 616: R(p0.x, p0.y - A3, p2.x, p2.y + A3); break;
    case 620: R(p0.x, p2.y - A3, p2.x, p0.y + A3); break;
    case 617: R(p2.x - A2, p0.y, p0.x + A2, p2.y); break;
    case 621: R(p0.x - A2, p0.y, p2.x + A2, p2.y); break;
    // The four tips are the four edges, so no adjust value enters.
    case 618: case 619: R(p1.x, p0.y, p3.x, p2.y); break;
    default: out = {0, 0, FrameWidth(), FrameHeight()}; break;
    }
}

// Applies a moved handle in a fixed order: new adjust values or vertex, dependent handles, bounds,
// frame, outline. The frame ends up at 0, 0 and shift tells the caller by how much the shape's own
// coordinates moved. The method does not call ConstrainHandlePoint itself, so limits on the point
// belong before this call.
void TCBlockArrow::DragHandle(const TPoint& point, int index, TPoint& shift)
{
    // MoveAdjustHandle takes the point by a local copy, as the caller's point is const.
    TPoint p = point;
    MoveAdjustHandle(p, index);
    PlaceHandlePoints();
    TRect bounds;
    GetShapeBounds(bounds);
    shift = {-bounds.left, -bounds.top};
    // The differences are taken in 64 bits and then bounded, as the edges can lie at opposite ends
    // of the range.
    m_frameRect = {0, 0, Bounded(int64_t(bounds.right) - bounds.left), Bounded(int64_t(bounds.bottom) - bounds.top)};
    // The handles take the same shift as the frame. This has to come before BuildOutline, or the
    // outline would be built from coordinates that no longer match the frame.
    for (TPoint& h : m_handlePoints)
        h = {Bounded(int64_t(h.x) + shift.x), Bounded(int64_t(h.y) + shift.y)};
    BuildOutline();
    BuildSecondPath();
}

// Every list of codes selects one row of cursor numbers indexed by handle. The rows have seven
// entries and this guard is what keeps the index inside them.
int TCBlockArrow::GetHandleCursor(int index) const
{
    if (index < 0 || index > 6)
        return kCursorMove;
    const int code = m_shapeCode;
    // The rows come in pairs for the two orientations: a V row is its H row with 30 and 31
    // exchanged, and arch and ring are related in the same way. A change to one row of a pair
    // usually belongs in the other too.
    static const int straightH[7] = {30, 30, 29, 31, 29, 29, 29};
    static const int straightV[7] = {31, 31, 29, 30, 29, 29, 29};
    static const int stepH[7] = {29, 30, 29, 29, 31, 29, 29};
    static const int bentH[7] = {29, 29, 29, 31, 29, 29, 29};
    static const int stepV[7] = {29, 31, 29, 29, 30, 29, 29};
    static const int bentV[7] = {29, 29, 29, 30, 29, 29, 29};
    static const int arch[7] = {30, 31, 30, 29, 30, 29, 29};
    // The codes 532, 533, 539 and 540 share this row in both orientations, while 601 and 605 go
    // with the straight arrows although they have a box too.
    static const int box[7] = {29, 30, 29, 29, 29, 29, 29};
    static const int ring[7] = {31, 30, 31, 29, 31, 29, 29};
    static const int threeV[7] = {31, 29, 31, 29, 30, 29, 29};
    static const int threeH[7] = {30, 29, 30, 29, 31, 29, 29};
    static const int four[7] = {31, 30, 31, 30, 29, 30, 29};
    const int* row = nullptr;
    if (In(code, {500, 507, 520, 527, 534, 541, 549, 552, 555, 558, 600, 601}))
        row = straightH;
    else if (In(code, {501, 508, 548, 550, 551, 553, 554, 556, 557, 559, 604, 605}))
        row = straightV;
    else if (In(code, {502, 503, 504, 505, 509, 510, 511, 512, 564, 565, 566, 567, 602, 606, 616, 620}))
        row = stepH;
    else if (In(code, {506, 514, 515, 521, 522, 542, 543, 544, 608, 609, 612, 613}))
        row = bentH;
    else if (In(code, {513, 516, 517, 518, 519, 523, 524, 525, 526, 545, 546, 547, 603, 607, 617, 621}))
        row = stepV;
    else if (In(code, {528, 529, 535, 536, 560, 561, 562, 563}))
        row = bentV;
    else if (In(code, {530, 531, 568, 569}))
        row = arch;
    else if (In(code, {532, 533, 539, 540}))
        row = box;
    else if (In(code, {537, 538, 570, 571}))
        row = ring;
    else if (In(code, {610, 614}))
        row = threeV;
    else if (In(code, {611, 615}))
        row = threeH;
    else if (In(code, {618, 619}))
        row = four;
    // An unknown code leaves row null and gets the general move cursor.
    return row ? row[index] : kCursorMove;
}

// ---- rescale -------------------------------------------------------------------------------

int TCBlockArrow::ScaleToRect(const TRect& rect)
{
    // Returns 0 and changes nothing if no outline has been built, 1 after a rescale.
    if (m_outline.points.empty())
        return 0;
    // The factors compare the new rectangle with the frame as it is on entry, so they are computed
    // before the base class gets to handle the rectangle. A frame of no width or height divides by
    // 1, which makes the factor the new size itself.
    const int W = FrameWidth(), Hh = FrameHeight();
    const float fx = float(WidthOf(rect)) / float(W == 0 ? 1 : W);
    const float fy = float(HeightOf(rect)) / float(Hh == 0 ? 1 : Hh);
    // Values are truncated after scaling, so repeated rescales can lose units: 125 halved becomes
    // 62, and doubling that again gives 124.
    auto scale = [this](int i, float f) { m_adjust[i] = TruncToInt(double(m_adjust[i]) * double(f)); };
    scale(4, fx); scale(5, fy); scale(2, fx); scale(3, fy); scale(0, fx); scale(1, fy);
    // Other codes keep whatever m_adjust[6] to m_adjust[9] hold.
    if (IsBoxCode(m_shapeCode)) {
        scale(6, fx); scale(7, fy); scale(8, fx); scale(9, fy);
    }
    // The outline is rebuilt only after the adjust values and the base class have both taken the
    // new size, since BuildOutline draws on them together.
    TCTemplate::ScaleToRect(rect);
    BuildOutline();
    BuildSecondPath();
    return 1;
}

// ---- constraints ---------------------------------------------------------------------------

namespace {

// v out of the band a - c .. a + c (the band's edges themselves stay).
void OutOfBand(int& v, int a, int c)
{
    // A value in the lower half goes to the lower edge, and one at a or above goes to the upper
    // edge. With a = 500 and c = 200, 400 becomes 300, 500 becomes 700, and 300 and 700 stay. A c
    // of zero or less leaves v alone. The edges are formed in 64 bits so that they cannot wrap.
    const int64_t lo = int64_t(a) - c, hi = int64_t(a) + c;
    if (lo < v && v < a)
        v = TCTemplate::Bounded(lo);
    else if (a <= v && v < hi)
        v = TCTemplate::Bounded(hi);
}

// Lo and Hi form a limit in 64 bits and bound it, so a limit built from extreme values stays an
// ordinary int.
int Lo(int64_t a, int64_t b) { return TCTemplate::Bounded(a - b); }
int Hi(int64_t a, int64_t b) { return TCTemplate::Bounded(a + b); }

} // namespace

// Moves v out of the ranges a..b and c..d to the nearer end; a value outside both is returned as
// it is. It keeps a bend away from both ends of the arrow at once.
int TCBlockArrow::SnapToRangeEnds(int a, int b, int c, int d, int v)
{
    // Overlapping ranges are joined first, as otherwise v could be pushed out of one range into
    // the other. With 100..500 and 400..800 the joined range is 100..800 with its middle at 450,
    // so 420 goes to 100 and 460 to 800.
    if ((a < c && c < b) || (a < d && d < b)) {
        a = std::min(a, c);
        b = std::max(b, d);
    }
    if (a <= v && v <= b)
        return v < int((int64_t(a) + b) >> 1) ? a : b;
    if (c <= v && v <= d)
        return v < int((int64_t(c) + d) >> 1) ? c : d;
    return v;
}

// In this group of helpers the first two numbers are the x and y of a reference point and the rest
// are clearances from it. The two axes are treated separately here: the point leaves a vertical
// strip and a horizontal strip, not merely the rectangle where they cross.
void TCBlockArrow::KeepOutOfBands(TPoint& p, int a, int b, int c, int d)
{
    OutOfBand(p.x, a, c);
    OutOfBand(p.y, b, d);
}
// The single-axis helpers also pin the other coordinate to the reference point, which makes the
// handle slide along a line. Callers that want a different line set that coordinate again
// afterwards.
void TCBlockArrow::KeepYOutOfBand(TPoint& p, int x0, int a, int b) { OutOfBand(p.y, a, b); p.x = x0; }
void TCBlockArrow::KeepXOutOfBand(TPoint& p, int a, int y0, int b) { OutOfBand(p.x, a, b); p.y = y0; }
// Cap and Floor allow one side only, where the KeepOutOfBand helpers let the point jump to the far
// side of the reference point.
void TCBlockArrow::CapY(TPoint& p, int x0, int a, int b) { p.y = std::min(p.y, Lo(a, b)); p.x = x0; }
void TCBlockArrow::CapX(TPoint& p, int a, int y0, int b) { p.x = std::min(p.x, Lo(a, b)); p.y = y0; }
void TCBlockArrow::FloorY(TPoint& p, int x0, int a, int b) { p.y = std::max(p.y, Hi(a, b)); p.x = x0; }
void TCBlockArrow::FloorX(TPoint& p, int a, int y0, int b) { p.x = std::max(p.x, Hi(a, b)); p.y = y0; }
void TCBlockArrow::KeepXOutOfBandCapY(TPoint& p, int a, int b, int c, int d)
{
    OutOfBand(p.x, a, c);
    p.y = std::min(p.y, Lo(b, d));
}
void TCBlockArrow::KeepYOutOfBandCapX(TPoint& p, int a, int b, int c, int d)
{
    OutOfBand(p.y, b, d);
    p.x = std::min(p.x, Lo(a, c));
}
void TCBlockArrow::KeepXOutOfBandFloorY(TPoint& p, int a, int b, int c, int d)
{
    OutOfBand(p.x, a, c);
    p.y = std::max(p.y, Hi(b, d));
}
void TCBlockArrow::KeepYOutOfBandFloorX(TPoint& p, int a, int b, int c, int d)
{
    OutOfBand(p.y, b, d);
    p.x = std::max(p.x, Hi(a, c));
}
void TCBlockArrow::CapValue(int& v, int a, int b) { v = std::min(v, Lo(a, b)); }
void TCBlockArrow::FloorValue(int& v, int a, int b) { v = std::max(v, Hi(a, b)); }
// Keeps v between a + c and b - c. If a and b are less than 2c apart no value satisfies both
// limits, and v ends on a + c or b - c depending on which test it meets first.
void TCBlockArrow::ClampValue(int& v, int a, int b, int c)
{
    if (v < Hi(a, c))
        v = Hi(a, c);
    else if (v > Lo(b, c))
        v = Lo(b, c);
}

// The shaft handle marks where the head ends and how thick the shaft is. Along the arrow it stays
// between the tip and h1 less a clearance (Aa for arrows lying along x, B for upright ones);
// across it stays between the axis and half the head's width, so the shaft never gets wider than
// the head. For 500 with tip (1000, 300), tail (0, 300), A3 = 300 and no clearance, that is x 0 to
// 1000 and y 0 to 300.
void TCBlockArrow::ConstrainShaftHandle(TPoint& p, int Aa, int B, int o) const
{
    const TPoint h0 = H(0), h1 = H(1);
    auto across = [&]() {
        if (p.x < h0.x)
            p.x = h0.x;
        else if (p.x > h0.x + A(2))
            p.x = h0.x + A(2);
    };
    auto along = [&]() {
        if (p.y > h0.y)
            p.y = h0.y;
        else if (p.y < h0.y - A(3))
            p.y = h0.y - A(3);
    };
    switch (o) {
    case 0:
        if (p.y < h0.y) p.y = h0.y;
        else if (p.y > Lo(h1.y, B)) p.y = Lo(h1.y, B);
        across();
        break;
    case 2:
        if (p.y > h0.y) p.y = h0.y;
        else if (p.y < Hi(h1.y, B)) p.y = Hi(h1.y, B);
        across();
        break;
    case 1:
        if (p.x < h0.x) p.x = h0.x;
        else if (p.x > Lo(h1.x, Aa)) p.x = Lo(h1.x, Aa);
        along();
        break;
    case 3:
        if (p.x > h0.x) p.x = h0.x;
        else if (p.x < Hi(h1.x, Aa)) p.x = Hi(h1.x, Aa);
        along();
        break;
    default:
        break;
    }
}

// The box handle may go from the tail end up to the base of the head, whose length is A(0) or
// A(1). Across there is only an inner limit: the box is at least as wide as the shaft and may grow
// without bound.
void TCBlockArrow::ConstrainBoxHandle(TPoint& p, int Aa, int B, int o) const
{
    const TPoint h0 = H(0), h1 = H(1);
    switch (o) {
    case 0: case 2:
        if (o == 0) {
            if (p.y < h0.y + A(1)) p.y = h0.y + A(1);
            else if (p.y > Lo(h1.y, B)) p.y = Lo(h1.y, B);
        } else {
            if (p.y > h0.y - A(1)) p.y = h0.y - A(1);
            else if (p.y < Hi(h1.y, B)) p.y = Hi(h1.y, B);
        }
        if (p.x < h0.x + A(4)) p.x = h0.x + A(4);
        break;
    case 1: case 3:
        if (o == 1) {
            if (p.x < h0.x + A(0)) p.x = h0.x + A(0);
            else if (p.x > Lo(h1.x, Aa)) p.x = Lo(h1.x, Aa);
        } else {
            if (p.x > h0.x - A(0)) p.x = h0.x - A(0);
            else if (p.x < Hi(h1.x, Aa)) p.x = Hi(h1.x, Aa);
        }
        if (p.y > h0.y - A(5)) p.y = h0.y - A(5);
        break;
    default:
        break;
    }
}

// The box of 601 and 605 is resized about its centre, so both ends move by the same amount. Aa is
// the smaller of the free gaps to the two heads. Inwards the handle stops at the middle of the
// box, where its length reaches zero.
void TCBlockArrow::ConstrainCalloutBoxHandle(TPoint& p, int Aa, int o) const
{
    if (!HasHandles(5))
        return;
    const TPoint h0 = H(0), h4 = H(4);
    if (o == 0) {
        if (p.y < Lo(h4.y, Aa)) p.y = Lo(h4.y, Aa);
        else if (p.y > h4.y + Half(A(7))) p.y = h4.y + Half(A(7));
        if (p.x < h0.x + A(4)) p.x = h0.x + A(4);
    } else if (o == 1) {
        if (p.x < Lo(h4.x, Aa)) p.x = Lo(h4.x, Aa);
        else if (p.x > h4.x + Half(A(6))) p.x = h4.x + Half(A(6));
        if (p.y > h0.y - A(5)) p.y = h0.y - A(5);
    }
}

// k is the index of the head-width handle. The handle moves only across the arrow, and its other
// coordinate is put back to the stored one. The inner limit is half the shaft's width; the outer
// one is the smallest of several terms that depend on how the arrow bends.
void TCBlockArrow::ConstrainHeadHandle(TPoint& p, int k) const
{
    const int code = m_shapeCode;
    if (!HasHandles(k + 1))
        return;
    const int vertices = VertexCount(code);
    const TPoint h0 = H(0), h1 = H(1), hk = H(k);
    const TPoint h2 = vertices >= 3 ? H(2) : TPoint{}, h3 = vertices >= 4 ? H(3) : TPoint{};
    const int A0 = A(0), A1 = A(1), A4 = A(4), A5 = A(5);
    // The smallest of the terms; a term whose ratio has a zero divisor is left out.
    int64_t m = INT64_MAX;
    auto term = [&m](int64_t t) { m = std::min(m, t); };
    // Converts a length on one axis into the matching width on the other by the shaft's
    // proportions, since the head's x and y sizes change together.
    auto ratioTerm = [&m](int64_t len, int num, int den) {
        if (den != 0)
            m = std::min<int64_t>(m, TruncToInt(double(len) * (double(num) / double(den))));
    };
    // For codes with two vertices h2 is 0, 0 and the 12 distances mean nothing. Only the branches
    // for codes with three or more vertices may use them.
    const int dx01 = Abs(h0.x - h1.x), dy01 = Abs(h0.y - h1.y), dx12 = Abs(h1.x - h2.x), dy12 = Abs(h1.y - h2.y);
    bool horizontal = false, vertical = false;
    // A straight arrow has no bend for the head to run into, so it gets the inner limit only and
    // returns before the terms are collected.
    if (In(code, {500, 507, 520, 527, 534, 541, 549, 552, 555, 558, 600, 532, 539, 601})) {
        p.x = hk.x;
        if (p.y < h0.y + A5)
            p.y = h0.y + A5;
        return;
    }
    if (In(code, {501, 508, 548, 550, 551, 553, 554, 556, 557, 559, 604, 533, 540, 605})) {
        p.y = hk.y;
        if (p.x > h0.x - A4)
            p.x = h0.x - A4;
        return;
    }
    if (In(code, {502, 503, 504, 505, 509, 510, 511, 512, 537, 538, 564, 565, 566, 567, 570, 571})) {
        horizontal = true;
        ratioTerm(dx12, A5, A4); ratioTerm(int64_t(dx01) - A0, A5, A4); term(dy01);
    } else if (In(code, {506, 514, 515, 521, 522, 542, 543, 544})) {
        // For 506 with tip (1000, 240), tail (200, 600), A0 = 200, A4 = 200 and A5 = 120 the terms
        // are (800 - 200) * 120 / 200 = 360 and 360, so the handle may lie between y 240 + 120 =
        // 360 and 240 + 360 = 600.
        horizontal = true;
        ratioTerm(int64_t(dx01) - A0, A5, A4); term(dy01);
    } else if (In(code, {602, 606, 616, 620})) {
        horizontal = true;
        ratioTerm(int64_t(dx12) - A0, A5, A4); ratioTerm(int64_t(dx01) - A0, A5, A4); term(dy01);
    } else if (In(code, {608, 609, 612, 613})) {
        horizontal = true;
        ratioTerm(int64_t(dx01) - A0, A5, A4); term(int64_t(dy01) - A1);
    } else if (In(code, {611, 615})) {
        horizontal = true;
        ratioTerm(int64_t(dx12) - A0, A5, A4); ratioTerm(int64_t(dx01) - A0, A5, A4); term(int64_t(dy01) - A1);
    } else if (In(code, {513, 516, 517, 518, 519, 523, 524, 525, 526, 530, 531, 545, 546, 547, 568, 569})) {
        vertical = true;
        ratioTerm(dy12, A4, A5); ratioTerm(int64_t(dy01) - A1, A4, A5); term(dx01);
    } else if (In(code, {528, 529, 535, 536, 560, 561, 562, 563})) {
        vertical = true;
        ratioTerm(int64_t(dy01) - A1, A4, A5); term(dx01);
    } else if (In(code, {603, 607, 617, 621})) {
        vertical = true;
        ratioTerm(int64_t(dy12) - A1, A4, A5); ratioTerm(int64_t(dy01) - A1, A4, A5); term(dx01);
    } else if (In(code, {610, 614})) {
        vertical = true;
        ratioTerm(int64_t(dy12) - A1, A4, A5); ratioTerm(int64_t(dy01) - A1, A4, A5); term(int64_t(dx01) - A0);
    } else if (In(code, {618, 619})) {
        vertical = true;
        ratioTerm(int64_t(dy12) - A1, A4, A5); ratioTerm(int64_t(dy01) - A1, A4, A5); term(int64_t(dx01) - A0);
        // The side heads point both ways, so the distance to the fourth tip limits the width as
        // well as the distance to the second.
        term(int64_t(Abs(h0.x - h3.x)) - A0);
    }
    const int mm = Bounded(m);
    if (horizontal) {
        p.x = hk.x;
        if (p.y < h0.y + A5)
            p.y = h0.y + A5;
        else if (p.y > Hi(h0.y, mm))
            p.y = Hi(h0.y, mm);
    } else if (vertical) {
        // On upright arrows the head handle is on the left of the axis, so the outer limit is the
        // smaller x and the inner limit the larger.
        p.y = hk.y;
        if (p.x < Lo(h0.x, mm))
            p.x = Lo(h0.x, mm);
        else if (p.x > h0.x - A4)
            p.x = h0.x - A4;
    }
}

// Corrects a dragged point in place before it is applied. It reads the stored handles and adjust
// values but does not change them. For an unknown code, an index beyond the code's handles or an
// incomplete handle list the point is left as it came.
void TCBlockArrow::ConstrainHandlePoint(TPoint& p, int index)
{
    const int code = m_shapeCode;
    const int o = HeadDirection(code);
    const int vertices = VertexCount(code);
    const int count = vertices + 2 + (IsBoxCode(code) ? 1 : 0);
    if (o < 0 || index < 0 || index >= count || !HasHandles(count))
        return;
    p = Bounded(p);
    const TPoint h0 = H(0), h1 = H(1), h2 = vertices >= 3 ? H(2) : TPoint{};
    const int A0 = A(0), A1 = A(1), A2 = A(2), A3 = A(3);
    // S and T keep the bend clear of both ends. The bend has one degree of freedom: in S it moves
    // in x and keeps its y, in T the reverse. The two ranges passed on have the same width, so if
    // they overlap without coinciding, one end of the second lies inside the first and
    // SnapToRangeEnds joins them.
    auto S = [&]() {
        p.x = SnapToRangeEnds(h0.x - A2 - A0, h0.x + A2 + A0, h2.x - A2 - A0, h2.x + A2 + A0, p.x);
        p.y = h1.y;
    };
    auto T = [&]() {
        p.y = SnapToRangeEnds(h0.y - A3 - A1, h0.y + A3 + A1, h2.y - A3 - A1, h2.y + A3 + A1, p.y);
        p.x = h1.x;
    };
    const double r2 = Quot(A2, A3), r3 = Quot(A3, A2);
    // Shortens the head to at most e, measured from the tip. The flag gives the side on which the
    // base lies: for a head pointing right it is at smaller x than the tip.
    auto limitAlongX = [&](int64_t e, bool right) {
        const int ee = Bounded(e);
        if (right && int64_t(h0.x) - p.x > ee)
            p.x = Lo(h0.x, ee);
        else if (!right && int64_t(p.x) - h0.x > ee)
            p.x = Hi(h0.x, ee);
    };
    auto limitAlongY = [&](int64_t e, bool upward) {
        const int ee = Bounded(e);
        if (upward && int64_t(p.y) - h0.y > ee)
            p.y = Hi(h0.y, ee);
        else if (!upward && int64_t(h0.y) - p.y > ee)
            p.y = Lo(h0.y, ee);
    };
    auto trunc = [](double v) { return int64_t(TruncToInt(v)); };

    if (In(code, {500, 520, 527, 534, 541, 507, 549, 552, 555, 558})) {
        switch (index) {
        // Tip and tail stay at least a head's length apart but may pass each other. With the tail
        // at x 0 and A0 = 250 a tip dragged to 100 goes to 250, and one dragged to -100 goes to
        // -250.
        case 0: KeepXOutOfBand(p, h1.x, h1.y, A0); break;
        case 1: KeepXOutOfBand(p, h0.x, h0.y, A0); break;
        case 2: ConstrainShaftHandle(p, 0, 0, o); break;
        case 3: ConstrainHeadHandle(p, 3); break;
        }
    } else if (In(code, {501, 548, 551, 554, 557, 508, 550, 553, 556, 559})) {
        switch (index) {
        case 0: KeepYOutOfBand(p, h1.x, h1.y, A1); break;
        case 1: KeepYOutOfBand(p, h0.x, h0.y, A1); p.x = h1.x; break;
        case 2: ConstrainShaftHandle(p, 0, 0, o); break;
        case 3: ConstrainHeadHandle(p, 3); break;
        }
    } else if (In(code, {502, 503, 511, 512, 504, 505, 509, 510})) {
        switch (index) {
        // The headed end needs room for half the head's width and its length before the bend, A2 +
        // A0. The plain end in case 2 needs only A2. Vertically the ends keep a full head width
        // apart.
        case 0: KeepOutOfBands(p, h1.x, h2.y, A2 + A0, 2 * A3); break;
        case 1: S(); break;
        case 2: KeepOutOfBands(p, h1.x, h0.y, A2, 2 * A3); break;
        case 3: ConstrainShaftHandle(p, A2, 0, o); break;
        case 4: ConstrainHeadHandle(p, 4); break;
        }
    } else if (In(code, {506, 514, 515, 542, 521, 522, 543, 544})) {
        switch (index) {
        case 0: KeepOutOfBands(p, h1.x, h1.y, A2 + A0, A3); break;
        case 1: KeepOutOfBands(p, h0.x, h0.y, A2 + A0, A3); break;
        case 2: ConstrainShaftHandle(p, A2, 0, o); break;
        case 3: ConstrainHeadHandle(p, 3); break;
        }
    } else if (In(code, {513, 546, 516, 518, 523, 525, 517, 519, 524, 526, 545, 547})) {
        // For 513 and 546 the ends must stay below the bend and for 545 and 547 above it. The
        // other codes of this group may have an end on either side, so they only keep out of the
        // band.
        const bool floorY = code == 513 || code == 546, capY = code == 545 || code == 547;
        auto end = [&](int x, int d) {
            if (floorY)
                KeepXOutOfBandFloorY(p, x, h1.y, 2 * A2, d);
            else if (capY)
                KeepXOutOfBandCapY(p, x, h1.y, 2 * A2, d);
            else
                KeepOutOfBands(p, x, h1.y, 2 * A2, d);
        };
        switch (index) {
        // The distance d differs for the two ends: the tip needs the head's length A1 in addition
        // to A3, the tail does not.
        case 0: end(h2.x, A3 + A1); break;
        case 1: T(); break;
        case 2: end(h0.x, A3); break;
        case 3: ConstrainShaftHandle(p, 0, A3, o); break;
        case 4: ConstrainHeadHandle(p, 4); break;
        }
    } else if (In(code, {528, 535, 560, 562, 529, 536, 561, 563})) {
        switch (index) {
        case 0: KeepOutOfBands(p, h1.x, h1.y, A2, A3 + A1); break;
        case 1: KeepOutOfBands(p, h0.x, h0.y, A2, A3 + A1); break;
        case 2: ConstrainShaftHandle(p, 0, A3, o); break;
        case 3: ConstrainHeadHandle(p, 3); break;
        }
    } else if (In(code, {530, 568, 531, 569})) {
        switch (index) {
        // The ends of an arch slide sideways only. The helper pins y to the crest's, so the end's
        // own y has to be restored after the call.
        case 0: KeepXOutOfBand(p, h2.x, h1.y, 2 * A2); p.y = h0.y; break;
        case 1: T(); break;
        case 2: KeepXOutOfBand(p, h0.x, h1.y, 2 * A2); p.y = h2.y; break;
        case 3: ConstrainShaftHandle(p, 0, A3, o); break;
        case 4: ConstrainHeadHandle(p, 4); break;
        }
    } else if (code == 532 || code == 539) {
        switch (index) {
        case 0: KeepXOutOfBand(p, h1.x, h1.y, A(6) + A0); break;
        case 1: KeepXOutOfBand(p, h0.x, h0.y, A(6) + A0); break;
        case 2: ConstrainShaftHandle(p, A(6), 0, o); break;
        case 3: ConstrainHeadHandle(p, 3); break;
        case 4: ConstrainBoxHandle(p, 0, 0, o); break;
        }
    } else if (code == 533 || code == 540) {
        switch (index) {
        case 0: KeepYOutOfBand(p, h1.x, h1.y, A(7) + A1); break;
        case 1: KeepYOutOfBand(p, h0.x, h0.y, A(7) + A1); p.x = h1.x; break;
        case 2: ConstrainShaftHandle(p, 0, A(7), o); break;
        case 3: ConstrainHeadHandle(p, 3); break;
        case 4: ConstrainBoxHandle(p, 0, 0, o); break;
        }
    } else if (In(code, {537, 570, 538, 571, 564, 565, 566, 567})) {
        // The ribbons share this branch with four angular codes but move differently: their ends
        // slide in y alone and get their own x back, while the angular ones may also move in x on
        // their side of the bend.
        const bool ring = IsCurvedCode(code);
        switch (index) {
        case 0:
            if (ring) {
                KeepYOutOfBand(p, h1.x, h2.y, 2 * A3);
                p.x = h0.x;
            } else if (code == 564 || code == 565) {
                // 564 and 565 have their ends to the left of the bend, so x is capped; 566 and 567
                // have them to the right and get a floor instead.
                KeepYOutOfBandCapX(p, h1.x, h2.y, A2 + A0, 2 * A3);
            } else {
                KeepYOutOfBandFloorX(p, h1.x, h2.y, A2 + A0, 2 * A3);
            }
            break;
        case 1: S(); break;
        case 2:
            if (ring) {
                KeepYOutOfBand(p, h1.x, h0.y, 2 * A3);
                p.x = h2.x;
            } else if (code == 564 || code == 565) {
                KeepYOutOfBandCapX(p, h1.x, h0.y, A2, 2 * A3);
            } else {
                KeepYOutOfBandFloorX(p, h1.x, h0.y, A2, 2 * A3);
            }
            break;
        case 3: ConstrainShaftHandle(p, A2, 0, o); break;
        case 4: ConstrainHeadHandle(p, 4); break;
        }
    } else if (code == 600) {
        switch (index) {
        case 0: KeepXOutOfBand(p, h1.x, h1.y, 2 * A1); break;
        case 1: KeepXOutOfBand(p, h0.x, h0.y, 2 * A1); break;
        // There is an equal head at each end, so one head may take at most half the length. With
        // tips at x 0 and 1000 the handle stops at 500.
        case 2: ConstrainShaftHandle(p, Half(h1.x - h0.x), 0, o); break;
        case 3: ConstrainHeadHandle(p, 3); break;
        }
    } else if (code == 604) {
        switch (index) {
        case 0: KeepYOutOfBand(p, h1.x, h1.y, 2 * A1); break;
        case 1: KeepYOutOfBand(p, h0.x, h0.y, 2 * A1); p.x = h1.x; break;
        case 2: ConstrainShaftHandle(p, 0, Half(h1.y - h0.y), o); break;
        case 3: ConstrainHeadHandle(p, 3); break;
        }
    } else if (code == 601) {
        const TPoint h4 = H(4);
        switch (index) {
        case 0: CapX(p, h4.x, h4.y, A1); p.y = h0.y; break;
        case 1: FloorX(p, h4.x + A(6), h4.y, A1); p.y = h1.y; break;
        // Both heads have the same length, so the smaller gap beside the box limits them. With
        // tips at 0 and 1000 and the box from 300 to 800 the clearance is max(800, 700) = 800, and
        // the handle stops at 200; the other head then ends at 800, touching the box.
        case 2: ConstrainShaftHandle(p, std::max(A(6) + h4.x - h0.x, h1.x - h4.x), 0, o); break;
        case 3: ConstrainHeadHandle(p, 3); break;
        // The gaps here are measured from the bases of the heads. With tips at 0 and 1000, A0 =
        // 100 and the box from 300 to 800 they are 200 and 100, so the handle may go from 300 out
        // to 200 and the box becomes 200 to 900.
        case 4: ConstrainCalloutBoxHandle(p, std::min(h4.x - A0 - h0.x, h1.x - A(6) - A0 - h4.x), o); break;
        }
    } else if (code == 605) {
        const TPoint h4 = H(4);
        switch (index) {
        case 0: CapY(p, h4.x, h4.y, A1); p.x = h0.x; break;
        case 1: FloorY(p, h4.x, h4.y + A(7), A1); p.x = h1.x; break;
        case 2: ConstrainShaftHandle(p, 0, std::max(A(7) + h4.y - h0.y, h1.y - h4.y), o); break;
        case 3: ConstrainHeadHandle(p, 3); break;
        case 4: ConstrainCalloutBoxHandle(p, std::min(h4.y - A1 - h0.y, h1.y - A(7) - A1 - h4.y), o); break;
        }
    } else if (In(code, {602, 606, 616, 620})) {
        switch (index) {
        case 0: KeepOutOfBands(p, h1.x, h2.y, A2 + A0, 2 * A3); break;
        case 1: S(); break;
        // Both ends carry a head in these codes, so the far end needs A2 + A0 as well, unlike the
        // single-headed steps above.
        case 2: KeepOutOfBands(p, h1.x, h0.y, A2 + A0, 2 * A3); break;
        case 3:
            ConstrainShaftHandle(p, A2, 0, o);
            // The general limit covers only the arm from the first tip to the bend. The head at h2
            // has the same length, so its arm may shorten it further.
            limitAlongX(int64_t(Abs(h2.x - h1.x)) - A2, o == 3);
            break;
        case 4: ConstrainHeadHandle(p, 4); break;
        }
    } else if (In(code, {603, 617, 621, 607})) {
        switch (index) {
        case 0: KeepOutOfBands(p, h2.x, h1.y, 2 * A2, A3 + A1); break;
        case 1: T(); break;
        case 2: KeepOutOfBands(p, h0.x, h1.y, 2 * A2, A3 + A1); break;
        case 3:
            ConstrainShaftHandle(p, 0, A3, o);
            limitAlongY(int64_t(Abs(h2.y - h1.y)) - A3, o == 0);
            break;
        case 4: ConstrainHeadHandle(p, 4); break;
        }
    } else if (In(code, {608, 609, 612, 613})) {
        switch (index) {
        case 0: KeepOutOfBands(p, h1.x, h1.y, A2 + A0, A3 + A1); break;
        case 1: KeepOutOfBands(p, h0.x, h0.y, A2 + A0, A3 + A1); break;
        case 2: {
            // The two heads stand at right angles, so room along y is turned into a head length
            // along x by A2 / A3. With distances of 800 and 300, A2 = 200 and A3 = 100, the terms
            // are (300 - 100) * 2 = 400 and 800 - 200 = 600, and the head may be 400 long.
            const int64_t e = std::min(trunc((double(Abs(h1.y - h0.y)) - A3) * r2), int64_t(Abs(h1.x - h0.x)) - A2);
            ConstrainShaftHandle(p, A2, 0, o);
            limitAlongX(e, o == 3);
            break;
        }
        case 3: ConstrainHeadHandle(p, 3); break;
        }
    } else if (code == 610 || code == 614) {
        switch (index) {
        case 0: CapValue(p.y, h1.y, A3 + A1); p.x = h0.x; break;
        case 1: ClampValue(p.y, h0.y, h2.y, A1 + A3); KeepXOutOfBand(p, h0.x, p.y, A1 + A3); break;
        case 2: FloorValue(p.y, h1.y, A3 + A1); p.x = h2.x; break;
        case 3: {
            const int64_t e = std::min({trunc((double(Abs(h1.x - h0.x)) - A2) * r2), int64_t(Abs(h0.y - h1.y)) - A3,
                                        int64_t(Abs(h2.y - h1.y)) - A3});
            ConstrainShaftHandle(p, 0, A3, o);
            limitAlongY(e, true);
            break;
        }
        case 4: ConstrainHeadHandle(p, 4); break;
        }
    } else if (code == 611 || code == 615) {
        switch (index) {
        case 0: CapValue(p.x, h1.x, A3 + A1); p.y = h0.y; break;
        case 1: ClampValue(p.x, h0.x, h2.x, A1 + A3); KeepYOutOfBand(p, p.x, h0.y, A1 + A3); break;
        case 2: FloorValue(p.x, h1.x, A3 + A1); p.y = h2.y; break;
        case 3: {
            const int64_t e = std::min({trunc((double(Abs(h1.y - h0.y)) - A3) * r3), int64_t(Abs(h0.x - h1.x)) - A2,
                                        int64_t(Abs(h2.x - h1.x)) - A2});
            ConstrainShaftHandle(p, A2, 0, o);
            limitAlongX(e, false);
            break;
        }
        case 4: ConstrainHeadHandle(p, 4); break;
        }
    } else if (code == 618 || code == 619) {
        const TPoint h3 = H(3);
        switch (index) {
        // Each of the four tips slides along one axis; the other coordinate is taken back from its
        // own stored handle.
        case 0: CapValue(p.y, h1.y, A3 + A1); p.x = h0.x; break;
        case 1: CapValue(p.x, h0.x, A3 + A1); p.y = h1.y; break;
        case 2: FloorValue(p.y, h1.y, A3 + A1); p.x = h2.x; break;
        case 3: FloorValue(p.x, h2.x, A3 + A1); p.y = h3.y; break;
        case 4: {
            const int64_t d = std::min(int64_t(Abs(h1.x - h0.x)) - A2, int64_t(Abs(h3.x - h0.x)) - A2);
            const int64_t e = std::min({trunc(double(d) * r2), int64_t(Abs(h0.y - h1.y)) - A3,
                                        int64_t(Abs(h2.y - h1.y)) - A3});
            ConstrainShaftHandle(p, 0, A3, o);
            limitAlongY(e, true);
            break;
        }
        case 5: ConstrainHeadHandle(p, 5); break;
        }
    }
}

// ---- drag feedback -------------------------------------------------------------------------

namespace {

// The first point only sets the position and each further one draws a line from the last, so the
// figure is open unless the caller repeats its first point.
void Polyline(fw::DC& dc, std::initializer_list<TPoint> pts)
{
    bool first = true;
    for (const TPoint& q : pts) {
        first ? (void)dc.MoveTo(q.x, q.y) : (void)dc.LineTo(q.x, q.y);
        first = false;
    }
}

} // namespace

// Draws the head with a short piece of shaft, 10 device units long, mirrored about the axis
// through the tip. The pointer gives the base of the head and half the shaft's width, while half
// the head's width comes from the stored values.
void TCBlockArrow::DrawShaftHandleFeedback(fw::DC& dc, const TPoint& q, int o)
{
    if (!HasHandles(1))
        return;
    TPoint t = H(0);
    ZoomPoint(t);
    int zx = A(3), zy = A(2);
    ZoomLengths(zx, zy);
    if (o == 0 || o == 2) {
        const int d = Abs(t.x - q.x), w = zy, e = o == 0 ? q.y + 10 : q.y - 10;
        Polyline(dc, {{t.x + d, e}, {t.x + d, q.y}, {t.x + w, q.y}, t, {t.x - w, q.y}, {t.x - d, q.y}, {t.x - d, e}});
    } else if (o == 1 || o == 3) {
        const int d = Abs(t.y - q.y), w = zx, e = o == 1 ? q.x + 10 : q.x - 10;
        Polyline(dc, {{e, t.y + d}, {q.x, t.y + d}, {q.x, t.y + w}, t, {q.x, t.y - w}, {q.x, t.y - d}, {e, t.y - d}});
    }
}

// Draws the head as a closed triangle. Here the pointer gives only half the width; the base stays
// at the stored head length from the tip.
void TCBlockArrow::DrawHeadHandleFeedback(fw::DC& dc, const TPoint& q, int o)
{
    if (!HasHandles(1))
        return;
    TPoint t = H(0);
    ZoomPoint(t);
    int zx = A(0), zy = A(1);
    ZoomLengths(zx, zy);
    TPoint b1, b2;
    if (o == 0 || o == 2) {
        const int d = Abs(t.x - q.x), y = o == 0 ? t.y + zy : t.y - zy;
        b1 = {t.x - d, y};
        b2 = {t.x + d, y};
    } else if (o == 1 || o == 3) {
        const int d = Abs(t.y - q.y), x = o == 1 ? t.x + zx : t.x - zx;
        b1 = {x, t.y - d};
        b2 = {x, t.y + d};
    } else {
        // Without a known direction the base corners are not set, so nothing is drawn.
        return;
    }
    Polyline(dc, {t, b1, b2, t});
}

// Draws one half of the box: from the tail end out to the pointer's side, along to the pointer and
// back in to the edge of the shaft. The shaft's half-width is a length and not a position, hence
// the zoom without offset.
void TCBlockArrow::DrawBoxHandleFeedback(fw::DC& dc, const TPoint& q, int o)
{
    if (!HasHandles(2))
        return;
    TPoint s = H(1);
    ZoomPoint(s);
    TPoint b{A(4), A(5)};
    ZoomPointNoOffset(b);
    if (o == 0 || o == 2)
        Polyline(dc, {s, {q.x, s.y}, q, {s.x + b.x, q.y}});
    else if (o == 1 || o == 3)
        Polyline(dc, {s, {s.x, q.y}, q, {q.x, s.y - b.y}});
}

// Shows the side of the box under the pointer, with its other end mirrored about the centre c.
// With c.y = 400 and the pointer at 250 the far end is at 550. The centre comes in the shape's own
// coordinates and is zoomed here.
void TCBlockArrow::DrawCentredBoxFeedback(fw::DC& dc, const TPoint& q, TPoint c, int o)
{
    ZoomPoint(c);
    TPoint b{A(4), A(5)};
    ZoomPointNoOffset(b);
    if (o == 0)
        Polyline(dc, {{c.x + b.x, 2 * c.y - q.y}, {q.x, 2 * c.y - q.y}, q, {c.x + b.x, q.y}});
    else if (o == 1)
        Polyline(dc, {{2 * c.x - q.x, c.y - b.y}, {2 * c.x - q.x, q.y}, q, {q.x, c.y - b.y}});
}

void TCBlockArrow::DrawHandleDragFeedback(fw::DC& dc, const TRect& rect, const TPoint& point, int index)
{
    // The offset is set before the first ZoomPoint call, so the stored handles are drawn at the
    // place of rect. It stays set when the method returns early.
    SetOffset(rect.left, rect.top);
    const int code = m_shapeCode;
    const int o = HeadDirection(code);
    const int vertices = VertexCount(code);
    const int count = vertices + 2 + (IsBoxCode(code) ? 1 : 0);
    if (o < 0 || index < 0 || index >= count || !HasHandles(count))
        return;
    // Device points well inside the 32-bit range: the feedback doubles and adds them.
    auto bound = [](TPoint p) { return TPoint{std::clamp(p.x, -(1 << 28), 1 << 28), std::clamp(p.y, -(1 << 28), 1 << 28)}; };
    const TPoint q = bound(point);
    auto Z = [&](int i) {
        TPoint h = H(i);
        ZoomPoint(h);
        return bound(h);
    };
    // V and Hm draw a dimension line from a fixed handle to the pointer, with a cross stroke of 10
    // units at each end; V measures along y and Hm along x.
    auto V = [&](const TPoint& z) {
        Polyline(dc, {{q.x - 5, z.y}, {q.x + 5, z.y}});
        Polyline(dc, {{q.x - 5, q.y}, {q.x + 5, q.y}});
        Polyline(dc, {{q.x, z.y}, q});
    };
    auto Hm = [&](const TPoint& z) {
        Polyline(dc, {{z.x, q.y - 5}, {z.x, q.y + 5}});
        Polyline(dc, {{q.x, q.y - 5}, {q.x, q.y + 5}});
        Polyline(dc, {{z.x, q.y}, q});
    };
    const bool straight = In(code, {500, 520, 527, 534, 541, 507, 549, 552, 555, 558, 600, 501, 548, 551, 554, 557,
                                    604, 508, 550, 553, 556, 559, 532, 539, 533, 540, 601, 605});
    if (straight) {
        switch (index) {
        case 0: Polyline(dc, {Z(1), q}); break;
        case 1: Polyline(dc, {Z(0), q}); break;
        case 2: DrawShaftHandleFeedback(dc, q, o); break;
        case 3: DrawHeadHandleFeedback(dc, q, o); break;
        // 601 and 605 need the centre of their box. The handle of 601 is the top left corner, so
        // half the length and half the width are added; that of 605 is the top right corner, so
        // half the width is subtracted from x.
        case 4:
            if (code == 601)
                DrawCentredBoxFeedback(dc, q, {H(4).x + Half(A(6)), H(4).y + Half(A(9))}, o);
            else if (code == 605)
                DrawCentredBoxFeedback(dc, q, {H(4).x - Half(A(8)), H(4).y + Half(A(7))}, o);
            else
                DrawBoxHandleFeedback(dc, q, o);
            break;
        }
        return;
    }
    if (In(code, {502, 503, 511, 512, 537, 566, 567, 570, 602, 504, 505, 509, 510, 538, 564, 565, 571, 606, 616,
                  620})) {
        // The shape's centre line runs from the tip along its y to the bend's x, then to the
        // tail's y and on to the tail. Dragging an end replaces that end by the pointer, and
        // dragging the bend replaces the x of the middle part.
        const TPoint z0 = Z(0), z1 = Z(1), z2 = Z(2);
        switch (index) {
        case 0: Polyline(dc, {z2, {z1.x, z2.y}, {z1.x, q.y}, q}); break;
        case 1: Polyline(dc, {z0, {q.x, z0.y}, {q.x, z2.y}, z2}); break;
        case 2: Polyline(dc, {z0, {z1.x, z0.y}, {z1.x, q.y}, q}); break;
        case 3: DrawShaftHandleFeedback(dc, q, o); break;
        case 4: DrawHeadHandleFeedback(dc, q, o); break;
        }
        return;
    }
    if (In(code, {513, 516, 518, 523, 525, 530, 546, 568, 607, 517, 519, 524, 526, 531, 545, 547, 569, 603, 617,
                  621})) {
        // The same line with the axes exchanged: the legs are vertical and the part between them
        // lies at the bend's y.
        const TPoint z0 = Z(0), z1 = Z(1), z2 = Z(2);
        switch (index) {
        case 0: Polyline(dc, {z2, {z2.x, z1.y}, {q.x, z1.y}, q}); break;
        case 1: Polyline(dc, {z0, {z0.x, q.y}, {z2.x, q.y}, z2}); break;
        case 2: Polyline(dc, {z0, {z0.x, z1.y}, {q.x, z1.y}, q}); break;
        case 3: DrawShaftHandleFeedback(dc, q, o); break;
        case 4: DrawHeadHandleFeedback(dc, q, o); break;
        }
        return;
    }
    if (In(code, {506, 514, 515, 542, 608, 609, 521, 522, 543, 544, 612, 613})) {
        // The corner is not a handle but follows from the ends, at the tail's x and the tip's y.
        // For the upright codes further down it is at the tip's x and the tail's y.
        switch (index) {
        case 0: { const TPoint z1 = Z(1); Polyline(dc, {z1, {z1.x, q.y}, q}); break; }
        case 1: { const TPoint z0 = Z(0); Polyline(dc, {z0, {q.x, z0.y}, q}); break; }
        case 2: DrawShaftHandleFeedback(dc, q, o); break;
        case 3: DrawHeadHandleFeedback(dc, q, o); break;
        }
        return;
    }
    if (In(code, {528, 535, 560, 562, 529, 536, 561, 563})) {
        switch (index) {
        case 0: { const TPoint z1 = Z(1); Polyline(dc, {z1, {q.x, z1.y}, q}); break; }
        case 1: { const TPoint z0 = Z(0); Polyline(dc, {z0, {z0.x, q.y}, q}); break; }
        case 2: DrawShaftHandleFeedback(dc, q, o); break;
        case 3: DrawHeadHandleFeedback(dc, q, o); break;
        }
        return;
    }
    if (code == 610 || code == 614 || code == 618 || code == 619) {
        // A fourth vertex pushes the shaft and head handles up by one, so index 3 is a tip for 618
        // and 619 but the shaft handle for 610 and 614.
        const bool four = code >= 618;
        switch (index) {
        case 0: V(Z(1)); break;
        case 1: Hm(Z(0)); break;
        case 2: V(Z(1)); break;
        case 3: four ? Hm(Z(0)) : DrawShaftHandleFeedback(dc, q, o); break;
        case 4: four ? DrawShaftHandleFeedback(dc, q, o) : DrawHeadHandleFeedback(dc, q, o); break;
        case 5: DrawHeadHandleFeedback(dc, q, o); break;
        }
        return;
    }
    if (code == 611 || code == 615) {
        switch (index) {
        case 0: Hm(Z(1)); break;
        case 1: V(Z(0)); break;
        case 2: Hm(Z(1)); break;
        case 3: DrawShaftHandleFeedback(dc, q, o); break;
        case 4: DrawHeadHandleFeedback(dc, q, o); break;
        }
    }
}

// ---- adjust values from a dragged handle ---------------------------------------------------

void TCBlockArrow::SetShaftFromPoint(int x, int y, int o)
{
    if (!HasHandles(1))
        return;
    const TPoint h0 = H(0);
    x = Bounded(x);
    y = Bounded(y);
    // The pointer gives one length and one width, and the head's proportions A2 : A3 give the
    // values for the other axis. With A2 = 200, A3 = 100, an upright arrow and the pointer 150
    // along and 60 across from the tip, A1 = 150 and A4 = 60, which makes A0 = 300 and A5 = 30.
    const double r = QuotF(A(2), A(3)), s = QuotF(A(3), A(2));
    if (o == 0 || o == 2) {
        m_adjust[1] = Abs(y - h0.y);
        m_adjust[4] = Abs(x - h0.x);
        m_adjust[0] = TruncToInt(m_adjust[1] * r);
        m_adjust[5] = TruncToInt(m_adjust[4] * s);
    } else if (o == 1 || o == 3) {
        m_adjust[0] = Abs(x - h0.x);
        m_adjust[5] = Abs(y - h0.y);
        m_adjust[1] = TruncToInt(m_adjust[0] * s);
        m_adjust[4] = TruncToInt(m_adjust[5] * r);
    }
}

void TCBlockArrow::SetHeadWidthFromPoint(int x, int y, int o)
{
    if (!HasHandles(1))
        return;
    const TPoint h0 = H(0);
    x = Bounded(x);
    y = Bounded(y);
    // The ratios must be taken before the assignments, which overwrite the values they come from.
    // With A2 = 200, A3 = 100 and a pointer 140 from the axis of an arrow lying along x, A3
    // becomes 140 and A2 280, so the proportions survive.
    const double r = QuotF(A(2), A(3)), s = QuotF(A(3), A(2));
    if (o == 0 || o == 2) {
        m_adjust[2] = Abs(x - h0.x);
        m_adjust[3] = TruncToInt(m_adjust[2] * s);
    } else if (o == 1 || o == 3) {
        m_adjust[3] = Abs(y - h0.y);
        m_adjust[2] = TruncToInt(m_adjust[3] * r);
    }
}

void TCBlockArrow::SetBoxFromPoint(int x, int y, int o)
{
    if (!HasHandles(2))
        return;
    const TPoint h1 = H(1);
    x = Bounded(x);
    y = Bounded(y);
    const double r = QuotF(A(8), A(9)), s = QuotF(A(9), A(8));
    if (o == 0 || o == 2) {
        // The inverse of the placement in PlaceHandlePoints. For 532 with the tail at (0, 300) a
        // pointer at (400, 50) gives A6 = 400 and, as the handle is half a width from the axis, A9
        // = 500. The signs follow the side the handle is on; no absolute value is taken, so a
        // pointer on the wrong side would give negative sizes, which ConstrainBoxHandle prevents.
        m_adjust[7] = o == 0 ? h1.y - y : y - h1.y;
        m_adjust[8] = 2 * (x - h1.x);
        m_adjust[6] = TruncToInt(m_adjust[7] * r);
        m_adjust[9] = TruncToInt(m_adjust[8] * s);
    } else if (o == 1 || o == 3) {
        m_adjust[6] = o == 1 ? h1.x - x : x - h1.x;
        m_adjust[9] = 2 * (h1.y - y);
        m_adjust[7] = TruncToInt(m_adjust[6] * s);
        m_adjust[8] = TruncToInt(m_adjust[9] * r);
    }
}

void TCBlockArrow::SetBoxFromCorners(int x0, int y0, int x1, int y1, int o)
{
    // The box is measured from its centre (x1, y1) to the corner (x0, y0), so each distance is
    // doubled. For direction 1, (300, 100) and (550, 250) give A6 = 500 and A9 = 300. In direction
    // 0 the corner is to the right of the centre, hence the reversed difference in x. Other
    // directions change nothing.
    x0 = Bounded(x0); y0 = Bounded(y0); x1 = Bounded(x1); y1 = Bounded(y1);
    const double r = QuotF(A(8), A(9)), s = Quot(A(9), A(8));
    if (o == 0) {
        m_adjust[7] = 2 * (y1 - y0);
        m_adjust[8] = 2 * (x0 - x1);
        m_adjust[6] = TruncToInt(m_adjust[7] * r);
        m_adjust[9] = TruncToInt(m_adjust[8] * s);
    } else if (o == 1) {
        m_adjust[6] = 2 * (x1 - x0);
        m_adjust[9] = 2 * (y1 - y0);
        m_adjust[7] = TruncToInt(m_adjust[6] * s);
        m_adjust[8] = TruncToInt(m_adjust[9] * r);
    }
}
