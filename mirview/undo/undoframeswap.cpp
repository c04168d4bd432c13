/*
 * Builds the undo records for flipping, locking, covering and replacing frames, for a frame's
 * attached record info and for picture save settings, and replays them. Records name frames by id
 * and look them up again at replay. Apart from the flip, a replay exchanges the record's values or
 * frames with the document's, so the record is then ready for the opposite direction; the cover
 * frame has separate undo and redo routines. Frames taken out of the document belong to the record
 * until they are put back. RecordFrameAction ties flip and cover commands to this by pushing the
 * record, running the change, then keeping, completing or discarding the step.
 */
#include "undo/undoframeswap.h"

#include <algorithm>
#include <set>

#include "caret/selectionset.h"
#include "editing/frameorder.h"
#include "layout/navigation.h"
#include "layout/textwrap.h"
#include "model/framelist.h"
#include "model/framerecinfo.h"
#include "model/page.h"
#include "pictures/imgobj.h"
#include "undo/undo_p.h"
#include "undo/undoframeedits.h"
#include "undo/undomanager.h"
#include "view/frameupkeep.h"

using namespace undo_p;

namespace {

constexpr uint32_t kFlagRecordInfo = 0x1000; // bit 12
constexpr uint32_t kFlagCoverMark = 0x200000; // bit 21

// Sets the bit if kept is non-zero, clears it otherwise, and leaves the former state in kept as 0
// or 1. With the bit set and kept 0, the call clears the bit and leaves kept 1; a second call
// restores both.
void ExchangeBit(TCFrame* f, uint32_t bit, auto& kept)
{
    const bool now = (f->m_flags & bit) != 0;
    f->m_flags = kept ? f->m_flags | bit : f->m_flags & ~bit;
    kept = now ? 1 : 0;
}

// Gives 0 both for the first frame of a list and for a frame in no list; ReplayReplaceFrames reads
// 0 as "insert at the head".
int32_t PreviousId(TCFrame* f)
{
    TCFrameList* list = f->GetOwnerList();
    TCFrame* prev = list ? list->GetPrev(f) : nullptr;
    return prev ? prev->m_id : 0;
}

// Null for a null frame as well as for one that is not a picture, so a failed lookup can be passed
// straight in.
TCImgObj* Picture(TCFrame* f) { return dynamic_cast<TCImgObj*>(f); }

void ExchangeSettings(TCImgObj* picture, int32_t (&kept)[2])
{
    std::swap(picture->m_saveResampleMode, kept[0]);
    std::swap(picture->m_cropOnSave, kept[1]);
}

// The frames must be invalidated before the set is emptied, since the set is what names them.
void Repaint(CZelDoc* doc, TCSelectionSet* scratch)
{
    InvalidateSelectedFrames(doc, scratch);
    scratch->RemoveAll(false);
    doc->SetModifiedMark(true);
}

} // namespace

// ---- 8492 ----

TCUndoRecord* TCUndoManager::CreateFlipRecord(TCSelectionSet* selection, int vertical, int horizontal)
{
    if (!selection || selection->IsEmpty())
        return nullptr;
    auto r = std::make_unique<TCUndoFlipRecord>();
    for (TCFrame* f : selection->GetFrames())
        r->m_frameIds.push_back(f->m_id);
    // Only ids and the axis are kept, no geometry, because the replay performs the flip again.
    r->m_vertical = vertical ? 1 : 0;
    r->m_horizontal = horizontal ? 1 : 0;
    return r.release();
}

// A flip is its own inverse: undo and redo flip the same frames again.
int TCUndoManager::ReplayFlip(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoFlipRecord*>(base);
    CZelDoc* doc = DocOf(op);
    TCSelectionSet* selection = op ? op->GetSelection() : nullptr;
    if (!r || !doc || !selection)
        return 0;
    // FlipSelected is given the op and not a list of frames, so the recorded frames have to be
    // made the selection first.
    EnterArrowMode(*op);
    selection->RemoveAll(false);
    for (int32_t id : r->m_frameIds)
        Select(selection, FindDocumentFrame(doc, id));
    // One axis is flipped per replay, and vertical is tested first. With neither flag set nothing
    // is flipped, yet the replay still reports success.
    if (r->m_vertical)
        FlipSelected(*op, true);
    else if (r->m_horizontal)
        FlipSelected(*op, false);
    InvalidateSelectedFrames(doc, selection);
    return 1;
}

