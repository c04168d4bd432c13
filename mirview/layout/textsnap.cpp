/*
 * Saves values of a text range into plain arrays and puts them back, and moves text, numbering
 * heads and anchored frames out of a document. The arrays hold no keys: a value finds its node or
 * paragraph by its place in the walk alone, so between save and restore the range must keep the
 * same nodes and paragraph starts. The node walks share WalkNodes, which picks the nodes, and
 * SaveOrRestore, which appends or takes one value. CopyLinesForUndo and RestoreParagraphNumbering
 * are a pair in the same way, with one saved head for a paragraph.
 */
#include "layout/textsnap.h"

#include <memory>

#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "model/bulletquery.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "undo/undorecord.h"

namespace {

// A line without an owner list ends the chain, which the walks report as 0 unless they have
// already met the to line.
TCLine* NextInChain(const TCLine* line) { return line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

int NodeCount(const TCLine* line) { return line->GetNodes() ? line->GetNodes()->GetSize() : 0; }

// A line that holds nothing but a table's anchor: its one node is skipped by the attribute walks.
bool IsTableOnlyLine(const TCLine* line)
{
    // The count is tested first, so that node 0 is read only when it exists.
    return NodeCount(line) == 1 && line->GetCharNode(0)->IsObject() && (line->GetFlagByte(1) & 0x02);
}

bool ValidModeAndPositions(const TCPosition& from, const TCPosition& to, int mode)
{
    return (mode == kSnapSave || mode == kSnapRestore) && from.IsValid() && to.IsValid();
}

// Walks the nodes from `from` to `to` (the to index excluded on the to line); visit answers
// false to stop the walk (a restore that ran out of values). 1 when the to line was reached.
template <class Visit>
int WalkNodes(const TCPosition& from, const TCPosition& to, Visit visit)
{
    TCLine* line = from.GetLine();
    int start = from.GetIndex();
    // Only the from line begins in its middle; the step to the next line sets start back to 0.
    for (; line; line = NextInChain(line), start = 0) {
        const bool last = line == to.GetLine();
        // A to index beyond the line's nodes is cut to their number.
        const int end = last ? std::min(to.GetIndex(), NodeCount(line)) : NodeCount(line);
        // Save and restore both pass over these lines, which keeps the values in step.
        if (!IsTableOnlyLine(line))
            for (int i = start; i < end; ++i)
                if (!visit(line, *line->GetNodes()->At(i)))
                    return 0;
        if (last)
            return 1;
    }
    // The chain ended before the to line. Values saved or put back until then stay as they are.
    return 0;
}

// Save appends a value; restore takes the next one (false when none is left).
template <class T, class Get, class Put>
bool SaveOrRestore(int mode, std::vector<T>& values, size_t& next, TCLine* line, Get get, Put put)
{
    if (mode == kSnapSave) {
        values.push_back(get());
        return true;
    }
    if (next >= values.size())
        return false;
    put(values[next++]);
    // The line is marked for each value put back, even when the value equals the old one.
    MarkLineRelayout(line);
    return true;
}

} // namespace

int SaveRestoreCharAttrIndexes(const TCPosition& from, const TCPosition& to, int mode, std::vector<uint16_t>& words)
{
    if (!ValidModeAndPositions(from, to, mode))
        return 0;
    // A restore begins at the first value on each call, while a save appends behind what the
    // vector already holds, so a save needs an empty vector for the two to match.
    size_t next = 0;
    return WalkNodes(from, to, [&](TCLine* line, TCCharNode& n) {
        return SaveOrRestore(
            mode, words, next, line, [&] { return n.attr; }, [&](uint16_t v) { n.attr = v; });
    });
}

int SaveRestoreCharValues(const TCPosition& from, const TCPosition& to, int mode, std::vector<uint32_t>& values)
{
    if (!ValidModeAndPositions(from, to, mode))
        return 0;
    size_t next = 0;
    return WalkNodes(from, to, [&](TCLine* line, TCCharNode& n) {
        // Answering true here goes on without using up a value. Other nodes must keep theirs: in
        // an object node the value is the id of its frame.
        if (!n.IsText())
            return true;
        return SaveOrRestore(
            mode, values, next, line, [&] { return n.value; }, [&](uint32_t v) { n.value = v; });
    });
}

int SaveRestoreNumberingAttrs(const TCPosition& from, const TCPosition& to, int mode, std::vector<uint16_t>& words)
{
    if (!ValidModeAndPositions(from, to, mode))
        return 0;
    size_t next = 0;
    // Numbering is taken by whole lines from the start of the from paragraph; the indexes of both
    // positions play no part.
    for (TCLine* line = from.GetLine()->GetParagraphFirstLine(); line; line = NextInChain(line)) {
        if (!IsTableOnlyLine(line))
            for (int i = 0; i < NodeCount(line); ++i) {
                TCCharNode& n = *line->GetNodes()->At(i);
                if (n.kind != 0 || !(n.flags & kNumberingTextFlag))
                    continue;
                if (!SaveOrRestore(
                        mode, words, next, line, [&] { return n.attr; }, [&](uint16_t v) { n.attr = v; }))
                    return 0;
            }
        if (line == to.GetLine())
            return 1;
    }
    return 0;
}

int SaveRestoreParagraphAttrs(const TCPosition& from, const TCPosition& to, int mode, std::vector<uint16_t>& attrs,
    std::vector<uint16_t>& styles, bool withStyles)
{
    if (!ValidModeAndPositions(from, to, mode))
        return 0;
    size_t next = 0;
    bool taken = false;
    uint16_t attr = 0, style = 0;
    for (TCLine* line = from.GetLine(); line; line = NextInChain(line)) {
        if (mode == kSnapSave) {
            // A paragraph that began before the from line is not saved, and the restore leaves its
            // lines alone for the same reason.
            if (line->IsParagraphFirst()) {
                attrs.push_back(line->GetParaAttIndex());
                if (withStyles)
                    styles.push_back(line->GetStyleNumber());
            }
        } else {
            // When the values run out, attr keeps the last one and later paragraphs get it too: 7
            // and 8 for three paragraphs give 7, 8, 8.
            if (line->IsParagraphFirst() && next < attrs.size()) {
                attr = attrs[next];
                if (withStyles && next < styles.size())
                    style = styles[next];
                ++next;
                taken = true;
            }
            // Lines ahead of the first saved paragraph start keep their own values.
            if (taken) {
                // The comparison must come before the two setters; afterwards no difference would
                // be left to see.
                if (line->GetParaAttIndex() != attr || (withStyles && line->GetStyleNumber() != style))
                    MarkLineRelayout(line);
                line->SetParaAttIndex(attr);
                if (withStyles)
                    line->SetStyleNumber(style);
            }
        }
        if (line == to.GetLine())
            return 1;
    }
    return 0;
}

int SaveRestoreParagraphAttrIndexes(const TCPosition& from, const TCPosition& to, int mode,
    std::vector<uint16_t>& attrs)
{
    if (!ValidModeAndPositions(from, to, mode))
        return 0;
    size_t next = 0;
    bool taken = false, reached = false;
    uint16_t attr = 0;
    // Unlike SaveRestoreParagraphAttrs, this walk goes back to the start of the from paragraph,
    // and a restore runs on past the to line to the end of that paragraph, so a paragraph does not
    // end up with two settings.
    for (TCLine* line = from.GetLine()->GetParagraphFirstLine(); line; line = NextInChain(line)) {
        if (mode == kSnapSave) {
            if (line->IsParagraphFirst())
                attrs.push_back(line->GetParaAttIndex());
            if (line == to.GetLine())
                return 1;
            continue;
        }
        // The to paragraph ended without a line flagged as its last; the next paragraph must not
        // be touched.
        if (reached && line->IsParagraphFirst())
            return 1;
        if (line->IsParagraphFirst() && !reached && next < attrs.size()) {
            attr = attrs[next++];
            taken = true;
        }
        if (taken) {
            if (line->GetParaAttIndex() != attr)
                MarkLineRelayout(line);
            line->SetParaAttIndex(attr);
        }
        if (line == to.GetLine())
            reached = true;
        if (reached && line->IsParagraphLast())
            return 1;
    }
    // A chain that ends after the to line still counts as success.
    return reached ? 1 : 0;
}

int CopyLineRange(TCLine* fromLine, int fromIndex, TCLine* toLine, int toIndex, TCLineList* into)
{
    if (!fromLine || !toLine || !into || fromIndex < 0 || toIndex < 0)
        return 0;
    // A copy of [from, to) of the line, which the line loses.
    auto takePart = [into](TCLine* line, int from, int to) {
        // The copied line brings the paragraph settings along; its nodes are then replaced by the
        // part taken.
        auto copy = std::make_unique<TCLine>(*line);
        copy->SetY(-1);
        auto nodes = std::make_unique<TCCharNodeArray>(10);
        nodes->CopyRange(line->GetNodes(), from, to, false);
        // The nodes must be copied before they are removed here. For 1 to 3 in a line of four,
        // nodes 1 and 2 go and the old node 3 becomes node 1.
        line->GetNodes()->RemoveAt(from, to - from);
        copy->SetNodes(std::move(nodes));
        into->AddTail(copy.release());
    };
    // This happens before the chain is tested, so both lines lose the flag even when the answer is
    // 0.
    fromLine->SetSpellChecked(false);
    toLine->SetSpellChecked(false);
    if (fromLine == toLine) {
        MarkLineRelayout(fromLine);
        // An empty or reversed range, or an end beyond the line, takes nothing and still answers
        // 1.
        if (fromIndex < toIndex && NodeCount(fromLine) >= toIndex)
            takePart(fromLine, fromIndex, toIndex);
        return 1;
    }
    // Nothing moves unless the to line follows on the chain.
    bool found = false;
    for (TCLine* l = NextInChain(fromLine); l && !found; l = NextInChain(l))
        found = l == toLine;
    if (!found)
        return 0;
    int i = fromIndex;
    for (TCLine* line = fromLine; line;) {
        // The next line is fetched first, because the line may leave its list below and would then
        // no longer lead to it.
        TCLine* next = NextInChain(line);
        const int n = NodeCount(line);
        // A line without nodes is passed over and stays in the document, as does a from line whose
        // index is at its end.
        if (i < n) {
            // With 4 nodes and index 1 the from line gives 3; the to line gives at most toIndex; a
            // line between gives its whole count.
            const int count = line == fromLine ? n - i : line == toLine ? std::min(toIndex, n) : n;
            if (count > 0) {
                if (line == fromLine || line == toLine) {
                    MarkLineRelayout(line);
                    takePart(line, i, i + count);
                } else {
                    line->SetY(0);
                    line->SetFlagByte(2, uint8_t((line->GetFlagByte(2) | 0x01) & ~0x04));
                    // The line object itself changes lists, so pointers to it stay valid.
                    line->GetOwner()->RemoveLine(line);
                    into->AddTail(line);
                }
            }
        }
        if (line == toLine) {
            // Even untouched, the to line now follows the from line: its place is stale.
            MarkLineRelayout(line);
            return 1;
        }
        line = next;
        i = 0;
    }
    return 0;
}

int CopyLinesForUndo(const TCPosition& from, const TCPosition& to, TCLineList* into)
{
    if (!into || !from.IsValid() || !to.IsValid())
        return 0;
    for (TCLine* line = from.GetLine()->GetParagraphFirstLine(); line; line = NextInChain(line)) {
        if (line->IsParagraphFirst()) {
            auto head = std::make_unique<TCLine>(*line);
            auto nodes = std::make_unique<TCCharNodeArray>(10);
            // Numbering nodes follow the bullet prefix: with 2 prefix and 3 numbering nodes the
            // copy takes indexes 2 to 4.
            const int first = CountBulletPrefixNodes(line);
            int end = first;
            while (end < NodeCount(line) && IsNumberingNode(line->GetCharNode(uint16_t(end))))
                ++end;
            if (end > first)
                nodes->CopyRange(line->GetNodes(), first, end, false);
            head->SetNodes(std::move(nodes));
            head->SetY(-1);
            into->AddTail(head.release());
        }
        if (line == to.GetLine())
            return 1;
    }
    return 0;
}

int RestoreParagraphNumbering(CZelDoc* doc, const TCPosition& from, const TCPosition& to, TCLineList* saved)
{
    TCZelOp* op = doc ? doc->GetZelOp() : nullptr;
    const TCUndoServices& svc = UndoServices();
    // Both services are needed before anything changes, since removing numbering without
    // renumbering would leave the text half done.
    if (!op || !saved || !from.IsValid() || !to.IsValid() || !svc.removeBulletText || !svc.renumberBullets)
        return 0;
    TCLine* head = saved->GetFirst();
    for (TCLine* line = from.GetLine()->GetParagraphFirstLine(); line; line = NextInChain(line)) {
        if (line->IsParagraphFirst()) {
            // Heads pair with paragraphs in order. With too few heads the walk stops, and the
            // paragraphs already restored stay restored.
            if (!head)
                return 0;
            // The present numbering must go before the saved nodes are inserted, or the paragraph
            // would carry both.
            svc.removeBulletText(*op, line);
            for (TCLine* l = line; l; l = NextInChain(l)) {
                l->SetParaAttIndex(head->GetParaAttIndex());
                l->SetNumberingValue(head->GetNumberingValue());
                l->SetBulletNumber(head->GetBulletNumber());
                l->SetFlagByte(2, uint8_t((head->GetFlagByte(2) & 0xF0) | (l->GetFlagByte(2) & 0x0F)));
                MarkLineRelayout(l);
                if (l->IsParagraphLast())
                    break;
            }
            if (head->GetNodes() && head->GetNodes()->GetSize() > 0)
                InsertCharNodeArray(doc, line, CountBulletPrefixNodes(line), head->GetNodes());
            head = saved->GetNext(head);
        }
        if (line == to.GetLine()) {
            // Renumbering runs once, after the last paragraph has its saved nodes back.
            svc.renumberBullets(*op, line);
            return 1;
        }
    }
    return 0;
}

int DetachAnchoredFrames(CZelDoc* doc, const TCCharNodeArray* nodes, TCFrameList* into, bool remember)
{
    TCFrameList* anchored = doc ? doc->GetAnchoredFrameList() : nullptr;
    if (!anchored || !nodes || !into)
        return 0;
    int moved = 0;
    for (int i = 0; i < nodes->GetSize(); ++i) {
        const TCCharNode& n = (*nodes)[i];
        if (!n.IsObject())
            continue;
        TCFrame* frame = anchored->FindFrameById(int32_t(n.value));
        // Members of groups are not in the list itself; their group is.
        if (!frame || frame->GetOwnerList() != anchored)
            continue;
        if (remember) {
            // The neighbour must be read before the frame leaves the list, with 0 for the first
            // frame. Frames that went earlier are no longer seen: from A, B, C, taking B and then
            // C notes A for both, so only putting them back in reverse order gives A, B, C again.
            TCFrame* prev = anchored->GetPrev(frame);
            frame->m_predecessorId = prev ? prev->m_id : 0;
        }
        anchored->RemoveFrame(frame);
        into->AddFrame(frame, TCFrame::kNoZOrder);
        ++moved;
    }
    return moved > 0 ? 1 : 0;
}
