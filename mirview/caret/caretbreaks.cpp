// Breaks, word and line deletion, character pairs and packed syllables at the caret.
#include "caret/caret.h"

#include <algorithm>

#include "caret/caretedit_p.h"
#include "editing/charedit.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/macrorecord.h"
#include "hangul/keystrokerecord.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "model/page.h"
#include "model/textatt.h"
#include "undo/undomanager.h"

using namespace caretedit;

namespace {

// The word deletions: [from, to) of the caret line goes as a block would, and the line is laid out.
void DeleteRunOnCaretLine(TCCaret& caret, CZelDoc* doc, int from, int to)
{
    // DeleteSelectionContent works on the caret's own block fields, so the run is first made a
    // block on this one line. It resets the mode to text and may put the caret on another line
    // object, which is why the layout reads caret.m_line again instead of reusing line.
    TCLine* line = caret.m_line;
    caret.HideCaret();
    caret.SetSelection(line, from, line, to);
    caret.m_mode = TCCaret::kBlock;
    caret.DeleteSelectionContent(1, 1);
    ComposeFromLine(doc, caret.m_line, caret.m_line, 2, 3, nullptr, 0);
}

void RecordAction(int action) { MacroAddAction(action); }

// A text caret in body text outside a continued table.
bool MayBreak(TCCaret& caret)
{
    TCFrame* frame = caret.GetCurrentFrame();
    return caret.m_mode == TCCaret::kText && caret.m_line && frame && frame->m_type == TCFrame::kBodyText
        && !InContinuedTableRegion(caret.m_line);
}

} // namespace

// A break is typed as code 10, and the third argument of InsertTypedChar tells the kinds apart: 1
// here, 2 in InsertPageBreak. False means the caret may not break here and nothing was changed.
bool TCCaret::InsertColumnBreak()
{
    if (!MayBreak(*this))
        return false;
    TCFrame* frame = GetCurrentFrame();
    // The span is invalidated before the insertion, while m_line and the frame's last line still
    // bound the text that is about to move.
    InvalidateLineSpan(GetDocument(), m_line, frame->GetLastLine(), 0, nullptr);
    InsertTypedChar(10, 0, 1, 1, 4);
    // The break may carry the caret into another frame, so the caret's frame is taken again from
    // the line it now stands on.
    if (m_line)
        SetFrame(m_line->GetFrame());
    RecordAction(8221);
    return true;
}

bool TCCaret::InsertPageBreak()
{
    // MayBreak has to come first: it proves that there is a current frame, which the page test
    // then dereferences.
    if (!MayBreak(*this) || !GetCurrentFrame()->GetPage())
        return false;
    InvalidateLineSpan(GetDocument(), m_line, GetCurrentFrame()->GetLastLine(), 0, nullptr);
    InsertTypedChar(10, 0, 2, 1, 4);
    RecordAction(8220);
    return true;
}

// Deletes the caret line, or with wholeLine 0 only the part from the caret on; a block is deleted
// instead if there is one. Returns 0 when nothing applies, and 1 also when the range turned out
// empty.
int TCCaret::DeleteLine(int wholeLine)
{
    CZelDoc* doc = GetDocument();
    if ((m_mode != kText && m_mode != kBlock) || !doc || !m_line)
        return 0;
    if (m_mode == kBlock)
        return ClearMarkText(0, 1, 1) ? 1 : 0;
    const int n = Count(m_line);
    TCLine* next = NextLine(m_line);
    if (n == 1 && !next)
        return 0;
    HideCaret();
    int from = m_index, to = 0;
    if (wholeLine) {
        from = 0;
        // The last line keeps its final node, so the text never loses its closing mark; any other
        // line goes completely, mark included.
        to = next ? n : n - 1;
    } else {
        // A paragraph's end mark survives, a wrapped line goes to its end. With 6 nodes, the last
        // one a mark, and the caret at 2, the range is [2, 5).
        to = m_line->IsParagraphLast() || IsParagraphEndNode(NodeAt(m_line, n - 1)) ? n - 1 : n;
    }
    if (to > from) {
        TCLine* line = m_line;
        SetSelection(line, from, line, to);
        m_mode = kBlock;
        DeleteSelectionContent(1, 1);
        ComposeFromLine(doc, m_line, m_line, 2, 3, nullptr, 0);
    }
    ShowCaret();
    EnsureVisible(*this, 0);
    RecordAction(8371);
    return 1;
}