// ---- 8310 ----

TCUndoRecord* TCUndoManager::CreateLockRecord(TCSelectionSet* selection)
{
    if (!selection || selection->IsEmpty())
        return nullptr;
    auto r = std::make_unique<TCUndoLockRecord>();
    // The state is kept per frame, so a mixed selection gets its own mixture back: a locked and an
    // unlocked frame are stored as 1 and 0.
    for (TCFrame* f : selection->GetFrames())
        r->m_entries.push_back({f->m_id, (f->m_flags & TCFrame::kFlagLocked) ? 1 : 0});
    return r.release();
}

// One routine serves undo and redo. A frame recorded as 0 and then locked is unlocked by the first
// replay, which leaves 1 in the entry; the second replay locks it again. Entries whose frame is
// not found keep their value.
int TCUndoManager::ReplayLockFrame(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoLockRecord*>(base);
    if (!op || !r)
        return 0;
    CZelDoc* doc = DocOf(op);
    TCSelectionSet* selection = op->GetSelection();
    if (!doc || !selection)
        return 1;
    selection->RemoveAll(false);
    for (TCUndoLockEntry& e : r->m_entries)
        if (TCFrame* f = FindDocumentFrame(doc, e.frameId)) {
            ExchangeBit(f, TCFrame::kFlagLocked, e.locked);
            Select(selection, f);
        }
    InvalidateSelectedFrames(doc, selection);
    doc->SetModifiedMark(true);
    return 1;
}

// ---- 8533 ----

TCUndoRecordInfoRecord::TCUndoRecordInfoRecord() = default;
TCUndoRecordInfoRecord::~TCUndoRecordInfoRecord() = default;

// The info object is cloned, so later changes to the frame's own object do not reach the record.
// m_info stays empty if the frame has no info of this type, and a replay then hands the frame an
// empty pointer.
TCUndoRecord* TCUndoManager::CreateRecordInfoRecord(TCFrame* frame)
{
    if (!frame)
        return nullptr;
    auto r = std::make_unique<TCUndoRecordInfoRecord>();
    r->m_frameId = frame->m_id;
    r->m_infoFlag = (frame->m_flags & kFlagRecordInfo) ? 1 : 0;
    if (auto* info = dynamic_cast<TCFrameRecInfo*>(frame->GetRecordInfo()))
        r->m_info = info->Clone();
    return r.release();
}

int TCUndoManager::ReplayRecordInfo(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoRecordInfoRecord*>(base);
    CZelDoc* doc = DocOf(op);
    TCFrame* f = r && doc ? FindDocumentFrame(doc, r->m_frameId) : nullptr;
    if (!f)
        return 0;
    // The frame has no way to hand its object over: the record keeps a copy of it.
    auto* current = dynamic_cast<TCFrameRecInfo*>(f->GetRecordInfo());
    // The copy has to be made before SetRecordInfo replaces the object it is taken from.
    std::unique_ptr<TCModelAttachment> now = current ? current->Clone() : nullptr;
    f->SetRecordInfo(std::move(r->m_info));
    r->m_info = std::move(now);
    ExchangeBit(f, kFlagRecordInfo, r->m_infoFlag);
    InvalidateFrameArea(doc, f);
    doc->SetModifiedMark(true);
    return 1;
}

// ---- 8573, 8572 ----

TCUndoRecord* TCUndoManager::CreatePictureResolutionRecord(TCFrame* frame)
{
    TCImgObj* picture = Picture(frame);
    if (!picture)
        return nullptr;
    auto r = std::make_unique<TCUndoPictureResolutionRecord>();
    r->m_frameId = picture->m_id;
    // Slot 0 is the resample mode and slot 1 the crop setting; ExchangeSettings relies on this
    // order, as does the document-wide record below.
    r->m_settings[0] = picture->m_saveResampleMode;
    r->m_settings[1] = picture->m_cropOnSave;
    return r.release();
}

int TCUndoManager::ReplayPictureResolution(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoPictureResolutionRecord*>(base);
    CZelDoc* doc = DocOf(op);
    TCImgObj* picture = r && doc ? Picture(FindDocumentFrame(doc, r->m_frameId)) : nullptr;
    if (!picture)
        return 0;
    ExchangeSettings(picture, r->m_settings);
    return 1;
}

