// The keystroke record: which keys (how many, with Shift and Caps Lock) typed the character being
// entered. Typed insertion stores its 16-bit form in the upper half of each character node's
// value; quick correction and the Hangul/English conversion read it back to restore the keys.
// One record for the program. User-interface thread only.
#pragma once

#include <cstdint>

struct TCKeystrokeRecord {
    uint8_t count = 0;
    uint8_t shiftBits = 0;
    uint8_t capsBits = 0;
    uint32_t hold = 0;

    void Clear() { count = shiftBits = capsBits = 0; }
    // Appends one keystroke, newest in bit 0 (only while fewer than five are recorded).
    void Append(bool shift, bool caps);
    void StepBack();
    // The packed record for a character that takes n keystrokes: all of it while held; all of it,
    // emptied, when n is the count; all but the newest key (which stays for the next character)
    // when n is smaller; 0 when n is larger.
    int16_t TakeForChar(int n);
    int16_t Pack() const;
};
TCKeystrokeRecord& KeystrokeRecord();

// Keys that type the character on the two-set layout (compatibility jamo, modern syllables,
// ASCII letters; 0 for anything else).
int KeystrokesForChar(uint16_t ch);

// The upper half of a node value for a packed record. Bits 27 and 31 are the text's marks, which a
// record of at most five keys never reaches; they are masked all the same.
inline constexpr uint32_t kNodeMarkBits = 0x88000000u;
inline constexpr uint32_t RecordNodeBits(int16_t record) { return (uint32_t(uint16_t(record)) << 16) & ~kNodeMarkBits; }

// Shift as typing reads it: from the keyboard's modifiers. Caps Lock is IsHangulCapsLockOn
// (koreanautomaton.h).
bool IsShiftDown();
