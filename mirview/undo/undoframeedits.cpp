/*
 * Captures the state of frames around an edit and replays it for undo and redo. Frames are kept by
 * id and looked up again at each replay, since one may have gone or been made anew in between.
 * Move, align, resize and vertical alignment records exchange their stored state with the frame's
 * present state, so one routine serves both directions; grouping and list order have separate undo
 * and redo paths. A typical replay empties the selection, refills it with the recorded frames,
 * changes their geometry, restores the anchors together through PutAnchorsAt, then lays out text
 * and sets the modified mark. Capture has to come before the change it describes, except that a
 * group record is made from the finished group.
 */
#include "undo/undoframeedits.h"

#include <algorithm>
#include <set>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "drawing/drawobj.h"
#include "editing/frameoffset.h"
#include "editing/framemove.h"
#include "editing/frameorder.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/framelist.h"
#include "model/page.h"
#include "tableedit/tableframes.h"
#include "undo/undoframestate.h"
#include "undo/undopicture.h"
#include "undo/undotablegeometry.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"
#include "undo/undo_p.h"
#include "undo/undomanager.h"
#include "view/frameupkeep.h"

using namespace undo_p;

namespace undo_p {

// Shared start of the replays that rebuild the selection. A null record, as a failed dynamic_cast
// gives, returns false before the mode or the selection is touched, so callers pass the cast
// result unchecked and may use the record once this returns true. On success the selection is
// empty and the caller has to fill it.
bool CommonStart(TCZelOp* op, TCUndoRecord* record, CZelDoc*& doc, TCSelectionSet*& selection)
{
    doc = DocOf(op);
    selection = op ? op->GetSelection() : nullptr;
    if (!record || !doc || !selection)
        return false;
    EnterArrowMode(*op);
    selection->RemoveAll(false);
    return true;
}

// Null and already selected frames are ignored, so the result of FindDocumentFrame can be passed
// straight in and a repeated id adds no second node.
void Select(TCSelectionSet* selection, TCFrame* f)
{
    if (f && !selection->FindNode(f))
        selection->AddTail(f);
}

// False means the frame has no anchor line or no key could be made for it. The key is reset first,
// so a caller that reuses one variable does not keep the key of an earlier frame when there is no
// anchor line. The frame itself must not be null.
bool KeyOfAnchor(CZelDoc* doc, TCFrame* f, TCPositionKey& key)
{
    key = TCPositionKey();
    return f->m_anchorLine && SetKey(doc, f->m_anchorLine, f->m_anchorIndex, key);
}

} // namespace undo_p

