/*
 * Holds the program's single background spelling session and walks the document's character nodes
 * in two directions. CheckLineSpelling goes forward from a line, gathers runs of letters of one
 * class, asks the session about them and sets or clears their marks. The collecting functions go
 * backward from the caret and hand out character codes nearest first. EnableBackgroundSpelling has
 * to have succeeded before a line walk does anything, since the walk returns at once without a
 * started session. No lock guards the shared session and options, so they depend on being used
 * from one thread.
 */
#include "spell/spellsession.h"

#include "caret/caret.h"
#include "caret/posorder.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/textpos.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"

namespace {

// Counted in UTF-16 units. A run of 250 is still checked; one of 251 is left out altogether, so
// marks it already carries stay as they are.
constexpr int kMaxCheckedWord = 250;
// Walks along a text chain stop after this many lines whatever the links say.
constexpr int kWalkGuard = 10000000;

std::unique_ptr<TCSpellSession> g_session;

int NodeCount(const TCLine* line) { return line && line->GetNodes() ? line->GetNodes()->GetSize() : 0; }
TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

bool IsPlainChar(const TCCharNode* n) { return n && n->kind == 0 && n->flags == 0; }

enum class WordClass { None, Hangul, Latin };

WordClass ClassOf(const TCCharNode& n, bool hangulToo)
{
    if (n.kind != 0)
        return WordClass::None;
    const char16_t c = char16_t(n.value & 0xFFFF);
    if (IsLatinSpellLetter(c))
        return WordClass::Latin;
    if (hangulToo && IsHangulSpellLetter(c))
        return WordClass::Hangul;
    return WordClass::None;
}

bool IsMarkedNode(const TCCharNode& n, TCLine* line)
{
    CZelDoc* doc = line ? line->GetDocument() : nullptr;
    return doc && n.IsMarked(doc);
}

} // namespace

// ---- the session ----

int TCSpellSession::Open()
{
    // A kept driver means an earlier call succeeded, as the failing paths below drop it; that is
    // also why a failed Open can simply be tried again.
    if (m_driver)
        return m_started;
    m_driver = std::make_unique<SpellCheckerDriver>();
    if (!m_driver->CreateDispatch()) {
        m_driver.reset();
        return m_started = 0;
    }
    m_started = m_driver->Open(0, 1, 0) ? 1 : 0;
    if (!m_started)
        m_driver.reset();
    else
        SpellDictionaries::Get().StartLoading();
    return m_started;
}

bool TCSpellSession::CheckWord(const QString& word)
{
    if (m_started != 1 || !m_driver || word.isEmpty())
        return true;
    const bool korean = SpellUiIsKorean();
    bool checkable = false;
    for (QChar c : word)
        checkable = checkable || IsLatinSpellLetter(c.unicode()) || (korean && IsHangulSpellLetter(c.unicode()));
    return !checkable || m_driver->CheckWord(word);
}

void TCSpellSession::Close()
{
    if (m_driver && m_started == 1)
        m_driver->Close();
    m_driver.reset();
    m_started = 0;
}

TCSpellingOptions& SpellingOptions()
{
    static TCSpellingOptions options;
    return options;
}

TCSpellSession* BackgroundSpellSession() { return g_session.get(); }

bool EnableBackgroundSpelling(bool on)
{
    if (!on) {
        // Deleting the session runs its Close, and a pointer taken earlier from
        // BackgroundSpellSession is dangling from here on.
        g_session.reset();
        SpellingOptions().background = false;
        return false;
    }
    if (!g_session)
        g_session = std::make_unique<TCSpellSession>();
    if (g_session->Open() != 1) {
        g_session.reset();
        SpellingOptions().background = false;
        return false;
    }
    SpellingOptions().background = true;
    return true;
}

bool SpellUiIsKorean()
{
    // The hook may be unset, which counts as not Korean. 1042 is the Windows language identifier
    // for Korean.
    return ModelHooks().uiLanguage && ModelHooks().uiLanguage() == 1042;
}

// ---- the line walk ----

