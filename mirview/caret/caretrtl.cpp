// Right-to-left caret positions: in a line the typesetter marked right-to-left the caret index is a
// storage boundary while the user sees and moves the caret visually by the line's stored
// boundary offsets; digits are told apart from the other right-to-left characters.
#include "caret/caret.h"

#include <vector>

#include "caret/caretedit_p.h"
#include "model/textatt.h"

using namespace caretedit;

namespace {

struct Rtl {
    const TCLine* line;
    const TCTextAttSource* atts;
    int n;
    const std::vector<int32_t>& off;

    Rtl(const TCLine* l, CZelDoc* doc)
        : line(l), atts(TextAtts(doc)), n(Count(l)), off(l->XPositions())
    {
    }
    bool Valid() const { return off.size() >= size_t(n + 1); }
    int32_t Off(int k) const { return k >= 0 && k <= n ? off[size_t(k)] : 0; }
    const TCCharNode* Node(int k) const { return NodeAt(line, k); }
    bool IsRtl(int k) const { const TCCharNode* c = Node(k); return c && c->IsRightToLeft(atts); }
    bool IsDigit(int k) const { const TCCharNode* c = Node(k); return c && Code(c) >= '0' && Code(c) <= '9'; }
    bool RtlLetter(int k) const { return IsRtl(k) && !IsDigit(k); }
    bool RtlDigit(int k) const { return IsRtl(k) && IsDigit(k); }
    bool PlainEnd(int k) const { return IsPlainEnd(Node(k)); }
    // Three nodes alike: none right-to-left, all digits, or all right-to-left letters.
    bool Alike(int a, int b, int c) const
    {
        if (!Node(a) || !Node(b) || !Node(c))
            return false;
        return (!IsRtl(a) && !IsRtl(b) && !IsRtl(c)) || (IsDigit(a) && IsDigit(b) && IsDigit(c))
               || (RtlLetter(a) && RtlLetter(b) && RtlLetter(c));
    }
    // The boundary among 1..n-1... with the largest offset below r and above 0 (first on ties).
    int Below(int32_t r, int fallback) const
    {
        int best = -1;
        for (int k = 0; k < n; ++k)
            if (Off(k) < r && Off(k) > 0 && (best < 0 || Off(k) > Off(best)))
                best = k;
        return best < 0 ? fallback : best;
    }
    // The boundary among from..to-1 with the smallest offset above r; lastOnTies picks the last.
    int SmallestAbove(int32_t r, int from, int to, int fallback, bool lastOnTies) const
    {
        int best = -1;
        for (int k = from; k < to; ++k)
            if (Off(k) > r && (best < 0 || Off(k) < Off(best) || (lastOnTies && Off(k) == Off(best))))
                best = k;
        return best < 0 ? fallback : best;
    }
    // The first boundary 0..n-1 with the largest offset above 0.
    int Largest(int fallback) const
    {
        int best = -1;
        for (int k = 0; k < n; ++k)
            if (Off(k) > 0 && (best < 0 || Off(k) > Off(best)))
                best = k;
        return best < 0 ? fallback : best;
    }
};

} // namespace

