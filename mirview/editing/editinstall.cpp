/*
 * Fills the function slots through which layout, positions, frame geometry and frame upkeep reach
 * the caret, the selection and a view's engine. Each installer assigns lambdas or plain functions
 * to shared tables, and the work happens later, when a subsystem calls its slot. The lambdas
 * capture nothing: they get the caret as an argument or from the document, and the engine from the
 * document's first view. Where no engine exists, the hit tests answer that nothing was found.
 */
#include "editing/editinstall.h"

#include <QPoint>

#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/frameoffset.h"
#include "editing/zelop.h"
#include "layout/composer.h"
#include "layout/invalidate.h"
#include "layout/lineedit.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framegeom.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "view/frameupkeep.h"

namespace {

TCCaret* C(TCCaret* caret) { return caret; }

// In other modes m_line may be just a remembered line, so callers that want a live text position
// have to ask here first.
bool HasTextLine(const TCCaret* c) { return c && (c->m_mode == TCCaret::kText || c->m_mode == TCCaret::kBlock); }

TCZelOp* ViewEngineOf(CZelDoc* doc) { return GetFirstViewEngine(doc); }

void InstallCaretHooks()
{
    TCCaretHooks& h = CaretHooks();
    h.getMode = [](TCCaret* c) { return int(C(c)->m_mode); };
    h.setMode = [](TCCaret* c, int mode) { C(c)->m_mode = uint8_t(mode); };
    h.getPosition = [](TCCaret* c, TCLine*& line, int& index) {
        line = c->m_line;
        index = c->m_index;
    };
    h.getAnchor = [](TCCaret* c, TCLine*& line, int& index) {
        line = c->m_anchorLine;
        index = c->m_anchorIndex;
    };
    h.setPosition = [](TCCaret* c, TCLine* line, int index, int mode) { c->SetPosition(line, index, mode, true, true); };
    h.setAnchor = [](TCCaret* c, TCLine* line, int index) { c->SetAnchor(line, index); };
    h.toggleSelectionHighlight = [](TCCaret* c) { c->ToggleSelectionHighlight(); };
    h.dropSecondRange = [](TCCaret* c) { c->m_secondShown = 0; };
    h.clearColumnBlock = [](TCCaret* c) { c->m_column = 0; };
    // The scrolling entry is looked up at each call, so one installed later is still reached;
    // without an owner or that entry nothing scrolls.
    h.ensureVisible = [](TCCaret* c) {
        if (c->m_owner && EditingServices().ensureCaretVisible)
            EditingServices().ensureCaretVisible(*c->m_owner, c->m_line, c->m_index, 0, 0);
    };
    // The line vertical moves keep their column on.
    h.getRememberedLine = [](TCCaret* c) { return c->m_finalLines[0]; };
    h.setRememberedLine = [](TCCaret* c, TCLine* line) { c->m_finalLines[0] = line; };
    // The line is only compared, never read. An anchor in block mode and a caret line in a mode
    // other than kNone keep pointing at it; moveCaretOffLine below is the slot that moves those.
    h.forgetLine = [](TCCaret* c, const TCLine* line) {
        // Outside a block the anchor is only remembered, and without a mode so is the line.
        if (c->m_anchorLine == line && c->m_mode != TCCaret::kBlock) {
            c->m_anchorLine = nullptr;
            c->m_anchorIndex = 0;
        }
        if (c->m_line == line && c->m_mode == TCCaret::kNone) {
            c->m_line = nullptr;
            c->m_index = 0;
        }
        // An unset mark is a null line with index -1, whereas the caret and the anchor go back to
        // index 0.
        if (c->m_markLine == line) {
            c->m_markLine = nullptr;
            c->m_markIndex = -1;
        }
        // The two lines belong together: losing either one drops the whole second range.
        if (c->m_secondLines[0] == line || c->m_secondLines[1] == line) {
            c->m_secondLines[0] = c->m_secondLines[1] = nullptr;
            c->m_secondShown = 0;
        }
        for (TCLine*& l : c->m_finalLines)
            if (l == line)
                l = nullptr;
    };
    h.hide = [](TCCaret* c) { c->HideCaret(); };
    h.mouseMode = [](TCCaret* c) { return c->m_owner ? int(c->m_owner->m_mouseMode) : 0; };
}

void InstallComposerHooks()
{
    TCComposerServices& s = ComposerServices();
    // Text and block modes pass through as their own numbers; a null caret and the other modes all
    // answer 0.
    s.caretKind = [](TCCaret* c) { return HasTextLine(c) ? int(c->m_mode) : 0; };
    s.caretLine = [](TCCaret* c) { return HasTextLine(c) ? c->m_line : nullptr; };
    // A caret after the paragraph mark that now ends its line goes on to the next line's start.
    s.caretEndOfLineFixup = [](TCCaret* c, TCLine* line) {
        // An index still on a node needs no move: in a line of 3 nodes, 0 to 2 return here and 3
        // goes on. The test for an empty line also keeps the subtraction below from going under
        // zero.
        if (!c || c->m_line != line || !line || line->GetCharCount() == 0 || c->m_index < line->GetCharCount())
            return;
        if (TCLine* next = line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr) {
            c->m_line = next;
            c->m_index = 0;
            // The next line may stand in another frame, so the caret's frame has to follow its
            // line.
            c->SetFrame(next->GetFrame());
        } else {
            // With no next line the caret stops before the last node: 3 nodes give index 2.
            c->m_index = uint16_t(line->GetCharCount() - 1);
        }
    };
    s.isKeyInputPending = IsKeyInputPending;
}

void InstallFlowHooks()
{
    TCFlowServices& s = FlowServices();
    s.isUserInputPending = IsUserInputPending;
    // Frames whose laid-out text moves take their lines and anchored frames along.
    s.offsetFrameText = [](CZelDoc* doc, TCFrame* frame, int32_t dx, int32_t dy, int shiftLines) {
        OffsetFrameText(doc, frame, dx, dy, shiftLines);
    };
    s.caretLine = [](CZelDoc* doc) -> TCLine* {
        TCCaret* c = doc ? doc->m_caret : nullptr;
        return HasTextLine(c) ? c->m_line : nullptr;
    };
    s.caret = [](CZelDoc* doc) { return doc ? doc->m_caret : nullptr; };
    s.showCaret = [](CZelDoc* doc, bool show) {
        TCCaret* c = doc ? doc->m_caret : nullptr;
        if (!c)
            return;
        if (show)
            c->ShowCaret();
        else
            c->HideCaret();
    };
    s.invalidateFrameArea = InvalidateFrameArea;
    InvalidateServices().lastRepaintLine = GetLastLineToInvalidate;
}

void InstallFrameHooks()
{
    TCFrameGeomServices& g = FrameGeomServices();
    g.textFrameAt = [](TCPage* page, TCFrame* self, TPoint pt, bool floating, int frameSearch) -> TCFrame* {
        TCZelOp* op = ViewEngineOf(page ? page->GetDocument() : nullptr);
        return op ? op->HitTestFrames(page, self, pt, floating, frameSearch != 0) : nullptr;
    };
    // Answers true only with a line found. On a failed hit test the caller's line and index stay
    // untouched.
    g.hitTestText = [](TCFrame* text, TPoint pt, int flagA, int flagB, TCLine*& line, int& index) {
        TCZelOp* op = ViewEngineOf(text ? text->GetDocument() : nullptr);
        if (!op)
            return false;
        int x = pt.x, y = pt.y;
        // The point comes in page coordinates but the engine tests device pixels; x and y are
        // converted in place.
        op->PageToDeviceXY(text->GetPage(), x, y);
        TCPosition position;
        if (!op->HitTestText(text, QPoint(x, y), position, 0, nullptr, flagA != 0, flagB != 0, true, false))
            return false;
        line = position.GetLine();
        index = position.GetIndex();
        // A successful hit test can still give a position without a line, which counts as a miss.
        return line != nullptr;
    };
    SelectionServices().selectedFrames = [](TCSelectionSet* selection) {
        return selection ? selection->GetFrames() : std::vector<TCFrame*>{};
    };
    TextWrapServices().findFramePosition = [](CZelDoc* doc, TCPage* page, int32_t id, TCLine*& line, int& index) {
        TCPosition position;
        if (!FindFramePositionOnPage(doc, page, id, position, 0x1F0300) || !position.GetLine())
            return false;
        line = position.GetLine();
        index = position.GetIndex();
        return true;
    };
    LineEditHooks().clampRectToPage = [](CZelDoc*, TCPage* page, TRect& rect) { ClampRectToPage(page, rect); };
    // Unlike forgetLine, this moves the caret and the anchor in every mode. Both land at index 0
    // of the previous line, so a selection from 1 to 2 inside the removed line shrinks to an empty
    // range there.
    FrameUpkeepServices().moveCaretOffLine = [](CZelDoc* doc, TCLine* removed, TCLine* previous) {
        TCCaret* c = doc ? doc->m_caret : nullptr;
        if (!c || !removed)
            return;
        if (c->m_line == removed) {
            c->m_line = previous;
            c->m_index = 0;
            // Without a previous line the caret is left with a null line and keeps its old frame.
            if (previous)
                c->SetFrame(previous->GetFrame());
        }
        if (c->m_anchorLine == removed) {
            c->m_anchorLine = previous;
            c->m_anchorIndex = 0;
        }
        if (c->m_finalLines[0] == removed)
            c->m_finalLines[0] = previous;
        // The mark is dropped, not moved to the previous line.
        if (c->m_markLine == removed) {
            c->m_markLine = nullptr;
            c->m_markIndex = -1;
        }
    };
}

} // namespace

// The four installers write separate slots, so their order among themselves does not matter.
void InstallEditingServices()
{
    InstallCaretHooks();
    InstallComposerHooks();
    InstallFlowHooks();
    InstallFrameHooks();
}
