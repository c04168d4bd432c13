/*
 * Settles where a composed line ends. A break is an index b into the node array: node b starts the
 * next line and node b - 1 ends the current one. ChooseBreak takes a proposed b, moves it back
 * past characters that may not start or end a line, then back to the front of a word to be kept
 * whole, and last forward over a hanging mark. The character tests read zero-terminated code
 * lists, and two further lists join in only under certain UI languages. IsLineBreakChar answers
 * per character and is also offered to the model through a hook.
 */
#include "layout/breakrules.h"

#include <algorithm>

#include "editing/charnode.h"
#include "model/modelhooks.h"

namespace {

// Full stop and comma are also in kDefaultNotLineStart, so ChooseBreak has to test for hanging
// before it applies the prohibition.
constexpr uint16_t kDefaultHanging[] = {0x002E, 0x002C, 0x0021, 0x003F, 0x3001, 0x3002};
constexpr uint16_t kDefaultNotLineStart[] = {0x002E, 0x002C, 0x0029, 0x005D, 0x007D, 0x003E, 0x2019, 0x201D, 0x3015,
                                             0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0xFF09, 0xFF1E, 0xFF3D, 0xFF5D};
constexpr uint16_t kDefaultNotLineEnd[] = {0x0060, 0x0028, 0x005B, 0x007B, 0x003C, 0x2018, 0x201C, 0x3014, 0x3008,
                                           0x300A, 0x300C, 0x300E, 0x3010, 0xFF08, 0xFF1C, 0xFF3B, 0xFF5B};
constexpr uint16_t kDefaultExtraNotLineStart[] = {
    0x0021, 0x0025, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x00B0, 0x0027,
    0x2030, 0x2032, 0x2033, 0x2103, 0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015,
    0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFFE0};
constexpr uint16_t kDefaultExtraNotLineEnd[] = {0x0024, 0x0028, 0x005B, 0x005C, 0x007B, 0x2018, 0x201C,
                                                0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0xFF04,
                                                0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5};

// Character attribute: byte 12 bit 5 marks a fixed (non-breaking) space.
constexpr int kAttStyleLow = 12;
constexpr uint8_t kAttFixedSpace = 0x20;

// Hangul syllables, compatibility jamo and CJK ideographs. Anything else, such as the ideographic
// comma 0x3001, ends a Korean word in EndsWord.
bool IsKoreanWordCode(uint16_t c)
{
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x3130 && c <= 0x318F) || (c >= 0x3400 && c <= 0x4DBF)
        || (c >= 0x4E00 && c <= 0x9FAF) || (c >= 0xF900 && c <= 0xFAFF);
}

} // namespace

// ---- Lists ----

void TCBreakRuleLists::SetDefaults()
{
    SetList(TCBreakList::Hanging, kDefaultHanging);
    SetList(TCBreakList::NotLineStart, kDefaultNotLineStart);
    SetList(TCBreakList::NotLineEnd, kDefaultNotLineEnd);
    SetList(TCBreakList::ExtraNotLineStart, kDefaultExtraNotLineStart);
    SetList(TCBreakList::ExtraNotLineEnd, kDefaultExtraNotLineEnd);
}

void TCBreakRuleLists::SetList(TCBreakList list, std::span<const uint16_t> codes)
{
    auto& entries = m_lists[size_t(list)];
    entries.fill(0);
    // The last slot stays 0 as terminator, so a list holds at most Slots(list) - 1 codes and the
    // excess is dropped. A 0 among the codes ends the copy early.
    const size_t room = size_t(Slots(list) - 1);
    for (size_t i = 0; i < codes.size() && i < room && codes[i] != 0; ++i)
        entries[i] = codes[i];
}

std::vector<uint16_t> TCBreakRuleLists::GetList(TCBreakList list) const
{
    const auto& entries = m_lists[size_t(list)];
    std::vector<uint16_t> out;
    for (uint16_t c : entries) {
        if (c == 0)
            break;
        out.push_back(c);
    }
    return out;
}

