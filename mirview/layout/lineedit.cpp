/*
 * Moves nodes between lines, removes emptied lines and makes frames editable, keeping the caret,
 * block anchor and drop position on places that still exist. SplitLine and MoveLeadingNodesToLine
 * cut a line's tail or head and mark both lines for relayout; RemoveEmptyLine takes lines without
 * nodes out of the chain. The remaining functions give frames their first paragraph, insert page
 * and column breaks and clear pages. Caret and view are reached through hook tables whose entries
 * may be unset, so they are tested before use.
 */
#include "layout/lineedit.h"

#include <algorithm>
#include <memory>

#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "layout/overflow.h"
#include "layout/reflow.h"

TCLineEditHooks& LineEditHooks()
{
    static TCLineEditHooks hooks;
    return hooks;
}

namespace {

int NodeCount(const TCLine* line) { return line && line->GetNodes() ? line->GetNodes()->GetSize() : 0; }
// The chain runs across frames, so the neighbour may lie in another frame than line.
TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

// Pending relayout, x positions no longer valid.
void MarkChanged(TCLine* line)
{
    // CommitLine in linecommit.cpp reverses both bits once the line is composed again.
    line->SetFlagByte(2, uint8_t((line->GetFlagByte(2) & ~0x04) | 0x01));
}

// The caret's two ends as the services read and move them.
struct CaretState {
    TCCaret* caret = nullptr;
    int mode = 0;
    TCLine* line = nullptr;
    int index = 0;
    TCLine* anchorLine = nullptr;
    int anchorIndex = 0;

    // Without a caret or a getMode hook the mode stays 0, and callers then move neither caret nor
    // anchor.
    explicit CaretState(TCCaret* c) : caret(c)
    {
        TCCaretHooks& h = CaretHooks();
        if (!caret || !h.getMode)
            return;
        mode = h.getMode(caret);
        if (h.getPosition)
            h.getPosition(caret, line, index);
        if (h.getAnchor)
            h.getAnchor(caret, anchorLine, anchorIndex);
    }
    void MoveCaret(TCLine* l, int i)
    {
        // Passing the mode read at construction keeps a block selection alive while its caret end
        // moves.
        if (CaretHooks().setPosition)
            CaretHooks().setPosition(caret, l, i, mode);
        line = l;
        index = i;
    }
    void MoveAnchor(TCLine* l, int i)
    {
        if (CaretHooks().setAnchor)
            CaretHooks().setAnchor(caret, l, i);
        anchorLine = l;
        anchorIndex = i;
    }
    void Drop()
    {
        if (CaretHooks().setMode)
            CaretHooks().setMode(caret, 0);
        mode = 0;
    }
};

// Applies a mapping of (line, index) places to the caret, the block anchor and the drop position.
template <typename Map>
void FollowPlaces(TCCaret* caret, Map map)
{
    // map changes the place and returns true, or returns false to leave it alone. The caret is
    // read afresh here, so earlier moves are seen. The anchor counts only in mode 2.
    CaretState c(caret);
    if (c.mode != 0) {
        TCLine* l = c.line;
        int i = c.index;
        if (map(l, i))
            c.MoveCaret(l, i);
        if (c.mode == 2) {
            l = c.anchorLine;
            i = c.anchorIndex;
            if (map(l, i))
                c.MoveAnchor(l, i);
        }
    }
    if (LineEditHooks().dropPosition)
        if (TCPosition* drop = LineEditHooks().dropPosition(); drop && drop->GetLine()) {
            TCLine* l = drop->GetLine();
            int i = drop->GetIndex();
            if (map(l, i))
                drop->Set(l, i);
        }
}

// Puts nodes in front of (or behind) a line's own; the line takes the array when it has none.
void JoinNodes(TCLine* line, std::unique_ptr<TCCharNodeArray> nodes, bool front)
{
    TCCharNodeArray* own = line->GetNodes();
    if (!own) {
        line->SetNodes(std::move(nodes));
        return;
    }
    if (front) {
        nodes->CopyRange(own, 0, own->GetSize(), true);
        line->SetNodes(std::move(nodes));
    } else {
        own->CopyRange(nodes.get(), 0, nodes->GetSize(), true);
    }
}

uint16_t DefaultTextAttIndex(CZelDoc* doc)
{
    const TCTextAtt* att = doc->GetDefaultTextAtt();
    return att && doc->GetTextAttArray() ? doc->GetTextAttArray()->FindOrAdd(*att) : 0;
}

bool IsPlainParagraphEnd(const TCCharNode* n)
{
    return n && uint16_t(n->value) == 10 && (n->kind == 0 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20)));
}

} // namespace

