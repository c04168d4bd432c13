// Caret movement: the key handler for the navigation keys, the one-step and word moves, the
// block extension, and x to index within a laid-out line.
#include "caret/caret.h"

#include <algorithm>
#include <cstdlib>

#include "caret/caretedit_p.h"
#include "caret/position.h"
#include "caret/posorder.h"
#include "caret/selectionset.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/viewinterface.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "layout/scripttests.h"
#include "model/bulletquery.h"
#include "model/framelist.h"
#include "model/markedtext.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"

using namespace caretedit;

namespace {

// The values are Windows virtual-key codes. The arrows must stay consecutive in the order Left,
// Up, Right, Down, because StepCaret uses the distance from kLeft as a table index.
constexpr uint32_t kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26,
                   kRight = 0x27, kDown = 0x28, kInsert = 0x2D;

// The x offset consecutive Up and Down keep; -1 none. It holds only while the caret stands where
// the last vertical move left it: a click, another caret or any other move takes it afresh.
int32_t g_rememberedX = -1;
// These are compared and never followed, so they may name a caret or line that is gone.
const TCCaret* g_rememberedFor = nullptr;
const TCLine* g_rememberedLine = nullptr;
int g_rememberedIndex = -1;
// The anchor and caret were exchanged by the last extension.
bool g_blockSwapped = false;

bool IsVertical(const TCFrame* frame) { return frame && frame->m_textDirection == 1; }

// Kind 0 or field text holding tab, paragraph end, line break or blank; bullet text, references,
// anchors and field marks; kinds 9 and above.
bool EndsWord(const TCCharNode* n) { return TCCharNode::IsWordBreak(n, true); }

// A y of -1 marks a line that has not been laid out; its x positions mean nothing.
bool HasLayout(const TCLine* line) { return line && line->GetY() != -1; }

// Between two pieces of a table cut over pages: after the last node of a line whose table goes
// on, or before the first node of a line that continues one (a line holding only a middle
// piece's anchor is inside at both ends).
bool BetweenTablePieces(const TCLine* line, int index)
{
    return (ContinuesTableIntoNext(line) && index >= Count(line)) || (ContinuesTableFromPrev(line) && index <= 0);
}

// A block end that stopped between the pieces of a cut table goes past the whole run of its
// lines in the direction it moved: forward just after the last piece's anchor, backward just
// before the first piece's.
void LeaveTableRegion(TCLine*& line, uint16_t& index, bool forward)
{
    // The flags lead from line to line until the table's last (or first) piece. The guard ends the
    // walk if the chain ever ran in a circle.
    for (int guard = 0; guard < 100000; ++guard) {
        TCLine* next = forward ? (ContinuesTableIntoNext(line) ? NextLine(line) : nullptr)
                               : (ContinuesTableFromPrev(line) ? PrevLine(line) : nullptr);
        if (!next)
            break;
        line = next;
    }
    // Index 1 is behind the first node of the last piece's line, Count - 1 before the last node of
    // the first piece's line. On an empty line both give 0.
    index = uint16_t(forward ? std::min(1, Count(line)) : std::max(0, Count(line) - 1));
}

} // namespace

// With -1 the next interactive Up or Down measures the offset afresh.
void caretedit::ResetRememberedX() { g_rememberedX = -1; }
void caretedit::ResetBlockSwap() { g_blockSwapped = false; }

bool TCCaret::IsAnchorFirst() const
{
    // A missing end counts as being in order, and so do two equal places, so NormalizeBlock leaves
    // such blocks alone.
    if (!m_anchorLine || !m_line)
        return true;
    if (m_anchorLine == m_line)
        return m_anchorIndex <= m_index;
    return m_line->FollowsInChain(m_anchorLine);
}

void TCCaret::NormalizeBlock()
{
    if (IsAnchorFirst())
        return;
    // Puts the earlier end into the anchor. It does not set g_blockSwapped, so a later StepCaret
    // moves the end that now is the caret.
    std::swap(m_anchorLine, m_line);
    std::swap(m_anchorIndex, m_index);
}

// Gives the caret index nearest to x and then moves it off places where no caret may stand. 0 is
// also the answer when the line has no usable layout. MoveVertically uses it to keep the column
// from line to line.
uint16_t TCCaret::IndexFromX(TCLine* line, int32_t x)
{
    if (!line || !HasLayout(line))
        return 0;
    CZelDoc* doc = GetDocument();
    if (!m_owner) {
        ModelShowErrorCode(1000);
        return 0;
    }
    const int n = Count(line);
    // The positions must hold n + 1 boundaries: the left edge of each node and the end of the
    // line. Stale or short ones are computed once more here; if they are still short, reading
    // off[n] below would run past the vector.
    if (line->IsRelayoutPending() || !(line->GetFlagByte(2) & 0x04) || line->XPositions().size() < size_t(n + 1)) {
        if (ComposeParagraph(doc, line, 1, 1) < 0 || line->XPositions().size() < size_t(n + 1))
            return 0;
    }
    const std::vector<int32_t>& off = line->XPositions();
    // Finds the first boundary right of x, then picks the nearer of its two neighbours. With
    // boundaries 0, 10, 20, 30 and x 14, i stops at 2, and 4 <= 6 takes it back to 1; x 16 gives 6
    // <= 4, which is false, and 2 stays.
    int i = 0;
    while (i <= n && off[size_t(i)] <= x)
        ++i;
    if (i > n)
        i = n;
    else if (i > 0 && x - off[size_t(i - 1)] <= off[size_t(i)] - x)
        --i; // the nearer boundary, the left one on a tie
    // Behind a paragraph end or line break the caret would already belong to the next line, so it
    // stays before the mark.
    if (i == n && n > 0 && IsPlainEnd(NodeAt(line, n - 1)))
        i = n - 1;
    // Two equal boundaries mean that the node before has no width; the caret goes in front of it.
    if (i > 0 && off[size_t(i - 1)] == off[size_t(i)])
        --i;
    // Numbering text cannot be entered, so the caret is pushed out on its right side.
    while (i < n && IsInsideNumberingText(line, i))
        ++i;
    // Inside marked text the place behind it is taken, but only if that is on the same line;
    // otherwise the caller would get an index of another line.
    if (IsInsideMarkedText(doc, line, i)) {
        TCPosition p(line, i);
        if (SkipMarkedText(doc, p) && p.GetLine() == line)
            i = p.GetIndex();
    }
    // A cluster is not split; the place after it is used.
    if (IsInsideVietnameseCluster(line, i))
        ++i;
    // The boundary of a table is left by going to the other side of the first node: 0 becomes 1,
    // and any other index becomes 0.
    if (EditingServices().isAtTableBoundary && EditingServices().isAtTableBoundary(doc, line, i))
        i = i == 0 ? 1 : 0;
    // The corrections above may step past the last node, hence the clamp.
    return uint16_t(std::clamp(i, 0, n));
}

