/*
 * Finds the run of same-class letters around a caret position, gathers its text across wrapped
 * lines, has the background session judge it, and sets or clears the mark on those letters. The
 * caret's m_typingWord says a check is pending: both check functions clear it, and
 * FlushPendingReflow works only while it is set. The caret reaches these functions through the
 * slots that InstallTypingSpelling fills, so that must run first.
 */
#include "spell/typingspell.h"

#include <algorithm>
#include <vector>

#include "caret/caret.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "layout/invalidate.h"
#include "layout/textpos.h"
#include "model/line.h"
#include "model/linelist.h"
#include "spell/spellsession.h"

namespace {

constexpr int kMaxWordBeforeCaret = 100;
constexpr int kMaxWordAtCaret = 250;
// Bounds the walks along the line chain, so a chain that loops back on itself cannot hang the
// program.
constexpr int kWalkGuard = 10000000;

int NodeCount(const TCLine* line) { return line && line->GetNodes() ? line->GetNodes()->GetSize() : 0; }
TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

// 1 Hangul, 2 Latin, 0 neither: a word is a run of one class.
int LetterClass(const TCCharNode* n)
{
    if (!n || n->kind != 0 || TCCharNode::IsWordBreak(n, false))
        return 0;
    const char16_t c = char16_t(n->value & 0xFFFF);
    return IsHangulSpellLetter(c) ? 1 : IsLatinSpellLetter(c) ? 2 : 0;
}

const TCCharNode* NodeAt(TCLine* line, int index)
{
    // Callers rely on the range test: they pass index - 1 at a line's start and count - 1 for an
    // empty line. The -1 gives null, which LetterClass turns into 0, the end of a word.
    return index >= 0 && index < NodeCount(line) ? line->GetCharNode(uint16_t(index)) : nullptr;
}

// The text from (line, index) to (endLine, endIndex); false when longer than the limit.
bool WordText(TCLine* line, int index, TCLine* endLine, int endIndex, int limit, QString& out)
{
    out.clear();
    // Only the first line starts at `index`; later ones start at 0. From (A, 3) to (B, 2) this
    // takes A's nodes from 3 on, then B's nodes 0 and 1.
    for (int guard = 0; line && guard < kWalkGuard; ++guard, line = NextLine(line), index = 0) {
        const int stop = line == endLine ? std::min(endIndex, NodeCount(line)) : NodeCount(line);
        for (int i = index; i < stop; ++i) {
            // Exactly `limit` letters still pass. One more fails and leaves a cut-off text in
            // `out`, which the callers then ignore.
            if (int(out.size()) >= limit)
                return false;
            out.append(QChar(char16_t(line->GetCharNode(uint16_t(i))->value & 0xFFFF)));
        }
        if (line == endLine)
            break;
    }
    return true;
}

bool MarkWord(TCLine* line, int index, TCLine* endLine, int endIndex, const QString& word)
{
    TCSpellSession* session = BackgroundSpellSession();
    // A single letter is never looked up. It counts as right, as does any word without a session,
    // so an old mark on it is cleared.
    const bool wrong = session && word.size() > 1 && !session->CheckWord(word);
    return SetSpellMarkOnWord(line, index, endLine, endIndex, wrong) != 0;
}

} // namespace

bool TypingSpellActive()
{
    TCSpellSession* session = BackgroundSpellSession();
    // Typing never waits for the dictionaries to load.
    return SpellingOptions().markWhileTyping && session && session->IsStarted() && SpellDictionaries::Get().Ready();
}

TCLine* FindSpellWordStart(TCLine* line, int& index)
{
    if (!line)
        return nullptr;
    index = std::clamp(index, 0, NodeCount(line));
    // A caret at the start of a wrapped line also touches the word ending the line above, so the
    // search begins there, unless that line ends in a word break.
    if (index == 0 && !line->IsParagraphFirst()) {
        TCLine* prev = PrevLine(line);
        const TCCharNode* last = prev ? NodeAt(prev, NodeCount(prev) - 1) : nullptr;
        if (prev && last && !TCCharNode::IsWordBreak(last, false)) {
            line = prev;
            index = NodeCount(prev);
        }
    }
    // The letter before the position sets the class to follow. In "한글ab" from index 4 the class is
    // Latin, and the walk stops at index 2, where the node before is Hangul.
    const int wordClass = LetterClass(NodeAt(line, index - 1));
    if (!wordClass)
        return line;
    for (int guard = 0; guard < kWalkGuard; ++guard) {
        if (index == 0) {
            if (line->IsParagraphFirst())
                break;
            TCLine* prev = PrevLine(line);
            // An empty previous line has class 0 and stops here too, so index - 1 is valid after
            // the move.
            if (!prev || LetterClass(NodeAt(prev, NodeCount(prev) - 1)) != wordClass)
                break;
            line = prev;
            index = NodeCount(prev);
        }
        if (LetterClass(NodeAt(line, index - 1)) != wordClass)
            break;
        --index;
    }
    return line;
}

