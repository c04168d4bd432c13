// Deleting at the caret and deleting the selection: the Delete and Backspace keys, typing over a
// block, and the block deletion with its undo records.
#include "caret/caret.h"

#include <algorithm>
#include <memory>

#include "caret/caretedit_p.h"
#include "caret/fieldbounds.h"
#include "caret/position.h"
#include "dialogs/bullet.h"
#include "editing/charedit.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "layout/scripttests.h"
#include "layout/textwrap.h"
#include "model/bulletquery.h"
#include "model/markedtext.h"
#include "model/typeset.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"

using namespace caretedit;

namespace {

constexpr uint32_t kPromptYesNoCancel = 0x3;
constexpr uint32_t kPromptStop = 0x10;

bool IsAnchorNode(const TCCharNode* n) { return n && (n->kind == 3 || (n->kind == 4 && (n->flags & 0x20))); }
// A kind 4 node with flag 0x20 passes this test as well as IsAnchorNode, so code that treats the
// two differently has to ask for the anchor first.
bool IsFieldNode(const TCCharNode* n) { return n && n->kind == 4 && n->flags != 0; }

// A field start (flag bit 0) and end (bit 1) mark count.
void CountFieldMarks(const TCLine* line, int from, int to, int& starts, int& ends)
{
    // The range is clamped to the line, so callers may pass ends beyond it. Nodes with flag 0x04
    // are not field marks here, and a node with both low bits counts as a start and as an end.
    for (int i = std::max(from, 0); i < std::min(to, Count(line)); ++i) {
        const TCCharNode* n = NodeAt(line, i);
        if (n->kind != 4 || (n->flags & 0x04))
            continue;
        starts += (n->flags & 0x01) ? 1 : 0;
        ends += (n->flags & 0x02) ? 1 : 0;
    }
}

// Block deletion saved into one 8225 record; false when the save failed (nothing moved then).
bool PushRange(CZelDoc* doc, TCUndoManager* undo, TCLine* a, int ai, TCLine* b, int bi, bool continuation)
{
    auto record = std::make_unique<TCUndoTextRangeRecord>();
    if (!undo->SaveTextRange(doc, a, b, ai, bi, record.get()))
        return false;
    std::unique_ptr<TCUndoRecord> pushed = std::move(record);
    if (undo->PushAction(undo::kClearMarkText, pushed) != 1)
        return true; // the text is gone; recording was off
    // The flag ties this record to the one below it, so that several ranges undo as one step. The
    // first range of a group must therefore be pushed without it.
    if (continuation && undo->GetUndoTop())
        undo->GetUndoTop()->m_continuation = 1;
    return true;
}

} // namespace

// ---- fields and a block ----

bool SelectionHasWholeFields(const TCCaret& caret)
{
    // Without a block there is nothing that could cut a field, so the answer is true.
    if (caret.m_mode != TCCaret::kBlock)
        return true;
    TCLine* a = caret.m_anchorLine;
    TCLine* c = caret.m_line;
    int ai = caret.m_anchorIndex, ci = caret.m_index;
    if (!a || !c)
        return true;
    // Only the local copies are put in order; the caret's own ends stay as the user made them.
    if (!caret.IsAnchorFirst()) {
        std::swap(a, c);
        std::swap(ai, ci);
    }
    int starts = 0, ends = 0;
    for (TCLine* l = a; l; l = NextLine(l)) {
        if (caret.m_column) {
            uint16_t f = 0, t = 0;
            if (const_cast<TCCaret&>(caret).GetColumnBlockRange(l, f, t))
                CountFieldMarks(l, f, t, starts, ends);
        } else {
            CountFieldMarks(l, l == a ? ai : 0, l == c ? ci : Count(l), starts, ends);
        }
        if (l == c)
            break;
    }
    // A block holding a field's start but not its end gives 1 against 0 and is refused, since
    // deleting it would leave half a field behind.
    return starts == ends;
}

bool MovePositionOutOfField(TCPosition& position)
{
    TCLine* line = position.GetLine();
    int index = position.GetIndex();
    if (!line)
        return false;
    // What counts is the node just before the position; at a line's start that is the last node of
    // the line before.
    const TCCharNode* before = index > 0 ? NodeAt(line, index - 1) : NodeAt(PrevLine(line), Count(PrevLine(line)) - 1);
    if (!IsFieldNode(before))
        return false;
    // Directly behind a field start the way out is back, to the place in front of that start.
    if (before->flags & 0x01) {
        if (index > 0)
            return position.Set(line, index - 1);
        TCLine* prev = PrevLine(line);
        return position.Set(prev, Count(prev) - 1);
    }
    // Behind any other field node the way out is forward, over the field nodes that follow and
    // across line ends. The guard bounds the walk at 1 << 20 steps; at the end of the text the
    // position stays behind the last node.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        const TCCharNode* n = NodeAt(line, index);
        if (!n) {
            TCLine* next = NextLine(line);
            if (!next)
                break;
            line = next;
            index = 0;
            continue;
        }
        if (!IsFieldNode(n) || (n->flags & 0x04))
            break;
        ++index;
    }
    return position.Set(line, index);
}

