// Text put in front of what a table cell holds, for the automation clients that fill tables:
// every UTF-16 unit becomes one plain character node, as typed.
#pragma once

#include <QString>

class CZelDoc;
class TCTableCell;
class TCZelOp;

// The most a line's node array holds: its counts are 16-bit.
constexpr int kMaxLineNodes = 0xFFFF;

// Inserts the text at the start of the cell's first line, each unit a kind-0 node carrying the
// character attribute of the line's first node (0 for an empty line), with a typing undo record;
// the cell's lines are laid out again, the caret (of op, when given) stands after the text and the
// document is marked modified. An empty text inserts nothing and answers true. False, nothing
// changed, without a cell frame or line, or when the line could not hold the text.
bool InsertTextAtCellStart(CZelDoc* doc, TCZelOp* op, TCTableCell* cell, const QString& text);
