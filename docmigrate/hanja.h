// The extended-Hanja pair table: character codes outside the Korean national set and their
// positions in the product's extended plane. The table is the Hanja dictionary's generated one.
#pragma once

#include <cstdint>
#include <span>

namespace dcmg {

// The second code of entry 0; entry k holds this + k.
inline constexpr uint16_t kFirstSecondCode = 21272;
// The plane code of an entry: 238 columns from 0x11 in each row from 0x11, row byte high.
uint16_t ExtendedPlaneCode(int index);
// The row of index in that plane.
inline int ExtendedPlaneRow(int index) { return index / 238; }
// The number of entries (the closing zero entry not counted).
int ExtendedHanjaCount();
// The character code of the entry at index (below the count).
uint16_t ExtendedHanjaCharacter(int index);

// The range code the 7.0 layout stores beside an extended Hanja's plane code: the code page 949
// code of the reading group holding index (characters whose code looks like a plane code), or
// the first index of that group (other CJK ideographs); 0 when no group holds index.
uint16_t ExtendedRangeCode(uint16_t character, int index);
// The two range tables: the reading index (group starts, ended by the end index) and the starts
// of its non-empty groups, with the end index and a closing 0.
std::span<const uint16_t> ExtendedReadingStarts();
std::span<const uint16_t> ExtendedGroupStarts();

} // namespace dcmg
