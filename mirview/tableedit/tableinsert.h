// Inserting a table that stands in the text flow: sized from the paragraph at the position,
// anchored by one character node like a character of the paragraph, with paragraph marks around
// it where it would otherwise share a line with text or another table.
#pragma once

#include <cstdint>

class CTable;
class CZelDoc;
class TCLine;
class TCParaAtt;
class TCZelOp;
class TCFrame;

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
