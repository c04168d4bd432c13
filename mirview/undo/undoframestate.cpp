/*
 * Captures the state of frames before a command changes them (geometry, anchors, drawing objects,
 * graphic attributes, single drawing values, or a whole replaced frame) and replays it. Undo and
 * redo share one replay routine per record, because a replay exchanges: it captures the live
 * state, writes the saved one into the frame and leaves the live one in the record for the next
 * call. Records name frames by id and look them up at replay time. The swap record alone owns a
 * real frame instead of copies. After the exchange the replays select the frames and mark the
 * document modified, and those that can affect the layout reflow the text.
 */
#include "undo/undoframestate.h"

#include <algorithm>

#include "caret/selectionset.h"
#include "drawing/drawobj.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "drawing/linker.h"
#include "layout/textwrap.h"
#include "model/framelist.h"
#include "model/page.h"
#include "shapes/template.h"
#include "undo/undo_p.h"
#include "undo/undoframeedits.h"
#include "undo/undomanager.h"
#include "view/frameupkeep.h"

using namespace undo_p;

namespace {

// Relies on the numeric order of the type constants: a type added between kLine and kPie counts as
// a drawing frame.
bool IsDrawingFrame(int type)
{
    return (type >= TCFrame::kLine && type <= TCFrame::kPie) || type == TCFrame::kConnector || type == TCFrame::kTextArt;
}

// Frames whose graphic-attribute object (or its absence) a record exchanges: all but drawing
// frames (theirs is the drawing object), groups and tables.
bool HasAttributeSlot(int type)
{
    return !IsDrawingFrame(type) && type != TCFrame::kGroup && type != TCFrame::kTable;
}


// Null for no frame and for a frame whose attributes are not an auto-shape; such a frame keeps no
// list of connectors to update.
TCTemplate* ShapeOf(TCFrame* f) { return f ? dynamic_cast<TCTemplate*>(f->GetGrapAtt()) : nullptr; }

// A connector's ends whose attached frame differs between its saved and live objects let go of the
// live frame and are listed again by the saved one.
void RelinkConnectorEnds(CZelDoc* doc, TCFrame* connector, const TCLinker* live, const TCLinker* saved)
{
    // An id of 0 means a free end. If the live end sits on frame 12 and the saved one on frame 30,
    // the shape of 12 drops the connector and the shape of 30 lists it with the saved side. A
    // frame that is gone or has no shape is passed over.
    const auto relink = [&](int32_t liveId, int32_t savedId, int32_t savedSide) {
        if (liveId == savedId)
            return;
        if (TCTemplate* shape = liveId ? ShapeOf(FindDocumentFrame(doc, liveId)) : nullptr)
            shape->DetachConnector(connector->m_id);
        if (TCTemplate* shape = savedId ? ShapeOf(FindDocumentFrame(doc, savedId)) : nullptr)
            shape->AddAttachment(connector->m_id, savedSide);
    };
    relink(live->m_startFrameId, saved->m_startFrameId, saved->m_startSide);
    relink(live->m_endFrameId, saved->m_endFrameId, saved->m_endSide);
}

template <class Record>
Record* EntriesOf(TCUndoRecord* base)
{
    // A record of the wrong class and one without entries both give null. The replays pass that
    // null to CommonStart and rely on it to refuse, since they read the entries straight
    // afterwards.
    auto* r = dynamic_cast<Record*>(base);
    return r && !r->m_entries.empty() ? r : nullptr;
}

// A copy of a drawing object or auto-shape that the file could not tell from the original: the
// class's copy operation leaves some stored fields behind (the mirror state, a connector's stub
// offsets), so the copy takes the original's stored record as well. The plain copy when the record
// does not read back.
std::unique_ptr<TCDrawObj> StoredCopy(const TCDrawObj& source)
{
    std::unique_ptr<TCDrawObj> copy = source.Clone();
    if (!copy)
        return nullptr;
    // Set on the plain copy as well, because that is what the caller gets if reading back fails.
    copy->m_mirrored = source.m_mirrored;
    fw::MemFile out;
    {
        // Serialize works in both directions and so is not const; with a storing archive it is
        // used here to write. The archive is closed before the bytes are taken, so that nothing
        // remains in its buffer.
        fw::Archive ar(&out, fw::Archive::Store);
        const_cast<TCDrawObj&>(source).Serialize(ar);
        ar.Close();
    }
    // The record is read into a second clone. If loading throws half-way, that one is discarded
    // and the untouched first copy is returned.
    std::unique_ptr<TCDrawObj> read = source.Clone();
    fw::MemFile in(out.Bytes());
    fw::Archive ar(&in, fw::Archive::Load);
    try {
        read->Serialize(ar);
    } catch (const fw::UserException&) {
        return copy;
    }
    read->m_mirrored = source.m_mirrored;
    return read;
}

} // namespace

