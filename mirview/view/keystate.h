// Whether Caps Lock and Num Lock are on, for the status bar. Read from the X keyboard extension
// of the display the program runs on; without an X display (offscreen, Wayland) neither is known
// and both read as off. User-interface thread only.
#pragma once

enum class KeyLock { Caps, Num };

bool KeyLockOn(KeyLock lock);
