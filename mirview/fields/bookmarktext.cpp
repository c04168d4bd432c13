// Bookmark marks in the text: putting them around the selection, taking them out, finding them in
// every text of the document, going to a bookmark and its text, with undo records 8498 and 8499.
#include <functional>

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "framework/prompt.h"
#include "layout/navigation.h"
#include "model/docwalker.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"
#include "layout/reflow.h"
#include "undo/undomanager.h"
#include "undo/undorecord.h"

namespace {

constexpr int kCaretScrollCode = 33;

// A mark needs non-zero flags besides its kind: InsertBookmarkMarks gives 1 to the start and 2 to
// the end. A null node is simply no mark.
bool IsMark(const TCCharNode* n, uint16_t id) { return n && n->kind == 1 && n->flags && uint16_t(n->value) == id; }

// Both marks of the bookmark in the text that starts at first (following linked frames).
bool SearchText(TCLine* first, uint16_t id, TCRange& range)
{
    // The first mark met counts as the start and the second as the end, whatever their flags say.
    // With only one mark in this text the result is false and range stays untouched.
    TCLine* startLine = nullptr;
    int start = 0;
    for (TCLine* l = first; l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr) {
        for (int i = 0; i < l->GetCharCount(); ++i) {
            if (!IsMark(l->GetCharNode(uint16_t(i)), id))
                continue;
            if (!startLine) {
                startLine = l;
                start = i;
            } else {
                range.m_start = TCPosition(startLine, start);
                range.m_end = TCPosition(l, i);
                return true;
            }
        }
    }
    return false;
}

// Each text-bearing frame or cell is searched on its own, so both marks must lie in the same one.
// The depth limit ends the descent through groups and tables nested beyond 64 levels, or through a
// group that contains itself.
bool SearchFrame(TCFrame* frame, uint16_t id, TCRange& range, int depth = 0)
{
    if (!frame || depth > 64)
        return false;
    if (frame->m_type == TCFrame::kGroup) {
        TCFrameList* members = frame->GetGroupList();
        for (TCFrame* m = members ? members->GetFirst() : nullptr; m; m = members->GetNext(m))
            if (SearchFrame(m, id, range, depth + 1))
                return true;
        return false;
    }
    if (frame->m_type == TCFrame::kTable) {
        // Cells are reached once the table model fills the walker's table hooks.
        const TCWalkerTableHooks& t = WalkerTableHooks();
        void* table = frame->GetContent();
        if (!table || !t.rowCount || !t.cellCount || !t.cell || !t.cellFrame)
            return false;
        for (int r = 0; r < t.rowCount(table); ++r)
            for (int c = 0; c < t.cellCount(table, r); ++c)
                if (SearchFrame(t.cellFrame(t.cell(table, r, c)), id, range, depth + 1))
                    return true;
        return false;
    }
    return frame->IsTextBearing() && SearchText(frame->GetFirstLine(), id, range);
}

// Null when there is no document or it has no typesetting settings; callers test for that.
TCBkMkArray* BookmarksOf(CZelDoc* doc) { return doc && doc->GetTypesetInfo() ? &doc->GetTypesetInfo()->GetBookmarks() : nullptr; }

TCCaret* CaretOf(TCZelOp* op) { return op ? op->GetCaret() : nullptr; }

// Looks for marks of every bookmark, not of one id, so a line keeps its flag when one bookmark's
// mark leaves and another's remains.
bool HoldsMarks(const TCLine* line)
{
    for (int i = 0; i < line->GetCharCount(); ++i)
        if (const TCCharNode* n = line->GetCharNode(uint16_t(i)); n->kind == 1 && n->flags)
            return true;
    return false;
}

// The lines are laid out again; a line left without marks loses its bookmark flag.
void Invalidate(TCZelOp* op, TCLine* a, TCLine* b)
{
    // The flag is worked out from the nodes now on the line, so this has to run after marks were
    // put in or taken out.
    for (TCLine* l : {a, b})
        if (l)
            l->SetLineFlag(2, HoldsMarks(l) ? 1 : 0);
    MarkLineRelayout(a);
    if (b != a)
        MarkLineRelayout(b);
    if (CZelDoc* doc = op ? op->GetDocument() : nullptr)
        ComposeFromLine(doc, a, b, 0, 0, nullptr, 0);
}

// Caret at the former end, anchor at the former start: a block when they differ.
void PlaceAround(TCCaret* caret, TCLine* startLine, int start, TCLine* endLine, int end)
{
    if (!caret || !startLine || !endLine)
        return;
    // Equal ends would make an empty block, so a plain text caret is set instead.
    if (startLine == endLine && end == start)
        caret->SetPosition(startLine, start, TCCaret::kText);
    else
        caret->SetSelection(startLine, start, endLine, end);
}

// A key with a zero frame type or page number counts as not set and fails without being looked up.
bool Resolve(CZelDoc* doc, const TCPositionKey& key, TCLine*& line, int& index)
{
    return key.frameType && key.pageNumber && key.Resolve(doc, line, index, false) && line;
}

// The marks of one bookmark as undo keeps them: where they stood, and (while they are out of the
// text) the two nodes and the bookmark itself.
class TCUndoBookmarkRecord : public TCUndoSelfReplayRecord {
public:
    TCUndoBookmarkRecord(CZelDoc* doc, bool inserted) : m_doc(doc), m_inserted(inserted) {}
    // One record class serves both directions: undoing an insertion and redoing a removal take the
    // marks out, the other two cases put them back.
    int Undo(TCZelOp* op) override { return m_inserted ? TakeOut(op) : PutBack(op); }
    int Redo(TCZelOp* op) override { return m_inserted ? PutBack(op) : TakeOut(op); }