namespace {

constexpr uint32_t kReferenceBits = 0x60000000; // fourth flag byte, bits 5-6

bool Behind(const TCFrame* f) { return (f->m_flags & TCFrame::kFlagBehindText) != 0; }
void SetBehind(TCFrame* f, bool behind)
{
    f->m_flags = behind ? f->m_flags | TCFrame::kFlagBehindText : f->m_flags & ~TCFrame::kFlagBehindText;
}


TRect Moved(const TRect& r, int32_t dx, int32_t dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The move of one frame as the drag moves it.
void MoveOne(CZelDoc* doc, TCPage* page, TCFrame* f, int32_t dx, int32_t dy)
{
    // The contents have to travel by the same distance as the frame: group members and the text of
    // a text-bearing frame are shifted in a second step after the rectangle. A table goes through
    // OffsetTableFrame alone.
    switch (f->m_type) {
    case TCFrame::kGroup:
        f->SetFrameRect(Moved(f->m_rect, dx, dy), true);
        MoveGroupMembers(page, f, dx, dy);
        break;
    case TCFrame::kTable:
        OffsetTableFrame(page, f, dx, dy);
        break;
    default:
        f->SetFrameRect(Moved(f->m_rect, dx, dy), true);
        if (f->IsTextBearing())
            OffsetFrameText(doc, f, dx, dy, 0);
        break;
    }
}

// The frames' list order given back: every recorded frame leaves its list, then each goes after
// its recorded predecessor with its own layer bit. A frame whose predecessor is another recorded
// frame goes after that one has been placed, whatever the selection order.
int RestoreOrder(TCZelOp* op, TCUndoZOrderRecord* r)
{
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    // The record is only read here, not swapped: it keeps the order from before the edit, so the
    // same record can be undone again after each redo.
    if (!CommonStart(op, r, doc, selection))
        return 0;
    TCPage* page = GetBodyPage(doc, r->m_pageNumber);
    if (!page || !page->GetAnchoredFrameList())
        return 0;
    struct Placing {
        const TCUndoZOrderEntry* entry;
        TCFrame* frame;
        TCFrameList* list;
    };
    std::vector<Placing> pending;
    // Frames that are gone or stand in no list are left out. The list is noted now because the
    // frame is taken out of it below and has to return to the same one.
    for (const TCUndoZOrderEntry& e : r->m_entries) {
        TCFrame* f = FindDocumentFrame(doc, e.frameId);
        if (f && f->GetOwnerList())
            pending.push_back({&e, f, f->GetOwnerList()});
    }
    if (pending.empty())
        return 0;
    InvalidateSelectedFrames(doc, selection);
    // All recorded frames leave their lists before the first is put back. Otherwise a predecessor
    // that is itself recorded could still stand at its edited place, and the frame put after it
    // would land wrongly.
    for (const Placing& p : pending) {
        p.list->RemoveFrame(p.frame);
        Select(selection, p.frame);
    }
    while (!pending.empty()) {
        // A frame waits while its recorded predecessor is still pending. Example: entries B after
        // A, and A after X, with X not recorded. B waits for A, A goes after X, then B goes after
        // A, giving X, A, B.
        auto waits = [&](const Placing& p) {
            return std::any_of(pending.begin(), pending.end(),
                [&](const Placing& q) { return q.entry->frameId == p.entry->previousId; });
        };
        auto next = std::find_if(pending.begin(), pending.end(), [&](const Placing& p) { return !waits(p); });
        // If every pending frame waits for another, the first is taken anyway, so the loop ends:
        // each round removes exactly one entry.
        if (next == pending.end())
            next = pending.begin();
        // An id of -1 says the frame was first in its list, so it goes to the head. The head is
        // also the fallback when the predecessor is gone or now stands in another list, because
        // InsertAfter needs a neighbour from the same list.
        TCFrame* previous = next->entry->previousId > 0 ? FindDocumentFrame(doc, next->entry->previousId) : nullptr;
        SetBehind(next->frame, next->entry->behind);
        if (previous && previous->GetOwnerList() == next->list)
            next->list->InsertAfter(previous, next->frame);
        else
            next->list->AddHead(next->frame);
        pending.erase(next);
    }
    InvalidateSelectedFrames(doc, selection);
    doc->SetModifiedMark(true);
    return 1;
}

// Selects every recorded frame still there; false when none is.
bool SelectRecorded(TCZelOp* op, TCUndoZOrderRecord* r, CZelDoc*& doc, TCSelectionSet*& selection)
{
    // The entries are selected in recorded order, which is the order the selection had at capture.
    // The four move routines walk the selection, so a redo depends on that order being kept.
    if (!CommonStart(op, r, doc, selection) || !GetBodyPage(doc, r->m_pageNumber))
        return false;
    for (const TCUndoZOrderEntry& e : r->m_entries)
        Select(selection, FindDocumentFrame(doc, e.frameId));
    return !selection->IsEmpty();
}

using Move = void (*)(TCZelOp&, TCSelectionSet*);
// Redo repeats the original operation on the recorded frames instead of storing a second order. It
// gives the first result again when the undo has put the old order back beforehand.
int RedoOrder(TCZelOp* op, TCUndoRecord* base, Move move)
{
    auto* r = dynamic_cast<TCUndoZOrderRecord*>(base);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    if (!SelectRecorded(op, r, doc, selection))
        return 0;
    move(*op, selection);
    doc->SetModifiedMark(true);
    return 1;
}

// Gives the list that the whole selection is moved within: the first frame's own list, or its
// page's anchored list when it stands in none. Null means an empty selection or a first frame with
// neither list nor page, and the move routines then do nothing.
TCFrameList* FirstList(TCSelectionSet* selection)
{
    TCFrame* first = selection ? selection->GetFirstFrame() : nullptr;
    if (!first)
        return nullptr;
    if (first->GetOwnerList())
        return first->GetOwnerList();
    return first->GetPage() ? first->GetPage()->GetAnchoredFrameList() : nullptr;
}

} // namespace

// Puts a set of frames at their recorded anchor positions and returns those whose key could be
// resolved and applied. A frame already in place on an untouched line is not in the result, so an
// empty result means no anchor changed by key. The moves hold pointers to keys, so the caller must
// not overwrite its entries until this has returned.
std::vector<TCFrame*> PutAnchorsAt(CZelDoc* doc, const std::vector<TCAnchorMove>& moves)
{
    struct Place {
        TCFrame* frame;
        TCLine* oldLine;
        int oldIndex;
        TCLine* line = nullptr;
        int index = 0;
    };
    // A frame already at its key's place stays put, unless another frame leaves or joins its line:
    // the keys give the places of all of them together, and a node left standing would shift.
    std::vector<Place> places;
    std::vector<const TCAnchorMove*> standing;
    std::set<const TCLine*> touched;
    for (const TCAnchorMove& m : moves) {
        TCPositionKey now;
        if (KeyOfAnchor(doc, m.frame, now) && SamePlace(now, *m.key)) {
            standing.push_back(&m);
            continue;
        }
        places.push_back({m.frame, m.frame->m_anchorLine, m.frame->m_anchorIndex});
        // Both the line a frame leaves and the line it is going to count as touched, since nodes
        // shift on both. The index found here is dropped: it was resolved with the old anchors
        // still in the text, and the key is resolved again once they are out.
        touched.insert(m.frame->m_anchorLine);
        TCLine* target = nullptr;
        int index = 0;
        if (Resolve(doc, *m.key, target, index, true))
            touched.insert(target);
    }
    // Frames that were right already are pulled in as well when their line is touched, so that all
    // anchors of that line are put back in one ordered pass.
    for (const TCAnchorMove* m : standing)
        if (touched.count(m->frame->m_anchorLine))
            places.push_back({m->frame, m->frame->m_anchorLine, m->frame->m_anchorIndex});
    // All anchors come out before any key is resolved or any anchor goes in, so that each key is
    // read against the same text, without the nodes of the other frames being moved.
    for (Place& p : places)
        p.frame->RemoveAnchor();
    std::vector<TCFrame*> moved;
    for (size_t i = 0; i < places.size(); ++i) {
        const TCPositionKey* key = nullptr;
        for (const TCAnchorMove& m : moves)
            if (m.frame == places[i].frame)
                key = m.key;
        // A key that no longer resolves sends the frame back to its old line. That line may be
        // shorter now that anchors have been removed, so the index is capped: old index 7 on a
        // line left with 5 nodes becomes 5. A frame that had no line stays without an anchor.
        // Neither case is reported as moved.
        if (!Resolve(doc, *key, places[i].line, places[i].index, true)) {
            places[i].line = places[i].oldLine;
            places[i].index = places[i].oldLine ? std::min(places[i].oldIndex, NodeCount(places[i].oldLine)) : 0;
        } else {
            moved.push_back(places[i].frame);
        }
    }
    // Each line's frames by ascending index.
    std::vector<bool> done(places.size(), false);
    for (size_t i = 0; i < places.size(); ++i) {
        if (done[i])
            continue;
        std::vector<size_t> same;
        for (size_t k = i; k < places.size(); ++k)
            if (!done[k] && places[k].line == places[i].line)
                same.push_back(k);
        // Going in by ascending index keeps the recorded numbers valid. With indexes 3 and 4 on
        // one line, 3 goes in first and 4 then lands right behind it; the other way round,
        // inserting at 3 would push the node at 4 on to 5. The stable sort keeps equal indexes in
        // the order of the list.
        std::stable_sort(same.begin(), same.end(), [&](size_t a, size_t b) { return places[a].index < places[b].index; });
        for (size_t k : same) {
            done[k] = true;
            // Only a frame that had no line before and whose key failed has none here; it is left
            // unanchored.
            if (places[k].line)
                places[k].frame->SetAnchor(places[k].line, places[k].index);
        }
    }
    return moved;
}


// Takes ownership of the record in each case, so callers hand over the result of a Create function
// and forget it. Nothing is kept while recording is off or during a replay, which would otherwise
// record its own changes.
void PushFrameRecord(TCZelOp& op, uint32_t action, TCUndoRecord* made)
{
    std::unique_ptr<TCUndoRecord> record(made);
    CZelDoc* doc = op.GetDocument();
    TCUndoManager* undo = doc ? doc->m_undoManager : nullptr;
    if (!undo || !undo->m_recording || TCUndoManager::IsReplaying())
        return;
    // A null record means the edit could not be described. The history is then cleared, because
    // the older steps would be replayed on a document that has changed without them knowing.
    if (!record || !undo->PushAction(action, record))
        undo->Clear();
}

// ---- 8293 ----

int TCUndoMoveFramesRecord::Capture(CZelDoc* doc, TCSelectionSet* selection, TCPage* fromPage, TCPage* toPage,
    int32_t dx, int32_t dy)
{
    // Must run before the frames move: the anchors and offsets read here are what the first replay
    // puts back, while dx and dy are the distance of the move itself. A frame without an anchor
    // gets an entry with only its id, and is replayed by distance alone.
    if (!doc || !selection || selection->IsEmpty() || !fromPage || !toPage)
        return 0;
    m_offsetX = dx;
    m_offsetY = dy;
    m_fromPage = int16_t(fromPage->m_pageNumber);
    m_toPage = int16_t(toPage->m_pageNumber);
    for (TCFrame* f : selection->GetFrames()) {
        TCUndoMoveFrameEntry e;
        e.frameId = f->m_id;
        if (KeyOfAnchor(doc, f, e.anchorKey)) {
            e.anchored = 1;
            e.offsetX = f->m_offsetX;
            e.offsetY = f->m_offsetY;
            // The two reference bits are stored as a small number from 0 to 3: a flag word with
            // 0x40000000 set and 0x20000000 clear gives 2. The replay shifts the number back by
            // the same 29 bits.
            e.referenceBits = uint8_t((f->m_flags & kReferenceBits) >> 29);
        }
        m_entries.push_back(e);
    }
    return 1;
}

TCUndoRecord* TCUndoManager::CreateMoveFramesRecord(CZelDoc* doc, TCSelectionSet* selection, TCPage* fromPage,
    TCPage* toPage, int32_t dx, int32_t dy)
{
    auto r = std::make_unique<TCUndoMoveFramesRecord>();
    return r->Capture(doc, selection, fromPage, toPage, dx, dy) ? r.release() : nullptr;
}

int TCUndoManager::ReplayMoveFrames(TCZelOp* op, TCUndoRecord* base)
{
    // Serves undo and redo alike, because each run turns the record round. A move by (10, -5) from
    // page 1 to page 2 is undone with (-10, 5) towards page 1; the pages are then swapped, so the
    // next run moves by (10, -5) towards page 2.
    auto* r = dynamic_cast<TCUndoMoveFramesRecord*>(base);
    CZelDoc* doc = DocOf(op);
    TCSelectionSet* selection = op ? op->GetSelection() : nullptr;
    // The from page is where the frames go in this run. Without that page nothing is replayed, and
    // the record and selection stay as they were.
    TCPage* dest = doc && r ? GetBodyPage(doc, r->m_fromPage) : nullptr;
    if (!r || !selection || !dest)
        return 0;
    EnterArrowMode(*op);
    selection->RemoveAll(false);
    // Entries and frames are paired by id: a frame gone takes only its own entry out of the walk.
    std::vector<std::pair<TCUndoMoveFrameEntry*, TCFrame*>> pairs;
    for (TCUndoMoveFrameEntry& e : r->m_entries) {
        TCFrame* f = FindDocumentFrame(doc, e.frameId);
        if (!f || selection->FindNode(f))
            continue;
        // The present anchor, offsets and reference bits are read before any frame is moved, since
        // moving one frame's anchor can shift the place of another's. They become the entry's
        // state at the end of the run.
        e.anchoredNow = KeyOfAnchor(doc, f, e.currentKey) ? 1 : 0;
        e.currentX = f->m_offsetX;
        e.currentY = f->m_offsetY;
        e.currentReferenceBits = uint8_t((f->m_flags & kReferenceBits) >> 29);
        selection->AddTail(f);
        pairs.emplace_back(&e, f);
    }
    if (pairs.empty())
        return 0;
    InvalidateSelectedFrames(doc, selection);
    r->m_offsetX = -r->m_offsetX;
    r->m_offsetY = -r->m_offsetY;
    const int32_t dx = r->m_offsetX, dy = r->m_offsetY;
    std::vector<TCFrameNotes> notes(pairs.size());
    std::vector<char> carriesNotes(pairs.size(), 0), pageChanged(pairs.size(), 0);
    std::vector<TCAnchorMove> anchors;
    for (size_t i = 0; i < pairs.size(); ++i) {
        auto [e, f] = pairs[i];
        // Only a frame that changes page has its notes taken out and its anchor removed before
        // SetPage; the notes are put back further down, after the anchor is in place again. Within
        // a page the anchor stays until PutAnchorsAt decides about it.
        pageChanged[i] = f->GetPage() != dest;
        carriesNotes[i] = pageChanged[i] && TakeOutFrameNotes(doc, f, notes[i]);
        if (pageChanged[i]) {
            f->RemoveAnchor();
            f->SetPage(dest, 5);
        }
        MoveOne(doc, dest, f, dx, dy);
        // The pointer leads into the record's entry, so anchorKey must stay untouched until
        // PutAnchorsAt has run.
        if (e->anchored)
            anchors.push_back({f, &e->anchorKey});
    }
    const std::vector<TCFrame*> reanchored = PutAnchorsAt(doc, anchors);
    for (size_t i = 0; i < pairs.size(); ++i) {
        auto [e, f] = pairs[i];
        const bool restored = std::find(reanchored.begin(), reanchored.end(), f) != reanchored.end();
        // A frame that changed page lost its anchor above. If it was recorded without one, or no
        // line could be found for it, it gets a new anchor at the caret.
        if (pageChanged[i] && !f->m_anchorLine)
            f->InsertAnchorAtCaret(1);
        // The offset is first worked out from the frame's new place, then replaced by the recorded
        // one where the recorded anchor applies. A frame that changed page and could not be
        // anchored by its key keeps the worked out offset, since the recorded one belongs to a
        // different anchor.
        f->UpdateRelativeOffset();
        if (e->anchored && (restored || !pageChanged[i])) {
            f->m_offsetX = e->offsetX;
            f->m_offsetY = e->offsetY;
            f->m_flags = (f->m_flags & ~kReferenceBits) | (uint32_t(e->referenceBits) << 29);
        }
        if (carriesNotes[i])
            PutBackFrameNotes(doc, f, notes[i]);
        // The entry now describes the state this replay left.
        e->anchored = e->anchoredNow;
        e->anchorKey = e->currentKey;
        e->offsetX = e->currentX;
        e->offsetY = e->currentY;
        e->referenceBits = e->currentReferenceBits;
    }
    ReflowAroundSelectedFrames(doc, selection);
    // The from page was laid out with the selected frames; the to page is the one they have just
    // left, and its text has to close up. This must come before the swap below, which exchanges
    // the two numbers.
    if (r->m_toPage != r->m_fromPage)
        if (TCPage* left = GetBodyPage(doc, r->m_toPage))
            ReflowPageText(doc, left);
    std::swap(r->m_fromPage, r->m_toPage);
    doc->SetModifiedMark(true);
    return 1;
}

// ---- 8401, 8402 ----

TCUndoRecord* TCUndoManager::CreateGroupRecord(TCFrame* group, const std::vector<uint16_t>& wrapSides)
{
    // Made after grouping, since it needs the id the group was given. Page 1 stands in for a group
    // without a page.
    if (!group)
        return nullptr;
    auto r = std::make_unique<TCUndoGroupRecord>();
    r->m_groupId = group->m_id;
    r->m_pageNumber = group->GetPage() ? group->GetPage()->m_pageNumber : 1;
    r->m_wrapSides = wrapSides;
    r->m_basis = group->m_basis;
    return r.release();
}

TCUndoRecord* TCUndoManager::CreateUngroupRecord(TCSelectionSet* selection)
{
    // Must be made while the groups still exist, because the member ids are read from their lists.
    // Selected frames that are not groups are passed over; if none is a group, the record has no
    // entries and both replays return 0.
    if (!selection || selection->IsEmpty())
        return nullptr;
    auto r = std::make_unique<TCUndoUngroupRecord>();
    for (TCFrame* g : selection->GetFrames()) {
        TCFrameList* members = g->m_type == TCFrame::kGroup ? g->GetGroupList() : nullptr;
        if (!members)
            continue;
        TCUndoUngroupEntry e;
        e.groupId = g->m_id;
        e.pageNumber = g->GetPage() ? g->GetPage()->m_pageNumber : 1;
        e.basis = g->m_basis;
        for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m))
            e.memberIds.push_back(m->m_id);
        r->m_entries.push_back(std::move(e));
    }
    return r.release();
}

