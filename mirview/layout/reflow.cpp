/*
 * Lays text out again after an edit by running the paragraph composer over a chain of lines.
 * ComposeFromLine is the widest entry: it goes through ReflowAndRepaint or the cell text service,
 * and ReflowAndRepaint picks ReflowParagraph or ReflowLines. Those two loop over the lines and end
 * in FrameUpkeep, which applies keep rules, footnote numbers, box sizes and vertical alignment,
 * and may replace the result line. A line whose y is -1 has no place yet, and much of the control
 * flow turns on that mark. Other subsystems are reached through the service table, which must be
 * filled before text can be composed.
 */
#include "layout/reflow.h"

#include "docfile/zeldoc.h"
#include "layout/framefit.h"
#include "layout/invalidate.h"
#include "layout/keeprules.h"
#include "layout/measure.h"
#include "layout/lineedit.h"
#include "layout/textpos.h"
#include "layout/textwrap.h"
#include "layout/navigation.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"

// The state is built on the first call, so it is ready for callers that run during start-up,
// whatever order the program's other statics are built in.
TCLayoutState& LayoutState()
{
    static TCLayoutState state;
    return state;
}

TCFlowServices& FlowServices()
{
    static TCFlowServices services;
    return services;
}

void SetLineRelayoutPending(TCLine* line, bool on)
{
    if (line)
        line->SetFlagByte(2, uint8_t(on ? line->GetFlagByte(2) | 0x01 : line->GetFlagByte(2) & ~0x01));
}

// The table's signatures use int where the layout's own functions take bool, hence the small
// lambdas. Services that are not assigned here, such as the caret and the cell continuation, keep
// whatever their owners installed.
void InstallFlowServices()
{
    TCFlowServices& f = FlowServices();
    f.composeParagraph = ComposeParagraph;
    f.setComposerFullRelayout = [](bool on) { ComposerFullRelayout() = on; };
    f.invalidateLines = InvalidateLines;
    f.invalidateLineSpan = InvalidateLineSpan;
    f.removeEmptyLines = [](TCLine* line, TCCaret* caret, int pull) { return RemoveEmptyLines(line, caret, pull != 0); };
    f.removeEmptyLine = [](TCLine* line, TCCaret* caret, int pull) { return RemoveEmptyLine(line, caret, pull != 0); };
    f.splitLine = SplitLine;
    f.findNextNonEmptyLine = FindNextNonEmptyLine;
    f.findPrevNonEmptyLine = FindPrevNonEmptyLine;
    f.reflowAroundFrame = [](CZelDoc* doc, TCFrame* frame, int caretInTable) {
        ReflowAroundFrame(doc, frame, caretInTable != 0);
    };
    f.reflowPageText = ReflowPageText;
    f.rebuildRunAroundArray = RebuildRunAroundArray;
    f.getLineBottom = [](TCFrame* frame, TCLine* line) { return GetLineBottom(frame->GetDocument(), frame, line); };

    // Caret positions in a line whose node positions are stale are found by composing it first.
    MeasureHooks().composeParagraph = [](CZelDoc* doc, TCLine* line) { ComposeParagraph(doc, line, 1, 1); };

    // A null stop line makes ReflowLines ignore the composer's stop statuses, so the text is
    // composed to the end of the chain or to the first line left without a place.
    PageServices().reflowFrom = [](TCLine* from) {
        if (from)
            ReflowLines(from->GetDocument(), from, nullptr, 1);
    };
}

void SetFullRelayout(bool on)
{
    LayoutState().fullRelayout = on;
    if (FlowServices().setComposerFullRelayout)
        FlowServices().setComposerFullRelayout(on);
}

