// Right-to-left caret positions. A line the typesetter marked right-to-left keeps the x offset of
// every node's left edge (off[k]; off[n] is the line's right end), so a run read from right to
// left stores decreasing offsets. The caret stands at the visual places of such a line: the
// distinct edges from its left end to its right end (the paragraph mark's right edge excluded).
// It is named by an index and the side byte: side 2 (and any index but 0) draws it at off[index];
// index 0 with side 1, where Home puts it, draws it at the line's left end. Left and Right step
// from place to place in x order, and the storage index text goes in at is read from the nodes
// on both sides of the place and the direction each of them reads in.
#include "caret/caret.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "caret/caretedit_p.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "layout/measure.h"
#include "layout/scripttests.h"
#include "model/textatt.h"

using namespace caretedit;

namespace {

struct Places {
    const TCLine* line;
    const TCTextAttSource* atts;
    int n;
    const std::vector<int32_t>& off;
    std::vector<int> order;  // nodes from left to right
    std::vector<int> slotOf; // a node's place in that order
    int last = 0;            // the rightmost place the caret takes

    Places(const TCLine* l, CZelDoc* doc)
        : line(l), atts(TextAtts(doc)), n(Count(l)), off(l->XPositions())
    {
        if (!Valid())
            return;
        order.resize(size_t(n));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return off[size_t(a)] < off[size_t(b)]; });
        slotOf.resize(size_t(n));
        for (int v = 0; v < n; ++v)
            slotOf[size_t(order[size_t(v)])] = v;
        last = n > 0 && IsPlainEnd(NodeAt(l, n - 1)) ? n - 1 : n;
    }
    bool Valid() const { return off.size() >= size_t(n + 1); }
    // The x of place p: the left edge of the p-th node from the left, or the right end.
    int32_t X(int p) const { return p < n ? off[size_t(order[size_t(p)])] : off[size_t(n)]; }
    int32_t LeftEdge(int k) const { return off[size_t(k)]; }
    int32_t RightEdge(int k) const { return X(slotOf[size_t(k)] + 1); }
    // The place drawn at x (the nearest one when the offsets moved under the caret).
    int PlaceOf(int32_t x) const
    {
        int best = 0;
        for (int p = 0; p <= last; ++p) {
            if (X(p) == x)
                return p;
            if (std::abs(X(p) - x) < std::abs(X(best) - x))
                best = p;
        }
        return best;
    }
    // The nodes left and right of place p (−1 for none).
    int LeftOf(int p) const { return p > 0 ? order[size_t(p - 1)] : -1; }
    int RightOf(int p) const { return p < n ? order[size_t(p)] : -1; }
    const TCCharNode* Node(int k) const { return NodeAt(line, k); }
    bool IsDigit(int k) const { return IsAsciiDigit(Code(Node(k))); }
    // The node reads from right to left where it stands: its logical neighbour sits right
    // against it on the wrong side. A node alone between other runs reads as its script does.
    bool ReadsRtl(int k) const
    {
        if (k + 1 < n && RightEdge(k + 1) == LeftEdge(k))
            return true;
        if (k > 0 && LeftEdge(k - 1) == RightEdge(k))
            return true;
        if ((k + 1 < n && LeftEdge(k + 1) == RightEdge(k)) || (k > 0 && RightEdge(k - 1) == LeftEdge(k)))
            return false;
        const TCCharNode* c = Node(k);
        if (!c || !c->IsRightToLeft(atts) || IsDigit(k))
            return false;
        return !IsBidiNeutral(Code(c));
    }
    // A number read from left to right inside a right-to-left run: its first and last digit
    // (false for a digit outside such a number).
    bool NumberInRun(int k, int& first, int& lastDigit) const
    {
        if (k < 0 || !IsDigit(k) || ReadsRtl(k))
            return false;
        first = lastDigit = k;
        while (first > 0 && IsDigit(first - 1) && !ReadsRtl(first - 1))
            --first;
        while (lastDigit + 1 < n && IsDigit(lastDigit + 1) && !ReadsRtl(lastDigit + 1))
            ++lastDigit;
        const bool runBefore = first > 0 && ReadsRtl(first - 1) && LeftEdge(first - 1) == RightEdge(lastDigit);
        const bool runAfter = lastDigit + 1 < n && ReadsRtl(lastDigit + 1) && RightEdge(lastDigit + 1) == LeftEdge(first);
        return runBefore || runAfter;
    }
    // The caret name of place p: index 0 side 1 for the left end, else the node whose left
    // edge it is (the line's node count for the right end), side 2.
    void Name(int p, uint16_t& index, uint8_t& side) const
    {
        if (p == 0) {
            index = 0;
            side = 1;
            return;
        }
        index = uint16_t(p < n ? order[size_t(p)] : n);
        side = 2;
    }
};