// Has to be called before the frames are grouped: it reads each frame's predecessor, anchor and
// flags from the place it holds then. A previousId of -1 marks a frame that was first in its list
// or stood in none.
std::vector<TCUndoGroupMember> CaptureGroupMembers(CZelDoc* doc, TCSelectionSet* selection)
{
    std::vector<TCUndoGroupMember> out;
    if (!selection)
        return out;
    for (TCFrame* f : selection->GetFrames()) {
        TCUndoGroupMember m;
        m.frameId = f->m_id;
        TCFrame* previous = f->GetOwnerList() ? f->GetOwnerList()->GetPrev(f) : nullptr;
        m.previousId = previous ? previous->m_id : -1;
        m.anchored = KeyOfAnchor(doc, f, m.anchorKey) ? 1 : 0;
        m.offsetX = f->m_offsetX;
        m.offsetY = f->m_offsetY;
        m.flags = f->m_flags;
        out.push_back(m);
    }
    return out;
}

// The group's members back in the group's list in their recorded places, the group gone; the
// members are the selection.
static bool UngroupToRecordedState(TCZelOp* op, TCFrame* group, const std::vector<TCUndoGroupMember>& members)
{
    // Unlike DissolveGroups, this restores the exact earlier order, flags and anchors. It expects
    // op and its selection to be there, as UndoGroup has checked, and changes nothing when the
    // group has no list of its own or stands in none.
    CZelDoc* doc = DocOf(op);
    TCSelectionSet* selection = op->GetSelection();
    TCFrameList* owner = group->GetOwnerList();
    TCFrameList* list = group->GetGroupList();
    if (!owner || !list)
        return false;
    InvalidateFrameArea(doc, group);
    // The recorded members are matched with the frames in the group now, because the loop below
    // empties the group's list and this link would be lost.
    std::vector<std::pair<const TCUndoGroupMember*, TCFrame*>> pending;
    for (const TCUndoGroupMember& m : members)
        for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
            if (f->m_id == m.frameId)
                pending.emplace_back(&m, f);
    // Members the record does not know go where the group stood.
    while (TCFrame* f = list->GetFirst()) {
        list->RemoveFrame(f);
        // Each member is put in front of the group, so unrecorded members keep their order among
        // themselves at the group's old place. The group must still be in the list at this point,
        // as it marks the spot.
        owner->InsertBefore(group, f);
        f->SetPage(group->GetPage(), 0);
    }
    group->RemoveAnchor();
    owner->RemoveFrame(group);
    // The recorded members leave the list again so that they can be placed by predecessor, in the
    // same way as in RestoreOrder: a frame whose predecessor is still pending waits for it.
    for (auto& [m, f] : pending)
        owner->RemoveFrame(f);
    while (!pending.empty()) {
        auto waits = [&](const std::pair<const TCUndoGroupMember*, TCFrame*>& p) {
            return std::any_of(pending.begin(), pending.end(),
                [&](const auto& q) { return q.first->frameId == p.first->previousId; });
        };
        auto next = std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return !waits(p); });
        if (next == pending.end())
            next = pending.begin();
        TCFrame* previous = next->first->previousId > 0 ? FindDocumentFrame(doc, next->first->previousId) : nullptr;
        if (previous && previous->GetOwnerList() == owner)
            owner->InsertAfter(previous, next->second);
        else
            owner->AddHead(next->second);
        pending.erase(next);
    }
    // The group goes only after its members have left its list. The list pointer taken from it
    // must not be used from here on.
    group->Delete();
    std::vector<TCAnchorMove> anchors;
    for (const TCUndoGroupMember& m : members)
        if (TCFrame* f = FindDocumentFrame(doc, m.frameId)) {
            // All flags return to their recorded values except the selected bit, which keeps its
            // present state because it belongs to the selection of now and not to the recorded
            // one.
            f->m_flags = (m.flags & ~TCFrame::kFlagSelected) | (f->m_flags & TCFrame::kFlagSelected);
            f->m_offsetX = m.offsetX;
            f->m_offsetY = m.offsetY;
            if (m.anchored)
                anchors.push_back({f, &m.anchorKey});
            Select(selection, f);
        }
    PutAnchorsAt(doc, anchors);
    return true;
}

