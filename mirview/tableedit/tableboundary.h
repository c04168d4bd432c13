// Where the pieces of a table continued over pages meet in the text: the caret never stops
// between two pieces' anchors, and a line that only carries the next piece's anchor belongs to
// the table. Also the relayout of a line whose table got room after a deletion.
#pragma once

class CZelDoc;
class TCFrame;
class TCLine;
class TCPage;
class TCPosition;

// Both are table frames of one table id.
int IsSameTable(const TCFrame* a, const TCFrame* b);
// The position lies between the anchors of two pieces of one table.
int IsAtTableBoundary(CZelDoc* doc, TCLine* line, int index);
// The table frame whose anchor ends line when next begins with an anchor of the same table.
TCFrame* IsTableContinuedAcrossLines(CZelDoc* doc, TCLine* line, TCLine* next);
// The second of the first two consecutive anchors of one table in the line; else the next
// non-empty line's table when it continues the line's last anchor; else null.
TCFrame* FindContinuedTableInLine(CZelDoc* doc, TCLine* line);
TCLine* FirstLineOfTableRun(CZelDoc* doc, TCLine* line);
TCLine* SkipTableLines(CZelDoc* doc, TCLine* line);
// The table frame's anchor, moved past the anchors of its own later pieces right after it in
// body text; 1 when found.
int FindTableAnchorEnd(CZelDoc* doc, TCPage* page, TCFrame* tableFrame, int tableId, TCPosition& out);
// After text was removed: a line ending with a table anchor whose table has a piece to pull back
// is composed again. 1 when it was.
int RelayoutShrunkTableLine(CZelDoc* doc, TCLine* line);
// Start-up: the boundary tests for the caret, the hit tests and the frame geometry.
void InstallTableBoundaryServices();
