// The table pen: strokes of the pencil draw cell lines, split cells and add diagonals; strokes of
// the eraser clear lines, merge cells and remove diagonals. CTable classifies and snaps a stroke
// while it is drawn and carries out the splits and merges; the table manager commits a finished
// stroke (TCTableManager::ApplyPenStroke, tableedit/tablepen.cpp).
//
// Table edits have no undo records of their own yet: a pen edit empties the undo history rather
// than leave older steps to replay over a changed table. TCPenEditLog collects what such a record
// keeps (new cells and rows, text splits, merges). User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

class TCCellLine;
class TCLine;
class TCTableCell;
class TCTableRow;

struct TCPenEditLog {
    struct TextSplit {
        int32_t appendedParagraphEnd = 0; // 1 when the upper cell got a paragraph end
        int32_t linesKept = 0;            // lines left in the upper cell; 0 when nothing moved
    };
    struct Merge {
        TCTableCell* target = nullptr;
        TCTableCell* other = nullptr;
        TCLine* firstMovedLine = nullptr;
    };
    std::vector<TCTableCell*> newCells;
    std::vector<TCTableRow*> newRows;
    std::vector<TextSplit> textSplits;
    std::vector<Merge> merges;
    int32_t gridLine = -1;
    int32_t oldHeadingRows = -1;
};

// Sets the shared edge of two cells to the line: edge 1 (vertical) a's left and b's right, edge 2
// (horizontal) a's top and b's bottom, edge 6 all four lines of both; a missing cell is skipped.
void ApplyCurrentLineToEdge(int edge, TCTableCell* a, TCTableCell* b, const TCCellLine& line);
// A stroke is long enough when twice its squared length exceeds the cell's width or height.
int IsStrokeLongEnough(int32_t width, int32_t height, int32_t dx, int32_t dy);
