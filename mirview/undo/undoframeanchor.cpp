/*
 * Undoes and redoes anchor, placement and wrap changes by exchanging whole frames instead of
 * single values. RecordFrameAnchors has to run before the change, while the selected frames still
 * have their old state, and pushes one record of copies. ReplayFrameAnchors puts each copy in the
 * place of the document frame with the same id, then stores the frame it took out, and its anchor
 * place, in the same entry. The next replay thus runs the same exchange the other way. DetachFrame
 * and ReattachFrame mark the crossing between document and record.
 */
#include "undo/undoframeanchor.h"

#include <algorithm>

#include "caret/selectionset.h"
#include "drawing/linker.h"
#include "layout/framecopies.h"
#include "model/framelist.h"
#include "model/page.h"
#include "shapes/template.h"
#include "undo/undo_p.h"
#include "undo/undoframeedits.h"
#include "undo/undoframes.h"
#include "undo/undomanager.h"
#include "view/frameupkeep.h"

using namespace undo_p;

namespace {

// The connectors attached to a text-bearing frame's shape, each once, in the shape's order.
std::vector<TCShapeAttachment> Connections(TCFrame* f)
{
    std::vector<TCShapeAttachment> out;
    TCTemplate* shape = f && f->IsTextBearing() ? ShapeOfFrame(f) : nullptr;
    if (!shape)
        return out;
    std::vector<TCShapeAttachment> all;
    shape->GetAttachments(all);
    // The first of equal attachments is kept; the replay relies on this order when it walks the
    // list backwards.
    for (const TCShapeAttachment& a : all)
        if (std::find(out.begin(), out.end(), a) == out.end())
            out.push_back(a);
    return out;
}

// Null when the id is gone from the document or names something other than a connector; the
// callers skip it then.
TCLinker* ConnectorOf(CZelDoc* doc, int32_t id)
{
    TCFrame* f = FindDocumentFrame(doc, id);
    return f && f->m_type == TCFrame::kConnector ? dynamic_cast<TCLinker*>(f->GetContent()) : nullptr;
}

// Frames anchored in the text of the frame going out follow its lines to the copy coming in,
// line for line (the copy's lines hold the same anchor nodes).
void MoveNestedAnchors(CZelDoc* doc, TCFrame* from, TCFrame* to)
{
    TCLineList* a = from->IsTextBearing() ? from->GetLineList() : nullptr;
    TCLineList* b = to->IsTextBearing() ? to->GetLineList() : nullptr;
    if (!a || !b)
        return;
    // Both lists are walked in step and the walk ends with the shorter one. Only the line pointer
    // of a nested frame changes, so its index has to fit the copy's line too.
    for (TCLine *la = a->GetFirst(), *lb = b->GetFirst(); la && lb; la = a->GetNextLine(la), lb = b->GetNextLine(lb)) {
        TCCharNodeArray* nodes = lb->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (!n.IsObject())
                continue;
            TCFrame* held = FindDocumentFrame(doc, int32_t(n.value));
            // A frame anchored on some other line keeps its anchor.
            if (held && held->m_anchorLine == la)
                held->m_anchorLine = lb;
        }
    }
}

// The kept frame K takes the place of F: F's list place and owner list, F's anchor node (both
// carry the same id). F is left outside any list.
void TakePlace(CZelDoc* doc, TCFrame* f, TCFrame* k)
{
    if (TCFrameList* list = f->GetOwnerList()) {
        // The kept frame goes in first, because the old one marks the place and is lost as a mark
        // once removed.
        list->InsertAfter(f, k);
        list->RemoveFrame(f);
    }
    k->m_anchorLine = f->m_anchorLine;
    k->m_anchorIndex = f->m_anchorIndex;
    f->m_anchorLine = nullptr;
    k->m_tableCell = f->m_tableCell;
    MoveNestedAnchors(doc, f, k);
}

} // namespace

TCUndoFrameAnchorsRecord::TCUndoFrameAnchorsRecord(TCUndoManager* manager) : m_manager(manager) {}

