/*
 * Edits the character nodes that make up lines of text: inserting, copying out, replacing and
 * deleting, within a line or across several. Insertions go through PutNodes, which guards the
 * line's size, and counted removals through CopyCharNodes, which can run on into the following
 * lines. Undo records, range cutting and the care of notes, bookmarks and anchored frames are
 * reached through the shared hook table, whose entries may be empty and are tested before use.
 * Where an edit goes unrecorded the history is usually cleared, because older records address
 * positions that the edit has shifted.
 */
#include "editing/charedit.h"

#include <algorithm>
#include <memory>

#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"

// One table for the whole program, built on first use and returned by reference, so a hook set
// here is seen by every caller.
TCCharEditHooks& CharEditHooks()
{
    static TCCharEditHooks hooks;
    return hooks;
}

namespace {

// Positions address a line's nodes with 16 bits, so no line may hold more.
constexpr int kMaxLineNodes = 0xFFFF;

// An empty hook counts as not replaying.
bool Replaying() { return CharEditHooks().isReplaying && CharEditHooks().isReplaying(); }

void ClearUndo(CZelDoc* doc)
{
    if (doc && doc->m_undoManager && CharEditHooks().clearHistory)
        CharEditHooks().clearHistory(doc->m_undoManager);
}

void MarkModified(CZelDoc* doc)
{
    if (doc)
        doc->SetModifiedMark(true);
}

// Opens a gap of count nodes at index (padding with zero nodes up to index first) and copies
// the nodes in. False when the line would grow past what positions can address.
bool PutNodes(TCCharNodeArray* array, int index, const TCCharNode* nodes, int count)
{
    // The limit includes the padding: 2 nodes at index 10 of a 4-node line make it 12 long, with
    // nodes 4 to 9 as filler.
    int old = array->GetSize();
    if (index < 0 || count < 0 || std::max(index, old) + count > kMaxLineNodes)
        return false;
    if (index >= old) {
        array->SetSize(index + count);
        std::copy(nodes, nodes + count, array->GetData() + index);
        return true;
    }
    array->SetSize(old + count);
    // Fetched after SetSize so that it points into the grown array. The tail is moved from its end
    // backwards because the old and new ranges can overlap.
    TCCharNode* d = array->GetData();
    std::move_backward(d + index, d + old, d + old + count);
    std::copy(nodes, nodes + count, d + index);
    return true;
}

// The line after this one, across a linked chain and on into the next piece of a continued cell.
TCLine* FollowingLine(TCLine* line)
{
    if (TCLine* next = line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr)
        return next;
    // Only cell text continues in another frame; for other frames the end of the line list is the
    // end of the text.
    TCFrame* frame = line->GetFrame();
    if (frame && frame->m_type == TCFrame::kCellText && CharEditHooks().nextCellPiece)
        if (TCFrame* piece = CharEditHooks().nextCellPiece(frame))
            return piece->GetFirstLine();
    return nullptr;
}

} // namespace

void MarkLineRelayout(TCLine* line)
{
    // Sets bit 0 and keeps the other flags of the byte.
    if (line)
        line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 0x01));
}

// Returns 1 on success, 0 when nothing was inserted. kUndoNone, or kUndoRecord during a replay,
// clears the history; other undo values leave it untouched. nodeFlags is not stored in the node: 5
// merely selects the overwrite kind of record.
int InsertCharNode(CZelDoc* doc, TCLine* line, int index, const TCCharNode& node, int undo, uint8_t nodeFlags)
{
    if (!doc || !line)
        return 0;
    TCCharNode copy = node; // node may be the shared one MakeCharNode fills
    if (!PutNodes(line->EnsureNodes(), index, &copy, 1))
        return 0;
    MarkLineRelayout(line);
    MarkModified(doc);
    if (undo == kUndoRecord && !Replaying()) {
        if (doc->m_undoManager && CharEditHooks().recordTyping)
            CharEditHooks().recordTyping(doc->m_undoManager, doc, line->GetFrame(), line, index, 1,
                nodeFlags == 5 ? kUndoTypingOverwrite : kUndoTyping);
    } else if (undo == kUndoNone || undo == kUndoRecord) {
        ClearUndo(doc);
    }
    return 1;
}

int InsertCharCode(CZelDoc* doc, TCLine* line, int index, uint16_t code, uint16_t attr, int undo)
{
    return InsertCharNode(doc, line, index, MakeCharNode(code, attr, 0, 0), undo, 0);
}

// The bare insertion: relayout flag, modified mark and undo are left to the caller. Returns the
// number of nodes, 0 for an empty array and -1 on failure.
int InsertCharNodeArray(CZelDoc* /*doc*/, TCLine* line, int index, const TCCharNodeArray* nodes)
{
    if (!line || !nodes)
        return -1;
    int n = nodes->GetSize();
    if (n == 0)
        return 0;
    if (!PutNodes(line->EnsureNodes(), index, nodes->GetData(), n))
        return -1;
    return n;
}