// The last line is returned even when nothing was renumbered. FrameUpkeep takes it as the new
// result, which stretches the caller's repaint over every line whose number may have changed. A
// page without lines and no stop line give null.
TCLine* RenumberPageFootnotes(TCPage* page, TCLine* stop)
{
    TCLine* first = page ? page->GetFirstLine() : nullptr;
    TCLine* last = nullptr;
    if (stop)
        last = stop->GetPage() ? stop->GetPage()->GetLastLine() : stop;
    else if (first)
        last = first->GetChainLastLine();
    if (first && FlowServices().renumberFootnotes)
        FlowServices().renumberFootnotes(first, last, 0, 0, 1, 0);
    return last;
}

int CallComposer(CZelDoc* doc, TCLine* line, int mayPull, int mayCross)
{
    auto& compose = FlowServices().composeParagraph;
    return compose ? compose(doc, line, mayPull, mayCross) : kComposeFailed;
}

bool LineHasNodes(const TCLine* line) { return line && line->GetNodes() && line->GetNodes()->GetSize() > 0; }

namespace {

TCFlowServices& S() { return FlowServices(); }

constexpr uint32_t kVerticalAlignMask = 0x0C;
constexpr uint32_t kWrapSideMask = 0x30;

TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

// The search begins after the given line, which is itself never returned; the loop is the fallback
// when no service is installed.
TCLine* NextLineWithNodes(TCLine* line)
{
    if (S().findNextNonEmptyLine)
        return S().findNextNonEmptyLine(line);
    for (TCLine* l = NextLine(line); l; l = NextLine(l))
        if (LineHasNodes(l))
            return l;
    return nullptr;
}

TCCaret* CaretOf(CZelDoc* doc) { return S().caret ? S().caret(doc) : nullptr; }

int Compose(CZelDoc* doc, TCLine* line, int mayPull, int mayCross) { return CallComposer(doc, line, mayPull, mayCross); }

// The line to start composing at: the line itself, or the next line with nodes after the empty
// lines in between were removed. Null when no line with nodes follows.
TCLine* SkipEmptyStart(CZelDoc* doc, TCLine* line)
{
    if (LineHasNodes(line))
        return line;
    TCLine* start = NextLineWithNodes(line);
    // The following line must be found before the removal, because the search starts from the
    // given line and that line may be gone afterwards. Callers go on with the returned line, not
    // with the one they passed in.
    if (start && S().removeEmptyLines)
        S().removeEmptyLines(line, CaretOf(doc), 0);
    return start;
}

// Without typeset information the count is 0 and the scope 1, and either value keeps FrameUpkeep
// from renumbering.
int FootnoteCount(CZelDoc* doc) { return doc->GetTypesetInfo() ? doc->GetTypesetInfo()->GetFootnote().m_noteCount : 0; }
int FootnoteScope(CZelDoc* doc) { return doc->GetTypesetInfo() ? doc->GetTypesetInfo()->GetFootnote().m_scope : 1; }

enum class Driver { Paragraph, Lines };

// Brings the frame, its page, the footnote numbers and the views into line after composing.
// Returns the driver's result; null after an internal error.
TCLine* FrameUpkeep(CZelDoc* doc, Driver driver, TCLine* start, TCFrame* frame, TCLine* result, int fit,
                    int pageCountBefore)
{
    if (frame->m_type == TCFrame::kBodyText) {
        if ((doc->m_flags & CZelDoc::kLoneLineRule) || (doc->m_flags2 & CZelDoc::kConvertedForeign))
            result = ApplyParagraphKeeps(doc, start, result);
        // Renumbering is needed only when composing got past its first line. A null result also
        // differs from the start and then means renumbering to the end of the chain.
        if (!LayoutState().notePass && FootnoteCount(doc) != 0 && FootnoteScope(doc) == 0 && result != start) {
            result = RenumberPageFootnotes(frame->GetPage(), result);
        }
        // The count was taken before composing, so pages added or removed on the way, say from 3
        // to 4, give the views one page array hint from here.
        if (doc->GetPageCount() != pageCountBefore)
            doc->UpdateAllViews(nullptr, 0x10, {fw::HintKind::PageArray, doc->GetPageArray()});
    } else if (frame->m_type == TCFrame::kTextBox && (frame->m_flags & TCFrame::kFlagGrowsWithText)) {
        TCPage* page = frame->GetPage();
        // Growing the box makes room for the unplaced line, so composing resumes there. That call
        // comes back through this upkeep and may grow the box again, until all lines have a place
        // or the box refuses to grow.
        if (TCLine* unplaced = FindFirstUnplacedLine(frame)) {
            if (GrowAutoSizeTextBox(page, frame)) {
                result = ReflowParagraph(doc, unplaced);
                if (driver == Driver::Lines && S().invalidateFrameArea)
                    S().invalidateFrameArea(doc, frame);
            } else if (driver == Driver::Paragraph) {
                FitShapeToTextBox(doc, page, frame);
            }
        } else {
            FitAutoSizeTextBox(page, frame, driver == Driver::Paragraph ? 1 : fit);
        }
    } else if ((frame->m_type == TCFrame::kCellText || frame->m_type == TCFrame::kTextBox) &&
               (frame->m_flags & kVerticalAlignMask)) {
        TCFrame* aligned = frame;
        TCLine* last = frame->GetLastLine();
        if (!last && driver == Driver::Lines && frame->m_type == TCFrame::kCellText && S().cellContinuation &&
            S().cellContinuation(frame) != 0) {
            // An emptied piece of a split cell: align the first later piece that has text.
            for (TCFrame* f = GetNextLinkedFrame(frame); f && !last; f = GetNextLinkedFrame(f))
                if ((last = f->GetLastLine()))
                    aligned = f;
        }
        // Alignment needs a last line to measure from. An empty frame is reported with a code that
        // tells which driver ran, and the null result tells the caller that no line was reached.
        if (!last) {
            ModelShowErrorCode(driver == Driver::Lines ? 1502 : 1501);
            return nullptr;
        }
        // An unplaced last line means that the text did not fit at its present position, so it is
        // pulled to the top before it is aligned. Cells are left out of this.
        if (last->GetY() == -1 && aligned->m_type != TCFrame::kCellText)
            result = PullFrameTextToTop(doc, aligned);
        // Under the line driver the aligned frame may be a later piece of the cell, whose own
        // alignment bits have not been tested yet.
        if (driver == Driver::Paragraph || (aligned->m_flags & kVerticalAlignMask))
            AlignFrameTextVertically(doc, aligned, 1);
    }
    if ((doc->m_flags & CZelDoc::kWebLayout) && !LayoutState().bulkOperation) {
        // The mark keeps the composer from stopping early while the extent is computed, and it is
        // cleared right after so that later edits can stop early again.
        SetFullRelayout(true);
        if (S().computeLayoutExtent)
            S().computeLayoutExtent(doc);
        SetFullRelayout(false);
    }
    return result;
}

} // namespace

