/*
 * Walks lines and frames to copy out the nodes that refer to other objects, and measures how
 * narrow or wide a frame's text can be set. The collectors share one recursion: lines lead to
 * anchored frames, and frames to their lines, group members or table cells, with a depth count
 * passed down. They append to the caller's arrays without emptying them and combine results as 0
 * or 1, so several calls can fill the same arrays.
 */
#include "layout/refnodes.h"

#include <algorithm>

#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/framecontent.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "undo/undorecord.h"

namespace {

bool IsBookmarkMark(const TCCharNode& n) { return n.kind == 1 && n.flags != 0; }
bool IsNoteReference(const TCCharNode& n) { return n.kind == 2 && (n.flags == 1 || n.flags == 4); }
bool IsFieldStart(const TCCharNode& n) { return n.kind == 4 && (n.flags & 0x01) && !(n.flags & 0x20); }

// Packs the node into the form AppendNode takes: kind in the low byte, flags in the next, attr
// from bit 16. Kind 2, flags 4 and attr 5 give 0x00050402.
void Append(TCCharNodeArray* array, const TCCharNode& n)
{
    array->AppendNode(uint32_t(n.kind) | (uint32_t(n.flags) << 8) | (uint32_t(n.attr) << 16), n.value);
}

// Nested groups, tables and frames anchored in their own text end here.
constexpr int kMaxDepth = 32;

int CollectFrame(CZelDoc* doc, TCFrame* frame, TCCharNodeArray* b, TCCharNodeArray* n, TCCharNodeArray* o, int depth);

int CollectLines(CZelDoc* doc, TCLineList* lines, TCCharNodeArray* b, TCCharNodeArray* n, TCCharNodeArray* o,
    TCCharNodeArray* fields, int depth)
{
    if (!lines || !b || !n || !o)
        return 0;
    int got = 0;
    for (TCLine* line = lines->GetFirst(); line; line = lines->GetNext(line)) {
        const TCCharNodeArray* nodes = line->GetNodes();
        const int count = nodes ? uint16_t(nodes->GetSize()) : 0;
        for (int i = 0; i < count; ++i) {
            const TCCharNode& node = (*nodes)[i];
            if (node.IsObject()) {
                // The object node is stored before its frame is entered, so an outer anchor
                // precedes the nodes found inside it. At the depth limit the node is still stored,
                // but its frame is not opened.
                Append(o, node);
                got = 1;
                if (doc && depth < kMaxDepth)
                    if (TCFrame* f = doc->FindFrameById(int32_t(node.value), line))
                        CollectFrame(doc, f, b, n, o, depth + 1);
            } else if (IsBookmarkMark(node)) {
                Append(b, node);
                got = 1;
            } else if (IsNoteReference(node)) {
                Append(n, node);
                got = 1;
            } else if (fields && IsFieldStart(node)) {
                Append(fields, node);
                got = 1;
            }
        }
    }
    return got;
}

int CollectList(CZelDoc* doc, TCFrameList* list, TCCharNodeArray* b, TCCharNodeArray* n, TCCharNodeArray* o, int depth)
{
    int got = 0;
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
        got |= CollectFrame(doc, f, b, n, o, depth);
    return got;
}

int CollectFrame(CZelDoc* doc, TCFrame* frame, TCCharNodeArray* b, TCCharNodeArray* n, TCCharNodeArray* o, int depth)
{
    if (!frame || depth > kMaxDepth)
        return 0;
    TCFrameContent* content = frame->GetContent();
    switch (frame->m_type) {
    case TCFrame::kGroup:
        return CollectList(doc, frame->GetGroupList(), b, n, o, depth + 1);
    case TCFrame::kBodyText:
    case TCFrame::kTextBox:
    case TCFrame::kOtherText:
    case TCFrame::kCellText:
    case TCFrame::kFootnoteArea:
    case TCFrame::kHeader:
    case TCFrame::kFooter:
        // Field starts are not collected inside frames: the null array limits them to the lines
        // handed to CollectReferenceNodes.
        return CollectLines(doc, frame->GetLineList(), b, n, o, nullptr, depth) ? 1 : 0;
    case TCFrame::kTable: {
        int got = 0;
        if (content)
            content->ForEachPartFrame([&](TCFrame& cell) {
                cell.GetContent();
                if (cell.GetLineList())
                    got |= CollectLines(doc, cell.GetLineList(), b, n, o, nullptr, depth + 1);
            });
        return got;
    }
    default:
        return 0;
    }
}

} // namespace

