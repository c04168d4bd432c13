// Measurement of a line's nodes for the composer: advance, extra spacing, height and running x
// position of every node, the line's height and the part below its baseline, and the form-grid
// variant that gives every character a whole or half cell.
#include "layout/composer.h"

#include <algorithm>
#include <cmath>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/scripttests.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "print/forminfo.h"
#include "view/ruby.h"

namespace {

// Document layout mode flags read by measurement.
constexpr uint32_t kLayoutSpacingBySize = 1u << 6;
// Character attribute byte 16 bit 2: hidden text.
constexpr uint8_t kAttHidden = 0x04;

bool IsHidden(const TCTextAtt& att) { return att.GetFlags() & kAttHidden; }

} // namespace

bool TCLineComposer::IsSpaceNode(int i) const { return IsTextCode(Node(i), 32); }

// Either bit of 0xC0 is enough, and a null frame counts as not reaching below. The answer decides
// whether an object's height goes into m_objectHeight, which feeds the part below the baseline, or
// into m_normalHeight.
bool TCLineComposer::ObjectReachesBelowLine(const TCFrame* f) const { return f && (f->m_flags & 0xC0); }

// Gives the extra space after one character as a percentage of its size. The caller keeps it apart
// from the advance and passes the advance as already adjusted for hidden or vertical text. Tabs
// and line marks get none, and spaces have their own percentage.
int32_t TCLineComposer::LetterSpacing(const TCCharNode& n, int32_t advance, int32_t height) const
{
    if (!n.IsText())
        return 0;
    const uint16_t c = n.TextCode();
    if (c == 9 || c == 10 || c == 11)
        return 0;
    const TCTextAtt& att = AttOf(n);
    const int spacing = c == 32 ? att.GetSpaceSpacing() : att.GetCharSpacing();
    if (spacing == 0)
        return 0;
    // With 5% spacing, an advance of 500 and a height of 1000, the result is 50 when the document
    // flag is set and 25 when it is not.
    const int base = (m_doc->m_flags2 & kLayoutSpacingBySize) ? height : advance;
    // Half a unit is added before truncation toward zero: 10% of 250 is 25, -10% is -24.
    return int32_t(std::trunc(double(spacing) * base / 100.0 + 0.5));
}