// Keeps the document's two defaults together with the settings of its pictures, so that one step
// restores both. The pictures reuse the single-picture record as plain entries.
TCUndoRecord* TCUndoManager::CreateDocumentResolutionRecord(CZelDoc* doc)
{
    if (!doc)
        return nullptr;
    auto r = std::make_unique<TCUndoDocumentResolutionRecord>();
    r->m_defaults[0] = doc->m_pictureDefaults[0];
    r->m_defaults[1] = doc->m_pictureDefaults[1];
    std::vector<TCFrame*> frames;
    doc->CollectImageFilledFrames(frames);
    for (TCFrame* f : frames)
        if (TCImgObj* picture = Picture(f)) {
            auto e = std::make_unique<TCUndoPictureResolutionRecord>();
            e->m_frameId = picture->m_id;
            e->m_settings[0] = picture->m_saveResampleMode;
            e->m_settings[1] = picture->m_cropOnSave;
            r->m_pictures.push_back(std::move(e));
        }
    return r.release();
}

int TCUndoManager::ReplayDocumentResolution(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoDocumentResolutionRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc)
        return 0;
    std::swap(doc->m_pictureDefaults[0], r->m_defaults[0]);
    std::swap(doc->m_pictureDefaults[1], r->m_defaults[1]);
    // A picture that can no longer be found is skipped; the defaults and the other pictures are
    // still exchanged.
    for (auto& e : r->m_pictures)
        if (TCImgObj* picture = Picture(FindDocumentFrame(doc, e->m_frameId)))
            ExchangeSettings(picture, e->m_settings);
    return 1;
}

// ---- 8503 ----

TCUndoReplacedFrameEntry::~TCUndoReplacedFrameEntry()
{
    // An entry owns its frame only while m_frame is set, that is, while the frame is out of the
    // document. Whoever puts the frame back must null m_frame, or this destructor would delete a
    // frame in use.
    if (!m_frame)
        return;
    // Pairs with the DetachFrame call made in TakeOut, before the frame is deleted.
    if (m_manager)
        m_manager->ReattachFrame(m_frame);
    m_frame->Delete();
}

// Only the out entries are examined, because the in entries carry ids and no frame pointer.
bool TCUndoReplaceFramesRecord::HoldsFrames() const
{
    return std::any_of(m_outFrames.begin(), m_outFrames.end(), [](const auto& e) { return e->m_frame != nullptr; });
}

namespace {

// The middle test depends on the order of the type constants: a type added between kLine and kPie
// would count as replaced too.
bool IsReplacedType(int type)
{
    return type == TCFrame::kGroup || (type >= TCFrame::kLine && type <= TCFrame::kPie) || type == TCFrame::kConnector
        || type == TCFrame::kTextArt;
}

// The frames leave their lists and their anchor nodes go; the entries hold them. Every frame's
// predecessor and anchor are noted before any leaves, so that neighbours taken out together
// name each other and come back in their order.
void TakeOut(CZelDoc* doc, TCUndoManager* manager, const std::vector<TCFrame*>& frames,
    std::vector<std::unique_ptr<TCUndoReplacedFrameEntry>>& entries)
{
    // entries runs parallel to frames and must be at least as long. With A, B, C in the list and B
    // and C leaving, B notes A and C notes B; noted after B's removal, C would name A and the
    // order could be lost.
    for (size_t i = 0; i < frames.size(); ++i) {
        TCUndoReplacedFrameEntry& e = *entries[i];
        e.m_frame = frames[i];
        e.m_frameId = frames[i]->m_id;
        e.m_previousId = PreviousId(frames[i]);
        // The key is reset first, so that a frame without an anchor keeps an unset key, which the
        // replay tests with KeySet.
        e.m_anchorKey = TCPositionKey();
        if (frames[i]->m_anchorLine)
            SetKey(doc, frames[i]->m_anchorLine, frames[i]->m_anchorIndex, e.m_anchorKey);
    }
    for (TCFrame* f : frames) {
        InvalidateFrameArea(doc, f);
        f->RemoveAnchor();
        if (TCFrameList* list = f->GetOwnerList())
            list->RemoveFrame(f);
        manager->DetachFrame(f);
    }
}

} // namespace

