/*
 * Walks the text of frames to read it, count in it, and find, renumber or collect the note
 * references it holds. Line functions and frame functions call each other: a line that meets an
 * object node looks up the frame with that id and descends into it at that point, which keeps the
 * results in text order, and a table hands the work to its cells. Renumbering passes its two
 * counters by reference through the whole descent, so each reference continues where the previous
 * one stopped. Line flags let the searches skip lines without references, so whoever inserts a
 * reference must set its flag.
 */
#include "editing/noterefs.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/notes.h"
#include "layout/invalidate.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "table/table.h"
#include "tableedit/tablechain.h"

TCNoteRefServices& NoteRefServices()
{
    static TCNoteRefServices services;
    return services;
}

// ---- the array -------------------------------------------------------------------------------

void TCNoteRefArray::SetSize(int count, int growBy)
{
    if (growBy != -1)
        m_growBy = growBy;
    if (count <= 0) {
        m_entries.clear();
        m_entries.shrink_to_fit();
        return;
    }
    // Grows the storage by at least one step. With capacity 10, count 11 and no step set, the step
    // is 11 / 8 raised to 4, so 14 entries are reserved. A count of 40 would reserve 40, as that
    // exceeds the stepped size.
    if (size_t(count) > m_entries.capacity()) {
        const int step = m_growBy ? m_growBy : std::clamp(count / 8, 4, 1024);
        m_entries.reserve(std::max<size_t>(size_t(count), m_entries.capacity() + size_t(step)));
    }
    m_entries.resize(size_t(count));
}

void TCNoteRefArray::InsertByNumber(const Entry& entry)
{
    // Looks for a strictly greater number, so equal numbers keep the order in which they arrive.
    // Adding a 3 to 1, 3, 3, 5 puts it just before the 5.
    auto at = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.number > entry.number; });
    m_entries.insert(at, entry);
}

// ---- text queries ----------------------------------------------------------------------------

namespace {

template <typename F>
void ForEachLine(TCFrame* frame, F&& fn)
{
    TCLineList* list = frame ? frame->GetLineList() : nullptr;
    if (!list)
        return;
    // The next line is fetched after the callback returns, starting from the current one, so a
    // callback must leave its line in the list.
    for (TCLine* l = frame->GetFirstLine(); l; l = list->GetNextLine(l, 1))
        fn(l);
}

// The lines of a text box or cell frame, or of every cell of a table frame in row order.
template <typename F>
void ForEachTextLine(TCFrame* frame, F&& fn)
{
    if (!frame)
        return;
    if (frame->m_type == TCFrame::kTextBox || frame->m_type == TCFrame::kCellText) {
        ForEachLine(frame, fn);
    } else if (frame->m_type == TCFrame::kTable) {
        // Cells without a frame are harmless here, as ForEachLine returns at once for a null
        // frame.
        if (CTable* t = TableOfFrame(frame))
            t->ForEachCell([&](TCTableCell* c) { ForEachLine(c->GetFrame(), fn); });
    }
}

uint32_t NoteNumber(const TCCharNode& n) { return n.value & 0xFFFF; }

} // namespace

int FrameAppendText(TCFrame* frame, QString& text)
{
    ForEachTextLine(frame, [&](TCLine* l) { text += l->CopyText(); });
    return 1;
}

int FrameCountParagraphs(TCFrame* frame)
{
    if (!frame || (frame->m_type != TCFrame::kTextBox && frame->m_type != TCFrame::kCellText
                   && frame->m_type != TCFrame::kTable))
        return 0;
    int starts = 0;
    ForEachTextLine(frame, [&](TCLine* l) { starts += l->IsParagraphFirst() ? 1 : 0; });
    return starts - 1;
}

int FrameCountLinesTo(TCFrame* frame, const TCLine* line, int& count)
{
    count = 0;
    TCLineList* list = frame ? frame->GetLineList() : nullptr;
    // Gives a zero-based index: the third line gives 2. If the line is null or not met on the way,
    // the count is the number of lines walked.
    for (TCLine* l = frame ? frame->GetFirstLine() : nullptr; l && l != line; l = list->GetNextLine(l, 1))
        ++count;
    return 1;
}

