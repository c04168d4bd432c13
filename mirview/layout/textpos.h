// Small services over lines and text positions shared by the reflow drivers, the typesetter, the
// caret's word moves and the spell checker: the next line with nodes, the node before a position,
// word boundaries, trimming a range to its text, the nodes that stay at a line end when a line
// breaks, and the spelling mark on the letters of a word.
//
// User-interface thread only.
#pragma once

#include <cstdint>

class CZelDoc;
class TCCaret;
class TCCharNodeArray;
class TCFrame;
class TCLine;
class TCPosition;
struct TCCharNode;

// Internal errors: a range walk met a line without nodes, or an index beyond them.
constexpr int kTrimStartEmptyLineError = 1603;
constexpr int kTrimEndEmptyLineError = 1604;
constexpr int kWordStartEmptyLineError = 1605;
constexpr int kWordStartIndexError = 1606;

// The background spell check's mark: bit 31 of a character's value.
constexpr uint32_t kSpellCheckMark = 0x80000000u;

// Letters that take the spelling mark: Hangul syllables and compatibility letters, A-Z, a-z.
bool IsSpellMarkLetter(uint16_t code);

TCLine* FindNextNonEmptyLine(TCLine* line);
TCLine* FindPrevNonEmptyLine(TCLine* line);
TCCharNode* GetNodeAtPosition(TCPosition& position, bool move);
int TrimRangeStartToText(TCPosition& start, const TCPosition& end);
int TrimRangeEndToText(const TCPosition& start, TCPosition& end);
int ExtendToWordStart(TCPosition& position, const TCPosition& end);
bool MoveToPrevWordBoundary(TCPosition& position);
bool MoveToNextWordBoundary(TCPosition& position);
int SkipMarkRunBackward(const TCCharNodeArray* nodes, int index);
int SkipMarkRunForward(const TCCharNodeArray* nodes, int index);
int CountNodesToKeepAtBreak(CZelDoc* doc, TCFrame* frame, const TCCharNodeArray* nodes, int index, bool numbering);
int SetSpellMarkOnWord(TCLine* line, int index, TCLine* endLine, int endIndex, bool mark);
int SetSpellMarkBeforeCaret(TCCaret* caret, bool mark, int count);
