#include "undo/undoframes.h"

#include "caret/selectionset.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/imgobj.h"
#include "undo/undo_p.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"
#include "view/frameupkeep.h"

using namespace undo_p;

namespace {

// Frames that run on the view's refresh timer restart it when they come back: the timed kinds 11
// and 13, and a picture whose animation runs.
constexpr int16_t kConnectorToolState = 5;

bool IsTimedItem(TCFrame* frame)
{
    if (frame->m_type == 11 || frame->m_type == 13)
        return true;
    auto* picture = dynamic_cast<TCImgObj*>(frame);
    return picture && picture->IsAnimated();
}

void Deselect(TCSelectionSet* selection, TCFrame* frame)
{
    if (!selection)
        return;
    if (TCSelectionNode* node = selection->FindNode(frame)) {
        selection->Unlink(node);
        delete node;
    }
    frame->m_flags &= ~TCFrame::kFlagSelected;
}

// The start line of the composition after an anchor went: the line before the anchor line (the
// one before that when it opens its frame) when the anchor stood at the start of its line or the
// line opens a body text frame.
TCLine* ComposeStart(TCLine* line, int index)
{
    TCFrame* frame = line->GetFrame();
    const bool firstOfBody = frame && frame->m_type == TCFrame::kBodyText && frame->GetFirstLine() == line;
    if (index != 0 && !firstOfBody)
        return line;
    TCLine* before = Prev(line);
    if (!before)
        return line;
    TCFrame* beforeFrame = before->GetFrame();
    if (beforeFrame && beforeFrame->GetFirstLine() == before)
        if (TCLine* further = Prev(before))
            return further;
    return before;
}

// The line opens a piece of a cell cut over pages.
bool OpensCutCellPiece(TCLine* line)
{
    TCFrame* f = line ? line->GetFrame() : nullptr;
    return f && f->m_type == TCFrame::kCellText && f->GetFirstLine() == line && FlowServices().cellContinuation
        && FlowServices().cellContinuation(f) != 0;
}

// The text around an in-text frame's anchor that went. At the head of a cut cell's piece the
// piece is laid out with its next piece's text behind it, so that a line made shorter can take
// the room it left, and the pieces give text back where an earlier one has room again.
void ComposeAfterAnchorLeft(CZelDoc* doc, TCLine* line, int index)
{
    if (!OpensCutCellPiece(line)) {
        Compose(doc, ComposeStart(line, index), line);
        return;
    }
    TCFrame* piece = line->GetFrame();
    if (FlowServices().joinNextPieceText)
        FlowServices().joinNextPieceText(doc, line);
    InvalidateFrameArea(doc, piece);
    Compose(doc, ComposeStart(line, index), piece->GetLastLine());
    // A paragraph begun in an earlier piece is composed there only, up to that piece's end: the
    // lines of the piece the anchor opened are laid out from its head, too.
    if (line->GetFrame() == piece) {
        TCLine* last = piece->GetLastLine();
        for (TCLine* l = line; l; l = Next(l)) {
            SetLineRelayoutPending(l, true);
            if (l == last)
                break;
        }
        ComposeFromLine(doc, line, last, 0, kRepaintToFrameEnd, nullptr, 0);
    }
    if (UndoServices().joinCellPieces)
        UndoServices().joinCellPieces(doc, line);
}

} // namespace

// ---- entries and records ----

TCUndoFrameAnchorEntry::~TCUndoFrameAnchorEntry()
{
    if (!m_frame)
        return;
    if (m_manager)
        m_manager->ReattachFrame(m_frame);
    else
        m_frame->OnReattachFromUndo();
    delete m_frame;
}

