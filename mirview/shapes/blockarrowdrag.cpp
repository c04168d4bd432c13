// Dragging a block arrow's handles: a vertex moves when the new point keeps the shape in a valid
// orientation, or the shape turns into the sibling code (the same arrow turned or mirrored) that
// the point fits; adjust handles set the head, shaft and box values. The adjust values and the
// other points survive a turn: the handle defaults are not laid out again.
#include "shapes/blockarrow.h"

#include <vector>

namespace {

bool In(int code, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

// One possible outcome of a multi-headed drag: when the dragged point passes the predicate's test,
// the shape takes the result code after the given exchange of ends. Of the 600 codes only 601 and
// 605 have a test of their own in IsCodeFitForHandle; for the others a 500-series code of the same
// orientation stands in, as 512 does for 602.
struct Candidate {
    int predicate;  // the code whose orientation test is applied
    int result;     // the code the shape takes
    int exchange;   // 0 none, 1 the ends p0 and p1, 2 the ends p0 and p2
};

// Horizontal-vertical-horizontal three-point codes: their bend moves in x.
bool BendMovesInX(int code)
{
    return In(code, {502, 503, 504, 505, 509, 510, 511, 512, 537, 538, 564, 565, 566, 567, 570, 571, 602, 606, 616,
                     620});
}

// Vertical-horizontal-vertical codes: their bend moves in y. No candidate leads from this list to
// the one above or back, so the drag methods can pick the axis from the old code and still use it
// after a turn. New candidates have to keep to that.
bool BendMovesInY(int code)
{
    return In(code, {513, 516, 517, 518, 519, 523, 524, 525, 526, 530, 531, 545, 546, 547, 568, 569, 603, 607, 617,
                     621});
}

// Candidates of the three-point codes, per handle 0, 1 and 2.
const std::vector<int>* VertexCandidates(int code, int handle)
{
    struct Row {
        int code;
        std::vector<int> h[3];
    };
    // Each list that is not empty starts with the shape's own code, so a point that still fits
    // leaves the code alone. Take 513 with its ends at y 50 and 70: a bend at 30 keeps 513, one at
    // 90 gives 545, and one at 60 fits neither, so the bend stays. The table is built once and
    // constant, so the pointers handed out remain valid.
    static const std::vector<Row> rows = {
        {502, {{502, 503, 505, 504}, {502, 505, 512}, {502, 503, 512, 511}}},
        {503, {{503, 502, 505, 504}, {503, 504, 511}, {503, 502, 512, 511}}},
        {504, {{504, 505, 502, 503}, {504, 511, 510, 503}, {504, 505, 509, 510}}},
        {505, {{505, 504, 502, 503}, {505, 512, 502}, {505, 504, 509, 510}}},
        {509, {{509, 510, 512, 511}, {509, 505, 512}, {509, 510, 505, 504}}},
        {510, {{510, 509, 512, 511}, {510, 504, 511}, {510, 509, 505, 504}}},
        {511, {{511, 512, 509, 510}, {511, 504, 510, 503}, {511, 512, 502, 503}}},
        {512, {{512, 511, 509, 510}, {512, 505, 509, 502}, {512, 511, 502, 503}}},
        {513, {{513, 546}, {513, 545}, {513, 546}}},
        {516, {{516, 523, 526, 519}, {516, 519, 518}, {516, 523, 525, 518}}},
        {517, {{517, 524, 525, 518}, {517, 519, 518}, {517, 524, 526, 519}}},
        {518, {{518, 525, 524, 517}, {518, 519, 517, 516}, {518, 525, 523, 516}}},
        {519, {{519, 526, 523, 516}, {519, 518, 517, 516}, {519, 526, 524, 517}}},
        {523, {{523, 516, 526, 519}, {523, 526, 525}, {523, 516, 525, 518}}},
        {524, {{524, 517, 525, 518}, {524, 526, 525}, {524, 517, 526, 519}}},
        {525, {{525, 518, 524, 517}, {525, 526, 524, 523}, {525, 518, 523, 516}}},
        {526, {{526, 519, 523, 516}, {526, 525, 524}, {526, 519, 524, 517}}},
        {530, {{530, 568}, {}, {530, 568}}},
        {531, {{531, 569}, {}, {531, 569}}},
        {537, {{537, 570}, {}, {537, 570}}},
        {538, {{538, 571}, {}, {538, 571}}},
        {545, {{545, 547}, {545, 513}, {545, 547}}},
        {546, {{546, 513}, {546, 547}, {546, 513}}},
        {547, {{547, 545}, {547, 546}, {547, 545}}},
        {564, {{564, 565}, {564, 566}, {564, 565}}},
        {565, {{565, 564}, {565, 567}, {565, 564}}},
        {566, {{566, 567}, {566, 564}, {566, 567}}},
        {567, {{567, 566}, {567, 565}, {567, 566}}},
        {568, {{568, 530}, {568, 569}, {568, 530}}},
        {569, {{569, 531}, {569, 568}, {569, 531}}},
        {570, {{570, 537}, {570, 571}, {570, 537}}},
        {571, {{571, 538}, {571, 570}, {571, 538}}},
    };
    if (handle < 0 || handle > 2)
        return nullptr;
    for (const Row& r : rows)
        if (r.code == code)
            return &r.h[handle];
    // Null means a code without a row. The empty lists for handle 1 of 530, 531, 537 and 538 are a
    // different case: DragVertex deals with those bends before it looks here.
    return nullptr;
}

// Candidates of the two-point codes (handles 0 and 1 alike).
std::vector<int> TwoPointCandidates(int code)
{
    static const std::vector<std::pair<int, int>> pairs = {
        {500, 507}, {501, 508}, {520, 549}, {527, 552}, {534, 555}, {541, 558},
        {548, 550}, {551, 553}, {554, 556}, {557, 559}, {532, 539}, {533, 540}};
    for (const auto& [a, b] : pairs) {
        if (code == a)
            return {a, b};
        if (code == b)
            return {b, a};
    }
    // The four diagonal codes of a group share one list in a fixed order, whichever of them the
    // shape has now. The order does not matter, because their tests are the four quadrants around
    // the other end and at most one can pass: with the other end at (50, 50), handle 0 at (80, 20)
    // fits 506 alone.
    if (In(code, {506, 542, 543, 544}))
        return {543, 506, 544, 542};
    if (In(code, {514, 515, 521, 522}))
        return {521, 514, 522, 515};
    if (In(code, {528, 529, 535, 536}))
        return {529, 536, 528, 535};
    if (In(code, {560, 561, 562, 563}))
        return {561, 563, 560, 562};
    return {};
}

// The predicates and results of the multi-headed codes with two or three tips.
std::vector<Candidate> MultiCandidates(int code, int handle)
{
    using V = std::vector<Candidate>;
    switch (code) {
    // Both entries keep the code; the second one catches tips that have passed each other. With
    // the tips at x 0 and 100, handle 0 dragged to 150 fails 507 and passes 500, and exchange 1
    // then leaves p0 at 100 and p1 at 150, still in left-to-right order.
    case 600: return handle <= 1 ? V{{507, 600, 0}, {500, 600, 1}} : V{};
    case 604: return handle <= 1 ? V{{501, 604, 0}, {508, 604, 1}} : V{};
    // There is no entry for tips that change places, so a tip dragged level with or past the other
    // one stays where it was. The same goes for 605.
    case 601: return handle <= 1 ? V{{601, 601, 0}} : V{};
    case 605: return handle <= 1 ? V{{605, 605, 0}} : V{};
    case 602:
        // Example for exchange 2: with the bend at x 40 and end 2 at (90, 100), handle 0 dragged
        // to (90, 130) fails 512, which wants it above end 2, and passes 511. The ends trade
        // places, so p0 is again the upper one and the code can stay 602.
        if (handle == 0) return {{512, 602, 0}, {511, 602, 2}, {509, 616, 0}, {510, 620, 0}};
        if (handle == 1) return {{512, 602, 0}, {505, 606, 0}, {509, 616, 0}, {502, 620, 2}};
        if (handle == 2) return {{512, 602, 0}, {511, 602, 2}, {502, 620, 2}, {503, 616, 2}};
        return {};
    case 606:
        if (handle == 0) return {{505, 606, 0}, {504, 606, 2}, {502, 620, 2}, {503, 616, 2}};
        if (handle == 1) return {{505, 606, 0}, {512, 602, 0}, {502, 620, 2}};
        if (handle == 2) return {{505, 606, 0}, {504, 606, 2}, {509, 616, 0}, {510, 620, 0}};
        return {};
    case 616:
        if (handle == 0) return {{509, 616, 0}, {510, 620, 0}, {512, 602, 0}, {511, 602, 2}};
        if (handle == 1) return {{509, 616, 0}, {505, 606, 0}, {512, 602, 0}};
        if (handle == 2) return {{509, 616, 0}, {510, 620, 0}, {505, 606, 0}, {504, 606, 2}};
        return {};
    case 620:
        if (handle == 0) return {{510, 620, 0}, {509, 616, 0}, {512, 602, 0}, {511, 602, 2}};
        if (handle == 1) return {{510, 620, 0}, {504, 606, 2}, {511, 602, 2}};
        if (handle == 2) return {{510, 620, 0}, {509, 616, 0}, {505, 606, 0}, {504, 606, 2}};
        return {};
    case 603:
        if (handle == 0) return {{526, 603, 0}, {519, 603, 0}, {523, 617, 2}, {516, 621, 2}};
        if (handle == 1) return {{526, 603, 0}, {525, 607, 0}, {524, 621, 0}};
        if (handle == 2) return {{526, 603, 0}, {519, 603, 2}, {524, 621, 0}, {517, 617, 0}};
        return {};
    case 607:
        if (handle == 0) return {{525, 607, 0}, {518, 607, 2}, {524, 621, 0}, {517, 617, 0}};
        if (handle == 1) return {{525, 607, 0}, {526, 603, 0}, {524, 621, 0}, {523, 617, 2}};
        if (handle == 2) return {{525, 607, 0}, {518, 607, 2}, {523, 617, 2}, {516, 621, 2}};
        return {};
    case 617:
        if (handle == 0) return {{517, 617, 0}, {524, 621, 0}, {525, 607, 0}, {518, 607, 2}};
        if (handle == 1) return {{517, 617, 0}, {519, 603, 2}, {518, 607, 2}};
        if (handle == 2) return {{517, 617, 0}, {524, 621, 0}, {526, 603, 0}, {519, 603, 2}};
        return {};
    case 621:
        if (handle == 0) return {{524, 621, 0}, {517, 617, 0}, {525, 607, 0}, {518, 607, 2}};
        if (handle == 1) return {{524, 621, 0}, {526, 603, 0}, {525, 607, 0}};
        if (handle == 2) return {{524, 621, 0}, {517, 617, 0}, {526, 603, 0}, {519, 603, 2}};
        return {};
    default:
        return {};
    }
}

} // namespace

// a, b and c are the points before the move: end, bend, end for a three-point code; a two-point
// code has its ends in a and c and does not read b. The dragged handle is compared only with the
// other points, not with its own old place. The comparisons are strict: with c.x at 100, handle 0
// at 140 fits 500, at 60 it fits 507, and at exactly 100 neither. An unlisted code or a k outside
// 0 to 2 gives 0.
int TCBlockArrow::IsCodeFitForHandle(int code, int k, int x, int y, const TPoint& a, const TPoint& b, const TPoint& c)
{
    auto row = [&](bool k0, bool k1, bool k2) { return k == 0 ? k0 : k == 1 ? k1 : k == 2 ? k2 : false; };
    bool fit = false;
    if (In(code, {500, 520, 527, 532, 534, 541}))
        fit = row(x > c.x, x < a.x, false);
    else if (In(code, {507, 539, 549, 552, 555, 558, 601}))
        fit = row(x < c.x, x > a.x, false);
    else if (In(code, {501, 533, 548, 551, 554, 557, 605}))
        fit = row(y < c.y, y > a.y, false);
    else if (In(code, {508, 540, 550, 553, 556, 559}))
        fit = row(y > c.y, y < a.y, false);
    else if (In(code, {506, 514, 536, 563}))
        fit = row(x > c.x && y < c.y, x < a.x && y > a.y, false);
    else if (In(code, {515, 535, 542, 562}))
        fit = row(x > c.x && y > c.y, x < a.x && y < a.y, false);
    else if (In(code, {521, 529, 543, 561}))
        fit = row(x < c.x && y < c.y, x > a.x && y > a.y, false);
    else if (In(code, {522, 528, 544, 560}))
        fit = row(x < c.x && y > c.y, x > a.x && y < a.y, false);
    else if (code == 502)
        fit = row(x > b.x && y < c.y, x < a.x && x > c.x, x < b.x && y > a.y);
    else if (code == 503)
        fit = row(x > b.x && y > c.y, x < a.x && x > c.x, x < b.x && y < a.y);
    else if (In(code, {504, 538, 564}))
        fit = row(x < b.x && y > c.y, x > a.x && x > c.x, x < b.x && y < a.y);
    else if (In(code, {505, 565, 571}))
        fit = row(x < b.x && y < c.y, x > a.x && x > c.x, x < b.x && y > a.y);
    else if (code == 509)
        fit = row(x < b.x && y < c.y, x > a.x && x < c.x, x > b.x && y > a.y);
    else if (code == 510)
        fit = row(x < b.x && y > c.y, x > a.x && x < c.x, x > b.x && y < a.y);
    else if (In(code, {511, 537, 566}))
        fit = row(x > b.x && y > c.y, x < a.x && x < c.x, x > b.x && y < a.y);
    else if (In(code, {512, 567, 570}))
        fit = row(x > b.x && y < c.y, x < a.x && x < c.x, x > b.x && y > a.y);
    else if (In(code, {513, 518, 530}))
        fit = row(x > c.x && y > b.y, y < c.y && y < a.y, x < a.x && y > b.y);
    else if (code == 516)
        fit = row(x > c.x && y > b.y, y > c.y && y < a.y, x < a.x && y < b.y);
    else if (code == 517)
        fit = row(x > c.x && y < b.y, y < c.y && y > a.y, x < a.x && y > b.y);
    else if (In(code, {519, 531, 545}))
        fit = row(x > c.x && y < b.y, y > c.y && y > a.y, x < a.x && y < b.y);
    else if (code == 523)
        fit = row(x < c.x && y > b.y, y > c.y && y < a.y, x > a.x && y < b.y);
    else if (code == 524)
        fit = row(x < c.x && y < b.y, y < c.y && y > a.y, x > a.x && y > b.y);
    else if (In(code, {525, 546, 568}))
        fit = row(x < c.x && y > b.y, y < c.y && y < a.y, x > a.x && y > b.y);
    else if (In(code, {526, 547, 569}))
        fit = row(x < c.x && y < b.y, y > c.y && y > a.y, x > a.x && y < b.y);
    return fit ? 1 : 0;
}

// shaftHandle is the index of the shaft handle, which comes right after the vertices (2 or 3
// here), and the head width handle follows it. Any other index changes nothing.
void TCBlockArrow::AdjustMove(const TPoint& point, int index, int shaftHandle)
{
    const int d = HeadDirection(m_shapeCode);
    if (index == shaftHandle)
        SetShaftFromPoint(point.x, point.y, d);
    else if (index == shaftHandle + 1)
        SetHeadWidthFromPoint(point.x, point.y, d);
}

// Handles are numbered vertices first, then shaft, head width and, for box codes, the box corner:
// a plain two-point arrow has 4, one with a box 5. An index outside that range, a code without
// vertices or a handle list that is too short ends the call with nothing changed.
void TCBlockArrow::MoveAdjustHandle(TPoint& point, int index)
{
    const int code = m_shapeCode;
    const int vertices = VertexCount(code);
    const int count = vertices + 2 + (IsBoxCode(code) ? 1 : 0);
    if (vertices == 0 || index < 0 || index >= count || !HasHandles(count))
        return;
    const TPoint q = Bounded(point);
    if (vertices == 3 && code < 600) {
        DragVertex(q, index);
        return;
    }
    if (code >= 600) {
        DragMultiHeadHandle(q, index);
        return;
    }
    std::vector<TPoint>& p = m_handlePoints;
    if (index == 0 || index == 1) {
        const bool box = IsBoxCode(code);
        // The two-point tests read only a and c, so handle 1 has to be passed as c here, not as b.
        const TPoint a = H(0), b = box ? H(4) : TPoint{}, c = H(1);
        for (int candidate : TwoPointCandidates(code)) {
            if (!IsCodeFitForHandle(candidate, index, q.x, q.y, a, b, c))
                continue;
            const bool turned = candidate != code;
            // The box corner stays A6 (or A7 for the vertical codes) away from handle 1, on the
            // side where handle 0 lies. For 532 with A6 = 40 and handle 1 at x 100, dragging
            // handle 1 to 120 puts the corner at 160; dragging handle 0 to the left of 100 turns
            // the shape into 539 and puts it at 60. A move of handle 0 without a turn leaves the
            // corner alone.
            if (box && (index == 1 || turned)) {
                const int a6 = A(6), a7 = A(7);
                const TPoint p1 = H(1);
                switch (code) {
                case 532: p[4].x = index == 0 ? p1.x - a6 : turned ? q.x - a6 : q.x + a6; break;
                case 539: p[4].x = index == 0 ? p1.x + a6 : turned ? q.x + a6 : q.x - a6; break;
                case 533: p[4].y = index == 0 ? p1.y + a7 : turned ? q.y + a7 : q.y - a7; break;
                case 540: p[4].y = index == 0 ? p1.y - a7 : turned ? q.y - a7 : q.y + a7; break;
                default: break;
                }
            }
            p[size_t(index)] = q;
            m_shapeCode = candidate;
            return;
        }
        // No candidate fits, for instance when the point is level with the other end: points and
        // code stay as they were.
        return;
    }
    if (index == 4 && IsBoxCode(code)) {
        SetBoxFromPoint(q.x, q.y, HeadDirection(code));
        return;
    }
    AdjustMove(q, index, 2);
}

// Handles 0 and 2 are the ends, 1 is the bend, 3 the shaft and 4 the head width, hence the five
// handles required. The first candidate that fits decides the new code; if none fits, the dragged
// point is not taken over.
void TCBlockArrow::DragVertex(const TPoint& point, int index)
{
    const int code = m_shapeCode;
    if (!HasHandles(5))
        return;
    std::vector<TPoint>& p = m_handlePoints;
    const TPoint q = Bounded(point);
    const TPoint a = H(0), b = H(1), c = H(2);
    const bool inX = BendMovesInX(code);
    if (index == 1 && In(code, {530, 531, 537, 538})) {
        // The crest (or the far end) always follows; only the partner code is tried.
        const int partner = code == 530 ? 531 : code == 531 ? 530 : code == 537 ? 538 : 537;
        if (inX)
            p[1].x = q.x;
        else
            p[1].y = q.y;
        // For 530 with its ends at y 100 and 140, a bend at 120 moves but keeps the code, while
        // one at 150 lies below both ends and gives 531.
        if (IsCodeFitForHandle(partner, 1, q.x, q.y, a, b, c))
            m_shapeCode = partner;
    } else if (index >= 0 && index <= 2) {
        if (const std::vector<int>* list = VertexCandidates(code, index)) {
            for (int candidate : *list) {
                if (!IsCodeFitForHandle(candidate, index, q.x, q.y, a, b, c))
                    continue;
                // The bend takes a single coordinate from the pointer; the other one is worked out
                // again from the ends below, after they have their final places.
                if (index == 1)
                    (inX ? p[1].x : p[1].y) = inX ? q.x : q.y;
                else
                    p[size_t(index)] = q;
                m_shapeCode = candidate;
                break;
            }
        }
    } else {
        AdjustMove(q, index, 3);
    }
    // The bend keeps the middle of the two ends in its other coordinate.
    if (inX)
        p[1].y = int((int64_t(p[0].y) + p[2].y) >> 1);
    else
        p[1].x = int((int64_t(p[0].x) + p[2].x) >> 1);
}

void TCBlockArrow::DragMultiHeadHandle(const TPoint& point, int index)
{
    const int code = m_shapeCode;
    const int vertices = VertexCount(code);
    if (!HasHandles(vertices + 2 + (IsBoxCode(code) ? 1 : 0)))
        return;
    std::vector<TPoint>& p = m_handlePoints;
    const TPoint q = Bounded(point);
    // The tips of these codes move freely: no orientation is tested and the code never changes.
    if (In(code, {610, 611, 614, 615, 618, 619})) {
        if (index >= 0 && index < vertices)
            p[size_t(index)] = q;
        else
            AdjustMove(q, index, vertices);
        return;
    }
    if (index >= vertices) {
        if (index == 4 && (code == 601 || code == 605)) {
            // The centre comes from the old corner and half the box size, so it must be worked out
            // before p[4] takes the new point. For 601 with the corner at (100, 80), A6 = 60 and
            // A9 = 40 it is (130, 100). In 605 the corner lies on the other side, so half the
            // width is subtracted.
            const TPoint h4 = H(4);
            const TPoint centre = code == 601 ? TPoint{h4.x + (A(6) >> 1), h4.y + (A(9) >> 1)}
                                              : TPoint{h4.x - (A(8) >> 1), h4.y + (A(7) >> 1)};
            SetBoxFromCorners(q.x, q.y, centre.x, centre.y, code == 601 ? 1 : 0);
            p[4] = q;
            return;
        }
        AdjustMove(q, index, vertices);
        return;
    }
    if (In(code, {608, 609, 612, 613})) {
        // The corner arrows take the code of the quadrant the horizontal tip lies in, seen from
        // the vertical tip (right or left of it, above or below it). Level with it, nothing
        // changes. (Testing the tip against the frame's left and top edges, as the 500-series
        // predicates would, turns an arrow whose tip stays in its own quadrant into its mirror
        // image and leaves it with an inverted frame.)
        const TPoint tip = index == 0 ? q : H(0), other = index == 1 ? q : H(1);
        if (tip.x == other.x || tip.y == other.y)
            return;
        p[size_t(index)] = q;
        // With the vertical tip at (50, 80), a horizontal tip at (90, 20) gives 608, at (90, 100)
        // 609, at (20, 20) 612 and at (20, 100) 613.
        m_shapeCode = tip.x > other.x ? (tip.y < other.y ? 608 : 609) : (tip.y < other.y ? 612 : 613);
        return;
    }
    // With two tips the second one goes in as c and b stays empty, which is how the two-point
    // tests expect them.
    const TPoint a = H(0), c = vertices == 3 ? H(2) : H(1);
    const TPoint b = vertices == 3 ? H(1) : TPoint{};
    const bool inX = BendMovesInX(code), inY = BendMovesInY(code);
    for (const Candidate& cand : MultiCandidates(code, index)) {
        if (!IsCodeFitForHandle(cand.predicate, index, q.x, q.y, a, b, c))
            continue;
        // The old places are kept because an exchange overwrites both ends. Afterwards the dragged
        // point sits under the other end's index.
        const TPoint old0 = p[0], old1 = p[1], old2 = vertices == 3 ? p[2] : TPoint{};
        if (cand.exchange == 1) {
            if (index == 0) {
                p[0] = old1;
                p[1] = q;
            } else {
                p[1] = old0;
                p[0] = q;
            }
        } else if (cand.exchange == 2) {
            if (index == 0) {
                p[0] = old2;
                p[2] = q;
            } else if (index == 2) {
                p[2] = old0;
                p[0] = q;
            } else {
                (inX ? p[1].x : p[1].y) = inX ? q.x : q.y;
                // Swapping the ends makes the new code's own test hold. When 602 becomes 620
                // through 502, the bend lies between c.x and a.x, say 60 between 30 and 90; after
                // the swap p0.x is 30 and p2.x is 90, as 510, the test for 620, requires.
                std::swap(p[0], p[2]);
            }
        } else if (index == 1 && (inX || inY)) {
            (inX ? p[1].x : p[1].y) = inX ? q.x : q.y;
        } else {
            p[size_t(index)] = q;
        }
        m_shapeCode = cand.result;
        break;
    }
    // The bend goes back to the middle of the ends, even if nothing fitted; the sum is taken in 64
    // bits so that it cannot overflow. Codes with two tips are in neither list and must be left
    // out: their p[2] is the shaft handle, and averaging with it would displace the second tip.
    if (inX)
        p[1].y = int((int64_t(p[0].y) + p[2].y) >> 1);
    else if (inY)
        p[1].x = int((int64_t(p[0].x) + p[2].x) >> 1);
}