// Takes ownership of nodes on every path, failures included, so the caller must not use or free
// the array afterwards.
int InsertCharNodes(CZelDoc* doc, TCLine* line, int index, TCCharNodeArray* nodes, int undo)
{
    std::unique_ptr<TCCharNodeArray> owned(nodes);
    if (!line || !owned || owned->GetSize() == 0)
        return 0;
    // Read now because owned may be given away below.
    int count = owned->GetSize();
    // A line without nodes adopts the array itself, with no copy. This bypasses PutNodes, so the
    // size limit is tested here.
    if (!line->GetNodes() && index == 0 && count <= kMaxLineNodes) {
        line->SetNodes(std::move(owned));
    } else if (InsertCharNodeArray(doc, line, index, owned.get()) < 0) {
        return 0;
    }
    MarkLineRelayout(line);
    MarkModified(doc);
    if (undo == kUndoNone || Replaying()) {
        ClearUndo(doc);
    } else if (undo == kUndoRecord && doc && doc->m_undoManager && CharEditHooks().recordTyping) {
        CharEditHooks().recordTyping(doc->m_undoManager, doc, line->GetFrame(), line, index, count, kUndoTyping);
    }
    return 1;
}

// Appends count nodes to target, running on into following lines, and removes them from the text
// if asked. From index 3 of a 5-node line, a count of 4 takes 2 nodes there and 2 from the next
// line. Returns 0 if the text is too short, before anything is changed.
int CopyCharNodes(TCLine* line, int index, int count, TCCharNodeArray* target, bool remove)
{
    if (!line || count <= 0 || !target || index < 0)
        return 0;
    // Check first that the text holds all the nodes: a short removal would lose what it took.
    int available = 0;
    int at = index;
    for (TCLine* l = line; l && available < count; l = FollowingLine(l), at = 0) {
        int n = l->GetNodes() ? l->GetNodes()->GetSize() : 0;
        // An index equal to the line's length is allowed and simply starts with the next line.
        if (at > n)
            return 0;
        available += n - at;
    }
    if (available < count)
        return 0;
    int wanted = count;
    at = index;
    for (TCLine* l = line; l && wanted > 0; l = FollowingLine(l), at = 0) {
        TCCharNodeArray* nodes = l->GetNodes();
        int take = nodes ? std::min(nodes->GetSize() - at, wanted) : 0;
        if (take > 0) {
            // Copied before the removal below, which would otherwise destroy the nodes.
            if (target->CopyRange(nodes, at, at + take, true) != take)
                return 0;
            if (remove) {
                nodes->RemoveAt(at, take);
                MarkLineRelayout(l);
            }
            wanted -= take;
        }
        if (remove)
            l->SetSpellChecked(false);
    }
    return wanted == 0 ? 1 : 0;
}

// Removes count nodes, inserts the new ones at the same index and records both as one step. A
// count of 0 makes it a plain insertion. The document must have a caret even when moveCaret is
// false.
int ReplaceCharNodes(CZelDoc* doc, TCLine* line, int index, int count, const TCCharNodeArray* nodes, bool undo,
    bool moveCaret)
{
    if (!doc || !line || !doc->m_caret)
        return 0;
    TCCaretHooks& caret = CaretHooks();
    auto moveCaretTo = [&](int at) {
        if (moveCaret && caret.setPosition)
            caret.setPosition(doc->m_caret, line, at, caret.getMode ? caret.getMode(doc->m_caret) : 1);
    };
    auto removed = std::make_unique<TCCharNodeArray>();
    if (count > 0) {
        if (!CopyCharNodes(line, index, count, removed.get(), true))
            return 0;
        // The caret leaves the removed stretch before new nodes go in, and is set behind them
        // later.
        moveCaretTo(index);
    }
    int inserted = 0;
    if (nodes && nodes->GetSize() > 0) {
        // A failed insertion counts as zero nodes, so the caret and the undo record match what is
        // really in the line.
        inserted = InsertCharNodeArray(doc, line, index, nodes);
        if (inserted < 0)
            inserted = 0;
    } else if (index > (line->GetNodes() ? line->GetNodes()->GetSize() : 0)) {
        PutNodes(line->EnsureNodes(), index, nullptr, 0); // pad up to the index as an insert would
    }
    MarkLineRelayout(line);
    moveCaretTo(index + inserted);
    // pushReplace owns the removed nodes once it returns true. When it refuses, they are taken
    // back and freed, and the edit is handled as unrecorded.
    if (undo && !Replaying() && doc->m_undoManager && CharEditHooks().pushReplace) {
        TCCharNodeArray* handed = removed.release();
        if (CharEditHooks().pushReplace(doc->m_undoManager, doc, line, index, handed, count, inserted)) {
            MarkModified(doc);
            return 1;
        }
        removed.reset(handed);
    }
    removed.reset();
    ClearUndo(doc);
    MarkModified(doc);
    return 1;
}

