/*
 * Puts tables into a document and carries cell content between a block of selected cells and a
 * clip. InsertTableAtPosition sizes the frame, registers it and writes the node that anchors it in
 * the text, but composes nothing; InsertTableAtCaret, under InsertTableOfSize, and
 * InsertTableForContent call it and then lay out the cells before the text around them.
 * CreateTableFrame makes a floating table instead, with no node in the text. The block functions
 * read the manager's m_blockRuns and need its m_selectionState to be 1. Two of them replace the
 * texts of the selected cells under one undo record, and BuildTableFromBlock with CopyBlockAsTable
 * turns the block into a separate rectangular table.
 */
#include "tableedit/tableinsert.h"

#include <algorithm>
#include <optional>

#include "app/appenv.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/macrorecord.h"
#include "editing/zelop.h"
#include "framework/strings.h"
#include "caret/clipdata.h"
#include "caret/selectionset.h"
#include "layout/framecopies.h"
#include "layout/lineedit.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableframes.h"
#include "tableedit/tablemanager.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "undo/undomanager.h"
#include "undo/undotables.h"

namespace {

// The options' table defaults: new tables at the caret take the caret's attributes.
constexpr size_t kCaretAttributesOption = 261;
// "No table goes into a cell holding a formula."
constexpr int kFormulaCellMessage = 59398;

// A null node counts as no mark, so neighbours can be passed in without a check.
bool IsParagraphMark(const TCCharNode* n) { return n && n->kind == 0 && n->value == 10; }

// True when the node is an object whose value is the id of a table frame that is not floating.
// Floating tables do not count as neighbours in the text, so no marks are put between them and a
// new table.
bool AnchorsFlowTable(CZelDoc* doc, TCLine* line, const TCCharNode* n)
{
    if (!n || !n->IsObject())
        return false;
    const TCFrame* f = doc->FindFrameById(int32_t(n->value), line);
    return f && f->m_type == TCFrame::kTable && !f->IsFloating();
}

} // namespace

// Height of one row before cell margins. The paragraph attribute is taken by reference and its
// line spacing may be rewritten here, so callers should pass a copy of their own, as
// InsertTableAtPosition does.
int32_t NewTableRowHeight(TCParaAtt& para, int32_t fontHeight)
{
    int32_t h = 0;
    if (para.GetTableLineOption() == 1)
        h = fontHeight;
    else
        h = para.ScaleLineSpacing(fontHeight) + para.GetSpaceBefore() + para.GetSpaceAfter() + fontHeight;
    if (h < 20) {
        // A percentage spacing is adjusted rather than the row raised; a font height of 0 would
        // divide by zero, so it keeps the plain minimum.
        if (para.GetLineSpacingMode() == 1 && fontHeight > 0) {
            // With a font height of 10 the spacing value becomes 2000 / 10 = 200. The font height
            // is below 20 in the usual case, but the value is at most 2000 in any event and so
            // fits 16 bits.
            para.SetLineSpacingValue(int16_t(2000 / fontHeight));
            h = para.ScaleLineSpacing(fontHeight) + fontHeight;
        } else {
            h = 20;
        }
    }
    // The division above truncates, as in 2000 / 15 = 133, so the recomputed height is held to the
    // minimum once more.
    return std::max<int32_t>(h, 20);
}