// Cuts the nodes from index on and puts them in front of target, or into a new line behind this
// one when target is null. Cutting 8 nodes at 5 moves 3: a caret at 6 lands at 1 in the receiver,
// and a place at 2 in target becomes 5. Returns the receiver, or null with the nodes unchanged.
// Index 0 leaves line empty in its list.
TCLine* SplitLine(TCLine* line, int index, TCLine* target, TCCaret* caret)
{
    int count = NodeCount(line);
    if (count == 0 || index < 0 || index >= count)
        return nullptr;
    int moved = count - index;
    auto tail = std::make_unique<TCCharNodeArray>(10);
    tail->CopyRange(line->GetNodes(), index, count, true);
    // The receiving line would overflow what a position can address.
    if (target && NodeCount(target) + moved > 0xFFFF)
        return nullptr;
    line->GetNodes()->SetSize(index);
    TCLine* receiver = target;
    if (target) {
        JoinNodes(target, std::move(tail), true);
    } else {
        TCLineList* list = line->GetOwner();
        if (!list) {
            // Nowhere to put a new line: undo the cut.
            line->GetNodes()->CopyRange(tail.get(), 0, moved, true);
            return nullptr;
        }
        auto* fresh = new TCLine;
        fresh->SetNodes(std::move(tail));
        fresh->SetParaAttIndex(line->GetParaAttIndex());
        fresh->SetStyleNumber(line->GetStyleNumber());
        fresh->SetNoteNumber(line->GetNoteNumber());
        fresh->SetNumberingValue(line->GetNumberingValue());
        if (!line->IsParagraphLast())
            fresh->SetBulletNumber(line->GetBulletNumber());
        // The upper four bits carry over; the low ones, laid out and pending among them, start
        // clear and MarkChanged sets pending below.
        fresh->SetFlagByte(2, uint8_t(line->GetFlagByte(2) & 0xF0));
        fresh->SetFlagByte(3, uint8_t(fresh->GetFlagByte(3) | 0x04));
        // The paragraph's mark went with the tail, so the new line now ends the paragraph.
        if (line->IsParagraphLast()) {
            fresh->SetFlagByte(0, uint8_t(fresh->GetFlagByte(0) | kLineParaLast));
            line->SetFlagByte(0, uint8_t(line->GetFlagByte(0) & ~kLineParaLast));
        }
        list->InsertAfter(line, fresh);
        receiver = fresh;
    }
    MarkChanged(line);
    MarkChanged(receiver);
    FollowPlaces(caret, [&](TCLine*& l, int& i) {
        // A place exactly at the cut goes with the tail, to the receiver's start.
        if (l == line && i >= index) {
            l = receiver;
            i -= index;
            return true;
        }
        if (target && l == target) {
            i += moved;
            return true;
        }
        return false;
    });
    return receiver;
}

// The counterpart of SplitLine: appends the first count nodes to target. With 5 nodes in target
// and count 3, place 2 becomes 7 in target and place 4 becomes 1 in line. Returns null with
// nothing changed when count is out of range or target would exceed 0xFFFF nodes. A line left
// empty stays in its list.
TCLine* MoveLeadingNodesToLine(TCLine* line, int count, TCLine* target, TCCaret* caret)
{
    int total = NodeCount(line);
    if (!target || count < 1 || count > total || NodeCount(target) + count > 0xFFFF)
        return nullptr;
    int oldTargetCount = NodeCount(target);
    auto head = std::make_unique<TCCharNodeArray>(10);
    head->CopyRange(line->GetNodes(), 0, count, true);
    line->GetNodes()->RemoveAt(0, count);
    JoinNodes(target, std::move(head), false);
    // The paragraph's mark went along with the whole line: the target ends the paragraph now.
    if (count == total && line->IsParagraphLast()) {
        target->SetFlagByte(0, uint8_t(target->GetFlagByte(0) | kLineParaLast));
        line->SetFlagByte(0, uint8_t(line->GetFlagByte(0) & ~kLineParaLast));
    }
    MarkChanged(line);
    MarkChanged(target);
    TCLine* before = PrevLine(line);
    CaretState c(caret);
    // A caret on an empty line just before steps onto line's start first; FollowPlaces then reads
    // it again and carries it into target with the moved nodes.
    if (c.mode != 0 && c.line && c.line == before && c.line != target && NodeCount(before) == 0)
        c.MoveCaret(line, 0);
    // Places among the moved nodes go with them; the rest close up.
    FollowPlaces(caret, [&](TCLine*& l, int& i) {
        if (l != line)
            return false;
        if (i < count) {
            l = target;
            i += oldTargetCount;
        } else {
            i -= count;
        }
        return true;
    });
    return target;
}

