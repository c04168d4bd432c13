// Marked text positions: a run of characters whose attributes carry mark flags is laid out as two
// stacked groups, so the caret must not stop inside it and edits treat it as a unit. These tests
// and moves read the mark byte (26) of each node's character attribute: bit 0 the run's main part,
// bit 1 a continuation node, bit 2 the run's first node (head), bit 3 its last node (tail). A node
// whose attribute index lies outside the table has no attribute and is not marked.
//
// Positions cross line ends along the text chain (linked frames too). User-interface thread only.
#pragma once

class CZelDoc;
class TCLine;
class TCPosition;

// Bit 2 of byte 16 of the attribute of the node at the index (the caret-skip mark); 0 without a
// node or attribute.
int IsCharAttrFlagged(CZelDoc* doc, const TCLine* line, int index);
// 0 when the node is not marked, 1 when it is the main part, 2 a continuation; head and tail get
// bits 2 and 3. Index -1 means the last node of the previous line of the chain, an index at or
// past the count the first node of the next line; no such node gives 0.
int GetMarkState(CZelDoc* doc, const TCLine* line, int index, int* head = nullptr, int* tail = nullptr);
// 1 when the node before the index and the node at it are both marked, the one before is not a
// tail and the one at the index is not a head.
int IsInsideMarkedText(CZelDoc* doc, const TCLine* line, int index);
// Moves the position forward past the marked run it is in: to the first unmarked node, or just
// after a tail. 0 when the chain ended first (the position is then unchanged).
int SkipMarkedText(CZelDoc* doc, TCPosition& position);
// Moves the position back to the head of the marked run the node at it belongs to; a position
// outside marked text stays. 1, or 0 without a line.
int FindMarkStart(CZelDoc* doc, TCPosition& position);
// Moves the position to the start of the marked text around it (forward, to its end, when the
// node's attribute has placement code 2). 1 when the position moved.
int FindMarkBoundary(CZelDoc* doc, TCPosition& position);
