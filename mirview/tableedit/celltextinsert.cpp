/*
 * Puts text in front of a cell's content as plain character nodes and moves the caret behind it.
 * The nodes go into the first line, the undo record is made, and only then are the lines laid out
 * again. The caret position is worked out last, since the text may by then span several lines.
 */
#include "tableedit/celltextinsert.h"

#include <algorithm>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "table/table.h"
#include "undo/undomanager.h"

bool InsertTextAtCellStart(CZelDoc* doc, TCZelOp* op, TCTableCell* cell, const QString& text)
{
    TCFrame* frame = cell ? cell->GetFrame() : nullptr;
    TCLine* line = frame ? frame->GetFirstLine() : nullptr;
    TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    if (!doc || !nodes)
        return false;
    if (text.isEmpty())
        return true;
    // The line's counts are 16-bit: a text that would not fit is refused whole.
    if (text.size() > kMaxLineNodes - nodes->GetSize())
        return false;
    const TCCharNode* first = nodes->At(0);
    const uint16_t attr = first ? first->attr : 0;
    const int count = int(text.size());
    // Inserts count equal nodes in one step; the loop then gives each its own character.
    nodes->InsertAt(0, MakeCharNode(0, attr, 0), count);
    for (int i = 0; i < count; ++i)
        (*nodes)[i].value = text.at(i).unicode();
    if (doc->m_undoManager)
        doc->m_undoManager->RecordTyping(doc, frame, line, 0, count, 0);
    RecomposeFrameLines(doc, frame);
    // The caret after the inserted characters, counted over the cell's lines as laid out now.
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    TCLineList* lines = frame->GetLineList();
    TCLine* at = frame->GetFirstLine();
    int index = count;
    // Twelve characters over lines of five leave index 2 on the third line. An index equal to a
    // line's count stays at that line's end.
    while (at && lines && index > at->GetCharCount() && lines->GetNext(at)) {
        index -= at->GetCharCount();
        at = lines->GetNext(at);
    }
    if (caret && at)
        caret->SetPosition(at, std::min<int>(index, at->GetCharCount()), TCCaret::kText);
    doc->SetModifiedMark(true);
    return true;
}