// This does more than take a snapshot: the selected frames of the replaced types leave the
// document here and pass to the record. The new frame must already have its id. Selected frames of
// other types stay where they are.
TCUndoRecord* TCUndoManager::CreateReplaceFramesRecord(TCSelectionSet* selection, TCPage* page, TCFrame* newFrame)
{
    if (!selection || selection->IsEmpty() || !newFrame)
        return nullptr;
    auto r = std::make_unique<TCUndoReplaceFramesRecord>();
    r->m_pageNumber = page ? page->m_pageNumber : 0;
    auto in = std::make_unique<TCUndoReplacedFrameEntry>();
    in->m_frameId = newFrame->m_id;
    in->m_manager = this;
    r->m_inFrames.push_back(std::move(in));
    std::vector<TCFrame*> out;
    // The frames are gathered before any is removed, so the selection is not walked while TakeOut
    // changes the document.
    for (TCFrame* f : selection->GetFrames())
        if (IsReplacedType(f->m_type) && f != newFrame) {
            out.push_back(f);
            r->m_outFrames.push_back(std::make_unique<TCUndoReplacedFrameEntry>());
            r->m_outFrames.back()->m_manager = this;
        }
    TakeOut(m_document ? m_document : newFrame->GetDocument(), this, out, r->m_outFrames);
    return r.release();
}

// Each replay reverses the two lists. If frame 9 replaced 4 and 5, the record starts with in {9}
// and out {4, 5}; undo leaves in {4, 5} and out {9}, and redo brings back the first state.
int TCUndoManager::ReplayReplaceFrames(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoReplaceFramesRecord*>(base);
    CZelDoc* doc = DocOf(op);
    TCSelectionSet* selection = op ? op->GetSelection() : nullptr;
    if (!r || !doc || !selection)
        return 0;
    TCPage* page = GetBodyPage(doc, r->m_pageNumber);
    TCFrameList* list = page ? page->GetAnchoredFrameList() : nullptr;
    if (!list)
        return 0;
    EnterArrowMode(*op);
    selection->RemoveAll(false);
    // No item is ever active in place here, so no open item needs closing first.
    std::vector<TCFrame*> going;
    std::vector<std::unique_ptr<TCUndoReplacedFrameEntry>> taken;
    // Only entries whose frame is found move to taken, which keeps it parallel to going for
    // TakeOut. The others are dropped by the clear below.
    for (auto& e : r->m_inFrames)
        if (TCFrame* f = FindDocumentFrame(doc, e->m_frameId)) {
            going.push_back(f);
            taken.push_back(std::move(e));
        }
    r->m_inFrames.clear();
    TakeOut(doc, this, going, taken);
    // First to last: a frame whose predecessor was taken out with it finds it back in place
    // (walking from the last would leave such neighbours in the record).
    std::vector<TCAnchorMove> anchors;
    std::vector<TCFrame*> placed;
    for (auto& e : r->m_outFrames) {
        TCFrame* f = e->m_frame;
        if (!f)
            continue;
        TCFrame* previous = e->m_previousId ? FindDocumentFrame(doc, e->m_previousId) : nullptr;
        // If the noted predecessor is missing or in no list, the frame stays in its entry, still
        // owned by the record, and is tried again when that list is next replayed.
        if (e->m_previousId && !(previous && previous->GetOwnerList()))
            continue;
        if (previous)
            previous->GetOwnerList()->InsertAfter(previous, f);
        else
            list->AddHead(f);
        f->SetPage(page, 7);
        ReattachFrame(f);
        // The document has the frame again, so the entry gives up ownership.
        e->m_frame = nullptr;
        Select(selection, f);
        placed.push_back(f);
        // The pointer leads into the entry itself, so m_outFrames must not be replaced until
        // PutAnchorsAt has run.
        if (KeySet(e->m_anchorKey))
            anchors.push_back({f, &e->m_anchorKey});
    }
    // The anchors come back where they stood; one whose place went is put at the caret (a frame
    // that had none gets none).
    PutAnchorsAt(doc, anchors);
    for (const TCAnchorMove& m : anchors)
        if (!m.frame->m_anchorLine)
            m.frame->InsertAnchorAtCaret(0);
    // The frames left in the record, and those taken out now, are what the next replay swaps.
    for (auto& e : r->m_outFrames)
        if (e->m_frame)
            taken.push_back(std::move(e));
    // The old entries go here. Those whose frame was placed hold null by now, so destroying them
    // deletes no frame.
    r->m_outFrames = std::move(taken);
    for (TCFrame* f : placed) {
        auto e = std::make_unique<TCUndoReplacedFrameEntry>();
        e->m_frameId = f->m_id;
        e->m_manager = this;
        r->m_inFrames.push_back(std::move(e));
    }
    InvalidateSelectedFrames(doc, selection);
    // The run-around array is rebuilt first, so that the reflow works with the frames now on the
    // page.
    RebuildRunAroundArray(page);
    ReflowPageText(doc, page);
    doc->SetModifiedMark(true);
    return 1;
}

