#include "undo/undoframedelete.h"

#include <algorithm>

#include "caret/selectionset.h"
#include "editing/charedit.h"
#include "editing/editstate.h"
#include "editing/notes.h"
#include "fields/bookmark.h"
#include "layout/refnodes.h"
#include "layout/textsnap.h"
#include "layout/textwrap.h"
#include "model/framelist.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "undo/undo_p.h"
#include "undo/undoframecopy.h"
#include "undo/undoframeedits.h"
#include "undo/undoframes.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"
#include "view/frameupkeep.h"

using namespace undo_p;

namespace {

// What the selected frames' text refers to, taken out of the document: frames anchored in it,
// bookmarks wholly inside it, note texts. With a record it is kept there, else deleted.
void TakeReferences(CZelDoc* doc, TCSelectionSet* selection, TCUndoDeletedFramesRecord* record)
{
    TCCharNodeArray bookmarks(4), notes(4), objects(4);
    CollectSelectionReferenceNodes(doc, selection, &bookmarks, &notes, &objects);
    if (objects.GetSize() > 0) {
        auto frames = std::make_unique<TCFrameList>();
        if (DetachAnchoredFrames(doc, &objects, frames.get(), true)) {
            for (TCFrame* f = frames->GetFirst(); f; f = frames->GetNext(f)) {
                InvalidateFrameArea(doc, f);
                f->SetPage(nullptr, 5);
            }
            if (record) {
                record->m_manager->DetachFramesForRecord(frames.get());
                record->m_anchored = std::move(frames);
            } else {
                while (TCFrame* f = frames->GetFirst()) {
                    frames->RemoveFrame(f);
                    f->Delete();
                }
            }
        }
    }
    if (bookmarks.GetSize() > 0 && doc->GetTypesetInfo()) {
        TCBkMkArray& array = doc->GetTypesetInfo()->GetBookmarks();
        std::vector<uint16_t> order;
        for (int i = 0; i < array.GetSize(); ++i)
            order.push_back(array.GetAt(i)->m_id);
        std::vector<std::unique_ptr<TCBookmark>> gone;
        UpdateBookmarksOfDeletedNodes(&array, bookmarks, record ? &gone : nullptr);
        for (auto& b : gone) {
            const int at = int(std::find(order.begin(), order.end(), b->m_id) - order.begin());
            record->m_bookmarks.emplace_back(at, std::move(b));
        }
        if (record)
            std::sort(record->m_bookmarks.begin(), record->m_bookmarks.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    const TCUndoServices& svc = UndoServices();
    if (notes.GetSize() > 0 && svc.extractNoteTexts) {
        auto footnotes = std::make_unique<TCLineList>();
        auto endnotes = std::make_unique<TCLineList>();
        int renumbering = 0;
        svc.extractNoteTexts(doc, notes, *footnotes, *endnotes, renumbering);
        // The caret's pending note counters: the later notes, renumbered, are laid out again
        // from the first number that changed.
        // Footnote number in the low half, endnote number in the high half.
        if (record) {
            const int endFirst = endnotes->GetFirst() ? int(endnotes->GetFirst()->GetNoteNumber()) : 0;
            record->m_noteRenumbering = int32_t((uint32_t(renumbering) & 0xFFFF) | (uint32_t(endFirst & 0xFFFF) << 16));
        }
        if (TCCaret* caret = doc->m_caret) {
            if (renumbering > 0)
                caret->m_pendingNote = int16_t(renumbering);
            if (TCLine* first = endnotes->GetFirst())
                caret->m_pendingEndnote = uint16_t(std::max(1, int(first->GetNoteNumber())));
        }
        if (record && svc.restoreNoteTexts) {
            if (footnotes->GetFirst())
                record->m_footnotes = std::move(footnotes);
            if (endnotes->GetFirst())
                record->m_endnotes = std::move(endnotes);
        }
    }
}

// Selects the frames of the entries still in the document; false when none is.
bool SelectRecorded(TCZelOp* op, TCUndoInsertedFramesRecord* frames)
{
    TCSelectionSet* selection = op->GetSelection();
    CZelDoc* doc = DocOf(op);
    selection->RemoveAll(false);
    for (int i = 0; i < frames->m_entries->GetCount(); ++i)
        if (TCFrame* f = FindDocumentFrame(doc, frames->m_entries->GetAt(i)->m_frameId); f && !selection->FindNode(f))
            selection->AddTail(f);
    return !selection->IsEmpty();
}

void Repaint(CZelDoc* doc, TCPage* page, bool wrapped)
{
    if (page) {
        if (wrapped)
            RebuildRunAroundArray(page);
        ReflowPageText(doc, page);
    }
    doc->UpdateAllViews(nullptr);
    doc->SetModifiedMark(true);
}

// A table anchored in the text directly beside another anchored table.
bool IsAnchorBesideTable(CZelDoc* doc, TCFrame* f)
{
    TCLine* line = f->m_anchorLine;
    if (f->m_type != TCFrame::kTable || f->IsFloating() || !line || !line->GetNodes())
        return false;
    for (int at : {int(f->m_anchorIndex) - 1, int(f->m_anchorIndex) + 1}) {
        if (at < 0 || at >= NodeCount(line))
            continue;
        const TCCharNode& n = (*line->GetNodes())[at];
        TCFrame* other = n.IsObject() ? FindDocumentFrame(doc, int32_t(n.value)) : nullptr;
        if (other && other != f && other->m_type == TCFrame::kTable && !other->IsFloating())
            return true;
    }
    return false;
}

// The anchors of every piece of such a table's chain go as one text range, from its anchor to
// one past the last piece's; with undo the range is kept in one text-range record (8225) of a
// group, and when that cannot be made it goes without undo. False when the range is not found.
bool DeleteTableBesideTable(TCZelOp& op, TCFrame* table, bool withUndo)
{
    CZelDoc* doc = op.GetDocument();
    TCUndoManager* undo = doc->m_undoManager;
    auto* content = dynamic_cast<CTable*>(table->GetContent());
    CTable* last = content ? GetLastTablePiece(doc, content) : nullptr;
    TCFrame* lastFrame = last && last->GetFrame() ? last->GetFrame() : table;
    TCLine* from = table->m_anchorLine;
    const int fromIndex = table->m_anchorIndex;
    TCLine* to = lastFrame->m_anchorLine;
    const int toIndex = lastFrame->m_anchorIndex + 1;
    if (!from || !to || toIndex > NodeCount(to))
        return false;
    TCLine* before = Prev(from) ? Prev(from) : from;
    op.GetSelection()->RemoveAll(false);
    bool done = false;
    if (withUndo && undo) {
        const int group = undo->SetGroupMode(1, undo::kClearMarkText);
        auto record = std::make_unique<TCUndoTextRangeRecord>();
        if (undo->SaveTextRange(doc, from, to, fromIndex, toIndex, record.get())) {
            std::unique_ptr<TCUndoRecord> pushed = std::move(record);
            if (!undo->PushAction(undo::kClearMarkText, pushed))
                undo->Clear();
            done = true;
        }
        undo->SetGroupMode(group, 0);
        if (!done)
            undo->Clear();
    }
    if (!done)
        DeleteTextRange(doc, from, to, fromIndex, toIndex, 3, false);
    RelayoutTableLineAfterCut(doc, from);
    Compose(doc, before, from);
    return true;
}

} // namespace

DroppedPagesKept::DroppedPagesKept(TCUndoManager* manager, std::vector<std::unique_ptr<TCPage>>* kept)
    : m_manager(kept ? manager : nullptr)
{
    if (m_manager)
        m_previous = m_manager->SetPageKeeper(kept);
}

void DroppedPagesKept::Close()
{
    // A history cleared meanwhile closed the keeper already.
    if (m_manager && m_manager->IsKeepingPages())
        m_manager->SetPageKeeper(m_previous);
    m_manager = nullptr;
}

void PutDroppedPagesBack(CZelDoc* doc, std::vector<std::unique_ptr<TCPage>>& kept)
{
    TCPageArray* pages = doc ? doc->GetPageArray() : nullptr;
    if (!pages || kept.empty())
        return;
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a->m_pageNumber < b->m_pageNumber; });
    for (auto& page : kept)
        pages->InsertPage(std::clamp(int(page->m_pageNumber) - 1, 0, pages->GetSize()), std::move(page));
    kept.clear();
    doc->UpdateAllViews(nullptr, 16, {fw::HintKind::PageArray, pages});
}