// ---- TCCaret ----

bool TCCaret::CheckBlockDelete()
{
    CZelDoc* doc = GetDocument();
    if (m_mode != kBlock || EditRefused(doc) || !SelectionHasWholeFields(*this))
        return false;
    // A block whose anchor line has note number 0 needs none of the note checks below.
    if (!m_anchorLine || m_anchorLine->GetNoteNumber() == 0)
        return true;
    TCFrame* frame = GetCurrentFrame();
    // The two ends lie in different notes. Such a block is refused with a message, and the frame
    // type picks which one: body text here, the footnote area below.
    const bool differ = m_line && m_line->GetNoteNumber() != m_anchorLine->GetNoteNumber();
    if (SelectionContainsNode(2, 8) || (frame && frame->m_type == TCFrame::kBodyText && differ)) {
        ShowResourceMessage(20211, 20210, kPromptStop);
        return false;
    }
    if (SelectionContainsNode(2, 2) || (frame && frame->m_type == TCFrame::kFootnoteArea && differ)) {
        ShowResourceMessage(20241, 20240, kPromptStop);
        return false;
    }
    return true;
}

// Makes a block of the single node at the caret, [m_index, m_index + 1). CheckDeleteForward uses
// it so that the first key press only shows what would go; the next press finds a block and
// deletes it.
void TCCaret::SelectNode()
{
    HideCaret();
    m_anchorLine = m_line;
    m_anchorIndex = m_index;
    ++m_index;
    m_mode = kBlock;
    m_column = 0;
    ClearSecondRange();
    ToggleSelectionHighlight();
}

// Selects from the caret, which stands on a paragraph mark, to behind the next paragraph's bullet
// prefix and numbering. Deleting that block joins the paragraphs and takes the generated number
// along, so it does not end up in the middle of the text.
void TCCaret::SelectNextNumbering(TCLine* next)
{
    if (!next)
        return;
    HideCaret();
    m_anchorLine = m_line;
    m_anchorIndex = m_index;
    int i = CountBulletPrefixNodes(next);
    while (i < Count(next) && IsNumberingNode(NodeAt(next, i)))
        ++i;
    SetPosition(next, i);
    m_mode = kBlock;
    m_column = 0;
    ClearSecondRange();
    ToggleSelectionHighlight();
}

// Selects the whole field that the node at the caret belongs to. Each end is searched for only if
// the node is not that end already; when both searches give the same place, the caret is left as
// it was.
void TCCaret::SelectWholeField()
{
    const TCCharNode* n = NodeAt(m_line, m_index);
    if (!IsFieldNode(n))
        return;
    TCPosition start(m_line, m_index), end(m_line, m_index);
    if (!(n->flags & 0x01))
        start.MoveToStartField(true);
    if (!(n->flags & 0x02))
        end.MoveToEndOfField(true);
    if (start.IsSame(end))
        return;
    HideCaret();
    m_anchorLine = start.GetLine();
    m_anchorIndex = uint16_t(start.GetIndex());
    int endIndex = end.GetIndex();
    // A block's end index is exclusive, so it moves one past the end mark. Otherwise the block
    // would hold a start without its end and SelectionHasWholeFields would refuse it.
    if (const TCCharNode* e = NodeAt(end.GetLine(), endIndex); e && e->kind == 4 && (e->flags & 0x02))
        ++endIndex;
    SetPosition(end.GetLine(), endIndex);
    m_mode = kBlock;
    m_column = 0;
    ClearSecondRange();
    ToggleSelectionHighlight();
}