int TCUndoManager::UndoGroup(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoGroupRecord*>(base);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    if (!CommonStart(op, r, doc, selection))
        return 0;
    TCPage* page = GetBodyPage(doc, r->m_pageNumber);
    TCFrame* group = page ? FindDocumentFrame(doc, r->m_groupId) : nullptr;
    if (!group || group->m_type != TCFrame::kGroup)
        return 0;
    // DissolveGroups works on the selection, so the group is selected for it. The path with
    // recorded members empties the selection again, as UngroupToRecordedState selects the members
    // itself.
    selection->AddTail(group);
    // Read before the group is dissolved, since the frame and its flags are gone afterwards.
    bool hadWrap = (group->m_flags & frameflags::kWrapSide) != 0;
    if (!r->m_members.empty()) {
        selection->RemoveAll(false);
        if (!UngroupToRecordedState(op, group, r->m_members))
            return 0;
    } else if (DissolveGroups(*op, hadWrap) != 1) {
        return 0;
    }
    // The ids are collected anew from the frames now selected, in selection order; RedoGroup
    // groups exactly these.
    r->m_memberIds.clear();
    size_t i = 0;
    for (TCFrame* f : selection->GetFrames()) {
        // The wrap sides are matched by position: the first selected frame takes the first stored
        // side, and so on, with frames beyond the end of the array left alone. With recorded
        // members this is skipped, because their full flags have been restored already.
        if (r->m_members.empty() && i < r->m_wrapSides.size())
            f->m_flags = (f->m_flags & ~frameflags::kWrapSide) |
                         (uint32_t(r->m_wrapSides[i] & 3) << frameflags::kWrapShift);
        ++i;
        r->m_memberIds.push_back(f->m_id);
    }
    InvalidateSelectedFrames(doc, selection);
    if (hadWrap || selection->HasWrapSideSet())
        RebuildRunAroundArray(page);
    // The lines that lost the group's anchor and got the members' back are laid out again.
    ReflowPageText(doc, page);
    doc->SetModifiedMark(true);
    return 1;
}

