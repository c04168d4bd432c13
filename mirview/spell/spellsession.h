// The program-wide spelling state: the background session (the word checker that marks misspelt
// words in the lines on screen and while typing), the two switches that turn the background check
// and the typing-time marks on, and the line walk that sets and clears the marks
// (`CheckLineSpelling`), with the collection of the characters and words before the caret that
// the typing-time check, quick correction and conversions share.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "spell/spellengine.h"

class TCCaret;
class TCLine;

// The background word checker: one driver, opened in mode 1.
class TCSpellSession {
public:
    TCSpellSession() = default;
    ~TCSpellSession() { Close(); }
    TCSpellSession(const TCSpellSession&) = delete;
    TCSpellSession& operator=(const TCSpellSession&) = delete;

    // Creates and starts the checker once; the start result (1 started).
    int Open();
    bool IsStarted() const { return m_started == 1; }
    // True (correct) when not started, for an empty word and for a word without a checkable
    // letter (Latin letters; Hangul under the Korean interface); else the checker's answer.
    bool CheckWord(const QString& word);
    void Close();

private:
    std::unique_ptr<SpellCheckerDriver> m_driver;
    int m_started = 0;
};

struct TCSpellingOptions {
    // The idle-time check of the lines on screen (the quick-correction table's fourth option).
    bool background = true;
    // Misspelt words are marked as they are typed.
    bool markWhileTyping = true;
};
TCSpellingOptions& SpellingOptions();

// The background session while background spelling is on; null otherwise.
TCSpellSession* BackgroundSpellSession();
// Switches background spelling on (creating and opening the session; when it does not start the
// switch goes back off) or off (closing and deleting it). The switch as it ends up.
bool EnableBackgroundSpelling(bool on);

// The user interface is Korean: Hangul words are checked too.
bool SpellUiIsKorean();

// Checks the words of the lines from `line` to `lastLine` (across linked frames) and sets or
// clears their spelling marks; every walked line is marked checked. 1 when a mark changed.
int CheckLineSpelling(TCLine* line, TCLine* lastLine);

// The characters before the caret, nearest first: codes and the low 15 bits of each value's high
// half; the start of the run in outLine/outIndex. -1 when the caret or the text does not allow
// it, -2 when more than `maximum` would be collected (maximum > 0).
int CollectCharsBeforeCaret(TCCaret* caret, std::vector<uint16_t>& codes, std::vector<uint16_t>& secondCodes,
    TCLine*& outLine, int& outIndex, int maximum, bool stopAtParagraph, bool sameClass);
// The words before a text caret, blanks included, up to the words-th blank.
int CollectWordsBeforeCaret(TCCaret* caret, std::vector<uint16_t>& codes, std::vector<uint16_t>& secondCodes,
    TCLine*& outLine, int& outIndex, int maximum, int words);
