// Selecting text with the mouse: the point hit test that fills the hit record, the text-frame
// lookup by point, and the text-mode gesture of DragSelection (press, drag with automatic
// scrolling, Shift+press, release) with the small tests it relies on.
#include "editing/zelop.h"

#include <algorithm>

#include "caret/caret.h"
#include "caret/position.h"
#include "caret/posorder.h"
#include "caret/selectionset.h"
#include "app/dispoptions.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/macrorecord.h"
#include "editing/mousehit.h"
#include "editing/mouseselect.h"
#include "editing/viewinterface.h"
#include "framework/cursors.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "layout/composer.h"
#include "model/pagearray.h"
#include "shapes/template.h"
#include "tableedit/tablemanager.h"

using namespace winmsg;

// DragSelection runs once for each mouse message, so what a press learns has to wait here for the
// drag and release that follow. A new press overwrites the whole record.
TCSelectGesture& SelectGesture()
{
    static TCSelectGesture gesture;
    return gesture;
}

namespace {

constexpr int kHandleTwentieths = 68; // the handle: 68/1440 inch of screen
constexpr int kFieldSide = 1;

// A field node has kind 4, carries bit 0x01 (start) or 0x02 (end) and lacks bit 0x20. The two
// tests below split it by those bits.
bool IsFieldNode(const TCCharNode* n) { return n && n->kind == 4 && (n->flags & 0x03) && !(n->flags & 0x20); }
bool IsFieldStartNode(const TCCharNode* n) { return IsFieldNode(n) && (n->flags & 0x01); }
bool IsFieldEndNode(const TCCharNode* n) { return IsFieldNode(n) && (n->flags & 0x02); }
bool IsParagraphMark(const TCCharNode* n) { return n && n->kind == 0 && n->value == 10; }
// A y of -1 marks a line without a place in the layout, so its coordinates must not be used for
// hit tests. Null counts as not laid out.
bool LaidOut(const TCLine* l) { return l && l->GetY() != -1; }

TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

// Counts field-start and field-end marks between two ordered positions.
bool HoldsWholeFields(TCLine* from, int fromIndex, TCLine* to, int toIndex)
{
    // Equal counts pass as whole fields: one start and one end in the range do, a start alone does
    // not.
    int starts = 0, ends = 0;
    for (TCLine* line = from; line; line = NextLine(line)) {
        // The first line is read from fromIndex, the last one up to but not including toIndex, and
        // the lines between in full. From index 3 of line A to index 2 of line C this reads A from
        // 3 on, all of B, and characters 0 and 1 of C.
        const int first = line == from ? fromIndex : 0;
        const int last = line == to ? toIndex : line->GetCharCount();
        for (int i = first; i < last; ++i) {
            const TCCharNode* n = line->GetCharNode(uint16_t(i));
            starts += IsFieldStartNode(n) ? 1 : 0;
            ends += IsFieldEndNode(n) ? 1 : 0;
        }
        if (line == to)
            break;
    }
    return starts == ends;
}

bool InsideField(TCLine* line, int index)
{
    // The question is put by trying the move on a local position, so the caller's line and index
    // stay as they were.
    TCPosition p(line, index);
    return p.MoveToStartField(false);
}

// The frame the caret works in: the one a press gave it, else the frame of its line.
TCFrame* CaretFrame(TCCaret* caret)
{
    if (!caret)
        return nullptr;
    return caret->m_frame ? caret->m_frame : caret->GetCurrentFrame();
}

// The continuation mark in the corner of a text frame whose text goes on elsewhere: shown with
// display option 16 while the frame's last line is not laid out; 12 device pixels square.
bool IsOverLinkBox(TCZelOp& op, TCFrame* frame, QPoint device)
{
    const int type = frame->m_type;
    if (type != TCFrame::kTextBox && type != TCFrame::kCellText && type != TCFrame::kFootnoteArea
        && type != TCFrame::kHeader && type != TCFrame::kFooter)
        return false;
    if (type == TCFrame::kCellText && frame->m_textDirection == 1)
        return false;
    DisplayOptionBits options;
    options.SetWord(op.m_optionBits);
    if (!options.Get(16))
        return false;
    TCLineList* lines = frame->GetLineList();
    TCLine* last = lines ? lines->GetLast() : nullptr;
    if (!last || LaidOut(last))
        return false;
    const bool vertical = frame->m_textDirection == 1;
    // Horizontal text starts from the frame's bottom right corner and vertical text from its
    // bottom left one; FrameToDeviceXY converts the corner in place. With a horizontal corner at
    // device (500, 300) the mark covers x 488 to 499 and y 288 to 299.
    int right = vertical ? 0 : frame->m_rect.Width();
    int bottom = frame->m_rect.Height();
    op.FrameToDeviceXY(frame, right, bottom);
    const int left = vertical ? right : right - 12;
    return device.x() >= left && device.x() < left + 12 && device.y() >= bottom - 12 && device.y() < bottom;
}

} // namespace

// ---- the frame under a point ------------------------------------------------------------------

TCFrame* TCZelOp::FindFrameAtPagePoint(TCPage* page, TPoint point, bool flag)
{
    (void)flag;
    // The order of the searches settles overlaps: anchored frames first, then the layout frames
    // that hold headers and footers, then the body. The first frame that takes the point ends the
    // search, and null means no text frame lies there.
    if (!page || !m_document)
        return nullptr;
    // A frame counts only if it bears text and its first line is laid out. When a frame anchored
    // inside it also lies under the point, the inner one is returned, so a nested box wins over
    // the text around it.
    const auto textFrameAt = [&](TCFrame* f, bool column) -> TCFrame* {
        if (!f->IsTextBearing() || !LaidOut(f->GetFirstLine()))
            return nullptr;
        const bool over = column ? f->HitTestColumn(this, point, 0) != 0 : f->HitTest(this, point, 0, 0) != 0;
        if (!over)
            return nullptr;
        TCFrame* inner = FindAnchoredFrameAt(m_document, this, f, point);
        return inner ? inner : f;
    };
    if (TCFrameList* anchored = page->GetAnchoredFrameList())
        for (TCFrame* f = anchored->GetLast(); f; f = anchored->GetPrev(f))
            if (f->GetPage() == page)
                if (TCFrame* hit = textFrameAt(f, false))
                    return hit;
    // Hidden headers and footers take no clicks.
    DisplayOptionBits options;
    options.SetWord(m_optionBits);
    TCFrameList& layout = page->GetLayoutFrames();
    for (TCFrame* f = layout.GetFirst(); f; f = layout.GetNext(f)) {
        // Option 7 governs headers and option 8 footers; layout frames of other types are tested
        // whatever the options say.
        if ((f->m_type == TCFrame::kHeader && !options.Get(7)) || (f->m_type == TCFrame::kFooter && !options.Get(8)))
            continue;
        if (TCFrame* hit = textFrameAt(f, true))
            return hit;
    }
    // Master pages are edited without the body text.
    if (m_document->IsMasterPageMode())
        return nullptr;
    TCFrameList& body = page->GetBodyFrames();
    for (TCFrame* f = body.GetFirst(); f; f = body.GetNext(f))
        if (TCFrame* hit = textFrameAt(f, true))
            return hit;
    return nullptr;
}