// Builds a table anchored at the index of the line and returns it, or null. On return, before and
// after hold the number of paragraph marks put around it, which the undo record needs as well. The
// caller must compose the cells and the line afterwards.
CTable* InsertTableAtPosition(CZelDoc* doc, int32_t id, const TCTableInsertion& what, TCLine* line, int index,
                              int& before, int& after)
{
    before = after = 0;
    // An index equal to the character count is valid and appends the table at the end of the line.
    if (!doc || what.rows < 1 || what.columns < 1 || !line || index < 0 || index > line->GetCharCount())
        return nullptr;
    TCFrame* frame = line->GetFrame();
    TCPage* page = frame ? frame->GetPage() : nullptr;
    TCParaAttArray* paras = doc->GetParaAttArray();
    TCTextAttArray* atts = doc->GetTextAttArray();
    if (!frame || !page || !paras || !atts)
        return nullptr;
    TCParaAtt para = paras->GetAt(line->GetParaAttIndex());
    // At the end of the line there is no node at the index, so the last character lends its
    // attribute: index 8 in a line of 8 reads node 7.
    const TCCharNode* at = line->GetCharNode(uint16_t(std::min(index, line->GetCharCount() - 1)));
    const uint16_t attr = at ? at->attr : 0;
    TCCaret* caret = doc->m_caret;
    // When the caret stands in this line its input attribute decides the height, since that can
    // differ from the attribute of the neighbouring character.
    const int32_t fontHeight = caret && caret->m_line == line ? caret->GetInputAttr().GetHangulSize()
                                                              : atts->GetAtOrDefault(attr).GetHangulSize();

    // The left edge is where the first line of the paragraph starts, so both the left and the
    // first-line indent count.
    const int32_t x0 = frame->m_rect.left + frame->m_insets.left + para.GetLeftIndent() + para.GetFirstIndent();
    int32_t right = 0;
    // Kind 1 adds the full frame width to the left edge, kind 2 the width asked for, and any other
    // kind ends the table at the right edge of the paragraph's text area.
    switch (what.widthKind) {
    case 1:
        right = x0 + frame->m_rect.Width();
        break;
    case 2:
        right = x0 + what.width;
        break;
    default:
        right = frame->m_rect.right - frame->m_insets.right - para.GetRightIndent();
        // A text box in a paragraph of its own whose only line this is: the table may be as wide
        // as the frame holding the box's anchor (a box in the text), or the paper.
        if (frame->m_type == TCFrame::kTextBox && (frame->m_flags & 0x2000) && frame->GetFirstLine() == line
            && frame->GetLastLine() == line && (index == 0 || index == line->GetCharCount())) {
            TCFrame* holder = frame->m_anchorLine && !frame->IsFloating() ? frame->m_anchorLine->GetFrame() : nullptr;
            right = holder ? holder->m_rect.right : page->m_paper.m_width;
        }
        break;
    }
    // The options' cell margins count only while the options say new tables take them.
    const TCTableDefaults defaults = ProgramTableDefaults();
    const TRect margins = defaults.customised ? defaults.margins : TRect{0, 0, 0, 0};
    // This may change the spacing in the local copy of the paragraph attribute; the document's own
    // entry is not touched.
    int32_t rowHeight = NewTableRowHeight(para, fontHeight);
    rowHeight += margins.top + margins.bottom;
    // Under this table line option, each margin of zero is replaced by 60. With a font height of
    // 1000 and no margins a row is 1000 + 60 + 60 = 1120 high, and three rows take 3360.
    if (para.GetTableLineOption() == 1)
        rowHeight += (margins.top == 0 ? 60 : 0) + (margins.bottom == 0 ? 60 : 0);
    // A negative line position is raised to 0, so the table does not start above the frame.
    const int32_t top = std::max<int32_t>(line->GetY(), 0) + frame->m_rect.top;
    int32_t bottom = top + what.rows * rowHeight;
    // The height asked for is only a lower limit: rows that need more keep what they need.
    if (what.heightKind == 1)
        bottom = std::max(bottom, top + what.height);
    const int32_t minColumn = defaults.customised ? margins.left + margins.right : 120;
    // The width gives way to the columns. Without customised defaults five columns need at least 5
    // * 120 = 600, even if the width asked for was smaller.
    right = std::max(right, x0 + what.columns * minColumn);

    // The options' table format (lines, margins, alignment) goes on the new cells.
    TCFrame* tf = BuildTableFrame(doc, page, nullptr, id, TRect{x0, top, right, bottom}, what.rows, what.columns,
                                  what.heightKind, 0, &defaults);
    if (!tf)
        return nullptr;
    // The placement bits are replaced as a group, which makes the table part of the text;
    // CreateTableFrame clears the same bits for a floating one.
    tf->m_flags = (tf->m_flags & ~TCFrame::kFlagPlacementMask) | 0x100;
    // The frame is registered before its node goes into the line, so the id in the node can be
    // resolved from the start.
    doc->GetBodyAnchoredFrames()->AddFrame(tf, TCFrame::kNoZOrder);

    TCCharNodeArray* nodes = line->GetNodes();
    const TCCharNode mark = MakeCharNode(10, attr, 0);
    // Marks keep the new table apart from a neighbouring one. Two go in when the node just before
    // the index anchors a table in the same line, and one when the index is 0 and the previous
    // line ends with a table, with or without a paragraph mark behind it.
    if (what.surround) {
        if (index > 0) {
            if (AnchorsFlowTable(doc, line, line->GetCharNode(uint16_t(index - 1))))
                before = 2;
        } else if (TCLine* prev = line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr) {
            const int n = prev->GetCharCount();
            const TCCharNode* last = prev->GetLastNode();
            if (AnchorsFlowTable(doc, prev, last)
                || (IsParagraphMark(last) && n > 1 && AnchorsFlowTable(doc, prev, prev->GetCharNode(uint16_t(n - 2)))))
                before = 1;
        }
        nodes->InsertAt(index, mark, before);
        // The table moves behind the marks just inserted. With index 5 and two marks, the marks
        // take 5 and 6 and the table 7.
        index += before;
    }
    // The node's value is the frame id, which AnchorsFlowTable and RemoveFrameAnchor read back to
    // find the frame. The frame's anchor line and index must name this same node.
    nodes->InsertAt(index, MakeCharNode(uint32_t(tf->m_id), attr, 3));
    tf->m_anchorLine = line;
    tf->m_anchorIndex = uint16_t(index);
    if (what.surround) {
        const TCCharNode* next = line->GetCharNode(uint16_t(index + 1));
        // One mark follows when the line ends here or a paragraph mark comes next, two when
        // another table in the text comes next, and none before ordinary characters.
        if (!next || IsParagraphMark(next))
            after = next ? 1 : 0;
        else if (AnchorsFlowTable(doc, line, next))
            after = 2;
        if (!next)
            after = 1;
        nodes->InsertAt(index + 1, mark, after);
    }
    if (TableUndoRecording(doc)) {
        // The record starts at the first inserted node, not at the table: in the example above 7 -
        // 2 = 5. Together with the two counts it covers the whole inserted stretch.
        std::unique_ptr<TCUndoInsertTableRecord> record = CreateInsertTableRecord(doc, tf, line, index - before);
        if (record) {
            record->m_breaksBefore = before;
            record->m_breaksAfter = after;
        }
        PushTableRecord(doc, undo::kInsertTable, std::move(record));
    } else {
        PushTableRecord(doc, undo::kInsertTable, nullptr);
    }
    line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 0x01));
    return TableOfFrame(tf);
}