int CollectReferenceNodes(CZelDoc* doc, TCLineList* lines, TCCharNodeArray* bookmarks, TCCharNodeArray* notes,
    TCCharNodeArray* objects, TCCharNodeArray* fields)
{
    return CollectLines(doc, lines, bookmarks, notes, objects, fields, 0);
}

int CollectFrameReferenceNodes(CZelDoc* doc, TCFrame* frame, TCCharNodeArray* bookmarks, TCCharNodeArray* notes,
    TCCharNodeArray* objects)
{
    if (!bookmarks || !notes || !objects)
        return 0;
    return CollectFrame(doc, frame, bookmarks, notes, objects, 0);
}

int CollectFrameListReferenceNodes(CZelDoc* doc, TCFrameList* list, TCCharNodeArray* bookmarks,
    TCCharNodeArray* notes, TCCharNodeArray* objects)
{
    if (!bookmarks || !notes || !objects)
        return 0;
    return CollectList(doc, list, bookmarks, notes, objects, 0);
}

int CollectPageReferenceNodes(CZelDoc* doc, TCPage* page, TCCharNodeArray* bookmarks, TCCharNodeArray* notes,
    TCCharNodeArray* objects)
{
    if (!page)
        return 0;
    int got = CollectFrameListReferenceNodes(doc, &page->GetBodyFrames(), bookmarks, notes, objects);
    got |= CollectFrameListReferenceNodes(doc, &page->GetLayoutFrames(), bookmarks, notes, objects);
    return got;
}

int CollectSelectionReferenceNodes(CZelDoc* doc, TCSelectionSet* selection, TCCharNodeArray* bookmarks,
    TCCharNodeArray* notes, TCCharNodeArray* objects)
{
    if (!selection || !bookmarks || !notes || !objects)
        return 0;
    int got = 0;
    // Selected groups are passed over here although CollectFrame could open them; groups anchored
    // in the text of a selected frame are still entered.
    for (TCFrame* f : selection->GetFrames()) {
        const int t = f->m_type;
        if (t == TCFrame::kBodyText || t == TCFrame::kTextBox || t == TCFrame::kOtherText || t == TCFrame::kTable
            || t == TCFrame::kCellText || t == TCFrame::kFootnoteArea || t == TCFrame::kHeader || t == TCFrame::kFooter)
            got |= CollectFrame(doc, f, bookmarks, notes, objects, 0);
    }
    return got;
}

int SelectionHasLockedFrame(TCSelectionSet* selection)
{
    if (!selection)
        return 0;
    const std::vector<TCFrame*> frames = selection->GetFrames();
    // Without this test an empty selection would pass the loop below and count as locked.
    if (frames.empty())
        return 0;
    for (TCFrame* f : frames)
        if (!(f->m_flags & TCFrame::kFlagLocked))
            return 0;
    return 1;
}

