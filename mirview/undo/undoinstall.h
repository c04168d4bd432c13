// Start-up wiring of the undo subsystem: the edit primitives' undo and text-range hooks, and the
// removal of scratch files that ended processes left behind. Called once at start-up.
#pragma once

void InstallUndoServices();