TCUndoFrameAnchorEntry* TCUndoFrameEntryList::AddTail(std::unique_ptr<TCUndoFrameAnchorEntry> entry)
{
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

TCUndoInsertedFramesRecord::TCUndoInsertedFramesRecord(TCUndoManager* manager)
    : m_entries(std::make_unique<TCUndoFrameEntryList>()), m_manager(manager)
{
}

// The entries delete the frames they still hold; kept embedded items leave the manager's list
// through the entries' reattach.
TCUndoInsertedFramesRecord::~TCUndoInsertedFramesRecord() = default;

bool TCUndoInsertedFramesRecord::HoldsFrames() const
{
    for (int i = 0; m_entries && i < m_entries->GetCount(); ++i)
        if (m_entries->GetAt(i)->m_frame)
            return true;
    return false;
}

int TCUndoInsertedFramesRecord::AddFrame(TCZelOp* op, TCFrame* frame, int adjust, int nodeValue)
{
    CZelDoc* doc = DocOf(op);
    if (!doc || !frame)
        return 0;
    auto entry = std::make_unique<TCUndoFrameAnchorEntry>();
    entry->m_manager = m_manager;
    if (TCFrameList* owner = frame->GetOwnerList())
        if (TCFrame* before = owner->GetPrev(frame))
            entry->m_previousFrameId = before->m_id;
    entry->m_frameId = frame->m_id;
    entry->m_pageNumber = frame->GetPage() ? frame->GetPage()->m_pageNumber : 1;
    entry->m_anchorMode = frame->GetPlacementMode();

    if (entry->m_anchorMode != 0) {
        TCCaret* caret = CaretOf(op);
        TCLine* line = caret ? caret->m_line : nullptr;
        int index = caret ? caret->m_index : 0;
        if (!line) {
            // Without a caret (a document edited headless) the frame's own anchor tells.
            line = frame->m_anchorLine;
            index = frame->m_anchorIndex;
        } else if (adjust && (frame->m_flags & TCFrame::kFlagPicture)) {
            // The caret stands behind the picture just inserted.
            if (index > 0) {
                --index;
            } else {
                line = Prev(line);
                if (!line || NodeCount(line) == 0)
                    return 0;
                index = NodeCount(line) - 1;
            }
        }
        if (line && nodeValue && index < NodeCount(line)) {
            const TCCharNode* node = line->GetCharNode(uint16_t(index));
            entry->m_nodeSaved = nodeValue;
            entry->m_nodeKind = node->kind;
            entry->m_nodeFlags = node->flags;
        }
        if (line)
            SetKey(doc, line, index, entry->m_anchorKey);
    } else if (frame->m_anchorLine) {
        SetKey(doc, frame->m_anchorLine, frame->m_anchorIndex, entry->m_anchorKey);
    }
    m_entries->AddTail(std::move(entry));
    return 1;
}

int TCUndoInsertedFramesRecord::AddSelectedFrames(TCZelOp* op, TCSelectionSet* selection, int adjust)
{
    if (!selection || selection->IsEmpty())
        return 0;
    for (TCFrame* frame : selection->GetFrames())
        if (!AddFrame(op, frame, adjust, 0))
            return 0;
    return 1;
}

TCUndoTextAndFramesRecord::TCUndoTextAndFramesRecord() = default;
TCUndoTextAndFramesRecord::~TCUndoTextAndFramesRecord() = default;

bool TCUndoTextAndFramesRecord::HoldsFrames() const
{
    return (m_text && m_text->HoldsFrames()) || (m_frames && m_frames->HoldsFrames());
}

// ---- creation ----

TCUndoRecord* TCUndoManager::CreateFrameStateRecord(TCZelOp* op, TCFrame* frame, int adjust, int nodeValue)
{
    auto record = std::make_unique<TCUndoInsertedFramesRecord>(this);
    return record->AddFrame(op, frame, adjust, nodeValue) ? record.release() : nullptr;
}

TCUndoRecord* TCUndoManager::CreateSelectedFramesStateRecord(TCZelOp* op, TCSelectionSet* selection)
{
    auto record = std::make_unique<TCUndoInsertedFramesRecord>(this);
    return record->AddSelectedFrames(op, selection, 1) ? record.release() : nullptr;
}

bool RecordInsertedFrameStep(TCZelOp& op, TCFrame& frame, bool inText)
{
    CZelDoc* doc = op.GetDocument();
    TCUndoManager* undo = doc ? doc->m_undoManager : nullptr;
    if (!undo || !undo->m_recording)
        return false;
    std::unique_ptr<TCUndoRecord> record(undo->CreateFrameStateRecord(&op, &frame, 1, 0));
    auto* frames = dynamic_cast<TCUndoInsertedFramesRecord*>(record.get());
    if (!frames) {
        undo->Clear();
        return false;
    }
    frames->m_caretFlag = inText ? 1 : 0;
    return undo->PushAction(undo::kFramesInserted, record) != 0;
}

// ---- replay ----

int TCUndoManager::UndoInsertFrames(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoInsertedFramesRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc)
        return 0;
    EnterArrowMode(*op);
    TCSelectionSet* selection = op->GetSelection();
    TCCaret* caret = CaretOf(op);
    for (int i = 0; i < r->m_entries->GetCount(); ++i) {
        TCUndoFrameAnchorEntry* e = r->m_entries->GetAt(i);
        TCFrame* frame = FindDocumentFrame(doc, e->m_frameId);
        if (!frame || e->m_frame)
            continue;
        // The record takes the frame only once its anchor is known: a frame left in the document
        // after a failure here is never the record's to delete.
        TCLine* keyLine = nullptr;
        int keyIndex = 0;
        if (frame->m_anchorLine && !Resolve(doc, e->m_anchorKey, keyLine, keyIndex))
            return 0;
        const bool anchored = frame->GetPlacementMode() != 0;
        TCLine* anchorLine = frame->m_anchorLine;
        const int anchorIndex = frame->m_anchorIndex;
        Deselect(selection, frame);
        frame->RemoveAnchor();
        if (TCFrameList* owner = frame->GetOwnerList())
            owner->RemoveFrame(frame);
        e->m_frame = frame;
        if (anchored && anchorLine) {
            ComposeAfterAnchorLeft(doc, anchorLine, anchorIndex);
        } else if (anchorLine) {
            // The text that flowed around the frame takes its room back.
            Compose(doc, anchorLine, anchorLine);
        }
        TCLine* line = nullptr;
        int index = 0;
        if (r->m_caretFlag && caret && Resolve(doc, e->m_anchorKey, line, index, true)) {
            EnterTextMode(*op);
            PlaceCaret(caret, line, index);
            if (UndoServices().joinCellPieces)
                UndoServices().joinCellPieces(doc, line);
            FinishCaret(op, caret);
        }
        DetachFrame(frame);
    }
    doc->UpdateAllViews(nullptr);
    return 1;
}