// Makes a block of the anchor at the caret, after a question if its frame floats. Any answer but
// yes returns before the caret is changed.
bool TCCaret::SelectObjectAnchor()
{
    CZelDoc* doc = GetDocument();
    const TCCharNode* n = NodeAt(m_line, m_index);
    TCFrame* frame = n ? TCCharNode::GetAnchoredFrame(n, doc) : nullptr;
    if (frame && frame->IsFloating()) {
        // The object shows selected while the question is asked.
        const int answer = ShowResourceMessage(21517, 0, kPromptYesNoCancel);
        if (answer != fw::IDYES)
            return false;
    }
    HideCaret();
    m_anchorLine = m_line;
    m_anchorIndex = m_index;
    ++m_index;
    m_mode = kBlock;
    m_lineSelection = 0;
    m_column = 0;
    ClearSecondRange();
    ToggleSelectionHighlight();
    // True only for a floating object the user agreed to delete, which lets ClearMarkText carry on
    // at once. Any other anchor is just selected and waits for the next key press.
    return frame && frame->IsFloating();
}

// Selects the whole marked run around the caret and returns true, or returns false and leaves the
// caret alone.
bool TCCaret::SelectMarkedRun()
{
    CZelDoc* doc = GetDocument();
    if (m_mode != kText || !m_line)
        return false;
    int i = m_index;
    if (i > 0) {
        // A caret right behind a marked run still belongs to it. If the mark began before the
        // caret, on this line or an earlier one of the chain, the node before the caret is
        // examined instead.
        const bool markBefore = (m_markLine == m_line && m_markIndex != -1 && m_markIndex < i)
                                || (m_markLine && m_markLine != m_line && m_line->FollowsInChain(m_markLine));
        if (markBefore && GetMarkState(doc, m_line, i - 1))
            --i;
    }
    if (!GetMarkState(doc, m_line, i))
        return false;
    TCPosition start(m_line, i), end(m_line, i);
    if (!FindMarkStart(doc, start) || !SkipMarkedText(doc, end))
        return false;
    HideCaret();
    m_anchorLine = start.GetLine();
    m_anchorIndex = uint16_t(start.GetIndex());
    SetPosition(end.GetLine(), end.GetIndex(), kBlock);
    ToggleSelectionHighlight();
    return true;
}

// Tells whether the single node at the caret may be deleted. False means either a refusal or that
// a larger unit was selected instead, so callers must look at m_mode afterwards. Backspace uses it
// too, after stepping back onto the node.
bool TCCaret::CheckDeleteForward()
{
    if (m_mode != kText || EditRefused(GetDocument()) || Count(m_line) == 0 || m_index >= Count(m_line))
        return false;
    // The last node of a line goes only if a next line with the same note number follows; this
    // protects the final mark of the text and of each note.
    if (m_index == Count(m_line) - 1) {
        TCLine* next = NextLine(m_line);
        if (!next || next->GetNoteNumber() != m_line->GetNoteNumber())
            return false;
        const TCCharNode* last = NodeAt(m_line, m_index);
        const TCCharNode* afterPrefix = NodeAt(next, CountBulletPrefixNodes(next));
        // The mark of a paragraph with text, followed by generated numbering, is not deleted
        // alone: mark and number are selected together. A paragraph holding only its mark does not
        // come here.
        if (Count(m_line) > 1 && (last->kind == 0 || (last->kind == 4 && (last->flags & 0x04))) && Code(last) == 10
            && afterPrefix && afterPrefix->kind == 0 && (afterPrefix->flags & kNumberingTextFlag)) {
            SelectNextNumbering(next);
            return false;
        }
    }
    if (IsInsideMarkedText(GetDocument(), m_line, m_index)) {
        SelectMarkedRun();
        return false;
    }
    const TCCharNode* n = NodeAt(m_line, m_index);
    switch (n->kind) {
    case 1: return false;
    case 2:
        fw::Beep();
        SelectNode();
        return false;
    case 3: fw::Beep(); return SelectObjectAnchor();
    case 4:
        if (n->flags & 0x20) {
            fw::Beep();
            SelectObjectAnchor();
            return false;
        }
        // Only a node with flag 0x04 and flags of at least 0x80 is deleted like a character: 0x84
        // passes, 0x04 alone does not. The others select their field.
        if (!(n->flags & 0x04) || n->flags < 0x80) {
            fw::Beep();
            SelectWholeField();
            return false;
        }
        return true;
    default: return true;
    }
}

