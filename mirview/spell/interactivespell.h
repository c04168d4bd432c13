// The interactive spelling check of a document window: from the caret (or the start of a block)
// to the end of its text, paragraph by paragraph and into table cells, each run of plain text goes
// to the checker, whose dialog offers corrections; an accepted correction replaces the characters
// it names (line breaks count as CR LF in the text sent) as one undo step, and the run is checked
// again.
//
// User-interface thread only.
#pragma once

#include <memory>

#include <QString>

#include "spell/rangetext.h"
#include "spell/spellengine.h"

class TCZelOp;

// Messages of the check.
inline constexpr int kSpellNoCheckerMessage = 9701;
inline constexpr int kSpellDoneMessage = 9741;
inline constexpr int kSpellExtendedDoneMessage = 9742;
// The undo action a correction is grouped under.
inline constexpr int kSpellCorrectionAction = 4600;

class TCSpell {
public:
    TCSpell() = default;
    ~TCSpell();
    TCSpell(const TCSpell&) = delete;
    TCSpell& operator=(const TCSpell&) = delete;

    // Creates and starts the checker once (mode 1 ordinary, 3 extended); message 9701 when it
    // does not start and reporting is asked.
    bool CreateChecker(bool report, int mode);
    // Checks from the caret to the end of its text; false when there is no checker or the user
    // cancelled.
    bool CheckSelection(TCZelOp& op, int mode);
    // Applies the correction the user accepted to the run being checked; false when there is
    // none (the check then ends).
    bool ApplyCorrection(int mode);
    // The user dictionary of this user is deleted; true when there was one.
    static bool RemoveUserDicTemp();
    // A Latin letter, or under the Korean interface a Hangul letter.
    static bool HasCheckableLetters(const QString& text);

private:
    TCRangeText m_text;
    std::unique_ptr<SpellCheckerDriver> m_checker;
    int m_started = 0;
};
