// What the caret methods share with the selection methods and the tests.
#pragma once

#include <cstdint>

#include <QString>

class CZelDoc;
class CZelView;
class TCCaret;
class TCFrame;

// The caret to a line (from 1) and column (from 1) of a frame's text: a column past the line's end
// stands before a paragraph end; followingLine sends it past a continued line's end into the next
// line. False when the frame has no such line.
bool PlaceCaretByColumn(CZelView* view, TCFrame* frame, int32_t lineNumber, int column, bool followingLine);
// The text from the anchor to the caret of a text block (line breaks as line feeds, the last
// line's left out; the text of frames that lines stand for first). The walk ends with the anchor's
// text chain. A bare caret gives what lies between its two indexes on its one line, else nothing.
QString SelectedTextOf(CZelDoc* doc, const TCCaret& caret);
// The paragraphs of a text block (at least 1), or of the whole body text and the anchored frames.
int ParagraphCountOf(CZelDoc* doc, const TCCaret& caret);
