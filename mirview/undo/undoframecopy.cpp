#include "undo/undoframecopy.h"

#include "caret/selectionset.h"
#include "model/page.h"
#include "undo/undo_p.h"
#include "undo/undoframes.h"
#include "undo/undomanager.h"

using namespace undo_p;

// ---- 8295 ----

TCUndoRecord* TCUndoManager::CreateCopyFramesRecord(TCZelOp* op, TCSelectionSet* selection)
{
    if (!op || !selection || selection->IsEmpty())
        return nullptr;
    auto r = std::make_unique<TCUndoDeletedFramesRecord>(this);
    r->m_frames = std::make_unique<TCUndoInsertedFramesRecord>(this);
    if (!r->m_frames->AddSelectedFrames(op, selection, 1))
        return nullptr;
    return r.release();
}

// Undoing the copies is deleting them again (with what their text refers to); redoing them is
// undoing that deletion.
int TCUndoManager::UndoCopyFrame(TCZelOp* op, TCUndoRecord* record)
{
    auto* r = dynamic_cast<TCUndoDeletedFramesRecord*>(record);
    return r ? r->Redo(op) : 0;
}

int TCUndoManager::RedoCopyFrame(TCZelOp* op, TCUndoRecord* record)
{
    auto* r = dynamic_cast<TCUndoDeletedFramesRecord*>(record);
    if (!r || !r->Undo(op))
        return 0;
    // The copies come back selected, as the drop left them.
    for (TCFrame* f : op->GetSelection()->GetFrames())
        f->m_flags |= TCFrame::kFlagSelected;
    return 1;
}

// ---- 8531 ----

TCUndoRecord* TCUndoManager::CreateNewFramesRecord(TCZelOp* op)
{
    TCSelectionSet* selection = op ? op->GetSelection() : nullptr;
    if (!selection || selection->IsEmpty())
        return nullptr;
    auto r = std::make_unique<TCUndoDeletedFramesRecord>(this);
    r->m_frames = std::make_unique<TCUndoInsertedFramesRecord>(this);
    if (!r->m_frames->AddSelectedFrames(op, selection, 0))
        return nullptr;
    // The entries only name the frames: a paste puts nothing in the text as a character.
    for (int i = 0; i < r->m_frames->m_entries->GetCount(); ++i)
        r->m_frames->m_entries->GetAt(i)->m_anchorMode = 0;
    return r.release();
}

int TCUndoManager::UndoNewFrames(TCZelOp* op, TCUndoRecord* record)
{
    auto* r = dynamic_cast<TCUndoDeletedFramesRecord*>(record);
    return r ? r->Redo(op) : 0;
}

// The frames come back selected, as the operation left them.
int TCUndoManager::RedoNewFrames(TCZelOp* op, TCUndoRecord* record)
{
    auto* r = dynamic_cast<TCUndoDeletedFramesRecord*>(record);
    return r ? r->Undo(op) : 0;
}

bool RecordNewFramesStep(TCZelOp& op)
{
    CZelDoc* doc = op.GetDocument();
    TCUndoManager* undo = doc ? doc->m_undoManager : nullptr;
    if (!undo || !undo->m_recording || TCUndoManager::IsReplaying())
        return false;
    std::unique_ptr<TCUndoRecord> record(undo->CreateNewFramesRecord(&op));
    if (!record || !undo->PushAction(undo::kFramesPasted, record)) {
        undo->Clear();
        return false;
    }
    return true;
}

// ---- 8500 ----

TCUndoRecord* TCUndoManager::CreateAnchoredFrameRecord(CZelDoc* doc, TCLine* line, int index)
{
    TCZelOp* op = doc ? doc->GetZelOp() : nullptr;
    if (!op || !line || index < 0)
        return nullptr;
    // An anchor at the end of a line stands at the start of the next one.
    if (index >= NodeCount(line)) {
        line = Next(line);
        index = 0;
    }
    if (!line || index >= NodeCount(line))
        return nullptr;
    const TCCharNode* node = line->GetCharNode(uint16_t(index));
    TCFrame* frame = node ? FindDocumentFrame(doc, int32_t(node->value)) : nullptr;
    if (!frame || frame->IsFloating() || frame->m_anchorLine != line)
        return nullptr;
    auto r = std::make_unique<TCUndoAnchoredFrameRecord>(this);
    if (!SetKey(doc, line, index, r->m_anchorKey))
        return nullptr;
    r->m_frameId = frame->m_id;
    r->m_pageNumber = frame->GetPage() ? frame->GetPage()->m_pageNumber : 0;
    r->m_frames = std::make_unique<TCUndoInsertedFramesRecord>(this);
    if (!r->m_frames->AddFrame(op, frame, 0, 0))
        return nullptr;
    // The entry's key is the node's own place, whatever the caret says.
    r->m_frames->m_entries->GetAt(0)->m_anchorKey = r->m_anchorKey;
    return r.release();
}

int TCUndoManager::UndoDeleteAnchoredFrame(TCZelOp* op, TCUndoRecord* record)
{
    WaitCursor wait;
    auto* r = dynamic_cast<TCUndoAnchoredFrameRecord*>(record);
    if (!r || !KeySet(r->m_anchorKey) || !r->HoldsFrames())
        return 0;
    if (!r->Undo(op))
        return 0;
    // The note references of its text were renumbered while the frame was back: its lines are
    // laid out again.
    if (TCFrame* frame = FindDocumentFrame(DocOf(op), r->m_frameId); frame && frame->IsTextBearing())
        ReflowFrame(DocOf(op), frame);
    return 1;
}

int TCUndoManager::RedoDeleteAnchoredFrame(TCZelOp* op, TCUndoRecord* record)
{
    WaitCursor wait;
    auto* r = dynamic_cast<TCUndoAnchoredFrameRecord*>(record);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc || !KeySet(r->m_anchorKey) || !r->m_frames)
        return 0;
    TCLine* line = nullptr;
    int index = 0;
    if (!Resolve(doc, r->m_anchorKey, line, index, true))
        return 0;
    if (index >= NodeCount(line)) {
        line = Next(line);
        index = 0;
    }
    TCFrame* frame = FindDocumentFrame(doc, r->m_frameId);
    if (!line || !frame || frame->m_anchorLine != line || frame->m_anchorIndex != index)
        return 0;
    // The place as it is now, which the next undo puts the anchor back at.
    SetKey(doc, line, index, r->m_anchorKey);
    r->m_frames->m_entries->GetAt(0)->m_anchorKey = r->m_anchorKey;
    return r->Redo(op);
}