// Takes adv and h as measured for horizontal text and rewrites them so that adv runs along the
// vertical line. pairSecond carries state between calls: true on return means that the next node
// is the second of a pair, so the nodes must be passed in order with the same variable.
void TCLineComposer::MeasureVerticalNode(int i, const TCCharNode& n, const TCTextAtt& att, int32_t& adv, int32_t& h,
                                         bool& pairSecond)
{
    const uint16_t c = n.TextCode();
    const uint8_t writing = att.GetUnderlineDetail(); // byte 17: the vertical-writing class
    const bool wasSecond = pairSecond;
    // Cleared before the early returns, so a space or a mark after the first half of a pair cannot
    // leave the state set for a later node.
    pairSecond = false;
    // A space is half the size, a page break spans the line, marks after the first node take
    // no room; other characters stand in upright cells or are turned.
    if (c == 32) {
        adv = h = att.GetHangulSize() / 2;
        return;
    }
    if (c == 12) {
        h = att.GetHangulSize();
        adv = m_availWidth;
        return;
    }
    // A mark that is the first node goes on to the general steps and keeps its room. A later line
    // mark drops its height once some text has given the line one; before that it keeps its own.
    if ((c == 9 || c == 10 || c == 11) && i > 0) {
        adv = 0;
        if (c == 9 || m_normalHeight > 0)
            h = 0;
        return;
    }
    if (IsHidden(att))
        return; // hidden text keeps its zero advance
    // In this class the swap depends on the character and on a flag of its Latin face. A face
    // absent from the font table counts as having the flag clear. The return also means that such
    // a character never starts a shared cell.
    if (writing & 0x80) {
        const TCFontEntry* latin = m_doc->GetFontArray() ? m_doc->GetFontArray()->GetAt(att.GetLatinFace()) : nullptr;
        const bool faceFlag = latin && (latin->GetFaceFlags2() & 0x20);
        if (IsTurnedInVertical(c, writing, faceFlag))
            std::swap(adv, h);
        return;
    }
    if (c == ',' || c == '.') {
        // The ideographic forms stand in for them; a full stop after a digit is a middle dot.
        const TCCharNode* before = i > 0 ? Node(i - 1) : nullptr;
        const uint16_t neighbour = before && before->IsText() ? before->TextCode() : 0;
        const uint16_t form = uint16_t(ToVerticalPunctuation(neighbour, c));
        adv = MeasureCharsWithAttr(m_doc, att, form, &n, m_nodes, i);
    }
    const int32_t oldHeight = h;
    std::swap(adv, h);
    // Raised and lowered characters take a smaller cell.
    if (att.GetStyle() & 0x03)
        adv = int32_t(oldHeight * 0.6);
    // Two half-width letters or digits kept upright share one cell: the first takes no room, so
    // both stand at the second's position.
    if (!wasSecond && IsUprightAlnum(c, writing) && i + 1 < NodeCount()) {
        const TCCharNode* next = Node(i + 1);
        // In "123" with all three digits upright, 1 gets no advance, 2 keeps its own because
        // wasSecond is set, and 3 starts afresh without a partner. The wasSecond test is what
        // stops 2 from pairing with 3 as well.
        if (next->IsText() && IsUprightAlnum(next->TextCode(), AttOf(*next).GetUnderlineDetail())) {
            adv = 0;
            pairSecond = true;
        }
    }
}