TCUndoDeletedFramesRecord::TCUndoDeletedFramesRecord(TCUndoManager* manager) : m_manager(manager) {}

TCUndoDeletedFramesRecord::~TCUndoDeletedFramesRecord()
{
    if (m_anchored) {
        if (m_manager)
            m_manager->ReattachFramesFromRecord(m_anchored.get());
        while (TCFrame* f = m_anchored->GetFirst()) {
            m_anchored->RemoveFrame(f);
            f->Delete();
        }
    }
}

bool TCUndoDeletedFramesRecord::HoldsFrames() const
{
    return (m_frames && m_frames->HoldsFrames()) || (m_anchored && m_anchored->GetFirst()) || !m_droppedPages.empty();
}

int TCUndoDeletedFramesRecord::Undo(TCZelOp* op)
{
    CZelDoc* doc = DocOf(op);
    if (!doc || !op->GetSelection() || !m_frames || !m_manager)
        return 0;
    PutDroppedPagesBack(doc, m_droppedPages);
    // Everything goes back before any line is composed: the frames' text counts its note
    // references from the texts put back, and placing notes by the old numbers would take other
    // notes' texts along.
    std::vector<TCFrame*> back;
    if (!PutInsertedFramesBack(op, *m_manager, m_frames.get(), back)) {
        ComposeAroundReturnedFrames(op, back);
        return 0;
    }
    // Floating frames come back anchored where they were, not where their corner now points.
    std::vector<TCAnchorMove> anchors;
    for (int i = 0; i < m_frames->m_entries->GetCount(); ++i) {
        TCUndoFrameAnchorEntry* e = m_frames->m_entries->GetAt(i);
        TCFrame* f = FindDocumentFrame(doc, e->m_frameId);
        if (f && e->m_anchorMode == 0 && KeySet(e->m_anchorKey))
            anchors.push_back({f, &e->m_anchorKey});
    }
    PutAnchorsAt(doc, anchors);
    TCSelectionSet* selection = op->GetSelection();
    TCFrame* first = selection->GetFirstFrame();
    TCPage* page = first ? first->GetPage() : nullptr;
    if (m_anchored && doc->GetAnchoredFrameList()) {
        for (TCFrame* f = m_anchored->GetFirst(); f; f = m_anchored->GetNext(f))
            f->SetPage(page, 7);
        m_manager->ReattachFramesFromRecord(m_anchored.get());
        doc->GetAnchoredFrameList()->ReinsertFrames(doc, *m_anchored);
        m_anchored.reset();
    }
    if (doc->GetTypesetInfo())
        for (auto& [at, bookmark] : m_bookmarks)
            doc->GetTypesetInfo()->GetBookmarks().InsertAt(at, std::move(bookmark));
    m_bookmarks.clear();
    const bool notesCame = m_footnotes || m_endnotes;
    const int endnoteStart = int(uint32_t(m_noteRenumbering) >> 16);
    const int footnoteStart = int(m_noteRenumbering & 0xFFFF);
    if (notesCame && UndoServices().restoreNoteTexts && first) {
        TCLine* at = first->m_anchorLine ? first->m_anchorLine : first->GetFirstLine();
        UndoServices().restoreNoteTexts(doc, at, m_footnotes.get(), m_endnotes.get());
        if (UndoServices().renumberNoteRefs)
            UndoServices().renumberNoteRefs(doc);
    }
    m_footnotes.reset();
    m_endnotes.reset();
    // The frames' own text first (the renumbering touched its references), then the lines
    // around them.
    for (TCFrame* f : selection->GetFrames())
        if (f->IsTextBearing() && f->GetLineList() && notesCame)
            ReflowFrame(doc, f);
    ComposeAroundReturnedFrames(op, back);
    Repaint(doc, page, selection->HasWrapSideSet());
    // The notes back among the others are laid out again from the first renumbered one.
    if (TCCaret* caret = CaretOf(op); caret && notesCame) {
        if (footnoteStart > 0)
            caret->m_pendingNote = int16_t(footnoteStart);
        if (endnoteStart > 0)
            caret->m_pendingEndnote = uint16_t(endnoteStart);
        if (caret->m_pendingNote || caret->m_pendingEndnote)
            caret->FlushPendingLayout();
    }
    return 1;
}