// Inserts at the caret, lays out the result and moves the caret into it. Null is also the normal
// answer when the table tool is started, because no table exists yet at that point.
CTable* InsertTableAtCaret(TCZelOp* op, const TCTableInsertion& what)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!doc || !caret || !caret->m_line)
        return nullptr;
    // A block selection is dropped and the caret stays where it is; the selected text is not
    // replaced.
    if (caret->m_mode == TCCaret::kBlock)
        caret->SetPosition(caret->m_line, caret->m_index, TCCaret::kText);
    TCTableManager* m = op->GetTableManager();
    if (what.tool) {
        // The table tool draws a floating table later.
        if (m)
            m->EndCellSelection(0);
        if (TableManagerServices().beginTableTool)
            TableManagerServices().beginTableTool(*op);
        return nullptr;
    }
    const int32_t id = m ? m->NextTableId() : 0;
    TCLine* line = caret->m_line;
    int before = 0, after = 0;
    // With the option for it, the new cells take the caret's character attribute and its
    // paragraph's (without indents): they stand in for the document's defaults meanwhile.
    const TCAppEnv* env = GetAppEnv();
    const bool caretAttributes = env && env->TableDefaults()[kCaretAttributesOption] != 0;
    std::optional<TCTextAtt> savedText;
    std::optional<TCParaAtt> savedPara;
    // The defaults are swapped only for the duration of the insertion. Any new return between here
    // and the restoring lines would leave the document with the caret's attributes as its
    // defaults.
    if (caretAttributes) {
        savedText = *doc->GetDefaultTextAtt();
        doc->SetDefaultTextAtt(caret->GetInputAttr());
        // The paragraph default is saved only when it is really replaced, so the optional itself
        // tells whether there is something to restore.
        if (TCParaAttArray* paras = doc->GetParaAttArray()) {
            savedPara = *doc->GetDefaultParaAtt();
            TCParaAtt para = paras->GetAt(line->GetParaAttIndex());
            // The indents are already part of the table's position, so the cells must not take
            // them over a second time.
            para.SetLeftIndent(0);
            para.SetRightIndent(0);
            para.SetFirstIndent(0);
            doc->SetDefaultParaAtt(para);
        }
    }
    CTable* table = InsertTableAtPosition(doc, id, what, line, caret->m_index, before, after);
    // Restoring comes before the test for a null table, so a failed insertion puts the defaults
    // back as well.
    if (savedText)
        doc->SetDefaultTextAtt(*savedText);
    if (savedPara)
        doc->SetDefaultParaAtt(*savedPara);
    if (!table)
        return nullptr;
    // The cells are composed first, then the text from the anchor line on.
    table->ForEachCell([&](TCTableCell* c) { RecomposeFrameLines(doc, c->GetFrame()); });
    ComposeFromLine(doc, line, nullptr, 0, 0, nullptr, 0);
    // The caret steps into the new table's first cell.
    if (TCTableCell* first = table->GetFirstCell())
        if (TCLine* l = first->GetFrame() ? first->GetFrame()->GetFirstLine() : nullptr)
            caret->SetPosition(l, 0, TCCaret::kText);
    doc->SetModifiedMark(true);
    return table;
}