// Measures from node "from" until the line is full, a line mark ends it or the nodes run out, then
// derives the line's height and below part. Returns 0 without nodes or attributes. It can split
// the line, so callers must not rely on an earlier node count.
int TCLineComposer::MeasureNodes(int from)
{
    if (!m_nodes || !m_textAtts)
        return 0;
    if (m_gridActive && m_formInfo && m_formInfo->m_columnCount > 1)
        return MeasureGridNodes(from);
    const int count = NodeCount();
    from = std::clamp(from, 0, count);
    // One entry more than there are nodes lets m_position[from] be read even when from equals the
    // count.
    m_advance.resize(size_t(count) + 1, 0);
    m_extra.resize(size_t(count) + 1, 0);
    m_height.resize(size_t(count) + 1, 0);
    m_position.resize(size_t(count) + 1, 0);

    int32_t w = 0;
    if (from > 0) {
        // A later start takes the width used so far from the stored positions, which must
        // therefore still be right up to this node. The height maxima are kept too, because the
        // nodes before it are not visited again.
        w = m_position[size_t(from)] - m_xStart;
    } else {
        m_holdsTable = 0;
        m_smallestHeight = m_normalHeight = m_objectHeight = 0;
        m_minBelowPart = 0;
        TCLine* prev = PrevLineInChain();
        // True when this line continues a paragraph from the line above without a break mark
        // between them. A space at its start then takes no width, so wrapped text begins at the
        // edge.
        m_leadingSpaceRule = prev && !prev->IsParagraphLast() && !EndsWithBreakMark(prev);
    }

    auto store = [&](int i, int32_t adv, int32_t extra, int32_t h) {
        m_advance[size_t(i)] = adv;
        m_extra[size_t(i)] = extra;
        m_height[size_t(i)] = h;
    };
    // Clears what an earlier, longer fit may have left in the nodes past the overflow point.
    auto zeroFrom = [&](int i) {
        for (int j = i; j < count; ++j)
            store(j, 0, 0, 0);
    };
    // A smallest height of 0 means none has been noted yet, so heights of 0 or less are kept out.
    auto noteTextHeight = [&](int32_t h) {
        if (h <= 0)
            return;
        m_normalHeight = std::max(m_normalHeight, h);
        if (m_smallestHeight == 0 || h < m_smallestHeight)
            m_smallestHeight = h;
    };

    // The second of two upright half-width characters sharing one cell.
    bool pairSecond = false;
    for (int i = from; i < count; ++i) {
        const TCCharNode& n = *Node(i);

        // A base with its reading is one unit as wide as its wider group; the rest of the run
        // takes no room of its own. The form grid gives body text whole cells instead.
        if (n.IsText() && (AttOf(n).GetMarkFlags() & (kRubyBase | kRubyText)) && AttOf(n).GetMarkPlacement() <= 1 &&
            !(IsBodyText() && m_doc->IsFormGridActive())) {
            int runWidth = 0, above = 0, below = 0, runCount = 0;
            if (MeasureMarkRun(m_doc, m_nodes, i, m_vertical, &runWidth, &above, &below, nullptr, nullptr, &runCount,
                               nullptr, nullptr)) {
                const int end = std::min(i + runCount, count);
                // The first node carries the width of the whole run. Its followers are stored as
                // zero, so adding up the advances counts the run once.
                store(i, runWidth, 0, above);
                for (int j = i + 1; j < end; ++j)
                    store(j, 0, 0, 0);
                noteTextHeight(above);
                m_minBelowPart = std::max(m_minBelowPart, below);
                w += runWidth;
                // The test is strict, so a line filled exactly to m_availWidth still fits. The
                // node that passes the limit keeps its own measurements and the nodes after it are
                // zeroed.
                if (w > m_availWidth) {
                    zeroFrom(i + 1);
                    break;
                }
                i = end - 1;
                continue;
            }
        }

        // A right-to-left run in one font is measured in one piece.
        if (n.IsText() && n.IsRightToLeft(&m_attSource)) {
            int end = i + 1;
            while (end < count && Node(end)->IsText() && Node(end)->IsRightToLeft(&m_attSource)
                   && SameRunFont(m_doc, n.attr, Node(end)->attr, false))
                ++end;
            // A single right-to-left character has no neighbour to be measured with and takes the
            // ordinary path below.
            if (end - i >= 2) {
                QString text;
                for (int j = i; j < end; ++j)
                    text.append(QChar(Node(j)->TextCode()));
                std::vector<int> advances;
                MeasureStringAdvances(m_doc, AttOf(n), end - i, text, advances);
                bool over = false;
                for (int j = i; j < end; ++j) {
                    const int32_t h = AttOf(*Node(j)).GetLatinSize();
                    store(j, advances[size_t(j - i)], 0, h);
                    noteTextHeight(h);
                    w += advances[size_t(j - i)];
                    if (w > m_availWidth) {
                        zeroFrom(j + 1);
                        over = true;
                        break;
                    }
                }
                // The break inside the run leaves just the inner loop, so the flag is needed to
                // stop the outer one as well.
                if (over)
                    break;
                i = end - 1;
                continue;
            }
        }

        int32_t adv = 0, extra = 0, h = 0;
        bool isText = false;
        if (n.IsText()) {
            isText = true;
            const TCTextAtt& att = AttOf(n);
            const uint16_t c = n.TextCode();
            h = att.GetHangulSize();
            // A tab or space borrows the smallest text height so far, so it does not raise the
            // line: after text of 900, a space set at 1000 counts as 900. With no text before it,
            // it uses its own size.
            if (c == 9 || c == 32) {
                if (m_smallestHeight > 0)
                    h = m_smallestHeight;
            } else if (c == 10 || c == 11) {
                if (m_smallestHeight > 1)
                    h = m_smallestHeight;
            } else if (c < 256) {
                h = att.GetLatinSize();
            }
            if (n.kind == 0 && (n.flags & 0x30))
                adv = MeasureFieldNode(m_doc, m_page, att, n);
            else
                adv = MeasureCharsWithAttr(m_doc, att, c, &n, m_nodes, i);
            // Hidden text loses its width but keeps its height, which still counts towards the
            // line.
            if (IsHidden(att))
                adv = 0;
            if (m_vertical)
                MeasureVerticalNode(i, n, att, adv, h, pairSecond);
            if (c == 32 && i == 0 && m_leadingSpaceRule)
                adv = 0;
            else
                extra = LetterSpacing(n, adv, h);
        } else if (n.IsObject()) {
            const TCFrame* f = m_doc->FindFrameById(int32_t(n.value), m_line);
            // A frame with placement mode 0 is not laid out as a character, so it keeps zero
            // advance and height here.
            if (f && f->GetPlacementMode() != 0) {
                const int32_t outerW = GetCharNodeWidth(m_doc, m_page, &n, m_nodes, i, false);
                const int32_t outerH = GetCharNodeWidth(m_doc, m_page, &n, m_nodes, i, true);
                adv = m_vertical ? outerH : outerW;
                h = m_vertical ? outerW : std::max(outerH, 100);
                // An object that stays above the baseline raises the line only if it fits. With
                // 10000 available and 8000 used, one 3000 wide leaves m_normalHeight alone, so an
                // object that overflows does not make this line taller.
                if (ObjectReachesBelowLine(f))
                    m_objectHeight = std::max(m_objectHeight, h);
                else if (w + adv <= m_availWidth)
                    m_normalHeight = std::max(m_normalHeight, h);
                if (f->m_type == TCFrame::kTable)
                    m_holdsTable = 1;
            }
            // Set for any frame that is found, including one that takes no room in the line.
            if (f)
                m_line->SetFlagByte(0, uint8_t(m_line->GetFlagByte(0) | 0x01));
        } else if (n.kind == 2 && n.flags != 0) {
            adv = GetCharNodeWidth(m_doc, m_page, &n, m_nodes, i, false);
            h = AttOf(n).GetLatinSize();
            if (m_vertical) {
                const int32_t size = h;
                h = std::max(adv, size);
                adv = (AttOf(n).GetStyle() & 0x01) ? size / 2 + 1 : size;
            }
        }
        store(i, adv, extra, h);
        if (isText)
            noteTextHeight(h);
        w += adv + extra;

        if (w > m_availWidth) {
            zeroFrom(i + 1);
            break;
        }
        if (isText && (n.TextCode() == 10 || n.TextCode() == 11) && i + 1 < count) {
            // The line ends with its mark; what follows starts the next line.
            SplitLine(m_line, i + 1, nullptr, m_caret);
            // The split leaves fewer nodes in this line, so the arrays are cut to match. The loop
            // must end here because count still holds the old number.
            const int now = NodeCount();
            m_advance.resize(size_t(now) + 1);
            m_extra.resize(size_t(now) + 1);
            m_height.resize(size_t(now) + 1);
            m_position.resize(size_t(now) + 1);
            break;
        }
    }

    // A line with one node must not end up with zero height. A lone line mark also gets an advance
    // of at least 1, and a lone node without height, such as a floating frame's, gets height 1.
    if (NodeCount() == 1) {
        const TCCharNode& n = *Node(0);
        const bool mark = IsTextCode(&n, 10) || IsTextCode(&n, 11);
        if (mark && m_advance[0] == 0)
            m_advance[0] = 1;
        if (m_height[0] == 0) {
            m_height[0] = mark ? AttOf(n).GetHangulSize() : 1;
            m_smallestHeight = m_normalHeight = m_height[0];
        }
    }
    if (m_smallestHeight == 0)
        m_smallestHeight = 1;
    if (m_normalHeight == 0)
        m_normalHeight = m_smallestHeight;
    m_lineHeight = m_normalHeight;
    // An object of 3000 in a line of 1000 leaves 2000 below the baseline. If no object is taller
    // than the text, what remains is the room that readings below their base need.
    m_belowPart = std::max({m_objectHeight - m_normalHeight, 0, m_minBelowPart});
    if (m_formInfo)
        ComputeGridOffset();
    return 1;
}