// Removes the block's text and leaves a text caret where it stood. No line is laid out here;
// callers do that from the new m_line. With undo 0, or when nothing is being recorded, the text is
// deleted without a record.
bool TCCaret::DeleteSelectionContent(int undo, int whole)
{
    CZelDoc* doc = GetDocument();
    if (!m_line || !m_anchorLine || !SelectionHasWholeFields(*this) || !doc || !doc->m_undoManager)
        return false;
    TCUndoManager* manager = RecordingUndo(doc);
    if (!manager)
        undo = 0;
    NormalizeBlock();
    TCLine* a = m_anchorLine;
    TCLine* c = m_line;
    const int ai = m_anchorIndex, ci = m_index;
    bool pushed = false;
    // The anchor's line may go with the text; the caret finds its place again by key.
    TCPositionKey key;
    const bool keyed = key.Set(doc, a->GetFrame(), a, ai) != 0;
    // A second way back, should the key fail: the anchor's distance from the start of the chain.
    // With lines of 10 and 8 nodes before the anchor line and index 3, it is 21.
    TCLine* chainFirst = a->GetChainFirstLine();
    int chainOffset = 0;
    for (TCLine* l = chainFirst; l && l != a; l = NextLine(l))
        chainOffset += Count(l);
    chainOffset += ai;
    if (m_column) {
        // Line by line from the caret line back to the anchor line.
        for (TCLine* l = c; l; l = PrevLine(l)) {
            // The line before is fetched ahead of the deletion, which might remove l; null at the
            // anchor line ends the loop.
            TCLine* prev = l == a ? nullptr : PrevLine(l);
            uint16_t f = 0, t = 0;
            if (GetColumnBlockRange(l, f, t) && t > f) {
                // Each saved line after the first continues the previous record. Once a save
                // fails, undo is dropped and the remaining lines are deleted directly.
                if (!(undo && PushRange(doc, manager, l, f, l, t, pushed))) {
                    undo = 0;
                    if (!DeleteTextRange(doc, l, l, f, t, 3, true))
                        return false;
                } else {
                    pushed = true;
                }
            }
            if (!prev)
                break;
        }
    } else if (undo && (whole || a != c)) {
        // A failed PushRange has moved nothing, so the same range can still be deleted directly,
        // without undo.
        if (!PushRange(doc, manager, a, ai, c, ci, false) && !DeleteTextRange(doc, a, c, ai, ci, 3, true))
            return false;
    } else if (undo) {
        // Runs between anchored objects are saved one by one, the later ones first, and undo as
        // one step; the anchors then go with their frames in one range deletion.
        int to = ci;
        int removed = 0;
        bool ok = true;
        // The loop runs one place below ai, so that the run in front of the first anchor is saved
        // too. With an anchor at 2 in [0, 5), it saves [3, 5) at i = 2 and [0, 2) at i = -1. Going
        // backward keeps the lower indices valid.
        for (int i = ci - 1; i >= ai - 1 && ok; --i) {
            if (i >= ai && !IsAnchorNode(NodeAt(a, i)))
                continue;
            if (i + 1 < to) {
                ok = PushRange(doc, manager, a, i + 1, a, to, pushed);
                if (ok)
                    removed += to - (i + 1);
                pushed = pushed || ok;
            }
            to = i;
        }
        // What the saves left: the anchors go in a record of their own, which keeps their frames
        // for undo (and after a failed save, everything left goes without undo).
        const int end = ai + (ci - ai - removed);
        if (end > ai && !(ok && PushRange(doc, manager, a, ai, a, end, pushed))
            && !DeleteTextRange(doc, a, a, ai, end, 3, true) && !pushed)
            return false;
    } else if (!DeleteTextRange(doc, a, c, ai, ci, 3, true)) {
        return false;
    }
    TCLine* line = nullptr;
    int index = 0;
    if (!keyed || !key.Resolve(doc, line, index, true) || !line) {
        // Walk the chain by offset (the chain's first line stays while it has lines).
        TCFrame* frame = GetCurrentFrame();
        line = frame ? frame->GetFirstLine() : nullptr;
        if (line)
            line = line->GetChainFirstLine();
        index = chainOffset;
        // Whole lines are subtracted until the offset falls inside one. An offset equal to the
        // count stays at that line's end.
        while (line && index > Count(line) && NextLine(line)) {
            index -= Count(line);
            line = NextLine(line);
        }
    }
    if (!line)
        return false;
    m_line = line;
    m_index = uint16_t(std::clamp(index, 0, Count(line)));
    SetFrame(line->GetFrame());
    m_mode = kText;
    ClearSecondRange();
    m_column = 0;
    return true;
}