// Deletes a line without nodes after redirecting what points at it. Returns 1 when the line was
// dealt with, 0 when it is null, has nodes or has no frame. pull asks to refill the frame from the
// next one.
int RemoveEmptyLine(TCLine* line, TCCaret* caret, bool pull)
{
    if (!line || NodeCount(line) > 0)
        return 0;
    TCFrame* frame = line->GetFrame();
    if (!frame)
        return 0;
    CZelDoc* doc = frame->GetDocument();
    TCLine* prev = PrevLine(line);
    TCLine* next = NextLine(line);
    // Where a place on the removed line goes.
    auto replacement = [&](TCLine*& l, int& i) {
        if (next) {
            l = next;
            i = 0;
            return true;
        }
        if (prev) {
            l = prev;
            int n = NodeCount(prev);
            // A place on a paragraph's last line stays in front of the mark: 6 nodes give 5, while
            // an unfinished line of 6 gives 6.
            i = prev->IsParagraphLast() && n > 0 ? n - 1 : n;
            return true;
        }
        return false;
    };
    CaretState c(caret);
    if (c.mode != 0 && c.line == line) {
        TCLine* l = line;
        int i = 0;
        if (replacement(l, i)) {
            c.MoveCaret(l, i);
        } else if (frame->m_type == TCFrame::kCellText && doc) {
            // A cell stays editable: its only line gets a fresh paragraph with the old attributes.
            uint16_t para = line->GetParaAttIndex();
            uint16_t style = line->GetStyleNumber();
            // EnsureFrameText skips a line that has an array, even an empty one, so the array goes
            // first. The line itself is kept and not deleted.
            line->SetNodes(nullptr);
            EnsureFrameText(doc, frame, false);
            if (TCLine* first = frame->GetFirstLine()) {
                first->SetParaAttIndex(para);
                first->SetStyleNumber(style);
                c.MoveCaret(first, 0);
            }
            return 1;
        } else {
            ModelShowErrorCode(kCaretLostLineError);
            c.Drop();
        }
    }
    // Drop above sets mode to 0, so a lost caret also skips the anchor.
    if (c.mode == 2 && c.anchorLine == line) {
        TCLine* l = line;
        int i = 0;
        if (replacement(l, i)) {
            c.MoveAnchor(l, i);
        } else {
            ModelShowErrorCode(kAnchorLostLineError);
            c.Drop();
        }
    }
    if (LineEditHooks().dropPosition)
        if (TCPosition* drop = LineEditHooks().dropPosition(); drop && drop->GetLine() == line) {
            TCLine* l = line;
            int i = 0;
            if (replacement(l, i))
                drop->Set(l, i);
            else
                drop->Clear();
        }
    if (caret && CaretHooks().getRememberedLine && CaretHooks().setRememberedLine
        && CaretHooks().getRememberedLine(caret) == line)
        CaretHooks().setRememberedLine(caret, next ? next : prev);
    if (caret && CaretHooks().forgetLine)
        CaretHooks().forgetLine(caret, line);
    if (LineEditHooks().viewLineRemoved)
        LineEditHooks().viewLineRemoved(line, next, prev);
    // Pulling applies just when this is the last line of its list and the chain goes on in another
    // frame. Note areas take text back only in a note pass, up to the last note it handles.
    if (pull && next && line->GetOwner() && line->GetOwner()->GetLast() == line && next->GetFrame() != frame) {
        bool notesFit = frame->m_type == TCFrame::kFootnoteArea && LayoutState().notePass
            && LineEditHooks().notePassLastNote && next->GetNoteNumber() <= LineEditHooks().notePassLastNote();
        if (frame->m_type == TCFrame::kBodyText || frame->m_type == TCFrame::kCellText || notesFit)
            PullLinesFromNextFrame(frame, next->GetFrame());
    }
    // Comes last, because the steps above still read line and its owner.
    line->DeleteThroughOwner();
    return 1;
}

// Removes line if it is empty, then the run of empty lines behind it, up to the first line with
// nodes. When line itself has nodes it is kept, yet the run after it is still cleared.
bool RemoveEmptyLines(TCLine* line, TCCaret* caret, bool pull)
{
    if (!line)
        return false;
    bool removed = false;
    TCLine* next = NextLine(line);
    if (NodeCount(line) == 0)
        removed = RemoveEmptyLine(line, caret, pull) == 1;
    for (TCLine* l = next; l && NodeCount(l) == 0;) {
        TCLine* after = NextLine(l);
        if (RemoveEmptyLine(l, caret, pull) != 1)
            break;
        removed = true;
        l = after;
    }
    return removed;
}

