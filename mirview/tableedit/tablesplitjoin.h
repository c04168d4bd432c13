// Putting continued tables back together, and cutting the tables nested in the cells of a table
// that is being cut. Pieces of a nested table that meet again in one cell (its outer cell made
// whole) become one; continuation cells that now stand in the same table as their earlier piece
// are folded into it; a table nested in a crossing cell is cut with its cell, its new piece
// heading the cell's next piece.
//
// Free functions over the model; user-interface thread only. Null arguments give 0 (or nothing).
#pragma once

#include <cstdint>
#include <vector>

class CTable;
class CZelDoc;
class TCFrame;
class TCLine;
class TCTableCell;
class TCTableRow;

// Pieces of nested continued tables found one after another in the cell's text become one; the
// first row of every merged piece is added to rows. 1 when anything merged.
int RejoinNestedPieces(CZelDoc* doc, TCTableCell* cell, std::vector<TCTableRow*>& rows);
// The same for every cell of the row and of the rows after it.
int RejoinNestedPiecesInRows(CZelDoc* doc, TCTableRow* first, std::vector<TCTableRow*>& rows);
// Continuation cells of the rows join their earlier pieces in the same table; a row left without
// cells goes; the cells are fitted. With reflow the anchor lines of the tables touched are laid
// out again.
void FoldContinuedCellsIntoRows(CZelDoc* doc, const std::vector<TCTableRow*>& rows, int reflow);
// Rejoins nested pieces in the cells of every unlocked table standing in the line and fits the
// cells touched (and those whose text is not laid out to its end); 1 when any cell was fitted.
int RejoinNestedPiecesInLineTables(CZelDoc* doc, TCLine* line);
// Fits one cell's height to its content (a last piece keeps the whole cell at least its minimum
// height over all pieces); a cell of a nested table fits its holding cell too.
void FitCellHeight(CZelDoc* doc, TCTableCell* cell);

// The tables nested in the table's cells that the cut at y crosses, deeper levels first.
void CollectNestedTablesToSplit(CZelDoc* doc, std::vector<CTable*>& out, CTable* table, int32_t y);
// The outer cut at limit turned into the nested table's own limit (margins of every holding cell
// on the way out).
int32_t ComputeNestedSplitLimit(CZelDoc* doc, TCFrame* nested, TCFrame* holder, int32_t limit);
// Cuts one nested table at limit; its new piece is anchored after it in its holding cell (at the
// head of the cell's next piece when there is one). 1 when cut.
int SplitNestedTable(CZelDoc* doc, CTable* nested, int32_t limit);
// Cuts every nested table in the outer table's cells that the cut at limit crosses; how many.
int SplitNestedTablesInCells(CZelDoc* doc, CTable* outer, int32_t limit);

// After a cut cell's text changed: nested pieces are rejoined, and a later piece whose first line
// now fits in the room left in the piece before gives its text back (the next layout cuts again).
// The line may be any line of the cell's pieces; lines outside a cell do nothing.
void RebalanceContinuedCell(CZelDoc* doc, TCLine* line);
// Before the text of a cut cell's piece is laid out again from its first line: the text of the
// cell's next piece comes back behind it (the layout flows it on again). 1 when lines moved.
int JoinNextPieceText(CZelDoc* doc, TCLine* line);

// Cells whose text holds tables in the text flow (or, in whole cells, boxes laid out as
// characters) lay that text out again, so that those frames follow their cells (page and place)
// after the cells moved.
void FollowNestedTables(CZelDoc* doc, CTable* table);

// Pieces of one nested table standing one after the other in the cell frame become one when the
// later fits below the earlier above the frame's usable bottom; 1 when any merged.
int MergeAdjacentPiecesInCell(CZelDoc* doc, TCFrame* cellFrame);