// Carries out Delete (forward 1) and Backspace (forward 0). A block goes through
// DeleteSelectionContent; otherwise the caret is first put in front of the node to remove, so both
// keys then delete from m_index on. Both ways share the layout at the end. False means nothing was
// deleted, though CheckDeleteForward may have selected something.
bool TCCaret::ClearMarkText(int forward, int undo, int whole)
{
    CZelDoc* doc = GetDocument();
    if ((m_mode != kText && m_mode != kBlock) || EditRefused(doc) || !m_line)
        return false;
    SetFrame(m_line->GetFrame());
    TCFrame* frame = GetCurrentFrame();
    if (frame && CharEditHooks().isFrameProtected && CharEditHooks().isFrameProtected(frame))
        return false;
    if (!RecordingUndo(doc))
        undo = 0;
    if (EditingServices().restoreTextCursor)
        EditingServices().restoreTextCursor();

    TCLine* first = nullptr;
    TCLine* last = nullptr;
    bool blockDeleted = false;
    bool joined = false;
    bool numbering = false;
    int relayoutMode = 5;
    TCLine* rtlLine = nullptr;
    int rtlBoundary = 0;
    // Taken before the deletion and compared after it, to find out whether footnotes went with the
    // text.
    const int footnotesBefore = doc && doc->GetTypesetInfo() ? doc->GetTypesetInfo()->GetFootnote().m_noteCount : 0;

    if (m_mode == kBlock) {
        if (!CheckBlockDelete())
            return false;
        ToggleSelectionHighlight();
        // An empty block collapses to its anchor; the key counts as handled although nothing was
        // deleted.
        if (!HasNonEmptySelection()) {
            fw::Beep();
            if (m_anchorLine)
                SetPosition(m_anchorLine, m_anchorIndex);
            m_column = 0;
            m_mode = kText;
            ShowCaret();
            return true;
        }
        if (m_line->IsRightToLeft() || (m_anchorLine && m_anchorLine->IsRightToLeft())) {
            // Both logical indices are worked out before either field is overwritten, as the
            // conversion may depend on the caret's current ends.
            const uint16_t ca = LogicalIndex(0), an = LogicalIndex(1);
            m_index = ca;
            m_anchorIndex = an;
        }
        NormalizeBlock();
        // Numbering and the old extent have to be looked at now, while the block's text still
        // exists.
        numbering = RangeHasNumberingText(m_anchorLine, m_line, m_anchorIndex, m_index);
        InvalidateLineSpan(doc, m_anchorLine, m_line, 0, nullptr);
        if (!DeleteSelectionContent(undo, whole))
            return false;
        relayoutMode = 7;
        blockDeleted = true;
        first = last = m_line;
    } else {
        int remembered = m_index;
        if (!forward) {
            m_index = LogicalIndex(0);
            remembered = m_index;
            // At the start of a numbered paragraph Backspace first tries to change the outline
            // level; only if that does not apply does it delete.
            if (IsAtBulletStart(0) && ShiftBulletLevelByTab(0)) {
                ShowCaret();
                return true;
            }
            if (m_index == 0 && !PrevLine(m_line))
                return false;
            StepBackwardProtected(true);
        } else {
            m_index = LogicalIndex(0);
            remembered = m_index;
            // Behind the line's end mark, Delete goes back onto the mark. At the end of a line
            // without one, it goes on at the start of the next line.
            if (m_index == Count(m_line) && m_index > 0 && IsPlainEnd(NodeAt(m_line, m_index - 1)))
                --m_index;
            if (m_index >= Count(m_line)) {
                TCLine* next = NextLine(m_line);
                if (!next)
                    return false;
                SetPosition(next, 0);
            }
            if (IsProtectedAt(0))
                StepForwardProtected(true);
        }
        if (!CheckDeleteForward()) {
            // Backspace had already stepped back, so a refusal returns the caret to where it was.
            // If a block was selected meanwhile, the caret is its end and must stay.
            if (!forward && m_mode != kBlock)
                StepForwardProtected(true);
            return false;
        }
        // A floating object's anchor the user agreed to delete is a block now.
        if (m_mode == kBlock)
            return ClearMarkText(forward, undo, 1);
        if (RangeHasNumberingText(m_line, m_line, m_index, m_index + 1)) {
            // Generated numbering goes as a whole: a symbol bullet with its bullet, numbering with
            // the paragraph's outline numbering.
            if (m_owner && EditingServices().deleteOutline && EditingServices().deleteBullet) {
                TCBullet* bullet = GetLineBullet(doc, m_line, true);
                if (bullet) {
                    if (m_index < Count(m_line))
                        ++m_index;
                    const TCBulletLevel* first = bullet->GetLevel(0);
                    const bool symbol = first && (first->kind == TCBulletLevel::kKindSymbol
                                                     || first->kind == TCBulletLevel::kKindNothing);
                    if (symbol)
                        EditingServices().deleteBullet(*m_owner);
                    else
                        EditingServices().deleteOutline(*m_owner);
                }
            }
            return true;
        }
        HideCaret();
        // Mark or not is decided before the deletion, and the attribute copied, because the node
        // is gone when they are used.
        const TCCharNode* at = NodeAt(m_line, m_index);
        const bool p = at && ((at->kind == 0 && Code(at) == 10)
                                 || (at->kind == 4 && (at->flags & 0x04) && !(at->flags & 0x20) && Code(at) == 10));
        const uint16_t markAttr = at ? at->attr : 0;
        int count = 1;
        if (!p) {
            int k = m_index;
            if (forward) {
                // Flagged nodes go together with the node after them. With nodes 4 and 5 flagged,
                // Delete at 4 reaches k = 6 and takes 3 nodes; a tone mark behind a Vietnamese
                // vowel is added as well.
                while (k < Count(m_line) - 1 && IsCharAttrFlagged(doc, m_line, k)) {
                    ++count;
                    ++k;
                }
                if (IsVietnameseVowelAt(m_line, k) && IsToneMarkAt(m_line, k + 1))
                    ++count;
            } else {
                // The same group from its other end: Backspace on node 6 counts 5 and 4 too, and
                // m_index moves to 4, where the deletion starts.
                while (k > 0 && IsCharAttrFlagged(doc, m_line, k - 1)) {
                    ++count;
                    --k;
                }
                m_index = uint16_t(k);
            }
        }
        TCLine* line = m_line;
        const int index = m_index;
        TCLine* prev = PrevLine(line);
        // A paragraph of at most one character that goes into the next one leaves that one its
        // attribute; the character left takes it too, so the joined paragraph has one.
        const bool spread = p && !(index <= 1 && line->IsParagraphFirst() && line->IsParagraphLast());
        const bool taken = p && !spread && index > 0 && NextLine(line);
        if (!DeleteChars(doc, line, index, count, forward ? 1 : 0, undo ? kUndoRecord : kUndoNone))
            return false;
        first = last = line;
        if (p) {
            joined = true;
            relayoutMode = 7;
            // The merged paragraph takes the first one's paragraph attribute.
            if (taken && line->GetParaAttIndex() != NextLine(line)->GetParaAttIndex()) {
                line->SetParaAttIndex(NextLine(line)->GetParaAttIndex());
                MarkLineRelayout(line);
            }
            const uint16_t para = line->GetParaAttIndex();
            // Stops at the end of the paragraph that was joined, so later paragraphs keep their
            // own attribute.
            for (TCLine* l = NextLine(line); spread && l; l = NextLine(l)) {
                if (l->GetParaAttIndex() != para) {
                    l->SetParaAttIndex(para);
                    MarkLineRelayout(l);
                }
                if (l->IsParagraphLast() || IsParagraphEndNode(NodeAt(l, Count(l) - 1)))
                    break;
            }
            // An empty paragraph's mark ends the merged one now and looks like the mark that went.
            int markBefore = -1;
            if (TCLine* next = NextLine(line); next && Count(next) == 1 && IsParagraphEndNode(NodeAt(next, 0))
                                               && next->IsParagraphLast()) {
                markBefore = next->GetCharNode(0)->attr;
                next->GetCharNode(0)->attr = markAttr;
            }
            // Told last, once markBefore is known. The record needs to know which attributes the
            // join changed, with -1 for a mark that was left alone.
            if (undo && doc->m_undoManager)
                doc->m_undoManager->NoteJoinedBreak(spread, taken, markBefore);
            if (TCLine* next = NextLine(line))
                MarkLineRelayout(next);
        } else {
            // In a right-to-left line the caret goes back to its index from before the step, and
            // the place of the deletion is kept for the end of the method, after the layout.
            if (line->IsRightToLeft()) {
                m_index = uint16_t(std::min(remembered, Count(line)));
                rtlLine = line;
                rtlBoundary = index;
            }
            relayoutMode = IsKeyInputPending() ? 5 : 7;
        }
        // A wrapped paragraph may pull text back onto the line before.
        if (prev && !prev->IsParagraphLast() && !EndsInMark(prev))
            first = prev;
    }

    // As with a single character: if the line before is wrapped into this one, the layout starts
    // there, since it may have room for text now.
    if (blockDeleted && first) {
        if (TCLine* prev = PrevLine(first); prev && !prev->IsParagraphLast() && !EndsInMark(prev))
            first = prev;
    }
    // Numbers that went with the block: the numbered paragraphs after it count again.
    if (numbering && first && m_owner && EditingServices().renumberBullets)
        if (TCLine* renumbered = EditingServices().renumberBullets(*m_owner, first))
            last = renumbered->GetParagraphLastLine() ? renumbered->GetParagraphLastLine() : renumbered;
    // Footnotes that went with the text: their areas shrink, so the body text lays out to the
    // frame's end (a cell's table refits after the layout).
    if (first && doc && doc->GetTypesetInfo() && doc->GetTypesetInfo()->GetFootnote().m_noteCount < footnotesBefore) {
        TCFrame* textFrame = first->GetFrame();
        if (textFrame && textFrame->m_type == TCFrame::kBodyText && textFrame->GetLastLine())
            last = textFrame->GetLastLine();
        else if (textFrame && textFrame->m_type == TCFrame::kCellText && TextWrapServices().queueCellForFit)
            TextWrapServices().queueCellForFit(doc, textFrame);
    }
    if (first) {
        // A cut cell's piece changed from its first line lays out with its next piece's text
        // behind it (the layout flows on what does not fit).
        if (TCFrame* f = first->GetFrame(); f && f->m_type == TCFrame::kCellText && f->GetFirstLine() == first
            && FlowServices().joinNextPieceText)
            FlowServices().joinNextPieceText(doc, first);
        // The composer carries the caret with the text it moves between lines.
        MarkLineRelayout(first);
        // A table ending the caret's line may take rows back from its next piece now.
        if (blockDeleted && EditingServices().relayoutShrunkTableLine)
            EditingServices().relayoutShrunkTableLine(doc, m_line);
        ComposeFromLine(doc, first, last, relayoutMode, 0, nullptr, 0);
    }
    // In a right-to-left line the caret stands where the deleted text was.
    if (rtlLine && m_line == rtlLine && rtlLine->IsRightToLeft() && rtlBoundary <= Count(rtlLine))
        PlaceAtBoundary(rtlLine, rtlBoundary);
    m_chartUpdate = 1;
    SetDocumentModified(true);
    if (blockDeleted || joined)
        PickInputAttribute();
    ShowCaret();
    FlushPendingLayout();
    // A cut cell gives text back to its earlier pieces where they have room again.
    if (m_line && FlowServices().joinCellPieces)
        FlowServices().joinCellPieces(doc, m_line);
    // The word the deletion changed gets its spelling mark again while typing is checked.
    const TCEditingServices& svc = EditingServices();
    // Comes after the layout has been flushed, so the check sees the word on the line where it
    // ended up.
    if (svc.spellWhileTyping && svc.spellWhileTyping() && svc.checkWordAtCaret)
        svc.checkWordAtCaret(*this);
    EnsureVisible(*this, 0);
    return true;
}

