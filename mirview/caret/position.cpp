/*
 * Steps a place between two character nodes through a document's lines and frames, and builds
 * searches, word, paragraph and field moves, counting, copying and deletion on those steps.
 * MoveToNextCharacter and MoveToPrevCharacter hold the rules for line ends, paragraph marks and
 * anchored frames; GetNode runs them on a copy to read a neighbouring node without moving. A range
 * pairs two such positions, and its walks go forward from m_start until IsSame meets m_end, so
 * m_start has to come first. The caret is reached through one shared hook table; edits hand the
 * range to the caret and read it back, because lines can change under the positions.
 */
#include "caret/position.h"

#include <vector>

#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/zelop.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"

TCCaretHooks& CaretHooks()
{
    // One table for the whole program, created on the first call with null pointers; callers get a
    // reference, so a hook installed later is seen by the next call.
    static TCCaretHooks hooks;
    return hooks;
}

namespace {

constexpr int kEndOfDocEmptyLineError = 7004;
constexpr int kRangeWithoutCaretError = 7005;
// Both counting walks give up past this many, so a result of 65001 in m_count or from CountSteps
// means too long, not an exact length.
constexpr int kCountLimit = 65000;

int NodeCount(const TCLine* line) { return line && line->GetNodes() ? line->GetNodes()->GetSize() : 0; }

TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

// Flag 0x20 turns a kind 4 node into an anchor. The field tests below exclude that flag, so no
// node is both an anchor and a field mark.
bool IsAnchorNode(const TCCharNode* n) { return n && (n->kind == 3 || (n->kind == 4 && (n->flags & 0x20))); }
bool IsFieldNode(const TCCharNode* n) { return n && n->kind == 4 && (n->flags & 0x03) && !(n->flags & 0x20); }
bool IsFieldStart(const TCCharNode* n) { return IsFieldNode(n) && (n->flags & 0x01); }
bool IsFieldEnd(const TCCharNode* n) { return IsFieldNode(n) && (n->flags & 0x02); }
bool IsParagraphMark(const TCCharNode* n)
{
    // The character is in the low 16 bits of value, hence the cast before the comparison.
    return n && uint16_t(n->value) == 10 && (n->kind == 0 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20)));
}

TCFrame* FrameOf(const TCLine* line) { return line ? line->GetFrame() : nullptr; }

// The frame a cell's walk leaves through: the table that holds it.
TCFrame* OuterFrame(TCFrame* frame)
{
    // A cell is not looked up by its own anchor: leaving its text means coming out where the table
    // is anchored. Without the hook or a table the frame itself is used.
    if (frame && frame->m_type == TCFrame::kCellText && TableNavHooks().tableFrameOfCell)
        if (TCFrame* table = TableNavHooks().tableFrameOfCell(frame))
            return table;
    return frame;
}

// The place of a frame's anchor node: the remembered anchor, else a search of its page's body
// lines. False when neither gives a valid place.
bool FindAnchorPlace(TCFrame* frame, TCLine*& line, int& index)
{
    if (!frame)
        return false;
    // The remembered index is used only while it still falls on a node of its line; otherwise the
    // page is searched.
    if (frame->m_anchorLine && frame->m_anchorLine->GetNodes()
        && frame->m_anchorIndex < frame->m_anchorLine->GetNodes()->GetSize()) {
        line = frame->m_anchorLine;
        index = frame->m_anchorIndex;
        return true;
    }
    TCPage* page = frame->GetPage();
    if (!page)
        return false;
    for (TCLine* l = PageFirstLine(page); l; l = NextLine(l)) {
        // The line chain runs on into later pages, so the first line of another page ends the
        // search.
        if (l->GetPage() != page)
            break;
        for (int i = 0; i < NodeCount(l); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            if (IsAnchorNode(n) && int32_t(n->value) == frame->m_id) {
                line = l;
                index = i;
                return true;
            }
        }
    }
    return false;
}

// The code of a successful step after it may have entered another frame.
int FrameStepCode(int code, TCFrame* oldFrame, TCLine* newLine)
{
    TCFrame* newFrame = FrameOf(newLine);
    // Arriving in body text or staying in the same frame keeps the caller's code. Any other change
    // of frame replaces it: kStepInLine over an anchor becomes kStepFrame on the same page and
    // kStepOtherPage on a different one, or when the old frame has no page.
    if (!newFrame || newFrame->m_type == TCFrame::kBodyText || newFrame == oldFrame)
        return code;
    TCPage* a = oldFrame ? oldFrame->GetPage() : nullptr;
    return a && a == newFrame->GetPage() ? kStepFrame : kStepOtherPage;
}

