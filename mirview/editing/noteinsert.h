// The commands that insert a footnote or an endnote at the caret. Each answers the id of the
// frame that holds the new note's text, 0 when refused. User-interface thread only.
#pragma once

class TCZelOp;

// Program options of notes.
struct TCNoteOptions {
    // Notes may be inserted in table cells (their numbers follow the table's place in the text).
    bool notesInTableCells = true;
};
TCNoteOptions& NoteOptions();

// 1 when the caret is a text caret in body text or a table cell, outside any note text.
int CanInsertFootnote(TCZelOp& op);
int InsertFootnote(TCZelOp& op);
int InsertEndnote(TCZelOp& op);
