// A1 cell names for formulas and dialogs: column letters in bijective base 26 (A … Z, AA …, ZZ,
// AAA …) followed by the 1-based row number.
#pragma once

#include <QString>

// Letters of a 0-based column (empty for a negative one).
QString ColumnLetters(int column);
// The name of any 0-based column and row ("B3" for column 1, row 2); empty for negatives.
QString CellNameFromColumnRow(int column, int row);
// Reads a name into a 0-based column and row; false unless it is letters A-Z (either case)
// followed by a row number of 1 or more.
bool ParseA1(const QString& text, int& column, int& row);

class CZelDoc;
class TCTableCell;
// Puts the text at the start of the cell (in the character attribute of its first character),
// without undo; the caret goes behind it and the document is marked modified. 1 when done.
int InsertCellText(CZelDoc* doc, TCTableCell* cell, const QString& text);