// Tests one node against the search criteria, -1 meaning any. The inverted form is not a plain
// negation: outside the kind 4 shortcut, a node has to differ in both kind and flags, where given.
bool NodeMatches(const TCCharNode* n, int kind, int flags, int character, bool invert)
{
    if (!n)
        return false;
    uint16_t ch = uint16_t(n->value);
    if (!invert) {
        // A search by character alone accepts just text-bearing nodes. The value of an anchor is a
        // frame id, and an id of 65 would otherwise pass for the letter A.
        if (kind == -1 && flags == -1 && character != -1) {
            bool textual = n->kind == 0 || n->kind == 7 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20));
            if (!textual)
                return false;
        }
        bool kindOk = kind == -1 || n->kind == kind;
        // With the kind given as well, one shared flag bit is enough: kind 4 and flags 1 match a
        // kind 4 node with flags 5. With any kind, the flags must be equal.
        bool flagsOk = flags == -1 || n->flags == flags || (n->kind == kind && (n->flags & flags));
        bool charOk = character == -1 || ch == character;
        return kindOk && flagsOk && charOk;
    }
    if (character != -1 && ch == character)
        return false;
    if (n->kind == 4 && flags != -1 && !(n->flags & flags))
        return true;
    bool kindOk = kind == -1 || n->kind != kind;
    bool flagsOk = flags == -1 || n->flags != flags;
    return kindOk && flagsOk;
}

} // namespace

// ---- TCPosition ----

bool TCPosition::IsValid() const { return m_line && m_line->GetNodes() && m_index <= m_line->GetNodes()->GetSize(); }

// With five nodes in a line, index 5 there and index 0 of the next line are one place. Walks that
// run until they meet an end position depend on this, because a step may reach either form.
bool TCPosition::IsSame(const TCPosition& other) const
{
    if (m_line == other.m_line && m_index == other.m_index)
        return true;
    if (!m_line || !other.m_line)
        return false;
    if (m_index == 0 && other.m_line == PrevLine(m_line) && other.m_index == NodeCount(other.m_line))
        return true;
    return m_index == NodeCount(m_line) && other.m_index == 0 && other.m_line == NextLine(m_line);
}

CZelDoc* TCPosition::GetDocument() const { return IsValid() ? m_line->GetDocument() : nullptr; }

bool TCPosition::Set(TCLine* line, int index)
{
    if (!line) {
        Clear();
        return false;
    }
    m_line = line;
    // The index is stored without a range check and cut to 16 bits; IsValid compares it with the
    // line's node count later.
    m_index = uint16_t(index);
    return true;
}

bool TCPosition::TakeCaretPosition(TCCaret* caret)
{
    TCCaretHooks& h = CaretHooks();
    if (!caret || !h.getMode || !h.getPosition)
        return false;
    int mode = h.getMode(caret);
    if (mode == 0)
        return false;
    // Taking the position changes the caret: a block is reduced to a text caret. The highlight is
    // toggled while the caret is still in block mode, before setMode, and the position is read
    // last.
    if (mode == 2 && h.toggleSelectionHighlight)
        h.toggleSelectionHighlight(caret);
    if (h.setMode)
        h.setMode(caret, 1);
    if (h.dropSecondRange)
        h.dropSecondRange(caret);
    TCLine* line = nullptr;
    int index = 0;
    h.getPosition(caret, line, index);
    return Set(line, index);
}

bool TCPosition::MoveCaretHere(TCCaret* caret) const
{
    TCCaretHooks& h = CaretHooks();
    if (!IsValid() || !caret || !h.setPosition)
        return false;
    if (h.getMode && h.getMode(caret) == 2 && h.toggleSelectionHighlight)
        h.toggleSelectionHighlight(caret);
    if (h.setMode)
        h.setMode(caret, 1);
    h.setPosition(caret, m_line, m_index, 1);
    if (h.ensureVisible)
        h.ensureVisible(caret);
    return true;
}

bool TCPosition::SetPositionToStartOfDoc(CZelDoc* doc)
{
    TCLine* line = GetDocumentFirstLine(doc);
    if (!line)
        line = FindFirstTextLine(FindFirstFloatingTextFrame(doc));
    if (!line)
        return false; // no body line and no free-standing text frame
    return Set(line, 0);
}

bool TCPosition::SetPositionToEndOfDoc(CZelDoc* doc)
{
    TCLine* line = GetDocumentLastLine(doc);
    if (!line)
        return false;
    int n = NodeCount(line);
    // The end of the document lies before the final paragraph mark: a last line of 12 nodes gives
    // index 11. An empty last line of a paragraph is reported as an error and gives index 0.
    if (line->IsParagraphLast()) {
        if (n == 0) {
            ModelShowErrorCode(kEndOfDocEmptyLineError);
            return Set(line, 0);
        }
        --n;
    }
    return Set(line, n);
}