// The entries reattach and delete the frames they hold. A kept frame's embedded item is its own
// copy, so it goes with the frame.
TCUndoFrameAnchorsRecord::~TCUndoFrameAnchorsRecord() = default;

// False for a record without entries.
bool TCUndoFrameAnchorsRecord::HoldsFrames() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->m_frame != nullptr; });
}

int TCUndoFrameAnchorsRecord::AddFrame(TCZelOp* op, TCFrame* frame)
{
    CZelDoc* doc = DocOf(op);
    if (!doc || !frame)
        return 0;
    TCFrame* copy = DuplicateFrameForUndo(frame);
    if (!copy)
        return 0;
    auto e = std::make_unique<TCUndoFrameAnchorEntry>();
    e->m_manager = m_manager;
    TCFrameList* list = frame->GetOwnerList();
    TCFrame* prev = list ? list->GetPrev(frame) : nullptr;
    e->m_previousFrameId = prev ? prev->m_id : 0;
    e->m_frame = copy;
    if (m_manager)
        m_manager->DetachFrame(copy);
    e->m_frameId = frame->m_id;
    e->m_pageNumber = frame->GetPage() ? frame->GetPage()->m_pageNumber : 0;
    e->m_anchorMode = frame->GetPlacementMode();
    // A frame without an anchor line leaves the key unset, which the replay tests with KeySet
    // before it moves anything.
    if (frame->m_anchorLine)
        SetKey(doc, frame->m_anchorLine, frame->m_anchorIndex, e->m_anchorKey);
    m_entries.push_back(std::move(e));
    return 1;
}

TCUndoRecord* TCUndoManager::RecordFrameAnchors(TCZelOp* op, TCSelectionSet* selection, int connectorFlag)
{
    CZelDoc* doc = DocOf(op);
    if (!doc || !selection || selection->IsEmpty())
        return nullptr;
    auto r = std::make_unique<TCUndoFrameAnchorsRecord>(this);
    r->m_connectorFlag = connectorFlag;
    for (TCFrame* f : selection->GetFrames()) {
        // One failed copy gives up the whole step: nothing is pushed, and the entries made so far
        // go with the record.
        if (!r->AddFrame(op, f))
            return nullptr;
        if (!connectorFlag)
            continue;
        for (const TCShapeAttachment& a : Connections(f)) {
            TCLinker* linker = ConnectorOf(doc, a.connectorId);
            if (!linker)
                continue;
            // If connector 12 ends on this frame at side 3, the stored end is {12, 1, 3}; a start
            // at side 3 gives {12, 0, 3}.
            if (linker->m_startFrameId == f->m_id)
                r->m_connectorEnds.push_back({a.connectorId, 0, linker->m_startSide});
            else if (linker->m_endFrameId == f->m_id)
                r->m_connectorEnds.push_back({a.connectorId, 1, linker->m_endSide});
        }
    }
    // Taken before the move empties r. The caller gets a borrowed pointer; the pushed record
    // belongs to the manager.
    TCUndoRecord* answer = r.get();
    std::unique_ptr<TCUndoRecord> pushed = std::move(r);
    if (!PushAction(undo::kFrameAnchors, pushed))
        return nullptr;
    return answer;
}

