// Splicing a list of lines into the text at a position: the one step that inserting text at the
// caret and putting a cut range back (undo) share. A single line that does not end a paragraph
// (nor with a field or object mark) merges into the line at the position; otherwise the line is
// split there and the new lines go between its halves. The caller lays the text out.
//
// UI thread only.
#pragma once

class CZelDoc;
class TCLine;
class TCLineList;

// Internal errors: a single new line without nodes; a line shorter than the position.
constexpr int kSpliceEmptyLineError = 1207;
constexpr int kSpliceShortLineError = 1208;

// Splices the lines of `lines` (which end up empty) in at (line, index). Without keepParagraph
// every new line takes the paragraph values of `line`; with it they keep their own. endLine and
// endIndex get the place right after the inserted text. 1 on success; 0 (after the internal
// error) when nothing was inserted.
int SpliceLines(CZelDoc* doc, TCLine* line, int index, TCLineList* lines, bool keepParagraph, TCLine*& endLine,
    int& endIndex);