TCLine* ReflowParagraph(CZelDoc* doc, TCLine* line)
{
    if (!doc || !line)
        return nullptr;
    const int pageCount = doc->GetPageCount();
    TCLine* start = SkipEmptyStart(doc, line);
    if (!start)
        return nullptr;
    // Read before composing, since lines can cross into another frame on the way; the upkeep is
    // meant for the frame where the text began.
    TCFrame* frame = start->GetFrame();
    TCLine* result = nullptr;
    for (TCLine* l = start; l; l = NextLine(l)) {
        // Only a missing node array is an error here. An empty one goes on to the composer,
        // whereas ReflowLines gives up on both without a message.
        if (!l->GetNodes()) {
            ModelShowErrorCode(1500);
            return nullptr;
        }
        const int status = Compose(doc, l, 1, 1);
        if (status == kComposeInputWaiting || status == kComposeStop) {
            result = l;
            break;
        }
    }
    if (!frame)
        return result;
    return FrameUpkeep(doc, Driver::Paragraph, start, frame, result, 1, pageCount);
}

TCLine* ReflowLines(CZelDoc* doc, TCLine* line, TCLine* stop, int fit)
{
    if (!doc || !line || !line->GetFrame() || !line->GetFrame()->GetPage())
        return nullptr;
    const int pageCount = doc->GetPageCount();
    TCLine* start = SkipEmptyStart(doc, line);
    if (!start)
        return nullptr;
    TCFrame* frame = start->GetFrame();
    TCLine* result = nullptr;
    // Stop statuses count only from the stop line on. With the stop at the third line, a stop
    // status on the first is passed over and composing continues; a null stop never matches, so
    // such statuses are ignored throughout.
    bool stopPassed = false;
    for (TCLine* l = start; l; l = NextLine(l)) {
        if (!LineHasNodes(l))
            return nullptr;
        const int status = Compose(doc, l, 1, 1);
        if (l == stop)
            stopPassed = true;
        // An unplaced line ends the loop even before the stop line, because the lines after it
        // have nothing to be placed below.
        if (l->GetY() == -1 ||
            (stopPassed && (status == kComposeInputWaiting || status == kComposeStop))) {
            result = l;
            break;
        }
    }
    if (!frame)
        return result;
    return FrameUpkeep(doc, Driver::Lines, start, frame, result, fit, pageCount);
}