// Moves over one node and returns how. Within the same text it tries the line, then the next line.
// With enterFrames it also goes into the frame of an anchor it passes, and at the end of a text
// goes on to another frame or back out to the anchor. The position is unchanged on kStepNone.
int TCPosition::MoveToNextCharacter(bool enterFrames)
{
    if (!IsValid())
        return kStepNone;
    TCLine* line = m_line;
    int n = NodeCount(line);
    int index = m_index;
    const TCCharNode* stepped = nullptr;
    int code = kStepNone;
    // The mark counts as the line's end, so one step goes from before it to the next paragraph. In
    // a five-node line, index 4 becomes 5 and the branch below moves to index 0 of the next line.
    // On the last line there is no next line, so the position stays before the mark.
    if (index == n - 1 && line->IsParagraphLast()) {
        stepped = line->GetCharNode(uint16_t(index)); // the paragraph mark is stepped over
        index = n;
    }
    TCLine* newLine = line;
    if (index < n) {
        stepped = line->GetCharNode(uint16_t(index));
        ++index;
        code = kStepInLine;
    } else if (TCLine* next = NextLine(line); next && NodeCount(next) > 0) {
        newLine = next;
        if (next->IsParagraphFirst()) {
            index = 0;
            code = kStepParagraph;
        } else {
            // The end of a line and the start of the next are the same place within a paragraph,
            // so a real step has to pass the next line's first node and stop at index 1.
            stepped = next->GetCharNode(0);
            index = 1;
            code = kStepNextLine;
        }
    }
    TCFrame* oldFrame = FrameOf(line);
    if (!enterFrames) {
        if (code != kStepNone)
            Set(newLine, index);
        return code;
    }
    if (code != kStepNone) {
        // After a paragraph step the stepped node is the mark or nothing, so only the other steps
        // can have passed an anchor. An anchor whose frame has no text line is passed like a
        // character.
        if (code != kStepParagraph && IsAnchorNode(stepped)) {
            TCFrame* frame = TCCharNode::GetAnchoredFrame(stepped, line->GetDocument());
            TCLine* first = FindFirstTextLine(frame);
            // A table without a text line of its own is entered through the text frame that
            // follows it.
            if (!first && frame && frame->m_type == TCFrame::kTable)
                first = FindFirstTextLine(FindNextTextFrame(frame, true));
            if (first && first->GetNodes()) {
                newLine = first;
                index = 0;
            }
        }
        Set(newLine, index);
        return FrameStepCode(code, oldFrame, newLine);
    }
    // Nothing follows in this text: leave the frame.
    if (!oldFrame)
        return kStepNone;
    TCLine* target = nullptr;
    // The end of the body text leads to the first free-standing text frame; any other frame leads
    // to the text frame after it.
    if (oldFrame->m_type == TCFrame::kBodyText)
        target = FindFirstTextLine(FindFirstFloatingTextFrame(line->GetDocument()));
    else
        target = FindFirstTextLine(FindNextTextFrame(oldFrame, true));
    if (target && target->GetNodes() && target != line) {
        Set(target, 0);
        return kStepFrame;
    }
    TCLine* anchorLine = nullptr;
    int anchorIndex = 0;
    if (oldFrame->m_type != TCFrame::kBodyText && FindAnchorPlace(OuterFrame(oldFrame), anchorLine, anchorIndex)) {
        // Comes out behind the anchor. Stopping in front of it would make the next step enter the
        // same frame again.
        Set(anchorLine, anchorIndex + 1);
        return kStepFrame;
    }
    return kStepNone;
}

// Mirror of MoveToNextCharacter: it goes into an anchored frame at its end and leaves a frame at
// its start to the preceding text frame, else to the place before the anchor, else to the end of
// the body text.
int TCPosition::MoveToPrevCharacter(bool enterFrames)
{
    if (!IsValid())
        return kStepNone;
    TCLine* line = m_line;
    TCLine* newLine = line;
    int index = m_index;
    int code = kStepNone;
    if (index > 0) {
        --index;
        code = kStepInLine;
    } else if (TCLine* prev = PrevLine(line); prev && NodeCount(prev) > 0) {
        newLine = prev;
        // The previous line's end is the place already held, so the step goes on to before its
        // last node. A previous line of five nodes gives index 4, which is before the mark if it
        // ends a paragraph.
        index = NodeCount(prev) - 1;
        code = prev->IsParagraphLast() ? kStepParagraph : kStepNextLine;
    }
    TCFrame* oldFrame = FrameOf(line);
    if (!enterFrames) {
        if (code != kStepNone)
            Set(newLine, index);
        return code;
    }
    if (code != kStepNone) {
        Set(newLine, index);
        // After a backward step, the node just passed is the one at the new index.
        const TCCharNode* before = newLine->GetCharNode(uint16_t(index));
        if (IsAnchorNode(before)) {
            TCFrame* frame = TCCharNode::GetAnchoredFrame(before, line->GetDocument());
            TCLine* last = FindLastTextLine(frame);
            if (!last && frame && frame->m_type == TCFrame::kTable)
                last = FindLastTextLine(FindPrevTextFrame(frame, true));
            if (last && last->GetNodes()) {
                Set(last, 0);
                MoveToEndOfFrame(last->GetFrame());
                // MoveToEndOfFrame may have changed the line, so the code is worked out from
                // m_line and not from the local line.
                return FrameStepCode(kStepFrame, oldFrame, m_line);
            }
        }
        return FrameStepCode(code, oldFrame, m_line);
    }
    if (!oldFrame || oldFrame->m_type == TCFrame::kBodyText)
        return kStepNone; // the start of the body text
    if (TCLine* last = FindLastTextLine(FindPrevTextFrame(oldFrame, true)); last && last->GetNodes() && last != line) {
        Set(last, 0);
        MoveToEndOfLine();
        return kStepFrame;
    }
    TCLine* anchorLine = nullptr;
    int anchorIndex = 0;
    if (FindAnchorPlace(OuterFrame(oldFrame), anchorLine, anchorIndex)) {
        // Without the + 1 of the forward move: the position comes out in front of the anchor, so
        // that a further step back does not enter the frame again.
        Set(anchorLine, anchorIndex);
        return kStepFrame;
    }
    // Free-standing frames follow the body text in the walk, so the way back from the first of
    // them leads to the end of the body.
    if (SetPositionToEndOfDoc(line->GetDocument()))
        return kStepFrame;
    return kStepNone;
}