// Turns the two column x values into an index range of one line. On false, first and last are
// untouched, so the caller must not read them. It applies the nearest-boundary rule of IndexFromX
// without the corrections for numbering, marked text and clusters.
bool TCCaret::GetColumnBlockRange(TCLine* line, uint16_t& first, uint16_t& last)
{
    if (!line || !HasLayout(line))
        return false;
    const int n = Count(line);
    if ((line->IsRelayoutPending() || line->XPositions().size() < size_t(n + 1))
        && (ComposeParagraph(GetDocument(), line, 1, 1) < 0 || line->XPositions().size() < size_t(n + 1)))
        return false;
    const std::vector<int32_t>& off = line->XPositions();
    const TCFrame* frame = line->GetFrame();
    // A line without a frame has no right edge, so no x counts as lying beyond it.
    const int32_t width = frame ? frame->m_rect.right - frame->m_rect.left : INT32_MAX;
    auto bound = [&](int32_t x) {
        if (x < 0)
            return 0;
        // Beyond the frame's edge the range stops before a closing mark, so the mark is not taken
        // into the column.
        if (x > width)
            return n - (n > 0 && IsPlainEnd(NodeAt(line, n - 1)) ? 1 : 0);
        int i = 0;
        while (i <= n && off[size_t(i)] <= x)
            ++i;
        if (i > n)
            return n;
        if (i > 0 && x - off[size_t(i - 1)] <= off[size_t(i)] - x)
            --i;
        return i;
    };
    // The column may have been drawn from either side, so the smaller x gives first and the larger
    // last.
    const int32_t lo = std::min(m_columnX[0], m_columnX[1]), hi = std::max(m_columnX[0], m_columnX[1]);
    first = uint16_t(bound(lo));
    last = uint16_t(bound(hi));
    return true;
}

// The bare step that key repeat uses: one index, with none of the skips that MoveLeft makes. It
// returns false, with the caret unmoved, at the start of the chain.
bool TCCaret::StepLeft()
{
    if (m_index > 0) {
        --m_index;
        return true;
    }
    TCLine* prev = PrevLine(m_line);
    if (!prev)
        return false;
    // On a previous line of 10 nodes the caret goes to 9, before the mark, if the line ends its
    // paragraph. Otherwise it goes to 10.
    SetPosition(prev, Count(prev) - (prev->IsParagraphLast() && Count(prev) > 0 ? 1 : 0));
    return true;
}

bool TCCaret::StepRight()
{
    // No node here means that the caret stands behind the line's last one; a closing mark is not
    // stepped over either. Both go to the next line's start, and without a next line the result is
    // false.
    const TCCharNode* n = NodeAt(m_line, m_index);
    if (!n || IsPlainEnd(n)) {
        TCLine* next = NextLine(m_line);
        if (!next)
            return false;
        SetPosition(next, 0);
        return true;
    }
    ++m_index;
    return true;
}

// The interactive form hides and shows the caret, collapses a block and scrolls. StepCaret calls
// it with 0 to move the block's end alone, and with skipFields.
void TCCaret::MoveLeft(int interactive, int skipFields)
{
    CZelDoc* doc = GetDocument();
    if (interactive) {
        if (m_mode == kNone)
            return;
        if (m_mode == kBlock) {
            // A block collapses to its anchor without a further step. The highlight is toggled
            // first, while the mode and both ends still describe what is on screen.
            ToggleSelectionHighlight();
            m_mode = kText;
            SetPosition(m_anchorLine, m_anchorIndex, kKeepMode, true);
            ShowCaret();
            EnsureVisible(*this, 0);
            return;
        }
        HideCaret();
    }
    if (!m_line)
        return;
    // On a right-to-left line the visual step is tried first; if it reports false, the ordinary
    // step below is made.
    if (m_line->IsRightToLeft() && MoveLeftRightToLeft()) {
        // stepped visually
    } else if (m_index > 0) {
        --m_index;
        // The caret does not rest right behind a flagged node. If "b" in "abc" is flagged, a step
        // back from 3 reaches 2, finds "b" before it and goes on to 1.
        while (m_index > 0 && IsCharAttrFlagged(doc, m_line, m_index - 1))
            --m_index;
        while (m_index > 0 && IsInsideNumberingText(m_line, m_index))
            --m_index;
        if (skipFields) {
            const TCCharNode* at = NodeAt(m_line, m_index);
            if (at && at->kind == 4 && (at->flags & 0x02))
                while (m_index > 0 && (NodeAt(m_line, m_index)->kind == 4 || IsBetweenFieldNodes(m_line, m_index)))
                    --m_index;
        }
        // The start of marked text may lie on an earlier line, so line and index are set together.
        if (IsInsideMarkedText(doc, m_line, m_index)) {
            TCPosition p(m_line, m_index);
            if (FindMarkStart(doc, p))
                SetPosition(p.GetLine(), p.GetIndex());
        }
        if (IsInsideVietnameseCluster(m_line, m_index) && m_index > 0)
            --m_index;
    } else if (TCLine* prev = PrevLine(m_line)) {
        // From a line's start the caret goes to the end of the line before, in front of a
        // paragraph end or line break if there is one.
        SetPosition(prev, Count(prev) - (EndsInMark(prev) && Count(prev) > 0 ? 1 : 0));
    }
    if (IsProtectedAt(1))
        StepBackwardProtected(true);
    if (interactive) {
        // The steps above wrote m_index directly; this call passes the final place through
        // SetPosition.
        SetPosition(m_line, m_index, kKeepMode, true, true);
        ShowCaret();
        EnsureVisible(*this, 0);
    }
}