// The form-grid counterpart of MeasureNodes, which hands over to it when the form has more than
// one column. Widths come from the character's class and not from its font, and no letter spacing
// is stored. Returns 0 if an object's frame cannot be found.
int TCLineComposer::MeasureGridNodes(int from)
{
    const int count = NodeCount();
    from = std::clamp(from, 0, count);
    m_advance.resize(size_t(count) + 1, 0);
    m_extra.resize(size_t(count) + 1, 0);
    m_height.resize(size_t(count) + 1, 0);
    m_position.resize(size_t(count) + 1, 0);
    int32_t w = from > 0 ? m_position[size_t(from)] - m_xStart : 0;
    if (from == 0) {
        m_holdsTable = 0;
        m_smallestHeight = m_normalHeight = m_objectHeight = 0;
    }
    const int32_t c = m_cellWidth, half = m_halfCell;
    for (int i = from; i < count; ++i) {
        const TCCharNode& n = *Node(i);
        int32_t adv = 0, h = 0;
        if (n.IsObject()) {
            const TCFrame* f = m_doc->FindFrameById(int32_t(n.value), m_line);
            if (!f)
                return 0;
            if (f->GetPlacementMode() != 0) {
                adv = GetCharNodeWidth(m_doc, m_page, &n, m_nodes, i, false);
                h = GetCharNodeWidth(m_doc, m_page, &n, m_nodes, i, true);
                if (ObjectReachesBelowLine(f))
                    m_objectHeight = std::max(m_objectHeight, h);
                else
                    m_normalHeight = std::max(m_normalHeight, h);
                if (f->m_type == TCFrame::kTable)
                    m_holdsTable = 1;
            }
            m_line->SetFlagByte(0, uint8_t(m_line->GetFlagByte(0) | 0x01));
        } else if (n.IsText() || (n.kind == 2 && n.flags != 0)) {
            const TCTextAtt& att = AttOf(n);
            h = std::max(att.GetHangulSize(), att.GetLatinSize());
            const uint16_t ch = n.TextCode();
            // A raised or lowered small letter or digit right after a capital shares the capital's
            // cell: in H2 with a lowered 2, H takes a full cell and 2 takes none.
            const bool raisedAfterCapital = (att.GetStyle() & 0x03) && i > 0 && Node(i - 1)->IsText()
                && Node(i - 1)->TextCode() >= 'A' && Node(i - 1)->TextCode() <= 'Z';
            // The order matters: kind 2 nodes come before the character tests and hidden text
            // before the width classes. With cells of 1000 and 500, "Ab 3" takes 1000 + 500 + 500
            // + 500 = 2500.
            if (n.kind == 2)
                adv = c;
            else if (IsHidden(att))
                adv = 0;
            else if (ch >= 256)
                adv = c;
            else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '\'')
                adv = raisedAfterCapital ? 0 : half;
            else if (ch == ' ' || ch == ',' || ch == '.')
                adv = half;
            else if (ch == 9)
                adv = 2 * c;
            else if (ch == 10) {
                adv = 0;
                // The mark is lowered to the smallest text height so far, so a large mark does not
                // raise a line of small text.
                if (m_smallestHeight > 0 && m_smallestHeight < h)
                    h = m_smallestHeight;
            } else
                adv = c;
            if (n.IsText()) {
                m_normalHeight = std::max(m_normalHeight, h);
                if (h > 0 && (m_smallestHeight == 0 || h < m_smallestHeight))
                    m_smallestHeight = h;
            }
        }
        m_advance[size_t(i)] = adv;
        m_extra[size_t(i)] = 0;
        m_height[size_t(i)] = h;
        w += adv;
        if (w > m_availWidth) {
            for (int j = i + 1; j < count; ++j)
                m_advance[size_t(j)] = m_extra[size_t(j)] = m_height[size_t(j)] = 0;
            break;
        }
    }
    if (count == 1 && IsTextCode(Node(0), 10) && m_advance[0] == 0)
        m_advance[0] = 1;
    if (m_smallestHeight == 0)
        m_smallestHeight = 1;
    if (m_normalHeight == 0)
        m_normalHeight = m_smallestHeight;
    m_lineHeight = m_normalHeight;
    m_belowPart = std::max({m_objectHeight - m_normalHeight, 0, m_minBelowPart});
    ComputeGridOffset();
    return 1;
}

