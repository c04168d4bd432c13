// The built-in Korean keyboard: TCKoreanAutomaton turns keys of the two-set layout (archaic jamo on
// shifted keys) into Hangul syllables at the caret, re-deriving the syllable being composed from
// its buffered keys after every key; the keystroke record of the character being typed; and the
// small Hangul helpers that typing, quick correction and the Hangul/English conversion share.
//
// One automaton for the program (KoreanAutomaton()); its tables are process-wide and built once.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "hangul/keystrokerecord.h"

class TCCaret;

// Bit 24 marks a packed syllable: initial, medial and final positions in bits 16-23, 8-15, 0-7.
inline constexpr uint32_t kPackedJamoBit = 0x1000000u;

// What the automaton does to the text: the caret's operations it needs. The composing bit (bit 1)
// and the native bit (bit 0) live in the target's status byte.
class TCAutomatonTarget {
public:
    virtual ~TCAutomatonTarget() = default;
    virtual uint8_t Status() const = 0;
    virtual void SetStatus(uint8_t status) = 0;
    virtual void InsertTypedChar(uint16_t ch) = 0;
    virtual void ReplaceCharBeforeCaret(uint16_t ch) = 0;
    virtual void InsertPackedSyllable(uint32_t packed) = 0;
    virtual void ReplacePackedBeforeCaret(uint32_t packed) = 0;
    // An ordinary Backspace.
    virtual void DeleteBeforeCaret() = 0;
    // Caps Lock is on for the key being taken.
    virtual bool CapsLockOn() const = 0;
};


class TCKoreanAutomaton {
public:
    // Jamo kinds of a cluster row.
    static constexpr uint8_t kConsonant = 1, kVowel = 2;
    static constexpr int kEndCode = 512, kConsonantFiller = 513, kVowelFiller = 514;
    static constexpr int kRingSize = 14;

    TCKoreanAutomaton();

    void Reset();
    // One key (a character code, 8 Backspace, 9 end of composition) for the caret; the number of
    // keys the step committed.
    int InputKey(TCCaret* caret, int key);
    int InputKey(TCAutomatonTarget& target, int key);
    int BufferedKeys() const { return m_count; }

    // Cluster lookups over up to three codes (513/514 add nothing): the cluster's code, 0 none.
    int FindInitialCluster(int a, int b, int c) const;
    int FindCluster(int a, int b, int c) const;
    int FindFinalCluster(int a, int b, int c) const;
    uint32_t PackSyllable(int initial, int medial, int final) const;

    // The table's view of a code: 0 when it is no jamo, else the row's kind.
    uint8_t KindOf(int code) const;
    int LeadIndex(int code) const;
    int TailIndex(int code) const;
    // The code a key types (0 when none) and the rows of the cluster table (terminator included).
    int CodeOfKey(char key) const;
    int RowCount() const;

private:
    struct Node {
        int prev = 0;
        int next = 0;
        uint16_t code = 0;
    };
    int Find(int a, int b, int c) const;
    int ComposeKeys(TCAutomatonTarget& target);
    void ShowComposing(TCAutomatonTarget& target, uint32_t packed);
    void Commit(TCAutomatonTarget& target, uint32_t code);
    void StartWith(TCAutomatonTarget& target, int key);
    void Append(uint16_t code);
    void PushFront(uint16_t code);
    void DropNewest();
    void DropOldest(int n);
    int KeyAt(int i) const;

    Node m_ring[kRingSize];
    int m_head = 0;
    int m_tail = 0;
    int m_count = 0;
};

TCKoreanAutomaton& KoreanAutomaton();

// The character of a packed code; false for an archaic syllable without one. A code without bit
// 24 is a plain character and comes back unchanged.
bool PackedJamoToCode(uint32_t packed, uint16_t& out);
// The two-set key string of a modern syllable or compatibility jamo (empty for anything else).
std::string KeysForChar(uint16_t ch);
bool HasNoJamoOrLetter(const uint16_t* codes, int n);
bool IsAsciiLetter(uint16_t ch);
bool IsCompatibilityJamo(uint16_t ch);

// Caps Lock as the automaton reads it: from the installed source (the view's keyboard state);
// off without one. Tests install their own and put the old one back.
void SetHangulCapsLockSource(std::function<bool()> source);
bool IsHangulCapsLockOn();
