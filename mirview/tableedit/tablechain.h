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