// ---- block ends, composition text and leading blanks ----

bool TCCaret::TrimObjectEnds(CZelDoc* doc)
{
    if (m_mode != kBlock || !m_line || !m_anchorLine)
        return false;
    auto floats = [doc](const TCCharNode* n) {
        TCFrame* frame = IsAnchorNode(n) ? TCCharNode::GetAnchoredFrame(n, doc) : nullptr;
        return frame && frame->IsFloating();
    };
    const bool anchorFirst = IsAnchorFirst();
    // These are references, so moving the low or high end changes the anchor or the caret itself,
    // whichever comes first. With floating anchors at 2 and 6, the block [2, 7) becomes [3, 6).
    TCLine*& lowLine = anchorFirst ? m_anchorLine : m_line;
    uint16_t& lowIndex = anchorFirst ? m_anchorIndex : m_index;
    TCLine*& highLine = anchorFirst ? m_line : m_anchorLine;
    uint16_t& highIndex = anchorFirst ? m_index : m_anchorIndex;
    // The earlier end steps forward over floating anchors, the later one back; they never cross.
    while ((lowLine != highLine || lowIndex < highIndex) && floats(NodeAt(lowLine, lowIndex)))
        ++lowIndex;
    while ((lowLine != highLine || lowIndex < highIndex) && highIndex > 0 && floats(NodeAt(highLine, highIndex - 1)))
        --highIndex;
    return true;
}