TCFrame* TCZelOp::FrameFromPoint(QPoint device, bool flag)
{
    TCPage* page = FindPageAtPoint(device, true);
    if (!page)
        return nullptr;
    // The search works in page coordinates, and DeviceToPagePoint rewrites p in place relative to
    // the page just found.
    TPoint p{device.x(), device.y()};
    DeviceToPagePoint(page, p);
    return FindFrameAtPagePoint(page, p, flag);
}

// ---- the point hit test -----------------------------------------------------------------------

bool TCZelOp::HitTestPoint(TCMouseHit& hit)
{
    // The handle size follows the zoom; the page-unit tolerance keeps its whole value (an 8-bit
    // copy wraps at small zooms and the tolerance collapses).
    TCHandleSize& handle = LastHandleSize();
    // At a resolution of 720 this gives 68 * 720 / 1440 = 34 pixels. Both sizes stay in the shared
    // record because IsOnTextBoxOutline reads them afterwards.
    handle.pixels = fw::MulDiv(kHandleTwentieths, m_resolutionX, 1440) & 0xFF;
    handle.pageUnits = DeviceToDocX(handle.pixels);
    // Index, kind and frame are cleared first, so a false return carries nothing over from an
    // earlier hit. The page and the page point stay filled in even when nothing on the page is
    // hit.
    hit.index = -1;
    hit.hitKind = TCMouseHit::kNothing;
    hit.frame = nullptr;
    hit.page = FindPageAtPoint(hit.device, true);
    if (!hit.page)
        return false;
    TPoint p{hit.device.x(), hit.device.y()};
    DeviceToPagePoint(hit.page, p);
    hit.pagePoint = p;
    // From here on the first test that takes the point wins: magnifier, edit points, handles,
    // selected text, frames without text, text frames, guides. Changing the order changes what is
    // picked where these overlap.
    if (m_document && m_document->m_inViewPreview && m_document->m_previewMagnifier) {
        hit.hitKind = TCMouseHit::kMagnifier;
        return true;
    }
    // Edit points of the selected frames while they are shown.
    if (HitTestEditPoints(hit) >= 0)
        return true;
    // With an object state of 0, modes from 2 up end here: only the magnifier and the edit points
    // can answer in them.
    if (m_objectState == 0 && m_mouseMode >= 2)
        return false;

    // Handles of the selected frames, the last selected first: the hit takes the handle's exact
    // place.
    if (m_selection) {
        // Three device pixels turned into document units, so the reach around a handle stays the
        // same on screen when the zoom changes.
        const int tol = DeviceToDocX(3);
        const std::vector<TCFrame*> selected = m_selection->GetFrames();
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            TCFrame* f = *it;
            if (f->GetPage() != hit.page || (f->m_anchorLine && !LaidOut(f->m_anchorLine)))
                continue;
            // Handles are numbered 1 to 8. The number serves as both index and hit kind, which is
            // why ChooseCursor answers kinds 1 to 8 with resize cursors.
            const int h = f->HitTestHandle(p, tol);
            if (h < 1 || h > 8)
                continue;
            TPoint at;
            f->GetHandlePoint(h, at);
            hit.frame = f;
            hit.index = h;
            hit.hitKind = uint8_t(h);
            // The page point has to be stored before the next call, which converts the same
            // variable to device units in place. Callers then work from the handle itself and not
            // from a spot a few pixels beside it.
            hit.pagePoint = at;
            PageToDevicePoint(hit.page, at);
            hit.device = QPoint(at.x, at.y);
            return true;
        }
    }

    // Inside the highlighted text: a drag of the selection may start.
    if (m_mouseMode == 1 && m_caret && m_caret->m_mode == TCCaret::kBlock) {
        // The two ends may be passed in either order; SelectedLineAtPoint sorts its own copies,
        // and the caret stays untouched.
        if (TCLine* line = SelectedLineAtPoint(hit.device, m_caret->m_anchorLine, m_caret->m_anchorIndex, m_caret->m_line,
                                               m_caret->m_index)) {
            hit.frame = line->GetFrame();
            hit.hitKind = TCMouseHit::kSelectedText;
            return true;
        }
    }

    // Frames that carry no text (drawing objects, pictures, tables as frame bodies), topmost
    // first: drawing objects by their own outline test, the others on their rectangle grown by
    // the handle size.
    TCFrame* object = nullptr;
    if (TCFrameList* anchored = hit.page->GetAnchoredFrameList()) {
        // Layer 0 takes the frames in front of the text and layer 1 those flagged as behind it. An
        // object in front therefore wins over one behind the text wherever the two stand in the
        // list.
        for (int layer = 0; layer < 2 && !object; ++layer) {
            for (TCFrame* f = anchored->GetLast(); f; f = anchored->GetPrev(f)) {
                if (f->GetPage() != hit.page || f->IsTextBearing() || bool(f->m_flags & TCFrame::kFlagBehindText) != (layer == 1))
                    continue;
                if (f->HitTest(this, p, handle.pageUnits, 0)) {
                    object = f;
                    break;
                }
            }
        }
    }
    // Looked up even when an object was found, because an object behind the text has to give way
    // to a text frame here.
    TCFrame* text = FindFrameAtPagePoint(hit.page, p, false);
    // A frame behind the text counts only where no text frame lies under the point.
    if (object && (object->m_flags & TCFrame::kFlagBehindText) && text)
        object = nullptr;
    if (object) {
        hit.frame = object;
        hit.hitKind = object->IsFloating() ? TCMouseHit::kFrameBody : TCMouseHit::kInlineBody;
        return true;
    }
    if (text) {
        hit.frame = text;
        // Tested before the border band and the text, since the mark lies inside the corner of the
        // same frame and would otherwise be taken for one of them.
        if (IsOverLinkBox(*this, text, hit.device)) {
            hit.hitKind = TCMouseHit::kOverflowBox;
            return true;
        }
        // Set ahead of the outline test so that its early return already carries the kind of the
        // frame itself. A point further inside gets a field or text kind below.
        hit.hitKind = text->IsFloating() || text->m_type == TCFrame::kBodyText ? TCMouseHit::kFrameBody : TCMouseHit::kInlineBody;
        // A text box's border band takes the box itself (to move or select it), not its text.
        if (text->m_type == TCFrame::kTextBox && IsOnTextBoxOutline(hit.page, text, p))
            return true;
        TCPosition position;
        int side = 0;
        if (HitTestText(text, hit.device, position, 0, &side, false, false, false, false) && position.GetLine()
            && IsFieldNode(position.GetNode(kFieldSide))) {
            hit.hitKind = TCMouseHit::kField;
            return true;
        }
        // A text position that cannot be found is no miss: the frame is under the point, so the
        // hit still counts as text, with the kind following the text direction.
        hit.hitKind = text->m_textDirection == 1 ? TCMouseHit::kVerticalText : TCMouseHit::kText;
        return true;
    }

    // Guides, in object mode while they are shown (field 17) and option 3 does not keep them
    // out of reach: only the page's counted guides.
    DisplayOptionBits options;
    options.SetWord(m_optionBits);
    if (m_mouseMode == 0 && !options.Get(3) && options.Get(17)) {
        // The counts are held within 0 to kMaxGuides before they bound the loops, so a stray count
        // cannot lead past the page's guides.
        const int hCount = std::clamp(int(hit.page->m_hGuideCount), 0, int(TCPage::kMaxGuides));
        const int vCount = std::clamp(int(hit.page->m_vGuideCount), 0, int(TCPage::kMaxGuides));
        for (int i = 0; i < hCount; ++i) {
            // With a tolerance of 10, a guide at 1440 takes y from 1430 to 1450. Horizontal guides
            // are tried first and so win where two guides cross. The stored index counts from 1.
            if (std::abs(p.y - hit.page->m_hGuides[i]) <= handle.pageUnits) {
                hit.hitKind = TCMouseHit::kGuideHorizontal;
                hit.index = i + 1;
                return true;
            }
        }
        for (int i = 0; i < vCount; ++i) {
            if (std::abs(p.x - hit.page->m_vGuides[i]) <= handle.pageUnits) {
                hit.hitKind = TCMouseHit::kGuideVertical;
                hit.index = i + 1;
                return true;
            }
        }
    }
    return false;
}