void TCCaret::DeletePrevWord()
{
    CZelDoc* doc = GetDocument();
    if (m_mode == kBlock) {
        ClearMarkText(0, 1, 1);
        return;
    }
    if (m_mode != kText || !m_line)
        return;
    // At a line's start the caret first steps back, so that the scan below, which stays within one
    // line, has something before it.
    if (m_index == 0 && !StepLeft())
        return;
    int i = m_index;
    // Blanks next to the caret go together with the word before them. In "ab cd" followed by two
    // blanks and the caret at 7, this loop stops at 5 and the next one at 3, so [3, 7) is deleted.
    while (i > 0 && (m_line->GetCharBefore(i) == 32 || m_line->GetCharBefore(i) == 9))
        --i;
    while (i > 0 && m_line->GetCharBefore(i) != 32 && m_line->GetCharBefore(i) != 9)
        --i;
    if (i < m_index)
        DeleteRunOnCaretLine(*this, doc, i, m_index);
    ShowCaret();
    EnsureVisible(*this, 0);
    RecordAction(8372);
}

void TCCaret::DeleteNextWord()
{
    CZelDoc* doc = GetDocument();
    if (m_mode == kBlock) {
        ClearMarkText(0, 1, 1);
        return;
    }
    if (m_mode != kText || !m_line)
        return;
    const int n = Count(m_line);
    // On a paragraph mark there is no word to delete, so the mark itself goes: the caret steps
    // past it and ClearMarkText deletes backward.
    if (m_index == n - 1 && IsParagraphEndNode(NodeAt(m_line, n - 1)) && NextLine(m_line)) {
        // Joins the paragraphs as Backspace from the next line's start would.
        StepRight();
        ClearMarkText(0, 1, 1);
        RecordAction(8373);
        return;
    }
    if (m_index >= n) {
        TCLine* next = NextLine(m_line);
        if (!next)
            return;
        SetPosition(next, 0);
    }
    // Counted again, because the caret may just have moved to the next line.
    const int count = Count(m_line);
    int i = m_index;
    // Blanks first, then the word; code 10 stops both loops, so a paragraph mark is not taken.
    // From 0 in " cd ef" the loops stop at 1 and 3, which leaves " ef".
    while (i < count && NodeAt(m_line, i) && Code(NodeAt(m_line, i)) != 10
           && (Code(NodeAt(m_line, i)) == 32 || Code(NodeAt(m_line, i)) == 9))
        ++i;
    while (i < count && Code(NodeAt(m_line, i)) != 10 && Code(NodeAt(m_line, i)) != 32 && Code(NodeAt(m_line, i)) != 9)
        ++i;
    if (i > m_index)
        DeleteRunOnCaretLine(*this, doc, m_index, i);
    ShowCaret();
    EnsureVisible(*this, 0);
    RecordAction(8373);
}

// Puts opening and closing around the block, or around the caret when there is none. The block
// stays selected without the new characters.
bool TCCaret::EncloseWithPair(uint16_t opening, uint16_t closing)
{
    CZelDoc* doc = GetDocument();
    if ((m_mode != kText && m_mode != kBlock) || !doc || !m_line)
        return false;
    // Overwriting is switched off so that the typed opening character does not replace the text
    // after it; the setting is restored before returning.
    const bool overwrite = TypingOptions().overwrite;
    TypingOptions().overwrite = false;
    const uint16_t attr = doc->GetTextAttArray()->FindOrAdd(GetInputAttr());
    if (m_mode == kBlock) {
        ToggleSelectionHighlight();
        // The loops and index changes below take the anchor for the earlier end. Word breaks at
        // both ends are then left outside the pair, without one end passing the other.
        NormalizeBlock();
        while ((m_line != m_anchorLine || m_index > m_anchorIndex) && m_index > 0
               && TCCharNode::IsWordBreak(NodeAt(m_line, m_index - 1), true))
            --m_index;
        while ((m_line != m_anchorLine || m_anchorIndex < m_index) && m_anchorIndex < Count(m_anchorLine)
               && TCCharNode::IsWordBreak(NodeAt(m_anchorLine, m_anchorIndex), true))
            ++m_anchorIndex;
        // The later end is filled first, so that the anchor index stays valid. With "abc" selected
        // as [0, 3), closing goes in at 3 and opening at 0; anchor and caret become 1 and 4 and
        // still enclose "abc".
        InsertCharNode(doc, m_line, m_index, MakeCharNode(closing, attr, 0, 0), kUndoRecord, 0);
        InsertCharNode(doc, m_anchorLine, m_anchorIndex, MakeCharNode(opening, attr, 0, 0), kUndoRecord, 0);
        ++m_anchorIndex;
        if (m_anchorLine == m_line)
            ++m_index;
        ComposeFromLine(doc, m_anchorLine, m_line, 0, 0, nullptr, 0);
        ToggleSelectionHighlight();
    } else {
        // The insertion leaves m_index alone, so the opening character is then typed in front of
        // the closing one and the caret ends between them.
        InsertCharNode(doc, m_line, m_index, MakeCharNode(closing, attr, 0, 0), kUndoRecord, 0);
        InsertTypedChar(opening, 0, 0, 1, 4);
    }
    TypingOptions().overwrite = overwrite;
    return true;
}

