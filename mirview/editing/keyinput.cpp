// Keys and typed characters: who takes them (quick calculation's refusal, the table manager, the
// caret, the object handler) and in which order; programmatic insertion of one character; and the
// removal of whatever is selected.
#include "editing/zelop.h"

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/viewinterface.h"
#include "framework/prompt.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/pagearray.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"

using namespace winmsg;

namespace {

constexpr unsigned kRefusedInsertionMessage = 9059;

// A null document counts as not read-only, so a caller has to test for null itself, as
// DeleteSelectedObjects does.
bool ReadOnly(const CZelDoc* doc) { return doc && (doc->m_flags & CZelDoc::kReadOnly); }

// The hook is optional, and without one this does nothing. DeleteSelectedObjects calls it last,
// when the selection state it leaves behind is settled.
void UpdatePanels(TCZelOp& op)
{
    if (InputServices().updateContextPanels)
        InputServices().updateContextPanels(op);
}

} // namespace

// Offers the key to one taker after another, and the first that accepts it ends the search.
// Without a table manager nothing past the quick-formula test runs, not even page scrolling. Mouse
// mode 1 leads to the table hook and then the caret; in the other modes the key goes to
// OnObjectKey.
void TCZelOp::OnKeyDown(uint32_t key, uint32_t flags)
{
    // While a quick formula's cells are picked every key but Ctrl is refused.
    if (EditState().quickFormula) {
        if (key != VK_CONTROL)
            fw::Beep();
        return;
    }
    TCTableManager* tables = GetTableManager();
    if (!tables)
        return;
    // Runs before the key is routed, so page scrolling and the table, caret and object handlers
    // all work after the cancellation.
    if (InputServices().cancelResize)
        InputServices().cancelResize(*tables);

    // With the caret in mode kNone, Page Up and Page Down scroll the view instead of moving a
    // caret. Every path in this block returns, so neither key gets to the table, caret or object
    // handlers in that mode.
    if (m_caret && m_caret->m_mode == TCCaret::kNone && (key == VK_PRIOR || key == VK_NEXT)) {
        int position = 0, limit = 0;
        if (!m_view || !m_view->GetScrollPosition(true, position, limit))
            return;
        // At the end of the range the key is still used up: Page Up at position 0 returns without
        // scrolling.
        if ((key == VK_PRIOR && position <= 0) || (key == VK_NEXT && position >= limit))
            return;
        // Half the visible height keeps part of the old view on screen: a client height of 801
        // gives 400, and Page Up passes it as -400.
        const int half = m_view->GetClientSize().height() / 2;
        m_view->ScrollBy(0, key == VK_PRIOR ? -half : half);
        return;
    }

    if (m_mouseMode == 1) {
        // A true result means the table hook used the key; the caret must not see it as well.
        if (InputServices().tableKeyDown && InputServices().tableKeyDown(*tables, key, flags))
            return;
        if (m_caret && EditingServices().caretKeyDown)
            EditingServices().caretKeyDown(*m_caret, key, flags);
        return;
    }
    OnObjectKey(key, flags);
}

// Typed characters pass through the form and cell-block rules only when they come from the
// keyboard dispatch; other callers go straight to the table cell hook and then the caret. Escape
// is dropped here, as is any character while there is no caret or table manager.
void TCZelOp::OnChar(uint32_t ch, uint32_t flags)
{
    TCTableManager* tables = GetTableManager();
    if (!m_caret || !tables || ch == VK_ESCAPE)
        return;
    const bool interactive = EditState().keyboardDispatch;
    if (interactive) {
        // The caller's flags are replaced for keyboard input; only other callers have theirs
        // passed on.
        flags = 1;
        UpdateFieldActivation(0);
        const bool tabInText = ch == VK_TAB && m_caret->m_line
                               && (m_caret->m_mode == TCCaret::kText || m_caret->m_mode == TCCaret::kBlock);
        // When no next form frame with a first line is found, the Tab falls through to the
        // ordinary character path below. The cell-block test hangs on the else, so a Tab in text
        // never reaches it.
        if (tabInText) {
            // Tab in a form frame goes on to the next form frame, its text selected for retyping.
            TCFrame* frame = m_caret->GetCurrentFrame();
            TCFrame* next = frame && frame->GetRecordInfo() && m_document ? m_document->GetNextFrame(frame) : nullptr;
            if (next && next->GetFirstLine()) {
                // Done while the caret is still in the old frame, because the highlighted block
                // belongs to that frame and MoveToFrame leaves it.
                if (m_caret->m_mode == TCCaret::kBlock)
                    m_caret->ToggleSelectionHighlight();
                m_caret->MoveToFrame(next, false);
                m_caret->SelectFrameText();
                return;
            }
        } else if (InputServices().hasCellBlock && InputServices().hasCellBlock(*tables)) {
            // A typed character ends a cell-block selection: Enter as itself, anything else as Esc.
            if (InputServices().tableKeyDown)
                InputServices().tableKeyDown(*tables, ch == VK_RETURN ? VK_RETURN : VK_ESCAPE, 1);
            return;
        }
    }
    // The table hook has the first claim on the character; only what it declines is typed at the
    // caret.
    if (InputServices().tableCellChar && InputServices().tableCellChar(*tables, ch, *m_caret))
        return;
    // Only the low 16 bits of the flags are handed on, so 0x10001 arrives as 1.
    if (EditingServices().caretChar)
        EditingServices().caretChar(*m_caret, ch, uint16_t(flags & 0xFFFF), interactive ? 1 : 0);
}