// The places of a line laid out first when its offsets are stale.
Places LaidOutPlaces(TCLine* line, CZelDoc* doc)
{
    GetCharOffsetInLine(doc, line, 0);
    return Places(line, doc);
}

int32_t DrawnX(const Places& pl, int index, int side)
{
    if (index == 0 && side != 2)
        return pl.X(0);
    return pl.off[size_t(std::clamp(index, 0, pl.n))];
}

// Where a character goes for a place: a right-to-left letter goes after a right-to-left node on
// the place's right (it then shows to that node's left) or before one on its left; a digit
// extends the number it touches; a left-to-right character goes after a left-to-right node on
// the left or before one on the right, and otherwise beside the right-to-left run it touches.
int InsertionIndex(const Places& pl, int p, TCCaret::TypedClass cls)
{
    const int a = pl.LeftOf(p), b = pl.RightOf(p);
    auto rtlRule = [&] {
        // A number inside a run reads, as a whole, from right to left with it.
        int first = 0, lastDigit = 0;
        if (b >= 0 && pl.ReadsRtl(b))
            return b + 1;
        if (pl.NumberInRun(b, first, lastDigit) && b == first)
            return lastDigit + 1;
        if (a >= 0 && pl.ReadsRtl(a))
            return a;
        if (pl.NumberInRun(a, first, lastDigit) && a == lastDigit)
            return first;
        return b >= 0 ? b : a + 1;
    };
    switch (cls) {
    case TCCaret::kTypedDigit:
        if (a >= 0 && pl.IsDigit(a))
            return a + 1;
        if (b >= 0 && pl.IsDigit(b))
            return pl.ReadsRtl(b) ? b + 1 : b;
        return rtlRule();
    case TCCaret::kTypedLeftToRight:
        if (a >= 0 && !pl.ReadsRtl(a))
            return a + 1;
        if (b >= 0 && !pl.ReadsRtl(b))
            return b;
        if (a >= 0 && b < 0) {
            // The line's right end after a run: after the run's last node.
            int j = a;
            while (j + 1 < pl.n && pl.ReadsRtl(j + 1))
                ++j;
            return j + 1;
        }
        if (b >= 0 && a < 0) {
            int j = b;
            while (j > 0 && pl.ReadsRtl(j - 1))
                --j;
            return j;
        }
        return std::max(a, b);
    default:
        return rtlRule();
    }
}

} // namespace

int32_t TCCaret::DrawnOffset() const
{
    CZelDoc* doc = GetDocument();
    const int32_t plain = GetCharOffsetInLine(doc, m_line, m_index);
    if (!m_line || !m_line->IsRightToLeft())
        return plain;
    const Places pl(m_line, doc);
    return pl.Valid() ? DrawnX(pl, m_index, m_side) : plain;
}

// Right after a character the caret was put at the right edge of (side 1 past index 0: digits,
// and characters that read from left to right) the caret follows it: what comes next goes after
// it in storage, even where it then shows elsewhere (a letter after a number, or after a blank
// that ends a run).
static bool FollowsLeft(const Places& pl, int p, int index, int side)
{
    return side == 1 && index > 0 && pl.LeftOf(p) >= 0;
}

uint16_t TCCaret::InsertionIndex(TypedClass cls) const
{
    if (!m_line || !m_line->IsRightToLeft())
        return m_index;
    const Places pl(m_line, GetDocument());
    if (!pl.Valid() || m_index > pl.n)
        return m_index;
    const int p = pl.PlaceOf(DrawnX(pl, m_index, m_side));
    if (FollowsLeft(pl, p, m_index, m_side))
        return uint16_t(pl.LeftOf(p) + 1);
    return uint16_t(::InsertionIndex(pl, p, cls));
}