int CheckLineSpelling(TCLine* line, TCLine* lastLine)
{
    TCSpellSession* session = BackgroundSpellSession();
    // Returning before the walk leaves the checked flags as they were, so a line is not taken for
    // checked when no session has looked at it.
    if (!line || !session || !session->IsStarted())
        return 0;
    const bool hangulToo = SpellUiIsKorean();
    int changed = 0;
    // The word being gathered: its class, start and text.
    WordClass wordClass = WordClass::None;
    TCLine* startLine = nullptr;
    int startIndex = 0;
    QString word;
    // Ends the open word at (endLine, endIndex), one past its last letter. In "a wrld." the word
    // opens at index 2 and the full stop at 6 closes it, so nodes 2 to 5 get the mark. The class
    // is reset first, so the early return for an overlong word leaves no word open either.
    auto finish = [&](TCLine* endLine, int endIndex) {
        if (wordClass == WordClass::None)
            return;
        wordClass = WordClass::None;
        if (word.size() > kMaxCheckedWord)
            return;
        // A one-letter word is right; a longer one asks the checker.
        const bool oneLetter = word.size() == 1 && startLine == endLine;
        const bool wrong = !oneLetter && !session->CheckWord(word);
        // Called for right words too, as this is what takes off a mark left from before the word
        // was mended.
        if (SetSpellMarkOnWord(startLine, startIndex, endLine, endIndex, wrong))
            changed = 1;
    };
    TCLine* l = line;
    for (int guard = 0; l && guard < kWalkGuard; ++guard) {
        const int n = NodeCount(l);
        for (int i = 0; i < n; ++i) {
            const TCCharNode& node = *l->GetCharNode(uint16_t(i));
            const WordClass c = node.kind == 7 ? WordClass::None : ClassOf(node, hangulToo);
            if (wordClass != WordClass::None) {
                // A word goes on over letters of its own class only: a break, a marked node, a
                // digit or a stop ends it, so punctuation never makes a right word wrong.
                if (c == wordClass && !IsMarkedNode(node, l)) {
                    word.append(QChar(char16_t(node.value & 0xFFFF)));
                    continue;
                }
                finish(l, i);
            }
            // The node that closed one word may open the next: in 학교wrld under the Korean
            // interface, the w at index 2 ends 학교 and starts wrld.
            if (c != WordClass::None && !IsMarkedNode(node, l)) {
                wordClass = c;
                startLine = l;
                startIndex = i;
                word = QString(QChar(char16_t(node.value & 0xFFFF)));
            }
        }
        // Set even while a word is still open at the line's end; that word is settled on a later
        // line or after the loop.
        l->SetSpellChecked(true);
        if (l == lastLine)
            break;
        TCLine* next = NextLine(l);
        // A word reaches into the next line only within the paragraph.
        if (wordClass != WordClass::None && (l->IsParagraphLast() || !next))
            finish(l, n);
        l = next;
    }
    if (wordClass != WordClass::None && l)
        finish(l, NodeCount(l));
    return changed;
}

// ---- the characters and words before the caret ----

namespace {

bool IsSpaceCode(uint16_t c) { return c == 32 || c == 9; }

bool IsHangulClass(uint16_t c) { return IsHangulSpellLetter(c); }

struct Collector {
    std::vector<uint16_t>& codes;
    std::vector<uint16_t>& second;
    int maximum;
    bool Add(const TCCharNode& n)
    {
        // The test comes before the push, so a refused character leaves exactly `maximum` codes in
        // place. Zero or less means no limit.
        if (maximum > 0 && int(codes.size()) >= maximum)
            return false;
        codes.push_back(uint16_t(n.value & 0xFFFF));
        // Bit 31 of the value is dropped: 0x8001AC00 gives the code 0xAC00 and the second code
        // 0x0001.
        second.push_back(uint16_t((n.value >> 16) & 0x7FFF));
        return true;
    }
};

// The node before (line, index), stepping into the previous line at a line start; false at the
// text's start. Moves (line, index) onto the node.
bool StepBack(TCLine*& line, int& index, bool stopAtParagraphStart)
{
    // A loop and not a single step, because the previous line may have no nodes; the index is then
    // 0 again and the walk moves on to the line before it. When the result is false, the line may
    // already have moved over such empty lines.
    while (index == 0) {
        if (stopAtParagraphStart && line->IsParagraphFirst())
            return false;
        TCLine* prev = PrevLine(line);
        if (!prev)
            return false;
        line = prev;
        index = NodeCount(line);
    }
    --index;
    return true;
}

} // namespace

