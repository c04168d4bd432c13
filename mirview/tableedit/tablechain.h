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