// The insertion by number of rows and columns: it checks where the caret is, inserts, selects the
// new table and records the step for a running macro.
CTable* InsertTableOfSize(TCZelOp* op, int rows, int columns)
{
    TCTableManager* m = op ? op->GetTableManager() : nullptr;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!m || !caret || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock))
        return nullptr;
    // No table goes into a cell that calculates.
    if (TCFrame* f = caret->m_line ? caret->m_line->GetFrame() : nullptr; f && f->m_type == TCFrame::kCellText)
        if (auto* cell = static_cast<TCTableCell*>(f->m_tableCell); cell && cell->GetFormula()) {
            ModelShowMessage(kFormulaCellMessage, 0, 0);
            return nullptr;
        }
    // A cell selection still open belongs to another table, so it ends before the caret and the
    // current table change.
    m->EndCellSelection(0);
    m->m_newTableRows = rows;
    m->m_newTableColumns = columns;
    TCTableInsertion what;
    what.rows = rows;
    what.columns = columns;
    CTable* table = InsertTableAtCaret(op, what);
    if (!table)
        return nullptr;
    m->SelectTable(table);
    m->m_currentTableId = table->m_tableId;
    // Recording depends on the table having become the manager's current one, so it must come
    // after SelectTable.
    if (MacroRecording() && m->m_currentTable == table) {
        TCFrame* f = table->GetFrame();
        const int tableVar = MacroObjectVariable(QStringLiteral("TableID"), table->m_tableId);
        MacroRecordTable(int16_t(f->GetPlacementMode()), int16_t(rows), int16_t(columns), f->m_rect.left, f->m_rect.top,
                         f->m_rect.right, f->m_rect.bottom, tableVar);
        const int frameVar = MacroObjectVariable(QStringLiteral("FrameID"), f->m_id);
        // The script looks the table up by its id and names the frame in a comment.
        const QString note = fw::LoadResourceString(21803);
        MacroRecordGetTableFrameID(table->m_tableId, frameVar, &note, 3);
    }
    return table;
}

// Takes the anchoring node at the index out of the line and returns 1, or 0 if there is no such
// node or frame. With detach the frame leaves the page's list too; without it the frame stays
// listed. The line is not recomposed here.
int RemoveFrameAnchor(CZelDoc* doc, TCLine* line, int index, int undo, int detach)
{
    TCPage* page = line ? line->GetPage() : nullptr;
    TCFrameList* list = page ? page->GetAnchoredFrameList() : nullptr;
    const TCCharNode* node = line && index >= 0 ? line->GetCharNode(uint16_t(index)) : nullptr;
    if (!doc || !node || !list)
        return 0;
    // Without an undo record for this step, older records could point at positions that the
    // removal shifts, so the history is emptied. During a replay it must stay, as it is in use.
    if (!undo && doc->m_undoManager && !TCUndoManager::IsReplaying())
        doc->m_undoManager->Clear();
    TCFrame* frame = list->FindFrameById(int32_t(node->value));
    if (!frame)
        return 0;
    if (detach)
        list->RemoveFrame(frame);
    line->GetNodes()->RemoveAt(index);
    // The x positions run parallel to the nodes, so the same entry goes from both, but the last
    // remaining position is kept.
    std::vector<int32_t>& xs = line->XPositions();
    if (size_t(index) < xs.size() && xs.size() > 1)
        xs.erase(xs.begin() + index);
    line->SetLineFlag(8, 1);
    // A caret on the removed node loses its place and gets no mode; one further right moves along
    // with its character. With the node at 4, a caret at 7 goes to 6.
    if (TCCaret* caret = doc->m_caret; caret && caret->m_line == line && caret->m_index == index)
        caret->m_mode = TCCaret::kNone;
    else if (caret && caret->m_line == line && caret->m_index > index)
        --caret->m_index;
    doc->SetModifiedMark(true);
    return 1;
}

// Builds a floating table over a rectangle, whose corners may come in any order. This function
// adds the frame to no list and writes no node, so placing it is up to the caller.
TCFrame* CreateTableFrame(CZelDoc* doc, TCPage* page, int32_t id, TRect rect, int rows, int columns)
{
    if (!doc || !page || rows < 1 || columns < 1)
        return nullptr;
    // Normalised, and at least one character high.
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    const TCTextAtt* def = doc->GetDefaultTextAtt();
    const int32_t least = (def ? def->GetHangulSize() : 0) + 1;
    const bool vertical = ((doc->m_flags >> 14) & 3) != 0;
    // The least size applies across the lines: to the width in vertical text, otherwise to the
    // height. With a default size of 1000, a rectangle 300 high becomes 1001 high.
    if (vertical)
        rect.right = std::max(rect.right, rect.left + least);
    else
        rect.bottom = std::max(rect.bottom, rect.top + least);
    const TCTableDefaults defaults = ProgramTableDefaults();
    TCFrame* tf = BuildTableFrame(doc, page, nullptr, id, rect, rows, columns, 0, 0, &defaults);
    if (!tf)
        return nullptr;
    tf->m_textDirection = uint8_t((doc->m_flags >> 14) & 3);
    // Floating: no place in the text; the wrap side from the document.
    tf->m_flags = (tf->m_flags & ~(TCFrame::kFlagPlacementMask | 0x31u)) | (doc->m_flags & 0x30);
    tf->m_margins = doc->m_defaultFrameMargins;
    CTable* table = TableOfFrame(tf);
    TCTableCell* first = table ? table->GetFirstCell() : nullptr;
    TCLine* line = first && first->GetFrame() ? first->GetFrame()->GetFirstLine() : nullptr;
    // The first line of the first cell stands for the whole table here. If it waits for layout,
    // one cell per row is queued and the queue is then fitted in a single pass.
    if (TCTableManager* m = BoundTableManager(doc); m && line && line->IsRelayoutPending()) {
        for (TCTableRow* r = table->GetFirstRow(); r; r = r->GetNextRow())
            if (r->GetFirstCell())
                m->QueueCellForFit(r->GetFirstCell(), 0);
        m->FitQueuedCells(0, 0);
    }
    if (first && first->GetFrame())
        ReflowFrame(doc, first->GetFrame());
    return tf;
}