uint16_t TCCaret::LogicalIndex(int ofAnchor) const
{
    if (m_mode == kNone)
        return 0;
    TCLine* line = ofAnchor ? m_anchorLine : m_line;
    const int i = ofAnchor ? m_anchorIndex : m_index;
    if (!line || !line->IsRightToLeft())
        return uint16_t(i);
    const Rtl r(line, GetDocument());
    if (!r.Valid())
        return uint16_t(i);
    const int s = m_side, n = r.n;
    if (i == 0) {
        if (!ofAnchor && s != 2)
            return 0;
        if (ofAnchor && !(m_anchorLine == m_line && r.IsRtl(0) && !(m_index == 1 && r.PlainEnd(n - 1))))
            return 0;
        int j = 1;
        int32_t bound = r.Off(1);
        for (int k = 1; k <= n; ++k)
            if (r.Off(0) < r.Off(k) && r.Off(k) <= bound) {
                bound = r.Off(k);
                j = k;
            }
        return uint16_t(j == n && r.PlainEnd(n - 1) ? n - 1 : j);
    }
    if (i < n && s == 2 && r.Off(i) == r.Off(n) && r.PlainEnd(n - 1))
        return uint16_t(n - 1);
    if (i >= n)
        return uint16_t(i);
    if (i > 1 && r.RtlLetter(i - 2) && r.RtlLetter(i - 1))
        return uint16_t(i - 1);
    if (i + 1 < n) {
        if (!r.IsRtl(i - 1) && !r.IsRtl(i) && !r.IsRtl(i + 1))
            return uint16_t(i);
        if (r.IsDigit(i - 1) && r.IsDigit(i) && r.IsDigit(i + 1))
            return uint16_t(i);
        if (r.RtlLetter(i - 1) && r.RtlLetter(i) && r.RtlLetter(i + 1))
            return uint16_t(i - 1);
    }
    if (s == 2) {
        if (r.IsRtl(i - 1))
            return uint16_t(i);
        const int j = r.SmallestAbove(r.Off(i), 1, n, 1, false);
        return uint16_t(r.IsRtl(j - 1) ? j : i);
    }
    if (s == 0 || s == 1)
        return uint16_t(r.RtlLetter(i - 1) ? i - 1 : i);
    return uint16_t(i);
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
    const Rtl r(line, GetDocument());
    m_index = uint16_t(at);
    if (at == 0) {
        m_side = 1;
    } else if (at < r.n && r.Valid() && r.IsRtl(at - 1)) {
        if (r.IsDigit(at - 1)) {
            m_side = 1;
        } else if (r.RtlLetter(at)) {
            m_index = uint16_t(at + 1);
            m_side = 1;
        } else if (r.PlainEnd(at)) {
            for (int k = at - 1; k >= 0; --k)
                if (r.Off(k) < r.Off(at)) {
                    m_index = uint16_t(k);
                    break;
                }
        }
    }
    m_line = line;
    SetFrame(line->GetFrame());
}

void TCCaret::EndKeyRightToLeft()
{
    const Rtl r(m_line, GetDocument());
    if (r.Valid())
        m_index = uint16_t(r.Largest(m_index));
    m_side = 2;
}

bool TCCaret::MoveLeftRightToLeft()
{
    const Rtl r(m_line, GetDocument());
    if (!r.Valid())
        return false;
    const int i = m_index, s = m_side, n = r.n;
    auto toPrevious = [&] {
        TCLine* prev = PrevLine(m_line);
        if (!prev)
            return;
        const int m = Count(prev);
        SetPosition(prev, m);
        if (m > 0 && IsPlainEnd(NodeAt(prev, m - 1))) {
            if (prev->IsRightToLeft()) {
                const Rtl p(prev, GetDocument());
                m_index = uint16_t(p.Valid() ? p.Largest(m - 1) : m - 1);
            } else {
                m_index = uint16_t(m - 1);
            }
            m_side = 2;
        }
    };
    auto set = [&](int index, int side) {
        m_index = uint16_t(index);
        if (side)
            m_side = uint8_t(side);
    };
    if (i == 0) {
        if (!r.IsRtl(0) || s <= 1) {
            toPrevious();
            return true;
        }
        int best = -1;
        for (int k = 1; k <= n; ++k)
            if (r.Off(0) < r.Off(k) && r.Off(k) < r.Off(1) && (best < 0 || r.Off(k) < r.Off(best)))
                best = k;
        set(best < 0 ? 0 : best, 2);
        return true;
    }
    if (i == 1 && r.RtlLetter(0)) {
        toPrevious();
        return true;
    }
    if (i == n) {
        if (r.PlainEnd(n - 1))
            set(r.Off(n - 1) == r.Off(n) ? n - 2 : n - 1, 1);
        else
            set(n - 1, 0);
        return true;
    }
    if (r.PlainEnd(i) && r.Off(i) <= r.Off(i + 1) && s == 1) {
        set(i - 1, 1);
        return true;
    }
    if (i >= 2) {
        if (r.Alike(i - 2, i - 1, i)) {
            set(i - 1, 2);
            return true;
        }
        if (r.IsRtl(i - 1) && r.IsRtl(i) && !r.IsRtl(i - 2)) {
            set(r.Below(r.Off(i), i), 2);
            return true;
        }
        if (!r.IsRtl(i - 1) && !r.IsRtl(i) && r.IsRtl(i - 2)) {
            set(r.Below(r.Off(i), i), 2);
            return true;
        }
    }
    if ((i == 1 || r.IsRtl(i - 1)) && r.RtlDigit(i - 1) && r.RtlDigit(i)) {
        if (i >= 2 && !r.RtlLetter(i - 2))
            set(i - 1, 2);
        else
            set(r.Below(r.Off(i), i), 2);
        return true;
    }
    if (s == 0 || s == 1) {
        if (r.RtlDigit(i - 1))
            set(i - 1, 0);
        else if (r.RtlLetter(i - 1))
            set(i - 1 > 0 && !r.IsRtl(i - 2) ? i - 2 : i - 1, 0);
    } else if (s == 2) {
        const int j = r.SmallestAbove(r.Off(i), 0, n, 1, false);
        if (i > j) {
            if (j <= 1)
                toPrevious();
            else
                set(j - 1, 0);
        } else if (i == j - 1) {
            set(i - 1, 0);
        }
    }
    return true;
}

