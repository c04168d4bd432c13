#include "undo/undoframecopy.h"

#include <algorithm>

#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/notes.h"
#include "model/framelist.h"
#include "model/linelist.h"
#include "layout/reflow.h"
#include "table/table.h"
#include "model/page.h"
#include "undo/undo_p.h"
#include "undo/undoframes.h"
#include "undo/undomanager.h"
#include "undo/undorecord.h"

using namespace undo_p;

// ---- note references held in frames ----

namespace {

void VisitFrameNoteRefs(CZelDoc* doc, TCFrame* frame, uint8_t kind, const std::function<void(TCCharNode&)>& fn, int depth)
{
    if (!doc || !frame || depth > 16)
        return;
    const auto lines = [&](TCFrame* f) {
        for (TCLine* l = f && f->GetLineList() ? f->GetFirstLine() : nullptr; l; l = f->GetLineList()->GetNext(l))
            for (int i = 0; i < l->GetCharCount(); ++i) {
                TCCharNode* n = l->GetCharNode(uint16_t(i));
                if (n->kind == 2 && n->flags == kind)
                    fn(*n);
                else if (n->IsObject())
                    if (TCFrame* inner = doc->FindFrameById(int32_t(n->value), l); inner && inner != f)
                        VisitFrameNoteRefs(doc, inner, kind, fn, depth + 1);
            }
    };
    if (frame->m_type == TCFrame::kTable) {
        if (CTable* table = TableOfFrame(frame))
            table->ForEachCell([&](TCTableCell* cell) { lines(cell->GetFrame()); });
    } else if (frame->m_type == TCFrame::kGroup) {
        if (TCFrameList* members = frame->GetGroupList())
            for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m))
                VisitFrameNoteRefs(doc, m, kind, fn, depth + 1);
    } else if (frame->IsTextBearing() && frame->m_type != TCFrame::kBodyText) {
        lines(frame);
    }
}

} // namespace

void ForEachFrameNoteRef(CZelDoc* doc, TCFrame* frame, uint8_t kind, const std::function<void(TCCharNode&)>& fn)
{
    VisitFrameNoteRefs(doc, frame, kind, fn, 0);
}

void ShiftFramedNoteRefs(CZelDoc* doc, uint8_t kind, int from, int delta, const std::vector<TCFrame*>& except)
{
    if (!doc || delta == 0)
        return;
    const auto shift = [&](TCCharNode& n) {
        if (int(n.value & 0xFFFF) >= from)
            n.value = (n.value & 0xFFFF0000u) | (uint32_t(std::max(1, int(n.value & 0xFFFF) + delta)) & 0xFFFF);
    };
    for (TCFrameList* list : {doc->GetBodyAnchoredFrames(), doc->GetMasterAnchoredFrames()})
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f)) {
            // Frames anchored in other frames are reached through their holders.
            const TCFrame* holder = f->m_anchorLine ? f->m_anchorLine->GetFrame() : nullptr;
            if (holder && holder->m_type != TCFrame::kBodyText)
                continue;
            if (std::find(except.begin(), except.end(), f) == except.end())
                ForEachFrameNoteRef(doc, f, kind, shift);
        }
}

void ShiftFramedNoteRefsPastTaken(CZelDoc* doc, const TCCharNodeArray& taken)
{
    for (const uint8_t kind : {uint8_t(kNoteKindFootnote), uint8_t(kNoteKindEndnote)}) {
        std::vector<int> numbers;
        for (int i = 0; i < taken.GetSize(); ++i)
            if (taken[i].kind == 2 && taken[i].flags == kind)
                numbers.push_back(int(taken[i].value & 0xFFFF));
        // From the highest down, so that each threshold is still a number of the old order.
        std::sort(numbers.rbegin(), numbers.rend());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        for (int n : numbers)
            ShiftFramedNoteRefs(doc, kind, n + 1, -1, {});
    }
}

void ShiftFramedNoteRefsPastReturning(CZelDoc* doc, uint8_t kind, const TCLineList* texts)
{
    std::vector<int> numbers;
    for (TCLine* l = texts ? texts->GetFirst() : nullptr; l; l = texts->GetNext(l))
        numbers.push_back(l->GetNoteNumber());
    // From the lowest up: each number is one of the order the texts come back into.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (int n : numbers)
        ShiftFramedNoteRefs(doc, kind, n, 1, {});
}

void NumberNoteRefsInOrder(CZelDoc* doc)
{
    if (!doc)
        return;
    for (const uint8_t kind : {uint8_t(kNoteKindFootnote), uint8_t(kNoteKindEndnote)}) {
        int next = 1;
        const auto number = [&](TCCharNode& n) { n.value = (n.value & 0xFFFF0000u) | (uint32_t(next++) & 0xFFFF); };
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = NextChainLine(l)) {
            if (l->GetNoteNumber() != 0)
                continue;
            for (int i = 0; i < l->GetCharCount(); ++i) {
                TCCharNode* n = l->GetCharNode(uint16_t(i));
                if (n->kind == 2 && n->flags == kind)
                    number(*n);
                else if (n->IsObject())
                    if (TCFrame* f = doc->FindFrameById(int32_t(n->value), l); f && f != l->GetFrame())
                        ForEachFrameNoteRef(doc, f, kind, number);
            }
        }
    }
}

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
    if (!r || !r->Redo(op))
        return 0;
    // The note texts went with the frames while the frames still stood in the text, which left
    // the references behind them with numbers past their texts: they count again without them.
    if (r->m_footnotes || r->m_endnotes) {
        CZelDoc* doc = DocOf(op);
        NumberNoteRefsInOrder(doc);
        if (UndoServices().renumberNoteRefs)
            UndoServices().renumberNoteRefs(doc);
        // The lines whose references changed number are laid out at once, as they were.
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = NextChainLine(l))
            if (l->GetNoteNumber() == 0 && l->GetLineFlag(8))
                ReflowParagraph(doc, l);
        for (TCFrameList* list : {doc->GetBodyAnchoredFrames(), doc->GetMasterAnchoredFrames()})
            for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
                if (f->IsTextBearing() && f->GetLineList())
                    for (TCLine* l = f->GetFirstLine(); l; l = f->GetLineList()->GetNext(l))
                        if (l->GetLineFlag(8)) {
                            ReflowFrame(doc, f);
                            break;
                        }
    }
    return 1;
}

// The frames come back selected, as the operation left them.
int TCUndoManager::RedoNewFrames(TCZelOp* op, TCUndoRecord* record)
{
    auto* r = dynamic_cast<TCUndoDeletedFramesRecord*>(record);
    if (!r)
        return 0;
    // The kept texts go back under their old numbers and push the later ones up: the references
    // in the document's frames that name those later texts move up with them first.
    for (const auto& [kind, texts] : {std::pair(uint8_t(kNoteKindFootnote), r->m_footnotes.get()),
             std::pair(uint8_t(kNoteKindEndnote), r->m_endnotes.get())}) {
        if (!texts || !texts->GetFirst())
            continue;
        int count = 0, last = -1;
        for (TCLine* l = texts->GetFirst(); l; l = texts->GetNext(l))
            if (l->GetNoteNumber() != last) {
                last = l->GetNoteNumber();
                ++count;
            }
        ShiftFramedNoteRefs(DocOf(op), kind, texts->GetFirst()->GetNoteNumber(), count, {});
    }
    return r->Undo(op);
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