TCLine* ReflowAndRepaint(CZelDoc* doc, TCLine* line, TCLine* end, int flags, fw::Document::Listener* view)
{
    if (!doc || !line)
        return nullptr;
    // Kept from before the reflow, to tell afterwards whether the text moved up.
    const int32_t oldY = line->GetY();
    TCLine* start = line;
    // Remembered only for a line that has nodes. If its successor is no longer the start line
    // after the reflow, lines were merged or removed and the repaint has to begin one line
    // earlier.
    TCLine* before = nullptr;
    if (LineHasNodes(line))
        before = PrevLine(line);
    else
        start = NextLineWithNodes(line);

    // The old areas go before they change.
    if ((flags & kRepaintToFrameEnd) && S().invalidateLineSpan) {
        S().invalidateLineSpan(doc, line, end, flags, nullptr);
        // An end line without a place has no old area to invalidate.
        if (end && end->GetY() != -1)
            S().invalidateLineSpan(doc, end, nullptr, flags, nullptr);
    }
    // Lines that an object reaching below the line overlaps must be laid out again too.
    if (line->GetDescent() != 0 && line->GetOwner()) {
        // With y 100 and descent 50 the bottom is 150. A following line with y 160 and ascent 20
        // starts at 140 and is marked; one that starts at 160 ends the loop.
        const int32_t bottom = line->GetY() + line->GetDescent();
        for (TCLine* l = line; l && l->GetY() - l->GetAscent() < bottom; l = line->GetOwner()->GetNext(l)) {
            SetLineRelayoutPending(l, true);
            flags |= kRepaintToFrameEnd;
        }
    }

    // An edit within one line may stop as soon as the composer says so; a span must first get past
    // its end line.
    TCLine* result = line == end ? ReflowParagraph(doc, line) : ReflowLines(doc, line, end, 1);

    if (!start)
        return result;
    TCLine* repaintFrom = start;
    // Lines were merged or removed after the previous line: repaint from there.
    if (before && before->GetOwner() && NextLine(before) != start)
        repaintFrom = before;
    // Text that moved up, say from y 300 to 260, leaves stale pixels below it, so the repaint runs
    // to the end of the frame.
    if (oldY > start->GetY())
        flags |= kRepaintToFrameEnd;
    if (S().invalidateLines)
        S().invalidateLines(doc, repaintFrom, result, flags, view);
    return result;
}