uint16_t TCCaret::LogicalIndex(int ofAnchor) const
{
    if (m_mode == kNone)
        return 0;
    TCLine* line = ofAnchor ? m_anchorLine : m_line;
    const int i = ofAnchor ? m_anchorIndex : m_index;
    if (!line || !line->IsRightToLeft())
        return uint16_t(i);
    const Places pl(line, GetDocument());
    if (!pl.Valid() || i >= pl.n)
        return uint16_t(i);
    // The anchor keeps no side of its own: it stands at its offset.
    const int p = pl.PlaceOf(DrawnX(pl, i, ofAnchor ? 2 : m_side));
    if (!ofAnchor && FollowsLeft(pl, p, i, m_side))
        return uint16_t(pl.LeftOf(p) + 1);
    // Before the paragraph mark the caret stands at the line's logical end, where Enter and the
    // deletions work; a letter typed there still joins the run it touches (InsertionIndex).
    if (p == pl.last && pl.last == pl.n - 1)
        return uint16_t(pl.n - 1);
    return uint16_t(::InsertionIndex(pl, p, kTypedRightToLeft));
}

void TCCaret::SetLogicalIndex(TCLine* line, uint16_t index)
{
    if (!line)
        return;
    int at = index;
    if (at >= Count(line)) {
        TCLine* next = NextLine(line);
        if (!next || Count(next) < at - Count(line))
            return;
        at -= Count(line);
        line = next;
    }
    if (!line->IsRightToLeft())
        return;
    if (at == 0) {
        m_line = line;
        SetFrame(line->GetFrame());
        m_index = 0;
        m_side = 1;
        return;
    }
    PlaceAtBoundary(line, at);
}

void TCCaret::PlaceAtBoundary(TCLine* line, int at)
{
    m_line = line;
    SetFrame(line->GetFrame());
    const Places pl = LaidOutPlaces(line, GetDocument());
    if (!pl.Valid() || at > pl.n) {
        m_index = uint16_t(std::min(at, Count(line)));
        m_side = 2;
        return;
    }
    int32_t x = pl.X(0);
    if (at > 0) {
        // After the node before: at its trailing edge, the left one when it reads from right to
        // left, else the right one (digits read from left to right even alone: the next digit
        // goes after them).
        const int k = at - 1;
        x = pl.ReadsRtl(k) && !pl.IsDigit(k) ? pl.LeftEdge(k) : pl.RightEdge(k);
    } else if (pl.n > 0 && pl.ReadsRtl(0)) {
        // Before a first node read from right to left: at its right edge.
        x = pl.RightEdge(0);
    }
    pl.Name(pl.PlaceOf(x), m_index, m_side);
    if (at > 0 && x == pl.RightEdge(at - 1) && m_index > 0)
        m_side = 1;
}

void TCCaret::EndKeyRightToLeft()
{
    const Places pl(m_line, GetDocument());
    if (pl.Valid())
        pl.Name(pl.last, m_index, m_side);
    m_side = 2;
}

void TCCaret::ToPreviousLineEnd()
{
    TCLine* prev = PrevLine(m_line);
    if (!prev) {
        // At the start of a cell's text the table manager takes the caret to the previous cell.
        TCFrame* frame = m_line ? m_line->GetFrame() : nullptr;
        TCTableManager* tables = m_owner ? m_owner->GetTableManager() : nullptr;
        if (frame && frame->m_type == TCFrame::kCellText && tables && EditingServices().moveToPrevCell)
            EditingServices().moveToPrevCell(*tables);
        return;
    }
    const int m = Count(prev);
    SetPosition(prev, m);
    if (m > 0 && IsPlainEnd(NodeAt(prev, m - 1))) {
        if (prev->IsRightToLeft()) {
            const Places pl(prev, GetDocument());
            if (pl.Valid())
                pl.Name(pl.last, m_index, m_side);
            else
                m_index = uint16_t(m - 1);
        } else {
            m_index = uint16_t(m - 1);
        }
        m_side = 2;
    }
}

bool TCCaret::MoveLeftRightToLeft()
{
    const Places pl = LaidOutPlaces(m_line, GetDocument());
    if (!pl.Valid())
        return false;
    const int p = pl.PlaceOf(DrawnX(pl, m_index, m_side));
    if (p == 0)
        ToPreviousLineEnd();
    else
        pl.Name(p - 1, m_index, m_side);
    return true;
}

bool TCCaret::MoveRightRightToLeft()
{
    const Places pl = LaidOutPlaces(m_line, GetDocument());
    if (!pl.Valid())
        return false;
    const int p = pl.PlaceOf(DrawnX(pl, m_index, m_side));
    if (p < pl.last) {
        pl.Name(p + 1, m_index, m_side);
    } else if (TCLine* next = NextLine(m_line)) {
        SetPosition(next, 0);
        m_side = 1;
    }
    return true;
}