// The minimum is the widest piece that cannot be broken, the maximum the widest line if text never
// wrapped, each taken per paragraph with its indents and then over all paragraphs. With letters
// 100 and a space 50 wide, "ab cd" gives a word of 200 and a line of 450; without margins or
// indents the base is 15, so the results are 215 and 465.
int GetFrameMinTextWidth(CZelDoc* doc, TCFrame* frame, int& minWidth, int& maxWidth)
{
    minWidth = maxWidth = 0;
    if (!frame)
        return 0;
    const int base = std::max(frame->m_margins.left + frame->m_margins.right, 15);
    TCLine* line = frame->GetFirstLine();
    if (!doc || !line)
        return base;
    auto isText = [](const TCCharNode& n) { return n.IsText(); };
    auto isBreakCode = [](const TCCharNode& n, uint16_t code) {
        return n.TextCode() == code && (n.kind == 0 || n.kind == 7 || (n.kind == 4 && (n.flags & 0x04) && !(n.flags & 0x20)));
    };
    int word = 0, W = 0, L = 0, H = 0, E = 0, MIN = 0, MAX = 0;
    // GetNextLine also leads into linked frames, so text that flows on is measured too. Sums run
    // across line ends within a paragraph, which makes the result independent of the present
    // wrapping.
    for (; line && line->GetOwner(); line = line->GetOwner()->GetNextLine(line)) {
        if (line->IsParagraphFirst()) {
            W = H = word = L = 0;
            const TCParaAtt& att = doc->GetParaAttArray()->GetAt(line->GetParaAttIndex());
            E = att.GetLeftIndent() + att.GetRightIndent();
        }
        TCCharNodeArray* nodes = line->GetNodes();
        const int count = nodes ? nodes->GetSize() : 0;
        for (int i = 0; i < count; ++i) {
            const TCCharNode& n = (*nodes)[i];
            const int m = std::max(W, word);
            if (isText(n)) {
                const int g = GetCharNodeWidth(doc, line->GetPage(), &n, nodes, i, false);
                L += g;
                const uint16_t code = n.TextCode();
                if (TCCharNode::IsWordBreak(&n, true)) {
                    // Codes 10 and 11 end a line: the length so far competes for the widest line
                    // and a new one starts. Other breaks end only the word; their width counts in
                    // L but not in W.
                    if (isBreakCode(n, 10) || isBreakCode(n, 11)) {
                        H = std::max(H, L);
                        L = 0;
                    }
                    W = m;
                    word = 0;
                } else if (code == 160) {
                    word += g;
                } else if (code >= 255) {
                    // From code 255 up each character can stand alone, so it closes the word
                    // before it and competes with its own width.
                    if (word > 0)
                        W = std::max(W, word);
                    W = std::max(W, g);
                    word = 0;
                } else if (isBreakCode(n, 12)) {
                    W = std::max({W, word, 60});
                    word = 0;
                } else {
                    word += g;
                }
            } else if (n.IsObject()) {
                TCFrame* f = doc->FindFrameById(int32_t(n.value), line);
                if (!f || !(f->m_flags & TCFrame::kFlagPlacementMask))
                    continue;
                const int t = f->m_type;
                if (t == TCFrame::kRectangle || t == TCFrame::kRoundRect
                    || (t == TCFrame::kHtmlPlaceholder && f->m_work[0] >= 1)) {
                    const int g = GetCharNodeWidth(doc, line->GetPage(), &n, nodes, i, false);
                    W = std::max({W, word, g});
                    word = 0;
                    L += g;
                } else if (t == TCFrame::kTable) {
                    // A table takes a line of its own: after 300 of text, a table of 2000 sets H
                    // to 2000, not 2300, and the text behind it starts from 0.
                    const int h = GetCharNodeWidth(doc, line->GetPage(), &n, nodes, i, false);
                    H = std::max({H, L, h});
                    W = std::max({W, word, h});
                    word = 0;
                    L = 0;
                }
            }
        }
        if (line->IsParagraphLast()) {
            const int m = std::max(W, word);
            W = E + m;
            H = E + std::max(L, H);
            L = word = 0;
            MIN = std::max(MIN, W);
            MAX = std::max(MAX, H);
        }
    }
    // A word still open here belongs to a paragraph whose last line was not met, so its sums are
    // folded in now.
    if (word != 0) {
        MIN = std::max(MIN, E + std::max(W, word));
        MAX = std::max(MAX, E + std::max(L, H));
    }
    minWidth = std::max(base + MIN, 15);
    // The floor matters for very short text: with base 15 and MAX 20 the width is 60, not 35.
    maxWidth = std::max(base + MAX, 60);
    return base;
}

void DeleteArrayObjects(std::vector<TCUndoRecord*>& objects)
{
    // The array owns its records, so each may appear only once; clearing afterwards leaves no
    // pointer to a deleted record.
    for (TCUndoRecord* o : objects)
        delete o;
    objects.clear();
}
