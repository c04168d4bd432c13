// Cutting a table that stands in the text flow at the bottom of its room: the rows below the cut
// move into a new piece anchored at the top of the next frame, cells the cut goes through become
// cell pieces; when room opens the rows come back from the next piece. The composer keeps the
// control flow and calls these while it places a table's line (through its services).
//
// Lengths are twips in page coordinates. User-interface thread only. Null arguments give null
// (or 0).
#pragma once

#include <cstdint>
#include <vector>

class CTable;
class CZelDoc;
class TCFrame;
class TCLine;
class TCPage;
class TCTableCell;
class TCTableRow;

// The split setting of a table that is never cut over pages (bits 0-1 of its flags).
constexpr int32_t kTableNeverSplit = 2;
int TableSplitSetting(const CTable* table);

// The table frame of the line to cut at limit (which may come back moved up to a row or line
// boundary), with its anchor index; null when no table of the line may or need be cut. Mode 1
// cuts at the limit, mode 2 after the first row.
TCFrame* FindTableToSplit(CZelDoc* doc, TCLine* line, int32_t& limit, int& index, int mode, int nested);
// Moves limit up to the end of the last whole text line of every cell crossing it, or to the row
// boundary above when a crossing cell's minimum height forbids cutting it; never above top.
void AdjustSplitLimit(CTable* table, CZelDoc* doc, int32_t& limit, int32_t top);
// The same; with keepNested a crossing cell's line that holds a table nested in the text flow
// reaching over the limit leaves the limit there (that table is cut with its cell).
void AdjustSplitLimitKeepingNested(CTable* table, CZelDoc* doc, int32_t& limit, int32_t top, bool keepNested);
// A new piece frame without rows, taking the table frame's kind, width, id and heading rows.
TCFrame* CreateTablePiece(CZelDoc* doc, TCPage* page, TCFrame* tableFrame);
// Ids of the frames a merge of pieces deleted (pieces and the later parts of cut cells): the next
// cut takes them again, lowest first, so that merging and cutting again (as undo does) numbers the
// pieces as they were. An id is taken only while no frame holds it and the document has issued it.
// Joins a later piece of a cut cell into an earlier one; a cell whole again keeps no split id, as a
// cell never cut has none.
class TCTableCell;
void AbsorbCellPiece(TCTableCell* into, TCTableCell* piece);
void ForgetSplitIdWhenWhole(TCTableCell* cell);
void ParkPieceFrameIds(CZelDoc* doc, const std::vector<int32_t>& ids);
int32_t TakeParkedPieceFrameId(CZelDoc* doc);
// Parks the id of a piece's frame about to be deleted (nothing for a frame outside a document).
void ParkFrameIdOf(const TCFrame* frame);
// Anchors a new piece after the table's anchor (index i is just after it); the line now holding
// the new anchor.
TCLine* AnchorNewPiece(CZelDoc* doc, TCLine* line, TCFrame* piece, int index);
// Moves the rows below the cut into the piece; 1 when done, 0 when nothing could move.
int SplitTableRows(CZelDoc* doc, TCFrame* composed, TCFrame* tableFrame, TCFrame* piece, int32_t top, int32_t limit,
                   int mode);
// The cells whose rectangle holds y: top at or above y and bottom below it (flag: top above y
// and bottom at or below it).
std::vector<TCTableCell*> CollectCellsCrossing(CTable* table, int32_t y, int flag);
// Puts moved rows at the top of the piece (below the room of the heading rows); their height.
int32_t AttachRowsToPiece(CZelDoc* doc, CTable* piece, CTable* old, std::vector<TCTableRow*>& moved, int body);

// The next piece of the table's chain when it is the first table of the next line with nodes and
// has rows; else null.
TCFrame* FindNextPieceForPullBack(CZelDoc* doc, TCFrame* tableFrame, TCLine* line);
// 2 nothing to do, 1 pull rows back, 3 the next piece was removed, 0 its first row stays.
int CheckPullBack(CZelDoc* doc, CTable* table, CTable* next, int32_t freeHeight);
// Rows of next go to the end of table as far as freeHeight allows (a first row of cut cells
// always, to join its earlier pieces; a negative height takes every row); the height added.
int32_t PullRowsBack(CZelDoc* doc, CTable* table, CTable* next, int32_t freeHeight);
// Pieces of one table that ended up one after the other in the same frame become one; the
// number of merges.
int MergeAdjacentPiecesInFrame(CZelDoc* doc, TCFrame* frame);

// Start-up: the composer's table services.
void InstallTableSplitServices();