// Inserts a table that is to be filled with content. It may get fewer columns than asked for, so
// the caller must not count on the number it passed. A negative width means the width of the
// frame.
int InsertTableForContent(TCZelOp* op, int32_t width, int columns, int rows, int flags, int& before, int& after)
{
    before = after = 0;
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    TCTableManager* m = op ? op->GetTableManager() : nullptr;
    TCLine* line = caret ? caret->m_line : nullptr;
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!doc || !m || !frame || caret->m_index > line->GetCharCount() || columns < 1 || rows < 1)
        return 0;
    if (width < 0)
        width = frame->m_rect.Width();
    const TCParaAtt para = doc->GetParaAttArray()->GetAt(line->GetParaAttIndex());
    width -= para.GetLeftIndent() + para.GetRightIndent() + para.GetFirstIndent();
    // A column needs 120: a width of 1000 allows 1000 / 120 = 8, so a request for 12 gives 8. The
    // lower limit keeps one column even if the indents use up the width.
    columns = std::max(1, std::min(columns, width / 120));
    TCTableInsertion what;
    what.rows = rows;
    what.columns = columns;
    what.widthKind = 2;
    what.width = width;
    what.heightKind = 0;
    what.height = 0;
    // Marks around the table are wanted only when the line is the last one of its frame.
    what.surround = frame->GetLastLine() == line ? 1 : 0;
    const int32_t id = m->NextTableId();
    CTable* table = InsertTableAtPosition(doc, id, what, line, caret->m_index, before, after);
    if (!table)
        return 0;
    table->ForEachCell([&](TCTableCell* c) { RecomposeFrameLines(doc, c->GetFrame()); });
    // Bit 2 reflows and repaints and takes precedence over bit 1, which leaves the reflow out.
    // With neither set the lines are reflowed without the repaint. Bit 4, below, leaves the caret
    // as it is.
    if (flags & 2)
        ReflowAndRepaint(doc, line, line, 0, nullptr);
    else if (!(flags & 1))
        ReflowLines(doc, line, nullptr, 0);
    m->SelectTable(id, table->GetFrame(), 1, 1, 0);
    if (!(flags & 4))
        caret->HideCaret();
    doc->SetModifiedMark(true);
    return 1;
}

// Replaces the selected cells' texts with copies from the clip table and queues the changed cells;
// the caller must run FitQueuedCells afterwards.
void CopyClipCellsIntoBlock(TCTableManager& m, CZelDoc* doc, CTable* clipTable, TCClipData* clip)
{
    std::vector<TCTableRow*> rows;
    // Rows without cells are left out, so the first cell of a listed row can be used without a
    // check.
    for (TCTableRow* r = clipTable ? clipTable->GetFirstRow() : nullptr; r; r = r->GetNextRow())
        if (r->GetFirstCell())
            rows.push_back(r);
    if (!doc || rows.empty())
        return;
    // The clip table lies over the block like a pattern: run after run its rows, frame after frame
    // the cells of that row, both starting again when they run out.
    size_t i = 0;
    for (auto& run : m.m_blockRuns) {
        // Two clip rows over five runs are used in the order 0, 1, 0, 1, 0.
        TCTableRow* row = rows[i++ % rows.size()];
        TCTableCell* source = row->GetFirstCell();
        for (TCFrame* target : run ? run->GetFrames() : std::vector<TCFrame*>{}) {
            auto* cell = target ? static_cast<TCTableCell*>(target->m_tableCell) : nullptr;
            TCFrame* from = source->GetFrame();
            if (cell && from) {
                target->m_flags = (target->m_flags & ~0x0Cu) | (from->m_flags & 0x0Cu);
                // The lines are copied because the same clip cell may land in several targets.
                // Their attributes are mapped to the document before the target takes them over.
                std::unique_ptr<TCLineList> lines = CopyLineList(from->GetLineList());
                if (lines && lines->GetFirst()) {
                    if (clip)
                        clip->RemapLineAttributes(*doc, lines->GetFirst(), false, false);
                    target->SetContent(std::move(lines));
                    RecomposeFrameLines(doc, target);
                    m.QueueCellForFit(cell, 0);
                }
                // The formula goes even when the clip cell had no lines to give.
                cell->DeleteFormula();
            }
            // The source moves on even when a frame was skipped, so the pattern stays in step with
            // the block.
            source = source->m_next ? source->m_next : row->GetFirstCell();
        }
    }
}

