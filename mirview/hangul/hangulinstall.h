// Joins Korean input to the editing services: the built-in keyboard takes the caret's characters
// while it is the chosen input method and Hangul mode is on, its reset and the input method's
// completion are installed for the caret, the view and undo. Called once at start-up.
#pragma once

void InstallKoreanInput();