bool TCBreakRuleLists::Contains(TCBreakList list, uint16_t code) const
{
    // 0 is the terminator, so it can't be a member.
    if (code == 0)
        return false;
    for (uint16_t c : m_lists[size_t(list)]) {
        if (c == 0)
            return false;
        if (c == code)
            return true;
    }
    return false;
}

bool TCBreakRuleLists::IsNotLineStart(uint16_t code) const
{
    return Contains(TCBreakList::NotLineStart, code) || (IsCjkBreakUi() && IsExtraNotLineStart(code));
}

bool TCBreakRuleLists::IsNotLineEnd(uint16_t code) const
{
    return Contains(TCBreakList::NotLineEnd, code) || (IsCjkBreakUi() && IsExtraNotLineEnd(code));
}

// One set for the whole program, built on first call. IsLineBreakChar reads it, so a change here
// alters its answers at once.
TCBreakRuleLists& BreakRuleLists()
{
    static TCBreakRuleLists lists;
    return lists;
}

// Without a language hook the answer is false, and the extra lists stay out of IsNotLineStart and
// IsNotLineEnd.
bool IsCjkBreakUi()
{
    if (!ModelHooks().uiLanguage)
        return false;
    const int lang = ModelHooks().uiLanguage();
    return lang == 1041 || lang == 2052;
}

// With strict set, only the spacing and control codes count; otherwise members of the hanging,
// line-start and line-end lists count too.
int IsLineBreakChar(uint32_t code, uint8_t nodeFlags, bool strict)
{
    if ((code >= 9 && code <= 12) || code == 32 || (code >= 129 && code <= 151))
        return 1;
    if (code == 128)
        return nodeFlags == 2 ? 1 : 0;
    // Larger codes must leave before the narrowing below: 0x1002E would become 0x002E and pass for
    // a full stop.
    if (strict || code > 0xFFFF)
        return 0;
    const TCBreakRuleLists& lists = BreakRuleLists();
    const auto c = uint16_t(code);
    return lists.IsHanging(c) || lists.IsNotLineStart(c) || lists.IsNotLineEnd(c) ? 1 : 0;
}

void InstallBreakRuleHooks()
{
    ModelHooks().isLineBreakChar = [](uint32_t code, uint8_t nodeFlags, bool strict) {
        return IsLineBreakChar(code, nodeFlags, strict) != 0;
    };
}

// ---- Composer steps ----

int TCLineBreakRules::Count() const { return m_nodes ? m_nodes->GetSize() : 0; }

// Kind 4 nodes take part only with flag 0x04 set and 0x20 clear: flags 0x04 pass, 0x24 do not.
bool TCLineBreakRules::IsRuleText(int index) const
{
    const TCCharNode* n = m_nodes ? m_nodes->At(index) : nullptr;
    if (!n)
        return false;
    return n->kind == 0 || n->kind == 7 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20));
}

bool TCLineBreakRules::IsMarked(int index) const
{
    const TCCharNode* n = m_nodes ? m_nodes->At(index) : nullptr;
    return n && n->IsMarked(m_atts);
}

bool TCLineBreakRules::IsFixedSpace(int index) const
{
    const TCCharNode* n = m_nodes ? m_nodes->At(index) : nullptr;
    if (!n || n->TextCode() != 32 || !m_atts)
        return false;
    const uint8_t* rec = m_atts->GetTextAttRecord(n->attr);
    return rec && (rec[kAttStyleLow] & kAttFixedSpace);
}

uint16_t TCLineBreakRules::Code(int index) const
{
    const TCCharNode* n = m_nodes ? m_nodes->At(index) : nullptr;
    return n ? n->TextCode() : 0;
}

bool TCLineBreakRules::InStartLists(int index) const { return IsRuleText(index) && m_lists.IsNotLineStart(Code(index)); }

bool TCLineBreakRules::InEndLists(int index) const { return IsRuleText(index) && m_lists.IsNotLineEnd(Code(index)); }