void ComposeFromLine(CZelDoc* doc, TCLine* line, TCLine* end, int cellMode, int flags, fw::Document::Listener* view,
                     int spare)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!doc || !frame)
        return;
    // A copy, because the height is compared with it once the layout has changed the frame.
    const TRect oldRect = frame->m_rect;
    TCLine* start = LineHasNodes(line) ? line : NextLineWithNodes(line);
    if (!start && frame->m_type != TCFrame::kCellText)
        return;

    if (frame->m_type != TCFrame::kCellText) {
        // Read ahead of the reflow, which can move or remove lines, so that the note services
        // still get the number of the edited note.
        const uint16_t note = start->GetNoteNumber();
        ReflowAndRepaint(doc, line, end, flags, view);
        if (frame->m_flags & TCFrame::kFlagPlacementMask) {
            if (S().reflowAroundFrame)
                S().reflowAroundFrame(doc, frame, 0);
        } else if (frame->m_type == TCFrame::kFootnoteArea) {
            TCLine* last = frame->GetLastLine();
            auto& notes = NoteAreaServices();
            // The state of the last line stands for the whole area: y -1 means that the note text
            // did not all fit, and a different service is then asked. Headers and footers below
            // are decided the same way.
            if (last && last->GetY() == -1) {
                if (notes.goToNoteFromFrame)
                    notes.goToNoteFromFrame(doc, frame, note);
            } else if (notes.goToNoteIfRoom) {
                notes.goToNoteIfRoom(doc, frame, note);
            }
        } else if (frame->m_type == TCFrame::kHeader || frame->m_type == TCFrame::kFooter) {
            TCLine* last = frame->GetLastLine();
            if (!last)
                return;
            auto& notes = NoteAreaServices();
            if (last->GetY() == -1) {
                if (notes.fitHeaderFooterFrame)
                    notes.fitHeaderFooterFrame(doc, frame);
            } else if (notes.growHeaderFooterFrame) {
                notes.growHeaderFooterFrame(doc, frame);
            }
        }
    } else {
        // Cell text: the table editor reflows the cell and fits its row; a middle piece of a split
        // cell is composed through to the end of its chain.
        const int code = S().cellContinuation ? S().cellContinuation(frame) : 0;
        // May be replaced below by a line of another piece, so the steps after the reflow take the
        // frame from this line and not from the one passed in.
        TCLine* cellLine = line;
        bool pieceHasText = false;
        // This walks only the line list of this piece. Text in later pieces of the cell does not
        // count, since the point is whether this piece has become empty.
        for (TCLine* l = line; l && !pieceHasText; l = line->GetOwner() ? line->GetOwner()->GetNext(l) : nullptr)
            pieceHasText = LineHasNodes(l);
        if (!pieceHasText) {
            // A piece of a split cell lost all its text: compose from the text before it, or take
            // the next piece's lines in.
            if (code != 1 && code != 2)
                return;
            cellLine = S().findPrevNonEmptyLine ? S().findPrevNonEmptyLine(line) : nullptr;
            if (!cellLine) {
                TCFrame* nextPiece = GetNextLinkedFrame(frame);
                TCLineList* own = frame->EnsureLineList();
                if (!nextPiece || !own)
                    return;
                // The next piece's lines join this piece's list, so the search below can find text
                // behind the edited line. The comparison keeps a list from being appended to
                // itself.
                if (TCLineList* lines = nextPiece->GetLineList(); lines && lines != own)
                    own->AppendList(lines);
                cellLine = LineHasNodes(line) ? line : NextLineWithNodes(line);
                if (!cellLine)
                    return;
            }
        }
        if (code == 2)
            ReflowAndRepaint(doc, cellLine, cellLine->GetChainLastLine(), flags, view);
        else if (S().reflowCellText)
            S().reflowCellText(doc, cellLine->GetFrame(), cellLine, end, cellMode, flags, view, spare);
        else
            ReflowAndRepaint(doc, cellLine, end, flags, view);
        // A split cell: another piece holding the end of its text is laid out to that end (its
        // row fitted), and a piece whose next piece was left without lines is laid out again.
        if (code != 0 && S().reflowCellText) {
            // Looked up after the reflow, since the end of the text may now stand in a different
            // piece.
            TCLine* last = cellLine->GetChainLastLine();
            TCFrame* lastFrame = last ? last->GetFrame() : nullptr;
            if (lastFrame && lastFrame != cellLine->GetFrame() && lastFrame->m_type == TCFrame::kCellText
                && lastFrame->GetFirstLine()) {
                const int lastCode = S().cellContinuation ? S().cellContinuation(lastFrame) : 0;
                TCFrame* after = lastCode == 1 || lastCode == 2 ? GetNextLinkedFrame(lastFrame) : nullptr;
                // An unplaced last line asks for another pass with bit 1 of the mode set.
                // Otherwise the pass runs only for a first or middle piece whose next piece has no
                // lines, and bit 2 of the mode suppresses it.
                if (last->GetY() == -1)
                    S().reflowCellText(doc, lastFrame, lastFrame->GetFirstLine(), last, cellMode | 1, flags, view, spare);
                else if (!(cellMode & 2) && after && !after->GetFirstLine())
                    S().reflowCellText(doc, lastFrame, lastFrame->GetFirstLine(), last, cellMode, flags, view, spare);
            }
        }
        // The layout may have cut the table anew, and the piece the text stood in may be gone
        // with it: the text's own frame now is the one to go on with.
        frame = cellLine->GetFrame();
        if (!frame)
            return;
        if (S().invalidateCellPieces)
            S().invalidateCellPieces(doc, frame);
    }

    // A box or cell whose height changed moves the text wrapped around it.
    if ((frame->m_type == TCFrame::kTextBox || frame->m_type == TCFrame::kCellText) &&
        !(frame->m_flags & TCFrame::kFlagPlacementMask) && frame->m_rect.Height() != oldRect.Height()) {
        // The wrap setting belongs to the table and not to the cell, so a cell is traded for its
        // table frame. Without that service nothing is reflowed around it.
        TCFrame* wrapped = frame->m_type == TCFrame::kTextBox
                               ? frame
                               : (S().tableFrameOfCell ? S().tableFrameOfCell(frame) : nullptr);
        if (wrapped && (wrapped->m_flags & kWrapSideMask) && wrapped->GetPage() && S().reflowPageText)
            S().reflowPageText(doc, wrapped->GetPage());
    }
}