// Deletes the characters [start, end), counted from the beginning of line on through the lines
// after it, and puts the caret at start. Returns the caret's frame, or null if the range is empty
// or not found or the deletion failed.
TCFrame* TCCaret::DeleteCharsByOffset(TCLine* line, int start, int end)
{
    CZelDoc* doc = GetDocument();
    if (!doc || !line || start >= end || start < 0)
        return nullptr;
    // The line and index of a character offset counted from the line on.
    auto locate = [line](int offset, TCLine*& at, int& index) {
        for (TCLine* l = line; l; l = NextLine(l)) {
            // An offset at a line's end means the start of the next line, except on the last line.
            // With lines of 5 and 4 nodes, 5 gives index 0 and 7 index 2 on the second line, and 9
            // its end.
            if (offset < Count(l) || (offset == Count(l) && !NextLine(l))) {
                at = l;
                index = offset;
                return true;
            }
            offset -= Count(l);
        }
        return false;
    };
    TCLine* first = nullptr;
    TCLine* last = nullptr;
    int firstIndex = 0, lastIndex = 0;
    if (!locate(start, first, firstIndex) || !locate(end, last, lastIndex))
        return nullptr;
    if (!DeleteTextRange(doc, first, last, firstIndex, lastIndex, 4, true))
        return nullptr;
    // The composition's typing goes off the stack with it; anything else cannot be undone past.
    if (TCUndoManager* undo = doc->m_undoManager) {
        const int n = end - start;
        TCUndoNode* top = undo->GetUndoTop();
        auto* typing = top ? dynamic_cast<TCUndoTypingRecord*>(top->m_record.get()) : nullptr;
        // A typing record of exactly n characters is dropped, and a longer one shortened: 5 typed
        // and 2 deleted leave 3. With anything else on top the stack is emptied, as its records
        // would refer to text that has changed without them.
        if (typing && (top->m_action == undo::kTyping || top->m_action == undo::kTextBlock) && typing->m_count == n)
            undo->DropTopAction();
        else if (typing && top->m_action == undo::kTyping && typing->m_count > n)
            typing->m_count -= n;
        else
            undo->Clear();
    }
    TCLine* at = nullptr;
    int index = 0;
    // Located anew, because first may no longer be the right line after the deletion.
    if (locate(start, at, index))
        SetPosition(at, index, kText);
    return GetCurrentFrame();
}