// Null when the frame is not a drawing frame or has no drawing object. The replays take a null
// copy to mean that the frame's content is to be left alone.
std::unique_ptr<TCFrameContent> CopyDrawingObject(TCFrame* frame)
{
    if (!frame || !IsDrawingFrame(frame->m_type))
        return nullptr;
    auto* obj = dynamic_cast<TCDrawObj*>(frame->GetContent());
    if (!obj)
        return nullptr;
    std::unique_ptr<TCDrawObj> copy = StoredCopy(*obj);
    return copy;
}

std::unique_ptr<TCGrapAtt> CopyGraphicAttributes(const TCGrapAtt* attributes)
{
    // No attributes is a state of its own: the null is stored and later put back as the absence of
    // an object.
    if (!attributes)
        return nullptr;
    // Tested first, because an auto-shape is also a TCGrapAtt, and copying it into a plain one
    // would lose everything that makes it a shape.
    if (auto* shape = dynamic_cast<const TCDrawObj*>(attributes))
        return StoredCopy(*shape);
    auto copy = std::make_unique<TCGrapAtt>();
    copy->CopyFrom(*attributes);
    return copy;
}

// ---- 8487, 8497, 8550 ----

TCUndoFrameCopyEntry::TCUndoFrameCopyEntry() = default;
TCUndoFrameCopyEntry::~TCUndoFrameCopyEntry() = default;

// Serves twice: for the saved state when the record is made, and for the live state during a
// replay, so both sides of the exchange cover the same fields.
void TCUndoFrameCopyEntry::Capture(CZelDoc* doc, TCFrame* frame)
{
    m_frameId = frame->m_id;
    m_rect = frame->m_rect;
    frame->GetCorners(m_corners);
    m_angle = frame->m_angle;
    m_offsetX = frame->m_offsetX;
    m_offsetY = frame->m_offsetY;
    m_anchored = KeyOfAnchor(doc, frame, m_anchorKey) ? 1 : 0;
    m_drawingCopy = CopyDrawingObject(frame);
    // Kept apart from the copy, so that a frame with a slot but no attribute object (1 and null)
    // differs from a frame without a slot (0 and null).
    m_hasAttributes = HasAttributeSlot(frame->m_type) ? 1 : 0;
    m_attributesCopy = m_hasAttributes ? CopyGraphicAttributes(frame->GetGrapAtt()) : nullptr;
}

// The record owns the entry. The returned pointer stays good while further entries are added,
// since the list holds pointers and not the entries themselves.
TCUndoFrameCopyEntry* TCUndoFrameCopyRecord::AddFrame(CZelDoc* doc, TCFrame* frame, int topLevel)
{
    auto e = std::make_unique<TCUndoFrameCopyEntry>();
    e->Capture(doc, frame);
    e->m_topLevel = topLevel;
    m_entries.push_back(std::move(e));
    return m_entries.back().get();
}

// Goes down through nested groups, entering a group before its members. Members get topLevel 0: a
// replay restores them but does not select them, as the group stands for them.
void TCUndoFrameCopyRecord::AddGroupMembers(CZelDoc* doc, TCFrame* group)
{
    // The result is not used; the call is made for its effect on the group before its member list
    // is asked for.
    group->GetContent();
    TCFrameList* members = group->GetGroupList();
    for (TCFrame* m = members ? members->GetFirst() : nullptr; m; m = members->GetNext(m)) {
        AddFrame(doc, m, 0);
        if (m->m_type == TCFrame::kGroup)
            AddGroupMembers(doc, m);
    }
}

