// Finding footnote and endnote texts and the footnote references a frame's text holds: the
// questions the model and the typesetter ask of the note machinery through the model's hooks.
// User-interface thread only.
#pragma once

class CZelDoc;
class TCLine;

enum : int {
    kNoteKindFootnote = 1,
    kNoteKindEndnote = 4,
};

// The first line of the text of note `number`: footnotes (kind 1) from the first line of the first
// body page's note area on along the chain of note areas; endnotes (kind 4) as the run of lines
// with that number nearest the document's end. Null for other kinds or when no line has the number.
TCLine* FindNoteText(CZelDoc* doc, int kind, int number);

// The smallest and largest number of the footnote references in the text of the frame with that
// id, searching the text of frames anchored in it too (text boxes and cell frames; other frames
// hold none). False, leaving the outputs alone, when there is none.
bool FrameFootnoteRefRange(CZelDoc* doc, int frameId, int* first, int* last);