// Block mode takes the whole block and fails on one unfit node; text mode takes the run that ends
// at the caret. stopAtParagraph is read in block mode alone, sameClass in text mode alone. outLine
// and outIndex are written as characters are taken, so a result of 0 leaves the caller's values,
// and after a negative result the vectors may hold a partial run.
int CollectCharsBeforeCaret(TCCaret* caret, std::vector<uint16_t>& codes, std::vector<uint16_t>& secondCodes,
    TCLine*& outLine, int& outIndex, int maximum, bool stopAtParagraph, bool sameClass)
{
    codes.clear();
    secondCodes.clear();
    if (!caret || !caret->GetDocument() || !caret->m_line || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock))
        return -1;
    if (maximum > 0) {
        codes.reserve(size_t(maximum));
        secondCodes.reserve(size_t(maximum));
    }
    Collector collect {codes, secondCodes, maximum};
    TCLine* line = caret->m_line;
    int index = std::min<int>(caret->m_index, NodeCount(line));
    if (caret->m_mode == TCCaret::kBlock) {
        // The block from its end back to its start.
        TCLine* startLine = caret->m_anchorLine;
        int startIndex = caret->m_anchorIndex;
        if (!startLine)
            return -1;
        // The caret may stand before the anchor. Without ordering, the backward walk would start
        // at the block's front and not meet its other end.
        OrderPositions(startLine, startIndex, line, index);
        TCLine* l = line;
        int i = index;
        while (!(l == startLine && i == startIndex)) {
            if (!StepBack(l, i, stopAtParagraph))
                break;
            const TCCharNode& n = *l->GetCharNode(uint16_t(i));
            if (!IsPlainChar(&n) || IsMarkedNode(n, l))
                return -1;
            if (!collect.Add(n))
                return -2;
            outLine = l;
            outIndex = i;
        }
        return int(codes.size());
    }
    if (!StepBack(line, index, false))
        return -1;
    const TCCharNode* n = line->GetCharNode(uint16_t(index));
    // One blank right before the caret is passed over.
    if (IsPlainChar(n) && (n->value & 0xFFFF) == 32) {
        // This lets a check made just after a word's closing blank still find the word. A second
        // blank in front of it makes the result -1.
        if (!StepBack(line, index, false))
            return -1;
        n = line->GetCharNode(uint16_t(index));
    }
    auto code = [](const TCCharNode* node) { return uint16_t(node->value & 0xFFFF); };
    if (!IsPlainChar(n) || (code(n) >= 0x2000 && code(n) <= 0x2FFF) || IsSpaceCode(code(n)) || code(n) < 32
        || IsMarkedNode(*n, line))
        return -1;
    // The nearest character alone fixes the class. With sameClass, if it is neither Hangul nor a
    // Latin letter, the Latin test below stops at once and the result is 0, not -1.
    const bool hangul = IsHangulClass(code(n));
    for (;;) {
        const uint16_t c = code(n);
        if (!IsPlainChar(n) || (c >= 0x2000 && c <= 0x2FFF) || c == 10 || c == 13 || c < 32 || IsSpaceCode(c)
            || IsMarkedNode(*n, line))
            break;
        if (sameClass && (hangul ? !IsHangulClass(c) : !IsLatinSpellLetter(c)))
            break;
        if (!collect.Add(*n))
            return -2;
        outLine = line;
        outIndex = index;
        if (!StepBack(line, index, false))
            break;
        n = line->GetCharNode(uint16_t(index));
    }
    return int(codes.size());
}

int CollectWordsBeforeCaret(TCCaret* caret, std::vector<uint16_t>& codes, std::vector<uint16_t>& secondCodes,
    TCLine*& outLine, int& outIndex, int maximum, int words)
{
    codes.clear();
    secondCodes.clear();
    if (!caret || !caret->GetDocument() || !caret->m_line || caret->m_mode != TCCaret::kText)
        return -1;
    Collector collect {codes, secondCodes, maximum};
    TCLine* line = caret->m_line;
    int index = std::min<int>(caret->m_index, NodeCount(line));
    // Set before the walk so that a result of 0 still names an empty run at the caret.
    outLine = line;
    outIndex = index;
    int blanks = 0;
    while (StepBack(line, index, false)) {
        const TCCharNode* n = line->GetCharNode(uint16_t(index));
        const uint16_t c = uint16_t(n->value & 0xFFFF);
        if (!IsPlainChar(n) || c == 10 || c == 11 || c == 13)
            break;
        // The blank that ends the run is not collected. With words = 2 one blank is kept and the
        // second ends the run; 0 counts as 1.
        if (IsSpaceCode(c) && ++blanks >= std::max(words, 1))
            break;
        if (!collect.Add(*n))
            return -2;
        outLine = line;
        outIndex = index;
    }
    return int(codes.size());
}