// Groups the frames of the ids again and gives the group its old id.
static int Regroup(TCZelOp* op, const std::vector<int32_t>& memberIds, int32_t groupId, int basis)
{
    // Leaves the new group as the only selected frame; UndoUngroup picks it up from there. Ids
    // that no longer lead to a frame are dropped, and only when none is left does it give up. The
    // caller must make sure that op and its selection exist.
    CZelDoc* doc = DocOf(op);
    TCSelectionSet* selection = op->GetSelection();
    selection->RemoveAll(false);
    for (int32_t id : memberIds)
        Select(selection, FindDocumentFrame(doc, id));
    TCFrame* first = selection->GetFirstFrame();
    if (!first)
        return 0;
    // A negative basis means none was recorded, and the first member's is used.
    if (basis < 0)
        basis = first->m_basis;
    const int32_t counter = doc->m_nextFrameId;
    TCFrame* group = MakeGroupFrame(*op);
    if (!group)
        return 0;
    // The group takes its old id back; the fresh one it was given goes back to the counter.
    if (group->m_id == counter + 1 && doc->m_nextFrameId == counter + 1)
        doc->m_nextFrameId = counter;
    group->m_id = groupId;
    doc->m_nextFrameId = std::max(doc->m_nextFrameId, groupId);
    selection->RemoveAll(false);
    selection->AddTail(group);
    group->m_basis = uint8_t(basis);
    // The group needs an anchor before its offset can be worked out relative to it.
    group->InsertAnchorAtCaret(0);
    group->UpdateRelativeOffset();
    InvalidateFrameArea(doc, group);
    if (group->GetPage())
        ReflowPageText(doc, group->GetPage());
    return 1;
}

int TCUndoManager::RedoGroup(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoGroupRecord*>(base);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    // The member ids were written by UndoGroup, so the redo groups the frames as the undo left
    // them.
    if (!CommonStart(op, r, doc, selection) || !Regroup(op, r->m_memberIds, r->m_groupId, r->m_basis))
        return 0;
    doc->SetModifiedMark(true);
    return 1;
}

int TCUndoManager::RegroupEntry(TCZelOp* op, const TCUndoUngroupEntry& entry)
{
    // Carries out one entry for callers that have not gone through CommonStart, hence its own
    // checks and mode change.
    if (!op || !op->GetSelection())
        return 0;
    EnterArrowMode(*op);
    return Regroup(op, entry.memberIds, entry.groupId, entry.basis);
}

int TCUndoManager::UndoUngroup(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoUngroupRecord*>(base);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    if (!CommonStart(op, r, doc, selection))
        return 0;
    // Each regrouping replaces the selection with its own group, so the groups are gathered here
    // and selected together at the end. An entry whose members are all gone is skipped without
    // stopping the others.
    std::vector<TCFrame*> groups;
    for (const TCUndoUngroupEntry& e : r->m_entries)
        if (RegroupEntry(op, e))
            groups.push_back(selection->GetFirstFrame());
    // Every group made again is the selection.
    selection->RemoveAll(false);
    for (TCFrame* g : groups)
        Select(selection, g);
    if (groups.empty())
        return 0;
    doc->SetModifiedMark(true);
    return 1;
}

int TCUndoManager::RedoUngroup(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoUngroupRecord*>(base);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    if (!CommonStart(op, r, doc, selection) || r->m_entries.empty())
        return 0;
    // Finding the groups by id works after an undo because Regroup gave them their recorded ids
    // back.
    for (const TCUndoUngroupEntry& e : r->m_entries)
        Select(selection, FindDocumentFrame(doc, e.groupId));
    if (selection->IsEmpty())
        return 0;
    // Comes back from DissolveGroups and decides whether the page's wrap data and text have to be
    // rebuilt.
    bool hadWrap = false;
    if (DissolveGroups(*op, hadWrap) != 1)
        return 0;
    InvalidateSelectedFrames(doc, selection);
    TCPage* page = GetBodyPage(doc, r->m_entries.front().pageNumber);
    if (hadWrap && page) {
        RebuildRunAroundArray(page);
        ReflowPageText(doc, page);
    }
    doc->SetModifiedMark(true);
    return 1;
}

// ---- 8403-8406 ----

TCUndoRecord* TCUndoManager::CreateZOrderRecord(TCSelectionSet* selection)
{
    // To be made before the order changes. Each entry names the frame directly before it in its
    // list, or -1 for the first, which is enough for RestoreOrder to rebuild the places without
    // storing the whole list.
    TCFrame* first = selection ? selection->GetFirstFrame() : nullptr;
    if (!first)
        return nullptr;
    auto r = std::make_unique<TCUndoZOrderRecord>();
    r->m_pageNumber = first->GetPage() ? first->GetPage()->m_pageNumber : 1;
    for (TCFrame* f : selection->GetFrames()) {
        TCFrameList* list = f->GetOwnerList();
        TCFrame* previous = list ? list->GetPrev(f) : nullptr;
        r->m_entries.push_back({f->m_id, previous ? previous->m_id : -1, Behind(f)});
    }
    return r.release();
}

void TCUndoZOrderRecord::MoveToTop(TCZelOp& op, TCSelectionSet* selection)
{
    TCFrameList* list = FirstList(selection);
    if (!list)
        return;
    // The frames are taken out of whatever lists they stand in before the first is added, and all
    // of them end up in the first frame's list.
    const std::vector<TCFrame*> frames = selection->GetFrames();
    for (TCFrame* f : frames)
        if (f->GetOwnerList())
            f->GetOwnerList()->RemoveFrame(f);
    for (TCFrame* f : frames) {
        SetBehind(f, false);
        list->AddFrame(f, TCFrame::kNoZOrder);
    }
    InvalidateSelectedFrames(op.GetDocument(), selection);
}

void TCUndoZOrderRecord::MoveToBottom(TCZelOp& op, TCSelectionSet* selection)
{
    TCFrameList* list = FirstList(selection);
    if (!list)
        return;
    const std::vector<TCFrame*> frames = selection->GetFrames();
    for (TCFrame* f : frames)
        if (f->GetOwnerList())
            f->GetOwnerList()->RemoveFrame(f);
    // Each frame goes in front of the one added before it: a selection A, B gives a list starting
    // B, A.
    for (TCFrame* f : frames) {
        SetBehind(f, true);
        list->AddHead(f);
    }
    InvalidateSelectedFrames(op.GetDocument(), selection);
}

