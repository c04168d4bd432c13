// Spelling marks while typing: the word the user finishes, and the word the caret leaves after
// typing in it, are checked with the background session and their letters marked or unmarked.
// A word here is a run of Hangul letters or of Latin letters that no line-break opportunity cuts;
// it goes on across wrapped lines of one paragraph. These work on the caret from outside it (the
// caret calls them through EditingServices()).
//
// User-interface thread only.
#pragma once

class TCCaret;
class TCLine;

// Typing-time marks are on and the background checker is open.
bool TypingSpellActive();

// The word before the caret (after a word end was typed); true when a mark changed.
bool CheckWordBeforeCaret(TCCaret& caret);
// The word around the caret; true when a mark changed.
bool CheckWordAtCaret(TCCaret& caret);
// The start and end of the word around (line, index); the end's line is null when the chain ends.
TCLine* FindSpellWordStart(TCLine* line, int& index);
TCLine* FindSpellWordEnd(TCLine* line, int& index);
// The check typing left pending, before the caret moves away.
void FlushPendingReflow(TCCaret& caret);

// Fills EditingServices() flushPendingSpelling, checkWordBeforeCaret and spellWhileTyping.
void InstallTypingSpelling();