    // Both keys describe the text with both marks in it. TakeOut and PutBack correct their indexes
    // on that basis, so the keys must be taken while the marks are in place.
    TCPositionKey m_startKey, m_endKey;
    std::unique_ptr<TCCharNode> m_startNode, m_endNode;
    std::unique_ptr<TCBookmark> m_bookmark;

private:
    int TakeOut(TCZelOp* op)
    {
        TCLine *startLine = nullptr, *endLine = nullptr;
        int start = 0, end = 0;
        // Both places are resolved before anything is removed, so a key that fails leaves the text
        // as it was.
        if (!Resolve(m_doc, m_startKey, startLine, start) || !Resolve(m_doc, m_endKey, endLine, end))
            return 0;
        if (start >= startLine->GetCharCount())
            return 0;
        // Copied first, because the node leaves the line with the next statement and PutBack needs
        // it later.
        m_startNode = std::make_unique<TCCharNode>(*startLine->GetCharNode(uint16_t(start)));
        startLine->GetNodes()->RemoveAt(start);
        // Without the start mark everything behind it on the line moved back by one: marks at 2
        // and 6 leave the end mark at 5.
        if (endLine == startLine)
            --end;
        if (end >= endLine->GetCharCount()) {
            // An end past its line stands at the start of the next one.
            endLine = endLine->GetOwner() ? endLine->GetOwner()->GetNextLine(endLine) : nullptr;
            end = 0;
        }
        // No node stands at the end's place, so the start mark goes back in and the text does not
        // keep half a pair.
        if (!endLine || end < 0 || end >= endLine->GetCharCount()) {
            startLine->GetNodes()->InsertAt(start, *m_startNode);
            m_startNode.reset();
            return 0;
        }
        m_endNode = std::make_unique<TCCharNode>(*endLine->GetCharNode(uint16_t(end)));
        endLine->GetNodes()->RemoveAt(end);
        // The bookmark leaves the array together with its marks, and the record owns it until
        // PutBack returns it.
        if (TCBkMkArray* array = BookmarksOf(m_doc))
            m_bookmark = array->RemoveById(uint16_t(m_startNode->value));
        Invalidate(op, startLine, endLine);
        // The indexes now enclose the text that stood between the marks: with marks formerly at 2
        // and 6, the block runs from 2 to 5.
        PlaceAround(CaretOf(op), startLine, start, endLine, end);
        return 1;
    }
    int PutBack(TCZelOp* op)
    {
        TCLine *startLine = nullptr, *endLine = nullptr;
        int start = 0, end = 0;
        if (!m_startNode || !m_endNode || !Resolve(m_doc, m_startKey, startLine, start))
            return 0;
        // The start mark goes in first because the end key counts it. With marks at 2 and 6 on one
        // line, index 6 is right only once the start mark is back at 2.
        InsertCharNode(m_doc, startLine, start, *m_startNode, 2);
        if (!Resolve(m_doc, m_endKey, endLine, end)) {
            // The end has no place to go, so the start mark is taken out again. The record still
            // holds both nodes and the bookmark.
            startLine->GetNodes()->RemoveAt(start);
            return 0;
        }
        InsertCharNode(m_doc, endLine, end, *m_endNode, 2);
        // The bookmark returns at the end of the list, not at its former index.
        if (TCBkMkArray* array = BookmarksOf(m_doc); array && m_bookmark)
            array->Append(std::move(m_bookmark));
        m_bookmark.reset();
        // While the marks are in the text the record holds no nodes; TakeOut copies them afresh.
        m_startNode.reset();
        m_endNode.reset();
        startLine->SetLineFlag(2, 1);
        endLine->SetLineFlag(2, 1);
        Invalidate(op, startLine, endLine);
        // Starts one behind the start mark, so marks at 2 and 6 give a block from 3 to 6.
        PlaceAround(CaretOf(op), startLine, start + 1, endLine, end);
        return 1;
    }

