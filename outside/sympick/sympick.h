// SymPick_U: the character-map window the view opens for its command 7005. The program loads the
// library by file name and calls its one entry point with the view's window, the command to send
// back and a way to send it; a chosen character goes to the view as that command with the
// character's code as its value. The window stays open (one per program) until it is closed.
#pragma once

#include <cstdint>

class QWidget;

// Sends `command` with `value` to `target` (the caller's view).
using SymPickPost = void (*)(void* target, unsigned command, intptr_t value);

// Shows the window over the owner: 1 when it is shown, 0 when it cannot be made (no owner, no
// way to send the choice back).
extern "C" __attribute__((visibility("default"))) int CreateSymPickWindow(QWidget* owner, unsigned command,
                                                                         SymPickPost post, void* target);