void TCUndoFrameCopyRecord::AddSelectedFrames(CZelDoc* doc, TCSelectionSet* selection)
{
    for (TCFrame* f : selection->GetFrames()) {
        AddFrame(doc, f, 1);
        if (f->m_type == TCFrame::kGroup)
            AddGroupMembers(doc, f);
    }
}

// The caller owns the returned record. The value goes to the frame's own entry and not to the
// members of a group; the replay uses it as the tool state to set when the frame is a connector.
TCUndoRecord* TCUndoManager::CreateFrameCopyRecord(CZelDoc* doc, TCFrame* frame, int value)
{
    if (!doc || !frame)
        return nullptr;
    auto r = std::make_unique<TCUndoFrameCopyRecord>();
    r->AddFrame(doc, frame, 1)->m_value = value;
    if (frame->m_type == TCFrame::kGroup)
        r->AddGroupMembers(doc, frame);
    return r.release();
}

TCUndoRecord* TCUndoManager::CreateSelectionCopyRecord(CZelDoc* doc, TCSelectionSet* selection)
{
    if (!doc || !selection || selection->IsEmpty())
        return nullptr;
    auto r = std::make_unique<TCUndoFrameCopyRecord>();
    r->AddSelectedFrames(doc, selection);
    return r->m_entries.empty() ? nullptr : r.release();
}

// Works in three passes: select the top-level frames, exchange each entry with its frame, then
// move the anchors together. Entries whose frame is gone are skipped and keep their saved state.
int TCUndoManager::ReplayFrameCopy(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = EntriesOf<TCUndoFrameCopyRecord>(base);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    if (!CommonStart(op, r, doc, selection))
        return 0;
    for (const auto& e : r->m_entries)
        if (e->m_topLevel)
            Select(selection, FindDocumentFrame(doc, e->m_frameId));
    // None of the top-level frames exists any more, so the replay fails before a frame has been
    // changed.
    if (selection->IsEmpty())
        return 0;
    // Marks the old places for repainting while the frames are still there; the second call near
    // the end does the same for the new places.
    InvalidateSelectedFrames(doc, selection);
    std::vector<TCAnchorMove> anchors;
    // The live keys wait here and not in the entries, because the anchors list points at the saved
    // keys inside the entries. Overwriting those before PutAnchorsAt has run would send the frames
    // to where they already are.
    std::vector<TCPositionKey> liveKeys(r->m_entries.size());
    for (size_t i = 0; i < r->m_entries.size(); ++i) {
        TCUndoFrameCopyEntry& e = *r->m_entries[i];
        TCFrame* f = FindDocumentFrame(doc, e.m_frameId);
        if (!f)
            continue;
        TCUndoFrameCopyEntry live;
        // Must come before the first write to the frame, or the state that the next replay needs
        // would be lost.
        live.Capture(doc, f);
        live.m_topLevel = e.m_topLevel;
        live.m_value = e.m_value;
        f->SetFrameRect(e.m_rect, false);
        f->SetCorners(e.m_corners);
        f->m_angle = e.m_angle;
        f->m_offsetX = e.m_offsetX;
        f->m_offsetY = e.m_offsetY;
        // A frame that already sits at its saved place is left out, so a mere resize neither moves
        // an anchor nor causes the page reflow below.
        if (e.m_anchored && !(live.m_anchored && SamePlace(live.m_anchorKey, e.m_anchorKey)))
            anchors.push_back({f, &e.m_anchorKey});
        liveKeys[i] = live.m_anchorKey;
        if (IsDrawingFrame(f->m_type)) {
            if (e.m_drawingCopy) {
                auto* saved = dynamic_cast<TCLinker*>(e.m_drawingCopy.get());
                auto* now = dynamic_cast<TCLinker*>(f->PeekContent());
                // Has to happen before SetContent: it needs the live connector, which that call
                // replaces. Both objects must be connectors.
                if (saved && now)
                    RelinkConnectorEnds(doc, f, now, saved);
                f->SetContent(std::move(e.m_drawingCopy));
                // The saved pointer still refers to the object, which the frame now owns. With
                // tool state 2 and a value of 5, the previous state becomes 2 and the current one
                // 5; a negative value leaves both alone. The value is not exchanged, so undo and
                // redo set the same tool.
                if (saved && e.m_value >= 0) {
                    op->m_previousObjectState = op->m_objectState;
                    op->m_objectState = int16_t(e.m_value);
                }
            }
        } else if (e.m_hasAttributes && HasAttributeSlot(f->m_type)) {
            // A null copy is passed on deliberately: it takes the attributes away from a frame
            // that had none when it was captured.
            f->SetGrapAtt(std::move(e.m_attributesCopy));
        }
        // The text inside is laid out after the rectangle and the attributes are in place, since
        // it has to fit the restored frame.
        if (f->IsTextBearing() && f->GetLineList())
            ReflowFrame(doc, f);
        // The entry now describes the state before this replay.
        e.m_drawingCopy = std::move(live.m_drawingCopy);
        e.m_attributesCopy = std::move(live.m_attributesCopy);
        e.m_hasAttributes = live.m_hasAttributes;
        e.m_rect = live.m_rect;
        std::copy(live.m_corners, live.m_corners + 4, e.m_corners);
        e.m_angle = live.m_angle;
        e.m_offsetX = live.m_offsetX;
        e.m_offsetY = live.m_offsetY;
        e.m_anchored = live.m_anchored;
    }
    // Anchors move after the whole loop, when the frames have their saved sizes. A non-empty
    // answer means that at least one was moved.
    const bool anchorMoved = !PutAnchorsAt(doc, anchors).empty();
    // The saved keys are no longer needed and can be overwritten. Entries without a frame are
    // passed over, because their slot in liveKeys was never filled.
    for (size_t i = 0; i < r->m_entries.size(); ++i)
        if (FindDocumentFrame(doc, r->m_entries[i]->m_frameId))
            r->m_entries[i]->m_anchorKey = liveKeys[i];
    TCFrame* first = selection->GetFirstFrame();
    if (anchorMoved && first && first->GetPage())
        ReflowPageText(doc, first->GetPage());
    ReflowAroundSelectedFrames(doc, selection);
    InvalidateSelectedFrames(doc, selection);
    doc->SetModifiedMark(true);
    return 1;
}