// Returns 0 without touching anything unless cells are selected and there is a clip table.
int PasteTableIntoBlock(TCTableManager& m, CZelDoc* doc, CTable* clipTable, TCClipData* clip)
{
    if (!doc || m.m_selectionState != 1 || !clipTable)
        return 0;
    // The cells' former texts go into the undo record first.
    std::unique_ptr<TCUndoClearCellTextRecord> record = TableUndoRecording(doc) ? RecordClearCellText(m) : nullptr;
    CopyClipCellsIntoBlock(m, doc, clipTable, clip);
    m.FitQueuedCells(0, 0);
    PushTableRecord(doc, undo::kClearCellText, std::move(record));
    doc->SetModifiedMark(true);
    return 1;
}

// Lets a callback fill the selected cells, with a result of 0 from it meaning failure. The record
// is made even when undo is not recording, because it is also the means of putting the former
// texts back.
int FillBlockFromOutside(TCTableManager& m, CZelDoc* doc, const std::function<int()>& fill)
{
    if (!doc || !fill || m.m_selectionState != 1 || m.m_blockRuns.empty())
        return 0;
    std::unique_ptr<TCUndoClearCellTextRecord> record = RecordClearCellText(m);
    if (!record)
        return 0;
    if (!fill()) {
        // Swapping the texts back is what an undo of the record does.
        record->ReplayClearCellText(m.m_operation);
        return 0;
    }
    m.FitQueuedCells(0, 0);
    if (TableUndoRecording(doc))
        PushTableRecord(doc, undo::kClearCellText, std::move(record));
    doc->SetModifiedMark(true);
    return 1;
}

namespace {

// Both tests are strict, so cells that merely share an edge do not overlap: 0 to 100 and 100 to
// 200 are apart. The gap filling further down relies on this.
bool OverlapsVertically(const TRect& a, const TRect& b) { return a.top < b.bottom && b.top < a.bottom; }
bool OverlapsHorizontally(const TRect& a, const TRect& b) { return a.left < b.right && b.left < a.right; }

// A copy of the cell (through the clip) standing over the rectangle; a filler keeps no text and
// holds its height as its least.
TCTableCell* CopyCellOver(CZelDoc* doc, const TCTableCell* from, const TRect* rect, TCClipData* clip, bool filler)
{
    // The caller owns the returned cell until it is added to a row. A null rectangle leaves the
    // copy with the rectangle of its source.
    auto* c = new TCTableCell;
    c->CopyFrom(doc, from, filler ? 0 : 1, 1, 1, 1, 1, filler ? 0 : 1, nullptr, clip, nullptr);
    if (!c->GetFrame()) {
        delete c;
        return nullptr;
    }
    if (rect)
        c->GetFrame()->m_rect = *rect;
    if (filler) {
        EnsureFrameText(doc, c->GetFrame(), false);
        // The height is read from the rectangle, so this must follow the assignment above.
        c->m_height = c->GetFrame()->m_rect.Height();
    }
    return c;
}

// The cell of the chain under a point, or the first (rows in order) that the test accepts.
template <typename Test>
TCTableCell* FindSourceCell(CZelDoc* doc, CTable* table, Test test)
{
    TCTableCell* found = nullptr;
    // The callback cannot stop the walk through a piece, so it ignores later cells once one is
    // found; the loop over the pieces then ends.
    for (CTable* p = table ? GetFirstTablePiece(doc, table) : nullptr; p && !found; p = GetNextTablePiece(doc, p))
        p->ForEachCell([&](TCTableCell* c) {
            if (!found && c->GetFrame() && test(c->GetFrame()->m_rect))
                found = c;
        });
    return found;
}

} // namespace