TCCharNode* TCPosition::GetCharNode() const
{
    if (!IsValid() || m_index >= NodeCount(m_line))
        return nullptr;
    return m_line->GetCharNode(m_index);
}

TCCharNode* TCPosition::GetNode(int direction) const
{
    if (!m_line)
        return nullptr; // no line to read
    if (!IsValid())
        return nullptr;
    if (direction == 1) {
        if (m_index > 0)
            return m_line->GetCharNode(uint16_t(m_index - 1));
        // At index 0 the node wanted ends the previous line. A backward step on a copy stops right
        // before that node, so the copy's index names it.
        TCPosition copy(*this);
        int code = copy.MoveToPrevCharacter(false);
        if (code == kStepNextLine || code == kStepParagraph)
            return copy.m_line->GetCharNode(copy.m_index);
        return nullptr;
    }
    if (direction == 2) {
        if (m_index < NodeCount(m_line))
            return m_line->GetCharNode(m_index);
        TCPosition copy(*this);
        int code = copy.MoveToNextCharacter(false);
        // After kStepNextLine the copy stands at index 1, having passed the node wanted, which is
        // therefore at index 0.
        if ((code == kStepNextLine || code == kStepParagraph) && copy.m_index > 0)
            return copy.m_line->GetCharNode(uint16_t(copy.m_index - 1));
        return nullptr;
    }
    return nullptr;
}

// Moves back until the node behind is a word break. With a break at index 3 and the position at 6
// it stops at 4. With checkCurrent it stays put if the node ahead is a break. Reaching the start
// of the text also answers true.
bool TCPosition::SkipBackToCaretStop(bool checkCurrent)
{
    if (!IsValid())
        return false;
    if (checkCurrent && TCCharNode::IsWordBreak(GetNode(2), false))
        return true;
    for (const TCCharNode* n = GetNode(1); n && !TCCharNode::IsWordBreak(n, false); n = GetNode(1))
        if (MoveToPrevCharacter(false) == kStepNone)
            break;
    return true;
}

bool TCPosition::SkipForwardToCaretStop(bool checkCurrent)
{
    if (!IsValid())
        return false;
    // Unlike the backward move, a break on either side is enough to stay.
    if (checkCurrent && (TCCharNode::IsWordBreak(GetNode(2), false) || TCCharNode::IsWordBreak(GetNode(1), false)))
        return true;
    for (const TCCharNode* n = GetNode(2); n && !TCCharNode::IsWordBreak(n, false); n = GetNode(2))
        if (MoveToNextCharacter(false) == kStepNone)
            break;
    return true;
}

bool TCPosition::MoveToNextNodeBy(int kind, int flags, int character, bool invert)
{
    if (!IsValid())
        return false;
    TCPosition copy(*this);
    for (int guard = 0; guard < 10000000; ++guard) {
        // The node ahead is tested before the first step, so a match at the current place is found
        // without moving. To find the following match, a caller has to step past this one first.
        // The walk uses a copy, so a failed search leaves the position alone.
        if (NodeMatches(copy.GetNode(2), kind, flags, character, invert)) {
            *this = copy;
            return true;
        }
        if (copy.MoveToNextCharacter(true) == kStepNone)
            break;
    }
    return false;
}

bool TCPosition::MoveToPrevNodeBy(int kind, int flags, int character, bool invert)
{
    if (!IsValid())
        return false;
    TCPosition copy(*this);
    for (int guard = 0; guard < 10000000; ++guard) {
        // Same scheme looking backward: on success the matching node is right behind the position.
        if (NodeMatches(copy.GetNode(1), kind, flags, character, invert)) {
            *this = copy;
            return true;
        }
        if (copy.MoveToPrevCharacter(true) == kStepNone)
            break;
    }
    return false;
}

