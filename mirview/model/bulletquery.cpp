/*
 * Classifies a line's character nodes by kind and flags to find its bullet, its numbering text and
 * the end of both. Lookups go through NodeAt, which gives null outside the line, and the node
 * tests reject null, so scans stop at the line's end. The prefix is read in a fixed order: bullet
 * prefix nodes first, then numbering nodes.
 */
#include "model/bulletquery.h"

#include "caret/position.h"
#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "model/line.h"
#include "model/linelist.h"

namespace {

const TCCharNode* NodeAt(const TCLine* line, int index)
{
    // The range check comes before the narrowing cast; otherwise index -1 would wrap to 65535.
    return line && index >= 0 && index < line->GetCharCount() ? line->GetCharNode(uint16_t(index)) : nullptr;
}

// A field mark or field result node: kind 4 that does not refer to a frame.
bool IsFieldNode(const TCCharNode* node) { return node && node->kind == 4 && !(node->flags & 0x20); }

} // namespace

bool IsNumberingNode(const TCCharNode* node) { return node && node->kind == 0 && (node->flags & kNumberingTextFlag); }

bool IsBulletPrefixNode(const TCCharNode* node) { return node && node->kind == 1 && node->flags != 0; }

int CountBulletPrefixNodes(const TCLine* line)
{
    int n = 0;
    while (IsBulletPrefixNode(NodeAt(line, n)))
        ++n;
    return n;
}

TCBullet* GetLineBullet(CZelDoc* doc, const TCLine* line, bool any)
{
    const TCBulletArray* bullets = doc ? doc->GetBulletArray() : nullptr;
    if (!bullets || !line || line->GetBulletNumber() == 0)
        return nullptr;
    if (!any && !IsNumberingNode(NodeAt(line, CountBulletPrefixNodes(line))))
        return nullptr;
    // Bullet numbers are 1-based, with 0 for none: number 1 reads entry 0.
    return bullets->GetAt(int(line->GetBulletNumber()) - 1);
}

bool IsInsideNumberingText(const TCLine* line, int index)
{
    // Both neighbours must match, so the positions just before and just after the numbering text
    // are outside.
    return IsNumberingNode(NodeAt(line, index - 1)) && IsNumberingNode(NodeAt(line, index));
}

bool IsBetweenFieldNodes(const TCLine* line, int index)
{
    return IsFieldNode(NodeAt(line, index - 1)) && IsFieldNode(NodeAt(line, index));
}

bool RangeHasNumberingText(const TCLine* from, const TCLine* to, int index, int end)
{
    for (const TCLine* line = from; line; line = line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr) {
        // The end index is exclusive and applies to the last line only; if that line is never met,
        // the walk runs to the list's end.
        const int last = line == to ? end : line->GetCharCount();
        for (int i = line == from ? index : 0; i < last; ++i)
            if (IsNumberingNode(NodeAt(line, i)))
                return true;
        if (line == to)
            break;
    }
    return false;
}

bool SkipBulletPrefix(TCPosition& position)
{
    const TCLine* line = position.GetLine();
    if (!line)
        return false;
    int past = CountBulletPrefixNodes(line);
    while (IsNumberingNode(NodeAt(line, past)))
        ++past;
    // With two prefix and three numbering nodes, index 4 moves to 5, while 5 stays and gives
    // false.
    if (position.GetIndex() >= past)
        return false;
    position.Set(position.GetLine(), past);
    return true;
}
