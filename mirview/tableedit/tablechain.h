// The slices of a table continued over pages and the slices of its cut cells. There is no list of
// slices: a chain is found again each time from the anchors of the slices' frames, which stand one
// right after the other in the text flow (only anchor nodes between them, across line and frame
// ends). A cut cell's slices share the split id of their frames. While a clip is written out as
// HTML every table is a chain of its own.
//
// Free functions over the model; user-interface thread only. Null arguments give null (or 0).
#pragma once

#include <cstdint>

class CTable;
class CZelDoc;

// 1 when the table's frame floats, 0 when it stands in the text flow, -1 without table or frame.
int IsFloatingTable(const CTable* table);
// direction < 0 backward, > 0 forward; the neighbouring slice or null.
CTable* FindAdjacentTablePiece(CZelDoc* doc, CTable* table, int direction);
CTable* GetPrevTablePiece(CZelDoc* doc, CTable* table);
CTable* GetNextTablePiece(CZelDoc* doc, CTable* table);
CTable* GetFirstTablePiece(CZelDoc* doc, CTable* table);
CTable* GetLastTablePiece(CZelDoc* doc, CTable* table);
// The height of the heading rows of the chain's first slice (0 without them, or when the slice
// has fewer rows than the count).
int32_t GetHeadingRowsHeight(CZelDoc* doc, CTable* table);
class TCTableCell;
class TCTableRow;

// Rows of the whole chain, and the row at a zero-based index over it (null past the end).
int GetChainRowCount(CZelDoc* doc, CTable* table);
TCTableRow* GetChainRowAt(CZelDoc* doc, CTable* table, int index);
// The next cell in row order over the chain that is whole or a first piece.
TCTableCell* GetNextCellSkippingPieces(TCTableCell* cell);
// The table of the cell whose text anchors the table; null when it is not nested.
CTable* GetParentTable(CZelDoc* doc, CTable* table);
CTable* GetOutermostTable(CZelDoc* doc, CTable* table);
// 0 for a piece reduced to one empty cell (the caller removes it); when that cell ended a cut
// cell, the piece before it becomes the cell's end.
int CheckPieceHasContent(CZelDoc* doc, CTable* piece);

class TCCaret;
class TCFrame;
class TCLine;

// When the cell's table stands in the text of another cell, that outer cell's text is composed
// again.
void RecomposeHoldingCell(CZelDoc* doc, TCFrame* cellFrame);
// Composes the text of every cell of every piece again (and aligns it where it is aligned).
void RecomposeChainCells(CZelDoc* doc, CTable* table);
// A line left empty at the very start of a cut cell's text, in a frame whose last line is empty
// too: the empty lines after it go and the first line with text becomes the frame's first line.
// That line, or null.
TCLine* PullTextIntoEmptyPiece(TCLine* line);
// A later piece of a cut cell whose earlier pieces hold no text: when its first line fits into the
// previous piece, all its lines go there. 1 when they moved.
int JoinPieceIntoPrevious(CZelDoc* doc, TCTableCell* cell);
// Removes the anchor of a table piece from the line (index -1: searched by the table); the
// manager's references to the piece move to the previous one. The frame, when kept; null when it
// was deleted or nothing was removed.
TCFrame* RemoveTablePieceAnchor(CZelDoc* doc, TCLine* line, int index, CTable* table, CTable* previous, int keep);
// A line holding nothing but one piece's anchor: the anchor goes and the empty line with it.
TCFrame* DetachTablePieceFromLine(CZelDoc* doc, TCLine* line, CTable* previous, TCCaret* caret, int keep);

// Takes out of the document's frame selection every table frame in the text flow that is a piece
// of a continued table (its anchor has a piece of the same table beside it); a selected-object
// caret then stops selecting. 1 when a frame left the selection.
int DropSplitTableSelection(CZelDoc* doc);