// The mirror of MoveLeft, except that a block collapses to its caret end, which stays where it is.
void TCCaret::MoveRight(int interactive, int skipFields)
{
    CZelDoc* doc = GetDocument();
    if (interactive) {
        if (m_mode == kNone)
            return;
        if (m_mode == kBlock) {
            ToggleSelectionHighlight();
            m_mode = kText;
            SetPosition(m_line, m_index, kKeepMode, true);
            ShowCaret();
            EnsureVisible(*this, 0);
            return;
        }
        HideCaret();
    }
    if (!m_line)
        return;
    TCLine* oldLine = m_line;
    const int oldIndex = m_index;
    // Protected text is left before the step is made, and the node is read afterwards because this
    // may have moved the caret.
    if (IsProtectedAt(0))
        StepForwardProtected(true);
    const TCCharNode* n = NodeAt(m_line, m_index);
    if (m_line->IsRightToLeft() && MoveRightRightToLeft()) {
        // stepped visually
    } else if (!n || IsPlainEnd(n)) {
        if (TCLine* next = NextLine(m_line))
            SetPosition(next, 0);
    } else {
        // Noted before the index moves on, since the loops below look at later nodes.
        const bool passedFieldStart = n->kind == 4 && (n->flags & 0x01);
        ++m_index;
        while (m_index < Count(m_line) && IsCharAttrFlagged(doc, m_line, m_index - 1))
            ++m_index;
        while (m_index < Count(m_line) && IsInsideNumberingText(m_line, m_index))
            ++m_index;
        // With the field's start behind it, the caret runs on until it is no longer between the
        // field's nodes.
        if (skipFields && passedFieldStart)
            while (m_index < Count(m_line) && IsBetweenFieldNodes(m_line, m_index))
                ++m_index;
        if (IsInsideMarkedText(doc, m_line, m_index)) {
            TCPosition p(m_line, m_index);
            if (SkipMarkedText(doc, p))
                SetPosition(p.GetLine(), p.GetIndex());
        }
        if (IsInsideVietnameseCluster(m_line, m_index) && m_index < Count(m_line))
            ++m_index;
    }
    if (interactive) {
        // At the end of the chain nothing moved, but HideCaret has run, so the caret must be shown
        // again.
        if (m_line != oldLine || m_index != oldIndex) {
            SetPosition(m_line, m_index, kKeepMode, true, true);
            ShowCaret();
            EnsureVisible(*this, 0);
        } else {
            ShowCaret();
        }
    }
}

void TCCaret::MoveUp(int interactive)
{
    MoveVertically(false, interactive);
}

void TCCaret::MoveDown(int interactive)
{
    MoveVertically(true, interactive);
}

// One line up or down at the remembered x; a block collapses to its anchor going up, to its
// caret going down.
void TCCaret::MoveVertically(bool down, int interactive)
{
    if (interactive) {
        if (m_mode == kNone)
            return;
        if (m_mode == kBlock) {
            ToggleSelectionHighlight();
            m_mode = kText;
            if (down)
                SetPosition(m_line, m_index);
            else
                SetPosition(m_anchorLine, m_anchorIndex);
        }
        HideCaret();
        // The kept x counts only for the same caret at the very place where the last vertical move
        // ended. That is what lets a caret at x 300 pass through a short line and return to about
        // 300 on the next long one.
        if (g_rememberedFor != this || g_rememberedLine != m_line || g_rememberedIndex != m_index)
            g_rememberedX = -1;
        if (g_rememberedX == -1)
            g_rememberedX = DrawnOffset();
    } else {
        // Block extension measures at each step and does not note the place, so an interactive
        // move later compares with its own last one.
        g_rememberedX = DrawnOffset();
    }
    // Without a line in that direction the caret stays on its line: Up goes to its start, Down
    // before its last node.
    if (TCLine* to = down ? NextLine(m_line) : PrevLine(m_line))
        SetPosition(to, IndexFromX(to, g_rememberedX));
    else
        m_index = down ? uint16_t(std::max(0, Count(m_line) - 1)) : uint16_t(0);
    if (interactive) {
        SetPosition(m_line, m_index, kKeepMode, true, true);
        // Stored after SetPosition, so the next key compares with the place the caret really took.
        g_rememberedFor = this;
        g_rememberedLine = m_line;
        g_rememberedIndex = m_index;
        ShowCaret();
        EnsureVisible(*this, down ? kDown : kUp);
    }
}

void TCCaret::HomeKey()
{
    if (m_mode == kNone)
        return;
    // A block goes to its anchor first, so Home works on the line where the block began.
    if (m_mode == kBlock) {
        ToggleSelectionHighlight();
        m_mode = kText;
        SetPosition(m_anchorLine, m_anchorIndex);
    }
    HideCaret();
    m_index = 0;
    m_side = 1;
    SetPosition(m_line, 0, kKeepMode, true, true);
    ShowCaret();
    EnsureVisible(*this, kHome);
}

void TCCaret::EndKey()
{
    if (m_mode == kNone)
        return;
    // The block's caret end stays as it is, so End works on that line and not on the anchor's.
    if (m_mode == kBlock) {
        ToggleSelectionHighlight();
        m_mode = kText;
    }
    HideCaret();
    if (m_line->IsRightToLeft()) {
        EndKeyRightToLeft();
    } else {
        m_index = uint16_t(LastIndex(m_line));
    }
    SetPosition(m_line, m_index, kKeepMode, true, true);
    ShowCaret();
    EnsureVisible(*this, kEnd);
}

