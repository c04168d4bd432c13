// Pasting a clip into a document at the caret (the services of the clip that remap it onto the
// target are TCClipData's). User-interface thread only.
#pragma once

#include <QString>

class TCCaret;
struct TCClipData;

// Pastes a text clip at the caret (a block is deleted first): its references are remapped onto
// the caret's document, the lines spliced in, note texts put in their places and one undo step
// recorded. The clip's text is used up. pasteOption 2 gives the text the caret's formatting.
// 1 on success, 0 when nothing was pasted.
int PasteClipAtCaret(TCCaret& caret, TCClipData& clip, int pasteOption = 0);
// Pastes the clipboard: a working copy of this program's clip, else the clip read from the
// private format. A clip that cannot be read leaves the document untouched and gives the
// archive message in error. 1 when pasted.
int PasteClipboard(TCCaret& caret, int pasteOption, QString* error);