// ---- 8489 ----

int TCUndoFrameShapeRecord::Capture(TCFrame* frame)
{
    // Answers 0 for a frame without an auto-shape, before any field is written. That makes the
    // creator drop the record and the replay stop.
    auto* shape = frame ? dynamic_cast<TCTemplate*>(frame->GetGrapAtt()) : nullptr;
    if (!shape)
        return 0;
    m_shape = CopyGraphicAttributes(shape);
    m_frameId = frame->m_id;
    m_rect = frame->m_rect;
    m_insets = frame->m_insets;
    frame->GetCorners(m_corners);
    m_offsetX = frame->m_offsetX;
    m_offsetY = frame->m_offsetY;
    return m_shape ? 1 : 0;
}

TCUndoRecord* TCUndoManager::CreateFrameShapeRecord(TCFrame* frame)
{
    auto r = std::make_unique<TCUndoFrameShapeRecord>();
    return r->Capture(frame) ? r.release() : nullptr;
}

int TCUndoManager::ReplayFrameShape(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoFrameShapeRecord*>(base);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    if (!r || !r->m_shape || !CommonStart(op, r, doc, selection))
        return 0;
    TCFrame* f = FindDocumentFrame(doc, r->m_frameId);
    TCUndoFrameShapeRecord live;
    // Both conditions are checked before the frame is touched, so a failed replay leaves the frame
    // and the record as they were.
    if (!f || !live.Capture(f))
        return 0;
    Select(selection, f);
    InvalidateFrameArea(doc, f);
    // The rectangle first: the shape follows a new rectangle, and the kept shape is exact.
    f->SetFrameRect(r->m_rect, false);
    f->SetCorners(r->m_corners);
    // Leaves the record without a shape until the live one is moved in at the end; a record that
    // has no shape is refused at the top.
    f->SetGrapAtt(std::move(r->m_shape));
    f->m_insets = r->m_insets; // the text area the shape gave, which the text is laid out in
    f->m_offsetX = r->m_offsetX;
    f->m_offsetY = r->m_offsetY;
    if (f->IsTextBearing() && f->GetLineList())
        ReflowFrame(doc, f);
    // A frame that text wraps around needs the text next to it laid out again. For other frames
    // the page's text is reflowed, if there is a page, and the views are told to redraw.
    if (FrameHasWrapSide(f)) {
        ReflowAroundFrame(doc, f, false);
        InvalidateFrameArea(doc, f);
    } else {
        if (f->GetPage())
            ReflowPageText(doc, f->GetPage());
        doc->UpdateAllViews(nullptr);
    }
    r->m_shape = std::move(live.m_shape);
    r->m_rect = live.m_rect;
    r->m_insets = live.m_insets;
    std::copy(live.m_corners, live.m_corners + 4, r->m_corners);
    r->m_offsetX = live.m_offsetX;
    r->m_offsetY = live.m_offsetY;
    doc->SetModifiedMark(true);
    return 1;
}