int TCLineBreakRules::IsHangingChar(int index) const
{
    if (!IsRuleText(index) || !m_lists.IsHanging(Code(index)) || IsMarked(index))
        return 0;
    // A repeated mark ("..", "!!") does not hang.
    if (index > 0 && IsRuleText(index - 1) && Code(index - 1) == Code(index))
        return 0;
    return 1;
}

// Returns b itself when moving back would reach node 0, since that would leave the line empty. For
// "ab).c" with b = 3, both "." and ")" may not start a line, so the result is 1 and "b)." goes
// down together.
int TCLineBreakRules::ApplyBreakProhibition(int b) const
{
    const int count = Count();
    if (b < 0 || b >= count || !IsRuleText(b))
        return b;
    int n = b;
    if (InStartLists(b)) {
        // Pull the characters that may not begin a line, and the one before them, down.
        for (int steps = 0; steps < b && n > 0 && InStartLists(n) && !IsMarked(n - 1); ++steps)
            --n;
        if (n == 0)
            return b;
    }
    // Tested at n, not b, because the first step may have stopped right behind an opening bracket.
    // For "x(y" with b = 2, the bracket at 1 moves down and the result is 1.
    if (n > 0 && InEndLists(n - 1)) {
        // Characters that may not end a line go down with the text they open.
        int r = n;
        for (int steps = 0; steps < n && r > 0 && InEndLists(r - 1) && !IsMarked(r - 1); ++steps)
            --r;
        return r == 0 ? b : r;
    }
    return n;
}

bool TCLineBreakRules::EndsWord(int index, bool korean) const
{
    const TCCharNode* n = m_nodes->At(index);
    if (!n || !n->IsText() || n->IsMarked(m_atts))
        return true;
    const uint16_t c = n->TextCode();
    // Must precede the tests below, where code 32 would count as a break character and end the
    // word.
    if (c == 0xA0 || IsFixedSpace(index))
        return false;
    if (korean) {
        if (!IsKoreanWordCode(c))
            return true;
    } else if (c >= 256 || c == '-') {
        return true;
    }
    return IsLineBreakChar(c, n->flags, true) != 0;
}

// For "ab cde" with b = 4, the walk passes "d" and "c", stops at the space at 2 and returns 3, so
// "cde" moves down whole. If node b itself ends a word, b stays.
int TCLineBreakRules::KeepWordsWhole(int b, uint8_t paraFlags0) const
{
    const int count = Count();
    // Count() is 0 without a node array, so this check also covers the unchecked m_nodes uses
    // below and in EndsWord.
    if (b < 0 || b >= count)
        return b;
    const TCCharNode* at = m_nodes->At(b);
    if (!at->IsText())
        return b;
    // The character at the break alone picks the word type, and with it the paragraph flag that
    // must be set.
    const bool korean = at->TextCode() >= 256;
    if (korean ? !(paraFlags0 & kKeepKoreanWords) : !(paraFlags0 & kKeepLatinWords))
        return b;
    // Walk back over the word that the break would split; the break moves in front of it.
    for (int i = b; i >= 0; --i) {
        const TCCharNode* n = m_nodes->At(i);
        if (n->kind == 0 && (n->flags & 0x08))
            return b;
        if (EndsWord(i, korean))
            return i == b ? b : i + 1;
    }
    // The word is longer than the line: it is broken where it was.
    return b;
}

int TCLineBreakRules::ChooseBreak(int b, bool prohibitionOn, bool hangingOn, uint8_t paraFlags0) const
{
    // A mark that can hang skips the prohibition, which would otherwise pull it down along with
    // the character before it.
    const bool hung = hangingOn && IsHangingChar(b);
    if (!hung && prohibitionOn && b > 1)
        b = ApplyBreakProhibition(b);
    if (b > 1 && (paraFlags0 & (kKeepKoreanWords | kKeepLatinWords)))
        b = KeepWordsWhole(b, paraFlags0);
    // Tested again because b may have moved. Stepping past the mark keeps it on the current line,
    // so the result can equal Count() when the mark is the last node.
    if (hangingOn && IsHangingChar(b))
        ++b;
    return b;
}