bool FrameGetTextEnd(TCFrame* frame, int& lineIndex, int& nodeIndex)
{
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    if (!first)
        return false;
    TCLine* last = first->GetChainLastLine();
    if (!last)
        last = first;
    // A last line of 5 nodes gives index 4. Both results stay untouched when the frame has no
    // first line.
    nodeIndex = int(last->GetCharCount()) - 1;
    FrameCountLinesTo(frame, last, lineIndex);
    return true;
}

// ---- finding ---------------------------------------------------------------------------------

bool LineMayHoldNoteRefs(const TCLine* line, int mask)
{
    // Flag 3 marks lines with footnote references and flag 4 those with endnote references. Lines
    // with objects pass whatever the mask, because a reference may sit in a frame anchored there.
    return ((mask & 1) && line->GetLineFlag(3)) || ((mask & 4) && line->GetLineFlag(4)) || line->MayHoldObjects();
}

// Compares only the low half of the node's value with the number, so a footnote's second number
// does not matter. frameOut is written only on a match.
TCCharNode* FindNoteRefInLine(CZelDoc* doc, TCLine* line, int mask, int number, TCFrame** frameOut, int forward)
{
    const int n = line->GetCharCount();
    for (int k = 0; k < n; ++k) {
        // Backward runs read the same nodes from the end: in a line of 5, step 0 reads node 4.
        TCCharNode* node = line->GetCharNode(uint16_t(forward ? k : n - 1 - k));
        if (node->kind == 2 && (node->flags & mask) && (number == -1 || int(NoteNumber(*node)) == number)) {
            if (frameOut)
                *frameOut = line->GetOwner() ? line->GetOwner()->GetOwnerFrame() : nullptr;
            return node;
        }
        if (node->IsObject() && doc) {
            // An object node's value is the id of its frame. The frame is searched before the next
            // node is looked at, so its references come at the object's place in the text.
            TCFrame* anchored = doc->FindFrameById(int32_t(node->value), line);
            if (TCCharNode* found = anchored ? FrameFindNoteRef(doc, anchored, mask, number, frameOut, forward, 1) : nullptr)
                return found;
        }
    }
    return nullptr;
}

// Handles body text and text boxes itself and passes tables on to the table. A cell frame given
// directly yields null, so cells are reached only through their table.
TCCharNode* FrameFindNoteRef(CZelDoc* doc, TCFrame* frame, int mask, int number, TCFrame** frameOut, int forward,
                             int followChain)
{
    if (!frame)
        return nullptr;
    if (frame->m_type == TCFrame::kTable) {
        CTable* t = TableOfFrame(frame);
        return t ? t->FindNoteRef(doc, mask, number, frameOut, forward, 0) : nullptr;
    }
    if (frame->m_type != TCFrame::kBodyText && frame->m_type != TCFrame::kTextBox)
        return nullptr;
    TCLineList* list = frame->GetLineList();
    if (!list)
        return nullptr;
    TCLine* line = forward ? frame->GetFirstLine() : frame->GetLastLine();
    while (line) {
        if (LineMayHoldNoteRefs(line, mask))
            if (TCCharNode* found = FindNoteRefInLine(doc, line, mask, number, frameOut, forward))
                return found;
        // The list is taken from the line itself, so the walk still steps in the right list if
        // following the chain has led into another one.
        TCLineList* owner = line->GetOwner() ? line->GetOwner() : list;
        if (followChain)
            line = forward ? owner->GetNextLine(line, 1) : owner->GetPrevLine(line, 1);
        else
            line = forward ? owner->GetNext(line) : owner->GetPrev(line);
    }
    return nullptr;
}