void TCUndoZOrderRecord::MoveUpOne(TCZelOp& op, TCSelectionSet* selection)
{
    if (!FirstList(selection))
        return;
    bool changed = false;
    // Walks the selection forwards; moving frames in their list does not disturb this walk, which
    // follows the selection's own nodes. Example with the list A, B, C and A, B selected: A is
    // followed by the next selected frame and stays, then B goes after C if FindOverlapAbove gives
    // C, leaving A, C, B.
    for (TCSelectionNode* n = selection->GetHead(); n; n = selection->GetNext(n)) {
        TCFrame* f = n->m_frame;
        TCFrameList* list = f ? f->GetOwnerList() : nullptr;
        if (!list)
            continue;
        TCSelectionNode* nextNode = selection->GetNext(n);
        TCFrame* next = nextNode ? nextNode->m_frame : nullptr;
        // The last frame of the list cannot go higher within it, so the only step left is from
        // behind the text to in front of it.
        if (list->GetLast() == f) {
            if (Behind(f)) {
                SetBehind(f, false);
                changed = true;
            }
        } else if (list->GetNext(f) != next || !next) {
            if (TCFrame* target = FindOverlapAbove(list, f)) {
                // When the target is the frame itself the list stays as it is, but the step still
                // counts as a change and the frames are redrawn.
                if (target != f) {
                    list->RemoveFrame(f);
                    list->InsertAfter(target, f);
                }
                changed = true;
            }
        }
    }
    if (changed)
        InvalidateSelectedFrames(op.GetDocument(), selection);
}

void TCUndoZOrderRecord::MoveDownOne(TCZelOp& op, TCSelectionSet* selection)
{
    if (!FirstList(selection))
        return;
    bool changed = false;
    // The mirror of MoveUpOne, walked from the end of the selection. A frame whose list
    // predecessor is the selected frame before it stays where it is.
    for (TCSelectionNode* n = selection->GetLast(); n; n = selection->GetPrev(n)) {
        TCFrame* f = n->m_frame;
        TCFrameList* list = f ? f->GetOwnerList() : nullptr;
        if (!list)
            continue;
        TCSelectionNode* prevNode = selection->GetPrev(n);
        TCFrame* prev = prevNode ? prevNode->m_frame : nullptr;
        if (TCFrame* before = list->GetPrev(f)) {
            if (before == prev)
                continue;
            if (TCFrame* target = FindOverlapBelow(list, f)) {
                if (target != f) {
                    list->RemoveFrame(f);
                    list->InsertBefore(target, f);
                }
                changed = true;
            }
        } else if (!Behind(f)) {
            // A frame that is first already has no lower place in the list, so its step is to go
            // behind the text; it returns to the head with the bit set.
            list->RemoveFrame(f);
            SetBehind(f, true);
            list->AddHead(f);
            changed = true;
        }
    }
    if (changed)
        InvalidateSelectedFrames(op.GetDocument(), selection);
}

// Every undo of the order puts the recorded places and layers back (one place up or down is not
// undone by the opposite step: that stops at overlapping frames, not at the old place).
int TCUndoManager::UndoBringToFront(TCZelOp* op, TCUndoRecord* base)
{
    return RestoreOrder(op, dynamic_cast<TCUndoZOrderRecord*>(base));
}
int TCUndoManager::UndoSendToBack(TCZelOp* op, TCUndoRecord* base)
{
    return RestoreOrder(op, dynamic_cast<TCUndoZOrderRecord*>(base));
}
int TCUndoManager::UndoBringForward(TCZelOp* op, TCUndoRecord* base)
{
    return RestoreOrder(op, dynamic_cast<TCUndoZOrderRecord*>(base));
}
int TCUndoManager::UndoSendBackward(TCZelOp* op, TCUndoRecord* base)
{
    return RestoreOrder(op, dynamic_cast<TCUndoZOrderRecord*>(base));
}
int TCUndoManager::RedoBringToFront(TCZelOp* op, TCUndoRecord* base)
{
    return RedoOrder(op, base, &TCUndoZOrderRecord::MoveToTop);
}
int TCUndoManager::RedoSendToBack(TCZelOp* op, TCUndoRecord* base)
{
    return RedoOrder(op, base, &TCUndoZOrderRecord::MoveToBottom);
}
int TCUndoManager::RedoBringForward(TCZelOp* op, TCUndoRecord* base)
{
    return RedoOrder(op, base, &TCUndoZOrderRecord::MoveUpOne);
}
int TCUndoManager::RedoSendBackward(TCZelOp* op, TCUndoRecord* base)
{
    return RedoOrder(op, base, &TCUndoZOrderRecord::MoveDownOne);
}

// ---- 8480, 8481 ----

TCUndoRecord* TCUndoManager::CreateAlignRecord(CZelDoc* doc, TCSelectionSet* selection)
{
    if (!selection || selection->IsEmpty())
        return nullptr;
    auto r = std::make_unique<TCUndoAlignRecord>();
    for (TCFrame* f : selection->GetFrames()) {
        // A locked frame gets no entry, so a replay does not touch it.
        if (f->m_flags & TCFrame::kFlagLocked)
            continue;
        TCUndoAlignEntry e;
        e.rect = f->m_rect;
        e.frameId = f->m_id;
        e.anchored = KeyOfAnchor(doc, f, e.anchorKey) ? 1 : 0;
        e.offsetX = f->m_offsetX;
        e.offsetY = f->m_offsetY;
        r->m_entries.push_back(e);
    }
    // Only locked frames: nothing would change, and a record without entries cannot be replayed.
    if (r->m_entries.empty())
        return nullptr;
    return r.release();
}