namespace {

// The view's vertical scroll position and limit; false without a view that scrolls.
bool VerticalScroll(TCZelOp* op, int& position, int& limit)
{
    TCViewInterface* view = op ? op->GetView() : nullptr;
    // Both are cleared first, so a caller that ignores the result reads 0 and 0.
    position = limit = 0;
    return view && view->GetScrollPosition(true, position, limit);
}

// A line of a body page by its 1-based number (clamped to the document).
TCPage* BodyPage(CZelDoc* doc, int number)
{
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    if (!pages || pages->GetSize() == 0)
        return nullptr;
    // Numbers out of range are brought to the nearest page: 0 gives page 1, and PageDown passes 1
    // << 15 to reach the last.
    return pages->GetAt(std::clamp(number, 1, pages->GetSize()) - 1);
}

// A point of a line's frame (x along the line, y down the frame) in client coordinates.
QPoint FramePointToClient(TCZelOp* op, TCViewInterface* view, TCFrame* frame, int x, int y)
{
    // In a vertical frame 500 wide, a point 40 along the line and 30 down the frame becomes x 500
    // - 30 = 470 and y 40.
    if (IsVertical(frame)) {
        // Across the frame: x runs down the line, y from the frame's right edge.
        std::swap(x, y);
        x = frame->m_rect.Width() - x;
    }
    return view->DocToClientPoint(op->FrameToDeviceXY(frame, TPoint{x, y}));
}

} // namespace

// Called by OnKeyDown before the page is turned. A point already held is kept, so a run of page
// keys aims at the place where the first one started. PageUp notes the line's bottom, PageDown its
// top.
void TCCaret::RememberPagePoint(bool up)
{
    TCViewInterface* view = m_owner ? m_owner->GetView() : nullptr;
    TCFrame* frame = m_line ? m_line->GetFrame() : nullptr;
    if (!view || !frame || m_pagePoint.x() >= 0)
        return;
    m_pagePoint = FramePointToClient(m_owner, view, frame, DrawnOffset(), m_line->GetY() + (up ? m_line->GetHeight() : 0));
}

// Puts the caret on the text that scrolling brought under the remembered point. False means no
// point, no view or no text there, and the caller then picks a line from the pages on screen.
bool TCCaret::PlaceAtPagePoint()
{
    TCViewInterface* view = m_owner ? m_owner->GetView() : nullptr;
    if (!view || m_pagePoint.x() < 0)
        return false;
    const QSize client = view->GetClientSize();
    QPoint p = m_pagePoint;
    p.setX(std::clamp(p.x(), 0, std::max(0, client.width() - 1)));
    p.setY(p.y() < 0 ? client.height() - 1 : std::min(p.y(), client.height() - 1));
    // Client to device: the view's mapping is a shift by the scroll position.
    const QPoint device = p - view->DocToClientPoint(QPoint(0, 0));
    // The hit test needs the frame under the point first; the caret is not touched until both have
    // been found.
    TCFrame* frame = m_owner->FrameFromPoint(device, false);
    TCPosition position;
    if (!frame || !m_owner->HitTestText(frame, device, position, 0, nullptr, false, false, true, false)
        || !position.GetLine())
        return false;
    SetPosition(position.GetLine(), position.GetIndex(), kKeepMode, true, true);
    return true;
}

void TCCaret::PageUp()
{
    if (m_mode == kNone)
        return;
    if (m_mode == kBlock) {
        ToggleSelectionHighlight();
        m_mode = kText;
        SetPosition(m_anchorLine, m_anchorIndex);
    }
    HideCaret();
    int position = 0, limit = 0;
    // A missing view or one that does not scroll is treated like the top, so the key still moves
    // the caret.
    if (!VerticalScroll(m_owner, position, limit) || position <= 0) {
        // At the top: the start of body page 1 (of the chain without pages).
        TCPage* page = BodyPage(GetDocument(), 1);
        // The page's first line is used only if it belongs to the caret's own chain; a caret in
        // other text, such as a box, goes to the start of that text.
        TCLine* first = page && page->GetFirstLine() && page->GetFirstLine()->GetChainFirstLine() == m_line->GetChainFirstLine()
                            ? page->GetFirstLine()
                            : m_line->GetChainFirstLine();
        SetPosition(first ? first : m_line, 0, kKeepMode, true, true);
    } else {
        TCViewInterface* view = m_owner->GetView();
        // The view scrolls by half its height, and after that the caret is looked up under the
        // same client point. In the other order it would land on the text it came from.
        view->ScrollBy(0, -view->GetClientSize().height() / 2);
        if (!PlaceAtPagePoint()) {
            TCPage* page = BodyPage(GetDocument(), m_owner->m_firstPageOnScreen);
            if (TCLine* last = page ? page->GetLastLine() : nullptr)
                SetPosition(last, 0, kKeepMode, true, true);
        }
    }
    ShowCaret();
    EnsureVisible(*this, kPageUp);
}

void TCCaret::PageDown()
{
    if (m_mode == kNone)
        return;
    if (m_mode == kBlock) {
        ToggleSelectionHighlight();
        m_mode = kText;
    }
    HideCaret();
    int position = 0, limit = 0;
    // The counterpart of the test in PageUp: at the limit, or with nothing to scroll, the caret
    // goes to the end of its chain.
    if (!VerticalScroll(m_owner, position, limit) || position >= limit) {
        // At the scroll limit: before the last mark of the last page (of the chain without pages).
        TCPage* page = BodyPage(GetDocument(), 1 << 15);
        TCLine* last = page && page->GetLastLine() && page->GetLastLine()->GetChainFirstLine() == m_line->GetChainFirstLine()
                           ? page->GetLastLine()
                           : m_line->GetChainLastLine();
        if (last)
            SetPosition(last, std::max(0, Count(last) - 1), kKeepMode, true, true);
    } else {
        TCViewInterface* view = m_owner->GetView();
        view->ScrollBy(0, view->GetClientSize().height() / 2);
        // Without text under the point, the first line of the last page on screen takes the caret.
        if (!PlaceAtPagePoint()) {
            TCPage* page = BodyPage(GetDocument(), m_owner->m_lastPageOnScreen);
            if (TCLine* first = page ? page->GetFirstLine() : nullptr)
                SetPosition(first, 0, kKeepMode, true, true);
        }
    }
    ShowCaret();
    EnsureVisible(*this, kPageDown);
}

