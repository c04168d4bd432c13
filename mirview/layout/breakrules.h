// Line-break rules: the program-wide lists of characters that may hang past a line end, may not
// begin a line or may not end one, the break-opportunity test for characters, and the steps the
// line composer runs to move a first break index to an allowed place (hanging punctuation, the
// East Asian prohibition rules and keeping Korean or Latin words whole).
//
// The lists are edited by the options object, which copies its stored lists in with SetList; until
// then they hold the defaults. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TCCharNodeArray;
class TCTextAttSource;

enum class TCBreakList { Hanging, NotLineStart, NotLineEnd, ExtraNotLineStart, ExtraNotLineEnd };

class TCBreakRuleLists {
public:
    // Slots of each list; the last slot is always the terminating 0.
    static constexpr int kHangingSlots = 16;
    static constexpr int kListSlots = 60;

    TCBreakRuleLists() { SetDefaults(); }

    void SetDefaults();
    // Copies codes up to the first 0, cut to the list's slots less one.
    void SetList(TCBreakList list, std::span<const uint16_t> codes);
    std::vector<uint16_t> GetList(TCBreakList list) const;
    bool Contains(TCBreakList list, uint16_t code) const;

    // The extra lists count only under a Japanese or Simplified Chinese user interface.
    bool IsHanging(uint16_t code) const { return Contains(TCBreakList::Hanging, code); }
    bool IsNotLineStart(uint16_t code) const;
    bool IsNotLineEnd(uint16_t code) const;
    bool IsExtraNotLineStart(uint16_t code) const { return Contains(TCBreakList::ExtraNotLineStart, code); }
    bool IsExtraNotLineEnd(uint16_t code) const { return Contains(TCBreakList::ExtraNotLineEnd, code); }

private:
    static int Slots(TCBreakList list) { return list == TCBreakList::Hanging ? kHangingSlots : kListSlots; }
    std::array<std::array<uint16_t, kListSlots>, 5> m_lists{};
};

// The program-wide lists.
TCBreakRuleLists& BreakRuleLists();

// Japanese (1041) or Simplified Chinese (2052) user interface, from the model's language hook.
bool IsCjkBreakUi();

// Whether a line may break after the character. Strict mode knows only the white space and
// control codes; otherwise every character of the lists counts too. Code 128 breaks only when the
// node flags are exactly 2.
int IsLineBreakChar(uint32_t code, uint8_t nodeFlags, bool strict);

// Puts IsLineBreakChar into the model's hooks so the node word tests use the lists.
void InstallBreakRuleHooks();

// The break steps of the line composer over the nodes of one line. A break index names the first
// node of the next line. `atts` gives the character attributes (marked runs, fixed spaces); null
// means no node is marked.
class TCLineBreakRules {
public:
    // Paragraph attribute byte 0.
    static constexpr uint8_t kKeepKoreanWords = 0x80;
    static constexpr uint8_t kKeepLatinWords = 0x40;

    TCLineBreakRules(const TCCharNodeArray* nodes, const TCTextAttSource* atts,
                     const TCBreakRuleLists& lists = BreakRuleLists())
        : m_nodes(nodes), m_atts(atts), m_lists(lists) {}

    // 1 when the node may hang past the line end: a text node from the hanging list, not in a
    // marked run, and not a repeat of the same mark right before it.
    int IsHangingChar(int index) const;
    // The East Asian prohibition rules; returns the new break index.
    int ApplyBreakProhibition(int b) const;
    // The paragraph's word-keeping options (byte 0 of its attribute); returns the new break index.
    int KeepWordsWhole(int b, uint8_t paraFlags0) const;

    // The rules in the composer's order once no node stays after the break: prohibition when it is
    // on and nothing hangs, word keeping, then a final hanging mark is taken onto the line.
    int ChooseBreak(int b, bool prohibitionOn, bool hangingOn, uint8_t paraFlags0) const;

private:
    int Count() const;
    // Kind 0 or 7, or kind 4 standing as a character.
    bool IsRuleText(int index) const;
    bool IsMarked(int index) const;
    bool IsFixedSpace(int index) const;
    uint16_t Code(int index) const;
    bool InStartLists(int index) const;
    bool InEndLists(int index) const;
    // Stop test of the word-keeping walk: true when the node is not part of the word.
    bool EndsWord(int index, bool korean) const;

    const TCCharNodeArray* m_nodes;
    const TCTextAttSource* m_atts;
    const TCBreakRuleLists& m_lists;
};