bool TCPosition::MoveToNext(int count, bool countAll, bool enterFrames)
{
    if (!IsValid())
        return false;
    TCPosition copy(*this);
    int counted = 0;
    while (counted < count) {
        // Nodes that do not count are passed but not added up. Asking for three characters over a
        // letter, an anchor and two letters, with countAll off and frames not entered, passes four
        // nodes.
        const TCCharNode* n = copy.GetNode(2);
        bool counts = n && (countAll || n->IsText());
        if (copy.MoveToNextCharacter(enterFrames) == kStepNone)
            return false; // the text ends first
        if (counts)
            ++counted;
    }
    if (copy.m_index == NodeCount(copy.m_line))
        copy.MoveToNextCharacter(enterFrames);
    *this = copy;
    return true;
}

int TCPosition::GetPageNumber(bool displayed) const
{
    if (!IsValid())
        return 0;
    TCPage* page = m_line->GetPage();
    if (!page)
        return 0;
    // The document turns the stored page number into the one shown; without a document the stored
    // number is returned. 0 means no page.
    if (displayed)
        if (CZelDoc* doc = m_line->GetDocument())
            return doc->GetPageNumberValue(page->m_pageNumber);
    return page->m_pageNumber;
}

int TCPosition::GetLineNumberOnPage() const
{
    if (!IsValid())
        return -1;
    TCFrame* frame = FrameOf(m_line);
    // Lines are numbered on the page for body text only; a line in another frame answers -1.
    if (!frame || frame->m_type != TCFrame::kBodyText)
        return -1;
    // The leading colons select the free function; the member of the same name would hide it.
    return ::GetLineNumberOnPage(m_line->GetPage(), frame, m_line);
}

int TCPosition::GetLineNumber() const { return IsValid() ? ::GetLineNumber(m_line) : -1; }

bool TCPosition::SetToFieldStart(uint32_t fieldId, CZelDoc* doc)
{
    TCPosition p;
    if (!p.SetPositionToStartOfDoc(doc))
        return false;
    while (p.MoveToNextNodeBy(4, 1, -1, false)) {
        const TCCharNode* n = p.GetNode(2);
        if (n && n->value == fieldId) {
            *this = p;
            return true;
        }
        // The search tests the node ahead first, so without this step it would find the same start
        // mark again.
        if (p.MoveToNextCharacter(true) == kStepNone)
            break;
    }
    return false;
}

uint32_t TCPosition::SkipFieldStart()
{
    if (!MoveToNextNodeBy(4, 1, -1, false))
        return 0;
    const TCCharNode* n = GetNode(2);
    // The id is read before the step, since the mark is behind the position afterwards. 0 means
    // that no field start was found.
    uint32_t id = n ? n->value : 0;
    MoveToNextCharacter(false);
    return id;
}

namespace {

// Walks to the field mark that closes the nesting opened where p stands: backward to the start
// mark, forward to the end mark. p is left next to it (outside it with stepOut).
bool WalkToFieldMark(TCPosition& p, bool forward, bool stepOut)
{
    auto opens = forward ? IsFieldStart : IsFieldEnd;
    auto closes = forward ? IsFieldEnd : IsFieldStart;
    auto step = [&] { return forward ? p.MoveToNextCharacter(false) : p.MoveToPrevCharacter(false); };
    // Inner fields are skipped by counting. Going forward from an outer start mark, the inner
    // start raises nesting to 1, the inner end lowers it to 0, and the outer end then stops the
    // walk.
    int nesting = 0;
    bool first = true;
    for (int guard = 0; guard < 10000000; ++guard) {
        const TCCharNode* n = p.GetNode(forward ? 2 : 1);
        if (!n)
            return false;
        // A mark that opens at the first node belongs to the field being walked, so it is not
        // counted as an inner one.
        if (opens(n) && !first) {
            ++nesting;
        } else if (closes(n)) {
            if (nesting == 0) {
                if (stepOut)
                    step();
                return true;
            }
            --nesting;
        }
        first = false;
        if (step() == kStepNone)
            return false;
    }
    return false;
}

} // namespace

bool TCPosition::MoveToStartField(bool stepOut)
{
    const TCCharNode* before = GetNode(1);
    // Right behind an end mark the position is taken as inside a field only if another field mark
    // follows directly.
    if (!IsFieldNode(before) || (IsFieldEnd(before) && !IsFieldNode(GetNode(2))))
        return false; // not in a field
    TCPosition p(*this);
    if (!WalkToFieldMark(p, false, stepOut))
        return false;
    *this = p;
    return true;
}

bool TCPosition::MoveToEndOfField(bool stepOut)
{
    if (!IsFieldNode(GetNode(2)))
        return false;
    TCPosition p(*this);
    if (!WalkToFieldMark(p, true, stepOut))
        return false;
    *this = p;
    return true;
}

