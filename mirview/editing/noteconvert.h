// Converting notes between footnotes and endnotes (the view's command 5233): the note whose text
// holds the caret, or a selected run of note texts, becomes a note of the other kind with the
// same text and reference place. The conversion cannot be undone: it clears both undo stacks.
// User-interface thread only.
#pragma once

class TCLine;
class TCZelOp;

// 1 when notes were converted, 0 when refused (web layout, read-only, caret not in note text).
int ConvertNotes(TCZelOp& op);
// 2 for footnote text, 8 for endnote text, 0 otherwise; the note's number goes out.
int GetNoteTextKind(TCLine* line, int* number);
// The id of the frame that holds the reference (its body frame for a reference in a cell or box).
int ConvertFootnoteToEndnote(TCZelOp& op, int n);
int ConvertEndnoteToFootnote(TCZelOp& op, int n);