// Unlike FrameFindNoteRef this gives the line and index instead of the node, compares the kind for
// equality, and takes text boxes, cells and tables but not body text. It does not consult the line
// flags, so a reference on an unflagged line is found as well.
int FrameFindNoteRefPosition(CZelDoc* doc, TCFrame* frame, int kind, int number, TCLine** lineOut, int* indexOut)
{
    if (!frame)
        return 0;
    int found = 0;
    auto searchLine = [&](TCLine* l) {
        for (uint16_t i = 0; i < l->GetCharCount() && !found; ++i) {
            TCCharNode* n = l->GetCharNode(i);
            if (n->kind == 2 && n->flags == kind && int(NoteNumber(*n)) == number) {
                if (lineOut)
                    *lineOut = l;
                if (indexOut)
                    *indexOut = i;
                found = 1;
            } else if (n->IsObject() && doc) {
                if (TCFrame* anchored = doc->FindFrameById(int32_t(n->value), l))
                    found = FrameFindNoteRefPosition(doc, anchored, kind, number, lineOut, indexOut);
            }
        }
    };
    if (frame->m_type == TCFrame::kTextBox || frame->m_type == TCFrame::kCellText) {
        for (TCLine* l = frame->GetFirstLine(); l && !found; l = frame->GetLineList()->GetNext(l))
            searchLine(l);
    } else if (frame->m_type == TCFrame::kTable) {
        if (CTable* t = TableOfFrame(frame))
            t->ForEachCell([&](TCTableCell* c) {
                // The callback cannot stop the walk over the cells, so the test keeps later cells
                // from overwriting a position already found.
                if (!found && c->GetFrame())
                    found = FrameFindNoteRefPosition(doc, c->GetFrame(), kind, number, lineOut, indexOut);
            });
    }
    return found;
}

// ---- renumbering -----------------------------------------------------------------------------

bool RenumberNoteRefsInLine(CZelDoc* doc, TCLine* line, int kind, int& number, int& secondNumber, int markLines)
{
    const int mask = kind == kNoteKindFootnote ? 1 : 4;
    if (!LineMayHoldNoteRefs(line, mask))
        return false;
    bool changed = false;
    for (uint16_t i = 0; i < line->GetCharCount(); ++i) {
        TCCharNode* n = line->GetCharNode(i);
        if (n->kind == 2 && n->flags == kind) {
            // A starting number of 0 means that counting begins with the first reference's present
            // number.
            if (number == 0)
                number = int(NoteNumber(*n));
            // The text is looked up by the reference's old number, so this must come before the
            // node's value is overwritten below.
            if (TCLine* text = FindNoteText(doc, kind, int(NoteNumber(*n))))
                if (NoteRefServices().setNoteTextNumber)
                    NoteRefServices().setNoteTextNumber(doc, text, kind == kNoteKindFootnote ? 2 : 8, number, secondNumber);
            // Replaces the low half and, for footnotes, the high half too. With number 7 and
            // second number 3, a footnote value 0x00020005 becomes 0x00030007 and the counters go
            // on to 8 and 4. An endnote keeps its high half and leaves the second counter alone.
            uint32_t value = (n->value & 0xFFFF0000u) | uint32_t(number & 0xFFFF);
            ++number;
            if (n->flags == kNoteKindFootnote) {
                value = (value & 0xFFFFu) | (uint32_t(secondNumber & 0xFFFF) << 16);
                ++secondNumber;
            }
            changed |= value != n->value;
            n->value = value;
            // The flag is set for every line with a reference of the kind, whether or not its
            // number changes.
            if (markLines)
                line->SetLineFlag(8, 1);
        } else if (n->IsObject() && doc) {
            if (TCFrame* anchored = doc->FindFrameById(int32_t(n->value), line))
                FrameRenumberNoteRefs(doc, anchored, kind, number, secondNumber, markLines);
        }
    }
    // Only this line's own nodes count as a change; the lines of an anchored text box are
    // invalidated by their own calls.
    if (changed && doc)
        InvalidateLines(doc, line, line, 0, nullptr);
    return changed;
}