// The direction matters for the connectors alone; the exchange of frames is the same both ways.
// Entries whose frame is missing on either side are skipped, and the answer is still 1.
int TCUndoManager::ReplayFrameAnchors(TCZelOp* op, TCUndoRecord* base, int direction)
{
    auto* r = dynamic_cast<TCUndoFrameAnchorsRecord*>(base);
    CZelDoc* doc = DocOf(op);
    TCSelectionSet* selection = op ? op->GetSelection() : nullptr;
    if (!r || !doc || !selection)
        return 0;
    EnterArrowMode(*op);
    selection->RemoveAll(false);
    for (auto& e : r->m_entries) {
        TCFrame* k = e->m_frame;
        TCFrame* f = FindDocumentFrame(doc, e->m_frameId);
        if (!k || !f)
            continue;
        // Read while the old frame still has its place in the document.
        TCPage* page = f->GetPage();
        TakePlace(doc, f, k);
        ReattachFrame(k);
        DetachFrame(f);
        selection->AddTail(k);
        k->SetPage(page, 5);

        if (r->m_connectorFlag && direction == 1) {
            std::vector<TCShapeAttachment> links = Connections(f);
            // Walked backwards so that, when a connector is listed twice for one end, the first in
            // the shape's order is written last and stays. The frame ids need no change, as both
            // frames carry the same one.
            for (auto it = links.rbegin(); it != links.rend(); ++it)
                if (TCLinker* linker = ConnectorOf(doc, it->connectorId)) {
                    if (linker->m_startFrameId == k->m_id)
                        linker->m_startSide = it->side;
                    else if (linker->m_endFrameId == k->m_id)
                        linker->m_endSide = it->side;
                }
        } else if (r->m_connectorFlag && !r->m_connectorEnds.empty()) {
            for (const TCShapeAttachment& a : Connections(k)) {
                for (const TCUndoConnectorEnd& end : r->m_connectorEnds) {
                    // An end is put back only where the kept shape has an attachment with the same
                    // connector and side: {12, 1, 3} needs connector 12 at side 3, and then sets
                    // the end side to 3 and the end frame to k.
                    if (end.connectorId != a.connectorId || end.value != a.side)
                        continue;
                    if (TCLinker* linker = ConnectorOf(doc, end.connectorId)) {
                        (end.end == 0 ? linker->m_startSide : linker->m_endSide) = end.value;
                        (end.end == 0 ? linker->m_startFrameId : linker->m_endFrameId) = k->m_id;
                    }
                    break;
                }
            }
        }

        // The anchor goes back where the kept frame had it: a mode change moves the node, and so
        // does a floating frame whose anchor the change carried elsewhere.
        TCLine* line = k->m_anchorLine;
        const int index = k->m_anchorIndex;
        // The anchor's place before this replay moves it, taken over from the outgoing frame. It
        // goes into the entry below, for the replay in the other direction.
        TCPositionKey now;
        if (line)
            SetKey(doc, line, index, now);
        const bool modeChanged = f->GetPlacementMode() != k->GetPlacementMode();
        bool moved = false;
        if (line && KeySet(e->m_anchorKey) && !now.IsEqual(e->m_anchorKey)) {
            moved = !PutAnchorsAt(doc, {{k, &e->m_anchorKey}}).empty();
        }
        if (modeChanged && !moved && line) {
            // Saved first, since the anchor is taken out before it is made again at the same spot.
            TCLine* at = k->m_anchorLine;
            const int atIndex = k->m_anchorIndex;
            // The node's kind follows the mode: it is made again in its place.
            k->RemoveAnchor();
            if (KeySet(e->m_anchorKey) && at) {
                k->SetAnchor(at, atIndex);
            } else {
                k->InsertAnchorAtCaret(0);
                k->UpdateRelativeOffset();
            }
            moved = true;
        }
        if (line)
            e->m_anchorKey = now;
        if (!k->IsFloating() && k->m_anchorLine)
            if (TCCaret* caret = CaretOf(op))
                caret->SetPosition(k->m_anchorLine, k->m_anchorIndex, TCCaret::kObjects);
        // The line that lost the node is laid out again (an in-text frame's node took room there).
        if (line && line != k->m_anchorLine && (moved || modeChanged))
            Compose(doc, line, line);
        if (moved && k->m_anchorLine && k->m_anchorLine != line)
            Compose(doc, k->m_anchorLine, k->m_anchorLine);

        // From here the entry holds the frame that left, and the kept one belongs to the document.
        e->m_frame = f;
        e->m_anchorMode = f->GetPlacementMode();
        if (k->IsTextBearing() && k->GetLineList())
            ReflowFrame(doc, k);
        InvalidateFrameArea(doc, k);
    }
    // Done once, after the last exchange, when all the frames stand in their final places.
    ReflowAroundSelectedFrames(doc, selection);
    doc->SetModifiedMark(true);
    return 1;
}