// Copies the block into a new table and closes the gaps an irregular block leaves. It works in
// order: joining pieces, copying, filling steps beside the first row, pushing edges outward,
// filling what is still open. The passes depend on each other's rectangles. On success bounds
// holds the rectangle over the copies.
std::unique_ptr<CTable> BuildTableFromBlock(TCTableManager& m, CZelDoc* doc, TCClipData* clip, TRect& bounds)
{
    if (!doc || m.m_selectionState != 1 || m.m_blockRuns.empty() || !m.m_currentTable)
        return nullptr;
    // A block over several pieces takes the whole table: the pieces are joined first.
    CTable* source = m.m_currentTable;
    bool merged = false;
    if (source->GetFrame() && !source->GetFrame()->IsFloating()) {
        CTable* firstTable = nullptr;
        bool several = false;
        for (auto& run : m.m_blockRuns)
            for (TCFrame* f : run ? run->GetFrames() : std::vector<TCFrame*>{})
                if (auto* c = f ? static_cast<TCTableCell*>(f->m_tableCell) : nullptr) {
                    // One cell from a table other than the first cell's is enough to show that the
                    // block spans pieces.
                    several = several || (firstTable && c->GetTable() != firstTable);
                    firstTable = firstTable ? firstTable : c->GetTable();
                }
        if (several) {
            m.DropContinuedPiecesFromSelection(m.m_blockRuns);
            // Joining comes before copying, so the copied rectangles and those searched later in
            // the source table share the same coordinates.
            source = m.MergeTablePieces(GetFirstTablePiece(doc, source), nullptr);
            merged = source != nullptr;
            if (!source)
                return nullptr;
        }
    }
    // Every run a row of copies, and the rectangle over them all.
    std::vector<std::vector<TCTableCell*>> rows;
    bool first = true;
    for (auto& run : m.m_blockRuns) {
        std::vector<TCTableCell*> row;
        for (TCFrame* f : run ? run->GetFrames() : std::vector<TCFrame*>{})
            if (auto* c = f ? static_cast<TCTableCell*>(f->m_tableCell) : nullptr)
                if (TCTableCell* copy = CopyCellOver(doc, c, nullptr, clip, false)) {
                    const TRect& r = copy->GetFrame()->m_rect;
                    // The first copy sets the rectangle outright, so whatever the caller had in
                    // bounds does not count.
                    bounds = first ? r : TRect{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                                               std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
                    first = false;
                    row.push_back(copy);
                }
        if (!row.empty())
            rows.push_back(std::move(row));
    }
    if (rows.empty())
        return nullptr;
    // Gives a reference, so the passes below change the copies' own rectangles.
    auto rect = [](TCTableCell* c) -> TRect& { return c->GetFrame()->m_rect; };
    auto all = [&](auto fn) {
        for (auto& row : rows)
            for (TCTableCell* c : row)
                fn(c);
    };
    // Steps at the left and the right: rows after the first starting (ending) where it does, up
    // to a row that starts (ends) elsewhere, get a filler in front of (behind) the first row.
    const size_t n = rows.size();
    if (rect(rows[0].front()).left > bounds.left) {
        const int32_t at = rect(rows[0].front()).left;
        size_t k = 1;
        while (k < n && rect(rows[k].front()).left == at)
            ++k;
        // If rows 0 and 1 start at 200 and row 2 at 0, k is 2 and a single filler covers 0 to 200
        // from the top of row 0 to the top of row 2. A step only one row deep is left to the
        // passes below.
        if (k >= 2 && k < n) {
            const TRect r{bounds.left, rect(rows[0].front()).top, at, rect(rows[k].front()).top};
            if (TCTableCell* filler = CopyCellOver(doc, rows[0].front(), &r, clip, true))
                rows[0].insert(rows[0].begin(), filler);
        }
    }
    if (rect(rows[0].back()).right < bounds.right) {
        const int32_t at = rect(rows[0].back()).right;
        size_t k = 1;
        while (k < n && rect(rows[k].back()).right == at)
            ++k;
        if (k >= 2 && k < n) {
            const TRect r{at, rect(rows[0].back()).top, bounds.right, rect(rows[k].back()).top};
            if (TCTableCell* filler = CopyCellOver(doc, rows[0].back(), &r, clip, true))
                rows[0].push_back(filler);
        }
    }
    // Edges pushed out to the rectangle where no other cell stands in the way.
    for (auto& row : rows) {
        // A first cell at 200 is pulled out to 0 unless some cell ends at or before 200 beside it.
        // The tall fillers have to exist by now, as they are what blocks the lower rows of a step.
        TRect& f = rect(row.front());
        bool blocked = false;
        all([&](TCTableCell* c) { blocked = blocked || (rect(c).right <= f.left && OverlapsVertically(rect(c), f)); });
        if (!blocked)
            f.left = bounds.left;
        TRect& l = rect(row.back());
        blocked = false;
        all([&](TCTableCell* c) { blocked = blocked || (rect(c).left >= l.right && OverlapsVertically(rect(c), l)); });
        if (!blocked)
            l.right = bounds.right;
    }
    // Cells with nothing beneath them grow down to the bottom edge. This follows the sideways
    // pushes, since a widened cell may now lie under another. Only bottoms change here while the
    // test reads the other cells' tops and sides, so the order of the cells does not matter.
    all([&](TCTableCell* c) {
        bool blocked = false;
        all([&](TCTableCell* d) { blocked = blocked || (d != c && rect(d).top >= rect(c).bottom && OverlapsHorizontally(rect(c), rect(d))); });
        if (!blocked)
            rect(c).bottom = bounds.bottom;
    });
    // What is still open: the corner at the top left, then the gaps after cells.
    if (rect(rows[0].front()).left > bounds.left) {
        // The filler is modelled on the source cell that covers the corner, cut to the first cell
        // and the bottom edge. If none is found, the first cell serves as the model.
        TCTableCell* from = FindSourceCell(doc, source, [&](const TRect& r) {
            return r.left <= bounds.left && bounds.left < r.right && r.top <= bounds.top && bounds.top < r.bottom;
        });
        const TRect r = from ? TRect{bounds.left, bounds.top, std::min(rect(rows[0].front()).left, from->GetRight()),
                                     std::min(from->GetBottom(), bounds.bottom)}
                             : TRect{bounds.left, bounds.top, rect(rows[0].front()).left, rect(rows[0].front()).bottom};
        if (TCTableCell* filler = CopyCellOver(doc, from ? from : rows[0].front(), &r, clip, true))
            rows[0].insert(rows[0].begin(), filler);
    }
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j) {
            TCTableCell* c = rows[i][j];
            const TRect cr = rect(c);
            // A gap runs from this cell's right edge to the next cell in the row, or to the right
            // edge of the block after the last one.
            const int32_t next = j + 1 < rows[i].size() ? rect(rows[i][j + 1]).left : bounds.right;
            if (cr.right >= next)
                continue;
            bool met = false;
            // A cell of another row that starts at this right edge and reaches across this cell's
            // top already covers the gap, as one spanning several rows does.
            for (size_t o = 0; o < rows.size() && !met; ++o)
                for (TCTableCell* d : rows[o])
                    met = met || (o != i && rect(d).left == cr.right && rect(d).top <= cr.top && cr.top < rect(d).bottom);
            if (met)
                continue;
            TCTableCell* from = nullptr;
            TRect r{cr.right, cr.top, next, cr.bottom};
            // Only along the top edge is a fitting source cell looked for; further down the filler
            // copies this cell and takes its height.
            if (cr.top == bounds.top)
                from = FindSourceCell(doc, source, [&](const TRect& s) {
                    return s.left == cr.right && s.right <= next && s.top <= cr.top && cr.top < s.bottom;
                });
            if (from)
                r = {cr.right, cr.top, from->GetRight(), std::min(from->GetBottom(), bounds.bottom)};
            if (TCTableCell* filler = CopyCellOver(doc, from ? from : c, &r, clip, true))
                rows[i].insert(rows[i].begin() + std::ptrdiff_t(j) + 1, filler);
        }
    auto table = std::make_unique<CTable>();
    for (auto& row : rows) {
        std::unique_ptr<TCTableRow> r = TCTableRow::CreateWithCells(&table->GetRows(), 0);
        // From here on the rows hold the copies, and each finished row is released to the new
        // table.
        for (TCTableCell* c : row)
            r->AddCell(c);
        table->GetRows().AddTail(r.release());
    }
    // Joining the pieces changed the document's own table, so its text is laid out again from the
    // anchor line and the manager's grid is rebuilt.
    if (merged) {
        if (TCLine* anchor = source->GetFrame() ? source->GetFrame()->m_anchorLine : nullptr)
            ReflowLines(doc, anchor, nullptr, 0);
        m.BuildGrid(1);
    }
    return table;
}