// ---- small tests -------------------------------------------------------------------------------

bool TCZelOp::IsOnTextBoxOutline(TCPage* page, TCFrame* frame, TPoint point)
{
    (void)page;
    if (!frame)
        return false;
    // An auto-shape's box is hit on the shape's own outline.
    if (auto* shape = dynamic_cast<TCTemplate*>(frame->GetGrapAtt()))
        return shape->HitTestShape(this, TPoint{point.x - frame->m_rect.left, point.y - frame->m_rect.top}, 1) != 0;
    // The band runs from the handle size outside each edge to half of it inside.
    const int g = LastHandleSize().pageUnits;
    // With g = 10, a left edge at 100 takes x from 90 to 105 and a right edge at 500 takes 495 to
    // 510. The size comes from the last HitTestPoint; while it is still 0, only points exactly on
    // an edge count.
    const TRect& r = frame->m_rect;
    if (point.x < r.left - g || point.x > r.right + g || point.y < r.top - g || point.y > r.bottom + g)
        return false;
    return point.x <= r.left + g / 2 || point.x >= r.right - g / 2 || point.y <= r.top + g / 2
           || point.y >= r.bottom - g / 2;
}

// Decides whether one selection may span two frames. Null on either side gives false, so the
// result of a failed lookup can be passed straight in. Different body frames join, as do different
// footnote areas, while a text box joins only with itself.
bool TCZelOp::CanSelectAcross(TCFrame* a, TCFrame* b)
{
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    if (a->m_type == TCFrame::kBodyText && b->m_type == TCFrame::kBodyText)
        return true;
    if (a->m_type == TCFrame::kFootnoteArea && b->m_type == TCFrame::kFootnoteArea)
        return true;
    // Two cells of one table: the table manager decides (not built yet: never).
    return false;
}

TCLine* TCZelOp::SelectedLineAtPoint(QPoint device, TCLine* anchorLine, int anchorIndex, TCLine* caretLine, int caretIndex)
{
    if (!anchorLine || !caretLine || (anchorLine == caretLine && anchorIndex == caretIndex) || !LaidOut(anchorLine))
        return nullptr;
    // Sorts the parameters in place: from here on anchorLine is the earlier end and caretLine the
    // later one, whichever way the selection was made.
    OrderPositions(anchorLine, anchorIndex, caretLine, caretIndex);
    // Bounds the walk at 100000 lines, in case the chain never arrives at the caret line.
    int guard = 0;
    for (TCLine* line = anchorLine; line && guard < 100000; line = NextLine(line), ++guard) {
        TCPage* page = line->GetPage();
        TCFrame* frame = line->GetFrame();
        // Lines off the visible pages are not measured, but the walk goes on, because later lines
        // of the selection may be on screen.
        if (LaidOut(line) && page && frame && page->m_pageNumber >= m_firstPageOnScreen
            && page->m_pageNumber <= m_lastPageOnScreen) {
            int from = line == anchorLine ? anchorIndex : 0;
            int to = line == caretLine ? caretIndex : line->GetCharCount();
            // A column block covers each line's own stretch between the block's two x values.
            if (m_caret && m_caret->m_column && EditingServices().columnBlockRange) {
                from = 0;
                to = line->GetCharCount();
                EditingServices().columnBlockRange(*m_caret, line, from, to);
            }
            int x1 = GetCharOffsetInLine(m_document, line, from), x2 = GetCharOffsetInLine(m_document, line, to);
            // The line's y is its baseline: the highlight reaches from the ascent above it to the
            // descent below.
            int y1 = line->GetY() - line->GetAscent(), y2 = line->GetY() + line->GetDescent();
            if (frame->m_textDirection == 1) {
                // In vertical text the lines stack from the right edge and the characters run
                // down. With a frame width of 1000 and a line from y 200 to 260, the strip lies
                // between x 740 and 800, while x1 and x2 become device y values.
                const int w = frame->m_rect.Width();
                int l = w - y2, r = w - y1;
                FrameToDeviceXY(frame, l, x1);
                FrameToDeviceXY(frame, r, x2);
                if (device.x() >= l && device.x() < r && device.y() >= x1 && device.y() < x2)
                    return line;
            } else {
                FrameToDeviceXY(frame, x1, y1);
                FrameToDeviceXY(frame, x2, y2);
                // The two offsets may come out in either order, so they are sorted here. The far
                // edges are excluded, so neighbouring strips do not both claim a point on their
                // border.
                if (device.x() >= std::min(x1, x2) && device.x() < std::max(x1, x2) && device.y() >= y1 && device.y() < y2)
                    return line;
            }
        }
        if (line == caretLine)
            break;
    }
    return nullptr;
}

