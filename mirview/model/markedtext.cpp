/*
 * Decides whether a place in the text lies inside a marked run and moves positions past the run or
 * back to its start. A node's attribute index is looked up in the document's table, and the mark
 * byte found there steers the answer, with -1 standing for a node without an attribute. The tests
 * look at one or two nodes through NodeAcross, while the moves walk node by node along the line
 * chain. A move writes to the position only once its outcome is known, and nothing is kept between
 * calls.
 */
#include "model/markedtext.h"

#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/textatt.h"

namespace {

constexpr uint8_t kMain = 0x01, kContinuation = 0x02, kHead = 0x04, kTail = 0x08;
// Equal in value to kHead but tested on GetFlags(), not on the mark byte, so the two must not be
// mixed.
constexpr uint8_t kCaretSkip = 0x04; // byte 16

TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }
int Count(const TCLine* line) { return line ? line->GetCharCount() : 0; }

const TCTextAtt* AttributeOf(CZelDoc* doc, const TCCharNode* node)
{
    const TCTextAttArray* table = doc ? doc->GetTextAttArray() : nullptr;
    // The range test comes before the lookup so that an index outside the table gives null, which
    // MarkByte turns into -1.
    if (!node || !table || node->attr >= table->GetCount())
        return nullptr;
    return &table->GetAtOrDefault(node->attr);
}

// The node at an index, reaching back into the previous line for -1 and on into the next line for
// an index at or past the count.
const TCCharNode* NodeAcross(const TCLine* line, int index)
{
    if (!line)
        return nullptr;
    // Only the adjacent line is consulted: when it is empty the result is null, even if a line
    // further on has nodes.
    if (index < 0) {
        const TCLine* prev = PrevLine(line);
        return Count(prev) > 0 ? prev->GetCharNode(uint16_t(Count(prev) - 1)) : nullptr;
    }
    if (index >= Count(line)) {
        const TCLine* next = NextLine(line);
        return Count(next) > 0 ? next->GetCharNode(0) : nullptr;
    }
    return line->GetCharNode(uint16_t(index));
}

// The mark byte of a node; -1 for a node without an attribute.
int MarkByte(CZelDoc* doc, const TCCharNode* node)
{
    const TCTextAtt* att = AttributeOf(doc, node);
    return att ? att->GetMarkFlags() : -1;
}

// The sign test must stay: -1 has all its bits set, so the mask alone would report a node without
// an attribute as marked.
bool Marked(int byte) { return byte > 0 && (byte & (kMain | kContinuation)); }

} // namespace

int IsCharAttrFlagged(CZelDoc* doc, const TCLine* line, int index)
{
    const TCCharNode* node = line && index >= 0 && index < Count(line) ? line->GetCharNode(uint16_t(index)) : nullptr;
    const TCTextAtt* att = AttributeOf(doc, node);
    return att && (att->GetFlags() & kCaretSkip) ? 1 : 0;
}

int GetMarkState(CZelDoc* doc, const TCLine* line, int index, int* head, int* tail)
{
    if (head)
        *head = 0;
    if (tail)
        *tail = 0;
    const int m = MarkByte(doc, NodeAcross(line, index));
    if (!Marked(m))
        return 0;
    if (head)
        *head = (m & kHead) ? 1 : 0;
    if (tail)
        *tail = (m & kTail) ? 1 : 0;
    return (m & kMain) ? 1 : 2;
}

int IsInsideMarkedText(CZelDoc* doc, const TCLine* line, int index)
{
    if (!line)
        return 0;
    // At index 0 this compares the previous line's last node with this line's first, so a run that
    // wraps is still seen as one.
    const int before = MarkByte(doc, NodeAcross(line, index - 1));
    const int at = MarkByte(doc, NodeAcross(line, index));
    return Marked(before) && Marked(at) && !(before & kTail) && !(at & kHead) ? 1 : 0;
}

int SkipMarkedText(CZelDoc* doc, TCPosition& position)
{
    TCLine* line = position.GetLine();
    int i = position.GetIndex();
    for (; line; line = NextLine(line), i = 0) {
        for (; i < Count(line); ++i) {
            const int m = MarkByte(doc, line->GetCharNode(uint16_t(i)));
            // A node without an attribute does not end the scan; only an unmarked attribute or a
            // tail does.
            if (m < 0)
                continue;
            if (!Marked(m)) {
                position.Set(line, i);
                return 1;
            }
            if (m & kTail) {
                // After a tail in the last column the index equals the line's count; the position
                // stays at that line's end and does not go to the next line.
                position.Set(line, i + 1);
                return 1;
            }
        }
    }
    return 0;
}

int FindMarkStart(CZelDoc* doc, TCPosition& position)
{
    TCLine* line = position.GetLine();
    if (!line)
        return 0;
    int i = position.GetIndex();
    // At a line's end the node at the position is the next line's first.
    if (i >= Count(line)) {
        TCLine* next = NextLine(line);
        // With no node after the line's end there is no run to search, so the position stays and
        // the result is still 1.
        if (Count(next) == 0)
            return 1;
        line = next;
        i = 0;
    }
    TCLine* keptLine = nullptr;
    int keptIndex = 0;
    while (line) {
        if (i < 0) {
            // An empty previous line gives -1 again, so the next turn steps back once more; at the
            // chain's start the line becomes null and the loop ends.
            line = PrevLine(line);
            i = Count(line) - 1;
            continue;
        }
        const int m = MarkByte(doc, line->GetCharNode(uint16_t(i)));
        if (!Marked(m))
            break;
        if (m & kHead) {
            position.Set(line, i);
            return 1;
        }
        // Remembers the earliest marked node so far, which becomes the result when the run has no
        // head before an unmarked node or the chain's start.
        keptLine = line;
        keptIndex = i--;
    }
    if (keptLine)
        position.Set(keptLine, keptIndex);
    return 1;
}

int FindMarkBoundary(CZelDoc* doc, TCPosition& position)
{
    TCLine* line = position.GetLine();
    if (!line)
        return 0;
    const TCTextAtt* startAtt = AttributeOf(doc, NodeAcross(line, position.GetIndex()));
    // The direction is fixed by the starting node's attribute and does not change, even if later
    // nodes carry another placement.
    const bool forward = startAtt && startAtt->GetMarkPlacement() == 2;
    TCLine* keptLine = line;
    int keptIndex = position.GetIndex();
    int i = position.GetIndex();
    auto finish = [&](TCLine* l, int index) {
        // The comparison must come before Set, which overwrites the position it compares with.
        const bool moved = l != position.GetLine() || index != position.GetIndex();
        position.Set(l, index);
        return moved ? 1 : 0;
    };
    while (line) {
        if (i < 0) {
            line = PrevLine(line);
            i = Count(line) - 1;
            continue;
        }
        if (i >= Count(line)) {
            line = NextLine(line);
            i = 0;
            continue;
        }
        const int m = MarkByte(doc, line->GetCharNode(uint16_t(i)));
        // A main part ends the walk in either direction, and the position lands on that node; any
        // other node that is not a continuation leaves it on the last continuation passed.
        if (m > 0 && (m & kMain))
            return finish(line, i);
        if (m < 0 || !(m & kContinuation))
            return finish(keptLine, keptIndex);
        keptLine = line;
        keptIndex = i;
        i += forward ? 1 : -1;
    }
    return finish(keptLine, keptIndex);
}
