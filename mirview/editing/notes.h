// Footnotes and endnotes as the editing engine sees them: finding note texts and references,
// numbering new notes, renumbering the references and texts after a change, the note text line a
// new note starts with, and the jumps between a reference and its text. The note areas that hold
// footnote texts are noteareas.h; moving texts with deleted or pasted references is notetexts.h.
//
// A reference is a node of kind 2 (flags 1 footnote, 4 endnote) whose value holds the note's
// document-wide number (low half, 1-based) and, for a footnote, its number on its page (high
// half). A note text is the run of lines carrying its number; its first node is a text mark (kind
// 2, flags 2 or 8). User-interface thread only.
#pragma once

#include <cstdint>

#include <QString>

class CZelDoc;
class TCFrame;
class TCLine;
class TCPage;
class TCZelOp;
struct TCCharNode;

enum : int {
    kNoteKindFootnote = 1,
    kNoteKindEndnote = 4,
    // Text mark flags.
    kNoteMarkFootnote = 2,
    kNoteMarkEndnote = 8,
};

// Style names of the note texts; undo descriptions of the insertions.
constexpr int kFootnoteStyleString = 20240;
constexpr int kEndnoteStyleString = 20210;
// The name of a style the note and header code keeps (string id); without the satellite strings
// a fixed name of its own, so that the styles stay apart.
QString ReservedStyleName(int stringId);

// The first line of the text of note `number`: footnotes (kind 1) from the first line of the first
// body page's note area on along the chain of note areas; endnotes (kind 4) as the run of lines
// with that number nearest the document's end. Null for other kinds or when no line has the number.
TCLine* FindNoteText(CZelDoc* doc, int kind, int number);

// The smallest and largest number of the footnote references in the text of the frame with that
// id, searching the text of frames anchored in it too (text boxes and cell frames; other frames
// hold none). False, leaving the outputs alone, when there is none.
bool FrameFootnoteRefRange(CZelDoc* doc, int frameId, int* first, int* last);

// ---- nodes and lines ----
bool IsFootnoteRef(const TCCharNode& n);
bool IsEndnoteRef(const TCCharNode& n);
TCLine* NextChainLine(const TCLine* line);
TCLine* PrevChainLine(const TCLine* line);
// The last (first) line of the note text that holds the line: the run of its note number.
TCLine* GetLastNoteLine(TCLine* line);
TCLine* GetFirstNoteLine(TCLine* line);
// Adds delta to the note number of every line from `from` on along its chain (lines of number 0
// are left alone).
void ShiftNoteNumbers(TCLine* from, int delta);
// The footnote settings' spacing plus the separator's width when it is shown.
int32_t FootnoteGap(CZelDoc* doc);
int32_t EndnoteGap(CZelDoc* doc);

// The body text frame that finally holds a frame's anchor (climbing from a cell through its table
// and any frames it is anchored in), with the anchor line and index there; null when none.
TCFrame* FindBodyAnchor(CZelDoc* doc, TCFrame* frame, TCLine** anchorLine, int* anchorIndex);

// ---- numbers of new notes ----
// The number and page number a new footnote at (line, index) takes, and the first line of the
// previous footnote's text (null when none).
int FindNewFootnoteNumber(CZelDoc* doc, TCLine* line, int index, int* pageNumber, TCLine** previousText);
// The number of a new endnote at (line, index) and the line after which its text goes.
int FindNewEndnoteNumber(CZelDoc* doc, TCLine* line, int index, TCLine** after);

// ---- renumbering ----
// Gives the references from (line, index) on, up to and including endLine (null: the chain's
// end), consecutive numbers from `next` (0: the first reference's own), rewriting each note's text
// to match; page numbers restart at 1 on every page. With relayout the changed lines are marked.
void RenumberFootnotes(CZelDoc* doc, TCLine* line, TCLine* endLine, int index, int& next, int& nextPage, int relayout);
void RenumberEndnotes(CZelDoc* doc, TCLine* line, TCLine* endLine, int index, int& next, int relayout);
// Writes the number into a note text: every line's note number and the value of its text marks
// (page << 16 | number for kind 2, the number for kind 8).
void SetNoteTextNumber(int markKind, int number, int pageNumber, TCLine* first);

// ---- new note texts ----
// A note text line in the note style: the text mark and a paragraph end. endnoteFirst gives the
// paragraph the space before that the first endnote keeps for the separator.
TCLine* CreateNoteTextLine(CZelDoc* doc, int kind, int number, int pageNumber, bool endnoteFirst);
// The paragraph attribute index of the endnote style, plain or with the first endnote's space.
uint16_t EndnoteParaAtt(CZelDoc* doc, bool first);
// Inserts a footnote reference at (line, index) with the attributes of the node before it and
// sets the line's footnote flag; 1 on success.
int InsertFootnoteRefNode(CZelDoc* doc, TCLine* line, int index, int number, int pageNumber);

// ---- finding and jumping ----
// Kinds 1 and 4 find the reference of that number (from startLine or the document's first body
// line, looking into anchored frames); kinds 2 and 8 the first line of the text (index 0).
int FindNotePosition(TCZelOp& op, int kind, int number, TCLine** line, int* index, TCLine* startLine);
// Puts a text caret at the note position and shows it; 1 when placed.
int GoToNote(TCZelOp& op, int kind, int number);
// From a reference to its text or from a text mark to its reference.
int JumpFromNoteNode(TCZelOp& op, TCLine* line, int index);
// The cancel command's jump: from note text to the reference, or from a reference at or just
// before the caret to its text. 1 when it jumped.
int JumpNoteAndReference(TCZelOp& op);
