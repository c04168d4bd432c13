// Filling and breaking a placed, measured line: every node gets its x position in the free
// segments of the band (tabs, fields and right-to-left runs included); a full line is broken at
// an allowed place and the rest goes to the next line; a line with room pulls what fits from the
// next line.
#include "layout/composer.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/breakrules.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/scripttests.h"
#include "layout/textpos.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"

namespace {

constexpr uint8_t kLineRightToLeft = 0x20; // flag byte 3
constexpr uint8_t kKeepWordBits = TCLineBreakRules::kKeepKoreanWords | TCLineBreakRules::kKeepLatinWords;

bool IsFieldStart(const TCCharNode& n) { return n.kind == 4 && (n.flags & 0x01) && !(n.flags & 0x40); }

bool IsFieldEnd(const TCCharNode& n, uint16_t code) { return n.kind == 4 && (n.flags & 0x02) && uint16_t(n.value) == code; }

} // namespace

int TCLineComposer::RemainingSegmentWidth(int width) const
{
    for (int s = m_curSegment + 1; s < m_segmentCount; ++s)
        width += std::max(SegWidth(s), 0);
    return width;
}

int32_t TCLineComposer::NodeWidth(TCLine* line, int i)
{
    const TCCharNodeArray* nodes = line->GetNodes();
    const TCCharNode* n = nodes ? nodes->At(i) : nullptr;
    if (!n)
        return 0;
    if (n->IsObject())
        return GetCharNodeAdvance(m_doc, line, i);
    if (!n->IsText())
        return n->kind == 2 && n->flags ? GetCharNodeWidth(m_doc, line->GetPage(), n, nodes, i, false) : 0;
    const TCTextAtt& att = AttOf(*n);
    int32_t adv = GetCharNodeWidth(m_doc, line->GetPage(), n, nodes, i, false);
    if (att.GetFlags() & 0x04)
        adv = 0;
    return adv + LetterSpacing(*n, adv, att.GetHangulSize());
}

int TCLineComposer::KeepAtBreak(int index) const
{
    return CountNodesToKeepAtBreak(m_doc, m_frame, m_nodes, index, true);
}

int TCLineComposer::CountFittingNodes(TCLine* line, int startX, int width, int from, int mode)
{
    (void)startX;
    const TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    const int size = nodes ? nodes->GetSize() : 0;
    if (!size || width <= 0 || from < 0 || from >= size)
        return 0;
    if (mode == 8)
        return size - from;
    auto keepAfter = [&](int j) {
        int k = 0;
        while (j + k < size && IsTextCode(nodes->At(j + k), 32))
            ++k;
        if (j + k < size && (IsTextCode(nodes->At(j + k), 10) || IsTextCode(nodes->At(j + k), 11)))
            ++k;
        return k;
    };
    int32_t sum = 0;
    int lastBreak = -1;
    for (int j = from; j < size; ++j) {
        const TCCharNode& n = (*nodes)[j];
        if (IsFieldStart(n)) {
            int32_t fw = 0;
            int end = j;
            for (; end < size; ++end) {
                fw += NodeWidth(line, end);
                if (end > j && IsFieldEnd((*nodes)[end], uint16_t(n.value)))
                    break;
            }
            if (sum + fw > width)
                return j - from;
            sum += fw;
            j = std::min(end, size - 1);
            continue;
        }
        const int32_t before = sum;
        sum += NodeWidth(line, j);
        if (sum > width) {
            // Spaces after what fits hang past the margin, as they do on a line that breaks there
            // (they take no room at the break): the word before them comes along.
            if (IsTextCode(&n, 32) && before <= width && j > from)
                return j - from + keepAfter(j);
            if (mode == 0)
                return j - from;
            return lastBreak < 0 ? 0 : lastBreak + keepAfter(from + lastBreak);
        }
        if (mode == 0 && sum == width)
            return j - from + 1;
        if (!n.IsText())
            continue;
        const uint16_t c = n.TextCode();
        if (c == 10 || c == 11 || c == 12)
            return j - from + 1;
        if (mode == 1 && c == 9)
            return j - from;
        if (IsLineBreakChar(c, n.flags, false)) {
            if (mode == 1)
                return j - from + 1 + (c == 32 ? keepAfter(j + 1) : 0);
            lastBreak = j - from + 1;
        }
    }
    return mode == 2 && lastBreak >= 0 ? lastBreak : size - from;
}

