// Text range snapshots: the character attribute indexes, numbering attributes, character values
// and paragraph settings of the text between two positions, saved into plain arrays and put back
// in the same order; the move of a text range out of the document into a line list; the
// numbering heads of paragraphs; and the move of anchored frames out of the document's list.
// Every walk follows the chain of lines across linked frames.
//
// Undo records, text deletion and the table editor use these. Stateless; UI thread only.
#pragma once

#include <cstdint>
#include <vector>

class CZelDoc;
class TCCharNodeArray;
class TCFrameList;
class TCLine;
class TCLineList;
class TCPosition;

// Modes of the save-and-restore walks.
constexpr int kSnapSave = 0;
constexpr int kSnapRestore = 1;

// Each answers 1 when the walk reached the line of the to position, else 0 (at once when a
// position is invalid or the mode is neither 0 nor 1). Restoring stops early (0) when the array
// holds fewer values than the range; the lines it changed are marked for relayout.
int SaveRestoreCharAttrIndexes(const TCPosition& from, const TCPosition& to, int mode, std::vector<uint16_t>& words);
int SaveRestoreNumberingAttrs(const TCPosition& from, const TCPosition& to, int mode, std::vector<uint16_t>& words);
int SaveRestoreCharValues(const TCPosition& from, const TCPosition& to, int mode, std::vector<uint32_t>& values);
int SaveRestoreParagraphAttrs(const TCPosition& from, const TCPosition& to, int mode, std::vector<uint16_t>& attrs,
    std::vector<uint16_t>& styles, bool withStyles);
int SaveRestoreParagraphAttrIndexes(const TCPosition& from, const TCPosition& to, int mode,
    std::vector<uint16_t>& attrs);

// Moves the text between (fromLine, fromIndex) and (toLine, toIndex) into the list: the parts of
// the two end lines as copies (which those lines lose), the lines between themselves. 1 when the
// to line was reached; 0 (nothing moved) when it is not on the from line's chain.
int CopyLineRange(TCLine* fromLine, int fromIndex, TCLine* toLine, int toIndex, TCLineList* into);
// The head of every paragraph from the from position's paragraph to the to line: a copy of its
// numbering characters, or an empty line with its paragraph settings.
int CopyLinesForUndo(const TCPosition& from, const TCPosition& to, TCLineList* into);
// Puts saved heads back; the numbering engine removes and renumbers the generated text. 0 when the
// chain or the saved heads end first, or without the numbering engine (nothing changes then).
int RestoreParagraphNumbering(CZelDoc* doc, const TCPosition& from, const TCPosition& to, TCLineList* saved);
// Moves the frames of the object nodes from the document's anchored-frame list to the tail of the
// list; with remember each frame notes the id of the frame before it. 1 when one moved.
int DetachAnchoredFrames(CZelDoc* doc, const TCCharNodeArray* nodes, TCFrameList* into, bool remember);
