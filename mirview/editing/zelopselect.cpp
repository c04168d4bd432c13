// Selection upkeep and highlight drawing: leaving text editing, emptying the selection, logging
// caret moves for the macro recorder, the inverted highlight of a text selection, the dotted drop
// caret of a text drag, and the screen areas that changed frames make stale. Every drawing here is
// reversible (inversion or XOR), so that drawing the same thing twice erases it.
#include "editing/zelop.h"

#include <algorithm>

#include "caret/caret.h"
#include "caret/posorder.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/macrorecord.h"
#include "editing/editstate.h"
#include "editing/viewinterface.h"
#include "framework/gdi/dc.h"
#include "layout/invalidate.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "tableedit/tablemanager.h"
#include "view/selmarks.h"

namespace {

// Added on each of the four sides before a frame's area is invalidated: a 1000 by 1000 rectangle
// is repainted as 1240 by 1240.
constexpr int32_t kFrameAreaGrowth = 120;
// Upper bound for the walks along line chains and table cells. A damaged chain that loops back on
// itself ends the walk quietly instead of hanging the program.
constexpr int kMaxLines = 1000000;

TCLine* NextInChain(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
// A Y of -1 marks a line the composer has not placed. Null counts as not laid out, so the result
// of a list step can be passed in unchecked.
bool LaidOut(const TCLine* line) { return line && line->GetY() != -1; }
// A line without a page counts as page 0. That is not past the last page on screen, so such a line
// does not end the walks below.
int PageNumberOf(const TCLine* line) { return line && line->GetPage() ? line->GetPage()->m_pageNumber : 0; }

TRect Grown(const TRect& r, int32_t d) { return {r.left - d, r.top - d, r.right + d, r.bottom + d}; }

TRect Union(const TRect& a, const TRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The x ranges a span of a right-to-left line covers on the page, left to right: each node from its
// stored left edge over its advance, touching pieces joined.
std::vector<std::pair<int32_t, int32_t>> VisualRuns(CZelDoc* doc, TCLine* line, int from, int to)
{
    std::vector<std::pair<int32_t, int32_t>> pieces;
    for (int i = from; i < to; ++i) {
        const int32_t left = GetCharOffsetInLine(doc, line, i);
        const int32_t advance = GetCharNodeAdvance(doc, line, i);
        // Nodes without an advance cover no width of their own and would only add empty pieces.
        if (advance > 0)
            pieces.emplace_back(left, left + advance);
    }
    // In right-to-left text the pieces come out with falling left edges. The joining below
    // compares a piece with the last run alone, so it needs them in rising order.
    std::sort(pieces.begin(), pieces.end());
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (const auto& p : pieces) {
        // Pieces 0-100, 100-200 and 300-400 become the runs 0-200 and 300-400. Joining also
        // matters for overlaps: a strip covered by two runs would be inverted twice and so look
        // unselected.
        if (!runs.empty() && p.first <= runs.back().second)
            runs.back().second = std::max(runs.back().second, p.second);
        else
            runs.push_back(p);
    }
    return runs;
}

} // namespace

// ---- deselection and leaving text ----

void TCZelOp::DeselectAll()
{
    if (!m_caret || !m_selection)
        return;
    // The page to remember comes from the first selected frame, or else from the caret's frame. It
    // has to be read here, before the selection is emptied.
    TCFrame* frame = m_selection->GetFirstFrame();
    if (!frame)
        frame = m_caret->GetCurrentFrame();
    if (frame && frame->GetPage())
        m_rememberedPage = int16_t(frame->GetPage()->m_pageNumber);
    fw::DC* dc = GetViewDC();
    TCTableManager* manager = GetTableManager();
    const TCEditingServices& svc = EditingServices();
    if (!m_selection->IsEmpty()) {
        // The marks are reversible, so drawing them once more takes them off the screen. This
        // needs the list of frames and therefore comes before RemoveAll.
        const std::vector<TCFrame*> frames = m_selection->GetFrames();
        if (dc)
            DrawSelectionMarks(*this, dc, &frames, false);
        m_selection->RemoveAll(false);
        if (manager && svc.endResize)
            svc.endResize(*manager);
    }
    // Runs even when no frame was selected, since cells can be selected while the frame selection
    // is empty.
    if (manager) {
        if (svc.endCellSelection)
            svc.endCellSelection(*manager, 0);
        if (m_view)
            m_view->PostCommand(8500);
    }
    ReleaseViewDC(dc);
    // What has to leave the screen depends on the mode: the blinking caret or the block's
    // inversion. The mode may be reset only afterwards.
    if (m_caret->m_mode == TCCaret::kText)
        m_caret->HideCaret();
    else if (m_caret->m_mode == TCCaret::kBlock)
        m_caret->ToggleSelectionHighlight();
    m_caret->m_mode = TCCaret::kNone;
    // Forgets the end of the last drag, so that the next extending PaintTextSelection does not try
    // to undo a highlight that is already gone.
    EditState().drag.endLine = nullptr;
    EditState().drag.endIndex = 0;
    m_caretKeyFlag = 0;
}

void TCZelOp::EndTextCursor()
{
    if (!m_caret)
        return;
    // Comes before the mode test, so pending spelling work is flushed in every mode.
    if (EditingServices().flushPendingSpelling)
        EditingServices().flushPendingSpelling(*m_caret);
    if (m_caret->m_mode != TCCaret::kText && m_caret->m_mode != TCCaret::kBlock) {
        m_caret->m_mode = TCCaret::kNone;
        return;
    }
    // The block highlight is an inversion, so toggling it while it shows removes it. The mode is
    // still kBlock at this point and is cleared after.
    if (m_caret->m_mode == TCCaret::kBlock)
        m_caret->ToggleSelectionHighlight();
    else
        m_caret->HideCaret();
    m_caret->m_mode = TCCaret::kNone;
    // Resetting the mode leaves m_line in place, so the page being left can still be found through
    // it.
    TCFrame* frame = m_caret->m_line ? m_caret->m_line->GetFrame() : nullptr;
    if (frame && frame->GetPage())
        m_rememberedPage = int16_t(frame->GetPage()->m_pageNumber);
    // Leaving a cell also drops the active table, provided that both services are installed and a
    // table is active.
    if (frame && frame->m_type == TCFrame::kCellText)
        if (TCTableManager* manager = GetTableManager())
            if (EditingServices().hasActiveTable && EditingServices().hasActiveTable(*manager)
                && EditingServices().forgetActiveTable)
                EditingServices().forgetActiveTable(*manager);
}

void TCZelOp::LeaveTextEditing()
{
    if (!m_caret)
        return;
    const TCEditingServices& svc = EditingServices();
    // The owner is cleared before the service runs, so a nested call made from there would skip
    // this block.
    if (EditState().selectionScopeOwner) {
        EditState().selectionScopeOwner = nullptr;
        if (svc.deletePendingSelectionScope)
            svc.deletePendingSelectionScope();
    }
    // EndTextCursor works from the caret's mode and line, so it has to see the caret as this
    // service leaves it.
    if (svc.restoreTextCursor)
        svc.restoreTextCursor();
    m_caretKeyFlag = 0;
    EndTextCursor();
}

void TCZelOp::RecordCaretMove()
{
    TCCaret* caret = m_caret;
    if (!caret || !caret->m_line)
        return;
    TCFrame* frame = caret->m_line->GetFrame();
    const bool text = caret->m_mode == TCCaret::kText;
    // A block counts when both its ends lie in the same frame. One that spans frames leaves the
    // remembered page and the table state untouched.
    const bool blockInFrame = caret->m_mode == TCCaret::kBlock && caret->m_anchorLine
                              && caret->m_anchorLine->GetFrame() == frame;
    if (!frame || (!text && !blockInFrame))
        return;
    if (frame->GetPage())
        m_rememberedPage = int16_t(frame->GetPage()->m_pageNumber);
    // May turn the caret into a selection of the whole text. The variable `text` was set before
    // this, so the recording below still follows the mode at entry.
    if (frame->m_flags & frameflags::kWholeTextSelection)
        caret->SelectFrameText();
    const TCEditingServices& svc = EditingServices();
    if (frame->m_type == TCFrame::kCellText)
        if (TCTableManager* manager = GetTableManager(); manager && svc.clearPendingFlag)
            svc.clearPendingFlag(*manager);
    // The upkeep above also serves blocks and sessions without a recorder; the recording itself is
    // for a plain text caret.
    if (!text || !MacroRecording())
        return;
    // Recorded positions count from 1: a caret before the first character, index 0, is written as
    // 1.
    const int16_t index = int16_t(caret->m_index + 1);
    if (frame->m_type == TCFrame::kBodyText) {
        MacroRecordMoveCaretBasic(GetLineNumber(caret->m_line), index);
        return;
    }
    // In a cell or another frame: the line's number in that frame's text.
    int n = 0;
    // n stays 0 when the line belongs to no list.
    if (TCLineList* list = caret->m_line->GetOwner())
        list->FindLineIndex(caret->m_line, &n);
    if (frame->m_type == TCFrame::kCellText) {
        // Row and cell are recorded as 0 when no service supplies the address.
        int row = 0, cell = 0;
        if (svc.cellAddress)
            svc.cellAddress(frame, row, cell);
        MacroRecordMoveCaretToCell2(int16_t(row), int16_t(cell), n, index);
    } else {
        MacroRecordMoveCaret(frame->m_id, n, index);
    }
}

// ---- the drop caret ----

void TCZelOp::TrackDropCaret(QPoint device)
{
    if (!m_caret || !m_document)
        return;
    TCPage* page = nullptr;
    TCFrame* frame = EditingServices().frameFromPoint ? EditingServices().frameFromPoint(*this, device, page) : nullptr;
    if (!frame || (!frame->GetPage() && !frame->IsTextBearing())) {
        EraseDropCaret();
        return;
    }
    TCPosition position;
    int side = 0;
    if (!HitTestText(frame, device, position, 0, &side, true, false, true, false) || !position.GetLine()) {
        EraseDropCaret();
        return;
    }
    TCEditState::DropCaret& drop = EditState().dropCaret;
    // The caret already stands here. Drawing it again would XOR it away, so it would flicker with
    // each mouse move inside the same character.
    if (drop.drawn && drop.op == this && drop.line == position.GetLine() && drop.index == position.GetIndex())
        return;
    // Erasing redraws at the stored line and index, so it must come before these are overwritten.
    EraseDropCaret();
    drop.op = this;
    drop.line = position.GetLine();
    drop.index = position.GetIndex();
    DrawDropCaret(drop.line, drop.index);
    drop.drawn = true;
}

void EraseDropCaret()
{
    TCEditState::DropCaret& drop = EditState().dropCaret;
    // Drawing a second time erases, which works only while the stored line still exists and the
    // view and layout are as they were when it was drawn. Whoever changes them should erase first.
    if (drop.drawn && drop.op && drop.op->m_document)
        drop.op->DrawDropCaret(drop.line, drop.index);
    drop.drawn = false;
}

void TCZelOp::DrawDropCaret(TCLine* line, int index)
{
    CZelDoc* doc = m_document;
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!doc || doc->m_busy || !LaidOut(line) || !frame)
        return;
    fw::DC* dc = GetViewDC();
    if (!dc)
        return;
    const int saveId = dc->SaveDC();
    // XOR with a white pen flips every colour bit, so the second pass restores the pixels exactly.
    // SaveDC and RestoreDC keep the mode and pen from leaking into other drawing.
    dc->SetROP2(fw::R2_XORPEN);
    fw::LogPen pen = fw::LogPen::Solid(0xFFFFFF, 3);
    pen.style = fw::PS_DOT;
    dc->SelectPen(pen);
    const int32_t offset = GetCharOffsetInLine(doc, line, index);
    const TCParaAtt& para = doc->GetParaAttArray()->GetAt(line->GetParaAttIndex());
    const int kind = para.GetTableLineOption();
    const int32_t extra = GetLineSpacingExtra(doc, line, true);
    // Moves the caret's foot into the extra line spacing. With an extra of 40 the foot drops by 20
    // for kind 0, by 40 for kind 2, and stays on the line's Y for other kinds.
    int32_t bottom = line->GetY() + (kind == 0 ? extra / 2 : kind == 2 ? extra : 0);
    const int32_t height = line->GetAscent();
    if (frame->m_textDirection == 0) {
        // Spacing below the last line could push the foot out of the frame, so it is held at the
        // frame's lower edge.
        bottom = std::min(bottom, frame->m_rect.Height());
        const int x = FrameXToDevice(frame, offset);
        dc->MoveTo(x, FrameYToDevice(frame, bottom - height));
        dc->LineTo(x, FrameYToDevice(frame, bottom));
    } else {
        // In the other text direction lines stack from the right edge leftwards and the offset
        // runs down the page. In a frame 5000 wide, a foot of 1200 and an ascent of 300 give a
        // horizontal stroke from x 3800 to 4100.
        bottom = std::min(bottom, frame->m_rect.Width());
        const int y = FrameYToDevice(frame, offset);
        const int32_t right = frame->m_rect.Width() - bottom;
        dc->MoveTo(FrameXToDevice(frame, right), y);
        dc->LineTo(FrameXToDevice(frame, right + height), y);
    }
    dc->RestoreDC(saveId);
    ReleaseViewDC(dc);
}

// ---- highlight ----

void TCZelOp::PaintTextSelection(fw::DC* dc, TCLine* start, TCLine* end, int startIndex, int endIndex)
{
    if (!start || !end)
        return;
    TCEditState::SelectionDrag& drag = EditState().drag;
    // While a drag goes on, the range shown last is inverted back and the new one inverted in.
    // With start 2, old end 8 and new end 5, 2-8 goes off and 2-5 comes on. The start must be the
    // same from call to call.
    if (drag.extending) {
        if (drag.endLine)
            InvertTextRange(dc, start, drag.endLine, startIndex, drag.endIndex, false);
        InvertTextRange(dc, start, end, startIndex, endIndex, false);
        drag.endLine = end;
        drag.endIndex = endIndex;
        return;
    }
    if (m_caret && m_caret->m_column) {
        PaintBlockSelection(dc, start, end);
        return;
    }
    if (start == end && startIndex == endIndex)
        return;
    InvertTextRange(dc, start, end, startIndex, endIndex, false);
}

void TCZelOp::PaintBlockSelection(fw::DC* dc, TCLine* first, TCLine* last)
{
    OrderRange(first, last);
    InvertColumnBlock(dc, first, last);
}

void TCZelOp::InvertTextRange(fw::DC* dc, TCLine* start, TCLine* end, int startIndex, int endIndex, bool light)
{
    if (!dc || !start || !end || (start == end && startIndex == endIndex) || !LaidOut(start)
        || EditState().webLayoutSwitching)
        return;
    // In column mode a normal highlight becomes a block, while a light one still follows the text
    // from start to end.
    if (m_caret && m_caret->m_column && !light) {
        InvertColumnBlock(dc, start, end);
        return;
    }
    // A selection made backwards has its end before its start. The walk below goes forward only
    // and would miss the end line without this.
    OrderPositions(start, startIndex, end, endIndex);
    if (start == end) {
        InvertLineSpan(dc, start->GetPage(), start->GetFrame(), start, startIndex, endIndex, light);
        return;
    }
    // Over several lines the first is inverted from startIndex to its end, those between in full,
    // and the last from 0 to endIndex.
    InvertLineSpan(dc, start->GetPage(), start->GetFrame(), start, startIndex, start->GetCharCount(), light);
    int guard = 0;
    for (TCLine* l = NextInChain(start); l && l != end && guard < kMaxLines; l = NextInChain(l), ++guard) {
        const int page = PageNumberOf(l);
        // Lines follow in page order, so the end line lies beyond the screen too and nothing is
        // left to draw.
        if (page > m_lastPageOnScreen)
            return;
        if (page < m_firstPageOnScreen)
            continue;
        InvertLineSpan(dc, l->GetPage(), l->GetFrame(), l, 0, l->GetCharCount(), light);
    }
    if (PageNumberOf(end) <= m_lastPageOnScreen)
        InvertLineSpan(dc, end->GetPage(), end->GetFrame(), end, 0, endIndex, light);
}

void TCZelOp::InvertColumnBlock(fw::DC* dc, TCLine* first, TCLine* last)
{
    if (!dc || !first || !last)
        return;
    OrderRange(first, last);
    int guard = 0;
    for (TCLine* l = first; l && guard < kMaxLines; l = NextInChain(l), ++guard) {
        const int page = PageNumberOf(l);
        if (page > m_lastPageOnScreen)
            break;
        if (page >= m_firstPageOnScreen) {
            // The whole line is the default. The service narrows it to the block's columns, or
            // returns false to leave the line out.
            int from = 0, to = l->GetCharCount();
            if (!m_caret || !EditingServices().columnBlockRange || EditingServices().columnBlockRange(*m_caret, l, from, to))
                if (to > from)
                    InvertLineSpan(dc, l->GetPage(), l->GetFrame(), l, from, to, false);
        }
        // Tested after drawing, so the last line is included and a block of one line is drawn
        // once.
        if (l == last)
            break;
    }
}

void TCZelOp::InvertLineSpan(fw::DC* dc, TCPage* page, TCFrame* frame, TCLine* line, int from, int to, bool light)
{
    if (!dc || !page || !frame || !line || from == to)
        return;
    // A range within one line arrives here without any page test, so this check is what keeps it
    // from being drawn off screen.
    if (page->m_pageNumber < m_firstPageOnScreen || page->m_pageNumber > m_lastPageOnScreen)
        return;
    if (from > to)
        std::swap(from, to);
    TRect span;
    if (!GetCharRangeRect(m_document, frame, line, from, to, span))
        return;
    std::vector<TRect> runs;
    // Characters that are neighbours in a right-to-left line may stand apart on the page, where
    // one rectangle would also cover unselected ones. Each run gets its own, with the height taken
    // from the span; run offsets count from the frame's left edge.
    if (line->IsRightToLeft() && frame->m_textDirection == 0) {
        for (const auto& [left, right] : VisualRuns(m_document, line, from, to))
            runs.push_back({frame->m_rect.left + left, span.top, frame->m_rect.left + right, span.bottom});
    } else {
        runs.push_back(span);
    }
    for (TRect r : runs) {
        PageToDeviceRect(static_cast<const TCPage*>(page), &r);
        // QRect takes inclusive corners: edges 10 and 20 become pixels 10 to 19. Without the -1,
        // adjoining spans would share a pixel column, and inverting it twice would leave a gap.
        const QRect device(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
        if (device.isEmpty())
            continue;
        if (!light) {
            dc->InvertRect(device);
            continue;
        }
        // PATINVERT XORs the tint into the pixels, so a light highlight is also erased by drawing
        // it again.
        const fw::LogBrush old = dc->SelectBrush(fw::LogBrush::Solid(TCCaret::kLightTint));
        dc->PatBlt(device.left(), device.top(), device.width(), device.height(), fw::PATINVERT);
        dc->SelectBrush(old);
    }
}

// ---- repaint areas ----

TCLine* GetLastLineToInvalidate(CZelDoc* doc, TCFrame* frame, TCLine* line, TCLine* other)
{
    if (!line)
        return nullptr;
    frame = frame ? frame : line->GetFrame();
    const int type = frame ? frame->m_type : 0;
    // Text of these frames can run on into further frames, so a change may move lines on later
    // pages.
    const bool chained = type == TCFrame::kBodyText || type == TCFrame::kFootnoteArea
                         || (type == TCFrame::kCellText && TableNavHooks().continuedCellFrame
                             && TableNavHooks().continuedCellFrame(frame, true));
    int first = 0, last = 0;
    if (chained && (!other || other->GetFrame() != frame)) {
        // A document no view shows has no visible end: the whole run is repainted.
        if (!GetVisiblePageRange(doc, first, last))
            return LaidOut(other) ? other : line;
        if (doc && doc->GetPageCount() < last)
            return nullptr;
        // The change starts below the visible pages, so the walk is spared.
        if (PageNumberOf(line) > last)
            return line;
        TCLine* kept = line;
        int guard = 0;
        for (TCLine* l = line; l && guard < kMaxLines; l = NextInChain(l), ++guard) {
            if (PageNumberOf(l) > last)
                break;
            // Lines not yet laid out are passed over, but the walk goes on, as placed ones may
            // follow.
            if (LaidOut(l))
                kept = l;
            if (l == other)
                break;
        }
        return kept;
    }
    TCLine* kept = line;
    // Text that stays in its own list: the answer is the last line before the first one not laid
    // out. A line without an owner is returned as it is.
    for (TCLineList* list = line->GetOwner(); list;) {
        TCLine* next = list->GetNext(kept);
        if (!LaidOut(next))
            break;
        kept = next;
    }
    return kept;
}

void InvalidateFrameArea(CZelDoc* doc, TCFrame* frame)
{
    if (!doc || !frame || doc->m_redrawSuppressFrame)
        return;
    TRect r;
    frame->GetExtentRect(r, 1);
    InvalidatePageRect(doc, frame->GetPage(), Grown(r, kFrameAreaGrowth));
}

void AddAnchoredFrameRects(CZelDoc* doc, TCFrame* frame, TRect& rect)
{
    TCLineList* list = doc && frame && frame->IsTextBearing() ? frame->GetLineList() : nullptr;
    for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l)) {
        // Flag 1 is set on lines that hold anchors, which spares the others a scan of their
        // characters.
        if (!l->GetLineFlag(1))
            continue;
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode& n = *l->GetCharNode(uint16_t(i));
            if (!n.IsObject())
                continue;
            // An object node's value is the id of its frame. An id that no frame has is skipped.
            TCFrame* f = doc->FindFrameById(int32_t(n.value), l);
            if (!f)
                continue;
            const TRect& r = f->m_rect;
            if (r.right > rect.right || r.top < rect.top || r.bottom > rect.bottom)
                rect = Union(rect, r);
        }
    }
}

void InvalidateSelectedFrames(CZelDoc* doc, TCSelectionSet* selection)
{
    if (!doc || !selection || selection->IsEmpty() || doc->m_redrawSuppressFrame)
        return;
    TRect r;
    selection->GetBoundingRect(r, 1);
    for (TCFrame* f : selection->GetFrames()) {
        if (f->IsTextBearing()) {
            // Frames anchored in the text can reach outside the selected frame, and they move
            // along with it.
            AddAnchoredFrameRects(doc, f, r);
        } else if (f->m_type == TCFrame::kTable && TableNavHooks().firstCellFrame && TableNavHooks().nextCellFrame) {
            // A table has its text in its cell frames, so anchors are looked for in each cell.
            int guard = 0;
            for (TCFrame* c = TableNavHooks().firstCellFrame(f); c && guard < kMaxLines;
                 c = TableNavHooks().nextCellFrame(c), ++guard)
                AddAnchoredFrameRects(doc, c, r);
        }
    }
    // One rectangle is invalidated on the first frame's page. The emptiness test at the top
    // ensures that there is a first frame.
    InvalidatePageRect(doc, selection->GetFirstFrame()->GetPage(), Grown(r, kFrameAreaGrowth));
}
