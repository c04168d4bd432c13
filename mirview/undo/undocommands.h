// The view's Edit Undo (57643) and Edit Redo (57644) commands: the command bodies and their
// enable tests, on the view's operation object. The view routes the two command ids here.
#pragma once

class TCZelOp;

// Replays as many steps as the user picked in the button's drop-down list (at least one); a
// failed replay empties both stacks. 1 when every replay succeeded.
int RunEditUndo(TCZelOp* op);
int RunEditRedo(TCZelOp* op);
// The document is not read-only and a step can be replayed.
bool CanRunEditUndo(const TCZelOp* op);
bool CanRunEditRedo(const TCZelOp* op);
