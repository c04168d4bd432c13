// The reflow drivers: after an edit they pick the lines to lay out again, call the paragraph
// composer line after line, and then bring the frame, its page, the footnote numbers and the
// views into line with the new layout. Also the program-wide layout state the typesetter shares
// and the narrow set of services it calls in subsystems that live elsewhere.
//
// Stateless apart from TCLayoutState; user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/document.h"
#include "layout/composer.h"
#include "model/modeltypes.h"

class CZelDoc;
class TCCaret;
class TCFrame;
class TCLine;
class TCPage;

// Program-wide marks that several layout operations share. Each is set and cleared within one
// call on the user-interface thread.
struct TCLayoutState {
    // A whole-document pass runs: the composer must not stop early.
    bool fullRelayout = false;
    // Many edits run in a row: web layout skips recomputing the extent after each reflow.
    bool bulkOperation = false;
    // The view tracks a mouse drag: background layout waits.
    bool mouseTracking = false;
    bool documentLoading = false;
    // 2 while typed input is composed; overflow drops it to 1 after inserting one page.
    int typingCompositionMode = 0;
    // Set while pages must not be deleted.
    bool pageDeletionLock = false;
    // Only note areas are being composed (footnote placement).
    bool notePass = false;
    // Set when an auto-size text box was grown; read and cleared by the next fit.
    bool boxGrown = false;
};
TCLayoutState& LayoutState();


// What layout calls in other subsystems (composer, invalidation, line editing, text wrap, notes,
// tables, caret, undo). The owners install these at start-up; an unset service is skipped and
// each caller says what happens then. Tests install their own.
struct TCFlowServices {
    using View = fw::Document::Listener;

    // The paragraph composer: lays out one line; returns its status.
    std::function<int(CZelDoc*, TCLine*, int mayPull, int mayCross)> composeParagraph;
    // The composer's own full-relayout mark, kept in step with TCLayoutState::fullRelayout.
    std::function<void(bool on)> setComposerFullRelayout;

    // Invalidation of changed lines.
    std::function<int(CZelDoc*, TCLine* first, TCLine* last, int flags, View* view)> invalidateLines;
    std::function<int(CZelDoc*, TCLine* first, TCLine* last, int spare, View* sender)> invalidateLineSpan;
    // Invalidates the frame's whole area.
    std::function<void(CZelDoc*, TCFrame*)> invalidateFrameArea;

    // Line editing.
    std::function<bool(TCLine*, TCCaret*, int pull)> removeEmptyLines;
    std::function<int(TCLine*, TCCaret*, int pull)> removeEmptyLine;
    std::function<TCLine*(TCLine*, int index, TCLine* target, TCCaret*)> splitLine;
    std::function<TCLine*(TCLine*)> findNextNonEmptyLine;
    std::function<TCLine*(TCLine*)> findPrevNonEmptyLine;

    // Text wrap.
    std::function<void(CZelDoc*, TCFrame*, int caretInTable)> reflowAroundFrame;
    std::function<void(CZelDoc*, TCPage*)> reflowPageText;
    std::function<void(TCPage*)> rebuildRunAroundArray;
    // The line's bottom edge in its frame (y + descent plus any extra spacing).
    std::function<int32_t(TCFrame*, TCLine*)> getLineBottom;

    // Notes.
    std::function<void(TCLine* first, TCLine* last, int nodeIndex, int running, int perPage, int flags)> renumberFootnotes;
    std::function<int(CZelDoc*, TCPage*, TCFrame*, int note)> moveFootnoteToPage;
    std::function<TRect(CZelDoc*, TCFrame* column)> getFrameExtent;
    std::function<TCFrame*(CZelDoc*, TCPage*, const TRect& extent)> createFootnoteFrame;
    std::function<TCFrame*(CZelDoc*, TCFrame* column, TCPage* page)> findChainFrameOnPage;

    // Editing engine.
    std::function<void(CZelDoc*, TCFrame*, int32_t dx, int32_t dy, int flags)> offsetFrameText;
    std::function<void(CZelDoc*)> computeLayoutExtent;
    std::function<void(CZelDoc*, int pageNumber, TCPage* source, int what)> copyHeaderFooterToPage;
    std::function<void(CZelDoc*)> refreshPageIndicator;