void TCCaret::StartOfDoc(int goToPage)
{
    // Without a text caret (or when asked) the window goes to the first page instead.
    if ((m_mode != kText && m_mode != kBlock) || goToPage) {
        if (m_owner)
            m_owner->GoToPage(1);
        return;
    }
    if (m_mode == kBlock)
        ToggleSelectionHighlight();
    HideCaret();
    TCLine* first = m_line ? m_line->GetChainFirstLine() : nullptr;
    // No line means no text to stand in, so the caret is switched off and no move is recorded.
    if (!first) {
        m_mode = kNone;
        return;
    }
    m_side = 1;
    // Passing kText ends a block here, so the mode needs no change beforehand.
    SetPosition(first, 0, kText, true, true);
    ShowCaret();
    EnsureVisible(*this, kHome);
    RecordMove(8241, 0);
}

void TCCaret::EndOfDoc()
{
    if (m_mode != kText && m_mode != kBlock) {
        if (m_owner && m_owner->GetDocument())
            m_owner->GoToPage(uint16_t(m_owner->GetDocument()->GetPageCount()));
        return;
    }
    if (m_mode == kBlock)
        ToggleSelectionHighlight();
    HideCaret();
    TCLine* last = m_line ? m_line->GetChainLastLine() : nullptr;
    // Lines at the end that have no layout yet cannot show a caret, so the walk goes back to one
    // that has. It stops at the chain's first line even if that has none.
    while (last && last->GetY() == -1 && PrevLine(last))
        last = PrevLine(last);
    if (!last) {
        m_mode = kNone;
        return;
    }
    m_side = 1;
    SetPosition(last, Count(last) - (last->IsParagraphLast() && Count(last) > 0 ? 1 : 0), kText, true, true);
    ShowCaret();
    EnsureVisible(*this, kEnd);
    RecordMove(8242, 0);
}

void TCCaret::StartOfPara()
{
    if (m_mode != kText && m_mode != kBlock)
        return;
    if (m_mode == kBlock) {
        ToggleSelectionHighlight();
        // The start is searched from the block's anchor; EndOfPara searches from its caret end.
        SetPosition(m_anchorLine, m_anchorIndex);
    }
    HideCaret();
    // If no start is found, the caret goes to the start of its own line.
    TCLine* first = FindParagraphStart(m_line);
    SetPosition(first ? first : m_line, 0, kText, true, true);
    ShowCaret();
    EnsureVisible(*this, 0);
    RecordMove(8377, 0);
}

void TCCaret::EndOfPara()
{
    if (m_mode != kText && m_mode != kBlock)
        return;
    if (m_mode == kBlock)
        ToggleSelectionHighlight();
    HideCaret();
    TCLine* last = m_line->GetParagraphLastLine();
    if (!last)
        last = m_line;
    SetPosition(last, Count(last) - (EndsInMark(last) && Count(last) > 0 ? 1 : 0), kText, true, true);
    ShowCaret();
    EnsureVisible(*this, 0);
    RecordMove(8378, 0);
}

void TCCaret::PrevWord()
{
    // With m_caretKeyFlag set the word move extends the block instead, and StepCaret shows and
    // records it.
    if (m_owner && m_owner->m_caretKeyFlag) {
        StepCaret(0x8025, 0);
        return;
    }
    if (m_mode == kBlock) {
        ToggleSelectionHighlight();
        m_mode = kText;
        SetPosition(m_anchorLine, m_anchorIndex);
    }
    HideCaret();
    // At a line's start the search goes on from the end of the line before. At the start of the
    // chain the hidden caret is just shown again.
    if (m_index == 0 && !StepLeft()) {
        ShowCaret();
        return;
    }
    int i = m_index;
    // Blanks next to the caret are passed until a word begins, then the word up to its first
    // character. In "one  two" the caret goes from 8 to 5 and from there over both blanks to 0.
    // The scan does not leave the line.
    bool inWord = false;
    while (i > 0) {
        const TCCharNode* n = NodeAt(m_line, i - 1);
        if (EndsWord(n)) {
            if (inWord)
                break;
        } else {
            inWord = true;
        }
        --i;
    }
    m_index = uint16_t(i);
    if (IsInsideMarkedText(GetDocument(), m_line, m_index)) {
        TCPosition p(m_line, m_index);
        if (FindMarkStart(GetDocument(), p))
            SetPosition(p.GetLine(), p.GetIndex());
    }
    if (IsInsideVietnameseCluster(m_line, m_index) && m_index > 0)
        --m_index;
    SetPosition(m_line, m_index, kText, true, true);
    ShowCaret();
    EnsureVisible(*this, 0);
    RecordMove(8375, 0);
}

void TCCaret::NextWord()
{
    if (m_owner && m_owner->m_caretKeyFlag) {
        StepCaret(0x8027, 0);
        return;
    }
    if (m_mode == kBlock) {
        ToggleSelectionHighlight();
        m_mode = kText;
    }
    HideCaret();
    int end = LastIndex(m_line);
    // The last index is the place before a closing mark, so a caret there has no word left on its
    // line and goes on to the next.
    if (m_index >= end) {
        TCLine* next = NextLine(m_line);
        if (!next) {
            ShowCaret();
            return;
        }
        SetPosition(next, 0);
        end = LastIndex(m_line);
    }
    int i = m_index;
    bool passed = false;
    // The line's end is the answer if no further word starts on it. In "one  two" from 1 the
    // blanks at 3 and 4 set passed, and 5 is the target; from 5 no break follows, so the end is
    // taken.
    int target = end;
    for (; i < end; ++i) {
        if (EndsWord(NodeAt(m_line, i))) {
            passed = true;
        } else if (passed) {
            target = i;
            break;
        }
    }
    SetPosition(m_line, target, kText, true, true);
    ShowCaret();
    EnsureVisible(*this, 0);
    RecordMove(8376, 0);
}