// ---- 8490, 8491 ----

namespace {

TCDrawObj* DrawingOf(TCFrame* f) { return f ? dynamic_cast<TCDrawObj*>(f->GetContent()) : nullptr; }

// The type is tested before the content is asked for, so other frames in the selection leave no
// entry. If none qualifies the answer is null, and no record without entries comes into being.
template <class Record>
TCUndoRecord* CreateValueRecord(TCSelectionSet* selection, bool (*qualifies)(int), int32_t (*read)(TCDrawObj&))
{
    if (!selection || selection->IsEmpty())
        return nullptr;
    auto r = std::make_unique<Record>();
    for (TCFrame* f : selection->GetFrames())
        if (TCDrawObj* obj = qualifies(f->m_type) ? DrawingOf(f) : nullptr)
            r->m_entries.push_back({f->m_id, read(*obj)});
    return r->m_entries.empty() ? nullptr : r.release();
}

bool IsRectangleType(int type) { return type == TCFrame::kRectangle || type == TCFrame::kRoundRect; }
bool IsPolygonType(int type) { return type == TCFrame::kPolygon; }
int32_t ReadCorner(TCDrawObj& obj) { return obj.GetCornerRadius(); }
int32_t ReadCurve(TCDrawObj& obj) { return obj.GetFlagB(); }

// Writes each entry's value into its frame's drawing object and keeps the value it replaced; with
// toggle, the entry keeps the negation of what it wrote (the command inverts the flag).
int ReplayValues(TCZelOp* op, std::vector<TCUndoValueEntry>& entries, bool toggle)
{
    CZelDoc* doc = DocOf(op);
    TCSelectionSet* selection = op ? op->GetSelection() : nullptr;
    if (!doc || !selection || entries.empty())
        return 0;
    EnterArrowMode(*op);
    selection->RemoveAll(false);
    // An entry whose frame or drawing object is gone is skipped with its value unchanged and does
    // not hold up the others.
    for (TCUndoValueEntry& e : entries) {
        TCFrame* f = FindDocumentFrame(doc, e.frameId);
        TCDrawObj* obj = DrawingOf(f);
        if (!obj)
            continue;
        if (toggle) {
            // If the flag was 1, the record holds 1 and the command makes it 0. Undo then writes 1
            // and keeps 0; redo writes 0 and keeps 1.
            obj->SetFlagB(e.value);
            e.value = e.value ? 0 : 1;
        } else {
            // Read before it is overwritten. With 20 saved and 50 live, undo writes 20 and keeps
            // 50, which the redo writes back.
            const int32_t now = obj->GetCornerRadius();
            obj->SetCornerRadius(e.value);
            e.value = now;
        }
        Select(selection, f);
    }
    InvalidateSelectedFrames(doc, selection);
    doc->SetModifiedMark(true);
    return 1;
}

} // namespace

TCUndoRecord* TCUndoManager::CreateDrawValueRecord(TCSelectionSet* selection)
{
    return CreateValueRecord<TCUndoDrawValueRecord>(selection, IsRectangleType, ReadCorner);
}