// With sizes the frame takes the whole recorded rectangle; without, it only moves so that its top
// left corner matches. Each entry is exchanged with the state found before the change, so the next
// replay goes the other way. Entries of frames that are gone or have no page stay as they are.
int TCUndoManager::ReplayAlign(TCZelOp* op, TCUndoRecord* base, bool sizes)
{
    auto* r = dynamic_cast<TCUndoAlignRecord*>(base);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    if (!CommonStart(op, r, doc, selection))
        return 0;
    TCPage* touched = nullptr;
    bool anchorMoved = false;
    struct Kept {
        TCFrame* frame;
        // Refers to the record's own entry, which is safe to hold only because the entries vector
        // does not grow or shrink during the replay.
        TCUndoAlignEntry& entry;
        TCUndoAlignEntry now;
    };
    std::vector<Kept> kept;
    for (TCUndoAlignEntry& e : r->m_entries) {
        TCFrame* f = FindDocumentFrame(doc, e.frameId);
        TCPage* page = f ? f->GetPage() : nullptr;
        if (!page)
            continue;
        touched = touched ? touched : page;
        // The present state is taken in full before the frame is changed, but written to the entry
        // only after the anchors are placed.
        TCUndoAlignEntry now;
        now.rect = f->m_rect;
        now.frameId = f->m_id;
        now.anchored = KeyOfAnchor(doc, f, now.anchorKey) ? 1 : 0;
        now.offsetX = f->m_offsetX;
        now.offsetY = f->m_offsetY;
        InvalidateFrameArea(doc, f);
        // Position example: recorded left 100 and present left 140 give a move of -40; the entry
        // then holds 140 for the next replay.
        if (sizes)
            ResizeFrame(doc, page, f, e.rect);
        else
            MoveFrameToPage(doc, page, f, e.rect.left - f->m_rect.left, e.rect.top - f->m_rect.top, true);
        InvalidateFrameArea(doc, f);
        // Position alignment leaves the size as it is now.
        if (!sizes)
            now.rect = TRect{now.rect.left, now.rect.top, now.rect.left + f->m_rect.Width(),
                             now.rect.top + f->m_rect.Height()};
        kept.push_back({f, e, now});
        Select(selection, f);
    }
    std::vector<TCAnchorMove> anchors;
    for (Kept& k : kept)
        if (k.entry.anchored)
            anchors.push_back({k.frame, &k.entry.anchorKey});
    anchorMoved = !PutAnchorsAt(doc, anchors).empty();
    for (Kept& k : kept) {
        // The recorded offsets are set after the anchors, as they are relative to them. Only then
        // is the entry overwritten, because the anchor list points at its key until PutAnchorsAt
        // is done.
        if (k.entry.anchored) {
            k.frame->m_offsetX = k.entry.offsetX;
            k.frame->m_offsetY = k.entry.offsetY;
        }
        k.entry = k.now;
    }
    if (selection->IsEmpty())
        return 0;
    // A wrapping frame changes the space for text, so the wrap data is rebuilt before the layout.
    // Without wrapping, layout is needed only if an anchor moved in the text.
    if (touched && selection->HasWrapSideSet()) {
        RebuildRunAroundArray(touched);
        ReflowPageText(doc, touched);
    } else if (touched && anchorMoved) {
        ReflowPageText(doc, touched);
    }
    doc->SetModifiedMark(true);
    return 1;
}

// ---- 8294 ----

namespace {

constexpr uint32_t kFlagAutomaticHeight = 0x2000;

void AddEntry(CZelDoc* doc, TCFrame* f, bool member, TCUndoResizeFramesRecord* r)
{
    // Calls itself through AddGroupMemberGeometry for a group, nested groups included. The group's
    // own entry is added last, so members stand before their group in the record and are replayed
    // first. Picture geometry is stored only for frames that are not members.
    auto e = std::make_unique<TCUndoFrameSizeEntry>();
    e->Capture(doc, f);
    e->m_groupMember = member ? 1 : 0;
    if (!member && (f->m_flags & TCFrame::kFlagPicture))
        if (TCUndoFrameGeometry* g = TCUndoManager::CaptureFrameGeometry(f)) {
            e->m_pictureGeometry = std::make_unique<TCUndoFrameGeometryList>();
            e->m_pictureGeometry->m_snapshots.emplace_back(g);
        }
    if (f->m_type == TCFrame::kGroup)
        TCUndoManager::AddGroupMemberGeometry(doc, f->GetGroupList(), r);
    r->m_entries.push_back(std::move(e));
}

} // namespace

// Defined here, where the types held by the entry's std::unique_ptr members are complete, as their
// deletion requires.
TCUndoFrameSizeEntry::TCUndoFrameSizeEntry() = default;
TCUndoFrameSizeEntry::~TCUndoFrameSizeEntry() = default;

// To be called before the resize. For a table this has a side effect: the table is made the table
// manager's selected one, because the geometry is captured through the manager.
int TCUndoFrameSizeEntry::Capture(CZelDoc* doc, TCFrame* frame)
{
    m_frameId = frame->m_id;
    m_rect = frame->m_rect;
    frame->GetCorners(m_corners);
    m_offsetX = frame->m_offsetX;
    m_offsetY = frame->m_offsetY;
    m_anchored = KeyOfAnchor(doc, frame, m_anchorKey) ? 1 : 0;
    m_sizeFlag = (frame->m_flags & kFlagAutomaticHeight) ? 1 : 0;
    // A copy the file cannot tell from the original (the class copy loses the mirror state).
    m_drawingCopy = CopyDrawingObject(frame);
    if (frame->m_type == TCFrame::kTable && UndoServices().captureTableGeometry && doc && doc->GetTableManager())
        if (auto* table = dynamic_cast<CTable*>(frame->GetContent())) {
            doc->GetTableManager()->SelectTable(table);
            m_tableGeometry = UndoServices().captureTableGeometry(*doc->GetTableManager());
        }
    return 1;
}

void TCUndoFrameSizeEntry::SwapWithFrame(CZelDoc*, TCFrame* frame, TCTableManager* tables)
{
    // Exchanges the stored size with the frame's, so calling it twice restores the start: a frame
    // 300 wide with 200 recorded becomes 200 wide and the entry then holds 300. The anchor and its
    // key are left out; ReplayResizeFrames handles them.
    const TRect rect = frame->m_rect;
    TPoint corners[4];
    frame->GetCorners(corners);
    const int32_t offsetX = frame->m_offsetX, offsetY = frame->m_offsetY;
    auto* table = frame->m_type == TCFrame::kTable ? dynamic_cast<CTable*>(frame->GetContent()) : nullptr;
    const TCUndoServices& svc = UndoServices();
    if (table && m_tableGeometry && tables && svc.captureTableGeometry && svc.restoreTableGeometry) {
        // The cells go back where they were; the snapshot of now serves the next replay.
        tables->SelectTable(table);
        std::unique_ptr<TCUndoTableGeometry> now = svc.captureTableGeometry(*tables);
        svc.restoreTableGeometry(*tables, *m_tableGeometry);
        m_tableGeometry = std::move(now);
    } else if (frame->m_type == TCFrame::kTable) {
        // Without a table snapshot, or without the services to use it, the cells are scaled to the
        // recorded rectangle instead of being put back one by one.
        ScaleTableCells(frame, m_rect, 1, tables);
    } else {
        frame->SetFrameRect(m_rect, false);
    }
    // Set after the rectangle, so that the recorded corners stand whatever the resizing did to
    // them. The old corners were read at the top and go into the entry.
    frame->SetCorners(m_corners);
    std::copy(corners, corners + 4, m_corners);
    frame->m_offsetX = m_offsetX;
    frame->m_offsetY = m_offsetY;
    // The flag is read before it is overwritten, as the entry needs its old value for the next
    // replay.
    const bool sized = (frame->m_flags & kFlagAutomaticHeight) != 0;
    frame->m_flags = m_sizeFlag ? frame->m_flags | kFlagAutomaticHeight : frame->m_flags & ~kFlagAutomaticHeight;
    m_sizeFlag = sized ? 1 : 0;
    m_rect = rect;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    // Ownership changes hands both ways: the frame takes the stored copy and the entry keeps the
    // content it had. With no copy or no content, nothing is exchanged.
    if (m_drawingCopy && frame->GetContent()) {
        std::unique_ptr<TCFrameContent> current = frame->TakeContent();
        frame->SetContent(std::move(m_drawingCopy));
        m_drawingCopy = std::move(current);
    }
}