// ---- 8534 ----

TCUndoCoverFrameRecord::~TCUndoCoverFrameRecord()
{
    // m_cover is set only between an undo and the following redo; during that time the record owns
    // the cover frame.
    if (!m_cover)
        return;
    if (m_manager)
        m_manager->ReattachFrame(m_cover);
    m_cover->Delete();
}

// Called once the command has made the cover frame, as its id, predecessor and page are unknown
// when the record is created.
void TCUndoCoverFrameRecord::SetCoverFrame(TCFrame* cover)
{
    if (!cover)
        return;
    m_coverId = cover->m_id;
    m_previousId = PreviousId(cover);
    m_pageNumber = cover->GetPage() ? cover->GetPage()->m_pageNumber : 0;
}

TCUndoRecord* TCUndoManager::CreateCoverFrameRecord(TCSelectionSet* selection)
{
    if (!selection || selection->IsEmpty())
        return nullptr;
    auto r = std::make_unique<TCUndoCoverFrameRecord>();
    r->m_manager = this;
    for (TCFrame* f : selection->GetFrames()) {
        // A single frame that does not float means no record for the whole selection; the partly
        // filled one is freed on return.
        if (!f->IsFloating())
            return nullptr;
        // Locked frames are left out, so the stored lock is 0 for each entry. The first undo
        // therefore unlocks the covered frames and keeps the state the command had given them for
        // redo.
        if (!(f->m_flags & TCFrame::kFlagLocked))
            r->m_covered.push_back({f->m_id, 0, uint8_t((f->m_flags & kFlagCoverMark) ? 1 : 0)});
    }
    return r.release();
}

namespace {

// The covered frames take back their lock and mark, exchanged with the record's.
void ExchangeCovered(CZelDoc* doc, TCSelectionSet* selection, TCUndoCoverFrameRecord* r)
{
    // A separate set collects the frames to repaint, because the op's own selection is to end up
    // empty.
    TCSelectionSet scratch;
    for (TCUndoCoveredEntry& e : r->m_covered)
        if (TCFrame* f = FindDocumentFrame(doc, e.frameId)) {
            ExchangeBit(f, TCFrame::kFlagLocked, e.locked);
            ExchangeBit(f, kFlagCoverMark, e.marked);
            Select(&scratch, f);
        }
    selection->RemoveAll(false);
    Repaint(doc, &scratch);
}

} // namespace

// A record that already holds its cover has been undone and is refused. The checks come before the
// first change, so a return of 0 leaves document and record as they were.
int TCUndoManager::UndoCoverFrame(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoCoverFrameRecord*>(base);
    CZelDoc* doc = DocOf(op);
    TCSelectionSet* selection = op ? op->GetSelection() : nullptr;
    if (!r || !doc || !selection || r->m_cover)
        return 0;
    TCFrame* cover = FindDocumentFrame(doc, r->m_coverId);
    TCPage* page = cover ? cover->GetPage() : nullptr;
    if (!cover || !cover->GetOwnerList() || !page)
        return 0;
    EnterArrowMode(*op);
    InvalidateFrameArea(doc, cover);
    // The predecessor is noted afresh just before removal, since the frame order may have changed
    // after the command; once the frame has left its list it could not be found.
    r->m_previousId = PreviousId(cover);
    cover->RemoveAnchor();
    cover->GetOwnerList()->RemoveFrame(cover);
    DetachFrame(cover);
    // From here the record owns the cover and would delete it on its own destruction.
    r->m_cover = cover;
    RebuildRunAroundArray(page);
    ReflowPageText(doc, page);
    ExchangeCovered(doc, selection, r);
    return 1;
}

