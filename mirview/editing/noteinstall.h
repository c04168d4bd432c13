// Installs the note, note-area, header and footer routines into the slots of the layout, the
// editing primitives, undo, input and the model. Called once at start-up.
#pragma once

void InstallNoteServices();