    CZelDoc* m_doc; // not owned
    bool m_inserted;
};

// Gives null while undo or redo is replaying, so the changes a replay makes are not recorded
// again. Callers take null to mean that nothing is recorded.
TCUndoManager* RecordingUndo(CZelDoc* doc)
{
    TCUndoManager* u = doc ? doc->m_undoManager : nullptr;
    return u && !TCUndoManager::IsReplaying() ? u : nullptr;
}

bool KeyOf(CZelDoc* doc, TCLine* line, int index, TCPositionKey& key)
{
    return line && key.Set(doc, line->GetFrame(), line, index) != 0;
}

// One mark leaves its line; the caret and the anchor behind it on that line move back one.
void DeleteMark(TCCaret* caret, TCLine* line, int index)
{
    line->GetNodes()->RemoveAt(index);
    MarkLineRelayout(line);
    if (!caret || caret->m_mode == TCCaret::kNone)
        return;
    // Only positions behind the mark move: with the mark at 4, an index of 6 becomes 5 and an
    // index of 4 stays. The anchor counts only in block mode.
    if (caret->m_mode == TCCaret::kBlock && caret->m_anchorLine == line && index < caret->m_anchorIndex)
        --caret->m_anchorIndex;
    if (caret->m_line == line && index < caret->m_index)
        --caret->m_index;
}

} // namespace

// Returns at the first text that holds both marks; a pair split over two texts is not found. The
// hook for note text is optional, and notes are passed over when it is not set.
bool FindBookmarkRange(CZelDoc* doc, uint16_t id, TCRange& range)
{
    if (!doc)
        return false;
    if (SearchText(GetDocumentFirstLine(doc), id, range))
        return true;
    if (ModelHooks().findNoteText && SearchText(ModelHooks().findNoteText(doc, 1), id, range))
        return true;
    if (TCPageArray* pages = doc->GetBodyPages())
        for (int i = 0; i < pages->GetSize(); ++i)
            if (TCPage* p = pages->GetAt(i))
                if (SearchFrame(p->GetHeaderFrame(), id, range) || SearchFrame(p->GetFooterFrame(), id, range))
                    return true;
    // Frames anchored in the text, inline ones included, and every free frame.
    TCFrameList* anchored = doc->GetAnchoredFrameList();
    for (TCFrame* f = anchored ? anchored->GetFirst() : nullptr; f; f = anchored->GetNext(f))
        if (SearchFrame(f, id, range))
            return true;
    return false;
}

QString TCBookmark::GetText() const
{
    // Works from the cached positions without searching the text, so the result is empty until
    // something has filled them, as GoToBookmark does.
    if (!m_start.line || !m_end.line)
        return {};
    TCRange range;
    // One past the start mark, so the range begins with the bookmark's text and not with the mark.
    range.m_start = TCPosition(m_start.line, m_start.index + 1);
    range.m_end = TCPosition(m_end.line, m_end.index);
    QString text;
    range.GetText(text, 256, u' ', false, true, false);
    return text.left(256);
}

TCBookmark* TCBkMkArray::AddBookmarkOrWarn(const QString& name)
{
    // AddBookmark gives null only when the ids have run out, so the message fits every failure.
    TCBookmark* b = AddBookmark(name);
    if (!b)
        AppMessageBox(QStringLiteral("This document holds as many bookmarks as it can: no new bookmark can be "
                                         "added."),
                          fw::MB_OK | fw::MB_ICONEXCLAMATION);
    return b;
}