int TCUndoDeletedFramesRecord::Redo(TCZelOp* op)
{
    CZelDoc* doc = DocOf(op);
    if (!doc || !op->GetSelection() || !m_frames || !m_manager)
        return 0;
    EnterArrowMode(*op);
    if (!SelectRecorded(op, m_frames.get()))
        return 0;
    TCSelectionSet* selection = op->GetSelection();
    TCPage* page = selection->GetFirstFrame()->GetPage();
    const bool wrapped = selection->HasWrapSideSet();
    InvalidateSelectedFrames(doc, selection);
    DroppedPagesKept keeper(m_manager, &m_droppedPages);
    TakeReferences(doc, selection, this);
    if (!m_manager->UndoInsertFrames(op, m_frames.get()))
        return 0;
    selection->RemoveAll(false);
    Repaint(doc, page, wrapped);
    if (TCCaret* caret = CaretOf(op); caret && (caret->m_pendingNote || caret->m_pendingEndnote))
        caret->FlushPendingLayout();
    return 1;
}

void DeleteSelectedFrames(TCZelOp& op, int withUndo)
{
    CZelDoc* doc = op.GetDocument();
    TCSelectionSet* selection = op.GetSelection();
    if (!doc || !selection || selection->IsEmpty() || EditState().quickFormula)
        return;
    if ((doc->m_flags & CZelDoc::kReadOnly) && !EditState().bulkLoad)
        return;
    TCUndoManager* undo = doc->m_undoManager;
    if (EditState().bulkLoad)
        withUndo = 0;
    if (!withUndo && undo && !TCUndoManager::IsReplaying())
        undo->Clear();
    TCFrame* first = selection->GetFirstFrame();
    TCPage* page = first ? first->GetPage() : nullptr;
    if (!page)
        return;
    const bool wrapped = selection->HasWrapSideSet();
    InvalidateSelectedFrames(doc, selection);
    const bool recording = withUndo && undo && undo->m_recording && !TCUndoManager::IsReplaying();

    if (IsAnchorBesideTable(doc, first) && DeleteTableBesideTable(op, first, recording)) {
        if (TCCaret* caret = CaretOf(&op))
            caret->m_mode = TCCaret::kNone;
        Repaint(doc, page, wrapped);
        return;
    }

    std::unique_ptr<TCUndoDeletedFramesRecord> record;
    // A frame anchored in the text as a character goes as its own step (8500), in its group.
    const bool inText = !first->IsFloating() && first->m_anchorLine && selection->GetCount() == 1;
    int previousGroupMode = -1;
    if (recording) {
        if (inText) {
            previousGroupMode = undo->SetGroupMode(1, undo::kInTextFrameDeleted);
            record.reset(dynamic_cast<TCUndoDeletedFramesRecord*>(
                undo->CreateAnchoredFrameRecord(doc, first->m_anchorLine, first->m_anchorIndex)));
            if (!record) {
                undo->SetGroupMode(previousGroupMode, 0);
                previousGroupMode = -1;
                undo->Clear();
            }
        } else {
            record = std::make_unique<TCUndoDeletedFramesRecord>(undo);
            record->m_frames = std::make_unique<TCUndoInsertedFramesRecord>(undo);
        }
        // Without a record the deletion still happens; older records would then replay over a
        // document they no longer describe, so the history goes.
        if (record && !inText && !record->m_frames->AddSelectedFrames(&op, selection, 0)) {
            record.reset();
            undo->Clear();
        }
    }
    // The record stays where it is once pushed: the keeper may stay open on it for the layout
    // below, and is closed before a record that was not taken goes.
    DroppedPagesKept keeper(undo, record ? &record->m_droppedPages : nullptr);
    TakeReferences(doc, selection, record.get());
    if (record) {
        if (!undo->UndoInsertFrames(&op, record->m_frames.get())) {
            keeper.Close();
            undo->Clear();
            if (previousGroupMode >= 0)
                undo->SetGroupMode(previousGroupMode, 0);
            return;
        }
        std::unique_ptr<TCUndoRecord> base = std::move(record);
        if (!undo->PushAction(inText ? undo::kInTextFrameDeleted : undo::kFramesDeleted, base)) {
            keeper.Close();
            undo->Clear();
        }
        if (previousGroupMode >= 0)
            undo->SetGroupMode(previousGroupMode, 0);
    } else {
        for (TCFrame* f : selection->GetFrames()) {
            TCLine* anchorLine = f->m_anchorLine;
            f->RemoveAnchor();
            if (TCFrameList* owner = f->GetOwnerList())
                owner->RemoveFrame(f);
            if (anchorLine)
                Compose(doc, anchorLine, anchorLine);
        }
        const std::vector<TCFrame*> frames = selection->GetFrames();
        selection->RemoveAll(false);
        for (TCFrame* f : frames)
            f->Delete();
    }
    selection->RemoveAll(false);
    if (TCCaret* caret = CaretOf(&op))
        caret->m_mode = TCCaret::kNone;
    Repaint(doc, page, wrapped);
    if (TCCaret* caret = CaretOf(&op); caret && (caret->m_pendingNote || caret->m_pendingEndnote))
        caret->FlushPendingLayout();
}
