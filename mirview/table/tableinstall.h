// Start-up wiring of the table model: table frames get their CTable content, and the layers below
// reach tables through their service slots (cell extents, row and cell walks, cell navigation and
// continuation, the linked chart). Called once by the program's start-up.
#pragma once

void InstallTableServices();