int TCLineComposer::MeasureTabRun(int tabIndex, int tabKind, int room, int& width)
{
    // In: the gap to the stop. Out: the width of the nodes that line up on the stop.
    const int32_t gap = width;
    const int32_t limit = tabKind == 2 ? gap + std::min(room, gap) : gap;
    int32_t run = 0;
    int n = 0;
    for (int j = tabIndex + 1; j < NodeCount(); ++j) {
        const TCCharNode& node = *Node(j);
        if (node.IsText()) {
            const uint16_t c = node.TextCode();
            if (c == 9 || c == 10 || c == 11)
                break;
            if (tabKind == 3 && c == '.')
                break;
        }
        const int32_t w = m_advance[size_t(j)] + m_extra[size_t(j)];
        if (run + w > limit)
            break;
        run += w;
        ++n;
    }
    width = run;
    return n;
}

int TCLineComposer::MeasureFieldRun(int index, int& count)
{
    count = 0;
    const TCCharNode* start = Node(index);
    if (!start || !IsFieldStart(*start))
        return 0;
    int32_t w = 0;
    int j = index;
    for (; j < NodeCount(); ++j) {
        w += m_advance[size_t(j)] + m_extra[size_t(j)];
        if (j > index && IsFieldEnd(*Node(j), uint16_t(start->value)))
            break;
    }
    count = std::min(j, NodeCount() - 1) - index + 1;
    return w;
}

int TCLineComposer::CountLeadingMarkedNodes(TCLine* line) const
{
    const TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    int k = 0;
    for (int j = 0; nodes && j < nodes->GetSize(); ++j) {
        const TCCharNode& n = (*nodes)[j];
        if (!n.IsMarkedInline(&m_attSource))
            break;
        ++k;
        if (n.HasMarkBit3(&m_attSource))
            break;
    }
    return k;
}

int TCLineComposer::SkipHiddenTail(int index) const
{
    while (index > 0) {
        const TCCharNode* n = Node(index - 1);
        if (!n || !n->IsText() || !(AttOf(*n).GetFlags() & 0x04) || m_advance[size_t(index - 1)] != 0)
            break;
        --index;
    }
    return index;
}

int TCLineComposer::IsHangingChar(int index) const { return TCLineBreakRules(m_nodes, &m_attSource).IsHangingChar(index); }

int TCLineComposer::ApplyBreakProhibition(int b) const
{
    return TCLineBreakRules(m_nodes, &m_attSource).ApplyBreakProhibition(b);
}

int TCLineComposer::KeepWordsWhole(int b) const
{
    return TCLineBreakRules(m_nodes, &m_attSource).KeepWordsWhole(b, m_paraAtt->GetFlags0());
}

int TCLineComposer::SplitAt(int index, bool pulled)
{
    if (index >= NodeCount())
        return 1;
    // After a pull the rest goes back to the line it came from.
    TCLine* target = pulled ? NextLineInChain() : nullptr;
    if (!SplitLine(m_line, index, target, m_caret))
        return 0;
    const size_t n = size_t(NodeCount()) + 1;
    m_advance.resize(n);
    m_extra.resize(n);
    m_height.resize(n);
    m_position.resize(n);
    return 1;
}

int TCLineComposer::ComposeLine(int mayPull, int mayCross)
{
    if (!SegmentsValid())
        return kComposeFailed;
    m_pulled = false;
    return Fill(mayPull, mayCross);
}

// Moves n leading nodes of the next line to the end of this one and measures them. 1: go on
// filling; otherwise `result` holds the status to return.
int TCLineComposer::PullNodes(int n, int i, int mayPull, int& result)
{
    TCLine* next = NextNonEmptyLine();
    result = kComposeDone;
    if (!mayPull || !next || n <= 0)
        return 0;
    if (MoveLeadingNodesToLine(next, std::min<int>(n, next->GetCharCount()), m_line, m_caret) != m_line)
        return 0;
    m_pulled = true;
    const int32_t before = m_lineHeight + m_belowPart;
    if (!MeasureNodes(i)) {
        result = kComposeFailed;
        return 0;
    }
    if (m_lineHeight + m_belowPart > before) {
        // The line grew: place it again.
        result = kComposePulled;
        return 0;
    }
    return 1;
}

