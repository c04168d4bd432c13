// Inserting a table that stands in the text flow: sized from the paragraph at the position,
// anchored by one character node like a character of the paragraph, with paragraph marks around
// it where it would otherwise share a line with text or another table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "model/modeltypes.h"

class CTable;
class CZelDoc;
class TCLine;
class TCParaAtt;
class TCZelOp;
class TCFrame;
class TCPage;
class TCFrameList;
struct TCClipData;
class TCTableManager;

// The height of a new table's rows for a paragraph and a font height (twips), cell margins
// aside. A percentage spacing that gives less than 20 is adjusted in para (2000 / font height).
int32_t NewTableRowHeight(TCParaAtt& para, int32_t fontHeight);

struct TCTableInsertion {
    int rows = 0;
    int columns = 0;
    int widthKind = 0; // 0 the text column less the indents, 1 the frame's width, 2 width
    int heightKind = 0; // 0 rows of the line height, 1 at least height
    int32_t width = 0;
    int32_t height = 0;
    int surround = 1;
    // 1: the table tool starts instead, which draws a floating table later.
    int tool = 0;
};

// Inserts the table at the line's index; the new table, null on bad input. The paragraph marks
// put before and after the anchor come back through before and after.
CTable* InsertTableAtPosition(CZelDoc* doc, int32_t id, const TCTableInsertion& what, TCLine* line, int index,
                              int& before, int& after);
// At the caret of the operation object: the table is laid out and the caret ends in its first
// cell. Null when there is no caret position.
CTable* InsertTableAtCaret(TCZelOp* op, const TCTableInsertion& what);
// The toolbar's size picker: a table of rows × columns of the text column's width at the caret,
// recorded in a macro being recorded (its "TableID" and "FrameID" variables). Null when none was
// made.
CTable* InsertTableOfSize(TCZelOp* op, int rows, int columns);

// Takes the anchor node at the index out of the line. The frame it names must be in the anchored
// list of the line's page; with detach it leaves that list (the caller then owns it). Without
// undo (undo 0, outside a replay) the history is cleared. 0 when the line has no nodes there or
// the frame is not in the list.
int RemoveFrameAnchor(CZelDoc* doc, TCLine* line, int index, int undo, int detach);

// The table tool's floating table frame on the page over the rectangle (normalised, at least a
// character high), with the options' table format; owned by the caller. Null on bad input.
TCFrame* CreateTableFrame(CZelDoc* doc, TCPage* page, int32_t id, TRect rect, int rows, int columns);
// An empty table at the caret for content that follows: width -1 is the caret frame's width, less
// the paragraph's indents, with at most a column per 120 twips. flags: 1 no reflow, 2 the table's
// line reflowed and repainted, else the paragraph reflowed; 4 keeps the caret shown. The new
// table becomes current. 1 when inserted.
int InsertTableForContent(TCZelOp* op, int32_t width, int columns, int rows, int flags, int& before, int& after);

// Fills the cells of the manager's block from a copied table's cells, laid over the block like a
// pattern (both wrap); the copied text takes the document's attributes through the clip (none
// when the text is the document's own) and each filled cell loses its formula.
void CopyClipCellsIntoBlock(TCTableManager& m, CZelDoc* doc, CTable* clipTable, TCClipData* clip);
// With a block selected: the paste of a copied table into it. 1 when pasted.
int PasteTableIntoBlock(TCTableManager& m, CZelDoc* doc, CTable* clipTable, TCClipData* clip);
// The block's cells emptied into one undo step, then filled by fill (from another format): when it
// answers 0 the cells get their text back and so does the caller. 0 too without a block, or when
// a cell's text cannot be kept for the undo.
int FillBlockFromOutside(TCTableManager& m, CZelDoc* doc, const std::function<int()>& fill);

// A table of its own from the block (selection state 1): every run a row of copies of its cells,
// steps and gaps filled so that the cells cover the rectangle round them (bounds, page
// coordinates). A block over several pieces joins them first. Null without a block.
std::unique_ptr<CTable> BuildTableFromBlock(TCTableManager& m, CZelDoc* doc, TCClipData* clip, TRect& bounds);
// That table as a new table frame (table id 1) at the end of the clip's frame list, on the page
// of the first piece the block touches. 1 when made.
int CopyBlockAsTable(TCTableManager& m, CZelDoc* doc, TCFrameList* list, TCClipData* clip);