TCUndoRecord* TCUndoManager::CreateResizeFramesRecord(CZelDoc* doc, const std::vector<TCFrame*>& frames)
{
    // Null entries in the vector are skipped. Null comes back when nothing could be recorded,
    // which the callers that push records treat as a reason to clear the history.
    if (!doc || frames.empty())
        return nullptr;
    auto r = std::make_unique<TCUndoResizeFramesRecord>();
    for (TCFrame* f : frames)
        if (f)
            AddEntry(doc, f, false, r.get());
    if (r->m_entries.empty())
        return nullptr;
    return r.release();
}

TCUndoRecord* TCUndoManager::CreateResizeFramesRecord(CZelDoc* doc, TCSelectionSet* selection)
{
    if (!selection)
        return nullptr;
    return CreateResizeFramesRecord(doc, selection->GetFrames());
}

void TCUndoManager::AddGroupMemberGeometry(CZelDoc* doc, TCFrameList* members, TCUndoResizeFramesRecord* record)
{
    for (TCFrame* m = members ? members->GetFirst() : nullptr; m; m = members->GetNext(m))
        AddEntry(doc, m, true, record);
}

int TCUndoManager::ReplayResizeFrames(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoResizeFramesRecord*>(base);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    if (!CommonStart(op, r, doc, selection) || r->m_entries.empty())
        return 0;
    std::vector<TCAnchorMove> anchors;
    std::vector<TCPositionKey> nowKeys;
    // Starts with the stored keys, so that entries of missing frames get their own key written
    // back unchanged in the final loop.
    for (const auto& e : r->m_entries)
        nowKeys.push_back(e->m_anchorKey);
    for (size_t i = 0; i < r->m_entries.size(); ++i) {
        TCUndoFrameSizeEntry& e = *r->m_entries[i];
        // A frame that left the document since: its entry stays for a later replay.
        TCFrame* f = FindDocumentFrame(doc, e.m_frameId);
        if (!f)
            continue;
        // Group members are replayed but not selected; the selection holds only the frames that
        // were resized directly.
        if (!e.m_groupMember) {
            Select(selection, f);
            InvalidateFrameArea(doc, f);
        }
        TCPositionKey now;
        // The present anchor and the recorded anchored state are both saved here, before the entry
        // is given its new values.
        const int32_t anchoredNow = KeyOfAnchor(doc, f, now) ? 1 : 0;
        const int32_t anchored = e.m_anchored;
        e.SwapWithFrame(doc, f, op->GetTableManager());
        // The text is laid out again to fit the restored size.
        if (f->IsTextBearing() && f->GetLineList())
            ReflowFrame(doc, f);
        if (!e.m_groupMember) {
            if (e.m_pictureGeometry && (f->m_flags & TCFrame::kFlagPicture))
                ReplayFrameGeometryList(op, e.m_pictureGeometry.get(), 0);
            InvalidateFrameArea(doc, f);
        }
        // A layout step may have anchored the frame elsewhere since: the recorded anchor comes back.
        if (anchored && !(anchoredNow && SamePlace(now, e.m_anchorKey))) {
            nowKeys[i] = now;
            anchors.push_back({f, &e.m_anchorKey});
        } else {
            nowKeys[i] = now;
        }
        e.m_anchored = anchoredNow;
    }
    if (selection->IsEmpty())
        return 0;
    const bool anchorMoved = !PutAnchorsAt(doc, anchors).empty();
    // The keys are exchanged only now, since the anchor list pointed at the entries' keys while
    // PutAnchorsAt was using them.
    for (size_t i = 0; i < r->m_entries.size(); ++i)
        r->m_entries[i]->m_anchorKey = nowKeys[i];
    TCFrame* first = selection->GetFirstFrame();
    // A first frame that is not floating takes part in the text line, so the caret goes to its
    // anchor and the text around it is laid out.
    if (first && !first->IsFloating() && first->m_anchorLine) {
        if (TCCaret* caret = CaretOf(op))
            caret->SetPosition(first->m_anchorLine, first->m_anchorIndex, TCCaret::kObjects);
        ReflowAroundFrame(doc, first, false);
    }
    if (anchorMoved)
        if (TCPage* page = first ? first->GetPage() : nullptr)
            ReflowPageText(doc, page);
    ReflowAroundSelectedFrames(doc, selection);
    doc->SetModifiedMark(true);
    return 1;
}

// Must be called before the frame is resized. The recording checks come before the record is
// built, because building it copies the content and may change the selected table. As in
// PushFrameRecord, a record that cannot be made or pushed clears the history.
void RecordFrameResize(CZelDoc* doc, TCFrame* frame)
{
    TCUndoManager* undo = doc ? doc->m_undoManager : nullptr;
    if (!undo || !undo->m_recording || TCUndoManager::IsReplaying() || !frame)
        return;
    std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateResizeFramesRecord(doc, std::vector<TCFrame*>{frame}));
    if (!record || !undo->PushAction(undo::kResizeFrames, record))
        undo->Clear();
}

// ---- 8553 ----

TCUndoRecord* TCUndoManager::CreateVerticalAlignRecord() { return new TCUndoVerticalAlignRecord; }

int TCUndoManager::ReplayVerticalAlign(TCZelOp* op, TCUndoRecord* base)
{
    // Leaves the selection and the mode alone, unlike the other replays. Missing frames keep their
    // entry for a later run.
    auto* r = dynamic_cast<TCUndoVerticalAlignRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc)
        return 0;
    for (TCUndoVerticalAlignEntry& e : r->m_entries) {
        TCFrame* f = FindDocumentFrame(doc, e.frameId);
        if (!f)
            continue;
        // The alignment sits in bits 2 and 3 of the flags. With flags 0x05 and a recorded 2, the
        // present value is 1, the flags become 0x01 | 0x08 = 0x09, and the entry holds 1 for the
        // next replay.
        const int32_t now = int32_t((f->m_flags >> 2) & 3);
        f->m_flags = (f->m_flags & ~0x0Cu) | (uint32_t(e.alignment & 3) << 2);
        e.alignment = now;
        if (f->m_type != TCFrame::kBodyText) {
            ReflowFrame(doc, f);
            InvalidateFrameArea(doc, f);
        }
    }
    // The text under a text caret may have shifted with the alignment, so the caret is shown again
    // at its new place.
    if (TCCaret* caret = CaretOf(op); caret && caret->m_mode == TCCaret::kText)
        caret->ShowCaret();
    doc->SetModifiedMark(true);
    return 1;
}