void FrameRenumberNoteRefs(CZelDoc* doc, TCFrame* frame, int kind, int& number, int& secondNumber, int markLines)
{
    if (!frame)
        return;
    if (frame->m_type == TCFrame::kTable) {
        CTable* t = TableOfFrame(frame);
        // A continued table is numbered once, from its first piece.
        if (t && GetFirstTablePiece(doc, t) == t)
            t->RenumberNotes(doc, kind, number, secondNumber, markLines);
        return;
    }
    // Cell frames end here too: their references are numbered by way of the table, which keeps
    // them from being counted twice.
    if (frame->m_type != TCFrame::kTextBox)
        return;
    ForEachLine(frame, [&](TCLine* l) { RenumberNoteRefsInLine(doc, l, kind, number, secondNumber, markLines); });
}

// ---- collecting ------------------------------------------------------------------------------

void FrameCollectFootnoteRefs(CZelDoc* doc, TCFrame* frame, TCFrame* body, TCLine* filterLine, TCNoteRefArray& refs,
                              int flag)
{
    if (!frame || !body)
        return;
    if (frame->m_type == TCFrame::kTable) {
        if (CTable* t = TableOfFrame(frame))
            t->CollectFootnoteRefs(doc, body, filterLine, refs, flag);
        return;
    }
    if (frame->m_type != TCFrame::kTextBox && frame->m_type != TCFrame::kCellText)
        return;
    // Elsewhere: the frame (or, for a cell, its table) is anchored in another line than the filter.
    bool elsewhere = false;
    if (frame->m_type == TCFrame::kTextBox) {
        elsewhere = frame->m_anchorLine != filterLine;
    } else if (TCTableCell* cell = CellOfFrame(frame)) {
        TCFrame* tableFrame = cell->GetTableFrame();
        elsewhere = tableFrame && tableFrame->m_anchorLine != filterLine;
    }
    const bool bodyVertical = body->m_textDirection != 0;
    const bool ownVertical = frame->m_textDirection != 0;
    for (TCLine* l = frame->GetFirstLine(); l; l = frame->GetLineList()->GetNext(l)) {
        // A line is skipped only if flags 3 and 7 are both clear and its position is known. A line
        // whose y is still -1 is read in any case.
        if (!l->GetLineFlag(3) && !l->GetLineFlag(7) && l->GetY() != -1)
            continue;
        for (uint16_t i = 0; i < l->GetCharCount(); ++i) {
            TCCharNode* n = l->GetCharNode(i);
            if (n->kind == 2 && n->flags == 1) {
                int32_t position = 0;
                if (bodyVertical) {
                    const int32_t f = elsewhere && filterLine ? filterLine->GetY()
                                      : ownVertical ? frame->m_rect.right - GetLineBottom(doc, frame, l)
                                                    : frame->m_rect.left;
                    position = body->m_rect.right - f;
                } else if (elsewhere) {
                    position = body->m_rect.top + (filterLine ? filterLine->GetY() : 0);
                } else if (ownVertical) {
                    position = frame->m_rect.top - body->m_rect.top;
                } else {
                    // The usual case is the line's bottom, moved from the frame into the body. In
                    // a cell the bottom is at least the cell's height: a line bottom of 300 in a
                    // cell 500 high, with the frame's top at 1200 and the body's at 1000, gives
                    // 500 + 1200 - 1000 = 700.
                    int32_t bottom = GetLineBottom(doc, frame, l);
                    if (frame->m_type == TCFrame::kCellText)
                        if (TCTableCell* cell = CellOfFrame(frame))
                            bottom = std::max(bottom, cell->m_height);
                    position = bottom + frame->m_rect.top - body->m_rect.top;
                }
                refs.InsertByNumber({NoteNumber(*n), position, l, i});
            } else if (n->IsObject() && doc) {
                if (TCFrame* anchored = doc->FindFrameById(int32_t(n->value), l))
                    FrameCollectFootnoteRefs(doc, anchored, body, filterLine, refs, flag);
            }
        }
    }
}