// Returns the value of the field mark, or 0, and on success moves the position: to just after the
// start mark for direction 1, to just before the end mark for any other direction.
uint32_t TCPosition::IsFieldPos(int direction)
{
    const TCCharNode* n = GetNode(direction == 1 ? 1 : 2);
    if (!n || n->kind != 4 || !n->flags)
        return 0;
    TCPosition p(*this);
    if (direction == 1) {
        if (!IsFieldStart(n) && !p.MoveToStartField(false))
            return 0;
        // Called without stepOut, the walk stops on the inner side of the mark, so the start mark
        // is the node behind.
        const TCCharNode* mark = p.GetNode(1);
        *this = p;
        return mark ? mark->value : 0;
    }
    if (!IsFieldEnd(n) && !p.MoveToEndOfField(false))
        return 0;
    const TCCharNode* mark = p.GetNode(2);
    *this = p;
    return mark ? mark->value : 0;
}

bool TCPosition::MoveToStartOfPara()
{
    if (!m_line)
        return false;
    TCLine* line = m_line;
    // If no line is marked as the paragraph's first, the first line of the chain is taken.
    for (int guard = 0; guard < 10000000 && !line->IsParagraphFirst(); ++guard) {
        TCLine* prev = PrevLine(line);
        if (!prev)
            break;
        line = prev;
    }
    return Set(line, 0);
}

bool TCPosition::MoveToEndOfPara()
{
    if (!m_line)
        return false;
    TCLine* line = m_line;
    for (int guard = 0; guard < 10000000 && !line->IsParagraphLast(); ++guard) {
        TCLine* next = NextLine(line);
        if (!next)
            break;
        line = next;
    }
    int n = NodeCount(line);
    // Stops before the paragraph mark, so a last line of 8 nodes gives index 7. A chain that ends
    // without a paragraph's last line gives the place after its last node.
    return Set(line, line->IsParagraphLast() && n > 0 ? n - 1 : n);
}

bool TCPosition::MoveToNextPara()
{
    // The position has already moved to the end of its paragraph when there is no next line and
    // the answer is false.
    if (!MoveToEndOfPara())
        return false;
    TCLine* next = NextLine(m_line);
    return next ? Set(next, 0) : false;
}

bool TCPosition::MoveToStartOfFrame(TCFrame* frame)
{
    if (!frame)
        frame = FrameOf(m_line);
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    return first ? Set(first, 0) : false;
}

bool TCPosition::MoveToEndOfFrame(TCFrame* frame)
{
    if (!frame)
        frame = FrameOf(m_line);
    TCLine* last = frame ? frame->GetLastLine() : nullptr;
    if (!last)
        return false;
    int n = NodeCount(last);
    // Only the last line of the whole text keeps its final node ahead of the position. If lines
    // follow, the place after the last node is used, which IsSame treats as the start of the next
    // line.
    return Set(last, !NextLine(last) && n > 0 ? n - 1 : n);
}

bool TCPosition::MoveToEndOfLine()
{
    if (!m_line)
        return false;
    int n = NodeCount(m_line);
    return Set(m_line, !NextLine(m_line) && n > 0 ? n - 1 : n);
}

bool TCPosition::InsertNode(const TCCharNode& node, int undo) const
{
    if (!IsValid())
        return false;
    return InsertCharNode(m_line->GetDocument(), m_line, m_index, node, undo) != 0;
}

bool TCPosition::DeleteNode(int undo) const
{
    if (!IsValid())
        return false;
    return DeleteChars(m_line->GetDocument(), m_line, m_index, 1, 0, undo) != 0;
}

// ---- TCRange ----

void TCRange::Reset()
{
    m_start.Clear();
    m_end.Clear();
    m_count = 0;
}

int TCRange::GetState() const
{
    if (!m_start.IsValid() || !m_end.IsValid())
        return 0;
    // IsSame decides, so the end of one line and the start of the next make a collapsed range
    // although line and index differ. The order of the two positions is not tested.
    return m_start.IsSame(m_end) ? 1 : 2;
}

CZelDoc* TCRange::GetDocument() const
{
    if (!m_start.IsValid() || !m_end.IsValid())
        return nullptr;
    CZelDoc* doc = m_end.GetDocument();
    return doc ? doc : m_start.GetDocument();
}

void TCRange::SetFromCaret(TCCaret* caret)
{
    TCCaretHooks& h = CaretHooks();
    int mode = caret && h.getMode ? h.getMode(caret) : 0;
    if ((mode != 1 && mode != 2) || !h.getPosition) {
        Reset();
        return;
    }
    TCLine* line = nullptr;
    int index = 0;
    h.getPosition(caret, line, index);
    m_end.Set(line, index);
    // Both ends take the caret's place first, so a text caret, or a missing getAnchor hook, leaves
    // a collapsed range.
    m_start = m_end;
    if (mode == 2 && h.getAnchor) {
        h.getAnchor(caret, line, index);
        m_start.Set(line, index);
    }
}