int TCLineComposer::Fill(int mayPull, int mayCross)
{
    const TCComposerServices& svc = ComposerServices();
    const bool hangingOn = (m_doc->m_flags & CZelDoc::kHangingPunctuation) != 0;
    const bool prohibitionOn = (m_doc->m_flags & CZelDoc::kLineBreakRules) != 0;
    const uint8_t para0 = m_paraAtt->GetFlags0();
    auto segX = [this](int s) {
        return m_segments[size_t(s)].start - (m_vertical ? m_frameRect.top : m_frameRect.left);
    };
    auto lastSegment = [this](int s) {
        for (int t = s + 1; t < m_segmentCount; ++t)
            if (SegWidth(t) > 0)
                return false;
        return true;
    };

    int count = NodeCount();
    int32_t x0 = segX(m_curSegment);
    int32_t sw = SegWidth(m_curSegment);
    int i = 0;

    TCLine* prev = PrevLineInChain();
    if (!m_gridActive && prev && !prev->IsParagraphLast() && !EndsWithBreakMark(prev)) {
        // A wrapped line never starts with visible spaces.
        while (i < count && IsSpaceNode(i)) {
            m_advance[size_t(i)] = m_extra[size_t(i)] = 0;
            m_position[size_t(i)] = x0;
            ++i;
        }
        if (i == count) {
            m_position[size_t(count)] = x0;
            TCLine* next = NextNonEmptyLine();
            if (!next || !mayPull)
                return kComposeDone;
            if (MoveLeadingNodesToLine(next, next->GetCharCount(), m_line, m_caret) != m_line)
                return kComposeFailed;
            return kComposePulled;
        }
    }
    const int firstSeg = m_curSegment;
    const int leadIndex = i;
    m_position[size_t(i)] = x0;
    int32_t acc = 0;
    m_line->SetFlagByte(3, uint8_t(m_line->GetFlagByte(3) & ~kLineRightToLeft));

    auto w = [this](int j) { return m_advance[size_t(j)] + m_extra[size_t(j)]; };
    auto nextBeginsWithMark = [this]() {
        TCLine* next = NextNonEmptyLine();
        return next && IsTextCode(next->GetFirstNode(), 10);
    };

    // Stores the line as it now stands once the break index is known.
    auto finishAt = [&](int b) -> int {
        if (b < count && !SplitAt(b, m_pulled))
            return kComposeFailed;
        count = NodeCount();
        if (EndsWithBreakMark(m_line)) {
            const TCCharNode& last = *m_line->GetLastNode();
            // A caret after the paragraph end or line break that closes the line stands at the
            // next line's start.
            if ((IsTextCode(&last, 10) || IsTextCode(&last, 11)) && svc.caretEndOfLineFixup && m_caret)
                svc.caretEndOfLineFixup(m_caret, m_line);
            if (IsTextCode(&last, 10) && IsBodyText())
                HandleParagraphBreak(last);
        }
        if (IsTextCode(Node(0), 12)) {
            // A form feed fills its line.
            for (int j = 1; j <= count; ++j)
                m_position[size_t(j)] = m_position[0] + sw;
        }
        return kComposeDone;
    };

    for (;;) {
        if (i >= count) {
            // Everything fits: take what fits from the next line.
            m_position[size_t(count)] = x0 + acc;
            TCLine* next = NextNonEmptyLine();
            const bool lastOfFrame = m_lineList->GetLast() == m_line;
            if ((m_line->GetFlagByte(1) & 0x04) || !mayPull || (!mayCross && lastOfFrame) || !next)
                return kComposeDone;
            const TCCharNode* tail = Node(count - 1);
            if (tail && tail->IsMarked(&m_attSource) && !tail->HasMarkBit3(&m_attSource)
                && !(IsBodyText() && m_gridActive)) {
                const int run = CountLeadingMarkedNodes(next);
                if (run > 0 && MoveLeadingNodesToLine(next, run, m_line, m_caret) == m_line)
                    return kComposePulled;
            }
            const int room = RemainingSegmentWidth(sw - acc);
            const int mode = (prohibitionOn || (para0 & kKeepWordBits)) ? 4 : 0;
            int n = CountFittingNodes(next, x0 + acc, room, 0, mode);
            if (n == 0 && IsBodyText() && room <= 0 && nextBeginsWithMark())
                n = 1;
            // The node after what fits comes along: where it does not fit, the line breaks as the
            // rules break a line that holds the whole text (a word kept whole, a hanging mark left
            // at the end), not where the pulled part happens to end, and the rest goes back.
            if (n < next->GetCharCount())
                ++n;
            if (n == 0)
                return kComposeDone;
            int result = kComposeDone;
            const int from = count;
            if (!PullNodes(n, from, mayPull, result))
                return result;
            count = NodeCount();
            continue;
        }

        const TCCharNode& node = *Node(i);
        bool forceOver = false;
        const bool isText = node.IsText();
        const uint16_t c = isText ? node.TextCode() : 0;

        const bool rightToLeft = isText && node.IsRightToLeft(&m_attSource);
        if (rightToLeft)
            m_line->SetFlagByte(3, uint8_t(m_line->GetFlagByte(3) | kLineRightToLeft));
        if (rightToLeft && !IsAsciiDigit(c) && !IsBidiNeutral(c)) {
            // Blanks, punctuation and digits between right-to-left letters read with them, so
            // that several words make one run; digits after a right-to-left letter are its
            // numbers and join it too. Blanks and punctuation after the run's last letter or
            // digit stay out, as do digits and blanks before its first letter.
            int end = i + 1;
            for (int j = i + 1; j < count && Node(j)->IsText(); ++j) {
                const TCCharNode* next = Node(j);
                const uint16_t code = next->TextCode();
                if (code == 9 || code == 10 || code == 11)
                    break;
                if (IsAsciiDigit(code) || (next->IsRightToLeft(&m_attSource) && !IsBidiNeutral(code)))
                    end = j + 1;
                else if (!IsBidiNeutral(code))
                    break;
            }
            if (end - i >= 2) {
                int m = 0;
                int32_t run = 0;
                while (i + m < end && acc + run + w(i + m) <= sw) {
                    run += w(i + m);
                    ++m;
                }
                // The run reads from right to left inside the room it takes.
                int32_t x = x0 + acc + run;
                for (int j = i; j < i + m; ++j) {
                    x -= w(j);
                    m_position[size_t(j)] = x;
                }
                // Numbers inside it still read from left to right.
                for (int j = i; j < i + m;) {
                    if (!IsAsciiDigit(Node(j)->TextCode())) {
                        ++j;
                        continue;
                    }
                    int k = j;
                    while (k < i + m && IsAsciiDigit(Node(k)->TextCode()))
                        ++k;
                    if (k - j >= 2) {
                        int32_t left = m_position[size_t(j)];
                        for (int q = j; q < k; ++q)
                            left = std::min(left, m_position[size_t(q)]);
                        for (int q = j; q < k; ++q) {
                            m_position[size_t(q)] = left;
                            left += w(q);
                        }
                    }
                    j = k;
                }
                acc += run;
                i += m;
                m_position[size_t(i)] = x0 + acc;
                if (i < end) {
                    // The node at i does not fit.
                    acc += w(i);
                    m_position[size_t(i + 1)] = x0 + acc;
                } else {
                    continue;
                }
            } else {
                acc += w(i);
                m_position[size_t(i + 1)] = x0 + acc;
            }
        } else if (IsFieldStart(node)) {
            int n = 0;
            const int32_t fw = MeasureFieldRun(i, n);
            const bool startsLine = i == leadIndex && m_curSegment == firstSeg;
            if (acc + fw <= sw || (startsLine && lastSegment(m_curSegment))) {
                // A field result is placed as a unit; one that starts the line stays whole.
                for (int j = i; j < i + n; ++j) {
                    acc += w(j);
                    m_position[size_t(j + 1)] = x0 + acc;
                }
                i += n;
                if (acc > sw)
                    return finishAt(i);
                continue;
            }
            if (lastSegment(m_curSegment)) {
                // Otherwise it moves to the next line as a whole.
                m_position[size_t(i)] = x0 + acc;
                return finishAt(i);
            }
            forceOver = true;
            acc += w(i);
            m_position[size_t(i + 1)] = x0 + acc;
        } else if (isText && (c == 10 || c == 11)) {
            acc += w(i);
            m_position[size_t(i + 1)] = x0 + acc;
            return finishAt(i + 1);
        } else if (isText && c == 9 && !m_gridActive) {
            const int32_t margin = m_vertical ? m_frame->m_insets.top : m_frame->m_insets.left;
            int align = 0;
            const int32_t stop = m_paraAtt->NextTabStop(x0 + acc - margin, x0 + sw - margin, align);
            const int32_t t = stop + margin;
            const int32_t g = std::max(t - acc - x0, 0);
            if (align == 1 || align == 2 || align == 3) {
                int32_t run = g;
                const int n = MeasureTabRun(i, align, x0 + sw - t, run);
                int32_t at = acc;
                if (align == 2)
                    at = t + run / 2 > x0 + sw ? sw - run - 1 : t - run / 2 - x0;
                else
                    at = acc + g - run;
                acc = std::max(acc, at);
                m_position[size_t(i + 1)] = x0 + acc;
                for (int j = i + 1; j <= i + n; ++j) {
                    acc += w(j);
                    m_position[size_t(j + 1)] = x0 + acc;
                }
                i += n + 1;
                continue;
            }
            acc += g;
            m_position[size_t(i + 1)] = x0 + acc;
        } else {
            acc += w(i);
            m_position[size_t(i + 1)] = x0 + acc;
        }

        if (acc <= sw && !forceOver) {
            ++i;
            continue;
        }

        // Node i does not fit.
        if (IsBodyText() && i == count - 1 && (IsSpaceNode(i) || (node.IsObject() && i == 0)) && nextBeginsWithMark()) {
            int result = kComposeDone;
            if (!PullNodes(1, count, mayPull, result))
                return result;
            count = NodeCount();
            ++i;
            continue;
        }
        if (!lastSegment(m_curSegment)) {
            int s = m_curSegment + 1;
            while (s < m_segmentCount && SegWidth(s) <= 0)
                ++s;
            m_curSegment = s;
            x0 = segX(s);
            sw = SegWidth(s);
            acc = 0;
            m_position[size_t(i)] = x0;
            continue;
        }

        auto keepZero = [&](int from, int k) {
            for (int j = from; j < from + k; ++j) {
                m_advance[size_t(j)] = m_extra[size_t(j)] = 0;
                m_position[size_t(j + 1)] = m_position[size_t(from)];
            }
        };
        // Breaks after the kept nodes. When they run to the line's end, the spaces opening the
        // next line join them: the break is the same whether the spaces were typed here or an
        // earlier layout left them over there. (The next line's paragraph mark stays there.)
        auto finishKept = [&](int b, int k) -> int {
            keepZero(b, k);
            // Nothing follows a paragraph mark or line break on its line.
            if (b + k < count || !mayPull || (!mayCross && m_lineList->GetLast() == m_line)
                || EndsWithBreakMark(m_line))
                return finishAt(b + k);
            TCLine* next = NextNonEmptyLine();
            int more = 0;
            while (next && more < next->GetCharCount() - 1 && IsTextCode(next->GetCharNode(uint16_t(more)), 32))
                ++more;
            if (more > 0) {
                int result = kComposeDone;
                if (!PullNodes(more, count, mayPull, result))
                    return result;
                count = NodeCount();
                keepZero(b + k, count - (b + k));
            }
            return finishAt(count);
        };
        const bool nothingBefore = i == 0 || (m_curSegment == firstSeg && i == leadIndex);
        if (nothingBefore) {
            // At least one node per line.
            const int b = i + 1;
            return finishKept(b, KeepAtBreak(b));
        }
        int b = i;
        if (hangingOn && IsHangingChar(b))
            ++b;
        if (const int k = KeepAtBreak(b); k > 0)
            return finishKept(b, k);
        b = i > 1 ? SkipHiddenTail(i) : i;
        b = TCLineBreakRules(m_nodes, &m_attSource).ChooseBreak(b, prohibitionOn, hangingOn, para0);
        // The rules never leave a line holding nothing but the spaces it starts with.
        b = std::clamp(b <= leadIndex ? std::max(i, leadIndex + 1) : b, 1, count);
        if (b == i + 1)
            m_position[size_t(b)] = m_position[size_t(i)] + w(i);
        if (b == count && !EndsWithBreakMark(m_line) && nextBeginsWithMark()) {
            int result = kComposeDone;
            if (!PullNodes(1, count, mayPull, result))
                return result;
            count = NodeCount();
            m_position[size_t(count)] = m_position[size_t(count - 1)] + w(count - 1);
            return finishAt(count);
        }
        return finishAt(b);
    }
}
