/*
 * Steps through lines and nodes to find, move and count text positions, and sets spelling marks on
 * the way. Small predicates sort a node by kind and flags into text, anchor or mark, and the walks
 * branch on these. A position index stands between nodes, so a backward step looks at index - 1,
 * and going back from index 0 continues at the end of the previous line. Range ends are exclusive.
 * The word moves and range trims change the caller's position in place.
 */
#include "layout/textpos.h"

#include <algorithm>

#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/invalidate.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"

namespace {

// Walks that follow a text chain stop after this many lines whatever the links say.
constexpr int kWalkGuard = 10000000;

int NodeCount(const TCLine* line) { return line && line->GetNodes() ? line->GetNodes()->GetSize() : 0; }
TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

// Text here is what a word is made of: plain characters, kind 7, and field results.
bool IsTextNode(const TCCharNode* n)
{
    return n && (n->kind == 0 || n->kind == 7 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20)));
}
bool IsAnchor(const TCCharNode* n) { return n && (n->kind == 3 || (n->kind == 4 && (n->flags & 0x20))); }
// Kind 4 with any flag but the anchor's: the run's start and end marks and the result between.
bool IsMark(const TCCharNode* n) { return n && n->kind == 4 && n->flags != 0 && !(n->flags & 0x20); }

const TCTextAttSource* AttsOf(CZelDoc* doc)
{
    return doc && ModelHooks().textAtts ? ModelHooks().textAtts(doc) : nullptr;
}

// Sets or clears the background mark; true when it changed.
bool ApplySpellMark(TCCharNode* n, bool mark)
{
    bool has = (n->value & kSpellCheckMark) != 0;
    if (has == mark)
        return false;
    uint16_t high = uint16_t(n->value >> 16);
    // Bit 31 of the value is bit 15 of its high half, so that half alone is rewritten and its
    // other 15 bits are kept: 0x0003 becomes 0x8003.
    TCCharNode::SetValueHigh(n, uint16_t(mark ? high | 0x8000 : high & 0x7FFF));
    return true;
}

} // namespace

bool IsSpellMarkLetter(uint16_t c)
{
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x3130 && c <= 0x318F) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

TCLine* FindNextNonEmptyLine(TCLine* line)
{
    TCLine* l = NextLine(line);
    for (int guard = 0; l && NodeCount(l) == 0 && guard < kWalkGuard; ++guard)
        l = NextLine(l);
    return NodeCount(l) > 0 ? l : nullptr;
}

TCLine* FindPrevNonEmptyLine(TCLine* line)
{
    TCLine* l = PrevLine(line);
    for (int guard = 0; l && NodeCount(l) == 0 && guard < kWalkGuard; ++guard)
        l = PrevLine(l);
    return NodeCount(l) > 0 ? l : nullptr;
}

// Returns the node just before the position. With move the position steps back over it, so
// repeated calls walk backwards: from index 0, after a line of 5 nodes, it returns node 4 and
// moves to index 4 of that line. An empty or missing previous line gives null and leaves the
// position alone.
TCCharNode* GetNodeAtPosition(TCPosition& position, bool move)
{
    if (!position.IsValid())
        return nullptr;
    TCLine* line = position.GetLine();
    int index = position.GetIndex();
    if (index == 0) {
        line = PrevLine(line);
        index = NodeCount(line);
        if (index == 0)
            return nullptr;
    }
    if (move)
        position.Set(line, index - 1);
    return line->GetCharNode(uint16_t(index - 1));
}

// Moves start forward to the first text node before end. If there is none, or a line without nodes
// is met first, it returns 0 and start stays.
int TrimRangeStartToText(TCPosition& start, const TCPosition& end)
{
    TCLine* line = start.GetLine();
    int i = start.GetIndex();
    for (int guard = 0; line && guard < kWalkGuard; ++guard, line = NextLine(line), i = 0) {
        int n = NodeCount(line);
        if (n == 0) {
            ModelShowErrorCode(kTrimStartEmptyLineError);
            return 0;
        }
        int limit = line == end.GetLine() ? std::min(end.GetIndex(), n) : n;
        for (; i < limit; ++i)
            if (IsTextNode(line->GetCharNode(uint16_t(i)))) {
                start.Set(line, i);
                return 1;
            }
        if (line == end.GetLine())
            break;
    }
    return 0;
}

// Scans forward from start and pulls end back to the first node that is not text; if all are text,
// end stays and the result is still 1. For text, text, anchor, text with start 0 and end 4, end
// becomes 2.
int TrimRangeEndToText(const TCPosition& start, TCPosition& end)
{
    TCLine* line = start.GetLine();
    int i = start.GetIndex();
    for (int guard = 0; line && guard < kWalkGuard; ++guard, line = NextLine(line), i = 0) {
        int n = NodeCount(line);
        if (n == 0) {
            ModelShowErrorCode(kTrimEndEmptyLineError);
            return 0;
        }
        int limit = line == end.GetLine() ? std::min(end.GetIndex(), n) : n;
        for (; i < limit; ++i)
            if (!IsTextNode(line->GetCharNode(uint16_t(i)))) {
                end.Set(line, i);
                return 1;
            }
        if (line == end.GetLine())
            break;
    }
    return 1;
}