// The first pair is the end, the caret side, and the second the start. A null second line
// collapses the range; a null first line resets it.
void TCRange::Set(TCLine* line, int index, TCLine* line2, int index2)
{
    if (!line) {
        Reset();
        return;
    }
    m_end.Set(line, index);
    if (line2)
        m_start.Set(line2, index2);
    else
        m_start = m_end;
}

void TCRange::SetPositions(const TCPosition& position, const TCPosition& position2)
{
    m_end = position;
    m_start = position2;
}

bool TCRange::SetToStartOfDoc(CZelDoc* doc)
{
    bool ok = m_end.SetPositionToStartOfDoc(doc);
    m_start = m_end;
    return ok;
}

bool TCRange::SetToWholeDocument(CZelDoc* doc)
{
    return m_start.SetPositionToStartOfDoc(doc) && m_end.SetPositionToEndOfDoc(doc);
}

int TCRange::MoveNext(int which, bool enterFrames)
{
    if (which == 0)
        return m_start.MoveToNextCharacter(enterFrames);
    // Any value except 0 moves the end. With 2 the start joins it, so a range with text collapses
    // one step past its old end.
    int code = m_end.MoveToNextCharacter(enterFrames);
    if (which == 2 && code != kStepNone)
        m_start = m_end;
    return code;
}

int TCRange::MovePrev(int which, bool enterFrames)
{
    if (which == 1) {
        // Moving the end of a collapsed range back would put it before the start. The start moves
        // instead, and the range grows backward in the right order.
        if (GetState() == 1)
            return m_start.MoveToPrevCharacter(enterFrames);
        return m_end.MoveToPrevCharacter(enterFrames);
    }
    int code = m_start.MoveToPrevCharacter(enterFrames);
    if (which == 2 && code != kStepNone)
        m_end = m_start;
    return code;
}

bool TCRange::ExpandToWords(bool checkCurrent)
{
    // Both results are taken before they are combined, so the end is expanded even when the start
    // fails.
    bool a = m_start.SkipBackToCaretStop(checkCurrent);
    bool b = m_end.SkipForwardToCaretStop(checkCurrent);
    return a && b;
}

bool TCRange::ExpandToParagraphs()
{
    bool a = m_start.MoveToStartOfPara();
    // The end stops before the last paragraph's mark, so that mark is not part of the range.
    bool b = m_end.MoveToEndOfPara();
    return a && b;
}

bool TCRange::SelectFrameText(TCFrame* frame)
{
    // Without a frame nothing is selected; the answer only tells whether the range is valid.
    if (!frame)
        return m_start.IsValid() && m_end.IsValid();
    return m_start.MoveToStartOfFrame(frame) && m_end.MoveToEndOfFrame(frame);
}

bool TCRange::SelectField(bool stepOut)
{
    if (!m_start.MoveToStartField(stepOut))
        return false;
    // The end is searched for from the start just found. With stepOut the start is before the
    // start mark and the end after the end mark, so both marks are in the range.
    m_end = m_start;
    return m_end.MoveToEndOfField(stepOut);
}

uint32_t TCRange::FindFirstFieldStart(TCPosition& out) const
{
    if (GetState() != 2)
        return 0;
    TCPosition p(m_start);
    for (int guard = 0; guard < 10000000 && !p.IsSame(m_end); ++guard) {
        const TCCharNode* n = p.GetNode(2);
        if (IsFieldStart(n)) {
            // out is written only when a start mark is found; on 0 it keeps its old value.
            out = p;
            return n->value;
        }
        if (p.MoveToNextCharacter(false) == kStepNone)
            break;
    }
    return 0;
}

int TCRange::CountCharacters(bool countAll, bool enterFrames)
{
    if (GetState() != 2)
        return 0;
    TCPosition p(m_start);
    int count = 0;
    while (!p.IsSame(m_end)) {
        const TCCharNode* n = p.GetNode(2);
        if (n && (countAll || n->IsText()))
            ++count;
        // A range over the limit answers 0 but leaves 65001 in m_count, which tells it from a
        // range without characters. When the range is invalid or collapsed, m_count keeps its
        // earlier value.
        if (count > kCountLimit) {
            m_count = count;
            return 0;
        }
        if (p.MoveToNextCharacter(enterFrames) == kStepNone)
            break;
    }
    m_count = count;
    return count;
}

int TCRange::CountSteps() const
{
    if (GetState() != 2)
        return 0;
    TCPosition p(m_start);
    int steps = 0;
    while (!p.IsSame(m_end) && steps <= kCountLimit) {
        if (p.MoveToNextCharacter(false) == kStepNone)
            break;
        ++steps;
    }
    return steps;
}

