// Start-up wiring of the table manager's service slots; called once by the table model's own.
#pragma once

class TCFrame;

void InstallTableManagerServices();
// Row index over the table chain and cell index in the row of a cell frame's cell.
bool CellAddressOf(TCFrame* cellFrame, int& row, int& cell);
