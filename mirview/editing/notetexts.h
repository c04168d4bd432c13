// Note texts follow their references: when text holding references is deleted the texts leave
// the note areas and the endnote run (kept in lists when the deletion can be undone); when text
// with references is pasted or put back the texts go in where the new reference order puts them.
// Lists of taken-out texts keep the numbers the texts had; lists to insert number from 1.
// User-interface thread only.
#pragma once

#include <cstdint>

class CZelDoc;
class TCCharNodeArray;
class TCLine;
class TCLineList;
class TCPage;
class TCZelOp;

// Takes out the texts of the footnote and endnote references among the removed nodes, in order;
// with a list of the kind the lines are kept there (with the numbers they had), else destroyed.
// The first footnote value (number and page number) and the first endnote number go out where
// they were 0; the array is emptied.
void ExtractNotesOfNodes(CZelDoc* doc, TCCharNodeArray* nodes, uint32_t& firstFootnote, uint32_t& lastFootnote,
                         int& firstEndnote, TCLineList* footnotes, TCLineList* endnotes);
// The same for the references of deleted frames: texts in ascending order into the lists, the
// references after each run of numbers renumbered.
void ExtractNotesOfRemovedFrames(TCZelOp& op, TCPage* page, TCCharNodeArray* refs, TCLineList* footnotes,
                                 TCLineList* endnotes);

// Pasted texts numbered 1..k for references pasted at (line, index): (page << 16) | number of the
// first pasted footnote, 0 when the line is not anchored in body text.
uint32_t InsertPastedFootnoteTexts(CZelDoc* doc, TCLine* line, int index, TCLineList* texts);
int InsertPastedEndnoteTexts(CZelDoc* doc, TCLine* line, int index, TCLineList* texts);

// Texts taken out with their references put back at the numbers they had, before the references
// return (undo of a deletion): a note area is made for the line's body frame when needed.
void RestoreNoteTexts(CZelDoc* doc, TCLine* at, TCLineList* footnotes, TCLineList* endnotes);

// Gives every reference of the kind, from the document's start, consecutive numbers from 1 and
// the texts their numbers (page numbers restart on every page).
void RenumberAllFootnotes(CZelDoc* doc);
void RenumberAllEndnotes(CZelDoc* doc);
// Lays out again the text boxes anchored in body text that a renumbering left waiting (their
// references' numbers changed); the deferred layout walks the body text only.
void LayOutRenumberedBoxes(CZelDoc* doc);