// Gives a frame without text one empty paragraph: a line holding just a paragraph mark, with
// default attributes. The result is 1 in all cases, so it does not tell whether text was added;
// RemoveEmptyLine fetches the first line itself.
int EnsureFrameText(CZelDoc* doc, TCFrame* frame, bool pageBreak)
{
    if (!doc || !frame)
        return 1;
    TCLineList* list = frame->EnsureLineList();
    if (!list)
        return 1;
    TCLine* line = list->GetFirst();
    if (!line)
        line = list->AddTail(new TCLine);
    if (line->GetNodes())
        return 1;
    bool body = frame->m_type == TCFrame::kBodyText;
    uint16_t attr = DefaultTextAttIndex(doc);
    // A flag of 2 on the mark is a page break, which only body frames get.
    line->EnsureNodes()->Add(MakeCharNode(10, attr, 0, pageBreak && body ? 2 : 0));
    const TCTextAtt* textAtt = doc->GetDefaultTextAtt();
    int hangul = textAtt ? textAtt->GetHangulSize() : 0;
    int latin = textAtt ? textAtt->GetLatinSize() : 0;
    int size = frame->m_type == TCFrame::kCellText ? latin : std::max(hangul, latin);
    if (const TCParaAtt* def = doc->GetDefaultParaAtt(); def && doc->GetParaAttArray()) {
        TCParaAtt para = *def;
        if (frame->m_type == TCFrame::kCellText) {
            if (LineEditHooks().defaultCellAlignment)
                para.SetAlignment(LineEditHooks().defaultCellAlignment());
            // Keep a cell's first line from collapsing under a tiny spacing.
            int mode = para.GetLineSpacingMode();
            // Testing size above 0 guards the division below. In mode 1 a size of 10 gets the
            // value 2000 / 10 = 200, a size of 16 gets 125.
            if (mode && size > 0 && para.ScaleLineSpacing(size) + size < 20) {
                if (mode == 2)
                    para.SetLineSpacingValue(20);
                else if (mode == 1)
                    para.SetLineSpacingValue(int16_t(2000 / size));
            }
        }
        line->SetParaAttIndex(doc->GetParaAttArray()->FindOrAdd(para));
    }
    line->SetAscent(size);
    line->SetDescent(0);
    line->SetFlagByte(0, uint8_t(line->GetFlagByte(0) | kLineParaFirst | kLineParaLast));
    MarkLineRelayout(line);
    return 1;
}

// Makes a text box on the page with one empty paragraph, from two corners given in any order:
// (500, 400) and (100, 200) become left 100, top 200, right 500, bottom 400. Null when doc, page
// or the new frame is missing.
TCFrame* CreateTextBoxFrame(CZelDoc* doc, TCPage* page, const TRect& rect)
{
    if (!doc || !page)
        return nullptr;
    TCFrame* frame = doc->NewFrame(TCFrame::kTextBox);
    if (!frame)
        return nullptr;
    frame->SetPage(page, 0);
    frame->m_textDirection = uint8_t((doc->m_flags & CZelDoc::kTextDirection) >> 14);
    TRect r {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
        std::max(rect.top, rect.bottom)};
    if (!LayoutState().bulkOperation && LineEditHooks().clampRectToPage)
        LineEditHooks().clampRectToPage(doc, page, r);
    const TCTextAtt* att = doc->GetDefaultTextAtt();
    int size = att ? std::max(att->GetHangulSize(), att->GetLatinSize()) : 0;
    // Sets the least width and height from the font size: size 100 gives 161. Applied after the
    // clamp, so the clamp cannot undercut it.
    int32_t least = int32_t(1.6 * size + 1);
    r.right = std::max(r.right, r.left + least);
    r.bottom = std::max(r.bottom, r.top + least);
    frame->SetFrameRect(r, true);
    EnsureFrameText(doc, frame, false);
    return frame;
}

