// Table drawing: the content of every cell frame with its diagonals, then the border lines of every
// cell so that each edge shared by two cells is drawn once, with one line chosen where the two
// cells' lines differ and the line ends trimmed or extended at corners. Invisible borders show as
// light grey guides on the editing screen; a piece of a continued table shows the first piece's
// heading rows at its top. Also small drawing helpers of the table dialogs.
//
// Coordinates are page twips unless a routine says pixels. User-interface thread, inside a paint
// or print pass.
#pragma once

#include <cstdint>
#include <vector>

#include "model/modeltypes.h"
#include "table/cellline.h"

namespace fw {
class DC;
}
struct TCDrawContext;
class CTable;
class TCFrame;
class TCPage;
class TCTableCell;
class TCCellDiagonal;

// One stretch of a cell's right or bottom edge with the line it is drawn with and the neighbour
// cell across it (null at the table's edge).
struct TCEdgeSegment {
    int32_t start = 0;
    int32_t end = 0;
    TCCellLine line;
    TCTableCell* neighbour = nullptr;
};

// 1 when drawn; a bottom limit (not 0) draws only the cells that end at or above it.
int DrawTable(fw::DC* dc, TCDrawContext* ctx, TCFrame* tableFrame, int32_t bottomLimit);
void DrawCellDiagonals(fw::DC* dc, TCDrawContext* ctx, const TCCellDiagonal* diagonal, const TRect& cellRect);
// which: 1 the falling line (top-left to bottom-right), 2 the rising one.
void DrawThickDiagonal(fw::DC* dc, TCDrawContext* ctx, int which, const TCCellDiagonal* diagonal,
                       const TRect& cellRect);
// side: 1 left, 2 top, 4 right, 8 bottom.
void DrawCellEdge(fw::DC* dc, TCDrawContext* ctx, int side, TCTableCell* cell);
TRect CollectCellEdgeSegments(TCDrawContext* ctx, int side, TCTableCell* cell, std::vector<TCEdgeSegment>* segments);
// Without a context the points are pixels and the width comes from the width table.
void DrawCellEdgeLine(fw::DC* dc, TCDrawContext* ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const TCCellLine& line);
int PreferOtherLine(const TCCellLine& own, const TCCellLine& other);
void DrawRepeatedHeadingRows(fw::DC* dc, TCDrawContext* ctx, TCPage* page, CTable* table);
void DrawMarkedCellsOutline(fw::DC* dc, TCDrawContext* ctx, TCPage* page, CTable* table);
// Pixels.
void DrawTablePreviewGrid(fw::DC* dc, int rows, int columns, int left, int top, int right, int bottom);
void DrawCornerMark(fw::DC* dc, int x, int y, int armLength, int markType);
void DrawSolidLine(fw::DC* dc, int x1, int y1, int x2, int y2, int penWidth, uint32_t colour);
void DrawEmptyRect(fw::DC* dc, const TRect& rect);
// The pixel width of a line drawn without a context (dialog previews).
int PreviewLineWidth(int32_t widthTwips);