void TCCaret::WordEnd()
{
    if (m_mode == kBlock) {
        ToggleSelectionHighlight();
        m_mode = kText;
    }
    HideCaret();
    int end = LastIndex(m_line);
    if (m_index >= end) {
        TCLine* next = NextLine(m_line);
        if (!next) {
            ShowCaret();
            return;
        }
        SetPosition(next, 0);
        end = LastIndex(m_line);
    }
    int target = end;
    // Starts one place on, so that a caret already at a word's end gets away from it. In "one two"
    // it goes from 0 to 3, and from 3 to the end at 7.
    for (int i = m_index + 1; i < end; ++i)
        if (EndsWord(NodeAt(m_line, i))) {
            target = i;
            break;
        }
    SetPosition(m_line, target, kText, true, true);
    ShowCaret();
    EnsureVisible(*this, 0);
    RecordMove(8376, 0);
}

// Extends the block by one key or word command, or starts one at a text caret. The moving end is
// m_line and m_index while the step is made; afterwards the ends are stored in text order, and
// g_blockSwapped tells the next call which of them was moving.
void TCCaret::StepCaret(uint32_t type, uint32_t count)
{
    if ((m_mode != kText && m_mode != kBlock) || !m_owner || !m_line)
        return;
    if (m_mode == kText) {
        m_anchorLine = m_line;
        m_anchorIndex = m_index;
        g_blockSwapped = false;
    } else if (m_column) {
        // A column block turns into an ordinary one that starts at its caret.
        m_column = 0;
        m_anchorLine = m_line;
        m_anchorIndex = m_index;
    } else if (g_blockSwapped) {
        // Brings the moving end back into the caret. With the anchor at 5, a step left to 4 is
        // stored as anchor 4 and caret 5; the next step swaps back to 5 and 4, moves to 3 and
        // stores 3 and 5. Without this, the wrong end would move.
        std::swap(m_anchorLine, m_line);
        std::swap(m_anchorIndex, m_index);
        g_blockSwapped = false;
    }
    TCLine* oldLine = m_line;
    const int oldIndex = m_index;
    if (IsVertical(GetCurrentFrame())) {
        // Indexed by the distance from kLeft: in a vertical frame Left moves to the next line,
        // Right to the one before, and Up and Down run along the line. OnKeyDown maps the arrows
        // in the same way.
        static const uint32_t turned[] = {kDown, kLeft, kUp, kRight};
        if (type >= kLeft && type <= kDown)
            type = turned[type - kLeft];
    }
    // A count of 0 is one step. Left and Right repeat by it; the other types move once.
    const int steps = std::max<int>(1, int(count));
    switch (type) {
    // Unlike HomeKey this stops behind the object nodes that lead the line, so they stay out of a
    // block that grows to here.
    case kHome: m_index = uint16_t(m_line->CountLeadingObjectNodes()); break;
    // The mark is left out at the end of a paragraph or of the chain. On other lines the index
    // goes behind the last node, so a line break is taken in.
    case kEnd: m_index = uint16_t(Count(m_line) - ((m_line->IsParagraphLast() || !NextLine(m_line)) && Count(m_line) > 0 ? 1 : 0)); break;
    case kPageUp: {
        TCLine* first = m_line->GetFrame() ? m_line->GetFrame()->GetFirstLine() : m_line;
        // Goes by frames, not by the window: the first press reaches the frame's start, the next
        // one the start of the frame before.
        if (first == m_line && m_index == 0 && PrevLine(first))
            first = PrevLine(first)->GetFrame()->GetFirstLine();
        SetPosition(first, 0);
        break;
    }
    case kPageDown: {
        TCLine* last = m_line->GetFrame() ? m_line->GetFrame()->GetLastLine() : m_line;
        if (last == m_line && m_index >= LastIndex(last) && NextLine(last))
            last = NextLine(last)->GetFrame()->GetLastLine();
        SetPosition(last, Count(last) - (!NextLine(last) && Count(last) > 0 ? 1 : 0));
        break;
    }
    case kLeft:
        for (int k = 0; k < steps; ++k)
            MoveLeft(0, 1);
        break;
    case kUp: MoveUp(0); break;
    case kRight:
        for (int k = 0; k < steps; ++k)
            MoveRight(0, 1);
        break;
    case kDown: MoveDown(0); break;
    case 0x8023: {
        TCLine* last = m_line->GetChainLastLine();
        SetPosition(last, std::max(0, Count(last) - 1));
        break;
    }
    case 0x8024: SetPosition(m_line->GetChainFirstLine(), 0); break;
    case 0x8025: {
        // Back to the start of the word (a blank run before it included).
        if (m_index == 0 && !StepLeft())
            break;
        // The same scan as in PrevWord, but the index is taken as it is, without stepping out of
        // marked text or clusters.
        int i = m_index;
        bool inWord = false;
        while (i > 0) {
            const bool br = EndsWord(NodeAt(m_line, i - 1));
            if (br && inWord)
                break;
            inWord = inWord || !br;
            --i;
        }
        m_index = uint16_t(i);
        break;
    }
    case 0x8027: {
        int end = LastIndex(m_line);
        if (m_index >= end && NextLine(m_line)) {
            SetPosition(NextLine(m_line), 0);
            end = LastIndex(m_line);
        }
        int i = m_index;
        bool passed = false;
        for (; i < end; ++i) {
            if (EndsWord(NodeAt(m_line, i)))
                passed = true;
            else if (passed)
                break;
        }
        m_index = uint16_t(i);
        break;
    }
    default: return;
    }
    if (m_line == oldLine && m_index == oldIndex)
        return;
    // The two ends stay on the same side of a table cut over pages: the block takes the whole
    // table or none of it.
    if (BetweenTablePieces(m_line, m_index) && !BetweenTablePieces(m_anchorLine, m_anchorIndex)) {
        // Tells which way to leave a cut table. The type has already been turned for vertical
        // frames; types not listed here go backward.
        const bool forward = type == kRight || type == kDown || type == kEnd || type == kPageDown || type == 0x8023
                          || type == 0x8027;
        LeaveTableRegion(m_line, m_index, forward);
    }
    if (type == kLeft && m_owner) {
        // A leftward extension that stops just after a field node (or at the start of the line
        // after one) takes the whole field; the highlight is painted below.
        const TCCharNode* before = m_index > 0 ? NodeAt(m_line, m_index - 1) : NodeAt(PrevLine(m_line), Count(PrevLine(m_line)) - 1);
        // At index 0 the last node of the line before is looked at. On the chain's first line
        // NodeAt gets a null line and gives null, so nothing happens.
        if (before && before->kind == 4 && !(before->flags & 0x20)) {
            TCLine* painted = nullptr;
            int paintedIndex = 0;
            m_owner->KeepFieldsWhole(painted, paintedIndex);
        }
    }
    // The step may have crossed into another frame, so the caret's frame is brought in line with
    // it.
    SetFrame(m_line->GetFrame());
    // Back at the anchor's place (the end of a line and the start of the next are one place): the
    // block ends.
    if (TCPosition(m_anchorLine, m_anchorIndex).IsSame(TCPosition(m_line, m_index))) {
        m_mode = kText;
        ShowCaret();
    } else {
        if (!IsAnchorFirst()) {
            std::swap(m_anchorLine, m_line);
            std::swap(m_anchorIndex, m_index);
            g_blockSwapped = true;
        }
        m_mode = kBlock;
        ToggleSelectionHighlight();
    }
    PickInputAttribute();
    EnsureVisible(*this, 0);
    const int parameter = type >= 0x8000 ? 3 : 1;
    const int action = type == 0x8023 ? 8352 : type == 0x8024 ? 8351 : type == 0x8025 ? 8243 : type == 0x8027 ? 8244
                     : type == kPageUp ? 8379 : type == kPageDown ? 8380 : type == kEnd ? 8352 : type == kHome ? 8351
                     : int(8243 + (type - kLeft));
    RecordMove(action, parameter);
}

