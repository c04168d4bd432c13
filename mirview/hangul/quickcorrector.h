// TCQuickCorrector: quick correction at the caret while the user types. The word pass replaces a
// known misspelling before the caret from the correction table; the end-of-word pass turns a word
// typed in the wrong keyboard mode into the other mode's reading (helped by the postposition list)
// and switches the mode. One corrector for the program, created on the first use of the
// selection's Hangul/English conversion (or by the options); until then typing runs no quick
// correction. User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "hangul/qcorrect.h"

class TCCaret;
class TCLine;
class TCZelOp;

// The English word check quick correction asks (the spelling engine installs it). Unset, every
// word counts as English.
std::function<bool(const QString& word)>& EnglishWordCheck();

// The background-spelling option of the stored correction table (its defaults when there is none
// or it cannot be read), without making the corrector: the program starts with it.
bool StoredBackgroundSpelling();

class TCQuickCorrector {
public:
    // Loads the table (the user's, else the program's defaults) and the postposition list.
    bool Init();
    bool Load();
    bool Save();
    void StartEnglishCheck();
    void StopEnglishCheck() { m_ready = false; }
    bool IsEnglishWord(const QString& word) const;
    bool SplitJosaEnglishWord(std::string& word, int& index) const;

    bool CorrectWordBeforeCaret(TCZelOp& op);
    bool ConvertWordBeforeCaret(TCZelOp& op, bool toggle);

    TCQCRT& Table() { return m_table; }
    TCJosaArray& Postpositions() { return m_josa; }
    // 1 when a replacement lays the text out itself (commands), 0 while typing.
    int m_relayout = 0;
    // Set before the selection conversion switches the mode itself; the mode-change handler reads
    // and clears it.
    bool m_skipNextModeChange = false;

    // The characters before the caret in reading order with their keystroke records, through the
    // caret's collection service: back to the words-th blank (the word pass), or with words 0 the
    // one word of one script (the end-of-word pass); at most max. The line and index of the first;
    // false when there are none or more than max.
    static bool CollectForPass(TCCaret& caret, int max, int words, QString& text, std::vector<uint16_t>& records,
        TCLine*& firstLine, int& firstIndex);
    // The characters before any place of the text back to a blank (the word stops at the
    // paragraph's start): the selection conversion walks a block word by word.
    static bool CollectBefore(TCLine* line, int index, int max, QString& text, std::vector<uint16_t>& records,
        TCLine*& firstLine, int& firstIndex);
    // Replaces count characters from (line, index) by text, keeping their attributes; the caret
    // ends after the text and `after` more characters. With layout false the text is not laid out
    // again and the caret stays (the caller lays out once for many replacements).
    bool ReplaceCollectedText(TCZelOp& op, TCLine* line, int index, int count, const QString& text, int after,
        bool layout = true);

private:
    TCQCRT m_table;
    TCJosaArray m_josa;
    bool m_ready = false;
};

// hanconv's conversion as the application binds it (empty without it: nothing converts).
QString ConvertThroughHanconv(const QString& text, const uint16_t* records);

// The program's corrector (null until created) and its creation.
TCQuickCorrector* QuickCorrector();
TCQuickCorrector& EnsureQuickCorrector();
void ReleaseQuickCorrector();
// Tests: puts a corrector in place (null: none) and hands back the one that was there.
std::unique_ptr<TCQuickCorrector> ExchangeQuickCorrector(std::unique_ptr<TCQuickCorrector> corrector);
// The table's file: the user's in the configuration folder; the defaults in the data folder.
QString UserCorrectionTablePath();
QString DefaultCorrectionTablePath();
QString PostpositionListPath();