// With no stop line the whole chain from the frame's first line is composed, later frames
// included. A frame without lines gives null.
TCLine* ReflowFrame(CZelDoc* doc, TCFrame* frame)
{
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    return first ? ReflowLines(doc, first, nullptr, 1) : nullptr;
}

int RecomposeFrameLines(CZelDoc* doc, TCFrame* frame)
{
    if (!doc || !frame)
        return 0;
    frame->GetContent();
    TCLineList* list = frame->GetLineList();
    if (!list)
        return 0;
    int status = 0;
    for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l)) {
        // Any y other than -1 will do here: the line must not look unplaced when the composer gets
        // it.
        if (l->GetY() == -1)
            l->SetY(100);
        status = Compose(doc, l, 1, 0);
        if (l->GetOwner() != list) {
            // Crossing was not allowed: the line comes back and waits for layout here.
            if (TCLineList* other = l->GetOwner())
                other->RemoveLine(l);
            list->AddTail(l);
            l->SetY(-1);
            break;
        }
    }
    return status;
}

// The search stays within the frame's own list, so text that has flowed on into a linked frame is
// not found. Null means that every line here has a place, or that there are none.
TCLine* FindFirstUnplacedLine(TCFrame* frame)
{
    if (!frame)
        return nullptr;
    frame->GetContent();
    TCLineList* list = frame->GetLineList();
    if (!list)
        return nullptr;
    for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l))
        if (l->GetY() == -1)
            return l;
    return nullptr;
}
