/*
 * Pulls lines over to a later frame when a frame boundary splits a paragraph badly, then lays them
 * out again. ApplyParagraphKeeps walks the text chain and judges a paragraph at its first and last
 * line by comparing the frames of neighbouring lines, so the lines must already sit in frames. A
 * move puts a line at the head of the target frame and recomposes from it through
 * ComposeUntilConverged. A line that already heads its frame is not moved, so a move does not
 * empty a frame.
 */
#include "layout/keeprules.h"

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/navigation.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/paraatt.h"

namespace {

// Bits of the GetFlags14 byte; they decide moves only in documents with kConvertedForeign set.
constexpr uint8_t kProtectLoneLines = 0x08;
constexpr uint8_t kKeepWithNext = 0x10;
constexpr uint8_t kKeepTogether = 0x20;

TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

bool IsFirstOfFrame(const TCLine* line)
{
    const TCFrame* frame = line ? line->GetFrame() : nullptr;
    return frame && frame->GetFirstLine() == line;
}

uint8_t KeepOptions(CZelDoc* doc, const TCLine* line)
{
    // Without an attribute array the options are 0, so no per-paragraph rule applies.
    const TCParaAttArray* atts = doc->GetParaAttArray();
    return atts ? atts->GetAt(line->GetParaAttIndex()).GetFlags14() : 0;
}

// A paragraph that ends with a page or column break stays where it is.
bool EndsWithBreak(const TCLine* line)
{
    const TCCharNode* last = line->GetLastNode();
    return last && last->kind == 0 && uint16_t(last->value) == 10 && (last->flags == 1 || last->flags == 2);
}

// Moves the line and the rest of its frame to the head of the target and lays them out there.
TCLine* MoveAndCompose(CZelDoc* doc, TCLine* line, TCFrame* target)
{
    MoveLinesToFrame(line, target, 1);
    return ComposeUntilConverged(doc, line);
}

} // namespace

// Composes line after line along the chain and returns the line at which the composer reported 2
// or kComposeStop. Null means either that the chain ran out or that a line without nodes raised
// error 1510.
TCLine* ComposeUntilConverged(CZelDoc* doc, TCLine* line)
{
    for (TCLine* l = line; l; l = NextLine(l)) {
        if (!LineHasNodes(l)) {
            ModelShowErrorCode(1510);
            return nullptr;
        }
        const int status = CallComposer(doc, l, 1, 1);
        if (status == 2 || status == kComposeStop)
            return l;
    }
    return nullptr;
}

// Returns end once the walk has passed it, or null when the chain runs out first. Without
// kConvertedForeign the first move ends the walk, and the result is where recomposing stopped.
TCLine* ApplyParagraphKeeps(CZelDoc* doc, TCLine* first, TCLine* end)
{
    if (!doc || !first || (doc->m_flags & CZelDoc::kWebLayout))
        return end;
    const bool perParagraph = (doc->m_flags2 & CZelDoc::kConvertedForeign) != 0;
    for (TCLine* line = first; line;) {
        TCLine* moved = nullptr; // the line a rule moved, when one did
        TCFrame* frame = line->GetFrame();
        if (frame && line->GetFlagByte(1) == 0 && !EndsWithBreak(line)) {
            const bool isFirst = line->IsParagraphFirst();
            const bool isLast = line->IsParagraphLast();
            TCLine* next = NextLine(line);
            TCFrame* nextFrame = next ? next->GetFrame() : nullptr;
            const uint8_t options = KeepOptions(doc, line);
            if (isFirst && isLast) {
                // A single line cannot be split, so only its tie to the next paragraph counts.
                if (perParagraph && (options & kKeepWithNext) && nextFrame && nextFrame != frame && !IsFirstOfFrame(line)) {
                    MoveAndCompose(doc, line, nextFrame);
                    moved = line;
                }
            } else if (isLast) {
                TCLine* head = line->GetParagraphFirstLine();
                TCFrame* headFrame = head ? head->GetFrame() : nullptr;
                TCLine* before = PrevLine(line);
                TCFrame* beforeFrame = before ? before->GetFrame() : nullptr;
                // The last line sits alone at the top of its frame, its paragraph began in an
                // earlier frame below that frame's top.
                const bool alone = IsFirstOfFrame(line) && beforeFrame && beforeFrame != frame && !IsFirstOfFrame(before);
                if (perParagraph) {
                    // At most one option is tried, in this order: together, with next, lone lines.
                    if (options & kKeepTogether) {
                        if (headFrame && headFrame != frame && !IsFirstOfFrame(head)) {
                            MoveAndCompose(doc, head, frame);
                            moved = head;
                        }
                    } else if (options & kKeepWithNext) {
                        if (nextFrame && headFrame && !IsFirstOfFrame(head) && nextFrame != headFrame) {
                            MoveAndCompose(doc, head, nextFrame);
                            moved = head;
                        }
                    } else if ((options & kProtectLoneLines) && alone) {
                        // Two lines go along, or the whole paragraph when only its first would stay.
                        TCLine* start = before;
                        // With lines A B C D and D alone, C goes along and A B stay. With A B C
                        // and C alone, moving only B would strand A, so the start becomes A.
                        if (head && PrevLine(before) == head)
                            start = head;
                        if (start->GetFrame() == beforeFrame && !IsFirstOfFrame(start)) {
                            MoveAndCompose(doc, start, frame);
                            moved = start;
                        }
                    }
                } else if (alone) {
                    TCLine* start = FindParagraphStart(before);
                    if (start && start->GetFrame() == beforeFrame && !IsFirstOfFrame(start))
                        return MoveAndCompose(doc, start, frame);
                }
            } else if (isFirst) {
                const bool lone = nextFrame && nextFrame != frame && !IsFirstOfFrame(line);
                if (perParagraph) {
                    if ((options & kProtectLoneLines) && lone) {
                        MoveAndCompose(doc, line, nextFrame);
                        moved = line;
                    }
                } else if (lone) {
                    return MoveAndCompose(doc, line, nextFrame);
                }
            }
        }
        // Tested after the rules, so the end line is judged too.
        if (line == end)
            return end;
        if (moved) {
            TCLine* last = moved->GetParagraphLastLine();
            // The end line may have gone by inside the moved paragraph.
            for (TCLine* l = moved; l; l = NextLine(l)) {
                if (l == end)
                    return end;
                if (l == last)
                    break;
            }
            // Resumes behind the moved paragraph, so its lines are not judged again in this walk.
            line = NextLine(last);
        } else {
            line = NextLine(line);
        }
    }
    return nullptr;
}