int DeleteChars(CZelDoc* doc, TCLine* line, int index, int count, int extra, int undo)
{
    if (!line)
        return 0;
    bool replaying = Replaying();
    bool unrecorded = undo == kUndoNone || (undo == kUndoRecord && replaying);
    // When the hook succeeds the call ends here, so removing the characters is the hook's task;
    // the code below runs only without a record.
    if (undo == kUndoRecord && !replaying && doc && doc->m_undoManager && CharEditHooks().recordDeleteChar) {
        if (CharEditHooks().recordDeleteChar(doc->m_undoManager, doc, line, index, count, extra))
            return 1;
        // The characters go without a record: nothing older may replay over the changed text.
        unrecorded = true;
    }
    // The removed nodes are dropped with scratch. If the text holds fewer than count, nothing is
    // removed and the history stays.
    TCCharNodeArray scratch;
    if (!CopyCharNodes(line, index, count, &scratch, true))
        return 0;
    if (unrecorded)
        ClearUndo(doc);
    MarkModified(doc);
    return 1;
}

// Cuts the text out through copyLineRange, then deals with what the cut nodes referred to:
// anchored frames, bookmarks, then notes. Returns 0 for an empty range, a protected frame or a
// failed cut.
int DeleteTextRange(CZelDoc* doc, TCLine* startLine, TCLine* endLine, int startIndex, int endIndex, int mode,
    bool protectionCheck)
{
    if (!doc || !startLine || !endLine || (startLine == endLine && startIndex == endIndex))
        return 0;
    TCCharEditHooks& h = CharEditHooks();
    if (protectionCheck && h.isFrameProtected && h.isFrameProtected(startLine->GetFrame()))
        return 0;
    if (!h.copyLineRange)
        return 0; // cannot take the text out
    // Bit 0 of mode gives up the history, as a replay does.
    if ((mode & 1) || Replaying())
        ClearUndo(doc);
    auto removed = std::make_unique<TCLineList>();
    if (!h.copyLineRange(startLine, startIndex, endLine, endIndex, removed.get()))
        return 0;
    TCCharNodeArray bookmarks, notes, anchors;
    if (h.collectReferenceNodes)
        h.collectReferenceNodes(doc, removed.get(), &bookmarks, &notes, &anchors);
    if (anchors.GetSize() > 0 && h.detachAnchoredFrames) {
        TCFrameList scratch;
        if (h.detachAnchoredFrames(doc, &anchors, &scratch))
            for (TCFrame* f = scratch.GetFirst(); f; f = scratch.GetNext(f))
                doc->UpdateAllViews(nullptr, 0, {fw::HintKind::Frame, f}); // repaint where the frame was
        // The frames are deleted only after the views were notified, because the hint carries the
        // frame's pointer.
        while (TCFrame* f = scratch.GetFirst())
            scratch.DeleteFrame(f);
    }
    if (bookmarks.GetSize() > 0 && h.updateBookmarksOfDeletedNodes) {
        h.updateBookmarksOfDeletedNodes(doc, &bookmarks);
        // Bookmark nodes that the hook leaves in the array go back into the text where the cut
        // began.
        if (bookmarks.GetSize() > 0)
            PutNodes(startLine->EnsureNodes(), startIndex, bookmarks.GetData(), bookmarks.GetSize());
    }
    if (notes.GetSize() > 0 && h.extractNotesOfNodes) {
        int footnotes = 0, endnotes = 0;
        h.extractNotesOfNodes(doc, &notes, footnotes, endnotes);
        if (footnotes > 0) {
            if (h.renumberFootnotes)
                h.renumberFootnotes(doc, startLine);
            // Lines up to the next footnote reference are placed again with their notes.
            for (TCLine* l = startLine; l; l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr) {
                MarkLineRelayout(l);
                // 0, not -1, which would mark the line as having no position at all.
                l->SetY(0);
                TCCharNodeArray* nodes = l->GetNodes();
                bool hasRef = false;
                for (int i = 0; nodes && i < nodes->GetSize() && !hasRef; ++i)
                    hasRef = (*nodes)[i].kind == 2 && (*nodes)[i].flags == 1;
                // The line with the next reference has already been flagged when the loop stops. A
                // reference in the start line itself does not end it.
                if (hasRef && l != startLine)
                    break;
            }
        }
        if (endnotes > 0 && h.renumberEndnotes)
            h.renumberEndnotes(doc);
    }
    // The cut lines are kept until the hooks above have finished.
    removed.reset();
    MarkModified(doc);
    return 1;
}
