// Building blocks of table frames and cells shared by the table commands, the layout and the
// clipboard: tables built from a rectangle with the table defaults, attribute sets applied to
// them, cells moved and scaled, table contents copied. Lengths in twips.
#pragma once

#include <cstdint>
#include <memory>

#include "model/modeltypes.h"
#include "table/cellline.h"

class CTable;
class CZelDoc;
class TCFrame;
class TCFrameContent;
class TCLine;
class TCPosition;
class TCPage;
class TCTableCell;
class TCTableFormat;
class TCTableManager;
class TCTableRow;
struct TCClipData;

// The part of the program's table defaults that new tables take: cell inner margins and the six
// border lines (left, top, right, bottom, inner vertical, inner horizontal). Not customised, the
// built-in defaults hold: margins 60, 0, 60, 0 and black single lines 6 twips wide.
struct TCTableDefaults {
    bool customised = false;
    TRect margins{60, 0, 60, 0};
    // Vertical alignment of new cells' text (0 top, 1 centre, 2 bottom); taken whether or not
    // the defaults are customised.
    int verticalAlignment = 1;
    TCCellLine left, top, right, bottom, innerVertical, innerHorizontal;
    // From the 292-byte table defaults block of the options.
    static TCTableDefaults FromBlock(const uint8_t* block);
};
TCTableDefaults ProgramTableDefaults();

void InitTableFormatFromDefaults(TCTableFormat& set, const TCTableDefaults& defaults, int builtInUnlessCustomised);
// The set's border lines on every cell; later sides override earlier ones on the same edge.
void ApplyTableFormat(CTable* table, const TCTableFormat& set);
void SetAllCellMargins(CTable* table, const TRect& margins);

// Null defaults stand for the built-in ones.
std::unique_ptr<TCFrame> BuildCellFrame(CZelDoc* doc, TCPage* page, const TRect& rect, const TCTableDefaults* defaults);
int BuildRowCells(CZelDoc* doc, TCPage* page, TCTableRow* row, int32_t top, int32_t left, int32_t rowHeight,
                  int32_t columnWidth, int columns, int32_t remainder, int minimumHeight, const TCTableDefaults* defaults);
// rows × columns cells over the rectangle, whose bottom drops the remainder of the row height;
// the last columns are a twip wider so the rows fill the width. Null when a cell cannot be made.
std::unique_ptr<CTable> BuildTable(CZelDoc* doc, TCPage* page, TRect& rect, int rows, int columns, int minimumHeight,
                                   const TCTableDefaults* defaults);
// A table frame (owned by the caller) holding a new table with the defaults' lines.
TCFrame* BuildTableFrame(CZelDoc* doc, TCPage* page, const TCFrame* templateFrame, int32_t tableId, TRect rect,
                         int rows, int columns, int minimumHeight, int headingRows, const TCTableDefaults* defaults);
TCFrame* GetCellTableFrame(const TCTableCell* cell);

void OffsetCells(TCPage* page, TCTableCell* first, int32_t dx, int32_t dy);
void OffsetRowsFrom(TCPage* page, TCTableRow* row, int32_t dx, int32_t dy);
void MoveTableToPage(TCPage* page, TCFrame* tableFrame, int32_t dx, int32_t dy);
// Scales every cell to the new rectangle (at least 100 twips each way) in single precision and
// fits the cells through the manager when one is given. 1 when done.
int ScaleTableCells(TCFrame* tableFrame, TRect newRect, int minimumHeight, TCTableManager* manager);

std::unique_ptr<TCFrameContent> CloneTableContentOf(CTable* source);
std::unique_ptr<TCFrameContent> CopyTableForClip(CZelDoc* doc, CTable* source, TCClipData* clip);

// ---- look-ups (tableedit/tablelookup.cpp) ----
// What the table commands search: the edited pages' frame lists (body, notes, headers and
// footers), then the body and master anchored-frame lists.
constexpr int32_t kTableSearchFlags = (1 << 8) | (1 << 9) | (0x1F << 16) | (1 << 24) | (1 << 25);
// The first table frame with the table id where the search flags look (negative flags: where the
// current editing mode edits), depth first through groups, the text of text frames and cells;
// its anchor goes into position.
TCFrame* FindTableFrameById(CZelDoc* doc, int32_t tableId, int32_t flags, TCPosition& position);
TCFrame* FindFrameByIdAtPosition(CZelDoc* doc, int32_t tableId, int32_t flags);
// The first table frame anchored in the line from first to last (-1: the line's end).
TCFrame* FindTableAnchorInLine(CZelDoc* doc, TCLine* line, int first, int last, int& index);
// The line holding the frame's anchor, searched page by page over the edited page array.
TCLine* FindFrameAnchorOnPages(int32_t tableId, TCFrame* frame, int& index);

// ---- redraws (tableedit/tableredraw.cpp) ----
// The table's redraw rectangle, widened to its frame, invalidated in every view, then worked out
// afresh.
void RedrawTableArea(CZelDoc* doc, CTable* table);
// The part of the table from the cell's top down.
void InvalidateTableFromCell(CZelDoc* doc, CTable* table, TCTableCell* cell);
// A floating table's area, or the text around a table in the flow and its pieces on its page.
// With relayout, a floating table that text wraps around has its page laid out again.
void RedrawTable(CZelDoc* doc, CTable* table, int relayout = 0);
// A cell of the heading rows (or the row after them) changed: its place on every later piece.
void InvalidateHeadingCellOnPieces(CZelDoc* doc, TCTableCell* cell);