// Adds the block to the given list as a table frame of its own and returns 1, or 0 with the list
// unchanged.
int CopyBlockAsTable(TCTableManager& m, CZelDoc* doc, TCFrameList* list, TCClipData* clip)
{
    // The page is read before the table is built, because building may join the pieces this lookup
    // starts from.
    TCPage* page = m.m_firstTouchedPiece && m.m_firstTouchedPiece->GetFrame() ? m.m_firstTouchedPiece->GetFrame()->GetPage()
                   : m.m_currentTable && m.m_currentTable->GetFrame()            ? m.m_currentTable->GetFrame()->GetPage()
                                                                                 : nullptr;
    TRect bounds{};
    std::unique_ptr<CTable> table = list ? BuildTableFromBlock(m, doc, clip, bounds) : nullptr;
    if (!table)
        return 0;
    std::unique_ptr<TCFrame> frame(doc->NewFrame(TCFrame::kTable));
    if (!frame)
        return 0;
    frame->m_rect = bounds;
    if (page)
        frame->SetPage(page, 0);
    table->m_tableId = 1;
    frame->SetContent(std::move(table));
    // The list receives the frame by a released pointer; until then an early return frees both the
    // frame and the table.
    list->AddFrame(frame.release(), TCFrame::kNoZOrder);
    return 1;
}
