// Fields and a text block: whether a block holds whole fields, and moving a position out of a
// field. Used by deleting and typing at the caret. User-interface thread only.
#pragma once

class TCCaret;
class TCPosition;

// For a text block: as many field start marks as end marks in its selected part (a column block
// counts each line's column range). Anything else: true.
bool SelectionHasWholeFields(const TCCaret& caret);
// A position just after a field start moves before it; one inside a field's result or after its end
// mark moves past the following field nodes (across lines). False when nothing moved.
bool MovePositionOutOfField(TCPosition& position);