TCUndoRecord* TCUndoManager::CreateDrawFlagRecord(TCSelectionSet* selection)
{
    return CreateValueRecord<TCUndoDrawFlagRecord>(selection, IsPolygonType, ReadCurve);
}

int TCUndoManager::ReplayDrawValue(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoDrawValueRecord*>(base);
    return r ? ReplayValues(op, r->m_entries, false) : 0;
}

// Differs from ReplayDrawValue in the toggle argument: here the entry keeps the opposite of what
// it wrote instead of the value it read.
int TCUndoManager::ReplayDrawFlag(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoDrawFlagRecord*>(base);
    return r ? ReplayValues(op, r->m_entries, true) : 0;
}

// ---- 8502 ----

TCUndoFrameSwapRecord::TCUndoFrameSwapRecord(TCUndoManager* manager) : m_manager(manager) {}

// The held frame is handed back to the manager's bookkeeping before it is deleted, undoing the
// DetachFrame done when the record took it. The manager must therefore outlive its records.
TCUndoFrameSwapRecord::~TCUndoFrameSwapRecord()
{
    if (!m_frame)
        return;
    if (m_manager)
        m_manager->ReattachFrame(m_frame);
    delete m_frame;
}

TCUndoRecord* TCUndoManager::CreateFrameSwapRecord(TCFrame* leaving, TCFrame* standing)
{
    // The leaving frame must already be out of its list. When null is returned, ownership stays
    // with the caller; otherwise the record owns the frame from here on.
    if (!leaving || !standing || leaving->GetOwnerList())
        return nullptr;
    auto r = std::make_unique<TCUndoFrameSwapRecord>(this);
    DetachFrame(leaving);
    r->m_frame = leaving;
    r->m_liveId = standing->m_id;
    return r.release();
}

int TCUndoManager::ReplayFrameSwap(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoFrameSwapRecord*>(base);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    if (!r || !r->m_frame || !CommonStart(op, r, doc, selection))
        return 0;
    TCFrame* live = FindDocumentFrame(doc, r->m_liveId);
    TCFrameList* list = live ? live->GetOwnerList() : nullptr;
    if (!list)
        return 0;
    InvalidateFrameArea(doc, live);
    TCFrame* kept = r->m_frame;
    // The kept frame goes in before the live one is removed, because the live frame marks the
    // place in the list that the kept one has to take.
    list->InsertBefore(live, kept);
    list->RemoveFrame(live);
    // The two frames share one place in the document, so the kept one takes over the anchor of the
    // frame it replaces.
    kept->m_anchorLine = live->m_anchorLine;
    kept->m_anchorIndex = live->m_anchorIndex;
    kept->SetPage(live->GetPage(), 5);
    ReattachFrame(kept);
    DetachFrame(live);
    // The roles are exchanged for the next replay. If frame 7 was held and 9 was live, the record
    // now holds 9 and looks for 7 in the document.
    r->m_frame = live;
    r->m_liveId = kept->m_id;
    Select(selection, kept);
    InvalidateFrameArea(doc, kept);
    if (FrameHasWrapSide(live) && kept->m_anchorLine)
        ReflowAroundFrame(doc, kept, false);
    doc->SetModifiedMark(true);
    return 1;
}

// ---- 8488 ----

TCUndoFrameStateEntry::TCUndoFrameStateEntry() = default;
TCUndoFrameStateEntry::~TCUndoFrameStateEntry() = default;

void TCUndoFrameStateEntry::Capture(TCFrame* frame)
{
    m_frameId = frame->m_id;
    // Being selected is not part of the saved state, so that bit is masked out.
    m_flags = frame->m_flags & ~TCFrame::kFlagSelected;
    m_margins = frame->m_margins;
    m_insets = frame->m_insets;
    m_rect = frame->m_rect;
    frame->GetCorners(m_corners);
    m_drawingCopy = CopyDrawingObject(frame);
    m_hasAttributes = HasAttributeSlot(frame->m_type) ? 1 : 0;
    m_attributesCopy = m_hasAttributes ? CopyGraphicAttributes(frame->GetGrapAtt()) : nullptr;
}

