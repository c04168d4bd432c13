// The idle-time spelling check of the lines on screen (or of the caret's text box), and the reset
// that marks every line of a document unchecked. User-interface thread only.
#pragma once

class TCZelOp;

// One idle call's share: the unchecked paragraphs of the visible pages, or of the text chain of
// the caret's frame when the caret is in a text frame other than body text; stops as soon as user
// input waits. True when a mark changed.
bool CheckSpellingInBackground(TCZelOp& op);

// Clears the spell-checked bit of every line of the document's text frames (body pages, then the
// anchored frames) and marks the lines for layout. False when a text-bearing frame has no lines.
bool CheckAllFrames(TCZelOp& op);