// position comes in as the lower limit and goes out as the start of the text run before end. With
// limit 2, end 6, an anchor at node 3 and text at 4 and 5, it becomes 4. Node kinds and flags stop
// the walk, not character codes.
int ExtendToWordStart(TCPosition& position, const TCPosition& end)
{
    TCLine* endLine = end.GetLine();
    int count = NodeCount(endLine);
    if (count == 0) {
        ModelShowErrorCode(kWordStartEmptyLineError);
        return 0;
    }
    if (end.GetIndex() > count) {
        ModelShowErrorCode(kWordStartIndexError);
        return 0;
    }
    const TCCharNode* atEnd = end.GetIndex() < count ? endLine->GetCharNode(uint16_t(end.GetIndex())) : nullptr;
    if (position.IsSame(end))
        return IsTextNode(atEnd) ? 1 : 0;
    TCPosition probe(end);
    const TCCharNode* before = GetNodeAtPosition(probe, false);
    if (!IsTextNode(before)) {
        if (!IsTextNode(atEnd))
            return 0;
        position = end;
        return 1;
    }
    TCPosition walk(end);
    TCPosition last;
    for (int guard = 0; guard < kWalkGuard; ++guard) {
        TCPosition next(walk);
        const TCCharNode* n = GetNodeAtPosition(next, true);
        if (!IsTextNode(n))
            break;
        // Not past the position's own index on its line.
        if (next.GetLine() == position.GetLine() && next.GetIndex() < position.GetIndex())
            break;
        last = next;
        walk = next;
    }
    if (!last.GetLine())
        return 0;
    position = last;
    return 1;
}

bool MoveToPrevWordBoundary(TCPosition& position)
{
    if (!position.IsValid())
        return false;
    TCLine* line = position.GetLine();
    int i = position.GetIndex();
    if (i == 0) {
        TCLine* prev = PrevLine(line);
        if (!prev)
            return position.IsValid();
        int n = NodeCount(prev);
        line = prev;
        // On a paragraph's last line the final node is left out, so that the search starts before
        // it.
        i = n > 0 && prev->IsParagraphLast() ? n - 1 : n;
        position.Set(line, i);
        if (i == 0)
            return position.IsValid();
    }
    const TCCharNodeArray* nodes = line->GetNodes();
    bool seenLetter = false;
    int start = i;
    while (i > 0) {
        const TCCharNode* n = nodes->At(i - 1);
        if (IsAnchor(n)) {
            if (i == start)
                --i; // an object is one stop of its own
            break;
        }
        if (IsMark(n)) {
            i = SkipMarkRunBackward(nodes, i - 1);
            break;
        }
        // Breaks next to the start are crossed first, then the word: in "ab cd ", with spaces as
        // breaks, index 6 goes to 3.
        if (TCCharNode::IsWordBreak(n, false)) {
            if (seenLetter)
                break;
        } else {
            seenLetter = true;
        }
        --i;
    }
    position.Set(line, i);
    return position.IsValid();
}

bool MoveToNextWordBoundary(TCPosition& position)
{
    if (!position.IsValid())
        return false;
    TCLine* line = position.GetLine();
    int i = position.GetIndex();
    int n = NodeCount(line);
    // The place before the last node of a paragraph already counts as the line's end, so the next
    // stop is the start of the following line.
    if ((line->IsParagraphLast() && i >= n - 1) || i >= n) {
        TCLine* next = NextLine(line);
        if (!next)
            return position.IsValid();
        position.Set(next, 0);
        return position.IsValid();
    }
    const TCCharNodeArray* nodes = line->GetNodes();
    bool seenBreak = false;
    int start = i;
    bool stopped = false;
    while (i < n) {
        const TCCharNode* node = nodes->At(i);
        if (IsAnchor(node)) {
            if (i == start)
                ++i;
            stopped = true;
            break;
        }
        if (IsMark(node)) {
            i = SkipMarkRunForward(nodes, i);
            stopped = true;
            break;
        }
        // The rest of the word is crossed first and then the breaks after it: "ab cd" from index 0
        // stops at 3.
        if (TCCharNode::IsWordBreak(node, false)) {
            seenBreak = true;
        } else if (seenBreak) {
            stopped = true;
            break;
        }
        ++i;
    }
    // The low 16 bits are compared, as the high half can hold the spelling mark.
    if (!stopped && !NextLine(line) && n > 0 && uint16_t((*nodes)[n - 1].value) == 10 && IsTextNode(nodes->At(n - 1)))
        i = n - 1; // the end of the text stands before its paragraph mark
    position.Set(line, i);
    return position.IsValid();
}

// Returns the index of the run's head (flag 0x01). For flags 0x01, 0x04, 0x02 at nodes 2 to 4,
// index 4 gives 2, and SkipMarkRunForward from 2 gives 5, just past the end mark.
int SkipMarkRunBackward(const TCCharNodeArray* nodes, int index)
{
    if (!nodes)
        return index;
    for (int i = std::min(index, nodes->GetSize() - 1); i >= 0; --i) {
        const TCCharNode* n = nodes->At(i);
        if (!IsMark(n))
            return i + 1; // the run has no head on this line
        if (n->flags & 0x01)
            return i;
    }
    return 0;
}