// The live state is captured first, the saved one written next, and the live one stored last. A
// second call therefore restores what the first one replaced.
void TCUndoFrameStateEntry::SwapWithFrame(TCFrame* frame)
{
    TCUndoFrameStateEntry live;
    live.Capture(frame);
    // Combines the saved flags with the frame's present selected bit, so a replay does not select
    // or deselect by way of the flags.
    frame->m_flags = m_flags | (frame->m_flags & TCFrame::kFlagSelected);
    frame->m_margins = m_margins;
    frame->m_insets = m_insets;
    frame->SetFrameRect(m_rect, false);
    frame->SetCorners(m_corners);
    // A missing drawing copy means that there is nothing to put back, and the content stays. The
    // attributes below differ: there a null copy does replace what the frame has.
    if (m_drawingCopy)
        frame->SetContent(std::move(m_drawingCopy));
    if (m_hasAttributes)
        frame->SetGrapAtt(std::move(m_attributesCopy));
    m_drawingCopy = std::move(live.m_drawingCopy);
    m_attributesCopy = std::move(live.m_attributesCopy);
    m_hasAttributes = live.m_hasAttributes;
    m_flags = live.m_flags;
    m_margins = live.m_margins;
    m_insets = live.m_insets;
    m_rect = live.m_rect;
    std::copy(live.m_corners, live.m_corners + 4, m_corners);
}

namespace {

bool TakesAttributes(int type)
{
    // As with IsDrawingFrame, the ranges depend on the numeric order of the type constants.
    return (type >= TCFrame::kBodyText && type <= TCFrame::kPie) || type == TCFrame::kOtherText ||
           type == TCFrame::kTable || (type >= TCFrame::kFootnoteArea && type <= TCFrame::kTextArt);
}

// A group gets its members' entries first and its own last, nested groups included. A selected
// group with two members that qualify gives three entries, and just the group's has noSelect 0, so
// the replay selects the group and not its parts.
void AddStateEntries(TCFrame* f, int noSelect, TCUndoSelectedFramesRecord* r)
{
    if (f->m_type == TCFrame::kGroup) {
        f->GetContent();
        TCFrameList* members = f->GetGroupList();
        for (TCFrame* m = members ? members->GetFirst() : nullptr; m; m = members->GetNext(m))
            AddStateEntries(m, 1, r);
    } else if (!TakesAttributes(f->m_type)) {
        return;
    }
    auto e = std::make_unique<TCUndoFrameStateEntry>();
    e->Capture(f);
    e->m_noSelect = noSelect;
    r->m_entries.push_back(std::move(e));
}

} // namespace

TCUndoRecord* TCUndoManager::CreateSelectedFramesRecord(TCSelectionSet* selection)
{
    if (!selection || selection->IsEmpty())
        return nullptr;
    auto r = std::make_unique<TCUndoSelectedFramesRecord>();
    // Frames of a type that takes no attributes add nothing, so a selection made up of such frames
    // ends in a null record.
    for (TCFrame* f : selection->GetFrames())
        AddStateEntries(f, 0, r.get());
    return r->m_entries.empty() ? nullptr : r.release();
}

int TCUndoManager::ReplaySelectedFrames(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = EntriesOf<TCUndoSelectedFramesRecord>(base);
    CZelDoc* doc = nullptr;
    TCSelectionSet* selection = nullptr;
    if (!CommonStart(op, r, doc, selection))
        return 0;
    for (const auto& e : r->m_entries) {
        TCFrame* f = FindDocumentFrame(doc, e->m_frameId);
        if (!f)
            continue;
        // Exchanged before the text is reflowed, so that the lines are laid out with the restored
        // margins and insets.
        e->SwapWithFrame(f);
        if (f->IsTextBearing() && f->GetLineList())
            ReflowFrame(doc, f);
        // The text frame of a table cell gets its state back but is not selected on its own.
        if (!e->m_noSelect && f->m_type != TCFrame::kCellText)
            Select(selection, f);
    }
    if (selection->IsEmpty())
        return 0;
    // The text around the frames is reflowed once, after the loop, when the restored rectangles
    // are in place.
    ReflowAroundSelectedFrames(doc, selection);
    InvalidateSelectedFrames(doc, selection);
    doc->SetModifiedMark(true);
    return 1;
}