bool PutInsertedFramesBack(TCZelOp* op, TCUndoManager& manager, TCUndoInsertedFramesRecord* r, std::vector<TCFrame*>& back)
{
    CZelDoc* doc = DocOf(op);
    if (!r || !doc || !r->m_entries)
        return false;
    EnterArrowMode(*op);
    TCSelectionSet* selection = op->GetSelection();
    TCCaret* caret = CaretOf(op);
    bool timed = false;
    bool ok = true;
    for (int i = 0; i < r->m_entries->GetCount() && ok; ++i) {
        TCUndoFrameAnchorEntry* e = r->m_entries->GetAt(i);
        TCFrame* frame = e->m_frame;
        if (!frame)
            continue;
        TCLine* line = nullptr;
        int index = 0;
        // Checked before anything moves, so that a failure leaves the frame with the record.
        if (e->m_anchorMode != 0 && !Resolve(doc, e->m_anchorKey, line, index)) {
            ok = false;
            break;
        }
        manager.ReattachFrame(frame);
        timed = timed || IsTimedItem(frame);
        if (e->m_anchorMode != 0) {
            op->InsertFrameAnchor(line, index, frame, true, 1, TCFrame::kNoZOrder);
            // Back in its place in the frame order, behind the frame that stood before it (frames
            // a layout made meanwhile, such as new table pieces, stay after it).
            if (TCFrameList* owner = frame->GetOwnerList()) {
                TCFrame* before = e->m_previousFrameId ? owner->FindFrameById(e->m_previousFrameId) : nullptr;
                if (before && before != frame && owner->GetNext(before) != frame) {
                    owner->RemoveFrame(frame);
                    owner->InsertAfter(before, frame);
                }
            }
            if (e->m_nodeSaved && index < NodeCount(line)) {
                TCCharNode& node = (*line->GetNodes())[index];
                node.kind = e->m_nodeKind;
                node.flags = e->m_nodeFlags;
            }
            if (selection && !selection->FindNode(frame))
                selection->AddTail(frame);
            if (caret)
                caret->SetPosition(line, index, TCCaret::kObjects);
        } else {
            TCPageArray* pages = doc->GetBodyPages();
            if (pages && e->m_pageNumber == pages->GetSize() + 1) {
                InsertNewPage(doc, pages->GetSize(), 0);
                if (op->GetView())
                    op->GetView()->UpdateScrollBars(3);
            }
            ReinsertFrameOnPage(doc, e->m_pageNumber, e->m_previousFrameId, frame, KeySet(e->m_anchorKey));
            if (!frame->GetOwnerList()) {
                // The page is gone: the frame stays with the record (its image hidden again).
                manager.DetachFrame(frame);
                ok = false;
                break;
            }
            if (selection && (frame->m_type < TCFrame::kFootnoteArea || frame->m_type > TCFrame::kFooter)
                && !selection->FindNode(frame))
                selection->AddTail(frame);
        }
        // A connector that comes back is picked up by the connector tool.
        if (frame->m_type == TCFrame::kConnector) {
            op->m_previousObjectState = op->m_objectState;
            op->m_objectState = kConnectorToolState;
        }
        e->m_frame = nullptr;
        back.push_back(frame);
    }
    if (timed && UndoServices().armRefreshTimer)
        UndoServices().armRefreshTimer(*op);
    return ok;
}