int InsertBookmarkMarks(uint16_t id, TCZelOp* op)
{
    TCCaret* caret = CaretOf(op);
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!caret || !doc || caret->m_mode == TCCaret::kNone || !caret->m_line)
        return 0;
    TCLine *startLine = caret->m_line, *endLine = caret->m_line;
    // For a plain caret the start mark takes the caret's index and the end mark the next one: a
    // caret at 4 gives marks at 4 and 5, with nothing between them.
    int start = caret->m_index, end = caret->m_index + 1;
    if (caret->m_mode == TCCaret::kBlock) {
        startLine = caret->m_anchorLine;
        start = caret->m_anchorIndex;
        end = caret->m_index;
        if (!startLine)
            return 0;
    }
    // A mark takes the attribute of the node before it, or of the line's first node at index 0,
    // and 0 when there is no node. With a plain caret the end mark thus copies the start mark's
    // attribute.
    auto markAt = [&](TCLine* line, int index, uint8_t flags) {
        TCCharNode mark{1, flags, 0, id};
        const TCCharNode* before = line->GetCharNode(uint16_t(index > 0 ? index - 1 : 0));
        mark.attr = before ? before->attr : 0;
        return InsertCharNode(doc, line, index, mark, 2);
    };
    if (!markAt(startLine, start, 1) || !markAt(endLine, end, 2))
        return 0;
    startLine->SetLineFlag(2, 1);
    endLine->SetLineFlag(2, 1);
    Invalidate(op, startLine, endLine);
    if (TCUndoManager* undo = RecordingUndo(doc)) {
        // The record gets only the two places: the nodes are in the text and the bookmark is in
        // the array until an undo takes them out. If a key cannot be set, the marks stay but the
        // insertion is not recorded.
        auto record = std::make_unique<TCUndoBookmarkRecord>(doc, true);
        if (KeyOf(doc, startLine, start, record->m_startKey) && KeyOf(doc, endLine, end, record->m_endKey)) {
            std::unique_ptr<TCUndoRecord> base = std::move(record);
            undo->PushAction(undo::kBookmarkInserted, base);
        }
    }
    return 1;
}

void RemoveBookmarkMarks(TCZelOp* op, uint16_t id)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCBkMkArray* array = BookmarksOf(doc);
    TCBookmark* b = array ? array->FindById(id) : nullptr;
    TCRange range;
    // Without both marks in the text nothing changes, and the bookmark stays in the array.
    if (!b || !FindBookmarkRange(doc, id, range))
        return;
    TCLine *startLine = range.m_start.GetLine(), *endLine = range.m_end.GetLine();
    const int start = range.m_start.GetIndex(), end = range.m_end.GetIndex();
    b->m_start.Set(startLine, uint16_t(start));
    b->m_end.Set(endLine, uint16_t(end));
    // The record is filled before the marks are deleted, since its keys and node copies are taken
    // from the text as it stands with them.
    if (TCUndoManager* undo = RecordingUndo(doc)) {
        auto record = std::make_unique<TCUndoBookmarkRecord>(doc, false);
        if (KeyOf(doc, startLine, start, record->m_startKey) && KeyOf(doc, endLine, end, record->m_endKey)) {
            record->m_startNode = std::make_unique<TCCharNode>(*startLine->GetCharNode(uint16_t(start)));
            record->m_endNode = std::make_unique<TCCharNode>(*endLine->GetCharNode(uint16_t(end)));
            // Ownership passes to the record, so from here the array no longer lists the bookmark.
            record->m_bookmark = array->RemoveById(id);
            std::unique_ptr<TCUndoRecord> base = std::move(record);
            // When the push is refused the bookmark goes back to the array, at the end of the
            // list; otherwise it would be deleted along with the record.
            if (!undo->PushAction(undo::kBookmarkRemoved, base))
                array->Append(std::move(static_cast<TCUndoBookmarkRecord*>(base.get())->m_bookmark));
        }
    }
    TCCaret* caret = CaretOf(op);
    DeleteMark(caret, startLine, start);
    // On a shared line the start mark's removal has already moved the end mark back by one, so
    // marks at 4 and 9 are deleted at 4 and then at 8.
    DeleteMark(caret, endLine, endLine == startLine ? end - 1 : end);
    Invalidate(op, startLine, endLine);
}

int TCBkMkArray::GoToBookmark(TCZelOp* op, const QString& name)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCBookmark* b = FindByName(name);
    TCRange range;
    TCCaret* caret = CaretOf(op);
    if (!b || !caret || !FindBookmarkRange(doc, b->m_id, range))
        return 0;
    TCLine *startLine = range.m_start.GetLine(), *endLine = range.m_end.GetLine();
    const int start = range.m_start.GetIndex(), end = range.m_end.GetIndex();
    // Remembers where the marks were found, which is what GetText reads.
    b->m_start.Set(startLine, uint16_t(start));
    b->m_end.Set(endLine, uint16_t(end));
    op->m_mouseMode = 1;
    // Done while the caret still holds the old block, because its limits are lost once the new
    // position is set.
    if (caret->m_mode == TCCaret::kBlock)
        caret->ToggleSelectionHighlight();
    caret->HideCaret();
    // Marks side by side differ by 1 and have no text between them: marks at 4 and 5 put the caret
    // at 5, while marks at 4 and 8 select from 5 to 8. Marks on different lines are selected as a
    // block in any case.
    if (startLine != endLine || end - start > 1) {
        caret->SetSelection(startLine, start + 1, endLine, end); // highlights the block
    } else {
        caret->SetPosition(startLine, start + 1, TCCaret::kText);
        caret->ShowCaret();
    }
    op->EnsureCaretVisible(caret->m_line, caret->m_index, kCaretScrollCode, 0);
    return 1;
}