// Keeps a caret standing exactly at the split with the text that moved: at index 8 it goes to 0 of
// the new line, or to 7 of the old one if there is no new line. Carets at other indexes are not
// touched. With flag 2 the anchor gets the same treatment.
void TCCaret::FollowLineSplit(TCLine* line, uint16_t index, TCLine* newLine, int flags)
{
    if (m_line == line && m_index == index) {
        if (newLine)
            SetPosition(newLine, 0);
        else if (index > 0)
            m_index = uint16_t(index - 1);
    }
    if ((flags & 2) && m_anchorLine == line && m_anchorIndex == index) {
        if (newLine) {
            m_anchorLine = newLine;
            m_anchorIndex = 0;
        } else if (index > 0) {
            m_anchorIndex = uint16_t(index - 1);
        }
    }
}

void TCCaret::OnKeyDown(uint32_t key, uint32_t count)
{
    // The page point lives through a run of page keys alone. This must come before the dispatch
    // below, because PageUp and PageDown read the point after scrolling.
    if ((key != kPageUp && key != kPageDown) || m_mode == kNone)
        m_pagePoint = QPoint(-1, -1);
    else
        RememberPagePoint(key == kPageUp);
    if (key == 0x2E) {
        // The key deletes what the view's Delete command would: text, a block, or the selected
        // frames (a frame picked in the text leaves the caret in objects mode).
        const bool frames = m_owner && m_owner->GetSelection() && !m_owner->GetSelection()->IsEmpty();
        // The low 16 bits of the count are the repeats, and 0 still deletes once: 0x10000 gives 1.
        if (m_owner && (m_mode == kText || m_mode == kBlock || m_mode == kObjects || frames))
            m_owner->DeleteSelectedObjects(int(std::max<uint32_t>(1, count & 0xFFFF)), 1);
        return;
    }
    if (key == kInsert) {
        TypingOptions().overwrite = !TypingOptions().overwrite;
        return;
    }
    if (m_mode == kNone || m_mode == kObjects)
        return; // scrolling by arrow keys is the view's
    // Extension goes to StepCaret, which records its own macro action, so the function ends here
    // and nothing is recorded twice.
    if (m_owner && m_owner->m_caretKeyFlag) {
        HideCaret();
        StepCaret(key, count);
        return;
    }
    // The frame must match the caret's line before its direction is asked for, or the arrows could
    // be turned by another frame's direction.
    if (m_line)
        SetFrame(m_line->GetFrame());
    const bool vertical = IsVertical(GetCurrentFrame());
    switch (key) {
    case 0x15:
    case 0xE5:
        if (EditState().inputMethodChoice == 1) {
            if (EditingServices().resetAutomaton)
                EditingServices().resetAutomaton();
            ToggleImeMode();
            ShowCaret();
        }
        break;
    case kPageUp: PageUp(); RecordMove(8379, 0); g_rememberedX = -1; break;
    case kPageDown: PageDown(); RecordMove(8380, 0); g_rememberedX = -1; break;
    case kEnd: EndKey(); RecordMove(8352, 0); g_rememberedX = -1; break;
    case kHome: HomeKey(); RecordMove(8351, 0); g_rememberedX = -1; break;
    case kLeft:
    case kRight:
    case kUp:
    case kDown: {
        // Lines of a vertical frame follow each other from right to left, so Left acts as Down and
        // Right as Up, while Up and Down move within the line.
        uint32_t k = key;
        if (vertical)
            k = key == kLeft ? kDown : key == kRight ? kUp : key == kUp ? kLeft : kRight;
        if (k == kLeft || k == kRight) {
            g_rememberedX = -1;
            // A single press takes the full move with its skips. Repeats use the bare steps and do
            // the caret's display once at the end, so they can stop at places that a single press
            // passes over.
            if (count <= 1) {
                k == kLeft ? MoveLeft(1, 0) : MoveRight(1, 0);
                RecordMove(k == kLeft ? 8243 : 8244, 0);
            } else {
                // The block is dropped and the steps start from its caret end, in both directions.
                if (m_mode == kBlock) {
                    ToggleSelectionHighlight();
                    m_mode = kText;
                }
                HideCaret();
                // Stops at the end of the chain. Recording inside the loop gives the macro one
                // action for each step really made.
                for (uint32_t i = 0; i < count; ++i) {
                    if (!(k == kLeft ? StepLeft() : StepRight()))
                        break;
                    RecordMove(k == kLeft ? 8243 : 8244, 0);
                }
                PickInputAttribute();
                ShowCaret();
                EnsureVisible(*this, 0);
            }
        } else {
            k == kUp ? MoveUp(1) : MoveDown(1);
            RecordMove(k == kUp ? 8245 : 8246, 0);
        }
        break;
    }
    default: break;
    }
    if (EditState().inputMethodChoice == 1 && (m_nativeInput & 1) && EditingServices().resetAutomaton)
        EditingServices().resetAutomaton();
    // A move onto a field's start activates the field, a move off it deactivates it.
    if (key >= kPageUp && key <= kDown && m_owner)
        m_owner->UpdateFieldActivation(0);
}

