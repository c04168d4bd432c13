// Document order of two text positions, for selection painting, caret moves, deletion and
// dragging. User-interface thread only.
#pragma once

class TCLine;

// Puts (line1, index1) before (line2, index2) in document order, exchanging both pairs when they
// stand the other way; true when it exchanged them. Within one frame a line that is not laid out
// counts as after every laid-out line; across frames the page numbers decide, then the order of
// the page's body or note lists, then the pieces of a continued table cell. Positions that cannot
// be compared are left alone.
bool OrderPositions(TCLine*& line1, int& index1, TCLine*& line2, int& index2);
// Orders the two lines of a block selection (indexes not involved).
void OrderRange(TCLine*& line1, TCLine*& line2);