// Copies the text into buffer, ends it with a zero and returns the number of characters without
// that zero. An invalid or collapsed range, or an unusable buffer, answers 0 and writes nothing.
int TCRange::CopyText(char16_t* buffer, int size, char16_t replacement, bool enterFrames, bool stopAtParagraphEnd,
    bool stopAtMarked, bool skipMarkContinuations, bool moveEnd)
{
    if (GetState() != 2 || !buffer || size < 1)
        return 0;
    const TCTextAttSource* atts = nullptr;
    if (CZelDoc* doc = GetDocument(); doc && ModelHooks().textAtts)
        atts = ModelHooks().textAtts(doc);
    TCPosition p(m_start);
    int written = 0;
    bool full = false;
    while (!p.IsSame(m_end)) {
        // One place is kept for the closing zero, so a size of 11 takes ten characters. The end is
        // tested first, so a text that fits exactly does not count as full.
        if (written >= size - 1) {
            full = true;
            break;
        }
        const TCCharNode* n = p.GetNode(2);
        if (n && n->IsText()) {
            // Meeting a stopping node discards what was copied: the buffer becomes empty and the
            // answer is 0, not the text so far.
            if ((stopAtParagraphEnd && IsParagraphMark(n)) || (stopAtMarked && n->IsMarked(atts))) {
                buffer[0] = 0;
                return 0;
            }
            if (!(skipMarkContinuations && n->IsMarkContinuation(atts)))
                buffer[written++] = char16_t(n->TextCode());
        } else if (n && replacement) {
            buffer[written++] = replacement;
        }
        if (p.MoveToNextCharacter(enterFrames) == kStepNone)
            break;
    }
    buffer[written] = 0;
    // The end moves only when the buffer filled up, to the first place not copied, so the range
    // then covers what was handled.
    if (moveEnd && full)
        m_end = p;
    return written;
}

int TCRange::GetText(QString& text, int maximum, char16_t replacement, bool enterFrames, bool skipMarkContinuations,
    bool moveEnd)
{
    if (GetState() != 2 || maximum < 1)
        return 0;
    // The caller's maximum bounds the buffer; nothing read from the document sizes it.
    std::vector<char16_t> buffer(size_t(maximum) + 1, 0);
    // CopyText counts the closing zero in its size, hence the extra element.
    int n = CopyText(buffer.data(), maximum + 1, replacement, enterFrames, false, false, skipMarkContinuations, moveEnd);
    text = QString::fromUtf16(buffer.data(), n);
    return n;
}

bool TCRange::ApplyToCaret(TCCaret* caret) const
{
    TCCaretHooks& h = CaretHooks();
    if (!caret || !h.setPosition)
        return false;
    // The column block is cleared before the range is tested, so this happens even if the range is
    // invalid and the answer is false.
    if (h.clearColumnBlock)
        h.clearColumnBlock(caret);
    int state = GetState();
    if (state == 0)
        return false;
    // The range states 1 and 2 equal the caret modes for a text caret and a block, so the state is
    // passed as the mode. The end goes to the caret and the start to the anchor, as SetFromCaret
    // reads them.
    h.setPosition(caret, m_end.GetLine(), m_end.GetIndex(), state);
    if (state == 2 && h.setAnchor)
        h.setAnchor(caret, m_start.GetLine(), m_start.GetIndex());
    if (h.setMode)
        h.setMode(caret, state);
    if (h.dropSecondRange)
        h.dropSecondRange(caret);
    return true;
}

bool TCRange::DeleteText(int /*ignored*/, int undo)
{
    int state = GetState();
    if (state == 0)
        return false;
    if (state == 1)
        return true;
    CZelDoc* doc = GetDocument();
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    TCCaretHooks& h = CaretHooks();
    // The deletion works on the caret's selection, so the range has to be put there first.
    if (!caret || !h.clearMarkText || !ApplyToCaret(caret))
        return false;
    bool ok = h.clearMarkText(caret, undo);
    // Deleting can remove the lines the positions point to, so both are read again from the caret,
    // whether or not it succeeded.
    SetFromCaret(caret);
    if (!(h.mouseMode && h.mouseMode(caret) == 1) && h.hide)
        h.hide(caret);
    return ok;
}

void TCRange::RelayoutAndShow(TCZelOp* op, bool collapse)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    if (!caret) {
        ModelShowErrorCode(kRangeWithoutCaretError);
        return;
    }
    // The caret carries the range across the layout, which can move text to other lines; reading
    // it back afterwards replaces the old line pointers.
    ApplyToCaret(caret);
    ComposeFromLine(doc, m_start.GetLine(), m_end.GetLine(), 0, 0, nullptr, 0);
    SetFromCaret(caret);
    // Only the caret is collapsed here; the range keeps both ends as just read. As in
    // TakeCaretPosition, the highlight is toggled before the mode changes.
    if (collapse) {
        TCCaretHooks& h = CaretHooks();
        if (h.getMode && h.getMode(caret) == 2 && h.toggleSelectionHighlight)
            h.toggleSelectionHighlight(caret);
        if (h.setMode)
            h.setMode(caret, 1);
    }
}