bool TCCaret::MoveRightRightToLeft()
{
    const Rtl r(m_line, GetDocument());
    if (!r.Valid())
        return false;
    const int i = m_index, s = m_side, n = r.n;
    auto toNext = [&] {
        if (TCLine* next = NextLine(m_line)) {
            SetPosition(next, 0);
            m_side = 1;
        }
    };
    auto set = [&](int index, int side) {
        m_index = uint16_t(index);
        if (side)
            m_side = uint8_t(side);
    };
    if (i == 0) {
        if (!r.IsRtl(0) || r.IsDigit(0)) {
            set(1, 1);
        } else if (s <= 1) {
            if (n > 2)
                set(2, 0);
        } else {
            int j = -1;
            for (int k = 1; k < n; ++k)
                if (r.Off(0) < r.Off(k) && r.Off(k) < r.Off(1) && (j < 0 || r.Off(k) < r.Off(j)))
                    j = k;
            if (j < 0)
                j = 1;
            if (!r.Node(j) || r.PlainEnd(j))
                toNext();
            else
                set(r.IsRtl(j) ? j : j + 1, 1);
        }
        return true;
    }
    if (i < n - 1) {
        if (r.Off(i) < r.Off(i + 1)) {
            set(i + 1, 1);
        } else if (i == 1 && n > 2 && r.RtlLetter(0) && !r.PlainEnd(n - 1)) {
            set(2, 1);
        } else if (r.Alike(i - 1, i, i + 1)) {
            set(i + 1, 1);
        } else if (r.IsRtl(i - 1) && r.IsRtl(i) && !r.IsRtl(i + 1)) {
            set(r.Below(r.Off(i), i), 1);
        } else if (!r.IsRtl(i - 1) && !r.IsRtl(i) && r.IsRtl(i + 1)) {
            set(r.Below(r.Off(i), i), 2);
        } else if (r.IsRtl(i - 1) && r.RtlDigit(i - 1) && r.RtlDigit(i)) {
            if (i >= 2 && !r.RtlLetter(i - 2))
                set(i - 1, 1);
            else
                set(r.Below(r.Off(i), i), 1);
        } else if (s == 2) {
            const int j = r.SmallestAbove(r.Off(i), 0, n, 1, true);
            if (i > j)
                set(j, 0);
        } else if (r.RtlLetter(i - 1)) {
            set(i + 1, 0);
        } else {
            const int32_t bound = r.RtlDigit(i - 1) && r.RtlLetter(i) ? r.Off(i + 1) : r.Off(i);
            const int j = r.Below(bound, -1);
            if (j >= i)
                set(j, 0);
        }
        return true;
    }
    if (i == n && r.PlainEnd(n - 1) && s == 1) {
        if (r.Off(n - 1) == r.Off(n))
            toNext();
        else
            set(r.Below(r.Off(n), i), 0);
        return true;
    }
    if (!r.Node(i) || (r.PlainEnd(i) && (r.Off(i) == r.Off(i + 1) || s == 1))) {
        toNext();
        return true;
    }
    if (s == 2)
        set(r.SmallestAbove(r.Off(i), 0, n, i - 1, false) + 1, 0);
    else
        set(i + 1, 0);
    return true;
}