TCLine* FindSpellWordEnd(TCLine* line, int& index)
{
    if (!line)
        return nullptr;
    index = std::clamp(index, 0, NodeCount(line));
    int wordClass = LetterClass(NodeAt(line, index));
    // At the end of a wrapped line the word may begin on the next one. The position moves there
    // only if that line starts with a letter.
    if (!wordClass && index == NodeCount(line) && !line->IsParagraphLast()) {
        TCLine* next = NextLine(line);
        if (!next)
            return nullptr;
        wordClass = LetterClass(NodeAt(next, 0));
        if (wordClass) {
            line = next;
            index = 0;
        }
    }
    if (!wordClass)
        return line;
    for (int guard = 0; guard < kWalkGuard; ++guard) {
        if (index == NodeCount(line)) {
            if (line->IsParagraphLast())
                break;
            TCLine* next = NextLine(line);
            // Inside a word the end of the chain still gives a usable end, unlike the null above,
            // where no word had been found yet.
            if (!next)
                return line;
            // Tested before moving, so a word that fills its line ends at (line, count) and not at
            // (next, 0).
            if (LetterClass(NodeAt(next, 0)) != wordClass)
                break;
            line = next;
            index = 0;
        }
        if (LetterClass(NodeAt(line, index)) != wordClass)
            break;
        ++index;
    }
    return line;
}

bool CheckWordBeforeCaret(TCCaret& caret)
{
    if (!TypingSpellActive())
        return false;
    std::vector<uint16_t> codes, second;
    TCLine* startLine = nullptr;
    int startIndex = 0;
    const int n = CollectCharsBeforeCaret(&caret, codes, second, startLine, startIndex, 0, false, true);
    caret.m_typingWord = 0;
    bool changed = false;
    // One letter is no word to look up, so its mark is just cleared. With no letters, or more than
    // 100, the marks stay as they are.
    if (n == 1) {
        changed = SetSpellMarkOnWord(startLine, startIndex, startLine, startIndex + 1, false) != 0;
    } else if (n > 1 && n <= kMaxWordBeforeCaret) {
        QString word;
        // The codes come nearest the caret first, so they are read backwards to spell the word.
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            word.append(QChar(char16_t(*it)));
        // The mark stops at the first node that is not a letter: the blank typed after the word.
        changed = MarkWord(startLine, startIndex, caret.m_line, caret.m_index, word);
    }
    // Typing in the middle of a word: the rest of it after the caret.
    int endIndex = caret.m_index;
    TCLine* endLine = FindSpellWordEnd(caret.m_line, endIndex);
    if (endLine && !(endLine == caret.m_line && endIndex == caret.m_index)) {
        QString rest;
        // MarkWord stands left of the ||, so it runs even when the first part has already changed
        // a mark.
        if (WordText(caret.m_line, caret.m_index, endLine, endIndex, kMaxWordAtCaret, rest) && !rest.isEmpty())
            changed = MarkWord(caret.m_line, caret.m_index, endLine, endIndex, rest) || changed;
    }
    return changed;
}

bool CheckWordAtCaret(TCCaret& caret)
{
    if (!TypingSpellActive())
        return false;
    caret.m_typingWord = 0;
    if (!caret.m_line)
        return false;
    int startIndex = caret.m_index;
    TCLine* startLine = FindSpellWordStart(caret.m_line, startIndex);
    int endIndex = caret.m_index;
    TCLine* endLine = FindSpellWordEnd(caret.m_line, endIndex);
    // Equal start and end mean that the caret touches no letter.
    if (!startLine || !endLine || (startLine == endLine && startIndex == endIndex))
        return false;
    if (startLine == endLine && endIndex == startIndex + 1)
        return SetSpellMarkOnWord(startLine, startIndex, endLine, endIndex, false) != 0;
    QString word;
    // A run above 250 letters keeps the marks it has.
    if (!WordText(startLine, startIndex, endLine, endIndex, kMaxWordAtCaret, word) || word.isEmpty())
        return false;
    return MarkWord(startLine, startIndex, endLine, endIndex, word);
}

void FlushPendingReflow(TCCaret& caret)
{
    if (!TypingSpellActive() || caret.m_mode != TCCaret::kText || !caret.m_typingWord)
        return;
    int startIndex = caret.m_index;
    TCLine* startLine = FindSpellWordStart(caret.m_line, startIndex);
    int endIndex = caret.m_index;
    TCLine* endLine = FindSpellWordEnd(caret.m_line, endIndex);
    // The range was found beforehand because the check reports only whether a mark changed, not
    // where. Without a change nothing is redrawn.
    if (CheckWordAtCaret(caret) && startLine)
        InvalidateLines(caret.GetDocument(), startLine, endLine ? endLine : startLine, 0, nullptr);
    caret.m_typingWord = 0;
}

void InstallTypingSpelling()
{
    TCEditingServices& s = EditingServices();
    s.flushPendingSpelling = [](TCCaret& caret) { FlushPendingReflow(caret); };
    // The slot drops the result, so a caller is not told whether a mark changed.
    s.checkWordBeforeCaret = [](TCCaret& caret) { CheckWordBeforeCaret(caret); };
    s.checkWordAtCaret = [](TCCaret& caret) { CheckWordAtCaret(caret); };
    // Read at each call, so switching the option takes effect without installing again.
    s.spellWhileTyping = [] { return SpellingOptions().markWhileTyping; };
}
