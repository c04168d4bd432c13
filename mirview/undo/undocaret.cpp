/*
 * Replays dropped selections and caret changes from positions stored as keys. Both routines
 * resolve the keys they need before moving the caret or changing the selection, and return 0 when
 * one can't be resolved. A drop is then handed to an installed service, while a caret record
 * trades its contents with the present state, so the same routine can run in either direction.
 */
#include "caret/selectionset.h"
#include "undo/undo_p.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"

using namespace undo_p;

// ---- 8521 ----

int TCUndoManager::ReplayDrop(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoPasteClipRecord*>(base);
    CZelDoc* doc = DocOf(op);
    const auto& drop = UndoServices().dropSelection;
    if (!r || !doc || !op || !drop)
        return 0;
    // All three keys must be set, whichever kind follows: the first two bound a text block, the
    // third is the place handed to the service.
    for (const TCPositionKey& key : r->m_keys)
        if (!KeySet(key))
            return 0;
    WaitCursor wait;
    TCLine* lines[3] = {};
    int indexes[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!Resolve(doc, r->m_keys[i], lines[i], indexes[i]))
            return 0;
    const int kind = int(r->m_kind & 0xFF);
    TCCaret* caret = CaretOf(op);
    TCFrame* frame = nullptr;
    if (kind == 4) {
        TCLine* line = lines[0];
        int index = indexes[0];
        // A place at a line's end may mean the next line's first node: index 12 on a line of 12
        // nodes becomes index 0 of the next line. The caret below still uses the unshifted place.
        if (index >= NodeCount(line) && Next(line)) {
            line = Next(line);
            index = 0;
        }
        const TCCharNode* node = line->GetCharNode(uint16_t(index));
        frame = node && node->IsObject() ? TCCharNode::GetAnchoredFrame(node, doc) : nullptr;
        if (!frame)
            return 0;
    } else if (kind != 2 && kind != 7) {
        return 0;
    }
    // Every failing return lies above this call, so a device context once obtained is released
    // below.
    fw::DC* dc = op->GetViewDC();
    if (kind == 4) {
        // Entering arrow mode empties the selection, so it must come before the frame is added.
        EnterArrowMode(*op);
        if (op->GetSelection())
            op->GetSelection()->AddTail(frame);
        if (caret)
            caret->SetPosition(lines[0], indexes[0], TCCaret::kObjects, false, false);
    } else {
        EnterTextMode(*op);
        SelectRange(caret, lines[0], indexes[0], lines[1], indexes[1]);
    }
    drop(*op, dc, kind == 4 ? 0 : 1, r, lines[2], indexes[2]);
    if (dc)
        op->ReleaseViewDC(dc);
    return 1;
}

int TCUndoManager::RedoDrop(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoPasteClipRecord*>(base);
    if (!r)
        return 0;
    // The direction is 0 only while the service sees the record; it is set back to 1 even when the
    // replay fails.
    r->m_direction = 0;
    const int result = ReplayDrop(op, base);
    r->m_direction = 1;
    return result;
}

// ---- 8558 ----

int TCUndoManager::ReplayCaretSelection(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoCaretRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc)
        return 0;
    TCCaret* caret = CaretOf(op);
    if (!caret)
        return 1; // nothing shows a caret: nothing to exchange
    // Mode and keys are taken before anything moves, because entering text mode ends the caret's
    // mode. They wait in locals, so a failed lookup leaves the record unchanged.
    const uint8_t presentMode = caret->m_mode;
    TCPositionKey caretKey, anchorKey;
    if (!SetKey(doc, caret->m_line, caret->m_index, caretKey))
        return 0;
    if (caret->m_mode != TCCaret::kText && !SetKey(doc, caret->m_anchorLine, caret->m_anchorIndex, anchorKey))
        return 0;
    TCLine *line = nullptr, *anchor = nullptr;
    int index = 0, anchorIndex = 0;
    if (r->m_mode == TCCaret::kText) {
        if (!Resolve(doc, r->m_caretKey, line, index))
            return 0;
        EnterTextMode(*op);
        PlaceCaret(caret, line, index);
        caret->ShowCaret();
    } else if (r->m_mode == TCCaret::kBlock) {
        if (!Resolve(doc, r->m_caretKey, line, index) || !Resolve(doc, r->m_anchorKey, anchor, anchorIndex))
            return 0;
        EnterTextMode(*op);
        SelectRange(caret, anchor, anchorIndex, line, index);
    }
    // If the record held a caret at A and a block B to C was showing, the caret is now at A and
    // the record holds the block for the next replay.
    r->m_mode = presentMode;
    r->m_caretKey = caretKey;
    r->m_anchorKey = anchorKey;
    return 1;
}
