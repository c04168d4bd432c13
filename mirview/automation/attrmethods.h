// What the attribute methods share with their tests: the record layouts they read and build.
#pragma once

#include <array>
#include <cstdint>

#include <QByteArray>

class TCBullet;

// A numbering level of the user bullet's block: four 16-bit numbers, four flag bytes and three
// texts of two UTF-16 characters each in six-byte slots.
inline constexpr int kUserBulletRecordSize = 30;

// The style word CharAtt builds from its flags: italic, bold, underline, outline, shade at level
// 7, the two script positions and strike-out; every other bit clear.
uint16_t CharAttStyle(int flags);
// The paragraph border record: four bytes, then the five 32-bit values in the order i, e, f, g, h.
std::array<uint8_t, 24> ParagraphBorderRecord(uint8_t a, uint8_t b, uint8_t c, uint8_t d, int32_t e, int32_t f,
                                              int32_t g, int32_t h, int32_t i);
// Fills the bullet from the block's first `levels` records; false (the bullet unchanged) for a
// count outside 1 to 9 or a block shorter than the records it is to hold.
bool FillUserBullet(TCBullet& bullet, const QByteArray& block, int levels);
// The program's user bullet.
TCBullet& AutomationUserBullet();