// Inserts one character for code rather than for a key press. False means code 0, no caret, a
// refused position, or a packed syllable that was not inserted. For codes up to 0xFFFF, true says
// that the character was passed on, not that the typing hook reported success.
bool TCZelOp::InsertChar(uint32_t code, int kind, int flags)
{
    if (code == 0 || !m_caret)
        return false;
    // Without the hook every position counts as editable.
    const auto canEdit = [this] {
        return !EditingServices().canEditAtCaret || EditingServices().canEditAtCaret(*m_caret, true);
    };
    if (!canEdit()) {
        // A bulk load fails quietly here, so that it is not held up by a message box.
        if (EditState().bulkLoad)
            return false;
        ShowResourceMessage(kRefusedInsertionMessage, 0, fw::MB_OK);
        // Asked again once the message has been closed: the insertion goes on if the answer has
        // changed meanwhile, and only a second refusal ends it.
        if (!canEdit())
            return false;
    }
    const bool undo = !EditState().bulkLoad;
    // A selected block is replaced by the character, so its content goes first. During a bulk load
    // that deletion is requested without undo.
    if (m_caret->m_mode == TCCaret::kBlock) {
        m_caret->ToggleSelectionHighlight();
        if (EditingServices().deleteSelectionContent)
            EditingServices().deleteSelectionContent(*m_caret, undo, true);
    } else if (m_caret->m_mode == TCCaret::kText) {
        m_caret->HideCaret();
    }
    // Codes that do not fit in 16 bits take their own route, past the table cell hook, and the
    // result is that of the insertion: 0x10000 goes this way, 0xFFFF does not.
    if (code > 0xFFFF)
        return EditingServices().insertPackedSyllable
               && EditingServices().insertPackedSyllable(*m_caret, code, kind, flags);
    TCTableManager* tables = GetTableManager();
    if (tables && InputServices().tableCellChar && InputServices().tableCellChar(*tables, code, *m_caret))
        return true;
    if (EditingServices().insertTypedChar)
        EditingServices().insertTypedChar(*m_caret, code, kind, flags);
    return true;
}

// Deletes according to the caret's mode. count matters only for plain text, as the number of
// deletions, and flag only for a block, where it becomes the last argument of clearMarkText. A
// read-only document is left untouched.
void TCZelOp::DeleteSelectedObjects(int count, int flag)
{
    if (!m_document || ReadOnly(m_document) || !m_caret)
        return;
    TCTableManager* tables = GetTableManager();
    // This has to come before the switch: mode kNone also stands for selected frames there, so a
    // cell block would otherwise end up in frame deletion.
    if (m_caret->m_mode == TCCaret::kNone && tables && tables->m_currentTable && InputServices().hasCellBlock
        && InputServices().hasCellBlock(*tables)) {
        // The cells' text goes whether or not the undo manager records it (bulk imports switch it
        // off, and the block must still end up empty).
        const TCUndoManager* undo = GetUndoManager();
        const bool recording = undo && undo->m_recording == undo::kRecording && !EditState().bulkLoad;
        if (InputServices().clearCellBlock)
            InputServices().clearCellBlock(*this, recording);
        m_caret->m_mode = TCCaret::kNone;
        m_caret->m_column = 0;
        UpdatePanels(*this);
        return;
    }
    switch (m_caret->m_mode) {
    case TCCaret::kNone:
    case TCCaret::kObjects:
        if (InputServices().deleteSelectedFrames)
            InputServices().deleteSelectedFrames(*this, 1);
        break;
    case TCCaret::kText: {
        // A one-shot request to ignore a single text deletion. It clears itself and leaves by
        // return, so the panels are not updated for it.
        if (m_skipDeletion) {
            m_skipDeletion = 0;
            return;
        }
        InputState().repeatDeleting = false;
        // The line is tested before each round, since the previous deletion may have changed where
        // the caret stands.
        for (int i = 0; i < count && m_caret->m_line; ++i) {
            const bool done = EditingServices().clearMarkText && EditingServices().clearMarkText(*m_caret, true, true, true);
            if (!done) {
                // The flag is set here only if an earlier round announced another one. With count
                // 3 and a failure in the second round the caret is shown again; a failure in the
                // first round just ends the loop.
                if (InputState().repeatDeleting) {
                    InputState().repeatDeleting = false;
                    m_caret->ShowCaret();
                }
                break;
            }
            // Tells the code called in the next round that a run is in progress. With count 3 it
            // is true after the first and second rounds and false after the third, so a single
            // deletion never sets it.
            InputState().repeatDeleting = i + 1 < count;
        }
        break;
    }
    case TCCaret::kBlock: {
        InputState().repeatDeleting = false;
        if (EditingServices().clearMarkText)
            EditingServices().clearMarkText(*m_caret, false, true, flag != 0);
        // The text is composed from the line the caret stands on after the deletion; without a
        // line there is nothing to start from.
        if (m_caret->m_line)
            ComposeFromLine(m_document, m_caret->m_line, m_caret->m_line, 2, 0, nullptr, 0);
        // The order matters: pages are placed from the freshly composed text, the extent is
        // computed from the placed pages, and only then does the view refresh its zoom and
        // scrolling.
        if (m_document->m_flags & CZelDoc::kWebLayout) {
            PlacePages(m_document->GetPageArray(), 1);
            ComputeLayoutExtent();
            if (m_view)
                m_view->RefreshZoomAndScroll();
        }
        if (TCFrame* frame = m_caret->GetCurrentFrame(); frame && frame->m_type == TCFrame::kCellText)
            m_caret->NotifyTableChange(m_document);
        break;
    }
    default:
        break;
    }
    UpdatePanels(*this);
}
