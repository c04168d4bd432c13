/*
 * Connects the undo manager to the character editing, layout, input and frame command code by
 * filling their tables of function slots. InstallUndoServices does the filling, and the named
 * functions before it adapt slots whose arguments or ownership rules differ from those of the
 * manager's methods. Adapters that work on one manager get it as an argument or find it through
 * the document, and without one they do nothing or answer false. The slots have to be filled
 * before the first edit that is to be recorded.
 */
#include "undo/undoinstall.h"

#include <memory>

#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "layout/reflow.h"
#include "layout/refnodes.h"
#include "layout/textsnap.h"
#include "model/line.h"
#include "editing/inputservices.h"
#include "undo/undoframedelete.h"
#include "undo/undoframeedits.h"
#include "undo/undoframeswap.h"
#include "undo/undotablegeometry.h"
#include "view/rangeservices.h"
#include "undo/undoinplace.h"
#include "undo/undomanager.h"

namespace {

void RecordTypingHook(TCUndoManager* undo, CZelDoc* doc, TCFrame* frame, TCLine* line, int index, int count,
    int action)
{
    if (undo)
        undo->RecordTyping(doc, frame, line, index, count, action == kUndoTypingOverwrite ? 5 : 0);
}

bool RecordDeleteCharHook(TCUndoManager* undo, CZelDoc* doc, TCLine* line, int index, int count, int forward)
{
    // The line is tested first because its frame is asked for in the same expression.
    return undo && line && undo->RecordDeleteChar(doc, line->GetFrame(), line, index, count, forward) != 0;
}

// The replaced nodes go into a record that puts them back; the nodes put in come out.
bool PushReplaceHook(TCUndoManager* undo, CZelDoc* doc, TCLine* line, int index, TCCharNodeArray* removed,
    int removedCount, int insertedCount)
{
    if (!undo || !undo->m_recording)
        return false;
    std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateReplaceNodesRecord(doc, line, index, removedCount));
    // A null record ends here too, since dynamic_cast of a null pointer gives null.
    auto* replace = dynamic_cast<TCUndoReplaceNodesRecord*>(record.get());
    if (!replace)
        return false;
    // Undo has to take out what was put in, not what was removed: when 3 nodes are replaced by 5,
    // removedCount is 3 and this becomes 5.
    replace->m_takeOut = insertedCount;
    // The record owns the array from here on. PushAction moves the record out only when it
    // succeeds, so after a failure both pointers are still valid and the array can be released
    // again.
    replace->m_saved.reset(removed);
    if (undo->PushAction(kUndoReplace, record))
        return true;
    // The caller keeps the nodes when the push fails.
    (void)replace->m_saved.release();
    return false;
}

} // namespace

void InstallUndoServices()
{
    TCCharEditHooks& h = CharEditHooks();
    h.isReplaying = [] { return TCUndoManager::IsReplaying(); };
    h.clearHistory = [](TCUndoManager* undo) {
        if (undo)
            undo->Clear();
    };
    h.recordTyping = RecordTypingHook;
    h.recordDeleteChar = RecordDeleteCharHook;
    h.pushReplace = PushReplaceHook;
    h.copyLineRange = [](TCLine* fromLine, int fromIndex, TCLine* toLine, int toIndex, TCLineList* into) {
        return CopyLineRange(fromLine, fromIndex, toLine, toIndex, into) != 0;
    };
    h.collectReferenceNodes = [](CZelDoc* doc, TCLineList* lines, TCCharNodeArray* bookmarks, TCCharNodeArray* notes,
                                  TCCharNodeArray* anchors) {
        return CollectReferenceNodes(doc, lines, bookmarks, notes, anchors) != 0;
    };
    h.detachAnchoredFrames = [](CZelDoc* doc, TCCharNodeArray* anchors, TCFrameList* into) {
        return DetachAnchoredFrames(doc, anchors, into, false) != 0;
    };
    FlowServices().recordPageInsertion = [](CZelDoc* doc, TCPage* inserted, TCPage*) {
        if (doc && doc->m_undoManager)
            doc->m_undoManager->RecordPageInsertion(doc, inserted);
    };
    // True only while a step has its page keeper open; otherwise KeepDeletedPages would not take
    // the pages over.
    FlowServices().undoCollectsDeletedPages = [](CZelDoc* doc) {
        return doc && doc->m_undoManager && doc->m_undoManager->IsKeepingPages();
    };
    FlowServices().keepDeletedPages = [](CZelDoc* doc, std::vector<std::unique_ptr<TCPage>>&& pages) {
        if (doc && doc->m_undoManager)
            doc->m_undoManager->KeepDeletedPages(std::move(pages));
    };
    FlowServices().recordFrameResize = RecordFrameResize;
    InputServices().deleteSelectedFrames = [](TCZelOp& op, int withUndo) { DeleteSelectedFrames(op, withUndo); };
    RangeCommandServices().recordFrameAction = RecordFrameAction;
    UndoServices().captureTableGeometry = CaptureTableGeometry;
    UndoServices().restoreTableGeometry = RestoreTableGeometry;
    TCUndoManager::SweepStaleScratchFiles();
}