int SkipMarkRunForward(const TCCharNodeArray* nodes, int index)
{
    if (!nodes)
        return index;
    for (int i = std::max(index, 0); i < nodes->GetSize(); ++i) {
        const TCCharNode* n = nodes->At(i);
        if (!IsMark(n))
            break;
        if (n->flags & 0x02)
            return i + 1;
    }
    // No end mark was found in the run, so the caller's index comes back unchanged.
    return index;
}

// Counts the nodes from index on that stay on the line before the break, up to the first that must
// start the next line. A space, a space and a plain 'a' give 2; a space and code 10 also give 2,
// as code 10 is counted and then ends the count.
int CountNodesToKeepAtBreak(CZelDoc* doc, TCFrame* frame, const TCCharNodeArray* nodes, int index, bool numbering)
{
    if (!nodes || index < 0)
        return 0;
    const TCTextAttSource* atts = AttsOf(doc);
    bool grid = doc && frame && frame->m_type == TCFrame::kBodyText && doc->IsFormGridActive();
    int count = 0;
    for (int i = index; i < nodes->GetSize(); ++i) {
        const TCCharNode& n = (*nodes)[i];
        if (IsTextNode(&n)) {
            if (!grid && n.IsMarkedInline(atts) && !n.IsMarkHead(atts)) {
                ++count;
                continue;
            }
            uint16_t code = uint16_t(n.value);
            if (code == 32 || (numbering && n.kind == 0 && (n.flags & 0x08))) {
                ++count;
                continue;
            }
            if (code == 10 || code == 11)
                ++count;
            break;
        }
        if (IsMark(&n)) {
            // Results with flag 0x04 were taken by the text branch. Of the marks left, just an end
            // mark (0x02) stays behind.
            if (!(n.flags & 0x02))
                break;
            ++count;
            continue;
        }
        if (IsAnchor(&n)) {
            TCFrame* anchored = TCCharNode::GetAnchoredFrame(&n, doc);
            if (!anchored || !anchored->IsFloating())
                break;
            ++count;
            continue;
        }
        if (n.kind == 1 && n.flags) {
            const TCCharNode* after = nodes->At(i + 1);
            bool pairedNext = after && after->kind == 1 && after->flags;
            // A node with 0x02 stays by itself; one with 0x01 stays when another flagged kind 1
            // node follows it.
            if ((n.flags & 0x02) || ((n.flags & 0x01) && pairedNext)) {
                ++count;
                continue;
            }
        }
        break;
    }
    return count;
}

// Returns whether a mark changed, not how many. Nodes of kinds other than 0 are skipped, but a
// kind 0 node that is no letter ends the word even before endIndex is reached.
int SetSpellMarkOnWord(TCLine* line, int index, TCLine* endLine, int endIndex, bool mark)
{
    int changed = 0;
    int i = index;
    for (int guard = 0; line && guard < kWalkGuard; ++guard, line = NextLine(line), i = 0) {
        int n = NodeCount(line);
        int limit = line == endLine ? std::min(endIndex, n) : n;
        for (; i < limit; ++i) {
            TCCharNode* node = line->GetCharNode(uint16_t(i));
            if (node->kind != 0)
                continue;
            if (!IsSpellMarkLetter(uint16_t(node->value)))
                return changed;
            if (ApplySpellMark(node, mark)) {
                changed = 1;
                line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 0x02)); // redraw the line
            }
        }
        if (line == endLine)
            break;
    }
    return changed;
}

int SetSpellMarkBeforeCaret(TCCaret* caret, bool mark, int count)
{
    TCCaretHooks& h = CaretHooks();
    if (!caret || !h.getPosition || !h.getAnchor)
        return 0;
    TCLine* line = nullptr;
    TCLine* anchorLine = nullptr;
    int index = 0, anchorIndex = 0;
    h.getPosition(caret, line, index);
    h.getAnchor(caret, anchorLine, anchorIndex);
    TCPosition walk(line, index);
    TCPosition anchor(anchorLine, anchorIndex);
    if (!walk.IsValid() || walk.IsSame(anchor))
        return 0;
    int changed = 0;
    // Up to count + 1 nodes are looked at, skipped ones included, and reaching the anchor ends the
    // walk sooner.
    for (int visited = 0; visited <= count && !walk.IsSame(anchor); ++visited) {
        TCCharNode* node = GetNodeAtPosition(walk, true);
        if (!node)
            break;
        if (node->kind != 0)
            continue;
        if (!IsSpellMarkLetter(uint16_t(node->value)))
            break;
        if (ApplySpellMark(node, mark)) {
            changed = 1;
            InvalidateLineSpan(walk.GetLine()->GetDocument(), walk.GetLine(), walk.GetLine(), 0, nullptr);
        }
    }
    return changed;
}