bool TCZelOp::IsPointInSelection(TCFrame* frame, QPoint device)
{
    if (!frame || !m_document || (m_document->m_flags & CZelDoc::kReadOnly) || EditState().quickFormula
        || m_mouseMode != 1 || !m_caret || m_caret->m_mode != TCCaret::kBlock)
        return false;
    return SelectedLineAtPoint(device, m_caret->m_anchorLine, m_caret->m_anchorIndex, m_caret->m_line, m_caret->m_index)
           != nullptr;
}

bool TCZelOp::IsCaretBesideField()
{
    // The node tested is the one just before the caret, and at index 0 this line has none.
    // DragSelection uses the answer to keep a Ctrl+click next to a field from selecting
    // everything.
    if (!m_caret || m_caret->m_mode != TCCaret::kText || !m_caret->m_line || m_caret->m_index == 0)
        return false;
    return IsFieldNode(m_caret->m_line->GetCharNode(uint16_t(m_caret->m_index - 1)));
}

// Widens the selection outward so that neither end cuts a field. On entry lastLine and lastIndex
// say how far the highlight on screen reaches. When an end moves, the highlight is mended and both
// are set to the new end, so that a PaintDifference call afterwards does not paint the same
// stretch again.
void TCZelOp::KeepFieldsWhole(TCLine*& lastLine, int& lastIndex)
{
    TCCaret* caret = m_caret;
    if (!caret || !caret->m_line || !caret->m_anchorLine)
        return;
    TCLine* a = caret->m_anchorLine;
    int ai = caret->m_anchorIndex;
    TCLine* c = caret->m_line;
    int ci = caret->m_index;
    // Separate copies are sorted just to learn the direction; a and c must go on meaning anchor
    // and caret for the moves and repaints below.
    TCLine* first = a;
    int fi = ai;
    TCLine* second = c;
    int si = ci;
    const bool caretBefore = OrderPositions(first, fi, second, si);
    TCPosition anchor(a, ai), end(c, ci);
    bool changed = false;
    // The earlier end goes back to the start of its field and the later end on to the end of its
    // own. If the caret lies before the anchor, the two swap these roles.
    if (!caretBefore) {
        if (InsideField(a, ai) && anchor.MoveToStartField(true))
            changed = true;
        if (InsideField(c, ci) && end.MoveToEndOfField(true))
            changed = true;
    } else {
        if (InsideField(a, ai) && anchor.MoveToEndOfField(true))
            changed = true;
        if (InsideField(c, ci) && end.MoveToStartField(true))
            changed = true;
    }
    if (!changed)
        return;
    // The highlight is an inversion: inverting a stretch a second time takes it off again. That is
    // why only the stretches between old and new ends are painted, and why each has to be painted
    // exactly once.
    fw::DC* dc = GetViewDC();
    // Repaint from the old end to the new one and around a moved anchor.
    if (anchor.GetLine() != a || anchor.GetIndex() != ai)
        InvertTextRange(dc, a, anchor.GetLine(), ai, anchor.GetIndex(), false);
    caret->SetAnchor(anchor.GetLine(), anchor.GetIndex());
    caret->SetPosition(end.GetLine(), end.GetIndex(), TCCaret::kBlock);
    if (lastLine)
        InvertTextRange(dc, lastLine, end.GetLine(), lastIndex, end.GetIndex(), false);
    ReleaseViewDC(dc);
    lastLine = end.GetLine();
    lastIndex = end.GetIndex();
}

// ---- the gesture -------------------------------------------------------------------------------