// Removes the blanks at the start of each paragraph the block touches, or of the caret's
// paragraph. Returns whether anything was removed.
bool TCCaret::RemoveLeadingBlanks(CZelDoc* doc)
{
    if (!doc || !m_line)
        return false;
    TCLine* from = m_mode == kBlock && m_anchorLine ? m_anchorLine : m_line;
    TCLine* to = m_line;
    if (m_mode == kBlock && !IsAnchorFirst())
        std::swap(from, to);
    // The blanks stand on the paragraph's first line, so the walk starts there even if the block
    // begins on a later one.
    while (from && !from->IsParagraphFirst() && PrevLine(from))
        from = PrevLine(from);
    TCUndoManager* undo = RecordingUndo(doc);
    bool removed = false;
    for (TCLine* l = from; l; l = NextLine(l)) {
        if (l->IsParagraphFirst()) {
            int runStart = CountBulletPrefixNodes(l);
            // Anchors of objects that do not float stand in the text like characters, so the
            // blanks behind them count as leading. A floating object's anchor ends the search, and
            // blanks after it stay.
            for (const TCCharNode* n = NodeAt(l, runStart); IsAnchorNode(n); n = NodeAt(l, runStart)) {
                TCFrame* frame = TCCharNode::GetAnchoredFrame(n, doc);
                if (frame && frame->IsFloating())
                    break;
                ++runStart;
            }
            int runEnd = runStart;
            while (runEnd < Count(l) && IsPlainText(NodeAt(l, runEnd)) && IsBlankChar(Code(NodeAt(l, runEnd))))
                ++runEnd;
            if (runEnd > runStart) {
                // Caret and anchor keep their place against the text that stays.
                auto shift = [&](TCLine* line, uint16_t& index) {
                    // With blanks in [0, 3), a caret at 5 moves to 2, and one at 2, inside the
                    // blanks, moves to 0. An index at or before the run stays.
                    if (line == l && index > runStart)
                        index = uint16_t(std::max(runStart, index - (runEnd - runStart)));
                };
                // Passing removed as the continuation flag starts a record with the first
                // paragraph and ties the later ones to it, so one undo brings all the blanks back.
                const bool ok = undo ? PushRange(doc, undo, l, runStart, l, runEnd, removed)
                                     : DeleteChars(doc, l, runStart, runEnd - runStart, 0, kUndoNone) != 0;
                if (ok) {
                    shift(m_line, m_index);
                    shift(m_anchorLine, m_anchorIndex);
                    MarkLineRelayout(l);
                    removed = true;
                }
            }
        }
        if (l == to)
            break;
    }
    if (removed) {
        // Laid out once after the loop, so that the lines are not rearranged while the loop still
        // walks them.
        ComposeAfterEdit(*this, from, to, 2, 4);
        SetDocumentModified(true);
    }
    return removed;
}