bool TCCaret::InsertPackedSyllable(uint32_t value, uint8_t kind, uint8_t flags, int undoMode)
{
    CZelDoc* doc = GetDocument();
    if (!CanEditAtCaret(1) || !doc)
        return false;
    // A block with content is replaced by the syllable, and a refused deletion ends the call; an
    // empty block only collapses to its anchor.
    if (m_mode == kBlock) {
        if (HasNonEmptySelection()) {
            if (!CheckBlockDelete() || !DeleteSelectionContent(undoMode, 1))
                return false;
        } else {
            SetPosition(m_anchorLine, m_anchorIndex, kText);
        }
    }
    // The syllable's keys are taken off the record like any typed character's, but the packed
    // positions fill the value's upper half: the syllable keeps its 25 bits and no record.
    (void)KeystrokeRecord().TakeForChar(1);
    const uint16_t attr = doc->GetTextAttArray()->FindOrAdd(GetInputAttr());
    const TCCharNode node = MakeCharNode(value & 0x1FFFFFFu, attr, kind, flags);
    TCLine* line = m_line;
    if (!InsertCharNode(doc, line, m_index, node, undoMode, flags))
        return false;
    // The caret steps over the new node before the layout, which may move that text to another
    // line.
    ++m_index;
    ComposeFromLine(doc, line, line, 2, 4, nullptr, 0);
    ShowCaret();
    EnsureVisible(*this, 0);
    SetDocumentModified(true);
    return true;
}

// Flips one attribute bit on the node two places before the caret, hence the minimum index of 2;
// the node directly before the caret is left as it is.
bool TCCaret::ToggleSkipMarkBeforeCaret()
{
    CZelDoc* doc = GetDocument();
    if (!doc || m_mode != kText || m_index < 2 || IsReadOnly(doc))
        return false;
    TCCharNode* node = NodeAt(m_line, m_index - 2);
    if (!node)
        return false;
    // The record has to be made while the node still has its old attribute. The command override
    // is cleared again afterwards, or later records would carry this command's description.
    if (TCUndoManager* undo = RecordingUndo(doc); undo && !EditState().bulkLoad) {
        // The record is described as the command that made it.
        undo->m_commandOverride = 1;
        undo->m_commandOverrideId = 4339;
        std::unique_ptr<TCUndoRecord> record(
            TCUndoManager::CreateTwoPositionRecord(doc, m_line, m_line, m_index - 2, m_index - 1, 0));
        if (record)
            undo->PushAction(undo::kCharAttr, record);
        undo->m_commandOverride = 0;
        undo->m_commandOverrideId = 0;
    }
    // The flip is made on a copy that gets its own index in the table, so other text sharing the
    // old attribute keeps its look. A second call flips the bit back.
    TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(node->attr);
    att.data()[16] ^= 0x04;
    node->attr = doc->GetTextAttArray()->FindOrAdd(att);
    HideCaret();
    MarkLineRelayout(m_line);
    ComposeAfterEdit(*this, m_line, m_line, 2, 4);
    ShowCaret();
    SetDocumentModified(true);
    return true;
}