namespace {

// The position across a frame of a device point: x in horizontal text, y in vertical text (the
// axis along the lines), in the frame's units.
int32_t ColumnX(const TCZelOp& op, const TCFrame* frame, QPoint device)
{
    if (!frame)
        return 0;
    // DeviceToFrameXY rewrites both values in place, so x and y are frame units once it returns.
    int x = device.x(), y = device.y();
    op.DeviceToFrameXY(frame, x, y);
    return frame->m_textDirection == 0 ? x : y;
}

// Paints what changed since the last step. A column block's x extent may change with every step,
// so its old block is taken off whole and the new one painted; a text block paints only the
// stretch between the old and the new end.
void PaintDifference(TCZelOp& op, fw::DC* dc, TCSelectGesture& g, TCCaret* caret, QPoint device)
{
    if (caret->m_column) {
        const int32_t x = ColumnX(op, caret->m_line ? caret->m_line->GetFrame() : nullptr, device);
        if (x != caret->m_columnX[1] || g.lastLine != caret->m_line) {
            // The old block has to come off while the caret still holds the old x value, the one
            // it was painted with; the new value is stored only afterwards.
            if (g.lastLine)
                op.InvertTextRange(dc, caret->m_anchorLine, g.lastLine, caret->m_anchorIndex, g.lastIndex, false);
            caret->m_columnX[1] = x;
            if (caret->m_line)
                op.InvertTextRange(dc, caret->m_anchorLine, caret->m_line, caret->m_anchorIndex, caret->m_index, false);
        }
    } else if (g.lastLine && caret->m_line) {
        // With the end at index 4 and now at 9, only 4 to 9 is inverted. Moving back to 6 inverts
        // 6 to 9 again, which clears it.
        op.InvertTextRange(dc, g.lastLine, caret->m_line, g.lastIndex, caret->m_index, false);
    }
    // The next step paints from here, so the stored end must match what is on screen.
    g.lastLine = caret->m_line;
    g.lastIndex = caret->m_index;
}

// Passes the message to the table service. DragSelection takes 0 to mean that the table has dealt
// with it and leaves the text selection alone. Without a table manager or service the answer is 1,
// and text selection goes on.
int TableAnswer(TCZelOp& op, fw::DC* dc, int kind, QPoint device, uint32_t keys)
{
    TCTableManager* tables = op.GetTableManager();
    if (!tables || !InputServices().tableMouse)
        return 1;
    return InputServices().tableMouse(*tables, dc, kind, device, keys);
}

bool IsCellFrame(const TCFrame* f) { return f && f->m_type == TCFrame::kCellText; }

void CompleteSelection(TCZelOp& op)
{
    if (InputServices().selectionCompleted)
        InputServices().selectionCompleted(op);
}

void RecordTextMark(TCZelOp& op, TCCaret* caret)
{
    if (!MacroRecording() || !caret->m_line || !caret->m_anchorLine)
        return;
    TCFrame* frame = caret->GetCurrentFrame();
    (void)op;
    // Macro columns count from 1: an anchor at index 0 is recorded as 1. The line numbers are
    // taken from positions at the start of each line.
    MacroRecordTextMark(frame ? frame->m_id : 0, TCPosition(caret->m_anchorLine, 0).GetLineNumber(),
                        int16_t(caret->m_anchorIndex + 1), TCPosition(caret->m_line, 0).GetLineNumber(),
                        int16_t(caret->m_index + 1));
}

} // namespace

namespace {

// Only the low 16 bits of the value are compared, so higher bits do not keep a tab or a mark from
// being recognised.
bool IsTabNode(const TCCharNode* n) { return n && (n->kind == 0 || n->kind == 4) && uint16_t(n->value) == 9; }
bool IsMarkNode(const TCCharNode* n) { return n && (n->kind == 0 || n->kind == 4) && uint16_t(n->value) == 10; }

// The remembered paragraph is tidied before a press: a tab standing right before its final mark
// goes with the paragraph's last tab stop, or the empty paragraphs after it up to the frame's end
// go (their mark flags 1 and 2 move onto its mark). True when the text changed.
bool TidyRememberedParagraph(TCZelOp& op)
{
    CZelDoc* doc = op.GetDocument();
    TCLine* keyed = op.GetKeyedLine();
    TCLineList* lines = keyed ? keyed->GetOwner() : nullptr;
    if (!doc || !lines)
        return false;
    // The remembered line may lie anywhere in its paragraph, so the two walks widen it to the
    // first and last line. A missing neighbour ends a walk as well.
    TCLine* first = keyed;
    for (TCLine* prev; !first->IsParagraphFirst() && (prev = lines->GetPrev(first));)
        first = prev;
    TCLine* last = keyed;
    for (TCLine* next; !last->IsParagraphLast() && (next = lines->GetNext(last));)
        last = next;
    const int n = last->GetCharCount();
    bool changed = false;
    // The mark sits at n - 1 and the tab before it at n - 2: for two letters, a tab and the mark,
    // n is 4 and index 2 is deleted.
    if (n >= 2 && IsMarkNode(last->GetCharNode(uint16_t(n - 1))) && IsTabNode(last->GetCharNode(uint16_t(n - 2)))) {
        DeleteChars(doc, last, n - 2, 1, 0, 0);
        if (TCParaAttArray* atts = doc->GetParaAttArray()) {
            // The change is made on a copy and stored through FindOrAdd. Only this paragraph's
            // lines get the resulting index, so other paragraphs that share the old entry keep
            // their tab stops.
            TCParaAtt att = atts->GetAt(last->GetParaAttIndex());
            // Slots are searched from the highest down, and only the first one in use is cleared.
            for (int slot = TCParaAtt::kTabSlots - 1; slot >= 0; --slot)
                if (att.GetTabPos(slot)) {
                    att.SetTab(slot, 0, 0, 0);
                    break;
                }
            const uint16_t index = atts->FindOrAdd(att);
            for (TCLine* l = first; l; l = lines->GetNext(l)) {
                l->SetParaAttIndex(index);
                if (l == last)
                    break;
            }
        }
        changed = true;
    } else {
        std::vector<TCLine*> empty;
        // Every line after the paragraph must be a lone mark. A single line with anything else
        // empties the list, and nothing is removed.
        for (TCLine* l = lines->GetNext(last); l; l = lines->GetNext(l)) {
            if (l->GetCharCount() != 1 || !IsMarkNode(l->GetCharNode(0))) {
                empty.clear();
                break;
            }
            empty.push_back(l);
        }
        if (!empty.empty() && n > 0 && IsMarkNode(last->GetCharNode(uint16_t(n - 1)))) {
            uint8_t flags = 0;
            for (TCLine* l : empty)
                flags |= l->GetCharNode(0)->flags & 0x03;
            last->GetCharNode(uint16_t(n - 1))->flags |= flags;
            TCCaret* caret = op.GetCaret();
            // The lines were collected beforehand, so deleting them here does not break a walk
            // that needs GetNext on a deleted line. A caret on such a line is moved to the
            // remaining mark before the line goes.
            for (TCLine* l : empty) {
                if (caret && (caret->m_line == l || caret->m_anchorLine == l))
                    caret->SetPosition(last, n - 1, TCCaret::kKeepMode);
                lines->RemoveAndDelete(l);
            }
            changed = true;
        }
    }
    if (!changed)
        return false;
    last->SetFlagByte(2, uint8_t(last->GetFlagByte(2) | 0x01));
    ComposeParagraph(doc, first, 1, 1);
    if (TCCaret* caret = op.GetCaret())
        caret->SetPosition(first, 0, TCCaret::kKeepMode);
    if (TCPage* page = first->GetPage())
        doc->UpdateAllViews(nullptr, 0, {fw::HintKind::Page, page});
    op.SetCurrentLine(nullptr);
    return true;
}

} // namespace