namespace {

// The body frame before or after this one: in the page's list, else the last (first) frame of
// the page before (after).
TCFrame* NeighbourBodyFrame(TCFrame* frame, bool next)
{
    TCFrameList* list = frame->GetOwnerList();
    if (TCFrame* f = list ? (next ? list->GetNext(frame) : list->GetPrev(frame)) : nullptr)
        return f;
    TCPage* page = frame->GetPage();
    TCPageArray* pages = page ? page->GetOwner() : nullptr;
    const int i = pages ? pages->IndexOf(page) + (next ? 1 : -1) : -1;
    // The second IndexOf test is needed going forward: a page that is not in the array gives -1,
    // plus 1 makes 0, and page 0 would pass for its neighbour.
    TCPage* other = pages && i >= 0 && i < pages->GetSize() && pages->IndexOf(page) >= 0 ? pages->GetAt(i) : nullptr;
    return other ? (next ? other->GetFirstFrame() : other->GetLastFrame()) : nullptr;
}

} // namespace

void TCCaret::EndOfPrevFrame()
{
    TCFrame* frame = m_line ? m_line->GetFrame() : nullptr;
    // Frames other than body text have no neighbour in this sense, so the command does nothing in
    // them.
    if ((m_mode != kText && m_mode != kBlock) || !frame || frame->m_type != TCFrame::kBodyText)
        return;
    TCFrame* prev = NeighbourBodyFrame(frame, false);
    TCLine* last = prev ? prev->GetLastLine() : nullptr;
    // Returning before the highlight and the caret are touched leaves a block as it is when there
    // is no frame before.
    if (!last)
        return;
    if (m_mode == kBlock)
        ToggleSelectionHighlight();
    HideCaret();
    // Before the mark if the line ends its paragraph, else behind its last node.
    SetPosition(last, last->IsParagraphLast() && Count(last) > 0 ? Count(last) - 1 : Count(last), kText, true, true);
    ShowCaret();
    EnsureVisible(*this, 0);
}

void TCCaret::StartOfNextFrame()
{
    TCFrame* frame = m_line ? m_line->GetFrame() : nullptr;
    if ((m_mode != kText && m_mode != kBlock) || !frame || frame->m_type != TCFrame::kBodyText)
        return;
    // The mirror of EndOfPrevFrame: the target is found first, and then a block is ended by
    // setting kText.
    TCFrame* next = NeighbourBodyFrame(frame, true);
    TCLine* first = next ? next->GetFirstLine() : nullptr;
    if (!first)
        return;
    if (m_mode == kBlock)
        ToggleSelectionHighlight();
    HideCaret();
    SetPosition(first, 0, kText, true, true);
    ShowCaret();
    EnsureVisible(*this, 0);
}

namespace {

// The caret index's point of a line in client coordinates (x at the index, y the line's top;
// across the frame in vertical frames).
QPoint LineClientPoint(TCZelOp* op, TCViewInterface* view, TCLine* line, int index)
{
    // A line shorter than the index is measured at its end.
    const int x = GetCharOffsetInLine(op->GetDocument(), line, std::min(index, Count(line)));
    return FramePointToClient(op, view, line->GetFrame(), x, line->GetY());
}

// -1 for a line on no page.
int PageNumberOf(const TCLine* line) { return line && line->GetPage() ? line->GetPage()->m_pageNumber : -1; }

} // namespace

// Starts at the outer end of the first or last page on screen and walks inward to the first line
// whose point lies in the window. If there is none, caret and block stay as they are.
void TCCaret::MoveToWindowEdge(bool bottom)
{
    TCViewInterface* view = m_owner ? m_owner->GetView() : nullptr;
    if ((m_mode != kText && m_mode != kBlock) || !view || !m_line)
        return;
    const int first = m_owner->m_firstPageOnScreen, last = m_owner->m_lastPageOnScreen;
    TCPage* page = BodyPage(GetDocument(), bottom ? last : first);
    const QRect client(QPoint(0, 0), view->GetClientSize());
    for (TCLine* line = page ? (bottom ? page->GetLastLine() : page->GetFirstLine()) : nullptr; line;
         line = bottom ? PrevLine(line) : NextLine(line)) {
        // A line on no page gives -1, which is below the first page number as long as that is not
        // negative, so the walk ends there too.
        const int number = PageNumberOf(line);
        if (number < first || number > last)
            break; // the walk left the pages on screen
        // The point is the top of the line at the caret's index, so a line cut off at the window's
        // top is passed over, and so is one whose point is scrolled out sideways.
        if (!HasLayout(line) || !client.contains(LineClientPoint(m_owner, view, line, m_index)))
            continue;
        if (m_mode == kBlock)
            ToggleSelectionHighlight();
        HideCaret();
        // The index is kept, not the x: index 12 on a paragraph's last line of 5 nodes becomes 4,
        // before the mark.
        const int end = line->IsParagraphLast() && Count(line) > 0 ? Count(line) - 1 : Count(line);
        SetPosition(line, std::min<int>(m_index, end), kText, true, true);
        ShowCaret();
        return;
    }
}

void TCCaret::TopOfWindow() { MoveToWindowEdge(false); }

void TCCaret::BottomOfWindow() { MoveToWindowEdge(true); }