void TCLineComposer::ComputeGridOffset()
{
    // Reset first, so the early returns below leave no offset from an earlier line height.
    m_gridOffset = 0;
    if (!m_formInfo)
        return;
    const int32_t r = m_formInfo->m_cellHeight;
    const int32_t l = m_lineHeight;
    if (r <= 0 || l == r)
        return;
    // A line lower than the row is centred in it, rounding up: a row of 1000 and a line of 700
    // give (300 + 1) / 2 = 150.
    if (l < r) {
        m_gridOffset = (r - l + 1) / 2;
        return;
    }
    // A taller line is moved until its bottom stands at least seven eighths down a row. With rows
    // of 1000 the mark is 875: an offset of 300 gives 575, and one of 900 gives 0.
    const int32_t o = m_formInfo->OffsetInRow(m_lineTop + l);
    const int32_t q = int32_t(std::lround(r * 7.0 / 8.0));
    m_gridOffset = o < q ? q - o : 0;
}

// Rebuilds the line's heights from the stored m_height values without measuring text again, so a
// measuring pass must have filled them. Returns 0 for an empty line or a missing frame, leaving
// m_lineHeight as it was.
int TCLineComposer::RecomputeLineHeight()
{
    const int count = NodeCount();
    if (count == 0)
        return 0;
    m_holdsTable = 0;
    m_smallestHeight = m_normalHeight = m_objectHeight = 0;
    for (int i = 0; i < count && size_t(i) < m_height.size(); ++i) {
        const TCCharNode& n = *Node(i);
        int32_t h = m_height[size_t(i)];
        if (n.IsObject()) {
            const TCFrame* f = m_doc->FindFrameById(int32_t(n.value), m_line);
            if (!f)
                return 0;
            if (f->m_type == TCFrame::kTable) {
                if (f->GetPlacementMode() != 0) {
                    // Tables are asked for their size again instead of using the stored value. The
                    // last argument picks the height in horizontal lines and the width in vertical
                    // ones. A floating table counts as 0.
                    h = GetCharNodeWidth(m_doc, m_page, &n, m_nodes, i, !m_vertical);
                    m_holdsTable = 1;
                } else {
                    h = 0;
                }
            }
            if (ObjectReachesBelowLine(f))
                m_objectHeight = std::max(m_objectHeight, h);
            else
                m_normalHeight = std::max(m_normalHeight, h);
        } else {
            // Line marks follow the smallest height found before them, and keep their stored
            // height if there is none.
            if (IsTextCode(&n, 10) || IsTextCode(&n, 11))
                h = m_smallestHeight > 0 ? m_smallestHeight : h;
            m_normalHeight = std::max(m_normalHeight, h);
        }
        if (h > 0 && (m_smallestHeight == 0 || h < m_smallestHeight))
            m_smallestHeight = h;
    }
    // As in the measuring passes, a line whose nodes gave no height ends with a height of 1, not
    // 0.
    if (m_smallestHeight == 0)
        m_smallestHeight = 1;
    if (m_normalHeight == 0)
        m_normalHeight = m_smallestHeight;
    m_lineHeight = m_normalHeight;
    m_belowPart = std::max(m_objectHeight - m_normalHeight, 0);
    return 1;
}