void ComposeAroundReturnedFrames(TCZelOp* op, const std::vector<TCFrame*>& back)
{
    CZelDoc* doc = DocOf(op);
    if (!doc)
        return;
    for (TCFrame* frame : back) {
        TCLine* line = frame->m_anchorLine;
        if (!line)
            continue;
        // At the head of a cut cell's piece the line alone is composed; the cell shows anew.
        if (frame->GetPlacementMode() != 0 && OpensCutCellPiece(line))
            InvalidateFrameArea(doc, line->GetFrame());
        Compose(doc, line, line);
    }
    if (op->GetSelection())
        ReflowAroundSelectedFrames(doc, op->GetSelection());
    doc->UpdateAllViews(nullptr);
}

int TCUndoManager::RedoInsertFrames(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoInsertedFramesRecord*>(base);
    if (!r || !DocOf(op))
        return 0;
    std::vector<TCFrame*> back;
    const bool ok = PutInsertedFramesBack(op, *this, r, back);
    // What did come back is laid out either way.
    ComposeAroundReturnedFrames(op, back);
    return ok ? 1 : 0;
}

int TCUndoManager::UndoTextAndFrames(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoTextAndFramesRecord*>(base);
    if (!op || !r)
        return 0;
    if (r->m_frames)
        UndoInsertFrames(op, r->m_frames.get());
    if (r->m_text)
        UndoInsertTextRange(op, r->m_text.get());
    return 1;
}

int TCUndoManager::RedoTextAndFrames(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoTextAndFramesRecord*>(base);
    if (!op || !r)
        return 0;
    if (r->m_frames)
        RedoInsertFrames(op, r->m_frames.get());
    if (r->m_text)
        UndoClearMarkText(op, r->m_text.get());
    return 1;
}