// Runs at the first drag step. The caret is placed at the press point to give the anchor, then at
// the pointer to give the moving end, and the whole range is painted once. Later steps paint only
// differences from lastLine and lastIndex.
void TCZelOp::BeginDragSelect(fw::DC* dc, QPoint device)
{
    TCSelectGesture& g = SelectGesture();
    TCCaret* caret = m_caret;
    TCFrame* frame = CaretFrame(caret);
    if (!caret->PlaceAtPoint(frame, g.press, 0))
        return;
    // Remembered so that MoveBetweenBoxAndHolder can return to this spot when the pointer leaves
    // the box and comes back.
    if (g.nested && g.pressFrame && g.pressFrame->m_type == TCFrame::kTextBox) {
        g.boxAnchorLine = caret->m_line;
        g.boxAnchorIndex = caret->m_index;
    }
    // The pointer may already be outside the box at the first drag message. The anchor is then
    // taken in the text that holds the box.
    if (g.nested && g.holder && CanSelectAcross(FrameFromPoint(device, false), g.holder)) {
        if (caret->PlaceAtPoint(g.holder, g.press, 0))
            frame = g.holder;
        g.stillInside = false;
    }
    // Must stand between the two placements: the caret is at the press point now and moves to the
    // pointer below.
    caret->SetAnchor(caret->m_line, caret->m_index);
    if (g.column) {
        caret->m_column = 1;
        caret->m_columnX[0] = ColumnX(*this, frame, g.press);
    }
    caret->PlaceAtPoint(CaretFrame(caret), device, 0);
    g.lastDrag = device;
    if (g.column)
        caret->m_columnX[1] = ColumnX(*this, CaretFrame(caret), device);
    caret->m_mode = TCCaret::kBlock;
    caret->NormalizeSelectionEnds();
    g.lastLine = caret->m_line;
    g.lastIndex = caret->m_index;
    InvertTextRange(dc, caret->m_anchorLine, caret->m_line, caret->m_anchorIndex, caret->m_index, false);
}

void TCZelOp::ExtendSelectionToPoint(fw::DC* dc, QPoint device)
{
    TCSelectGesture& g = SelectGesture();
    TCCaret* caret = m_caret;
    // A plain caret or a column block starts a new text block at the caret's position. An existing
    // text block keeps its anchor, so Shift+press moves only its free end.
    if (caret->m_mode != TCCaret::kBlock || caret->m_column) {
        if (caret->m_mode != TCCaret::kBlock)
            caret->HideCaret();
        else
            caret->ToggleSelectionHighlight();
        caret->m_column = 0;
        caret->SetAnchor(caret->m_line, caret->m_index);
        g.lastLine = caret->m_line;
        g.lastIndex = caret->m_index;
    } else {
        g.lastLine = caret->m_line;
        g.lastIndex = caret->m_index;
    }
    caret->PlaceAtPoint(CaretFrame(caret), device, 0);
    g.lastDrag = device;
    caret->m_mode = TCCaret::kBlock;
    caret->NormalizeSelectionEnds();
    PaintDifference(*this, dc, g, caret, device);
}

void TCZelOp::DragSelectStep(fw::DC* dc, QPoint device)
{
    TCSelectGesture& g = SelectGesture();
    TCCaret* caret = m_caret;
    g.repeatDelay = 0;
    int side = 4;
    const bool visible = IsDocPointVisible(device, 30, 30, &side);
    // A pointer at rest inside the view changes nothing. Outside the view the step goes on even
    // without movement, because scrolling brings new text under the same point.
    if (device == g.lastDrag && visible) {
        caret->m_mode = TCCaret::kBlock;
        return;
    }
    if (!visible) {
        if (caret->m_column) {
            // A column block is taken off before the scroll and put back after it; a text block
            // stays on screen and is only extended.
            caret->ToggleSelectionHighlight();
            AutoScroll(dc, device, 48, -1, true);
            g.repeatDelay = side == 1 ? 30 : 10;
            caret->ToggleSelectionHighlight();
        } else {
            AutoScroll(dc, device, 48, -1, true);
            static constexpr int kWaits[] = {50, 50, 22, 10, 5};
            // Side 2 waits 22, side 4 waits 5. The clamp turns a side of 0 into 1, so the first
            // entry is never read.
            g.repeatDelay = kWaits[std::clamp(side, 1, 4)];
            fw::RefreshMouseCursor();
        }
    }
    // Looked up after the scrolling, since the same device point may now lie on another page.
    TCPage* page = FindPageAtPoint(device, true);
    if (!page)
        return;
    // May move the caret into another frame, so it has to run before CaretFrame is asked below.
    MoveBetweenBoxAndHolder(dc, device);
    TPoint pp{device.x(), device.y()};
    DeviceToPagePoint(page, pp);
    TCFrame* frame = CaretFrame(caret);
    if (frame && frame->m_type == TCFrame::kBodyText) {
        // The current column is kept while it holds the point. Otherwise the body frame under the
        // pointer takes over or, on a different page with none there, that page's first laid-out
        // body frame. On the same page the frame stays, and the caret is placed from a point
        // outside it.
        const bool holds = frame->GetPage() == page && frame->HitTestColumn(this, pp, 0) != 0;
        if (!holds) {
            TCFrame* under = FindFrameAtPagePoint(page, pp, false);
            if (under && under->m_type == TCFrame::kBodyText)
                frame = under;
            else if (frame->GetPage() != page)
                for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f))
                    if (f->m_type == TCFrame::kBodyText && LaidOut(f->GetFirstLine())) {
                        frame = f;
                        break;
                    }
        }
    } else if (frame && frame->m_type == TCFrame::kFootnoteArea) {
        TCFrame* under = FindFrameAtPagePoint(page, pp, false);
        if (under && under->m_type == TCFrame::kFootnoteArea)
            frame = under;
    }
    if (!caret->PlaceAtPoint(frame, device, 0))
        return;
    g.lastDrag = device;
    caret->m_mode = TCCaret::kBlock;
    caret->NormalizeSelectionEnds();
    // Runs before the painting because it may move both ends and paints its own part;
    // PaintDifference then continues from the values it leaves.
    KeepFieldsWhole(g.lastLine, g.lastIndex);
    PaintDifference(*this, dc, g, caret, device);
    caret->m_mode = TCCaret::kBlock;
}

