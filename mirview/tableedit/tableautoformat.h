// Refitting a whole table chain, as the automation's arrange step and the automatic format ask.
#pragma once

class CTable;
class CZelDoc;
class TCTableManager;

// Every cell of every piece of the table's chain, in order, has its height fitted to its content;
// the table is redrawn. Nothing without the manager's document.
void FitWholeChain(TCTableManager& manager, CTable* table);
// The automatic format of the current table (no format step of its own), then the whole chain
// refitted, under the wait cursor and with the caret hidden while it stands in a cell. Without
// the caret in a cell of the current table and without a block, nothing is refitted.
void ApplyAutoFormat(TCTableManager& manager, CZelDoc* doc);