    // Tables: the cell's continuation code (0 whole, 1 first, 2 middle, 3 last piece) and its
    // change; the cell text reflow and the repaint of a cell's pieces.
    std::function<int(TCFrame* cellFrame)> cellContinuation;
    std::function<void(TCFrame* cellFrame, int code)> setCellContinuation;
    std::function<void(CZelDoc*, TCFrame*, TCLine*, TCLine* end, int cellMode, int flags, View*, int spare)> reflowCellText;
    std::function<void(CZelDoc*, TCFrame* cellFrame)> invalidateCellPieces;
    // The table frame holding a cell frame.
    std::function<TCFrame*(TCFrame* cellFrame)> tableFrameOfCell;
    // Refits the table of a cell frame after its text changed; false when the cell is locked.
    std::function<bool(CZelDoc*, TCFrame* cellFrame)> refitCell;
    // A cut cell's pieces after an edit of its text at the line: the text of the cell's next piece
    // comes back behind the line's piece before the layout (1 when lines moved), and afterwards the
    // pieces give text back where the piece before has room again. Unset: neither happens.
    std::function<int(CZelDoc*, TCLine* line)> joinNextPieceText;
    std::function<void(CZelDoc*, TCLine* line)> joinCellPieces;

    // Auto-shapes: the insets the shape needs around a text area; false when it refuses.
    std::function<bool(TCFrame*, const TRect& textArea, TRect& insets)> computeTextInsets;
    std::function<void(TCFrame*, const TRect& frameRect)> resizeShapeToRect;

    // Caret and input.
    std::function<bool()> isUserInputPending;
    // The line of a text caret or block; null for other selections.
    std::function<TCLine*(CZelDoc*)> caretLine;
    std::function<TCCaret*(CZelDoc*)> caret;
    std::function<void(CZelDoc*, bool show)> showCaret;

    // Undo: keeps deleted empty pages with the current record (takes ownership of the pages);
    // records a frame resize before it happens.
    std::function<bool(CZelDoc*)> undoCollectsDeletedPages;
    std::function<void(CZelDoc*, std::vector<std::unique_ptr<TCPage>>&& pages)> keepDeletedPages;
    std::function<void(CZelDoc*, TCFrame*)> recordFrameResize;
    // Records a page inserted while typing, so that it goes with the typing's undo.
    std::function<void(CZelDoc*, TCPage* inserted, TCPage* following)> recordPageInsertion;
};
TCFlowServices& FlowServices();

// Binds the flow services to the layout's own composer, invalidation, line editing and text wrap,
// and lets pages reflow their text. Called once at start-up.
void InstallFlowServices();

// Repaint flags of the drivers.
constexpr int kRepaintStopOnKey = 0x1;
constexpr int kRepaintToFrameEnd = 0x2;
constexpr int kRepaintNow = 0x4;

// The general entry after an edit: reflows (cells through the table editor), then fits note
// areas, headers, footers and frames whose size changed.
void ComposeFromLine(CZelDoc* doc, TCLine* line, TCLine* end, int cellMode, int flags,
                     fw::Document::Listener* view, int spare);
// Reflows from line to end and invalidates what changed; the line where composing stopped.
TCLine* ReflowAndRepaint(CZelDoc* doc, TCLine* line, TCLine* end, int flags, fw::Document::Listener* view);
// Composes one paragraph from the line; the line where composing stopped, null off the chain.
TCLine* ReflowParagraph(CZelDoc* doc, TCLine* line);
// Composes from the line until the layout converges after the stop line; null on a broken chain.
TCLine* ReflowLines(CZelDoc* doc, TCLine* line, TCLine* stop, int fit);
TCLine* ReflowFrame(CZelDoc* doc, TCFrame* frame);
// Composes every line of a text box or cell once; the last composer status.
int RecomposeFrameLines(CZelDoc* doc, TCFrame* frame);
// First line of the frame's own list that is not laid out.
TCLine* FindFirstUnplacedLine(TCFrame* frame);

// Sets or clears the full-relayout mark (ours and the composer's).
void SetFullRelayout(bool on);
// Renumbers the footnote references from the first line of the page to the last line of the stop
// line's page (to the end of the chain without a stop line); returns that last line.
TCLine* RenumberPageFootnotes(TCPage* page, TCLine* stop);
// The installed composer on one line; failure when there is none.
int CallComposer(CZelDoc* doc, TCLine* line, int mayPull, int mayCross);
// Relayout-pending bit of a line (third flag byte bit 0).
void SetLineRelayoutPending(TCLine* line, bool on);
// A line has nodes when its node array exists and is not empty.
bool LineHasNodes(const TCLine* line);
