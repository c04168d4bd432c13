/*
 * Puts a list of lines into existing text by one of two routes, chosen from the list's first line
 * and its last node. A lone line without a closing mark has its nodes copied into the target line;
 * anything else is handed to the owning line list, which splits the target. Both routes check the
 * position first, mark the touched lines for relayout, and report where the inserted text ends.
 */
#include "editing/linesplice.h"

#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"

namespace {

int NodeCount(const TCLine* line) { return line && line->GetNodes() ? line->GetNodes()->GetSize() : 0; }

// A node with value 10 qualifies if its kind is 0, or if its kind is 4 with flag 0x04 set and 0x20
// clear: flags 0x04 pass, 0x24 do not.
bool IsParagraphEnd(const TCCharNode* n)
{
    return n && uint16_t(n->value) == 10 && (n->kind == 0 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20)));
}

} // namespace

int SpliceLines(CZelDoc* doc, TCLine* line, int index, TCLineList* lines, bool keepParagraph, TCLine*& endLine,
    int& endIndex)
{
    if (!line || !line->GetOwner() || !lines || !lines->GetFirst() || index < 0)
        return 0;
    TCLine* first = lines->GetFirst();
    const TCCharNode* last = first->GetLastNode();
    const bool single = lines->GetNext(first) == nullptr;
    const bool mark = last && last->kind == 4 && last->flags;
    // A last node of kind 4 with any flag set forces the split even for a lone line. A paragraph
    // end does so only with keepParagraph; otherwise the line merges.
    if (single && !mark && !(keepParagraph && IsParagraphEnd(last))) {
        if (NodeCount(first) == 0) {
            ModelShowErrorCode(kSpliceEmptyLineError);
            return 0;
        }
        if (NodeCount(line) < index) {
            ModelShowErrorCode(kSpliceShortLineError);
            return 0;
        }
        const int n = InsertCharNodeArray(doc, line, index, first->GetNodes());
        // A failed insertion leaves before the list is emptied, so the caller still has its lines.
        if (n < 0)
            return 0;
        MarkLineRelayout(line);
        lines->DeleteAll();
        endLine = line;
        // Inserting 5 nodes at index 3 gives an end index of 8.
        endIndex = index + n;
        return 1;
    }
    if (NodeCount(line) < index) {
        ModelShowErrorCode(kSpliceShortLineError);
        return 0;
    }
    // Fetched now because the insertion below empties the list.
    TCLine* lastNew = lines->GetLast();
    for (TCLine* l = first; l; l = lines->GetNext(l)) {
        if (!keepParagraph) {
            l->SetParaAttIndex(line->GetParaAttIndex());
            l->SetStyleNumber(line->GetStyleNumber());
            l->SetNoteNumber(line->GetNoteNumber());
            l->SetNumberingValue(line->GetNumberingValue());
        }
        l->SetY(-1);
        MarkLineRelayout(l);
    }
    MarkLineRelayout(line);
    line->GetOwner()->InsertLinesAt(line, index, lines);
    // The line behind the last new one holds the second half of the split line, so it needs a new
    // layout too.
    if (TCLine* after = lastNew->GetOwner() ? lastNew->GetOwner()->GetNext(lastNew) : nullptr)
        MarkLineRelayout(after);
    endLine = lastNew;
    endIndex = NodeCount(lastNew);
    return 1;
}