// Follows a pointer that crosses the border of a text box in which the press was made. stillInside
// tells which side the selection is on now, and each crossing erases the highlight and starts the
// selection again on the other side.
void TCZelOp::MoveBetweenBoxAndHolder(fw::DC* dc, QPoint device)
{
    TCSelectGesture& g = SelectGesture();
    TCCaret* caret = m_caret;
    if (!g.nested || !g.holder || !g.pressFrame || g.pressFrame->m_type != TCFrame::kTextBox)
        return;
    TCFrame* under = FrameFromPoint(device, false);
    // Uses the old anchor and the last painted end, so it must run before either of them is
    // changed.
    const auto erase = [&] {
        if (g.lastLine && caret->m_anchorLine)
            InvertTextRange(dc, caret->m_anchorLine, g.lastLine, caret->m_anchorIndex, g.lastIndex, false);
    };
    if (g.stillInside) {
        // Out of the box into text that can join its holder: the selection starts again in the
        // holder, at the press point (where the box is anchored).
        if (!CanSelectAcross(under, g.holder))
            return;
        erase();
        if (!caret->PlaceAtPoint(g.holder, g.press, 0))
            return;
        g.stillInside = false;
    } else {
        // Back into the box: the selection returns to where it began inside it.
        if (under != g.pressFrame || !g.boxAnchorLine)
            return;
        erase();
        caret->SetFrame(g.pressFrame);
        caret->m_line = g.boxAnchorLine;
        caret->m_index = uint16_t(g.boxAnchorIndex);
        g.stillInside = true;
    }
    // Anchor and painted end now meet at the restart point. That stands for an empty highlight,
    // from which the next PaintDifference paints onward.
    caret->SetAnchor(caret->m_line, caret->m_index);
    g.lastLine = caret->m_line;
    g.lastIndex = caret->m_index;
}

void TCZelOp::EndDragSelect(fw::DC* dc, QPoint device)
{
    TCSelectGesture& g = SelectGesture();
    TCCaret* caret = m_caret;
    if (!caret->PlaceAtPoint(CaretFrame(caret), device, 0))
        return;
    caret->m_mode = TCCaret::kBlock;
    caret->NormalizeSelectionEnds();
    KeepFieldsWhole(g.lastLine, g.lastIndex);
    // A selection never ends after the mark that closes a line.
    if (caret->m_line && caret->m_index > 0 && caret->m_index == caret->m_line->GetCharCount()
        && IsParagraphMark(caret->m_line->GetCharNode(uint16_t(caret->m_index - 1))))
        caret->m_index = uint16_t(caret->m_index - 1);
    PaintDifference(*this, dc, g, caret, device);
    TCLine* anchorLine = caret->m_anchorLine;
    int anchorIndex = caret->m_anchorIndex;
    TCLine* caretLine = caret->m_line;
    int caretIndex = caret->m_index;
    if (anchorLine != caretLine || anchorIndex != caretIndex) {
        // The stored selection runs forward from here on. A drag from index 9 back to 4 ends with
        // the anchor at 4 and the caret at 9, and reversed keeps the direction.
        g.reversed = OrderPositions(anchorLine, anchorIndex, caretLine, caretIndex);
        // An anchor at a line's start steps over the objects anchored there.
        if (anchorIndex == 0)
            while (anchorIndex < anchorLine->GetCharCount() && anchorLine->GetCharNode(uint16_t(anchorIndex))->IsObject())
                ++anchorIndex;
        caret->SetAnchor(anchorLine, anchorIndex);
        caret->SetPosition(caretLine, caretIndex, TCCaret::kBlock);
        if (caret->m_columnX[0] > caret->m_columnX[1])
            std::swap(caret->m_columnX[0], caret->m_columnX[1]);
        caret->m_column = g.column ? 1 : 0;
        g.column = false;
        RecordTextMark(*this, caret);
    } else {
        // A drag that ends where it began leaves no block; the caret is placed in the way a click
        // does it.
        caret->PlaceAtPoint(CaretFrame(caret), device, 1);
    }
    CompleteSelection(*this);
}