// Makes the line before the frame's first line end with a page break. 1 means its paragraph mark
// was flagged, 2 that a line break became such a mark, 3 that a mark was added; 0 means no change,
// as when no line precedes or a break is already there.
int MarkPageBreakBeforeFrame(CZelDoc* /*doc*/, TCFrame* frame)
{
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    TCLine* before = PrevLine(first);
    if (!before || !before->GetNodes())
        return 0;
    TCCharNodeArray* nodes = before->GetNodes();
    TCCharNode* last = nodes->GetSize() > 0 ? &(*nodes)[nodes->GetSize() - 1] : nullptr;
    if (last && IsPlainParagraphEnd(last)) {
        if (last->flags == 1 || last->flags == 2)
            return 0;
        last->flags = 2;
        return 1;
    }
    if (last && uint16_t(last->value) == 11
        && (last->kind == 0 || last->kind == 7 || (last->kind == 4 && (last->flags & 0x04) && !(last->flags & 0x20)))) {
        *last = MakeCharNode(10, last->attr, 0, 2);
        MarkLineRelayout(before);
        return 2;
    }
    if (nodes->GetSize() >= 0xFFFF)
        return 0;
    nodes->Add(MakeCharNode(10, last ? last->attr : 0, 0, 2));
    MarkChanged(before);
    return 3;
}

// Puts a column break at the end of the last text line in the given column group, counted from 0,
// and sets the caret behind it. Returns 1 only when the caret was set.
int InsertColumnBreakInColumn(CZelDoc* doc, TCPage* page, int group)
{
    if (!doc || !page)
        return 0;
    const TCPageLayout& layout = page->m_layout;
    int groups = 0;
    while (groups < TCPageLayout::kRegions && layout.m_columnCount[groups])
        ++groups;
    if (group < 0 || group >= groups)
        return 0;
    TCLine* line = nullptr;
    TCFrameList& frames = page->GetBodyFrames();
    // Walks backwards, so the group's last body frame that has a line wins.
    for (TCFrame* f = frames.GetLast(); f && !line; f = frames.GetPrev(f)) {
        int region = -1, column = -1;
        if (f->m_type == TCFrame::kBodyText && f->GetLastLine() && layout.FindColumnAt(f, region, column)
            && region == group)
            line = f->GetLastLine();
    }
    if (!line)
        return 0;
    TCCharNodeArray* nodes = line->EnsureNodes();
    int at = nodes->GetSize();
    const TCCharNode* last = nodes->At(at - 1);
    // The break goes before a closing paragraph mark: with 6 nodes it is inserted at 5 and the
    // caret goes to 6, on the old mark.
    if (IsPlainParagraphEnd(last))
        --at;
    uint16_t attr = last ? last->attr : DefaultTextAttIndex(doc);
    if (!InsertCharNode(doc, line, at, MakeCharNode(10, attr, 0, 1), 2))
        return 0;
    MarkChanged(line);
    if (doc->m_caret && CaretHooks().setPosition) {
        CaretHooks().setPosition(doc->m_caret, line, at + 1, 1);
        return 1;
    }
    return 0;
}

// Deletes the body text frames of the body pages and empties their column layout; other frame
// types stay. The caret is hidden and dropped first, since its line may go with the frames.
int ClearBodyPageFrames(CZelDoc* doc)
{
    if (!doc)
        return 1;
    if (doc->m_caret) {
        CaretState c(doc->m_caret);
        if (c.mode == 1 && CaretHooks().hide)
            CaretHooks().hide(doc->m_caret);
        c.Drop();
    }
    TCPageArray* pages = doc->GetBodyPages();
    for (int i = 0; pages && i < pages->GetSize(); ++i) {
        TCPage* page = pages->GetAt(i);
        if (!page)
            continue;
        std::fill(std::begin(page->m_layout.m_columnCount), std::end(page->m_layout.m_columnCount), uint8_t(0));
        TCFrameList& frames = page->GetBodyFrames();
        for (TCFrame* f = frames.GetFirst(); f;) {
            TCFrame* next = frames.GetNext(f);
            if (f->m_type == TCFrame::kBodyText)
                frames.DeleteFrame(f);
            f = next;
        }
    }
    return 1;
}

void MarkTextBoxesForRedraw(CZelDoc* doc)
{
    TCFrameList* list = doc ? doc->GetBodyAnchoredFrames() : nullptr;
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
        if (f->m_type == TCFrame::kTextBox && f->IsFloating())
            f->m_flags |= 0x20000; // looked at again when the caret enters
}

// pageNumber counts from 1. Returns 0 when the page is out of range or not empty, or without a
// hook to delete it; otherwise the hook's result.
int DeletePageIfEmpty(CZelDoc* doc, int pageNumber)
{
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    if (!pages || pageNumber < 1 || pageNumber > pages->GetSize())
        return 0;
    TCPage* page = pages->GetAt(pageNumber - 1);
    if (!page || !page->IsEmpty(true) || !LineEditHooks().deletePageRange)
        return 0;
    return LineEditHooks().deletePageRange(doc, pageNumber, pageNumber, 1);
}