int TCUndoManager::RedoCoverFrame(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoCoverFrameRecord*>(base);
    CZelDoc* doc = DocOf(op);
    TCSelectionSet* selection = op ? op->GetSelection() : nullptr;
    if (!r || !doc || !selection || !r->m_cover)
        return 0;
    TCPage* page = GetBodyPage(doc, r->m_pageNumber);
    if (!page)
        return 0;
    EnterArrowMode(*op);
    TCFrame* cover = r->m_cover;
    ReattachFrame(cover);
    ReinsertFrameOnPage(doc, r->m_pageNumber, r->m_previousId, cover, true);
    // Whether the insertion worked is judged by the frame having a list. If not, it is detached
    // again and m_cover stays set, so the record remains the owner and the redo can be tried
    // again.
    if (!cover->GetOwnerList()) {
        DetachFrame(cover);
        return 0;
    }
    r->m_cover = nullptr;
    AddFrameToRunAround(page, cover);
    ReflowPageText(doc, page);
    InvalidateFrameArea(doc, cover);
    ExchangeCovered(doc, selection, r);
    return 1;
}

// ---- the frame commands' pushes ----

void RecordFrameAction(TCZelOp& op, int action, int command, const std::function<bool()>& change)
{
    CZelDoc* doc = op.GetDocument();
    TCUndoManager* undo = doc ? doc->m_undoManager : nullptr;
    TCSelectionSet* selection = op.GetSelection();
    // With no manager, recording off or a replay in progress, the change runs without a record and
    // the existing steps are left alone.
    if (!undo || !undo->m_recording || TCUndoManager::IsReplaying()) {
        change();
        return;
    }
    std::unique_ptr<TCUndoRecord> record;
    std::set<int32_t> before;
    TCPage* page = nullptr;
    // Only these two actions get a record here. Any other leaves it null and ends in the branch
    // below that clears the history after a change.
    if (action == int(undo::kFlipFrames)) {
        record.reset(TCUndoManager::CreateFlipRecord(selection, command == undo::kFlipVertically,
            command == undo::kFlipHorizontally));
    } else if (action == int(undo::kCoverFrame)) {
        record.reset(undo->CreateCoverFrameRecord(selection));
        // The cover frame is the one frame of the page's list that was not there before.
        TCFrame* first = selection ? selection->GetFirstFrame() : nullptr;
        page = first ? first->GetPage() : nullptr;
        TCFrameList* list = page ? page->GetAnchoredFrameList() : nullptr;
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
            before.insert(f->m_id);
    }
    // Pushed before the change, so that a page the change appends joins this step.
    TCUndoRecord* pushed = record.get();
    // The override is on for this push only; it is switched off before change() runs, so pushes
    // made by the change itself do not carry it.
    undo->m_commandOverride = 1;
    undo->m_commandOverrideId = command;
    const bool inStack = record && undo->PushAction(uint32_t(action), record);
    undo->m_commandOverride = 0;
    const bool changed = change();
    // The change may push or remove steps of its own, so the top record is compared by address
    // with the one pushed here.
    const bool ours = inStack && undo->GetUndoTop() && undo->GetUndoTop()->m_record.get() == pushed;
    if (!inStack) {
        // The change ran without a record: older records must not replay over it.
        if (changed)
            undo->Clear();
        return;
    }
    if (!changed) {
        // Dropped only while it is still on top; otherwise the call would remove some other step.
        if (ours)
            undo->DropTopAction();
        return;
    }
    if (auto* cover = dynamic_cast<TCUndoCoverFrameRecord*>(pushed)) {
        TCFrameList* list = page ? page->GetAnchoredFrameList() : nullptr;
        TCFrame* made = nullptr;
        // With ids 3 and 5 noted before and a list of 3, 8, 5 now, 8 is the cover frame. Should
        // several be new, the last in the list is taken.
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
            if (!before.count(f->m_id))
                made = f;
        // Without a cover id the undo could not find the frame to take out, so the history is
        // cleared.
        if (made)
            cover->SetCoverFrame(made);
        else
            undo->Clear();
    }
}