// Takes one mouse message, with kind being the click state from TrackButton. Between messages
// dragState holds the stage: 0 no text gesture, 2 pressed in text, 4 selecting, 5 pressed inside
// the existing selection. A press chooses the stage, the first drag step turns 2 into 4, and a
// release or click sets it back to 0.
void TCZelOp::DragSelection(fw::DC* dc, int kind, int x, int y, uint32_t keys)
{
    TCCaret* caret = m_caret;
    if (!dc || !m_document || !caret || !GetTableManager())
        return;
    TCSelectGesture& g = SelectGesture();
    const QPoint device(x, y);
    const bool shift = keys & MK_SHIFT, control = keys & MK_CONTROL;
    switch (kind) {
    case TCMouseHit::kIdle:
        g.tableAnswer = TableAnswer(*this, dc, kind, device, keys);
        return;
    case TCMouseHit::kPressed: {
        g = TCSelectGesture();
        TCFrame* frame = FrameFromPoint(device, true);
        // A press on the highlight leaves the selection standing, since it may be the start of
        // dragging that text. What happens next is settled by the drag or the release.
        if (frame && caret->m_mode == TCCaret::kBlock && caret->HasNonEmptySelection() && IsPointInSelection(frame, device)) {
            TCLine* a = caret->m_anchorLine;
            int ai = caret->m_anchorIndex;
            TCLine* c = caret->m_line;
            int ci = caret->m_index;
            OrderPositions(a, ai, c, ci);
            // A selection that would cut a field cannot be dragged. The reset above has left
            // dragState at 0, so the rest of the gesture does not touch the selection.
            if (!HoldsWholeFields(a, ai, c, ci))
                return;
            const bool copy = control || caret->m_column || (a && c && a->GetNoteNumber() != c->GetNoteNumber());
            fw::SetAppCursor(copy ? 301 : 288);
            TrackDropCaret(device);
            g.press = device;
            g.dragState = 5;
            return;
        }
        // A cell text frame without a cell is deleted instead of entered, and the gesture record
        // stays as freshly reset.
        if (frame && IsCellFrame(frame) && !frame->m_tableCell) {
            frame->Delete();
            return;
        }
        // Text in a frame that does not float, or in a cell, lies inside other text. The frame is
        // nested only if a host for it is found on the page; without one the gesture is treated as
        // an ordinary one.
        if (frame && (!frame->IsFloating() || IsCellFrame(frame))) {
            g.nested = true;
            g.holder = FindAnchorHostInPage(frame);
            if (!g.holder)
                g.nested = false;
            g.stillInside = g.nested;
        }
        g.pressFrame = frame;
        if (IsCellFrame(frame)) {
            // Shift+press in the cell that already has the caret skips the table, so that the text
            // selection can be extended below.
            if (!(CaretFrame(caret) == frame && shift && (caret->m_mode == TCCaret::kText || caret->m_mode == TCCaret::kBlock)))
                g.tableAnswer = TableAnswer(*this, dc, kind, device, keys);
            if (g.tableAnswer == 0) {
                g.press = device;
                return;
            }
        }
        if (frame && frame->IsTextBearing()) {
            TCFrame* previous = CaretFrame(caret);
            const int mode = caret->m_mode;
            if (mode == TCCaret::kText || mode == TCCaret::kBlock) {
                if (shift && CanSelectAcross(previous, frame)) {
                    ExtendSelectionToPoint(dc, device);
                    g.press = device;
                    g.dragState = 4;
                    return;
                }
                // What the old caret or block shows is taken off while the caret still describes
                // it; the lines below give it a new frame and mode.
                if (mode == TCCaret::kBlock)
                    caret->ToggleSelectionHighlight();
                else {
                    caret->FlushPendingLayout();
                    caret->HideCaret();
                }
                if (!CanSelectAcross(previous, frame))
                    EndTextCursor();
            }
            caret->SetFrame(frame);
            // The press itself sets no text position. A click places the caret later, and a drag
            // starts from the stored press point.
            caret->m_mode = TCCaret::kNone;
            caret->m_column = 0;
            g.dragState = 2;
            if ((keys & MK_ALT) || InputState().columnBlockSwitch) {
                g.column = true;
                InputState().altUsed = true;
            }
        } else {
            caret->SetFrame(nullptr);
            EndTextCursor();
            if (TCTableManager* tables = GetTableManager(); tables && InputServices().cancelResize)
                InputServices().cancelResize(*tables);
            g.dragState = 0;
        }
        // The remembered paragraph is tidied, and the press handled again on the tidied text.
        if (TidyRememberedParagraph(*this)) {
            // The whole press is repeated because frames and lines found before the tidying may no
            // longer match the text.
            DragSelection(dc, kind, x, y, keys);
            return;
        }
        g.press = device;
        return;
    }
    case TCMouseHit::kDragging:
        switch (g.dragState) {
        case 2:
            if (IsCellFrame(g.pressFrame) && g.tableAnswer == 0) {
                TableAnswer(*this, dc, kind, device, keys);
                g.dragState = 4;
                return;
            }
            // The stage becomes 4 whether or not a selection could be started, so this runs once
            // per gesture and later messages go to DragSelectStep.
            BeginDragSelect(dc, device);
            g.dragState = 4;
            return;
        case 4:
            if (IsCellFrame(g.pressFrame) && !g.nested) {
                g.tableAnswer = TableAnswer(*this, dc, kind, device, keys);
                if (g.tableAnswer == 0)
                    return;
            }
            DragSelectStep(dc, device);
            return;
        case 5:
            if (InputServices().dragSelectionOut)
                InputServices().dragSelectionOut(*this, dc, kind, device, keys);
            return;
        default:
            TableAnswer(*this, dc, kind, device, keys);
            return;
        }
    case TCMouseHit::kDragReleased:
        // A delay of 0 ends the repetition that automatic scrolling asked for in DragSelectStep.
        g.repeatDelay = 0;
        if (g.dragState == 5) {
            if (InputServices().dragSelectionOut)
                InputServices().dragSelectionOut(*this, dc, kind, device, keys);
            else
                caret->ToggleSelectionHighlight();
            g.dragState = 0;
            return;
        }
        if (g.dragState == 0) {
            if (IsCellFrame(g.pressFrame))
                TableAnswer(*this, dc, kind, device, keys);
        } else {
            if ((IsCellFrame(g.pressFrame) && !g.nested) || g.stillInside)
                g.tableAnswer = TableAnswer(*this, dc, kind, device, keys);
            if (g.tableAnswer != 0) {
                // Ctrl held at the release selects everything in place of finishing the dragged
                // range, and returns before the caret move is recorded.
                if (control) {
                    caret->SelectAll();
                    g.dragState = 0;
                    return;
                }
                if (g.dragState == 4)
                    EndDragSelect(dc, device);
            }
        }
        g.dragState = 0;
        RecordCaretMove();
        return;
    case TCMouseHit::kClicked:
        g.repeatDelay = 0;
        if (g.dragState == 0) {
            if (IsCellFrame(g.pressFrame))
                TableAnswer(*this, dc, kind, device, keys);
        } else if (g.dragState == 5) {
            if (InputServices().dragSelectionOut) {
                InputServices().dragSelectionOut(*this, dc, kind, device, keys);
            } else {
                // Until the selection can be dragged, a click inside it just places the caret.
                caret->ToggleSelectionHighlight();
                caret->PlaceAtPoint(FrameFromPoint(device, true), device, 1);
            }
        } else {
            if (IsCellFrame(g.pressFrame))
                g.tableAnswer = TableAnswer(*this, dc, kind, device, keys);
            else if (m_view)
                m_view->NoteDocumentChange(device.x(), device.y(), 0x81);
            if (g.tableAnswer != 0) {
                // Only for stage 2: after Shift+press the stage is 4, and placing the caret here
                // would undo the selection just extended.
                if (g.dragState == 2 && caret->PlaceAtPoint(CaretFrame(caret), device, 1) && caret->m_line)
                    EnsureCaretVisible(caret->m_line, caret->m_index, 0, 1);
                if (control && !IsCaretBesideField())
                    caret->SelectAll();
            }
        }
        g.dragState = 0;
        RecordCaretMove();
        if (m_view)
            m_view->PostCommand(8500);
        return;
    default: // held still
        return;
    }
}
