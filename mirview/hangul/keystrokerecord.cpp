/*
 * Keeps the count, Shift and Caps Lock state of recent keystrokes and hands them out in 16 bits.
 * Append and StepBack follow the typing; TakeForChar packs the record for a finished character.
 */
#include "hangul/keystrokerecord.h"

#include <QGuiApplication>

#include "hangul/koreanautomaton.h"

TCKeystrokeRecord& KeystrokeRecord()
{
    static TCKeystrokeRecord record;
    return record;
}

void TCKeystrokeRecord::Append(bool shift, bool caps)
{
    if (count >= 5)
        return;
    ++count;
    shiftBits = uint8_t(shiftBits << 1 | (shift ? 1 : 0));
    capsBits = uint8_t(capsBits << 1 | (caps ? 1 : 0));
}

void TCKeystrokeRecord::StepBack()
{
    if (count >= 1 && count <= 6) {
        --count;
        shiftBits >>= 1;
        capsBits >>= 1;
    } else {
        Clear();
    }
}

int16_t TCKeystrokeRecord::Pack() const
{
    // Count 3 with Shift on the newest key packs as 0x3001; Caps Lock on that key would add 0x40.
    return int16_t(uint16_t(count << 12 | ((capsBits << 6) & 0xFC0) | (shiftBits & 0x3F)));
}

int16_t TCKeystrokeRecord::TakeForChar(int n)
{
    if (hold)
        return Pack();
    if (n == count) {
        const int16_t packed = Pack();
        Clear();
        return packed;
    }
    if (n < count) {
        // With three keys, shiftBits 101 and n = 2, this returns 0x2002 and keeps one shifted key.
        TCKeystrokeRecord older = *this;
        older.StepBack();
        const int16_t packed = older.Pack();
        count = 1;
        shiftBits &= 1;
        capsBits &= 1;
        return packed;
    }
    return 0;
}

bool IsShiftDown() { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }
